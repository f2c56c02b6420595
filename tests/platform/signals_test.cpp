// Termination signals: each of the four asks for the window's close, which the next read of the
// queue delivers (or the quit message once no window is left); a later signal ends the process at
// once only when it comes more than a second after the first, on the program's clock or the
// system's (sooner it is the same request again); a first signal during the shut-down lets it
// finish; a signal ignored at start stays ignored. Each case runs in a child process: the handlers
// stay installed for the rest of a process.
#include "platform/signals.h"
#include "platform/window.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

LRESULT ClosingProc(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) std::fprintf(stderr, "WM_CLOSE\n");
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Reads the queue as the game's loops do until the quit message; its code, -1 when the queue ran
// dry first.
int ReadUntilQuit() {
    Msg message;
    while (PeekMessage(message, true)) {
        if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
        DispatchMessage(message);
    }
    return -1;
}

} // namespace

TEST(TerminationSignalsDeathTest, EachSignalClosesTheWindowAsItsCloseBoxDoes) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                setenv("SDL_VIDEODRIVER", "dummy", 1);
                InstallTerminationHandlers();
                RegisterWindowClass("signal window", &ClosingProc, 8);
                HWND window = CreateWindowEx(0, "signal window", "signal window", WS_OVERLAPPEDWINDOW, 0, 0,
                                             320, 200);
                if (!window) std::_Exit(2);
                if (ReadUntilQuit() != -1) std::_Exit(3);
                std::raise(signal);
                if (TerminationSignal() != signal) std::_Exit(4);
                const int code = ReadUntilQuit();
                if (IsWindow(window)) std::_Exit(5);
                // Taken once: the queue has nothing more to say.
                if (ReadUntilQuit() != -1) std::_Exit(6);
                std::_Exit(code == 0 ? 0 : 7);
            },
            testing::ExitedWithCode(0), "WM_CLOSE");
    }
}

