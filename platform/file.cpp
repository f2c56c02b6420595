// Game paths on the host: case-insensitive components, drive letters mapped to disc folders.
#include "platform/file.h"
#include "platform/file_testing.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

struct DiscState {
    std::mutex lock;
    std::optional<std::vector<std::string>> folders; // set by a test
    bool withMounts = true;
};

DiscState& Discs() {
    static DiscState state;
    return state;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// The entry of directory dir whose name equals name without regard to case; the exact name
// when it exists, else the first match in byte order, else nothing.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& name) {
    const std::string prefix = dir.empty() ? "" : (dir.back() == '/' ? dir : dir + "/");
    if (Exists(prefix + name)) return name;
    DIR* handle = opendir(dir.empty() ? "." : dir.c_str());
    if (!handle) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* entry = readdir(handle)) {
        std::string candidate = entry->d_name;
        if (EqualNoCase(candidate, name) && (!best || candidate < *best)) best = candidate;
    }
    closedir(handle);
    return best;
}

// Octal escapes of /proc/mounts ("\040" for a blank).
std::string UnescapeMount(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> DiscMounts() {
    std::vector<std::string> mounts;
    std::ifstream file("/proc/mounts");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (fields >> device >> point >> type && (type == "iso9660" || type == "udf"))
            mounts.push_back(UnescapeMount(point));
    }
    return mounts;
}

