// The harness that starts the game for the end-to-end tests: tests start two games side by side
// from two threads, so starting programs must hold up against other threads doing anything, and
// every wait on a program must end by its time-out.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using testing_support::ProgramResult;
using testing_support::RunProgram;
using testing_support::TestProcessors;
using testing_support::TestTimeScale;

namespace {

using Clock = std::chrono::steady_clock;

// A child forked while another thread held the allocator's lock waited for ever at its first
// allocation, and the test gave up after its time-out with nothing from the program.
TEST(RunProgram, ProgramsStartedFromManyThreadsAtOnceEachRunAndEnd) {
    constexpr int Starters = 6, Runs = 25;
    std::atomic<bool> stop{false};
    std::vector<std::thread> churners;
    for (int i = 0; i < 2; ++i)
        churners.emplace_back([&] {
            while (!stop.load())
                for (int n = 0; n < 64; ++n)
                    std::make_unique<std::vector<char>>(std::size_t(64 + n * 32)).reset();
        });
    std::atomic<int> wrong{0};
    std::vector<std::string> failures(Starters);
    std::vector<std::thread> starters;
    for (int t = 0; t < Starters; ++t)
        starters.emplace_back([&, t] {
            for (int run = 0; run < Runs; ++run) {
                const std::string probe = std::to_string(t) + "-" + std::to_string(run);
                const auto started = Clock::now();
                const ProgramResult result = RunProgram("/bin/sh", {"-c", "printf %s \"$KELMORA_PROBE\""},
                                                        {"KELMORA_PROBE=" + probe}, "/", 20);
                const auto seconds = std::chrono::duration<double>(Clock::now() - started).count();
                if (result.exitCode != 0 || result.output != probe || seconds > 10) {
                    ++wrong;
                    failures[t] += " " + probe + " (exit " + std::to_string(result.exitCode) + ", \"" +
                                   result.output.substr(0, 60) + "\", " + std::to_string(seconds) + " s)";
                }
            }
        });
    for (std::thread& starter : starters)
        starter.join();
    stop = true;
    for (std::thread& churner : churners)
        churner.join();
    std::string all;
    for (const std::string& failure : failures)
        all += failure;
    EXPECT_EQ(wrong.load(), 0) << all;
}

// A program that closes its output and goes on running is killed at the time-out, as one that
// writes on: the wait for its end was unbounded.
TEST(RunProgram, AProgramThatClosedItsOutputIsKilledAtTheTimeOut) {
    const auto started = Clock::now();
    const ProgramResult result = RunProgram("/bin/sh", {"-c", "exec >&- 2>&-; sleep 30"}, {}, "/", 1);
    const auto seconds = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_NE(result.output.find("[killed after time-out]"), std::string::npos) << result.output;
}

// The working folder and the environment the test gives are the program's, a later entry of a
// name over an earlier one (a game's options add to its defaults); the rest of the environment is
// kept.
TEST(RunProgram, TheProgramRunsInItsFolderWithTheGivenEnvironmentOverTheCurrentOne) {
    setenv("KELMORA_KEPT", "kept", 1);
    setenv("KELMORA_REPLACED", "old", 1);
    const ProgramResult result =
        RunProgram("/bin/sh", {"-c", "printf '%s %s %s' \"$(pwd)\" \"$KELMORA_KEPT\" \"$KELMORA_REPLACED\""},
                   {"KELMORA_REPLACED=first", "KELMORA_REPLACED=new"}, "/tmp", 20);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "/tmp kept new");
    unsetenv("KELMORA_KEPT");
    unsetenv("KELMORA_REPLACED");
}

