// Scene files come out of the game's data files: the rest of an open data file read once, for
// CDbFile::Load.
#pragma once
#include "game/kernel/file.h"
#include <cstdint>
#include <vector>

class CDbFile;

// The rest of an open data file of that kind from its current position, read once (empty for a
// null handle or nothing left). A file too large for its kind is refused from its size before
// any of it is read: Pelmar::CException naming the file and its size.
std::vector<std::uint8_t> SceneFile_ReadAll(KelFileHandle p_File, platform::FileKind p_Kind);
// Reads the rest of the open file, a 3D scene, into p_Db. A file too large for a scene, or a
// refused file, is closed (the handle nulled) and
// the refusal travels on with the file's path and the offset where reading stopped added to its
// text, so that the player's box says which scene file is damaged.
void SceneFile_Load(KelFileHandle& p_File, CDbFile& p_Db);
