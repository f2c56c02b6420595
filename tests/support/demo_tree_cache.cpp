#include "tests/support/demo_tree_cache.h"

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace testing_support {
namespace {

// A test that finds another one writing the tree it needs waits for that tree rather than
// writing the same one beside it: when many tests start at once on a cold cache, one write
// serves them all instead of every test writing its own on the same busy cores. The wait has a
// bound; past it the test writes its own tree, as it would without the shared trees.
constexpr auto LockWait = std::chrono::seconds(60);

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
              "a field added to tools::DemoTreeOptions goes into OptionsText below");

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

// This build of the running program: its path, size, modification time and inode. A rebuilt
// program links rebuilt writers, whose trees may differ.
struct ProgramStamp {
    std::string name;  // the program's file name
    std::string build; // a hash of the rest
};

ProgramStamp ThisProgram() {
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    struct stat info {};
    if (stat(exe.c_str(), &info) != 0) throw std::runtime_error("cannot stat the test program");
    const std::string text = exe.string() + "\n" + std::to_string(info.st_size) + "\n" +
                             std::to_string(info.st_mtim.tv_sec) + "." +
                             std::to_string(info.st_mtim.tv_nsec) + "\n" + std::to_string(info.st_ino);
    return {exe.filename().string(), Hash(text)};
}

// An exclusive lock on a file, released by the destructor (or by the system when the process
// dies while holding it).
class FileLock {
public:
    explicit FileLock(const fs::path& p_Path)
        : m_Fd(open(p_Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {}
    ~FileLock() {
        if (m_Fd >= 0) close(m_Fd); // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Polls for the lock until the deadline; whether it is held.
    bool Take(std::chrono::steady_clock::duration p_Wait) {
        if (m_Fd < 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + p_Wait;
        for (;;) {
            if (flock(m_Fd, LOCK_EX | LOCK_NB) == 0) return true;
            if (errno != EWOULDBLOCK && errno != EINTR) return false;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    int m_Fd;
};

fs::path PrebuiltFolder() {
    return fs::path(DemoTreeCacheFolder()) / "prebuilt";
}

// The tree of these options that test.sh had written after the build, when there is one and it
// is newer than this program: a program built after it may link other writers.
fs::path PrebuiltTree(const tools::DemoTreeOptions& p_Options) {
    const fs::path tree = PrebuiltFolder() / Hash(OptionsText(p_Options));
    const fs::path written = tree.string() + ".written";
    std::error_code error;
    const auto treeTime = fs::last_write_time(written, error);
    if (error || !fs::is_directory(tree, error)) return {};
    const auto programTime = fs::last_write_time(fs::read_symlink("/proc/self/exe", error), error);
    if (error || programTime >= treeTime) return {};
    return tree;
}

// The shared tree for the options, written when missing; empty when it cannot be had. Each tree
// has its own lock, so trees of other options are written side by side.
fs::path SharedTree(const tools::DemoTreeOptions& p_Options, DemoTreeSource& p_Source) {
    p_Source = DemoTreeSource::Copied;
    if (fs::path prebuilt = PrebuiltTree(p_Options); !prebuilt.empty()) return prebuilt;
    const ProgramStamp program = ThisProgram();
    const fs::path folder = fs::path(DemoTreeCacheFolder()) / program.name;
    const std::string prefix = program.build + "-";
    const std::string name = prefix + Hash(OptionsText(p_Options));
    const fs::path tree = folder / name;
    // A tree is renamed into place whole, so one that exists is complete.
    if (fs::is_directory(tree)) return tree;
    fs::create_directories(folder);
    FileLock lock(folder / (name + ".lock"));
    if (!lock.Take(LockWait)) return {};
    if (fs::is_directory(tree)) return tree; // written while this test waited
    // What earlier builds of the program left (their trees, locks and unfinished writes) goes;
    // everything of this build starts with its prefix.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0) fs::remove_all(entry.path(), ignored);
    }
    const fs::path writing = folder / (name + ".writing-" + std::to_string(getpid()));
    fs::remove_all(writing, ignored);
    WriteTree(writing.string(), p_Options);
    fs::rename(writing, tree);
    p_Source = DemoTreeSource::WrittenShared;
    return tree;
}

} // namespace

void SetDemoTreeWriterForTesting(DemoTreeWriter p_Writer) {
    state.writer = std::move(p_Writer);
}

std::string DemoTreeCacheFolder() {
    return KELMORA_DEMO_TREE_CACHE;
}

std::string PrebuiltDemoTreeFor(const tools::DemoTreeOptions& p_Options) {
    return PrebuiltTree(p_Options).string();
}

void WritePrebuiltDemoTree(const tools::DemoTreeOptions& p_Options) {
    const fs::path tree = PrebuiltFolder() / Hash(OptionsText(p_Options));
    const fs::path written = tree.string() + ".written";
    const fs::path writing = tree.string() + ".writing-" + std::to_string(getpid());
    fs::create_directories(PrebuiltFolder());
    std::error_code ignored;
    fs::remove(written, ignored);
    fs::remove_all(writing, ignored);
    WriteTree(writing.string(), p_Options);
    fs::remove_all(tree, ignored);
    fs::rename(writing, tree);
    // Its time tells the test programs built before it that the tree is theirs.
    std::ofstream(written) << OptionsText(p_Options);
    if (!fs::exists(written)) throw std::runtime_error("cannot write " + written.string());
}

DemoTreeSource WriteDemoTreeOnce(const std::string& p_Root, const tools::DemoTreeOptions& p_Options) {
    fs::path shared;
    DemoTreeSource source = DemoTreeSource::WrittenOwn;
    try {
        shared = SharedTree(p_Options, source);
    } catch (const std::exception&) {
        shared.clear(); // no room or no rights in the build tree: the test writes its own
    }
    if (shared.empty()) {
        WriteTree(p_Root, p_Options);
        return DemoTreeSource::WrittenOwn;
    }
    fs::create_directories(p_Root);
    fs::copy(shared, p_Root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return source;
}

} // namespace testing_support
