// Starts the sprite library on a chosen processor and target format, and gives the tests
// pixel buffers to draw into and the pixel values they should hold.
#pragma once

#include "media/sprite/sprlib.h"
#include "tools/writers/sprite_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sprtest {

struct TargetFormat {
    const char* Name;
    SprMasks Masks;
    int Bytes;
};
inline const TargetFormat RGB565{"565", {0x001F, 0x07E0, 0xF800}, 2};
inline const TargetFormat RGB555{"555", {0x001F, 0x03E0, 0x7C00}, 2};
inline const TargetFormat XRGB8888{"8888", {0x0000FF, 0x00FF00, 0xFF0000}, 4};
inline const TargetFormat XBGR8888{"BGR8888", {0xFF0000, 0x00FF00, 0x0000FF}, 4};

// 0xRRGGBB as a pixel of the format.
inline std::uint32_t ToPixel(std::uint32_t rgb, const TargetFormat& f) {
    const auto channel = [&](std::uint32_t mask, std::uint32_t v) -> std::uint32_t {
        int shift = 0, width = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        while ((mask >> (shift + width)) & 1)
            ++width;
        return (v >> (8 - width)) << shift;
    };
    return channel(f.Masks.Red, (rgb >> 16) & 0xFF) | channel(f.Masks.Green, (rgb >> 8) & 0xFF) |
           channel(f.Masks.Blue, rgb & 0xFF);
}

// Pixels of 16 or 32 bits with a pitch and a clip rectangle.
class Canvas {
public:
    Canvas(int w, int h, const TargetFormat& f, std::uint32_t fill = 0)
        : m_W(w), m_H(h), m_Bytes(f.Bytes), m_Data(std::size_t(w) * h * f.Bytes) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Set(x, y, fill);
    }
    int Width() const { return m_W; }
    int Height() const { return m_H; }
    std::uint32_t At(int x, int y) const {
        std::uint32_t v = 0;
        std::memcpy(&v, m_Data.data() + (std::size_t(y) * m_W + x) * m_Bytes, std::size_t(m_Bytes));
        return v;
    }
    void Set(int x, int y, std::uint32_t v) {
        std::memcpy(m_Data.data() + (std::size_t(y) * m_W + x) * m_Bytes, &v, std::size_t(m_Bytes));
    }
    SprTarget Target() { return Target(0, m_H, 0, m_W); }
    SprTarget Target(int top, int bottom, int left, int right) {
        return SprTarget{m_Data.data(), m_W, top, bottom, left, right};
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_Data; }

private:
    int m_W, m_H, m_Bytes;
    std::vector<std::uint8_t> m_Data;
};

// Starts the library as on the named processor profile (KELMORA_CPU names); frees it and
// restores the real processor at the end.
class LibraryScope {
public:
    LibraryScope() = default;
    ~LibraryScope() {
        Spr_FreeDll();
        Spr_SetLibraryDirectory("");
        platform::SetCpuOverride(std::nullopt);
    }
    int Start(const TargetFormat& f, const char* profile = "pentium2") {
        for (const auto& p : platform::CpuProfiles())
            if (std::string(p.name) == profile) platform::SetCpuOverride(p.answers);
        return Spr_InitGDI(SPR_LIBVERSION, f.Masks, nullptr);
    }
};

// A sprite or animation file read back into memory through the front end.
struct Loaded {
    int Result = -1;
    std::vector<std::uint8_t> Body;
    void* Data() { return Body.data(); }
};

// The file taken in its own block, as the game loads what it read whole.
inline Loaded LoadBytes(const std::vector<std::uint8_t>& file, bool animation = false) {
    Loaded l;
    l.Body = file;
    l.Result = animation ? Spw_Load(l.Body.data(), l.Body.size(), l.Body.data(), l.Body.size())
                         : Spr_Load(l.Body.data(), l.Body.size(), l.Body.data(), l.Body.size());
    return l;
}

// A picture of w x h with a colour per pixel from colour(x, y) (alpha 0: transparent).
template <class F> tools::SprPicture MakePicture(int w, int h, F&& colour, int x = 0, int y = 0) {
    tools::SprPicture p;
    p.Width = w;
    p.Height = h;
    p.X = x;
    p.Y = y;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            p.Pixels.push_back(colour(i, j));
    return p;
}

} // namespace sprtest
