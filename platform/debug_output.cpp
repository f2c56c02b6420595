#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void OutputDebugText(const char* text) {
    static const bool enabled = std::getenv("KELMORA_DEBUG_OUTPUT") != nullptr;
    if (enabled && text) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

} // namespace platform
