// The system debugger output: written to stderr when KELMORA_DEBUG_OUTPUT is set, else dropped.
// What leaves is UTF-8: a text that is not is read in the data texts' code page (MessageToUtf8),
// here, so that no writer has to convert its own.
#pragma once

namespace platform {

void OutputDebugText(const char* text);

} // namespace platform
