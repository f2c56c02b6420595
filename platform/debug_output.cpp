/*
 * Writes debug text to stderr as UTF-8, flushed at once, only if KELMORA_DEBUG_OUTPUT existed at
 * the first call.
 */
#include "platform/debug_output.h"
#include "platform/gdi_text.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void OutputDebugText(const char* text) {
    static const bool enabled = std::getenv("KELMORA_DEBUG_OUTPUT") != nullptr;
    if (enabled && text) {
        std::fputs(MessageToUtf8(text).c_str(), stderr);
        std::fflush(stderr);
    }
}

} // namespace platform
