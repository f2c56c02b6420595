// The message texts of the subtitle language (messages.txt), held from start-up to shut-down.
#pragma once

#include <cstdint>

// Loads messages.txt into a tagged block four times its size; a missing file is logged.
void KelMessage_MainInit();
// Frees the block (nothing when none is held).
void KelMessage_MainClose();

// The block (null while none is held) and the file's size.
const char* KelMessage_GetBlock();
std::int32_t KelMessage_GetSize();
