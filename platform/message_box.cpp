/*
 * Shows a message box: text and title are converted to UTF-8, recorded under g_mutex for tests,
 * written to stderr, and shown through SDL only when a display is reachable; the answer is always
 * Ok. Tests read a copy of the records with RecordedMessageBoxes and empty them with
 * ClearRecordedMessageBoxes, both under the same mutex.
 */
#include "platform/gdi_text.h"
#include "platform/message_box_testing.h"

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
    case MessageBoxIcon::Information:
        return "information";
    case MessageBoxIcon::Warning:
        return "warning";
    case MessageBoxIcon::Error:
        return "error";
    default:
        return "none";
    }
}

} // namespace

bool IsHeadless() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // A dummy or offscreen driver counts as headless even when a display variable is set.
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

MessageBoxResult ShowMessageBox(const std::string& text, const std::string& title, MessageBoxIcon icon) {
    // The box and the terminal take UTF-8: what is not UTF-8 in the text is read in the data
    // texts' code page.
    const std::string shownText = MessageToUtf8(text), shownTitle = MessageToUtf8(title);
    {
        std::lock_guard lock(g_mutex);
        // Recorded before anything is shown, so a test sees the box even when headless.
        g_recorded.push_back({shownText, shownTitle, icon});
    }
    std::fprintf(stderr, "[message box, %s] %s: %s\n", IconName(icon), shownTitle.c_str(), shownText.c_str());
    if (!IsHeadless()) {
        // None and Information both give the information flag.
        Uint32 flags = icon == MessageBoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                       : icon == MessageBoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                         : SDL_MESSAGEBOX_INFORMATION;
        SDL_ShowSimpleMessageBox(flags, shownTitle.c_str(), shownText.c_str(), nullptr);
    }
    return MessageBoxResult::Ok;
}

std::vector<RecordedMessageBox> RecordedMessageBoxes() {
    std::lock_guard lock(g_mutex);
    // A copy, so the caller reads it without holding the lock.
    return g_recorded;
}

void ClearRecordedMessageBoxes() {
    std::lock_guard lock(g_mutex);
    g_recorded.clear();
}

} // namespace platform
