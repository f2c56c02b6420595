// A memory bitmap over a test-owned buffer with padding around its rows, and pixel access.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/bitmap.h"

inline CPixelFormat NamedFormat(PixelFormatId p_Id) {
    CPixelFormat format;
    return format.SetById(p_Id);
}

// Rows of p_Pitch pixels (negative: stored bottom-up), every byte first set to p_Fill. Lock
// and Unlock are counted so that tests can check the lock convention.
class TestBitmap : public CBitmap {
public:
    TestBitmap(std::uint32_t p_Width, std::uint32_t p_Height, const CPixelFormat& p_Format,
               std::int32_t p_Pitch = 0, std::uint8_t p_Fill = 0xEE)
        : m_Bytes(p_Format.m_BitsPerPixel / 8) {
        Set(p_Width, p_Height, p_Format, p_Pitch, 0, 1);
        const std::size_t rowBytes = static_cast<std::size_t>(m_Pitch < 0 ? -m_Pitch : m_Pitch) * m_Bytes;
        m_Buffer.assign(rowBytes * p_Height + 1,
                        p_Fill); // one spare byte so that an empty bitmap has a buffer
        m_Pixels = m_Buffer.data() + (m_Pitch < 0 && p_Height > 0 ? rowBytes * (p_Height - 1) : 0);
    }
    void Lock(std::uint32_t p_Level) override {
        ++m_Locks;
        m_LockFlags = m_Flags;
        m_LockLevel = p_Level;
    }
    void Unlock() override { ++m_Unlocks; }

    std::uint8_t* At(std::int32_t p_X, std::int32_t p_Y) const {
        return m_Pixels + (static_cast<std::int64_t>(p_Y) * m_Pitch + p_X) * m_Bytes;
    }
    std::uint32_t Get(std::int32_t p_X, std::int32_t p_Y) const {
        std::uint32_t value = 0;
        for (std::uint32_t i = 0; i < m_Bytes; ++i)
            value |= static_cast<std::uint32_t>(At(p_X, p_Y)[i]) << (8 * i);
        return value;
    }
    void Put(std::int32_t p_X, std::int32_t p_Y, std::uint32_t p_Value) {
        for (std::uint32_t i = 0; i < m_Bytes; ++i)
            At(p_X, p_Y)[i] = static_cast<std::uint8_t>(p_Value >> (8 * i));
    }
    // True when every byte outside the width x height pixels still holds p_Fill.
    bool PaddingIntact(std::uint8_t p_Fill = 0xEE) const {
        std::vector<bool> inside(m_Buffer.size(), false);
        for (std::uint32_t y = 0; y < m_Height; ++y) {
            for (std::uint32_t x = 0; x < m_Width; ++x) {
                const std::size_t offset = static_cast<std::size_t>(
                    At(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) - m_Buffer.data());
                for (std::uint32_t i = 0; i < m_Bytes; ++i)
                    inside[offset + i] = true;
            }
        }
        for (std::size_t i = 0; i < m_Buffer.size(); ++i) {
            if (!inside[i] && m_Buffer[i] != p_Fill) return false;
        }
        return true;
    }

    std::uint32_t m_Bytes;
    std::vector<std::uint8_t> m_Buffer;
    int m_Locks = 0, m_Unlocks = 0;
    std::uint32_t m_LockFlags = 0, m_LockLevel = 99;
};
