// The warp triples on small polygons: spans and their blocks, bilinear rules, the fan, flat tops
// and clipping, against textures whose texels encode their own coordinates. Cases that hold for
// every family draw with this processor's; those of the plain arithmetic draw with the plain one.
#include "warp/render/warproutines.h"

#include "tests/warp/render/warp_scene.h"

#include "framework/bitmap.h"
#include "raster/span_state.h"
#include "warp/render/warpcontext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace warptest;

// Each pairing of screen and face formats draws spans around the 32-pixel block size (31, 32, 33,
// 64, 65), so whole blocks, a partial tail and a span shorter than one block are all covered. The
// whole 120 by 40 screen is then checked, not just the span.
TEST(WarpSpans, EveryPixelOfASpanTakesItsTexelAndNothingAroundIsWritten) {
    const struct {
        PixelFormatId screen;
        PixelFormatId face;
    } formats[] = {
        {PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8}, {PIXFMT_R8G8B8, PIXFMT_X8R8G8B8}, {PIXFMT_R5G6B5, PIXFMT_R5G6B5}};
    for (const auto& f : formats) {
        for (int n : {1, 5, 31, 32, 33, 64, 65, 100}) {
            Scene scene(f.screen, f.face);
            // As the expectations below show, pixel (x, y) takes texel (x + 100, y + 50), and the
            // span covers rows 2 to 4 and columns 10 to 10 + n - 1.
            scene.Quad(10.0f, 2.0f, 10.0f + static_cast<float>(n), 5.0f, 100.0f, 50.0f);
            const std::string where = std::to_string(n) + " pixels, " + std::to_string(f.screen);
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 120; ++x) {
                    const bool inside = y >= 2 && y < 5 && x >= 10 && x < 10 + n;
                    if (!inside) {
                        ASSERT_TRUE(scene.Untouched(x, y)) << where << " at " << x << "," << y;
                        continue;
                    }
                    const std::uint32_t col = x + 100, row = y + 50;
                    // A 16-bit face is compared with its 16-bit code, and a 24-bit screen keeps
                    // only the low three bytes of the 32-bit code, so the top byte is masked off.
                    const std::uint32_t expected =
                        f.face == PIXFMT_R5G6B5
                            ? Code16(col, row)
                            : (f.screen == PIXFMT_R8G8B8 ? Code32(col, row) & 0xFFFFFF : Code32(col, row));
                    ASSERT_EQ(scene.Pixel(x, y), expected) << where << " at " << x << "," << y;
                }
            }
        }
    }
}

// Under perspective the span is exact at its first pixel and every 32 pixels after it.
TEST(WarpSpans, PerspectiveIsExactAtEveryBlockStart) {
    // Lengths 5, 32, 33 and 70 give one, one, two and three block starts (pixels 5, 37 and 69), so
    // every start after the first is checked wherever one exists.
    for (int n : {5, 32, 33, 70}) {
        Scene scene(PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, 512, 120, 40, PlainProcessor);
        // One triangle whose left edge is upright, so that row 3's span starts at x0; w falls from 1
        // to 0.25 across it and u / w runs over texels 64 to 448, whatever the row.
        const float x0 = 5.0f, x1 = 5.0f + static_cast<float>(n);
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
        for (int x = 5; x < 5 + n; x += 32) {
            // The exact texel at the pixel's centre, from the plane's projective mapping.
            const double t = (x + 0.5 - x0) / (x1 - x0);
            const double w = 1.0 + t * (0.25 - 1.0);
            const double uw = 64.0 * 1.0 + t * (448.0 * 0.25 - 64.0);
            const std::uint32_t col = static_cast<std::uint32_t>(uw / w);
            EXPECT_EQ(scene.Pixel(x, 3), Code32(col, 200)) << n << " pixels, pixel " << x;
            // The span's last pixel is written and the one after it is not, so the span is n long
            // however it is split into blocks.
            EXPECT_FALSE(scene.Untouched(4 + n, 3)) << n; // the span is n pixels long
            EXPECT_TRUE(scene.Untouched(5 + n, 3)) << n;
        }
    }
}