TEST(TerminationSignalsDeathTest, WithoutAWindowTheQueueGivesTheQuitMessage) {
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            std::raise(SIGTERM);
            std::_Exit(ReadUntilQuit() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(TerminationSignalsDeathTest, ASignalRepeatedAtOnceIsTheSameRequest) {
    // Sent to the process and again to its group, before and after the request is taken, in the
    // shut-down it started: the program goes on to end by itself.
    EXPECT_EXIT(
        {
            testing_support::ManualClock clock;
            InstallTerminationHandlers();
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::raise(SIGINT);
            if (TerminationSignal() != SIGTERM || !TakeTerminationRequest()) std::_Exit(1);
            std::raise(SIGTERM);
            MarkShuttingDown();
            clock.Advance(0.999);
            std::raise(SIGHUP);
            std::_Exit(TakeTerminationRequest() ? 2 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(TerminationSignalsDeathTest, ASignalWellAfterTheFirstEndsAtOnce) {
    // On the program's clock: a test's, or a scripted run's fixed one.
    const struct {
        int second;
        bool shuttingDown;
    } cases[] = {{SIGINT, false}, {SIGTERM, true}, {SIGQUIT, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        EXPECT_EXIT(
            {
                testing_support::ManualClock clock;
                InstallTerminationHandlers();
                std::raise(SIGTERM);
                TakeTerminationRequest();
                if (c.shuttingDown) MarkShuttingDown();
                clock.Advance(1.001);
                std::raise(c.second);
                std::_Exit(0);
            },
            testing::ExitedWithCode(SignalExitCodeBase + c.second), "");
    }
    // On the system's clock, which still runs when a hung program no longer moves its own.
    EXPECT_EXIT(
        {
            testing_support::ManualClock clock;
            InstallTerminationHandlers();
            std::raise(SIGTERM);
            MarkShuttingDown();
            timespec pause = {};
            pause.tv_sec = 1;
            pause.tv_nsec = 100000000;
            while (nanosleep(&pause, &pause) != 0) {
            }
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        testing::ExitedWithCode(SignalExitCodeBase + SIGTERM), "");
}

TEST(TerminationSignalsDeathTest, AFirstSignalDuringAShutDownBegunOtherwiseLetsItFinish) {
    // The program quits of its own: the signal asks for the end under way, and no close request
    // cuts that short. One well after it still ends a shut-down that hangs.
    EXPECT_EXIT(
        {
            testing_support::ManualClock clock;
            InstallTerminationHandlers();
            MarkShuttingDown();
            std::raise(SIGQUIT);
            if (TerminationSignal() != SIGQUIT || TakeTerminationRequest()) std::_Exit(1);
            clock.Advance(1.001);
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        testing::ExitedWithCode(SignalExitCodeBase + SIGTERM), "");
}

TEST(TerminationSignalsDeathTest, ASignalIgnoredAtStartStaysIgnored) {
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            InstallTerminationHandlers();
            std::raise(SIGHUP);
            if (TerminationSignal() != 0 || TakeTerminationRequest()) std::_Exit(1);
            std::raise(SIGTERM);
            std::_Exit(TerminationSignal() == SIGTERM ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST(TerminationSignalsDeathTest, TheShutDownSignalSettingActsOnlyThroughThisProgramsHandlers) {
    // A program that installs no handlers (the framework's tools) would be killed by the signal
    // its shut-down sends; one whose handler is installed records it as the request under way.
    for (const int signal : {SIGHUP, SIGQUIT, SIGTERM}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                setenv("KELMORA_SHUTDOWN_SIGNAL", std::to_string(signal).c_str(), 1);
                MarkShuttingDown();
                std::_Exit(TerminationSignal() == 0 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EXIT(
            {
                setenv("KELMORA_SHUTDOWN_SIGNAL", std::to_string(signal).c_str(), 1);
                InstallTerminationHandlers();
                MarkShuttingDown();
                std::_Exit(TerminationSignal() == signal ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

namespace {

std::uint64_t SystemNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
}

// Whether the thread p_Thread of this process sleeps (waits in a call), from its state in /proc.
bool Sleeps(pid_t p_Thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(p_Thread) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t name = text.rfind(')');
    return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S';
}

} // namespace

// The wait of the paced clock: a termination signal ends it, one that came before it as one that
// comes while it waits, whichever thread of the process the system gives it to. Here the waiting
// thread blocks the signal, so that only another thread takes it and no call of the waiting one
// is interrupted: a wait that missed the signal would last until its deadline, a minute on.
// Without a signal the wait lasts until its deadline.
TEST(TerminationSignalsDeathTest, ASignalEndsTheWaitForItWhicheverThreadTakesIt) {
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "a signal before the wait" : "a signal while it waits");
        EXPECT_EXIT(
            {
                InstallTerminationHandlers();
                sigset_t termination;
                sigemptyset(&termination);
                sigaddset(&termination, SIGTERM);
                pthread_sigmask(SIG_BLOCK, &termination, nullptr);
                const pid_t waiting = gettid();
                std::thread sender([&] {
                    pthread_sigmask(SIG_UNBLOCK, &termination, nullptr);
                    // Sent once the waiting thread sleeps, or after ten seconds anyway: either way
                    // the wait is to end.
                    for (int tries = 0; !before && !Sleeps(waiting) && tries < 10000; ++tries)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    kill(getpid(), SIGTERM);
                });
                if (before) sender.join();
                const std::uint64_t deadline = SystemNanoseconds() + 60'000'000'000ull;
                const bool came = WaitForTerminationSignal(deadline);
                // Ended by the signal, not by its deadline.
                const bool early = SystemNanoseconds() < deadline;
                if (!before) sender.join();
                std::_Exit(came && early && TerminationSignal() == SIGTERM ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            const std::uint64_t deadline = SystemNanoseconds() + 20'000'000;
            const bool came = WaitForTerminationSignal(deadline);
            std::_Exit(!came && SystemNanoseconds() >= deadline ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
