#include "platform/message_box_testing.h"
#include "platform/gdi_text.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
std::vector<RecordedMessageBox> g_recorded;

const char* IconName(MessageBoxIcon icon) {
    switch (icon) {
    case MessageBoxIcon::Information: return "information";
    case MessageBoxIcon::Warning: return "warning";
    case MessageBoxIcon::Error: return "error";
    default: return "none";
    }
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > text.size()) return false;
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// The game's texts are in the Western code page of its data files; the box and the terminal
// take UTF-8. Text that already is UTF-8 (plain ASCII included) goes as it is.
std::string DisplayText(const std::string& text) {
    return IsUtf8(text) ? text : CodePageToUtf8(1252, text);
}

} // namespace

bool IsHeadless() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

MessageBoxResult ShowMessageBox(const std::string& text, const std::string& title, MessageBoxIcon icon) {
    {
        std::lock_guard lock(g_mutex);
        g_recorded.push_back({text, title, icon});
    }
    const std::string shownText = DisplayText(text), shownTitle = DisplayText(title);
    std::fprintf(stderr, "[message box, %s] %s: %s\n", IconName(icon), shownTitle.c_str(), shownText.c_str());
    if (!IsHeadless()) {
        Uint32 flags = icon == MessageBoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                       : icon == MessageBoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                         : SDL_MESSAGEBOX_INFORMATION;
        SDL_ShowSimpleMessageBox(flags, shownTitle.c_str(), shownText.c_str(), nullptr);
    }
    return MessageBoxResult::Ok;
}

std::vector<RecordedMessageBox> RecordedMessageBoxes() {
    std::lock_guard lock(g_mutex);
    return g_recorded;
}

void ClearRecordedMessageBoxes() {
    std::lock_guard lock(g_mutex);
    g_recorded.clear();
}

} // namespace platform
