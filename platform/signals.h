// The termination signals (SIGTERM, SIGINT, SIGHUP, SIGQUIT): each asks the program to close as
// the window's close box does. The handler only records the signal; the window's message queue
// turns the request into a close message the next time any loop reads it. A second signal ends
// the process at once, as does any signal once the shut-down has begun.
#pragma once

namespace platform {

// The exit code of a process ended at once by a second signal: 128 + the signal's number.
constexpr int SignalExitCodeBase = 128;

// Installs the handlers, and keeps SDL from installing its own. Called once by the program's
// entry, before SDL starts. A signal the process was started with ignored stays ignored.
void InstallTerminationHandlers();

// The first termination signal that came, 0 while none has.
int TerminationSignal();

// True once, for the first signal that came: the caller turns it into the close request.
bool TakeTerminationRequest();

// The program has begun its shut-down: a termination signal from now on ends it at once.
void MarkShuttingDown();

} // namespace platform
