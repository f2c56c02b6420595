// The jewel case's interface sprite bank, whose sprite 40 is also the menus' cursor.
#pragma once

#include "framework/cstring.h"
#include "game/puzzles/hand_overlays.h"

// The handle of "Interface.spr" of the sprite directory, opened with the jewel case's banks at
// start-up; empty when it could not be opened, and after shut-down.
extern CString KelEcrin_InterfaceBank;
