#include "framework/debugstream.h"

#include "platform/debug_output.h"

namespace {

void SystemDebugOutput(const char* p_Text) { platform::OutputDebugText(p_Text); }

// The buffer is a function-local static so that DebugOut can be written from any
// compile unit's static construction.
CDebugStreamBuf& DebugBuffer() {
    static CDebugStreamBuf buffer;
    return buffer;
}

} // namespace

DebugOutputFunction DebugOutputCallback = &SystemDebugOutput;

std::ostream DebugOut(&DebugBuffer());

// One byte beyond the buffer's size: a line feed stored in the last byte is kept with its line
// and the terminator goes after it.
CDebugStreamBuf::CDebugStreamBuf() : m_Buffer(new char[BufferSize + 1]), m_Write(m_Buffer) { m_Buffer[0] = 0; }

CDebugStreamBuf::~CDebugStreamBuf() { delete[] m_Buffer; }

CDebugStreamBuf::int_type CDebugStreamBuf::overflow(int_type p_Char) {
    const bool eof = traits_type::eq_int_type(p_Char, traits_type::eof());
    *m_Write = static_cast<char>(p_Char);
    if (!eof && p_Char != '\n' && m_Write != m_Buffer + BufferSize - 1) {
        ++m_Write;
        return 0;
    }
    // A line feed stays with its line. A full buffer goes out as it is; the character
    // in the last byte is carried over to the next line rather than lost.
    char carried = 0;
    bool carry = false;
    if (!eof && p_Char == '\n') {
        ++m_Write;
    } else if (!eof) {
        carried = *m_Write;
        carry = true;
    }
    *m_Write = 0;
    m_Write = m_Buffer;
    if (DebugOutputCallback)
        DebugOutputCallback(m_Buffer);
    else
        platform::OutputDebugText(m_Buffer);
    *m_Buffer = 0;
    if (carry)
        *m_Write++ = carried;
    return 0;
}
