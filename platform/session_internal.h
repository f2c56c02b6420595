// What the window's event pump calls of the session.
#pragma once

union SDL_Event;

namespace platform {

// Pushes the script's events whose time has come into SDL's queue, and runs its markers and
// checks (main thread, once the window exists).
void PlayDueScriptEvents();
// Writes an input event the pump takes from SDL's queue into the recording.
void RecordInputEvent(const SDL_Event& event);

} // namespace platform
