#include "tests/support/debug_capture.h"

#include "framework/debugstream.h"

namespace testing_support {
namespace {

std::vector<std::string> g_lines;
DebugOutputFunction g_previous = nullptr;

void Collect(const char* text) { g_lines.emplace_back(text); }

} // namespace

DebugCapture::DebugCapture() {
    g_lines.clear();
    g_previous = DebugOutputCallback;
    DebugOutputCallback = &Collect;
}

DebugCapture::~DebugCapture() { DebugOutputCallback = g_previous; }

const std::vector<std::string>& DebugCapture::Lines() const { return g_lines; }

bool DebugCapture::Contains(const std::string& fragment) const {
    for (const auto& line : g_lines)
        if (line.find(fragment) != std::string::npos)
            return true;
    return false;
}

void DebugCapture::Clear() { g_lines.clear(); }

} // namespace testing_support
