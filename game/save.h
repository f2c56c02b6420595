// Save and load, as far as the kernel modules use it.
#pragma once

#include "framework/cstring.h"

#include <cstdint>

// The game slot in play; 0 before a game is started or loaded.
std::int32_t KelSave_GetGameNumber();
// Writes or reads a save file of the save directory.
bool KelSave_SaveGame(const CString& p_Name);
bool KelSave_LoadGame(const CString& p_Name);
