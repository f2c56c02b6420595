#include "framework/debugstream.h"

#include "platform/debug_output.h"

#include <cstring>

namespace {

void SystemDebugOutput(const char* p_Text) { platform::OutputDebugText(p_Text); }

// The buffer is a function-local static so that DebugOut can be written from any
// compile unit's static construction.
CDebugStreamBuf& DebugBuffer() {
    static CDebugStreamBuf buffer;
    return buffer;
}

// Where a full buffer of p_Length bytes is cut: before a UTF-8 sequence that the buffer's end
// would split, so that each piece stays readable where the text is converted as it leaves.
std::size_t CutPoint(const char* p_Text, std::size_t p_Length) {
    for (std::size_t back = 1; back <= 3 && back <= p_Length; ++back) {
        const auto byte = static_cast<unsigned char>(p_Text[p_Length - back]);
        if ((byte & 0xC0) == 0x80) continue; // inside a sequence: its lead is further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? p_Length - back : p_Length;
    }
    return p_Length;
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
    // the character in the last byte, and a UTF-8 sequence it would split, are carried over to
    // the next line rather than lost.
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
