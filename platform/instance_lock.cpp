#include "platform/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

// The folder the settings name (KELMORA_LOCK_DIR, else XDG_RUNTIME_DIR), then the system's
// temporary folder, each once.
std::vector<std::string> LockDirectories() {
    std::vector<std::string> folders;
    for (const char* var : {"KELMORA_LOCK_DIR", "XDG_RUNTIME_DIR"})
        if (const char* d = std::getenv(var); d && *d) {
            folders.push_back(d);
            break;
        }
    const char* temporary = std::getenv("TMPDIR");
    const std::string fallback = temporary && *temporary ? temporary : "/tmp";
    if (folders.empty() || folders[0] != fallback) folders.push_back(fallback);
    return folders;
}

// The instance name may hold blanks; anything outside a safe set becomes '_'. The user's id is
// part of the name, so that in a shared folder another user's game is not taken for ours.
std::string LockFileName(const std::string& instanceName) {
    std::string name = "kelmora-" + std::to_string(getuid()) + "-";
    for (char c : instanceName) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        name += safe ? c : '_';
    }
    return name + ".lock";
}

} // namespace

InstanceLock::~InstanceLock() { Release(); }

InstanceLockResult InstanceLock::Take(const std::string& instanceName) {
    Release();
    InstanceLockResult result;
    for (const std::string& folder : LockDirectories()) {
        const std::string path = folder + "/" + LockFileName(instanceName);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            result.problems.push_back(path + ": " + std::strerror(errno));
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK) {
                result.outcome = InstanceLockResult::Outcome::HeldByAnother;
                result.path = path;
                return result;
            }
            result.problems.push_back(path + ": " + std::strerror(error));
            continue;
        }
        m_fd = fd;
        result.outcome = InstanceLockResult::Outcome::Taken;
        result.path = path;
        return result;
    }
    result.outcome = InstanceLockResult::Outcome::Failed;
    return result;
}

bool InstanceLock::Acquire(const std::string& instanceName) {
    return Take(instanceName).outcome == InstanceLockResult::Outcome::Taken;
}

void InstanceLock::Release() {
    if (m_fd >= 0) {
        flock(m_fd, LOCK_UN);
        close(m_fd);
        m_fd = -1;
    }
}

} // namespace platform