std::vector<std::string> SettingFolders() {
    std::vector<std::string> folders;
    const char* setting = std::getenv("KELMORA_DISCS");
    if (!setting) return folders;
    std::string text = setting;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(':', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) folders.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

// The drive letter of a root or path "x:" ..., or 0.
char DriveLetter(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        return static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    return 0;
}

// The host folder of a drive letter, or nothing for a letter that names no drive.
std::optional<std::string> DriveFolder(char letter) {
    if (letter == 'c') return std::string("/");
    if (letter < 'd' || letter > 'z') return std::nullopt;
    std::vector<std::string> discs = DiscFolders();
    std::size_t index = static_cast<std::size_t>(letter - 'd');
    if (index >= discs.size()) return std::nullopt;
    return discs[index];
}

// The place of a whole-file read in a container, made the size of the file.
template <class Bytes> std::function<void*(std::size_t)> Resizing(Bytes& p_Bytes) {
    return [&p_Bytes](std::size_t p_Count) {
        p_Bytes.assign(p_Count, typename Bytes::value_type{});
        return static_cast<void*>(p_Bytes.data());
    };
}

// What CountFiles counts; on only while a test counts.
struct Counting {
    std::atomic<bool> on{false};
    std::mutex lock;
    FileCounts counts;
};
Counting& Counted() {
    static Counting state;
    return state;
}

void CountOpen(const std::string& p_Path) {
    Counting& counting = Counted();
    if (!counting.on.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> guard(counting.lock);
    ++counting.counts.opens[p_Path];
}

void CountBytesRead(std::size_t p_Bytes) {
    Counting& counting = Counted();
    if (!counting.on.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> guard(counting.lock);
    counting.counts.bytesReadWhole += p_Bytes;
}

// The bytes ReplaceFile may still write; negative: no bound. Read from the setting once.
std::atomic<long long>& WriteBudget() {
    static std::atomic<long long> budget = [] {
        const char* setting = std::getenv("KELMORA_WRITE_LIMIT");
        return setting && *setting ? std::atoll(setting) : -1LL;
    }();
    return budget;
}

// Takes up to p_Wanted bytes from the budget; what may be written.
std::size_t TakeFromBudget(std::size_t p_Wanted) {
    std::atomic<long long>& budget = WriteBudget();
    long long left = budget.load();
    for (;;) {
        if (left < 0) return p_Wanted;
        const long long granted = std::min<long long>(left, static_cast<long long>(p_Wanted));
        if (budget.compare_exchange_weak(left, left - granted)) return static_cast<std::size_t>(granted);
    }
}

std::string Failure(const char* p_Step, const std::string& p_Path, int p_Error) {
    return std::string(p_Step) + " " + p_Path + " : " + std::strerror(p_Error);
}

// Writes everything, or gives the error number of the write that failed.
int WriteAll(int p_File, std::string_view p_Bytes) {
    while (!p_Bytes.empty()) {
        const std::size_t allowed = TakeFromBudget(p_Bytes.size());
        if (allowed == 0) return ENOSPC;
        const ssize_t written = write(p_File, p_Bytes.data(), allowed);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p_Bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// What a stat says stands there, for the kinds that are no regular file.
EntryKind KindOfMode(mode_t p_Mode) {
    if (S_ISREG(p_Mode)) return EntryKind::File;
    if (S_ISDIR(p_Mode)) return EntryKind::Folder;
    if (S_ISFIFO(p_Mode)) return EntryKind::NamedPipe;
    if (S_ISCHR(p_Mode)) return EntryKind::CharacterDevice;
    if (S_ISBLK(p_Mode)) return EntryKind::BlockDevice;
    if (S_ISSOCK(p_Mode)) return EntryKind::Socket;
    return EntryKind::Other;
}

// "is a symbolic link to <target>: <cause>" when a link stands at the path (one whose target
// cannot be reached for the cause), empty for anything else: such a link is there, and is no
// missing file.
std::string LinkProblem(const std::string& p_Path, int p_Error) {
    struct stat entry {};
    if (lstat(p_Path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return {};
    char to[4096];
    const ssize_t length = readlink(p_Path.c_str(), to, sizeof to - 1);
    const std::string link = length > 0 ? std::string(to, std::size_t(length)) : std::string("?");
    return "is a symbolic link to " + link + ": " + std::strerror(p_Error);
}

std::string NotAFile(EntryKind p_Kind) {
    return p_Kind == EntryKind::Folder ? "is a folder"
                                       : std::string("is ") + EntryKindName(p_Kind) + ", not a file";
}

// Opens the file at a host path only when it is a regular file, and never waits on the open: a
// named pipe without a writer would hold the caller until it is killed, and opening a device
// may act on it. What stands there is looked at first, and the open itself is non-blocking and
// checked again (the entry may change in between); the descriptor is blocking once kept. -1
// with the cause in p_Problem ("is a named pipe, not a file", the system's text).
int OpenRegular(const std::string& p_Path, int p_Flags, std::string& p_Problem,
                struct stat* p_Status = nullptr) {
    struct stat status {};
    if (stat(p_Path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        p_Problem = NotAFile(KindOfMode(status.st_mode));
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    const int file = open(p_Path.c_str(), p_Flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (file < 0) {
        const int error = errno;
        p_Problem = error == ENOENT ? LinkProblem(p_Path, error) : std::string();
        if (p_Problem.empty()) p_Problem = std::strerror(error);
        errno = error;
        return -1;
    }
    if (fstat(file, &status) != 0) {
        const int error = errno;
        close(file);
        p_Problem = std::strerror(error);
        errno = error;
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        close(file);
        p_Problem = NotAFile(KindOfMode(status.st_mode));
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    const int flags = fcntl(file, F_GETFL);
    if (flags >= 0) fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
    if (p_Status) *p_Status = status;
    CountOpen(p_Path);
    return file;
}

// The open flags of a stream mode, as the standard file streams take them; -1 for a mode they
// refuse.
int OpenFlags(std::ios::openmode p_Mode) {
    const std::ios::openmode kinds =
        p_Mode & (std::ios::in | std::ios::out | std::ios::trunc | std::ios::app);
    if (kinds == std::ios::in) return O_RDONLY;
    if (kinds == std::ios::out || kinds == (std::ios::out | std::ios::trunc))
        return O_WRONLY | O_CREAT | O_TRUNC;
    if (kinds == std::ios::app || kinds == (std::ios::out | std::ios::app))
        return O_WRONLY | O_CREAT | O_APPEND;
    if (kinds == (std::ios::in | std::ios::out)) return O_RDWR;
    if (kinds == (std::ios::in | std::ios::out | std::ios::trunc)) return O_RDWR | O_CREAT | O_TRUNC;
    if (kinds == (std::ios::in | std::ios::app) || kinds == (std::ios::in | std::ios::out | std::ios::app))
        return O_RDWR | O_CREAT | O_APPEND;
    return -1;
}

// A stream over a descriptor it owns (closed with it).
class DescriptorStream : public FileStream {
public:
    DescriptorStream(int p_File, std::ios::openmode p_Mode) : m_File(p_File), m_Buffer(p_File, p_Mode) {
        init(&m_Buffer);
    }
    bool IsOpen() const { return m_Buffer.is_open(); }
    std::optional<std::uint64_t> Size() const override {
        struct stat status {};
        if (fstat(m_File, &status) != 0) return std::nullopt;
        return static_cast<std::uint64_t>(status.st_size);
    }

private:
    int m_File;
    __gnu_cxx::stdio_filebuf<char> m_Buffer;
};

} // namespace

std::string ResolvePath(const std::string& gamePath) {
    std::string path = gamePath;
    for (char& c : path)
        if (c == '\\') c = '/';
    std::string resolved;
    std::size_t pos = 0;
    if (char letter = DriveLetter(path)) {
        std::optional<std::string> folder = DriveFolder(letter);
        // A letter without a drive: a path under a name that cannot exist, so nothing opens.
        if (folder) {
            resolved = *folder;
        } else {
            resolved = "/nonexistent-drive-";
            resolved += letter;
            resolved += ':';
        }
        pos = 2;
        while (pos < path.size() && path[pos] == '/')
            ++pos;
    } else if (!path.empty() && path[0] == '/') {
        resolved.assign(1, '/');
        pos = 1;
    }
    bool matching = true;
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty()) {
            if (end == path.size()) break;
            continue;
        }
        if (matching && component != "." && component != "..") {
            if (!resolved.empty() && !IsDirectory(resolved))
                matching = false;
            else if (std::optional<std::string> found = FindEntry(resolved, component))
                component = *found;
            else
                matching = false;
        }
        if (!resolved.empty() && resolved.back() != '/') resolved += '/';
        resolved += component;
    }
    return resolved;
}

DriveType GetDriveType(const std::string& root) {
    char letter = DriveLetter(root);
    if (!letter || root.size() > 3 || (root.size() == 3 && root[2] != '\\' && root[2] != '/'))
        return DriveType::NoRootDir;
    if (letter == 'c') return DriveType::Fixed;
    return DriveFolder(letter) ? DriveType::CdRom : DriveType::NoRootDir;
}

std::vector<std::string> DiscFolders() {
    DiscState& state = Discs();
    std::vector<std::string> folders;
    bool withMounts;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        folders = state.folders ? *state.folders : SettingFolders();
        withMounts = state.withMounts;
    }
    if (withMounts)
        for (const std::string& mount : DiscMounts())
            folders.push_back(mount);
    return folders;
}

void SetDiscFolders(const std::vector<std::string>& folders, bool withMounts) {
    DiscState& state = Discs();
    std::lock_guard<std::mutex> guard(state.lock);
    state.folders = folders;
    state.withMounts = withMounts;
}

void ResetDiscFolders() {
    DiscState& state = Discs();
    std::lock_guard<std::mutex> guard(state.lock);
    state.folders.reset();
    state.withMounts = true;
}

std::string SizeProblem(std::uint64_t size, FileKind kind) {
    const FileKindBound& bound = BoundOf(kind);
    if (size <= bound.maxBytes) return {};
    return std::string("too large for ") + bound.name + ": " + std::to_string(size) + " bytes, at most " +
           std::to_string(bound.maxBytes);
}

const char* EntryKindName(EntryKind kind) {
    switch (kind) {
    case EntryKind::Nothing:
        return "nothing";
    case EntryKind::File:
        return "a file";
    case EntryKind::Folder:
        return "a folder";
    case EntryKind::NamedPipe:
        return "a named pipe";
    case EntryKind::CharacterDevice:
        return "a character device";
    case EntryKind::BlockDevice:
        return "a block device";
    case EntryKind::Socket:
        return "a socket";
    case EntryKind::Other:
        return "no file";
    }
    return "no file";
}

EntryKind KindAt(const std::string& gamePath) {
    struct stat status {};
    if (stat(ResolvePath(gamePath).c_str(), &status) != 0) return EntryKind::Nothing;
    return KindOfMode(status.st_mode);
}

std::unique_ptr<FileStream> OpenFile(const std::string& gamePath, std::ios::openmode mode) {
    return OpenHostFile(ResolvePath(gamePath), mode);
}

std::unique_ptr<FileStream> OpenHostFile(const std::string& path, std::ios::openmode mode) {
    const int flags = OpenFlags(mode);
    if (path.empty() || flags < 0) return nullptr;
    std::string problem;
    const int file = OpenRegular(path, flags, problem);
    if (file < 0) return nullptr;
    auto stream = std::make_unique<DescriptorStream>(file, mode);
    if (!stream->IsOpen()) {
        close(file);
        return nullptr;
    }
    if (mode & std::ios::ate) stream->seekg(0, std::ios::end);
    return stream;
}

std::FILE* OpenHostFileForReading(const std::string& hostPath) {
    std::string problem;
    const int file = OpenRegular(hostPath, O_RDONLY, problem);
    if (file < 0) return nullptr;
    std::FILE* stream = fdopen(file, "rb");
    if (!stream) close(file);
    return stream;
}

std::optional<std::uint64_t> HostFileSize(std::FILE* file) {
    struct stat status {};
    if (!file || fstat(fileno(file), &status) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

namespace {

// The one bounded whole read, whatever reads the bytes: the size taken from the open descriptor
// is checked against the kind's bound before anything is placed or read, and no more than the
// size taken is read, however the file grows meanwhile.
std::string ReadBounded(std::uint64_t size, std::uint64_t from, FileKind kind,
                        const std::function<void*(std::size_t)>& place,
                        const std::function<std::size_t(char*, std::size_t)>& readInto, std::size_t& read) {
    read = 0;
    if (std::string problem = SizeProblem(size, kind); !problem.empty()) return problem;
    // Within the bound, so the count fits memory's sizes and a stream's.
    const std::size_t count = static_cast<std::size_t>(size > from ? size - from : 0);
    char* block = static_cast<char*>(place(count));
    if (!block && count > 0) return "no memory for " + std::to_string(count) + " bytes";
    if (count > 0) read = readInto(block, count);
    CountBytesRead(read);
    return {};
}

} // namespace

std::string ReadRest(FileStream& stream, FileKind kind, const std::function<void*(std::size_t)>& place,
                     std::size_t& read) {
    read = 0;
    const std::optional<std::uint64_t> size = stream.Size();
    if (!size) return "its size cannot be had";
    stream.clear();
    const std::streamoff at = stream.tellg();
    const std::uint64_t from = at > 0 ? static_cast<std::uint64_t>(at) : 0;
    std::string problem = ReadBounded(
        *size, from, kind, place,
        [&](char* block, std::size_t count) {
            stream.read(block, static_cast<std::streamsize>(count));
            return static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0));
        },
        read);
    // A file cut meanwhile reads short; the stream stays usable.
    stream.clear();
    return problem;
}

std::string ReadRest(FileStream& stream, FileKind kind, std::string& bytes) {
    std::size_t read = 0;
    const std::string problem = ReadRest(stream, kind, Resizing(bytes), read);
    bytes.resize(problem.empty() ? read : 0);
    return problem;
}

std::string ReadRest(FileStream& stream, FileKind kind, std::vector<std::uint8_t>& bytes) {
    std::size_t read = 0;
    const std::string problem = ReadRest(stream, kind, Resizing(bytes), read);
    bytes.resize(problem.empty() ? read : 0);
    return problem;
}

std::unique_ptr<HostFileReader> HostFileReader::Open(const std::string& hostPath, std::string& problem) {
    struct stat status {};
    const int file = OpenRegular(hostPath, O_RDONLY, problem, &status);
    if (file < 0) return nullptr;
    const Version version{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino),
                          std::uint64_t(status.st_size),
                          std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
    return std::unique_ptr<HostFileReader>(new HostFileReader(file, version));
}

HostFileReader::~HostFileReader() {
    close(m_File);
}

std::size_t HostFileReader::ReadAt(std::uint64_t offset, void* to, std::size_t count) const {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = pread(m_File, static_cast<char*>(to) + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += std::size_t(got);
    }
    return done;
}

std::string HostFileReader::ReadWhole(std::string& bytes, FileKind kind) const {
    const std::size_t start = bytes.size();
    std::string failure;
    std::size_t read = 0;
    std::string problem = ReadBounded(
        m_Version.size, 0, kind,
        [&](std::size_t count) -> void* {
            bytes.resize(start + count);
            return bytes.data() + start;
        },
        [&](char* block, std::size_t count) {
            std::size_t done = 0;
            while (done < count) {
                const ssize_t got = pread(m_File, block + done, count - done, off_t(done));
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) failure = std::strerror(errno);
                if (got <= 0) break;
                done += std::size_t(got);
            }
            return done;
        },
        read);
    bytes.resize(start + read);
    return problem.empty() ? failure : problem;
}

bool IsReadableDirectory(const std::string& gamePath) {
    DIR* directory = opendir(ResolvePath(gamePath).c_str());
    if (!directory) return false;
    closedir(directory);
    return true;
}

std::string FolderProblem(const std::string& gamePath, bool* missing) {
    const std::string path = ResolvePath(gamePath);
    if (missing) *missing = false;
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0) {
        const int error = errno;
        if (missing) *missing = error == ENOENT;
        return std::strerror(error);
    }
    struct stat target {};
    if (stat(path.c_str(), &target) != 0) {
        const int error = errno;
        const std::string link = LinkProblem(path, error);
        return link.empty() ? std::strerror(error) : link;
    }
    if (!S_ISDIR(target.st_mode)) return "is not a folder";
    DIR* directory = opendir(path.c_str());
    if (!directory) return std::strerror(errno);
    closedir(directory);
    return {};
}

std::string FileReadProblem(const std::string& gamePath, bool* missing) {
    std::string problem;
    const int file = OpenRegular(ResolvePath(gamePath), O_RDONLY, problem);
    if (missing) *missing = file < 0 && errno == ENOENT;
    if (file < 0) return problem;
    close(file);
    return {};
}

bool IsWritableDirectory(const std::string& gamePath) {
    const std::string path = ResolvePath(gamePath);
    return IsDirectory(path) && access(path.empty() ? "." : path.c_str(), W_OK | X_OK) == 0;
}

bool DeleteFile(const std::string& gamePath) {
    return std::remove(ResolvePath(gamePath).c_str()) == 0;
}

std::string ReplaceFile(const std::string& gamePath, std::string_view bytes, bool* created,
                        std::string* unsynced) {
    const std::string path = ResolvePath(gamePath);
    const std::string temporary = path + ".tmp";
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // The temporary's name is ours: a link, named pipe, device or socket left there is taken away,
    // never written through (a link could lead to any file, a pipe would hold the write), and the
    // temporary made anew. A folder there is refused by the open.
    struct stat left {};
    if (lstat(temporary.c_str(), &left) == 0 && !S_ISREG(left.st_mode) && !S_ISDIR(left.st_mode))
        unlink(temporary.c_str());
    const int file =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (created) *created = file >= 0;
    if (file < 0) return Failure("création de", temporary, errno);
    std::string failure;
    if (const int error = WriteAll(file, bytes))
        failure = Failure("écriture de", temporary, error);
    else if (fsync(file) != 0)
        failure = Failure("synchronisation de", temporary, errno);
    if (close(file) != 0 && failure.empty()) failure = Failure("fermeture de", temporary, errno);
    if (failure.empty() && std::rename(temporary.c_str(), path.c_str()) != 0)
        failure = Failure("remplacement de", path, errno);
    if (!failure.empty()) {
        std::remove(temporary.c_str());
        return failure;
    }
    // The rename itself reaches the disc with the folder. The new file is in place already: a
    // folder that cannot be synced (one that can be written but not read) leaves it there.
    if (unsynced) unsynced->clear();
    const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        if (unsynced) *unsynced = Failure("ouverture du dossier", folder, errno);
        return {};
    }
    if (fsync(directory) != 0 && errno != EINVAL && unsynced)
        *unsynced = Failure("synchronisation du dossier", folder, errno);
    close(directory);
    return {};
}

int FileCounts::OpensOf(std::string_view suffix) const {
    int count = 0;
    for (const auto& [path, opens] : this->opens)
        if (path.size() >= suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            count += opens;
    return count;
}

void CountFiles(bool on) {
    Counting& counting = Counted();
    std::lock_guard<std::mutex> guard(counting.lock);
    counting.counts = {};
    counting.on = on;
}

FileCounts CountedFiles() {
    Counting& counting = Counted();
    std::lock_guard<std::mutex> guard(counting.lock);
    return counting.counts;
}

void SetWriteLimit(long long bytes) {
    WriteBudget().store(bytes < 0 ? -1 : bytes);
}

std::vector<std::string> ListDirectory(const std::string& gamePath) {
    std::vector<std::string> names;
    DIR* directory = opendir(ResolvePath(gamePath).c_str());
    if (!directory) return names;
    while (dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(directory);
    return names;
}

std::string ReadHostFile(const std::string& hostPath, std::string& text, FileKind kind,
                         FileIdentity* identity) {
    struct stat status {};
    std::string problem;
    const int file = OpenRegular(hostPath, O_RDONLY, problem, &status);
    if (file < 0) {
        // What stands there and is no file has an identity all the same.
        if (identity && stat(hostPath.c_str(), &status) == 0)
            *identity = {std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
        return problem;
    }
    if (identity) *identity = {std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
    DescriptorStream stream(file, std::ios::in | std::ios::binary);
    if (!stream.IsOpen()) {
        close(file);
        return "cannot be read";
    }
    const std::size_t kept = text.size();
    std::size_t read = 0;
    problem = ReadRest(
        stream, kind,
        [&text, kept](std::size_t p_Count) {
            text.resize(kept + p_Count);
            return static_cast<void*>(text.data() + kept);
        },
        read);
    text.resize(kept + read);
    return problem;
}

std::optional<FileIdentity> HostFileIdentity(const std::string& hostPath, int& error) {
    struct stat status {};
    if (stat(hostPath.c_str(), &status) != 0) {
        error = errno;
        return std::nullopt;
    }
    return FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
}

} // namespace platform
