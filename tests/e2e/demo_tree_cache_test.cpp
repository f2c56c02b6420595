// The shared demo trees: tests that start together on a cold cache share one write of the tree
// they need, and each gets a whole copy.
#include "tests/support/demo_tree_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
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

// Options no other test uses, new at every run, so that the cache is cold for them.
tools::DemoTreeOptions FreshOptions() {
    tools::DemoTreeOptions options;
    options.install = "cache-" + std::to_string(getpid()) + "-" +
                      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    return options;
}

// The marker beside the prebuilt tree of these options, found by the install name its registry
// holds.
fs::path PrebuiltMarker(const tools::DemoTreeOptions& p_Options) {
    const fs::path folder = fs::path(testing_support::DemoTreeCacheFolder()) / "prebuilt";
    for (const auto& tree : fs::directory_iterator(folder))
        if (tree.is_directory() &&
            Text(tree.path() / "registry.ini").find(p_Options.install) != std::string::npos)
            return tree.path().string() + ".written";
    return {};
}

// The shared trees of these options serve no other test: they go, with their locks and markers,
// so that runs of these tests do not pile trees up in the build. How many went.
std::size_t RemoveSharedTrees(const tools::DemoTreeOptions& p_Options) {
    std::error_code ignored;
    std::vector<fs::path> ours;
    for (const auto& program : fs::directory_iterator(testing_support::DemoTreeCacheFolder()))
        for (const auto& tree : fs::directory_iterator(program.path()))
            if (tree.is_directory() &&
                Text(tree.path() / "registry.ini").find(p_Options.install) != std::string::npos)
                ours.push_back(tree.path());
    for (const fs::path& tree : ours) {
        fs::remove_all(tree, ignored);
        fs::remove(tree.string() + ".lock", ignored);
        fs::remove(tree.string() + ".written", ignored);
    }
    return ours.size();
}

// A small tree of the options in a few folders, in place of the whole one (hundreds of
// megabytes, seconds to write): what is shared and copied is the same either way.
void WriteSmallTree(const std::string& p_Root, const tools::DemoTreeOptions& p_Options) {
    const fs::path root(p_Root);
    fs::create_directories(root / "Datas" / p_Options.language);
    std::ofstream(root / "registry.ini") << tools::DemoRegistryText(p_Options.language, p_Options.install);
    std::ofstream(root / "demo.script") << tools::DemoScriptText();
    std::ofstream(root / "Datas" / p_Options.language / "install.txt") << p_Options.install;
    if (!fs::exists(root / "Datas" / p_Options.language / "install.txt"))
        throw std::runtime_error("cannot write " + p_Root);
}

// The cache's tests write small trees; the writer goes back to the whole tree after each.
class DemoTreeCache : public ::testing::Test {
protected:
    void SetUp() override { testing_support::SetDemoTreeWriterForTesting(WriteSmallTree); }
    void TearDown() override { testing_support::SetDemoTreeWriterForTesting({}); }
};

TEST_F(DemoTreeCache, TestsStartingTogetherShareOneWriteOfTheirTree) {
    const tools::DemoTreeOptions options = FreshOptions();
    constexpr int Tests = 3;
    // The writing test waits until every test has started before it writes (a small tree is
    // written at once), so that the others come while the shared tree is being written.
    auto* started = static_cast<std::atomic<int>*>(
        mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(started, MAP_FAILED);
    new (started) std::atomic<int>(0);
    testing_support::SetDemoTreeWriterForTesting(
        [started](const std::string& p_Root, const tools::DemoTreeOptions& p_Options) {
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (started->load() < Tests && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            WriteSmallTree(p_Root, p_Options);
        });
    const fs::path base = fs::temp_directory_path() / ("kelmora-tree-cache-" + std::to_string(getpid()));
    fs::remove_all(base);

    std::vector<pid_t> children;
    for (int i = 0; i < Tests; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int code = 9;
            started->fetch_add(1);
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
    munmap(started, sizeof(std::atomic<int>));
    EXPECT_EQ(RemoveSharedTrees(options), 1u) << "the shared tree of these options";
}

TEST_F(DemoTreeCache, ATreeWrittenAfterTheBuildServesThePrograms) {
    // test.sh writes the trees most tests use between the build and the tests. A program built
    // after such a tree may link other writers: it writes its own.
    const tools::DemoTreeOptions options = FreshOptions();
    const fs::path base = fs::temp_directory_path() / ("kelmora-tree-prebuilt-" + std::to_string(getpid()));
    fs::remove_all(base);
    testing_support::WritePrebuiltDemoTree(options);
    EXPECT_EQ(testing_support::WriteDemoTreeOnce(base.string(), options),
              testing_support::DemoTreeSource::Copied);
    EXPECT_NE(Text(base / "registry.ini").find(options.install), std::string::npos);
    EXPECT_FALSE(testing_support::PrebuiltDemoTreeFor(options).empty());
    fs::remove_all(base);

    // Now older than this program.
    const fs::path written = PrebuiltMarker(options);
    ASSERT_TRUE(fs::exists(written));
    fs::last_write_time(written,
                        fs::last_write_time(fs::read_symlink("/proc/self/exe")) - std::chrono::hours(1));
    EXPECT_TRUE(testing_support::PrebuiltDemoTreeFor(options).empty());
    EXPECT_EQ(RemoveSharedTrees(options), 1u) << "the prebuilt tree";
}

} // namespace
