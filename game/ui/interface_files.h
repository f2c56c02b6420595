// Reading of the page description and page text files (CInterface::LoadDesc, LoadText).
#pragma once

#include "framework/cstring.h"

#include <cstdint>

// The byte size of the file at a game path (no data root added); false when it does not open.
// A size beyond the int32 range reads as INT32_MAX.
bool CInterface_SpriteFileSize(const CString& p_Path, std::int32_t& p_Size);
