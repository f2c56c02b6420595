// The shared demo trees: tests that start together on a cold cache share one write of the tree
// they need, and each gets a whole copy.
#include "tests/support/demo_tree_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::set<std::string> Files(const fs::path& p_Root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(p_Root))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), p_Root).string());
    return files;
}

std::string Text(const fs::path& p_File) {
    std::ifstream in(p_File);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DemoTreeCache, TestsStartingTogetherShareOneWriteOfTheirTree) {
    // Options no other test uses, new at every run, so that the cache is cold for them.
    tools::DemoTreeOptions options;
    options.install = "cache-" + std::to_string(getpid()) + "-" +
                      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const fs::path base = fs::temp_directory_path() / ("kelmora-tree-cache-" + std::to_string(getpid()));
    fs::remove_all(base);

    constexpr int Tests = 4;
    std::vector<pid_t> children;
    for (int i = 0; i < Tests; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int code = 9;
            try {
                code = static_cast<int>(
                    testing_support::WriteDemoTreeOnce((base / std::to_string(i)).string(), options));
            } catch (...) {
            }
            _exit(code);
        }
        children.push_back(child);
    }
    std::multiset<int> sources;
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        sources.insert(WEXITSTATUS(status));
    }
    EXPECT_EQ(sources.count(static_cast<int>(testing_support::DemoTreeSource::WrittenShared)), 1u);
    EXPECT_EQ(sources.count(static_cast<int>(testing_support::DemoTreeSource::Copied)), Tests - 1u);

    const std::set<std::string> first = Files(base / "0");
    EXPECT_TRUE(first.count("registry.ini"));
    for (int i = 0; i < Tests; ++i) {
        const fs::path root = base / std::to_string(i);
        EXPECT_EQ(Files(root), first) << "tree " << i;
        EXPECT_NE(Text(root / "registry.ini").find(options.install), std::string::npos) << "tree " << i;
    }
    fs::remove_all(base);
}

} // namespace
