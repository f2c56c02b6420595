// Checks run as an ordinary user: a forked child that drops root.
#include "tests/support/unprivileged.h"

#include <cstdio>
#include <exception>
#include <string>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {
namespace {

constexpr uid_t Nobody = 65534;
constexpr char Returned = '\0';

void HandOver(const std::filesystem::path& p_Folder) {
    std::error_code error;
    if (lchown(p_Folder.c_str(), Nobody, Nobody) != 0) return;
    for (auto it = std::filesystem::recursive_directory_iterator(p_Folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        (void)lchown(it->path().c_str(), Nobody, Nobody);
}

// What the check returned, or what it threw: nothing it does leaves this frame.
std::string Checked(const std::function<std::string()>& p_Check) {
    try {
        return p_Check();
    } catch (const std::exception& error) {
        return std::string("the check threw: ") + error.what();
    } catch (...) {
        return "the check threw";
    }
}

} // namespace

int ThreadCount() {
    std::error_code error;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

std::string RunUnprivileged(const std::vector<std::filesystem::path>& p_Owned,
                            const std::function<std::string()>& p_Check) {
    if (geteuid() != 0) return Checked(p_Check);
    // The child runs the check, which allocates: forked while another thread held a lock (the
    // allocator's, a sound thread's), it would wait for that lock for ever.
    const int threads = ThreadCount();
    if (threads != 1)
        return "an unprivileged check forks, which is only sound in a process of one thread; " +
               std::to_string(threads) + " run here";
    int channel[2];
    if (pipe(channel) != 0) return "no pipe for the unprivileged child";
    std::fflush(nullptr); // what this process printed is not printed again by the child
    const pid_t child = fork();
    if (child < 0) return "no unprivileged child";
    if (child == 0) {
        close(channel[0]);
        for (const std::filesystem::path& folder : p_Owned)
            HandOver(folder);
        std::string result;
        if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
            result = "cannot become the nobody user";
        else
            result = Checked(p_Check);
        // The mark of a check that returned: one that exits on its own has not passed.
        result += Returned;
        const char* bytes = result.data();
        std::size_t left = result.size();
        while (left > 0) {
            const ssize_t written = write(channel[1], bytes, left);
            if (written <= 0) break;
            bytes += written;
            left -= std::size_t(written);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string result;
    char buffer[512];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, std::size_t(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!result.ends_with(Returned)) return result + "the unprivileged child ended before its check returned";
    result.pop_back();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += "the unprivileged child ended abnormally";
    return result;
}

} // namespace testing_support
