// Helpers of the rasteriser tests: named pixel formats and a captured debug log.
#pragma once

#include "framework/debugstream.h"
#include "framework/pixelformat.h"

#include <string>

inline CPixelFormat Format(PixelFormatId p_Id) {
    CPixelFormat format;
    format.SetById(p_Id);
    return format;
}

// Collects the debug log while it lives.
class CapturedLog {
public:
    CapturedLog() {
        Text().clear();
        m_Previous = DebugOutputCallback;
        DebugOutputCallback = [](const char* p_Line) { Text() += p_Line; };
    }
    ~CapturedLog() { DebugOutputCallback = m_Previous; }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    static std::string& Text() {
        static std::string text;
        return text;
    }

private:
    DebugOutputFunction m_Previous;
};
