// The processor-specific warp families against the plain triple on the same polygons: the same
// pixels written, the texel of each within one, blends within the difference that makes; and the
// span's exact points at its start, every block and its tail's last pixel.
#include "warp/render/warpfamily.h"

#include "tests/warp/render/warp_scene.h"

#include "warp/render/warproutines.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace warptest;

namespace {

constexpr std::uint32_t PentiumII = 0x808001, Pentium4 = 0x25D3FBFF;

struct Family {
    const char* name;
    std::uint32_t features;
};
constexpr Family Families[] = {{"pentium2", PentiumII}, {"pentium4", Pentium4}};

// A face of smooth channels (blue the column, green the row, red their mean, each over 256
// texels) so that a texel or a blend weight off by a little changes a channel by a little.
void PaintSmooth(CMemorySurface& p_Face) {
    const std::uint32_t side = p_Face.m_Width;
    const bool wide = p_Face.m_PixelFormat.m_BitsPerPixel == 32;
    const CPixelFormat& f = p_Face.m_PixelFormat;
    for (std::uint32_t row = 0; row < side; ++row) {
        for (std::uint32_t col = 0; col < side; ++col) {
            const std::uint32_t b = col * 256 / side, g = row * 256 / side, r = (b + g) / 2;
            if (wide) {
                reinterpret_cast<std::uint32_t*>(p_Face.m_Pixels)[row * side + col] = r << 16 | g << 8 | b;
            } else {
                const unsigned greenBits = f.m_GreenMask == 0x07E0 ? 6 : 5;
                const std::uint32_t value =
                    (r >> 3) << (5 + greenBits) | (g >> (8 - greenBits)) << 5 | b >> 3;
                reinterpret_cast<std::uint16_t*>(p_Face.m_Pixels)[row * side + col] =
                    static_cast<std::uint16_t>(value);
            }
        }
    }
}

// Channels of a pixel, each scaled to 8 bits.
std::vector<int> Channels(std::uint32_t p_Pixel, const CPixelFormat& p_Format) {
    std::vector<int> out;
    for (std::uint32_t mask : {p_Format.m_BlueMask, p_Format.m_GreenMask, p_Format.m_RedMask}) {
        if (mask == 0) mask = 0xFF << (8 * out.size());
        const unsigned shift = static_cast<unsigned>(std::countr_zero(mask));
        const unsigned bits = static_cast<unsigned>(std::popcount(mask));
        out.push_back(static_cast<int>(((p_Pixel & mask) >> shift) << (8 - bits)));
    }
    return out;
}

// Texel coordinates a coded pixel names (rows modulo 64 for the 16-bit code).
void Decode(std::uint32_t p_Pixel, bool p_Wide, int& p_Col, int& p_Row) {
    if (p_Wide) {
        p_Col = static_cast<int>(p_Pixel & 0x7FF);
        p_Row = static_cast<int>((p_Pixel >> 11) & 0x7FF);
    } else {
        p_Col = static_cast<int>(p_Pixel & 0x3FF);
        p_Row = static_cast<int>(p_Pixel >> 10);
    }
}

struct View {
    float xs[4], ys[4], ws[4];
    CPixelRect clip;
};

// Quads under perspective, at several orientations, some reaching beyond the clip rectangle.
std::vector<View> Views() {
    std::vector<View> views;
    const CPixelRect clips[] = {CPixelRect(0, 0, 119, 59), CPixelRect(7, 3, 90, 50)};
    for (int k = 0; k < 12; ++k) {
        const float a = 0.5f * static_cast<float>(k);
        const float cx = 60.0f + 10.0f * std::cos(a), cy = 30.0f + 5.0f * std::sin(a);
        View view{};
        for (int c = 0; c < 4; ++c) {
            const float angle = a + 1.5707964f * static_cast<float>(c);
            const float radius = 40.0f + 25.0f * static_cast<float>(c % 2) + static_cast<float>(k);
            view.xs[c] = cx + radius * std::cos(angle);
            view.ys[c] = cy + 0.6f * radius * std::sin(angle);
            view.ws[c] = 1.0f / (1.0f + 0.4f * static_cast<float>((c + k) % 3));
        }
        view.clip = clips[k % 2];
        views.push_back(view);
    }
    return views;
}

// Binds the scene's surfaces again (the destination is shared state) and draws the view's quad.
void Draw(Scene& p_Scene, const View& p_View, bool p_Smooth) {
    p_Scene.context.SetDestination(&p_Scene.screen);
    p_Scene.context.SetClipRect(p_View.clip);
    p_Scene.Bind(p_Smooth);
    // About a texel per pixel, as a panorama is drawn.
    const float us[4] = {150.0f, 330.0f, 330.0f, 150.0f}, vs[4] = {150.0f, 150.0f, 300.0f, 300.0f};
    RasterVertexBuffer_Reset();
    for (int c = 0; c < 4; ++c) {
        RasterVertex* v = RasterVertexBuffer_Next();
        *v = {};
        v->x = p_View.xs[c];
        v->y = p_View.ys[c];
        v->w = p_View.ws[c];
        v->u = us[c] / 512.0f;
        v->v = vs[c] / 512.0f;
    }
    g_RasterSetup();
}

} // namespace

