// The game's keyboard and mouse handlers: the callbacks of the window's input pump, the game
// cursor, the click flags and the turning of the warp view.
#pragma once

#include "framework/dxinput.h"

#include <cstdint>

// Cursor position in working-surface pixels, kept within the surface.
extern std::int32_t KelMouse_X;
extern std::int32_t KelMouse_Y;
// Click flags: set by the handlers, tested and cleared by the screens that act on them.
extern std::uint8_t KelMouse_LeftClick;
extern std::uint8_t KelMouse_RightClick;
extern std::uint8_t KelMouse_LeftHeld;
// The last left press came less than 0.2 s after the one before.
extern std::uint8_t KelMouse_DoubleClick;
// Turning speeds of the warp view, radians per step, and the steps not yet applied.
extern float KelMouse_SpeedX;
extern float KelMouse_SpeedY;
extern float KelMouse_TurnTicks;
// The sway effect (set and cleared by the puzzles), its amplitude and phase.
extern std::uint8_t KelMouse_SwayOn;
extern float KelMouse_SwayAmplitude;
extern float KelMouse_SwayPhase;

// Set by the cinematics loop and the intro when they already acted on Escape: the next Escape
// press is swallowed.
extern std::uint8_t KelKeyboard_SkipEscape;
// The test chapter runs: the cursor and the view do not follow the mouse, and Escape returns to
// the start page.
extern std::uint8_t KelMain_TestMode;
// Player input is frozen (set by the puzzles): key and button presses are ignored, Alt+Enter
// excepted.
extern std::uint8_t KelMain_InputFrozen;

class CDirectDrawWindow;

void KelKeyboard_OnKeyDown(CKeyEvent* p_Event);
// Alt+Enter, from the window procedure: switches between the window and full screen at once,
// inside a movie or while the input is frozen too.
void KelKeyboard_OnSwitchScreen(CDirectDrawWindow* p_Window);
void KelKeyboard_OnKeyUp(CKeyEvent* p_Event);
void KelMouse_OnMove(CMouseEvent* p_Event);
void KelMouse_OnButtonDown(CMouseEvent* p_Event);
void KelMouse_OnButtonUp(CMouseEvent* p_Event);

// The Escape handling of the current main-loop mode.
void KelKeyboard_Escape();

// Runs the turning steps due since the last call (25 a second, at most half a second of them),
// then picks the zone under the screen centre. Called on every warp frame.
void KelMouse_RotateWarpView();
// Restarts the clock of the turning steps (entering a view, a world change, back from a menu).
void KelMouse_RestartTurnClock();

// Puts the system cursor at the centre of the window.
void KelMouse_CenterCursor();
// The game cursor to the centre of the working surface.
void KelMouse_ResetPosition();
void KelMouse_ResetWarpSpeed();
void KelMouse_HideCursor();
