// Scene files come out of the game's data files: the rest of an open data file read once, for
// CDbFile::Load.
#pragma once
#include "game/kernel/file.h"
#include <cstdint>
#include <vector>

class CDbFile;

// The rest of an open data file from its current position, read once (empty for a null handle
// or nothing left).
std::vector<std::uint8_t> SceneFile_ReadAll(KelFileHandle p_File);
// Reads the rest of the open file into p_Db. A refused file is closed (the handle nulled) and
// the refusal travels on with the file's path and the offset where reading stopped added to its
// text, so that the player's box says which scene file is damaged.
void SceneFile_Load(KelFileHandle& p_File, CDbFile& p_Db);
