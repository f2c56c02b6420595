// What tests read of the game's sound service.
#pragma once

#include "framework/cstring.h"

#include <cstdint>
#include <string>
#include <vector>

// A music slot's volume (0: slot 0 is the current one, 1 the next), -1 for an empty slot; and
// the name of its music.
std::int32_t KelSound_GetMusicSlotVolume(std::int32_t p_Slot);
CString KelSound_GetMusicSlotName(std::int32_t p_Slot);

// While on, every sound effect asked to play is recorded by name, found or not (the log tells a
// missing one only once). Turning it on or off clears the record; so does the service's close.
void KelSound_RecordPlays(bool p_On);
std::vector<std::string> KelSound_RecordedPlays();
