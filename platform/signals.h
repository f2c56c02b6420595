// The termination signals (SIGTERM, SIGINT, SIGHUP, SIGQUIT): each asks the program to close as
// the window's close box does. The handler only records the signal; the window's message queue
// turns the request into a close message the next time any loop reads it. A later signal ends
// the process at once when it comes more than SignalForceAfterMs after the first (on the
// program's clock or the system's); sooner, it is the same request again (a signal sent to the
// process and to its group). A first signal once the shut-down has begun lets it finish: that is
// what the signal asks for, and the shut-down is what keeps the run's log and files whole.
#pragma once

#include <cstdint>

namespace platform {

// The exit code of a process ended at once by a second signal: 128 + the signal's number.
constexpr int SignalExitCodeBase = 128;
// How long after the first signal another one still counts as the same request.
constexpr unsigned SignalForceAfterMs = 1000;

// Installs the handlers, and keeps SDL from installing its own. Called once by the program's
// entry, before SDL starts. A signal the process was started with ignored stays ignored.
void InstallTerminationHandlers();

// The first termination signal that came, 0 while none has.
int TerminationSignal();

// Waits until a termination signal has come or the system's monotonic clock (CLOCK_MONOTONIC,
// in nanoseconds) reaches p_DeadlineNs, in one wait: the signal ends it at once whichever thread
// the system gives it to, also when it came just before the wait began. True when a signal has
// come.
bool WaitForTerminationSignal(std::uint64_t p_DeadlineNs);

// True once, for the first signal that came: the caller turns it into the close request. Never
// once the shut-down has begun, which the request would cut short.
bool TakeTerminationRequest();

// The program has begun its shut-down: a first termination signal from now on is the request
// already under way (a later one, as before, ends the process once it comes well after the
// first). The setting KELMORA_SHUTDOWN_SIGNAL, a termination signal's number, sends that signal
// here, once InstallTerminationHandlers has given it this program's handler; else it does nothing.
void MarkShuttingDown();

} // namespace platform
