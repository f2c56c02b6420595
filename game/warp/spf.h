// Transition sprite banks: the characters drawn over a transition movie between two views, one
// bank per character, one sprite per movie frame.
#pragma once

#include "framework/cstring.h"
#include "game/warp/wam.h"

#include <cstdint>
#include <vector>

// Opens the banks of the transition between the two views (after closing, with a log line, any
// left open): those of the first destination to the arrival view that lists characters, for
// each character that is not hidden. A bank that cannot be opened is logged and left out.
void KelSpr_InitSpf(wam_vue* p_Depart, wam_vue* p_Arrivee);
// Draws sprite p_Frame of every open bank, in opening order, on the working surface, each at
// the position stored in the sprite.
void KelSpf_Aff(std::int32_t p_Frame);
// Closes every bank.
void KelSpf_Clear();
// Game end.
void KelSpf_MainClose();
// The open banks' names, in opening order.
const std::vector<CString>& KelSpf_GetBanks();
