// DebugOut: an output stream that hands each finished line to a settable line callback.
#pragma once

#include <ostream>
#include <streambuf>

// Receives one zero-terminated line, its line feed included. Null means the system output.
using DebugOutputFunction = void (*)(const char* p_Text);
extern DebugOutputFunction DebugOutputCallback;

class CDebugStreamBuf : public std::streambuf {
public:
    static constexpr int BufferSize = 1024;

    CDebugStreamBuf();
    ~CDebugStreamBuf() override;
    CDebugStreamBuf(const CDebugStreamBuf&) = delete;
    CDebugStreamBuf& operator=(const CDebugStreamBuf&) = delete;

protected:
    // No put area is set, so every character arrives here; never fails.
    int_type overflow(int_type p_Char) override;
    int_type underflow() override { return 0; }

private:
    char* m_Buffer;
    char* m_Write;
};

extern std::ostream DebugOut;