// Sets an environment variable (unsets it for nullptr) for as long as it lives, then puts back
// what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* p_Name, const char* p_Value) : m_Name(p_Name) {
        const char* kept = std::getenv(p_Name);
        if (kept) m_Kept = kept;
        if (p_Value)
            setenv(p_Name, p_Value, 1);
        else
            unsetenv(p_Name);
    }
    ~ScopedVariable() {
        if (m_Kept)
            setenv(m_Name, m_Kept->c_str(), 1);
        else
            unsetenv(m_Name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_Name;
    std::optional<std::string> m_Kept;
};

// ./test.sh runs the suite with every limit scaled, so that a busy machine passes it: a whole
// number from 1 to 100 scales, unset is 1, and anything else is refused, naming the variable, its
// value and the range (the rule of scripts/time_scale.cmake, as ctest and scripts/run_ctest.sh
// take it), before a program is started.
TEST(RunProgram, TheTimeScaleIsAWholeNumberFrom1To100AndAnythingElseIsRefused) {
    const struct {
        const char* value;
        int scale; // 0: refused
    } cases[] = {{nullptr, 1}, {"1", 1},  {"3", 3},  {"100", 100}, {"", 0},   {"0", 0},  {"101", 0},
                 {"2.5", 0},   {"-2", 0}, {"2x", 0}, {"x", 0},     {"05", 0}, {" 5", 0}, {"1e2", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? std::string("\"") + c.value + "\"" : "unset");
        const ScopedVariable variable("KELMORA_TEST_TIME_SCALE", c.value);
        if (c.scale != 0) {
            EXPECT_EQ(TestTimeScale(), c.scale);
            continue;
        }
        const std::string refusal = std::string("KELMORA_TEST_TIME_SCALE=\"") + c.value +
                                    "\" is refused: the time scale is a whole number from 1 to 100, or unset";
        // Read alone, and by the launcher before it starts the program.
        for (const auto& read : std::vector<std::function<void()>>{[] { TestTimeScale(); },
                                                                   [] { RunProgram("/bin/true", {}); }}) {
            try {
                read();
                ADD_FAILURE() << "the value was taken";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(e.what(), refusal);
            }
        }
    }
}

// A test that runs games side by side keeps as many cores busy; ctest, which counts it as its
// PROCESSORS, would start other tests on them. Run as ctest runs it, counted as one core it fails,
// naming itself, whatever helper started its games (here ExpectSameViews, from a task); counted as
// two it passes.
TEST(RunProgram, ATestRunningGamesSideBySideFailsUnlessCountedAsThatManyCores) {
    const std::string sideBySide = "FullScreenDepthOnTheStartPage.SwitchThenNewGameShowsTheView";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const struct {
        const char* processors;
        bool passes;
    } cases[] = {{"1", false}, {"2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("KELMORA_TEST_PROCESSORS=") + c.processors);
        const ProgramResult result =
            RunProgram(self, {"--gtest_filter=" + sideBySide},
                       {std::string("KELMORA_TEST_PROCESSORS=") + c.processors}, {}, 600);
        const bool named =
            result.output.find(sideBySide + " runs 2 games side by side, but ctest counts it as 1 core") !=
            std::string::npos;
        if (c.passes) {
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_FALSE(named) << result.output;
        } else {
            EXPECT_EQ(result.exitCode, 1) << result.output;
            EXPECT_TRUE(named) << result.output;
        }
    }
}

// How many games a test may run at once comes from the environment ctest gives it; without a
// whole number from 1 to 100 (a test program started by hand) there is no bound.
TEST(RunProgram, TheGamesATestMayRunAtOnceAreAWholeNumberFromTheEnvironmentElseUnbounded) {
    const struct {
        const char* value;
        int processors;
    } cases[] = {{nullptr, 0}, {"", 0}, {"1", 1}, {"4", 4}, {"100", 100}, {"101", 0}, {"0", 0}, {"2x", 0}};
    for (const auto& c : cases) {
        const ScopedVariable variable("KELMORA_TEST_PROCESSORS", c.value);
        EXPECT_EQ(TestProcessors(), c.processors) << (c.value ? c.value : "unset");
    }
}

} // namespace
