// Save and load, as far as the kernel modules use it.
#pragma once

#include <cstdint>

// The game slot in play; 0 before a game is started or loaded.
std::int32_t KelSave_GetGameNumber();
