/*
 * Captures debug output by swapping the DebugOutputCallback function pointer for Collect and
 * putting the old pointer back in the destructor. The lines and the hook are file-scope globals,
 * so two captures alive at once share one buffer. The lines stay readable after the capture ends,
 * until the next constructor clears them. Collect passes the hook the stored copy of each line.
 */
#include "tests/support/debug_capture.h"

#include "framework/debugstream.h"

#include <utility>

namespace testing_support {
namespace {

std::vector<std::string> g_lines;
DebugOutputFunction g_previous = nullptr;
std::function<void(const std::string&)> g_hook;

void Collect(const char* text) {
    g_lines.emplace_back(text);
    // The hook gets the copy already stored in g_lines, so Lines() includes that line when the
    // hook runs.
    if (g_hook) g_hook(g_lines.back());
}

} // namespace

DebugCapture::DebugCapture() {
    g_lines.clear();
    g_previous = DebugOutputCallback;
    DebugOutputCallback = &Collect;
}

DebugCapture::~DebugCapture() {
    DebugOutputCallback = g_previous;
    g_hook = nullptr;
}

const std::vector<std::string>& DebugCapture::Lines() const { return g_lines; }

bool DebugCapture::Contains(const std::string& fragment) const {
    for (const auto& line : g_lines)
        if (line.find(fragment) != std::string::npos)
            return true;
    return false;
}

void DebugCapture::Clear() { g_lines.clear(); }

std::vector<std::string> DebugCapture::ScriptCommands() const {
    const std::string marker = "interp: SET ";
    std::vector<std::string> commands;
    for (const std::string& line : g_lines) {
        // rfind with position 0 only matches at the start, so this keeps just the lines that begin
        // with the marker.
        if (line.rfind(marker, 0) != 0) continue;
        std::string command = line.substr(marker.size());
        // Strips any mix of trailing CR and LF, so "interp: SET a\r\n" becomes "a".
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
            command.pop_back();
        commands.push_back(command);
    }
    return commands;
}

void DebugCapture::OnLine(std::function<void(const std::string&)> p_Hook) { g_hook = std::move(p_Hook); }

} // namespace testing_support
