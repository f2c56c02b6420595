#include "framework/debugstream.h"

#include "platform/debug_output.h"
#include "platform/gdi_text.h"

#include <cstring>
#include <string_view>

namespace {

void SystemDebugOutput(const char* p_Text) { platform::OutputDebugText(p_Text); }

// The buffer is a function-local static so that DebugOut can be written from any
// compile unit's static construction.
CDebugStreamBuf& DebugBuffer() {
    static CDebugStreamBuf buffer;
    return buffer;
}

// Where a full buffer of p_Length bytes is cut: before a character that the buffer's end would
// split, a UTF-8 sequence or a double-byte character of the data texts' code page, so that each
// piece is read where it leaves as the whole line would be. At most three bytes are left out.
std::size_t CutPoint(const char* p_Text, std::size_t p_Length) {
    return platform::WholeMessageLength(std::string_view(p_Text, p_Length));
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
    // A line feed stays with its line. A full buffer goes out up to its last whole character;
    // the character in the last byte, and a character it would split, are carried over to the
    // next line rather than lost.
    char carried[4];
    std::size_t carry = 0;
    if (!eof && p_Char == '\n') {
        ++m_Write;
    } else if (!eof) {
        const std::size_t cut = CutPoint(m_Buffer, BufferSize - 1);
        carry = BufferSize - cut;
        std::memcpy(carried, m_Buffer + cut, carry);
        m_Write = m_Buffer + cut;
    }
    *m_Write = 0;
    m_Write = m_Buffer;
    if (DebugOutputCallback)
        DebugOutputCallback(m_Buffer);
    else
        platform::OutputDebugText(m_Buffer);
    *m_Buffer = 0;
    std::memcpy(m_Write, carried, carry);
    m_Write += carry;
    return 0;
}
