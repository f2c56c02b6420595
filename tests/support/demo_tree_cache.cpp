#include "tests/support/demo_tree_cache.h"

#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace testing_support {
namespace {

// A test that finds another one writing the tree it needs waits for that tree rather than
// writing the same one beside it. The wait has a bound; past it the test writes its own tree, as
// it would without the shared trees. The setup test of a set's fixture waits longer: writing the
// whole tree under the sanitizers takes a while.
constexpr auto LockWait = std::chrono::seconds(60);
// Times the scale, as is the setup tests' own limit (TIMEOUT), which holds this wait and a write.
constexpr auto PrebuildWait = std::chrono::minutes(15);

// The sets the tests declare (tests/support/CMakeLists.txt), one string literal each.
constexpr const char* DeclaredSets[] = {
#include "demo_tree_sets.inc"
};

// The writer a test of the cache put in place of tools::WriteDemoTree; empty for that one. Set
// before the test starts the writes and kept to its end.
struct {
    DemoTreeWriter writer;
} state;

void WriteTree(const std::string& p_Root, const tools::DemoTreeOptions& p_Options) {
    if (state.writer)
        state.writer(p_Root, p_Options);
    else
        tools::WriteDemoTree(p_Root, p_Options);
}

// The fields of the options, each of which changes the tree.
static_assert(sizeof(tools::DemoTreeOptions) == 104,
              "a field added to tools::DemoTreeOptions goes into OptionsText and the set names below");

std::string OptionsText(const tools::DemoTreeOptions& p_Options) {
    std::string text = p_Options.language + "\n" + p_Options.install + "\n";
    text += p_Options.panoramas ? "panoramas" : "-";
    for (const std::string& name : p_Options.panoramaNames)
        text += " " + name;
    text += p_Options.sounds ? "\nsounds" : "\n-";
    text += p_Options.movies ? "\nmovies" : "\n-";
    text += p_Options.dialogueClips ? "\nclips" : "\n-";
    return text;
}

std::string Hash(const std::string& p_Text) {
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const unsigned char c : p_Text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// A lock on a file, shared or exclusive, released by the destructor (or by the system when the
// process dies while holding it).
class FileLock {
public:
    explicit FileLock(const fs::path& p_Path)
        : m_Fd(open(p_Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {}
    ~FileLock() {
        if (m_Fd >= 0) close(m_Fd); // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Polls for the lock (LOCK_SH or LOCK_EX; a held one is converted) until the deadline;
    // whether it is held.
    bool Take(int p_Kind, std::chrono::steady_clock::duration p_Wait) {
        if (m_Fd < 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + p_Wait * TestTimeScale();
        for (;;) {
            if (flock(m_Fd, p_Kind | LOCK_NB) == 0) return true;
            if (errno != EWOULDBLOCK && errno != EINTR) return false;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void Release() {
        if (m_Fd >= 0) flock(m_Fd, LOCK_UN);
    }

private:
    int m_Fd;
};

fs::path TreeFolder(const tools::DemoTreeOptions& p_Options) {
    return fs::path(DemoTreeCacheFolder()) / "prebuilt" / Hash(OptionsText(p_Options));
}

// The program whose writers wrote the trees: prebuild_demo_trees, which every test program
// copying trees has built before it (it links the same writers). Without it, this program.
fs::path WriterProgram() {
    std::error_code error;
    if (fs::exists(KELMORA_DEMO_TREE_WRITER, error)) return KELMORA_DEMO_TREE_WRITER;
    return fs::read_symlink("/proc/self/exe", error);
}

// Whether the tree of these options is there, written after the writers were last built: a tree
// is renamed into place whole, then its marker written.
bool Written(const fs::path& p_Tree) {
    std::error_code error;
    const auto treeTime = fs::last_write_time(p_Tree.string() + ".written", error);
    if (error || !fs::is_directory(p_Tree, error)) return false;
    const auto writerTime = fs::last_write_time(WriterProgram(), error);
    return !error && writerTime < treeTime;
}

// Writes the tree and its marker; the caller holds the tree's lock exclusively.
void WriteShared(const fs::path& p_Tree, const tools::DemoTreeOptions& p_Options) {
    const fs::path written = p_Tree.string() + ".written";
    const fs::path writing = p_Tree.string() + ".writing-" + std::to_string(getpid());
    std::error_code ignored;
    fs::remove(written, ignored);
    // What a writer killed while it held the lock (a setup past its limit) left goes too.
    const std::string unfinished = p_Tree.filename().string() + ".writing-";
    for (const auto& entry : fs::directory_iterator(p_Tree.parent_path(), ignored))
        if (entry.path().filename().string().rfind(unfinished, 0) == 0) fs::remove_all(entry.path(), ignored);
    WriteTree(writing.string(), p_Options);
    fs::remove_all(p_Tree, ignored);
    fs::rename(writing, p_Tree);
    // Its time tells the test programs that the tree is of the writers they link.
    std::ofstream(written) << OptionsText(p_Options);
    if (!fs::exists(written)) throw std::runtime_error("cannot write " + written.string());
}

// The shared tree for the options, copied into p_Root under a shared lock (so that no setup
// rewrites it meanwhile); written first when missing. False when it cannot be had.
bool CopyShared(const fs::path& p_Root, const tools::DemoTreeOptions& p_Options, DemoTreeSource& p_Source) {
    const fs::path tree = TreeFolder(p_Options);
    fs::create_directories(tree.parent_path());
    FileLock lock(tree.string() + ".lock");
    if (!lock.Take(LOCK_SH, LockWait)) return false;
    p_Source = DemoTreeSource::Copied;
    if (!Written(tree)) {
        // Under ctest every tree a test copies was written by its fixture's setup test before the
        // test started: writing it here would spend the test's time.
        const char* prebuilt = std::getenv("KELMORA_DEMO_TREES");
        if (!state.writer && prebuilt && std::string(prebuilt) == "prebuilt")
            throw std::logic_error("the demo tree \"" + DemoTreeSetName(p_Options) +
                                   "\" was not written before the test: its program does not require the "
                                   "DemoTree fixtures (kelmora_test in cmake/Kelmora.cmake)");
        lock.Release();
        if (!lock.Take(LOCK_EX, LockWait)) return false;
        if (!Written(tree)) { // not written while this test waited
            WriteShared(tree, p_Options);
            p_Source = DemoTreeSource::WrittenShared;
        }
    }
    fs::create_directories(p_Root);
    fs::copy(tree, p_Root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return true;
}

// Under ctest each test is given the sets it requires (KELMORA_DEMO_TREES_REQUIRED, names joined
// by "|"), whose fixtures write their trees before it starts: a test that copies another set
// fails at once, whether or not another test's fixture has written that tree by then.
void CheckRequired(const tools::DemoTreeOptions& p_Options) {
    const char* prebuilt = std::getenv("KELMORA_DEMO_TREES");
    if (state.writer || !prebuilt || std::string(prebuilt) != "prebuilt") return;
    const char* requiredText = std::getenv("KELMORA_DEMO_TREES_REQUIRED");
    const std::string required = requiredText ? requiredText : "";
    const std::string name = DemoTreeSetName(p_Options);
    std::istringstream sets(required);
    for (std::string set; std::getline(sets, set, '|');) {
        const std::optional<tools::DemoTreeOptions> options = DemoTreeSetOptions(set);
        if (options && DemoTreeSetName(*options) == name) return;
    }
    throw std::logic_error("the test copies the demo tree \"" + name + "\" but requires only \"" + required +
                           "\": give the test its sets in tests/support/demo_tree_users.txt (the lines "
                           "scripts/demo_tree_users.sh writes)");
}

// The listing run of scripts/demo_tree_users.sh (KELMORA_DEMO_TREES=list:FILE): each copy appends
// the running test's name and the set to the file, and the test gets an empty folder in place of
// the tree, so that it goes on to the copies after this one in moments. Whether it listed.
bool ListInstead(const std::string& p_Root, const tools::DemoTreeOptions& p_Options) {
    const char* mode = std::getenv("KELMORA_DEMO_TREES");
    if (state.writer || !mode || std::string(mode).rfind("list:", 0) != 0) return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "(no test)";
    std::ofstream(std::string(mode).substr(5), std::ios::app)
        << name << '\t' << DemoTreeSetName(p_Options) << '\n';
    fs::create_directories(p_Root);
    return true;
}

// The parts of a set's name, in their order.
std::string PanoramasPart(const tools::DemoTreeOptions& p_Options) {
    std::string part = "panoramas";
    for (std::size_t i = 0; i < p_Options.panoramaNames.size(); ++i)
        part += (i == 0 ? ":" : ",") + p_Options.panoramaNames[i];
    return part;
}

} // namespace

void SetDemoTreeWriterForTesting(DemoTreeWriter p_Writer) {
    state.writer = std::move(p_Writer);
}

std::string DemoTreeCacheFolder() {
    return KELMORA_DEMO_TREE_CACHE;
}

std::string DemoTreeSetName(const tools::DemoTreeOptions& p_Options) {
    const tools::DemoTreeOptions plain;
    std::vector<std::string> parts;
    if (p_Options.panoramas) parts.push_back(PanoramasPart(p_Options));
    if (p_Options.sounds) parts.emplace_back("sounds");
    if (p_Options.movies) parts.emplace_back("movies");
    if (p_Options.dialogueClips) parts.emplace_back("clips");
    if (p_Options.language != plain.language) parts.push_back("language:" + p_Options.language);
    if (p_Options.install != plain.install) parts.push_back("install:" + p_Options.install);
    std::string name;
    for (const std::string& part : parts)
        name += (name.empty() ? "" : "+") + part;
    return name.empty() ? "plain" : name;
}

std::optional<tools::DemoTreeOptions> DemoTreeSetOptions(const std::string& p_Set) {
    tools::DemoTreeOptions options;
    if (p_Set == "plain") return options;
    if (p_Set.empty()) return std::nullopt;
    std::istringstream parts(p_Set);
    for (std::string part; std::getline(parts, part, '+');) {
        const std::size_t colon = part.find(':');
        const std::string kind = part.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : part.substr(colon + 1);
        if (colon != std::string::npos && value.empty()) return std::nullopt;
        if (kind == "sounds" && value.empty()) {
            options.sounds = true;
        } else if (kind == "movies" && value.empty()) {
            options.movies = true;
        } else if (kind == "clips" && value.empty()) {
            options.dialogueClips = true;
        } else if (kind == "panoramas") {
            options.panoramas = true;
            std::istringstream names(value);
            for (std::string name; std::getline(names, name, ',');)
                options.panoramaNames.push_back(name);
        } else if (kind == "language" && !value.empty()) {
            options.language = value;
        } else if (kind == "install" && !value.empty()) {
            options.install = value;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

bool DemoTreeSetDeclared(const tools::DemoTreeOptions& p_Options) {
    const std::string name = DemoTreeSetName(p_Options);
    return std::any_of(std::begin(DeclaredSets), std::end(DeclaredSets), [&](const char* p_Set) {
        const std::optional<tools::DemoTreeOptions> declared = DemoTreeSetOptions(p_Set);
        return declared && DemoTreeSetName(*declared) == name;
    });
}

std::string PrebuiltDemoTreeFor(const tools::DemoTreeOptions& p_Options) {
    const fs::path tree = TreeFolder(p_Options);
    return Written(tree) ? tree.string() : std::string();
}

bool PrebuildDemoTree(const tools::DemoTreeOptions& p_Options) {
    const fs::path tree = TreeFolder(p_Options);
    fs::create_directories(tree.parent_path());
    FileLock lock(tree.string() + ".lock");
    if (!lock.Take(LOCK_EX, PrebuildWait)) throw std::runtime_error("cannot lock " + tree.string() + ".lock");
    if (Written(tree)) return false;
    WriteShared(tree, p_Options);
    return true;
}

DemoTreeSource WriteDemoTreeOnce(const std::string& p_Root, const tools::DemoTreeOptions& p_Options) {
    if (!state.writer && !DemoTreeSetDeclared(p_Options))
        throw std::logic_error("the demo tree \"" + DemoTreeSetName(p_Options) +
                               "\" is not among the sets the tests declare: add it to "
                               "KELMORA_DEMO_TREE_SETS in tests/support/CMakeLists.txt, whose fixtures "
                               "write the trees before the tests start");
    if (ListInstead(p_Root, p_Options)) return DemoTreeSource::Copied;
    CheckRequired(p_Options);
    DemoTreeSource source = DemoTreeSource::WrittenOwn;
    bool copied = false;
    try {
        copied = CopyShared(p_Root, p_Options, source);
    } catch (const std::logic_error&) {
        throw;
    } catch (const std::exception&) {
        copied = false; // no room or no rights in the build tree: the test writes its own
    }
    if (copied) return source;
    WriteTree(p_Root, p_Options);
    return DemoTreeSource::WrittenOwn;
}

} // namespace testing_support