TEST(WarpBilinear, SamplesOnTexelCornersAndUniformFacesAreExact) {
    {
        Scene scene(PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8);
        scene.Bind(true);
        scene.Quad(0.0f, 0.0f, 50.0f, 10.0f, 99.5f, 49.5f); // pixel centres on texel corners: fu = fv = 0
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(scene.Pixel(x, 4), Code32(x + 100, 54)) << x;
    }
    // A face filled with one value must come back unchanged whatever the blend fractions, in both
    // 16-bit layouts; the offsets 1.3 and 1.7 keep the fractions non-zero.
    for (PixelFormatId format : {PIXFMT_R5G6B5, PIXFMT_R5G5B5}) {
        Scene scene(format, format, 16);
        // The R5G5B5 value has its top bit clear, since that layout leaves the bit unused.
        const std::uint16_t uniform = format == PIXFMT_R5G6B5 ? 0xA5B3 : 0x5AB3;
        for (int i = 0; i < 16 * 16; ++i)
            reinterpret_cast<std::uint16_t*>(scene.face.m_Pixels)[i] = uniform;
        scene.Bind(true);
        scene.Quad(0.0f, 0.0f, 14.0f, 14.0f, 1.3f, 1.7f);
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 14; ++x)
                ASSERT_EQ(scene.Pixel(x, y), uniform) << format << " at " << x << "," << y;
        }
    }
}

TEST(WarpBilinear, ChannelsBlendWithTheDestinationsMasks) {
    // Columns alternate between full red and full blue; samples halfway between two columns.
    const struct {
        PixelFormatId format;
        std::uint16_t red, blue, half;
    } cases[] = {{PIXFMT_R5G6B5, 0xF800, 0x001F, 0x780F}, {PIXFMT_R5G5B5, 0x7C00, 0x001F, 0x3C0F}};
    for (const auto& c : cases) {
        Scene scene(c.format, c.format, 16, 120, 40, PlainProcessor);
        auto* texels = reinterpret_cast<std::uint16_t*>(scene.face.m_Pixels);
        for (int row = 0; row < 16; ++row) {
            for (int col = 0; col < 16; ++col)
                texels[row * 16 + col] = col % 2 == 0 ? c.red : c.blue;
        }
        scene.Bind(true);
        scene.Quad(0.0f, 0.0f, 10.0f, 10.0f, 2.0f, 1.5f); // u fraction 0.5, v fraction 0
        // At a fraction of one half the order of red and blue does not matter, so neighbouring
        // pixels, whose left column differs in colour, expect the same value.
        EXPECT_EQ(scene.Pixel(0, 3), c.half) << c.format;
        EXPECT_EQ(scene.Pixel(1, 3), c.half) << c.format;
    }
    Scene scene(PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, 16, 120, 40, PlainProcessor);
    auto* texels = reinterpret_cast<std::uint32_t*>(scene.face.m_Pixels);
    for (int i = 0; i < 256; ++i)
        texels[i] = (i / 16) % 2 == 0 ? 0xFF102030 : 0xFF305070;
    scene.Bind(true);
    scene.Quad(0.0f, 0.0f, 10.0f, 10.0f, 1.5f, 2.0f); // v fraction 0.5
    EXPECT_EQ(scene.Pixel(4, 4), 0x00203850u);
}

// The face's last row and last column blend only themselves: nothing beyond the face is read
// (the face buffer ends there).
TEST(WarpBilinear, TheLastRowAndColumnBlendOnlyThemselves) {
    // Only the last row and column are grey and the rest is black, so a blend that mixed in the
    // black interior would come out darker than 0x808080.
    Scene scene(PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, 8);
    auto* texels = reinterpret_cast<std::uint32_t*>(scene.face.m_Pixels);
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col)
            texels[row * 8 + col] = row == 7 || col == 7 ? 0x00808080 : 0x00000000;
    }
    scene.Bind(true);
    scene.Quad(0.0f, 0.0f, 1.0f, 1.0f, 3.0f, 7.0f); // the last row, columns 3 to 4, fv = 128
    EXPECT_EQ(scene.Pixel(0, 0), 0x00808080u);
    scene.Quad(2.0f, 2.0f, 3.0f, 3.0f, 5.0f, 1.0f); // the last column, fu = 128
    EXPECT_EQ(scene.Pixel(2, 2), 0x00808080u);
}

// Counts edge-routine calls during one setup; each fan resets it before drawing.
int g_EdgeCalls = 0;
bool g_FlatTopOk = true;
// Wraps the C edge routine so that each call is counted while the drawing still takes place.
void CountingEdge() {
    ++g_EdgeCalls;
    WarpEdgeC();
}
void FlatTopEdge() {
    // Set at each edge call, so the last call decides the result: a flat top must arrive with no
    // second left edge, and with the left edge starting left of the right one.
    g_FlatTopOk = g_RasterEdgeLeft2 == nullptr && g_RasterEdgeLeft->x < g_RasterEdgeRight->x;
    WarpEdgeC();
}

