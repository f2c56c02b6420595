// Collects the lines handed to DebugOut while it lives.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    const std::vector<std::string>& Lines() const;
    bool Contains(const std::string& fragment) const;
    void Clear();
    // The commands the game's interpreter ran, in order (its "interp: SET" lines, without the
    // line end).
    std::vector<std::string> ScriptCommands() const;
    // Called with each line as it comes, until replaced or the capture ends: a test acts at a
    // chosen moment of the game's run.
    void OnLine(std::function<void(const std::string&)> p_Hook);
};

} // namespace testing_support
