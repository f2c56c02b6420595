// Termination signals: a handler that only touches lock-free atomics, reads the clocks
// (clock_gettime, and the program's clock, whose sources are lock-free), wakes the futex waiting
// on the signal's record or ends the process with _exit, all safe in a signal handler, whichever
// thread the system runs it on.
#include "platform/signals.h"

#include "platform/clock.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);

// The first signal, 0 until one comes; the waits for a signal sleep on it as a futex.
std::atomic<int> g_signal{0};
static_assert(sizeof(std::atomic<int>) == sizeof(int));
// When the first signal came, on the program's clock (which a test or a scripted run may drive)
// and on the system's; 0 until it is recorded.
std::atomic<std::uint64_t> g_firstProgram{0};
std::atomic<std::uint64_t> g_firstSystem{0};
std::atomic<bool> g_taken{false};
std::atomic<bool> g_shuttingDown{false};
// The termination signals whose handler this program installed, one bit per signal number.
std::atomic<unsigned> g_handled{0};

constexpr int TerminationSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

std::uint64_t SystemNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
}

// Whether more than the grace has passed since the first signal, on either clock: the program's
// clock makes it exact under a test's or a scripted run's clock, the system's still counts when
// a hung program no longer moves its own.
bool WellAfterTheFirst() {
    const std::uint64_t firstProgram = g_firstProgram.load(), firstSystem = g_firstSystem.load();
    if (firstProgram == 0 || firstSystem == 0) return false; // being recorded: the same moment
    const std::uint64_t program = PerformanceCounter();
    const std::uint64_t system = SystemNanoseconds();
    const std::uint64_t frequency = PerformanceFrequency();
    const std::uint64_t graceTicks = frequency / 1000 * SignalForceAfterMs;
    return (program > firstProgram && program - firstProgram > graceTicks) ||
           (system > firstSystem && system - firstSystem > SignalForceAfterMs * 1000000ull);
}

extern "C" void OnTerminationSignal(int p_Signal) {
    int none = 0;
    if (g_signal.compare_exchange_strong(none, p_Signal)) {
        // The first: a close request, or, once the program shuts down of its own, that same end.
        g_firstProgram = PerformanceCounter();
        g_firstSystem = SystemNanoseconds();
        const int saved = errno;
        syscall(SYS_futex, &g_signal, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
        errno = saved;
        return;
    }
    // A later one forces the end only when it comes well after the first: a signal sent to the
    // process and again to its group (timeout, a group kill) is the same request.
    if (WellAfterTheFirst()) _exit(SignalExitCodeBase + p_Signal);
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
        if (sigaction(signal, &action, nullptr) == 0) g_handled |= 1u << signal;
    }
}

int TerminationSignal() {
    return g_signal.load();
}

bool WaitForTerminationSignal(std::uint64_t p_DeadlineNs) {
    const timespec deadline{static_cast<time_t>(p_DeadlineNs / 1000000000ull),
                            static_cast<long>(p_DeadlineNs % 1000000000ull)};
    // The futex sleeps only while the record still says no signal, checked as the sleep begins:
    // a signal that came before is not missed, and the handler's wake ends the sleep on any
    // thread. Another signal (a child's end) wakes it early: the wait goes on.
    while (g_signal.load() == 0) {
        if (SystemNanoseconds() >= p_DeadlineNs) return false;
        if (syscall(SYS_futex, &g_signal, FUTEX_WAIT_BITSET_PRIVATE, 0, &deadline, nullptr,
                    FUTEX_BITSET_MATCH_ANY) == 0 ||
            errno == EAGAIN || errno == EINTR)
            continue;
        if (errno == ETIMEDOUT) break;
        // A futex the system refuses leaves a plain sleep to the deadline.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR &&
               g_signal.load() == 0) {
        }
        break;
    }
    return g_signal.load() != 0;
}

bool TakeTerminationRequest() {
    if (g_signal.load() == 0 || g_shuttingDown.load()) return false;
    bool taken = false;
    return g_taken.compare_exchange_strong(taken, true);
}

void MarkShuttingDown() {
    g_shuttingDown = true;
    // A signal that comes as the shut-down begins, for the tests of that moment: only where this
    // program's handler takes it. Another program on the framework installs none, and the signal
    // would kill it.
    if (const char* setting = std::getenv("KELMORA_SHUTDOWN_SIGNAL"); setting && *setting) {
        const int number = std::atoi(setting);
        for (int signal : TerminationSignals)
            if (signal == number && (g_handled.load() & 1u << signal) != 0) std::raise(signal);
    }
}

} // namespace platform
