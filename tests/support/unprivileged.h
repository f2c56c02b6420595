// Checks that need a file's mode bits to stop the process, as they stop a player: root reads and
// writes whatever the modes say, so under root the check runs in a child as an ordinary user.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Runs p_Check and gives what it returned: empty when it passed, else what failed. Under root
// it runs in a forked child under the "nobody" user and group, to which the given folders (with
// all they hold) are handed first; otherwise it runs here. A check that throws has failed with
// what it threw; the child ends where its check ends, whatever happens.
// The threads this process runs now (0 when that cannot be read). A test whose forked child runs
// code of ours (it allocates) needs 1: a child forked while another thread held a lock would wait
// for that lock for ever.
int ThreadCount();

std::string RunUnprivileged(const std::vector<std::filesystem::path>& p_Owned,
                            const std::function<std::string()>& p_Check);

} // namespace testing_support
