// Termination signals: each of the four asks for the window's close, which the next read of the
// queue delivers (or the quit message once no window is left); a second signal, or one during the
// shut-down, ends the process at once; a signal ignored at start stays ignored. Each case runs in
// a child process: the handlers stay installed for the rest of a process.
#include "platform/signals.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

TEST(TerminationSignalsDeathTest, ASecondSignalOrOneDuringTheShutDownEndsAtOnce) {
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            std::raise(SIGTERM);
            std::raise(SIGINT);
            std::_Exit(0);
        },
        testing::ExitedWithCode(SignalExitCodeBase + SIGINT), "");
    // Taken and turned into the close already: the program is ending.
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            std::raise(SIGHUP);
            TakeTerminationRequest();
            std::raise(SIGTERM);
            std::_Exit(0);
        },
        testing::ExitedWithCode(SignalExitCodeBase + SIGTERM), "");
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            MarkShuttingDown();
            std::raise(SIGQUIT);
            std::_Exit(0);
        },
        testing::ExitedWithCode(SignalExitCodeBase + SIGQUIT), "");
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
