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

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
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
