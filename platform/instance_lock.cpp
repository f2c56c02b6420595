#include "platform/instance_lock.h"

#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

std::string LockDirectory() {
    for (const char* var : {"KELMORA_LOCK_DIR", "XDG_RUNTIME_DIR"})
        if (const char* d = std::getenv(var); d && *d)
            return d;
    return "/tmp";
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

bool InstanceLock::Acquire(const std::string& instanceName) {
    Release();
    const std::string path = LockDirectory() + "/" + LockFileName(instanceName);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void InstanceLock::Release() {
    if (m_fd >= 0) {
        flock(m_fd, LOCK_UN);
        close(m_fd);
        m_fd = -1;
    }
}

} // namespace platform
