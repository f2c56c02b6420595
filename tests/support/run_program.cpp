#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// TimeScalePattern and TimeScaleRange: the rule of scripts/time_scale.cmake.
#include "time_scale_rule.inc"

// A whole number from 1 to 100 in the variable, else 0.
int WholeNumber(const char* p_Variable) {
    const char* value = std::getenv(p_Variable);
    if (value == nullptr || *value == '\0') return 0;
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    return *end == '\0' && number >= 1 && number <= 100 ? static_cast<int>(number) : 0;
}

// Whether the program at the path is the game (a link to it is too).
bool IsGame(const std::string& p_Path) {
    struct stat program = {};
    struct stat game = {};
    return stat(p_Path.c_str(), &program) == 0 && stat(KELMORA3_PATH, &game) == 0 &&
           program.st_dev == game.st_dev && program.st_ino == game.st_ino;
}

// The games running in this process (ctest runs each test in a process of its own).
std::atomic<int> runningGames{0};

// Counts a game for as long as it runs; one more than the test's bound fails the test.
class RunningGame {
public:
    explicit RunningGame(bool p_Game) : m_Game(p_Game) {
        if (!m_Game) return;
        const int now = ++runningGames;
        const int bound = TestProcessors();
        if (bound == 0 || now <= bound) return;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name =
            test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "a test";
        ADD_FAILURE() << name << " runs " << now << " games side by side, but ctest counts it as " << bound
                      << " core" << (bound == 1 ? "" : "s") << ": give it PROCESSORS " << now
                      << " where its program is registered";
    }
    ~RunningGame() {
        if (m_Game) --runningGames;
    }
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

private:
    bool m_Game;
};

} // namespace

int TestTimeScale() {
    const char* value = std::getenv("KELMORA_TEST_TIME_SCALE");
    if (value == nullptr) return 1;
    if (!std::regex_match(value, std::regex(TimeScalePattern)))
        throw std::runtime_error(std::string("KELMORA_TEST_TIME_SCALE=\"") + value +
                                 "\" is refused: the time scale is " + TimeScaleRange);
    return std::stoi(value);
}

int TestProcessors() {
    return WholeNumber("KELMORA_TEST_PROCESSORS");
}

ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, const std::string& workingDir, int timeoutSeconds) {
    return RunProgramUntil(path, args, env, workingDir, nullptr, timeoutSeconds);
}

ProgramResult RunProgramUntil(const std::string& path, const std::vector<std::string>& args,
                              const std::vector<std::string>& env, const std::string& workingDir,
                              const std::function<bool()>& p_CloseWhen, int timeoutSeconds) {
    ProgramResult result;
    const int scale = TestTimeScale(); // a refusal is thrown before anything is started
    // Everything the child needs is made before the fork: tests start programs from several
    // threads at once, and a child forked while another thread holds the allocator's lock would
    // wait for it for ever at its first allocation. Between fork and exec the child only calls
    // what is safe there.
    // The current environment, each given entry replacing the one of its name, a later given
    // entry an earlier one (as setenv in turn would).
    std::vector<std::string> environment;
    const auto name = [](std::string_view p_Entry) { return p_Entry.substr(0, p_Entry.find('=')); };
    const auto put = [&](std::string_view p_Entry) {
        if (p_Entry.find('=') == std::string_view::npos) return;
        const auto same = std::find_if(environment.begin(), environment.end(),
                                       [&](const std::string& e) { return name(e) == name(p_Entry); });
        if (same != environment.end())
            *same = p_Entry;
        else
            environment.emplace_back(p_Entry);
    };
    for (char** entry = environ; *entry != nullptr; ++entry)
        put(*entry);
    for (const auto& e : env)
        put(e);
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* const directory = workingDir.empty() ? nullptr : workingDir.c_str();

    // Close-on-exec, so that a program started by another thread meanwhile does not hold this
    // pipe open (and this one's end of file back) for as long as it runs.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;
    const bool game = IsGame(path);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (pid == 0) {
        // dup2 clears close-on-exec on the copies.
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        if (directory != nullptr && chdir(directory) != 0)
            _exit(127);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    const RunningGame running(game);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds) * scale;
    auto nextCheck = std::chrono::steady_clock::now();
    char buffer[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (ready > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            result.output.append(buffer, static_cast<std::size_t>(n));
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
        if (p_CloseWhen && !result.closeSent && std::chrono::steady_clock::now() >= nextCheck) {
            nextCheck = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            if (p_CloseWhen()) {
                kill(pid, SIGTERM);
                result.closeSent = true;
            }
        }
        if (std::chrono::steady_clock::now() > deadline)
            break;
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    // A program that closed its output may still run: the deadline bounds that wait too.
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // Killed at the deadline, whether it was still writing or had closed its output.
            kill(pid, SIGKILL);
            result.output += "\n[killed after time-out]\n";
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.peakKilobytes = usage.ru_maxrss;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace testing_support
