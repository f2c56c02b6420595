// The system debugger output: written to stderr when KELMORA_DEBUG_OUTPUT is set, else dropped.
#pragma once

namespace platform {

void OutputDebugText(const char* text);

} // namespace platform
