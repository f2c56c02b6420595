// Scene files come out of the game's data files: the rest of an open data file read once, for
// CDbFile::Load.
#pragma once
#include "game/kernel/file.h"
#include <cstdint>
#include <vector>

// The rest of an open data file from its current position, read once (empty for a null handle
// or nothing left).
std::vector<std::uint8_t> SceneFile_ReadAll(KelFileHandle p_File);
