// CByteReader: bounded little-endian reads over bytes in memory, shared by every binary parser.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// Reads move a position through the bytes. A read that would pass the end reads nothing, returns
// zero and marks the reader failed; the position stays where it was and the mark stays until
// the reader is made again, so a parser may read a whole record and check Failed() once. A
// parser that throws on a short file wraps the reads and throws when Failed() turns true.
class CByteReader {
public:
    CByteReader() = default;
    explicit CByteReader(std::span<const std::uint8_t> p_Bytes) : m_Bytes(p_Bytes) {}
    CByteReader(const std::uint8_t* p_Bytes, std::size_t p_Size) : m_Bytes(p_Bytes, p_Size) {}

    std::size_t Position() const { return m_Position; }
    std::size_t Size() const { return m_Bytes.size(); }
    std::size_t Remaining() const { return m_Bytes.size() - m_Position; }
    bool Failed() const { return m_Failed; }
    // Whether p_Count more bytes can be read.
    bool Has(std::size_t p_Count) const { return p_Count <= Remaining(); }

    // Moves to p_Position; false (and failed) beyond the end.
    bool Seek(std::size_t p_Position) {
        if (p_Position > m_Bytes.size()) return Fail();
        m_Position = p_Position;
        return true;
    }
    bool Skip(std::size_t p_Count) {
        if (!Has(p_Count)) return Fail();
        m_Position += p_Count;
        return true;
    }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Read(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Read(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Read(4)); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32() { return std::bit_cast<float>(U32()); }

    // Fixed-offset reads of a header: the position does not move. Past the end: zero, failed.
    std::uint16_t U16At(std::size_t p_At) { return static_cast<std::uint16_t>(ReadAt(p_At, 2)); }
    std::uint32_t U32At(std::size_t p_At) { return static_cast<std::uint32_t>(ReadAt(p_At, 4)); }

    // Copies p_Count bytes; false (nothing copied, failed) when fewer are left.
    bool Bytes(void* p_Out, std::size_t p_Count) {
        if (!Has(p_Count)) return Fail();
        if (p_Count != 0) std::memcpy(p_Out, m_Bytes.data() + m_Position, p_Count);
        m_Position += p_Count;
        return true;
    }
    // The next p_Count bytes in place; empty (failed) when fewer are left.
    std::span<const std::uint8_t> Span(std::size_t p_Count) {
        if (!Has(p_Count)) {
            Fail();
            return {};
        }
        const std::span<const std::uint8_t> bytes = m_Bytes.subspan(m_Position, p_Count);
        m_Position += p_Count;
        return bytes;
    }

private:
    bool Fail() {
        m_Failed = true;
        return false;
    }
    std::uint32_t ReadAt(std::size_t p_At, std::size_t p_Count) {
        if (p_At > m_Bytes.size() || p_Count > m_Bytes.size() - p_At) {
            Fail();
            return 0;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < p_Count; ++i)
            value |= static_cast<std::uint32_t>(m_Bytes[p_At + i]) << (8 * i);
        return value;
    }
    std::uint32_t Read(std::size_t p_Count) {
        if (!Has(p_Count)) {
            Fail();
            return 0;
        }
        const std::uint32_t value = ReadAt(m_Position, p_Count);
        m_Position += p_Count;
        return value;
    }

    std::span<const std::uint8_t> m_Bytes;
    std::size_t m_Position = 0;
    bool m_Failed = false;
};
