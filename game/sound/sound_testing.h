// What tests read of the game's sound service.
#pragma once

#include "framework/cstring.h"

#include <cstdint>

// A music slot's volume (0: slot 0 is the current one, 1 the next), -1 for an empty slot; and
// the name of its music.
std::int32_t KelSound_GetMusicSlotVolume(std::int32_t p_Slot);
CString KelSound_GetMusicSlotName(std::int32_t p_Slot);
