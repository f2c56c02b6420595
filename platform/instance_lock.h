// The single-instance test: an advisory lock on a file named after the instance, which the
// system releases when the process dies. The lock file lives in KELMORA_LOCK_DIR, else
// $XDG_RUNTIME_DIR; when that folder cannot hold it (missing, a file, not writable), in the
// system's temporary folder ($TMPDIR, else /tmp).
#pragma once

#include <string>
#include <vector>

namespace platform {

struct InstanceLockResult {
    enum class Outcome {
        Taken,         // this process holds the name now
        HeldByAnother, // a running process holds it
        Failed,        // no folder could hold the lock: problems says why
    };
    Outcome outcome = Outcome::Failed;
    std::string path;                  // the lock file taken, or the one another process holds
    std::vector<std::string> problems; // each folder that could not hold it, and why
};

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries the folders in order: only a lock that another process holds means it runs; a
    // folder that cannot hold the file passes to the next.
    InstanceLockResult Take(const std::string& instanceName);
    // Take, answering whether this process holds the name now.
    bool Acquire(const std::string& instanceName);
    void Release();

private:
    int m_fd = -1;
};

} // namespace platform
