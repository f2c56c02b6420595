// What the window's event pump calls of the session.
#pragma once

union SDL_Event;

namespace platform {

// A read of the input begins (the pump's, whichever loop called it; main thread, once video
// runs): pushes the script's events whose time has come into SDL's queue, and runs its markers
// and checks once the window exists.
void PlayDueScriptEvents();
// Writes an input event the pump takes from SDL's queue into the recording, at the pass and the
// read under way.
void RecordInputEvent(const SDL_Event& event);
// Writes the termination signal the pump turns into the close request into the recording, at the
// read just made: its replay raises it there, and the next read closes the game as this one did.
void RecordTerminationSignal(int signal);

} // namespace platform