TEST(WarpFamilies, FillTheSamePixelsAsThePlainTripleWithTexelsWithinOne) {
    const struct {
        PixelFormatId screen, face;
        bool smooth;
    } modes[] = {{PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, false}, {PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, false},
                 {PIXFMT_R5G6B5, PIXFMT_R5G6B5, false},     {PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, true},
                 {PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, true},    {PIXFMT_R5G6B5, PIXFMT_R5G6B5, true},
                 {PIXFMT_R5G5B5, PIXFMT_R5G5B5, true}};
    for (const Family& family : Families) {
        for (const auto& mode : modes) {
            for (const View& view : Views()) {
                Scene plain(mode.screen, mode.face, 512, 120, 60, 0);
                Scene tuned(mode.screen, mode.face, 512, 120, 60, family.features);
                if (mode.smooth) {
                    PaintSmooth(plain.face);
                    PaintSmooth(tuned.face);
                }
                Draw(plain, view, mode.smooth);
                Draw(tuned, view, mode.smooth);
                const std::string where = std::string(family.name) + " " + g_RasterName;
                int drawn = 0;
                for (int y = 0; y < 60; ++y) {
                    for (int x = 0; x < 120; ++x) {
                        ASSERT_EQ(plain.Untouched(x, y), tuned.Untouched(x, y))
                            << where << " at " << x << "," << y;
                        if (plain.Untouched(x, y)) continue;
                        ++drawn;
                        const std::uint32_t a = plain.Pixel(x, y), b = tuned.Pixel(x, y);
                        if (mode.smooth) {
                            const auto ca = Channels(a, plain.screen.m_PixelFormat);
                            const auto cb = Channels(b, plain.screen.m_PixelFormat);
                            for (int c = 0; c < 3; ++c)
                                ASSERT_LE(std::abs(ca[c] - cb[c]), 8) << where << " at " << x << "," << y;
                        } else {
                            const bool wide = mode.face != PIXFMT_R5G6B5;
                            int colA, rowA, colB, rowB;
                            Decode(a, wide, colA, rowA);
                            Decode(b, wide, colB, rowB);
                            ASSERT_LE(std::abs(colA - colB), 1)
                                << where << " at " << x << "," << y << ": " << colA << "," << rowA
                                << " against " << colB << "," << rowB;
                            const int rows = std::abs(rowA - rowB);
                            ASSERT_TRUE(rows <= 1 || (!wide && rows == 63))
                                << where << " at " << x << "," << y;
                        }
                    }
                }
                EXPECT_GT(drawn, 500) << where;
            }
        }
    }
}

// A span of n pixels is exact at its first pixel and at every block start, and ends on its last
// pixel's exact point; the block buffer holds the widest span the clip rectangle allows.
TEST(WarpFamilies, SpansAreExactAtTheirBlockStartsAndAtTheirLastPixel) {
    for (int n : {1, 31, 32, 33, 64, 115}) {
        Scene scene(PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, 512, 120, 40, PentiumII);
        const float x0 = 2.0f, x1 = 2.0f + static_cast<float>(n);
        RasterVertexBuffer_Reset();
        const float xs[3] = {x0, x1, x0};
        const float ys[3] = {0.0f, 0.0f, 1000.0f};
        const float ws[3] = {1.0f, 0.25f, 1.0f};
        const float us[3] = {64.0f, 448.0f, 64.0f};
        for (int k = 0; k < 3; ++k) {
            RasterVertex* v = RasterVertexBuffer_Next();
            *v = {};
            v->x = xs[k];
            v->y = ys[k];
            v->w = ws[k];
            v->u = us[k] / 512.0f;
            v->v = 200.5f / 512.0f;
        }
        g_RasterSetup();
        ASSERT_STREQ(g_RasterName, "warp32PII");
        // Row 3's span runs from x0 to where the slanted edge crosses its sample line.
        int end = 2;
        while (end < 120 && !scene.Untouched(end, 3))
            ++end;
        auto exactColumn = [&](int p_X) {
            const double t = (p_X + 0.5 - x0) / (x1 - x0);
            const double w = 1.0 + t * (0.25 - 1.0);
            const double uw = 64.0 + t * (448.0 * 0.25 - 64.0);
            return static_cast<std::uint32_t>(uw / w);
        };
        for (int x = 2; x < end; x += 32)
            EXPECT_EQ(scene.Pixel(x, 3), Code32(exactColumn(x), 200)) << n << " pixels, pixel " << x;
        // The tail steps towards its last pixel's exact point in steps truncated to 1/64 texel.
        const std::uint32_t last = exactColumn(end - 1);
        const std::uint32_t got = scene.Pixel(end - 1, 3);
        EXPECT_TRUE(got == Code32(last, 200) || got == Code32(last - 1, 200)) << n << " pixels";
        EXPECT_TRUE(scene.Untouched(end, 3)) << n;
    }
}
