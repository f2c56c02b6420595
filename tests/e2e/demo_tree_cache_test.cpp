// The shared demo trees: tests that start together on a cold cache share one write of the tree
// they need, and each gets a whole copy; a tree is written again when the writers change, and a
// test asking for a tree of a set the tests do not declare fails.
#include "tests/support/demo_tree_cache.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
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
    for (const auto& tree :
         fs::directory_iterator(fs::path(testing_support::DemoTreeCacheFolder()) / "prebuilt"))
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

    // Each child writes a tree, which allocates: forked beside another thread holding a lock, it
    // would wait for that lock for ever.
    ASSERT_EQ(testing_support::ThreadCount(), 1);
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

TEST_F(DemoTreeCache, ATreeWrittenByTheseWritersServesTheProgramsAndAnOlderOneIsWrittenAgain) {
    // The setup test of a set's fixture writes its tree before the tests; a tree older than the
    // writers now built (prebuild_demo_trees links the same ones as every test program) is
    // written again, by the setup or by the first test needing it.
    const tools::DemoTreeOptions options = FreshOptions();
    const fs::path base = fs::temp_directory_path() / ("kelmora-tree-prebuilt-" + std::to_string(getpid()));
    fs::remove_all(base);
    EXPECT_TRUE(testing_support::PrebuildDemoTree(options));
    EXPECT_FALSE(testing_support::PrebuildDemoTree(options)) << "written once";
    EXPECT_EQ(testing_support::WriteDemoTreeOnce(base.string(), options),
              testing_support::DemoTreeSource::Copied);
    EXPECT_NE(Text(base / "registry.ini").find(options.install), std::string::npos);
    EXPECT_FALSE(testing_support::PrebuiltDemoTreeFor(options).empty());
    fs::remove_all(base);

    // Now older than the writers.
    const fs::path written = PrebuiltMarker(options);
    ASSERT_TRUE(fs::exists(written));
    // Ten years back: older than any build of the writers.
    fs::last_write_time(written, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10));
    EXPECT_TRUE(testing_support::PrebuiltDemoTreeFor(options).empty());
    EXPECT_EQ(testing_support::WriteDemoTreeOnce(base.string(), options),
              testing_support::DemoTreeSource::WrittenShared);
    EXPECT_FALSE(testing_support::PrebuiltDemoTreeFor(options).empty());
    fs::remove_all(base);
    EXPECT_EQ(RemoveSharedTrees(options), 1u) << "the prebuilt tree";
}

// A test asking for a tree of a set the list does not hold fails at once, naming the set and
// where the list is, and writes nothing: its tree would be written in the test's own time.
TEST_F(DemoTreeCache, ATreeOfASetTheTestsDoNotDeclareIsRefused) {
    testing_support::SetDemoTreeWriterForTesting({});
    tools::DemoTreeOptions options;
    options.panoramas = true;
    options.panoramaNames = {"vue01.hnm"};
    options.language = "usa";
    ASSERT_FALSE(testing_support::DemoTreeSetDeclared(options));
    const fs::path base = fs::temp_directory_path() / ("kelmora-tree-undeclared-" + std::to_string(getpid()));
    fs::remove_all(base);
    try {
        testing_support::WriteDemoTreeOnce(base.string(), options);
        ADD_FAILURE() << "an undeclared tree was written";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"panoramas:vue01.hnm+language:usa\""), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("tests/support/CMakeLists.txt"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(base));
    EXPECT_TRUE(testing_support::PrebuiltDemoTreeFor(options).empty());
}

// Under ctest a test copies only the sets it requires: another one fails at once, naming the set
// and the list to give it in, and writes nothing, even where another test's fixture has written
// that tree already (the plain tree, here).
TEST_F(DemoTreeCache, ATreeOfASetTheTestDoesNotRequireIsRefused) {
    testing_support::SetDemoTreeWriterForTesting({});
    // Each variable as it was, to put back: whether it was set, and its value.
    std::pair<bool, std::string> saved[2];
    const char* names[2] = {"KELMORA_DEMO_TREES", "KELMORA_DEMO_TREES_REQUIRED"};
    for (int i = 0; i < 2; ++i)
        if (const char* value = std::getenv(names[i])) saved[i] = {true, value};
    setenv("KELMORA_DEMO_TREES", "prebuilt", 1);
    const fs::path base = fs::temp_directory_path() / ("kelmora-tree-unrequired-" + std::to_string(getpid()));
    fs::remove_all(base);
    for (const char* required : {"", "sounds", "sounds|movies+clips", "panoramas:vue02.jp6,vue03.tga"}) {
        SCOPED_TRACE(required);
        setenv("KELMORA_DEMO_TREES_REQUIRED", required, 1);
        try {
            testing_support::WriteDemoTreeOnce(base.string(), tools::DemoTreeOptions{});
            ADD_FAILURE() << "a tree the test does not require was copied";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find("\"plain\""), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("tests/support/demo_tree_users.txt"), std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(fs::exists(base));
    }
    for (int i = 0; i < 2; ++i)
        if (saved[i].first)
            setenv(names[i], saved[i].second.c_str(), 1);
        else
            unsetenv(names[i]);
}

// A set's name reads back as its options, whatever the order of its parts; the sets the tests
// use are declared, and a malformed name is refused.
TEST(DemoTreeSets, NamesReadBackAsTheirOptions) {
    for (const char* name : {"plain", "sounds", "panoramas", "panoramas:vue02.jp6,vue03.tga+movies+clips",
                             "sounds+movies+clips+language:ger", "install:DVD"}) {
        const std::optional<tools::DemoTreeOptions> options = testing_support::DemoTreeSetOptions(name);
        ASSERT_TRUE(options) << name;
        EXPECT_EQ(testing_support::DemoTreeSetName(*options), name);
    }
    const std::optional<tools::DemoTreeOptions> reordered =
        testing_support::DemoTreeSetOptions("clips+language:usa+sounds");
    ASSERT_TRUE(reordered);
    EXPECT_TRUE(reordered->sounds && reordered->dialogueClips && !reordered->movies);
    EXPECT_EQ(reordered->language, "usa");
    EXPECT_EQ(testing_support::DemoTreeSetName(*reordered), "sounds+clips+language:usa");
    for (const char* name : {"", "sound", "plain+sounds", "language:", "movies:x", "sounds++movies"})
        EXPECT_FALSE(testing_support::DemoTreeSetOptions(name)) << '"' << name << '"';

    tools::DemoTreeOptions viewFour;
    viewFour.panoramas = true;
    viewFour.panoramaNames = {"vue04.hnm"};
    EXPECT_TRUE(testing_support::DemoTreeSetDeclared(viewFour));
    EXPECT_TRUE(testing_support::DemoTreeSetDeclared({}));
}

} // namespace
