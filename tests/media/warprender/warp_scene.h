// A small screen and a face whose texels encode their own coordinates, bound to a warp context
// of a chosen processor (by default this one, or the one KELMORA_CPU names), and polygons drawn
// on them.
#pragma once

#include "framework/bitmap.h"
#include "framework/cpuinfo.h"
#include "raster/span_state.h"
#include "media/warprender/warpcontext.h"

#include <cstdint>
#include <cstring>

namespace warptest {

// The feature word of the processor without any family: the plain routines.
inline constexpr std::uint32_t PlainProcessor = 0;

inline CPixelFormat Format(PixelFormatId p_Id) {
    CPixelFormat format;
    format.SetById(p_Id);
    return format;
}

inline std::uint32_t Code32(std::uint32_t p_Col, std::uint32_t p_Row) {
    return 0x00800000 | p_Row << 11 | p_Col;
}
inline std::uint16_t Code16(std::uint32_t p_Col, std::uint32_t p_Row) {
    return static_cast<std::uint16_t>((p_Row & 0x3F) << 10 | p_Col);
}

constexpr std::uint8_t Guard = 0xAB;

struct Scene {
    CMemorySurface screen;
    CMemorySurface face;
    CWarpContext context;

    Scene(PixelFormatId p_Screen, PixelFormatId p_Face, std::uint32_t p_FaceSide = 512, int p_Width = 120,
          int p_Height = 40, std::uint32_t p_Features = CCpuInfo::Features)
        : screen(p_Width, p_Height, Format(p_Screen)), face(p_FaceSide, p_FaceSide, Format(p_Face)) {
        std::memset(screen.m_Pixels, Guard, ScreenBytes());
        for (std::uint32_t row = 0; row < p_FaceSide; ++row) {
            for (std::uint32_t col = 0; col < p_FaceSide; ++col) {
                if (face.m_PixelFormat.m_BitsPerPixel == 32) {
                    reinterpret_cast<std::uint32_t*>(face.m_Pixels)[row * p_FaceSide + col] =
                        Code32(col, row);
                } else {
                    reinterpret_cast<std::uint16_t*>(face.m_Pixels)[row * p_FaceSide + col] =
                        Code16(col, row);
                }
            }
        }
        context.SetCpuClass(p_Features);
        context.SetDestination(&screen);
        context.SetClipRect(CPixelRect(0, 0, p_Width - 1, p_Height - 1));
        context.SetZBuffer(nullptr);
        Bind(false);
    }
    void Bind(bool p_Smooth) {
        context.SetTexture(&face);
        context.CheckTextureDepth();
        context.Begin();
        context.ChooseVariant(p_Smooth ? 0x8022000A : 0x8020000A);
    }
    std::size_t ScreenBytes() const {
        return static_cast<std::size_t>(screen.m_Width) * screen.m_Height * screen.BytesPerPixel();
    }
    std::uint32_t Pixel(int p_X, int p_Y) const {
        const std::uint32_t bytes = screen.BytesPerPixel();
        const std::uint8_t* p =
            screen.m_Pixels + (static_cast<std::size_t>(p_Y) * screen.m_Width + p_X) * bytes;
        std::uint32_t value = 0;
        std::memcpy(&value, p, bytes);
        return value;
    }
    bool Untouched(int p_X, int p_Y) const {
        const std::uint32_t bytes = screen.BytesPerPixel();
        const std::uint8_t* p =
            screen.m_Pixels + (static_cast<std::size_t>(p_Y) * screen.m_Width + p_X) * bytes;
        for (std::uint32_t i = 0; i < bytes; ++i) {
            if (p[i] != Guard) return false;
        }
        return true;
    }
    // A quad from (x0, y0) to (x1, y1) whose texel coordinates are the screen's plus (du, dv), at
    // depth 1 / w: one texel per pixel.
    void Quad(float p_X0, float p_Y0, float p_X1, float p_Y1, float p_Du, float p_Dv, float p_W = 1.0f) {
        const float side = static_cast<float>(face.m_Width);
        RasterVertexBuffer_Reset();
        const float xs[4] = {p_X0, p_X1, p_X1, p_X0};
        const float ys[4] = {p_Y0, p_Y0, p_Y1, p_Y1};
        for (int k = 0; k < 4; ++k) {
            RasterVertex* v = RasterVertexBuffer_Next();
            *v = {};
            v->x = xs[k];
            v->y = ys[k];
            v->w = p_W;
            v->u = (xs[k] + p_Du) / side;
            v->v = (ys[k] + p_Dv) / side;
        }
        g_RasterSetup();
    }
};

// The texel at index p_Index of the bound face: 16 bits for a 16-bit pixel (p_Bytes 2), else 32.
inline std::uint32_t BoundTexel(std::int64_t p_Index, int p_Bytes) {
    std::uint32_t texel = 0;
    std::memcpy(&texel, g_RasterTexPixels + p_Index * (p_Bytes == 2 ? 2 : 4), p_Bytes == 2 ? 2 : 4);
    return texel;
}

// The pixel of p_Bytes bytes a span writes for the sample at (u, v), in units of 1/2^p_Bits texel of
// the bound face: the texel, or with p_Bilinear the four around it blended by the product weights,
// each channel's sum truncated, the last row and column blending only themselves; 16-bit faces
// through the channel masks.
inline std::uint32_t ModelSample(int p_Bytes, bool p_Bilinear, std::int64_t p_U, std::int64_t p_V,
                                 int p_Bits) {
    const std::int64_t pitch = g_RasterTexPitch;
    const std::int64_t col = p_U >> p_Bits, row = p_V >> p_Bits;
    const std::int64_t i = row * pitch + col;
    const std::uint32_t mask24 = p_Bytes == 3 ? 0xFFFFFF : 0xFFFFFFFF;
    if (!p_Bilinear) return BoundTexel(i, p_Bytes) & mask24;
    const bool lastColumn = col >= (g_WarpMaxU >> 8), lastRow = i >= g_WarpLastRowIndex;
    const std::uint32_t a = BoundTexel(i, p_Bytes);
    const std::uint32_t b = lastColumn ? a : BoundTexel(i + 1, p_Bytes);
    const std::uint32_t c = lastRow ? a : BoundTexel(i + pitch, p_Bytes);
    const std::uint32_t d = lastRow ? b : (lastColumn ? c : BoundTexel(i + pitch + 1, p_Bytes));
    const std::uint64_t one = std::uint64_t{1} << p_Bits;
    const std::uint64_t fu = static_cast<std::uint64_t>(p_U) & (one - 1),
                        fv = static_cast<std::uint64_t>(p_V) & (one - 1);
    auto blend = [&](std::uint32_t p_Mask, unsigned p_Shift) {
        auto f = [&](std::uint32_t t) { return static_cast<std::uint64_t>((t >> p_Shift) & p_Mask); };
        return static_cast<std::uint32_t>(((one - fu) * (one - fv) * f(a) + fu * (one - fv) * f(b) +
                                           (one - fu) * fv * f(c) + fu * fv * f(d)) >>
                                          (2 * p_Bits));
    };
    if (p_Bytes != 2) return (blend(0xFF, 0) | blend(0xFF, 8) << 8 | blend(0xFF, 16) << 16) & mask24;
    const std::uint32_t blue = g_WarpChannelMasks[0] & 0xFFFF, green = g_WarpChannelMasks[1] & 0xFFFF;
    const auto redShift = static_cast<unsigned>(g_WarpRedShift);
    return (blend(blue, 0) & blue) | (blend(green, 0) & green) |
           blend(0xFFFFu >> redShift, redShift) << redShift;
}

} // namespace warptest
