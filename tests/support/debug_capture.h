// Collects the lines handed to DebugOut while it lives.
#pragma once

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
};

} // namespace testing_support
