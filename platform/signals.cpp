// Termination signals: a handler that only touches lock-free atomics or ends the process with
// _exit, both safe in a signal handler, whichever thread the system runs it on.
#include "platform/signals.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace platform {
namespace {

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

std::atomic<int> g_signal{0};
std::atomic<bool> g_taken{false};
std::atomic<bool> g_shuttingDown{false};

constexpr int TerminationSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

extern "C" void OnTerminationSignal(int p_Signal) {
    int none = 0;
    if (g_shuttingDown.load() || !g_signal.compare_exchange_strong(none, p_Signal))
        _exit(SignalExitCodeBase + p_Signal);
}

} // namespace

void InstallTerminationHandlers() {
    // SDL would turn SIGINT and SIGTERM into its quit event, and knows nothing of the others.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : TerminationSignals)
        sigaddset(&action.sa_mask, signal);
    // Interrupted reads and writes (a save, the log) go on where they were.
    action.sa_flags = SA_RESTART;
    for (int signal : TerminationSignals) {
        // A signal the program was started with ignored (nohup, a background job) stays so.
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

int TerminationSignal() {
    return g_signal.load();
}

bool TakeTerminationRequest() {
    if (g_signal.load() == 0) return false;
    bool taken = false;
    return g_taken.compare_exchange_strong(taken, true);
}

void MarkShuttingDown() {
    g_shuttingDown = true;
}

} // namespace platform
