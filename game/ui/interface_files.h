// Reading of the page description and page text files (CInterface::LoadDesc, LoadText).
#pragma once

#include "framework/cstring.h"
#include "platform/file_limits.h"

#include <cstdint>
#include <string>

// The byte size of the file at a game path (no data root added), from its open descriptor; false
// when it does not open. A size beyond the int32 range reads as INT32_MAX.
bool CInterface_SpriteFileSize(const CString& p_Path, std::int32_t& p_Size);

// A menu sprite read whole for drawing.
struct CInterface_SpriteRead {
    int result = 0;               // 0 read, 3 not opened or too large for its kind, 4 not a sprite file
    std::uint8_t* data = nullptr; // the prepared sprite (malloc, the caller frees it); null unless read
    std::int32_t size = 0;        // the bytes of the file
    bool opened = false;          // the file opened (else problem says why, missing whether nothing is there)
    bool missing = false;         // nothing at the path
    std::string problem;          // why it was not read (3): "too large for a menu sprite: N bytes, ..."
};
// Reads the sprite file at a game path (no data root added) through one open, as a file of that
// kind (a menu sprite, a save's thumbnail), and prepares it for drawing: a file past its kind's
// bound is refused from its size before any of it is read.
CInterface_SpriteRead CInterface_ReadSprite(const CString& p_Path, platform::FileKind p_Kind);