TEST(WarpSetup, AFanOfNVerticesDrawsNMinusTwoTrianglesAndRewritesThem) {
    // Two vertices make no triangle and must leave the screen untouched. Three, four and six make
    // a triangle, a quad and a hexagon on a circle of radius 15 about (60, 20).
    for (int n : {2, 3, 4, 6}) {
        Scene scene(PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, 512, 120, 40, PlainProcessor);
        g_RasterEdge = CountingEdge;
        g_EdgeCalls = 0;
        RasterVertexBuffer_Reset();
        for (int k = 0; k < n; ++k) {
            const double angle = 6.283185307179586 * k / n;
            RasterVertex* v = RasterVertexBuffer_Next();
            *v = {};
            v->x = static_cast<float>(60 + 15 * std::cos(angle));
            v->y = static_cast<float>(20 + 15 * std::sin(angle));
            v->w = 1.0f;
            v->u = v->x / 512.0f + 0.1f;
            v->v = v->y / 512.0f + 0.1f;
        }
        g_RasterSetup();
        // One edge call per triangle, which is n - 2 for a fan of n vertices.
        EXPECT_EQ(g_EdgeCalls, n < 3 ? 0 : n - 2) << n;
        if (n < 3) {
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 120; ++x)
                    ASSERT_TRUE(scene.Untouched(x, y));
            }
            continue;
        }
        std::vector<std::uint8_t> first(scene.screen.m_Pixels, scene.screen.m_Pixels + scene.ScreenBytes());
        // Drawing the same vertices again would write the same texels, so a changed screen shows
        // that the first setup left the buffer altered.
        g_RasterSetup(); // the same buffer, now rewritten
        EXPECT_NE(std::memcmp(first.data(), scene.screen.m_Pixels, first.size()), 0) << n;
    }
}

TEST(WarpSetup, AFlatTopTriangleIsDrawnInOnePart) {
    Scene scene(PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, 512, 120, 40, PlainProcessor);
    g_RasterEdge = FlatTopEdge;
    RasterVertexBuffer_Reset();
    // The two vertices at y = 10 form the flat top and are listed right one first, so the
    // left-before-right check in FlatTopEdge holds only if setup orders them itself.
    const float points[3][2] = {{30.2f, 10.0f}, {10.2f, 10.0f}, {20.0f, 30.0f}};
    for (const auto& p : points) {
        RasterVertex* v = RasterVertexBuffer_Next();
        *v = {};
        v->x = p[0];
        v->y = p[1];
        v->w = 1.0f;
        v->u = (p[0] + 100.0f) / 512.0f;
        v->v = (p[1] + 100.0f) / 512.0f;
    }
    // Starts false, so a setup that never calls the edge routine fails.
    g_FlatTopOk = false;
    g_RasterSetup();
    EXPECT_TRUE(g_FlatTopOk);
    // As u and v are (x + 100) / 512 and (y + 100) / 512, each pixel takes the texel 100 further
    // on in both axes; the rows checked are the top edge and one near the bottom vertex.
    EXPECT_EQ(scene.Pixel(20, 10), Code32(120, 110));
    EXPECT_EQ(scene.Pixel(20, 28), Code32(120, 128));
}

TEST(WarpSetup, RowsAndColumnsOutsideTheClipRectangleAreSkipped) {
    const struct {
        const char* name;
        CPixelRect clip;
    } cases[] = {{"inner", CPixelRect(7, 5, 40, 20)},
                 {"last row", CPixelRect(0, 39, 119, 39)},
                 {"first column", CPixelRect(0, 0, 0, 39)}};
    for (const auto& c : cases) {
        Scene scene(PIXFMT_R8G8B8, PIXFMT_X8R8G8B8);
        scene.context.SetClipRect(c.clip);
        // The quad starts off screen at (-10, -10) and ends at x = 60, y = 45, so clipping trims
        // its top, left and bottom, while x < 60 bounds it on the right. Each pixel takes the
        // texel 150 further on.
        scene.Quad(-10.0f, -10.0f, 60.0f, 45.0f, 150.0f, 150.0f);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 120; ++x) {
                const bool inside =
                    x >= c.clip.left && x <= c.clip.right && x < 60 && y >= c.clip.top && y <= c.clip.bottom;
                if (inside) {
                    ASSERT_EQ(scene.Pixel(x, y), Code32(x + 150, y + 150) & 0xFFFFFF)
                        << c.name << " " << x << "," << y;
                } else {
                    ASSERT_TRUE(scene.Untouched(x, y)) << c.name << " " << x << "," << y;
                }
            }
        }
    }
}
