// Dialogue functions not built yet (see pending.cpp): what the game's start-up, frame task and
// shut-down call. The issue that builds one moves its declaration to its own header.
#pragma once

#include "framework/cstring.h"

#include <cstdint>

// Adds a speaker whose lines are the player's own: false when the list is full or holds it.
bool KelDial_AddPlayerPerso(const CString& p_Name);
// 1 while the dialogue mode runs.
extern std::uint8_t KelDial_Active;
class CBitmap;
// The current dialogue line's text, drawn into the surface being presented.
void KelDial_DisplayText(CBitmap& p_Surface);
// One frame of main-loop mode 5 (false when the dialogue has ended), and its end.
bool KelDial_Continue();
void KelDial_Close();
