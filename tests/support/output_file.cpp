#include "tests/support/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {
namespace {

const char* KindOf(mode_t p_Mode) {
    if (S_ISDIR(p_Mode)) return "a folder";
    if (S_ISFIFO(p_Mode)) return "a named pipe";
    if (S_ISLNK(p_Mode)) return "a symbolic link";
    if (S_ISCHR(p_Mode)) return "a character device";
    if (S_ISBLK(p_Mode)) return "a block device";
    if (S_ISSOCK(p_Mode)) return "a socket";
    return "no regular file";
}

void NoFile(const std::filesystem::path& p_Path, mode_t p_Mode) {
    ADD_FAILURE() << p_Path.string() << " is " << KindOf(p_Mode) << ", not a file";
}

void Unreadable(const std::filesystem::path& p_Path, int p_Error) {
    ADD_FAILURE() << p_Path.string() << " cannot be read: " << std::strerror(p_Error);
}

// Closes the descriptor it holds.
class Descriptor {
public:
    explicit Descriptor(int p_File) : m_File(p_File) {}
    ~Descriptor() {
        if (m_File >= 0) ::close(m_File);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_File; }

private:
    int m_File;
};

} // namespace

std::optional<std::string> ReadOutputFile(const std::filesystem::path& path) {
    // Non-blocking: the open of a named pipe returns at once instead of waiting for a writer.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) {
        const int error = errno;
        if (error == ENOENT) return std::nullopt;
        // A link (refused by O_NOFOLLOW) or a socket (which no open reads) is told by its kind.
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            NoFile(path, status.st_mode);
        else
            Unreadable(path, error);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        Unreadable(path, errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        NoFile(path, status.st_mode);
        return std::nullopt;
    }
    // Read in one piece at the file's size (a run's shots come to hundreds of megabytes); the
    // byte past it sees the end without growing the string.
    std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) bytes.resize(bytes.size() * 2); // grown since
        const ssize_t read = ::read(file.Get(), bytes.data() + got, bytes.size() - got);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) {
            Unreadable(path, errno);
            return std::nullopt;
        }
        if (read == 0) break;
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return bytes;
}

} // namespace testing_support
