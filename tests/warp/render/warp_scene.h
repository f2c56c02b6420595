// A small screen and a face whose texels encode their own coordinates, bound to a warp context
// of a chosen processor (by default this one, or the one KELMORA_CPU names), and polygons drawn
// on them.
#pragma once

#include "framework/bitmap.h"
#include "framework/cpuinfo.h"
#include "raster/span_state.h"
#include "warp/render/warpcontext.h"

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

} // namespace warptest
