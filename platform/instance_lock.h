// The single-instance test: an advisory lock on a file named after the instance, which the
// system releases when the process dies. The lock files live in KELMORA_LOCK_DIR, else
// $XDG_RUNTIME_DIR, else /tmp.
#pragma once

#include <string>

namespace platform {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process holds the lock for this name, or it cannot be created.
    bool Acquire(const std::string& instanceName);
    void Release();

private:
    int m_fd = -1;
};

} // namespace platform
