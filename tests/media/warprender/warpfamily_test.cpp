// The processor-specific warp families against the plain triple on the same polygons: the same
// pixels written, the texel of each within one, blends within the difference that makes; and the
// span's exact points at its start, every block and its tail's last pixel.
#include "media/warprender/warpfamily.h"

#include "tests/media/warprender/warp_scene.h"

#include "framework/fpconvert.h"
#include "raster/family_state.h"
#include "raster/reciprocal_estimate.h"
#include "media/warprender/warproutines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace warptest;

namespace {

// Feature masks for the six families under test; each is handed unchanged to a Scene, which picks
// its routines from it, and the bits are not read anywhere in this file.
constexpr std::uint32_t Pentium = 0x1, PentiumMmx = 0x800001, PentiumII = 0x808001, K63D = 0x80800001,
                        Athlon = 0x80808001, Pentium4 = 0x25D3FBFF;

// One family under test: a label for failure messages, the feature mask its tuned Scene is built
// with, and whether its coverage may differ from the plain triple's.
struct Family {
    const char* name;
    std::uint32_t features;
    // Whether its edges come from reciprocal estimates (and may move by a pixel).
    bool estimated = false;
};
// Only the K6-3 and Athlon entries set estimated, so only they may cover a pixel more or fewer at
// a row's end in the first test.
constexpr Family Families[] = {{"pentium", Pentium}, {"pentium-mmx", PentiumMmx}, {"pentium2", PentiumII},
                               {"k6-3", K63D, true}, {"athlon", Athlon, true},    {"pentium4", Pentium4}};

// A face of smooth channels (blue the column, green the row, red their mean, each over 256
// texels) so that a texel or a blend weight off by a little changes a channel by a little.
void PaintSmooth(CMemorySurface& p_Face) {
    // The face is square, so its width also serves as the number of rows.
    const std::uint32_t side = p_Face.m_Width;
    const bool wide = p_Face.m_PixelFormat.m_BitsPerPixel == 32;
    const CPixelFormat& f = p_Face.m_PixelFormat;
    for (std::uint32_t row = 0; row < side; ++row) {
        for (std::uint32_t col = 0; col < side; ++col) {
            // Each channel rises steadily across the face; for example, on a 512-texel face,
            // column 300 and row 100 give blue 150, green 50 and red 100.
            const std::uint32_t b = col * 256 / side, g = row * 256 / side, r = (b + g) / 2;
            if (wide) {
                reinterpret_cast<std::uint32_t*>(p_Face.m_Pixels)[row * side + col] = r << 16 | g << 8 | b;
            } else {
                // A green mask of 0x07E0 is the 5-6-5 layout, with six green bits; any other
                // 16-bit face is treated as 5-5-5.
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
    // The channels are returned in the order blue, green, red.
    std::vector<int> out;
    for (std::uint32_t mask : {p_Format.m_BlueMask, p_Format.m_GreenMask, p_Format.m_RedMask}) {
        // A zero mask is replaced by the byte at the channel's position: 0xFF for blue, 0xFF00 for
        // green and 0xFF0000 for red.
        if (mask == 0) mask = 0xFF << (8 * out.size());
        const unsigned shift = static_cast<unsigned>(std::countr_zero(mask));
        const unsigned bits = static_cast<unsigned>(std::popcount(mask));
        // The field is shifted down to bit 0, then up so that its top bit lands on bit 7; for
        // example, a 5-bit 31 becomes 248 and a 6-bit 63 becomes 252.
        out.push_back(static_cast<int>(((p_Pixel & mask) >> shift) << (8 - bits)));
    }
    return out;
}

// Texel coordinates a coded pixel names (rows modulo 64 for the 16-bit code).
void Decode(std::uint32_t p_Pixel, bool p_Wide, int& p_Col, int& p_Row) {
    if (p_Wide) {
        // In the 32-bit code the column is the low 11 bits and the row the next 11.
        p_Col = static_cast<int>(p_Pixel & 0x7FF);
        p_Row = static_cast<int>((p_Pixel >> 11) & 0x7FF);
    } else {
        p_Col = static_cast<int>(p_Pixel & 0x3FF);
        // In the 16-bit code the column is the low 10 bits and the row the top 6 bits, so rows 0
        // and 64 decode alike.
        p_Row = static_cast<int>(p_Pixel >> 10);
    }
}

// One test polygon: four corners in screen pixels with their w, plus the clip rectangle they are
// drawn under.
struct View {
    float xs[4], ys[4], ws[4];
    CPixelRect clip;
};

// Quads under perspective, at several orientations, some reaching beyond the clip rectangle.
std::vector<View> Views() {
    std::vector<View> views;
    // The full 120 by 60 screen and an inner rectangle, alternating from view to view.
    const CPixelRect clips[] = {CPixelRect(0, 0, 119, 59), CPixelRect(7, 3, 90, 50)};
    for (int k = 0; k < 12; ++k) {
        // Twelve views, each turned by half a radian and with its centre moved around (60, 30).
        const float a = 0.5f * static_cast<float>(k);
        const float cx = 60.0f + 10.0f * std::cos(a), cy = 30.0f + 5.0f * std::sin(a);
        View view{};
        for (int c = 0; c < 4; ++c) {
            const float angle = a + 1.5707964f * static_cast<float>(c);
            // Even corners lie at radius 40 + k and odd ones at 65 + k, making a skewed quad; with
            // k = 11 the odd corners reach 76 pixels out, past both clips.
            const float radius = 40.0f + 25.0f * static_cast<float>(c % 2) + static_cast<float>(k);
            view.xs[c] = cx + radius * std::cos(angle);
            // Vertical extents are squashed to 0.6 of the horizontal ones.
            view.ys[c] = cy + 0.6f * radius * std::sin(angle);
            // w cycles through 1, 1/1.4 and 1/1.8 by corner and view, so every quad is under
            // perspective.
            view.ws[c] = 1.0f / (1.0f + 0.4f * static_cast<float>((c + k) % 3));
        }
        view.clip = clips[k % 2];
        views.push_back(view);
    }
    return views;
}

// Binds the scene's surfaces again (the destination is shared state) and draws the view's quad.
void Draw(Scene& p_Scene, const View& p_View, bool p_Smooth) {
    // The destination and clip are set again on each draw, because the other scene's draw rebinds
    // this shared state.
    p_Scene.context.SetDestination(&p_Scene.screen);
    p_Scene.context.SetClipRect(p_View.clip);
    p_Scene.Bind(p_Smooth);
    // About a texel per pixel, as a panorama is drawn.
    const float us[4] = {150.0f, 330.0f, 330.0f, 150.0f}, vs[4] = {150.0f, 150.0f, 300.0f, 300.0f};
    // The vertex buffer is emptied first, so the setup sees exactly these four vertices as one
    // fan.
    RasterVertexBuffer_Reset();
    for (int c = 0; c < 4; ++c) {
        RasterVertex* v = RasterVertexBuffer_Next();
        *v = {};
        v->x = p_View.xs[c];
        v->y = p_View.ys[c];
        v->w = p_View.ws[c];
        // u and v are given as fractions of a 512-texel face.
        v->u = us[c] / 512.0f;
        v->v = vs[c] / 512.0f;
    }
    // The setup draws with the routines that Bind chose for the scene's features.
    g_RasterSetup();
}

} // namespace

TEST(WarpFamilies, FillTheSamePixelsAsThePlainTripleWithTexelsWithinOne) {
    // Screen and face formats, plus whether the face is painted smooth and blended, or keeps coded
    // texels that are sampled directly.
    const struct {
        PixelFormatId screen, face;
        bool smooth;
    } modes[] = {{PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, false}, {PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, false},
                 {PIXFMT_R5G6B5, PIXFMT_R5G6B5, false},     {PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, true},
                 {PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, true},    {PIXFMT_R5G6B5, PIXFMT_R5G6B5, true},
                 {PIXFMT_R5G5B5, PIXFMT_R5G5B5, true}};
    for (const Family& family : Families) {
        for (const auto& mode : modes) {
            // Feature mask 0 gives the plain triple; both scenes use a 512-texel face on a 120 by
            // 60 screen.
            Scene plain(mode.screen, mode.face, 512, 120, 60, 0);
            Scene tuned(mode.screen, mode.face, 512, 120, 60, family.features);
            // Both faces are painted alike, so any difference in output comes from the routines
            // alone.
            if (mode.smooth) {
                PaintSmooth(plain.face);
                PaintSmooth(tuned.face);
            }
            for (const View& view : Views()) {
                // Both screens are filled with Guard first, so Untouched can tell which pixels a
                // draw wrote.
                std::memset(plain.screen.m_Pixels, Guard, plain.ScreenBytes());
                std::memset(tuned.screen.m_Pixels, Guard, tuned.ScreenBytes());
                Draw(plain, view, mode.smooth);
                Draw(tuned, view, mode.smooth);
                // g_RasterName is the routine name from the most recent setup, which is the tuned
                // scene's draw.
                const std::string where = std::string(family.name) + " " + g_RasterName;
                int drawn = 0;
                for (int y = 0; y < 60; ++y) {
                    for (int x = 0; x < 120; ++x) {
                        // A pixel written by one triple and not the other is allowed only for
                        // estimated families, and only next to a change in the plain triple's
                        // coverage in the same row.
                        if (plain.Untouched(x, y) != tuned.Untouched(x, y)) {
                            // Estimated edges may end a row a pixel early or late.
                            const bool rowEnd =
                                (x > 0 && plain.Untouched(x - 1, y) != plain.Untouched(x, y)) ||
                                (x < 119 && plain.Untouched(x + 1, y) != plain.Untouched(x, y));
                            ASSERT_TRUE(family.estimated && rowEnd) << where << " at " << x << "," << y;
                            continue;
                        }
                        // Pixels that neither triple wrote have nothing to compare.
                        if (plain.Untouched(x, y)) continue;
                        ++drawn;
                        const std::uint32_t a = plain.Pixel(x, y), b = tuned.Pixel(x, y);
                        if (mode.smooth) {
                            const auto ca = Channels(a, plain.screen.m_PixelFormat);
                            const auto cb = Channels(b, plain.screen.m_PixelFormat);
                            // Each blended channel, scaled to 8 bits, may differ by at most 8.
                            for (int c = 0; c < 3; ++c)
                                ASSERT_LE(std::abs(ca[c] - cb[c]), 8) << where << " at " << x << "," << y;
                        } else {
                            // Only the 5-6-5 face carries the 16-bit code in the coded modes;
                            // every other coded face carries the 32-bit code.
                            const bool wide = mode.face != PIXFMT_R5G6B5;
                            int colA, rowA, colB, rowB;
                            Decode(a, wide, colA, rowA);
                            Decode(b, wide, colB, rowB);
                            ASSERT_LE(std::abs(colA - colB), 1)
                                << where << " at " << x << "," << y << ": " << colA << "," << rowA
                                << " against " << colB << "," << rowB;
                            const int rows = std::abs(rowA - rowB);
                            // A difference of 63 rows is the 6-bit row field wrapping around, for
                            // example row 63 against row 64, which decodes as row 0.
                            ASSERT_TRUE(rows <= 1 || (!wide && rows == 63))
                                << where << " at " << x << "," << y;
                        }
                    }
                }
                // At least 500 written pixels per view, so a draw that writes almost nothing
                // cannot pass.
                EXPECT_GT(drawn, 500) << where;
            }
        }
    }
}

// A span of n pixels is exact at its first pixel and at every block start, and ends on its last
// pixel's exact point; the block buffer holds the widest span the clip rectangle allows.
TEST(WarpFamilies, SpansAreExactAtTheirBlockStartsAndAtTheirLastPixel) {
    // Lengths on either side of the 32-pixel block, plus one whose tail follows three full blocks.
    for (int n : {1, 31, 32, 33, 64, 115}) {
        // Even lengths use the Pentium II mask and odd ones the MMX mask; the next assertion
        // checks which span that selects.
        Scene scene(PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, 512, 120, 40, n % 2 == 0 ? PentiumII : PentiumMmx);
        // The left edge is upright at x0, and the right edge runs from (x1, 0) down to x0 at y
        // 1000, so row 3's span ends just short of x1.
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
            // v is fixed at texel row 200.5, so every pixel's texel is in row 200.
            v->v = 200.5f / 512.0f;
        }
        g_RasterSetup();
        ASSERT_STREQ(g_RasterName, n % 2 == 0 ? "warp32PII" : "warp32MMX");
        // Row 3's span runs from x0 to where the slanted edge crosses its sample line.
        int end = 2;
        // The span's end is found by scanning from its first pixel to the first unwritten one.
        while (end < 120 && !scene.Untouched(end, 3))
            ++end;
        auto exactColumn = [&](int p_X) {
            // The exact column at a pixel's centre comes from interpolating u·w and w linearly
            // across the edge: t = 0 gives 64 / 1 = 64, and t = 1 gives 112 / 0.25 = 448.
            const double t = (p_X + 0.5 - x0) / (x1 - x0);
            const double w = 1.0 + t * (0.25 - 1.0);
            const double uw = 64.0 + t * (448.0 * 0.25 - 64.0);
            return static_cast<std::uint32_t>(uw / w);
        };
        // Block starts fall at the span's first pixel and at every 32 pixels after it.
        for (int x = 2; x < end; x += 32)
            EXPECT_EQ(scene.Pixel(x, 3), Code32(exactColumn(x), 200)) << n << " pixels, pixel " << x;
        // The tail steps towards its last pixel's exact point in steps truncated to 1/64 texel.
        const std::uint32_t last = exactColumn(end - 1);
        const std::uint32_t got = scene.Pixel(end - 1, 3);
        // The last pixel may land one texel short of its exact column.
        EXPECT_TRUE(got == Code32(last, 200) || got == Code32(last - 1, 200)) << n << " pixels";
        EXPECT_TRUE(scene.Untouched(end, 3)) << n;
    }
}

// ---- Each family against a scalar model of its own arithmetic --------------------------------
//
// The checking span runs the chosen span, then recomputes every pixel of it in closed form from
// what the edge walker left: each pixel's coordinates as its block's exact start plus k steps
// (not by carries or in pairs), then the texel read or blended from those coordinates.

namespace {

// Pentium works in 1/256 texel with double precision; Exact uses double-precision points turned
// into doubled 16.16 words; Estimated accumulates floats and divides with a 14-bit reciprocal
// estimate.
enum class Arith { Pentium, Exact, Estimated };

// Connects a span routine with the arithmetic the model must replay and the way its pixels are
// read back.
struct SpanKind {
    RasterRoutine span;
    Arith arith;
    int bytes; // bytes per pixel written
    bool bilinear;
};

// DrawChecked looks up the bound span in this table; a span missing from it is not checked.
const SpanKind SpanKinds[] = {
    {WarpSpan16P5, Arith::Pentium, 2, false},     {WarpSpan16MMX, Arith::Exact, 2, false},
    {WarpSpan24PII, Arith::Exact, 3, false},      {WarpSpan32PII, Arith::Exact, 4, false},
    {WarpSpan16BFPII, Arith::Exact, 2, true},     {WarpSpan24BFPII, Arith::Exact, 3, true},
    {WarpSpan32BFPII, Arith::Exact, 4, true},     {WarpSpan16K63D, Arith::Estimated, 2, false},
    {WarpSpan24K63D, Arith::Estimated, 3, false}, {WarpSpan32K63D, Arith::Estimated, 4, false},
};

// Shared by DrawChecked, CheckingSpan and the last test: the kind being checked, the number of
// spans run, and up to about five fault messages.
const SpanKind* g_Kind = nullptr;
int g_Spans = 0;
std::vector<std::string> g_Faults;

// Coordinates of each pixel: 1/256 texel for the Pentium span, 16-bit words of 1/64 texel else.
struct Coordinates {
    std::vector<std::int64_t> u, v;
};

// Truncates to an integer, then clamps it between 32 and p_Max; for example, 10.7 becomes 32.
std::int64_t Clamp8(double p_Value, std::int64_t p_Max) {
    const std::int64_t t = TruncateToInt32(p_Value);
    return std::min(std::max<std::int64_t>(t, 32), p_Max);
}

// The value is clamped to between 0 and 2^31 − 1, truncated, doubled modulo 2^32, then clamped so
// that its high word runs from 32 to p_MaxWord. For example, 1,500,000 doubles to 3,000,000, whose
// high word is 45.
std::uint32_t DoubledModel(double p_Value, std::uint32_t p_MaxWord) {
    double q = p_Value > 0.0 ? std::min(p_Value, 2147483647.0) : 0.0;
    const std::uint64_t doubled = static_cast<std::uint64_t>(static_cast<std::int64_t>(q)) * 2 & 0xFFFFFFFF;
    return static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(doubled, 32u << 16, p_MaxWord << 16 | 0xFFFF));
}

// The result lies between 1048576, which doubles to 32 << 16, and high, which doubles to 512 below
// the word after p_MaxWord. A value below the floor, or NaN, becomes the floor.
float ClampFloatModel(float p_Value, std::uint32_t p_MaxWord) {
    const float high = static_cast<float>(p_MaxWord + 1) * 32768.0f - 256.0f;
    return p_Value >= 1048576.0f ? std::min(p_Value, high) : 1048576.0f;
}

Coordinates Model(Arith p_Arith) {
    const RasterStateBlock& s = g_RasterStateBlock;
    // The span covers pixels s.first up to, but not including, s.end.
    const int n = s.end - s.first;
    // The tail r always runs from 1 to 32 pixels: n = 32 gives no full block and a tail of 32, n =
    // 33 gives one block and a tail of 1, and n = 1 gives a tail of 1.
    const int blocks = (n - 1) / 32, r = n - 32 * blocks;
    // The largest allowed word for each axis, derived from g_WarpMaxU or g_WarpMaxV; for example,
    // a g_WarpMaxU of 131071 gives 32767.
    const std::uint32_t maxU = static_cast<std::uint32_t>((g_WarpMaxU + 1) >> 2) - 1;
    const std::uint32_t maxV = static_cast<std::uint32_t>((g_WarpMaxV + 1) >> 2) - 1;
    Coordinates c;
    // Block b's start and end points and step, per axis.
    std::vector<std::int64_t> startU(blocks + 1), startV(blocks + 1), stepU(blocks + 1), stepV(blocks + 1);
    // A full block's step is its change divided by 32, rounded towards minus infinity; a tail's
    // step is its scaled change. A one-pixel tail keeps the step of 0 set when the vectors were
    // made.
    auto steps = [&](int b, std::int64_t du, std::int64_t dv, double scaleDu, double scaleDv, bool words) {
        const int count = b < blocks ? 32 : r;
        if (b < blocks) {
            // In word mode the step drops the low 16 bits; for example, a change of 96 << 16 gives
            // 3 << 16 after the first shift and 3 after the second.
            stepU[b] = words ? (du >> 5) >> 16 : du >> 5;
            stepV[b] = words ? (dv >> 5) >> 16 : dv >> 5;
        } else if (count > 1) {
            stepU[b] = words ? static_cast<std::int64_t>(scaleDu) >> 16 : static_cast<std::int64_t>(scaleDu);
            stepV[b] = words ? static_cast<std::int64_t>(scaleDv) >> 16 : static_cast<std::int64_t>(scaleDv);
        }
    };
    if (p_Arith == Arith::Estimated) {
        const auto& t = s.estimated;
        // d runs from the edge's x to the first pixel's sample point, just as the span measures
        // it.
        const float d = static_cast<float>(s.first + 1) - t.edge->x;
        float uw = t.edge->uw + d * t.duwdx, vw = t.edge->vw + d * t.dvwdx, w = t.edge->w + d * t.dwdx;
        // The block's starting point is the span's first pixel, divided through the reciprocal
        // estimate.
        float u = ClampFloatModel(uw * ReciprocalEstimate14(w), maxU);
        float v = ClampFloatModel(vw * ReciprocalEstimate14(w), maxV);
        for (int b = 0; b <= blocks; ++b) {
            startU[b] = DoubledModel(u, maxU);
            startV[b] = DoubledModel(v, maxV);
            float uEnd, vEnd;
            // Full blocks move forward by 32 pixels' worth of float increments, so any rounding
            // carries from one block into the next.
            if (b < blocks) {
                w += t.dwdx * 32.0f;
                uw += t.duwdx * 32.0f;
                vw += t.dvwdx * 32.0f;
                uEnd = ClampFloatModel(uw * ReciprocalEstimate14(w), maxU);
                vEnd = ClampFloatModel(vw * ReciprocalEstimate14(w), maxV);
            } else {
                // The tail ends at its own last pixel, r − 1 pixels from its start, and uses a
                // single reciprocal estimate for both axes.
                const float length = static_cast<float>(r - 1);
                const float e = ReciprocalEstimate14(w + length * t.dwdx);
                uEnd = ClampFloatModel((uw + length * t.duwdx) * e, maxU);
                vEnd = ClampFloatModel((vw + length * t.dvwdx) * e, maxV);
            }
            // For a one-pixel tail the inverse is zero, which also makes the per-pixel step zero.
            const float inverse = r > 1 ? 1.0f / static_cast<float>(r - 1) : 0.0f;
            // Changes are doubled to the same scale as DoubledModel, and the tail's per-pixel
            // change is truncated before it is used.
            steps(b, static_cast<std::int64_t>(2.0f * (uEnd - u)),
                  static_cast<std::int64_t>(2.0f * (vEnd - v)),
                  static_cast<double>(static_cast<std::int64_t>(2.0f * ((uEnd - u) * inverse))),
                  static_cast<double>(static_cast<std::int64_t>(2.0f * ((vEnd - v) * inverse))), true);
            // Each block starts at the point the previous block ended on, not at a freshly
            // computed one.
            u = uEnd;
            v = vEnd;
        }
    } else {
        // Here every block's start and end are computed from the edge values directly, so errors
        // do not build up from block to block.
        const auto& t = s.exact;
        const double d = static_cast<double>(s.first + 1) - t.edge->x;
        const double uw = t.edge->uw + d * t.duwdx, vw = t.edge->vw + d * t.dvwdx, w = t.edge->w + d * t.dwdx;
        auto point = [&](double p_Offset, bool p_V) {
            const double q =
                ((p_V ? vw : uw) + p_Offset * (p_V ? t.dvwdx : t.duwdx)) / (w + p_Offset * t.dwdx);
            // The Pentium model clamps its 1/256-texel points with the full g_WarpMaxU and
            // g_WarpMaxV limits; the others clamp whole words.
            if (p_Arith == Arith::Pentium) return Clamp8(q, p_V ? g_WarpMaxV : g_WarpMaxU);
            return static_cast<std::int64_t>(DoubledModel(q, p_V ? maxV : maxU));
        };
        const bool words = p_Arith == Arith::Exact;
        // The inverse is rounded to float before it is widened, as a float reciprocal would be.
        const double inverse = r > 1 ? static_cast<double>(1.0f / static_cast<float>(r - 1)) : 0.0;
        for (int b = 0; b <= blocks; ++b) {
            startU[b] = point(32.0 * b, false);
            startV[b] = point(32.0 * b, true);
            // A block ends where the next one starts, and the tail ends at its last pixel; for n =
            // 33 both block 0 and the tail end at offset 32.
            const double end = b < blocks ? 32.0 * (b + 1) : 32.0 * blocks + (r - 1);
            const std::int64_t du = point(end, false) - startU[b], dv = point(end, true) - startV[b];
            steps(b, du, dv, static_cast<double>(du) * inverse, static_cast<double>(dv) * inverse, words);
        }
    }
    for (int p = 0; p < n; ++p) {
        // Clamping b to blocks puts a span of exactly 32 pixels (p = 31) into its tail.
        const int b = std::min(p / 32, blocks), k = p - 32 * b;
        if (p_Arith == Arith::Pentium) {
            // Pentium coordinates are the block's start plus k whole steps, with no masking.
            c.u.push_back(startU[b] + k * stepU[b]);
            c.v.push_back(startV[b] + k * stepV[b]);
        } else {
            // Word coordinates add k steps to the start's high word and wrap at 16 bits.
            c.u.push_back(((startU[b] >> 16) + k * stepU[b]) & 0xFFFF);
            c.v.push_back(((startV[b] >> 16) + k * stepV[b]) & 0xFFFF);
        }
    }
    return c;
}

// Runs in place of the chosen span: the real routine writes the row first, then each pixel is
// compared with the model rebuilt from the same state block.
void CheckingSpan() {
    const SpanKind& kind = *g_Kind;
    const RasterStateBlock& s = g_RasterStateBlock;
    const int n = s.end - s.first;
    ++g_Spans;
    // The span must fit in the clip width, and the block buffer must hold two entries per block; n
    // = 33 needs 2 blocks, so 4 entries.
    if (n > g_RasterClipXEnd - g_RasterClipLeft ||
        s.blockEnds.size() < 2 * (static_cast<std::size_t>(n - 1) / 32 + 1))
        g_Faults.push_back("span of " + std::to_string(n) + " beyond the clip width or the block buffer");
    kind.span();
    const Coordinates c = Model(kind.arith);
    // Fraction bits passed to ModelSample: 8 for 1/256 texel, 6 for 1/64.
    const int bits = kind.arith == Arith::Pentium ? 8 : 6;
    // Comparison stops once five faults have been recorded.
    for (int p = 0; p < n && g_Faults.size() < 5; ++p) {
        std::uint32_t got = 0;
        // got is zeroed first, so a 2- or 3-byte pixel leaves its remaining bytes at zero.
        std::memcpy(&got, s.row + static_cast<std::ptrdiff_t>(s.first + p) * kind.bytes, kind.bytes);
        const std::uint32_t expected = ModelSample(kind.bytes, kind.bilinear, c.u[p], c.v[p], bits);
        if (got != expected)
            g_Faults.push_back("pixel " + std::to_string(p) + " of " + std::to_string(n) + ": " +
                               std::to_string(got) + " against " + std::to_string(expected));
    }
}

// Binds the scene and draws a fan through the checking span.
void DrawChecked(Scene& p_Scene, const CPixelRect& p_Clip, bool p_Smooth,
                 const std::vector<RasterVertex>& p_Fan) {
    p_Scene.context.SetDestination(&p_Scene.screen);
    p_Scene.context.SetClipRect(p_Clip);
    p_Scene.Bind(p_Smooth);
    // Bind has just chosen g_RasterSpan; g_Kind stays null when that routine is not in SpanKinds.
    g_Kind = nullptr;
    for (const SpanKind& kind : SpanKinds) {
        if (kind.span == g_RasterSpan) g_Kind = &kind;
    }
    if (g_Kind == nullptr) return; // a plain span: the plain routines' own tests cover it
    // The swap comes after Bind because Bind sets g_RasterSpan, which would overwrite the checking
    // span.
    g_RasterSpan = CheckingSpan;
    RasterVertexBuffer_Reset();
    for (const RasterVertex& vertex : p_Fan)
        *RasterVertexBuffer_Next() = vertex;
    g_RasterSetup();
}

} // namespace

TEST(WarpFamilies, EverySpanEqualsTheModelOfItsOwnArithmetic) {
    const struct {
        PixelFormatId screen, face;
        bool smooth;
    } modes[] = {{PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, false}, {PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, false},
                 {PIXFMT_R5G6B5, PIXFMT_R5G6B5, false},     {PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, true},
                 {PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, true},    {PIXFMT_R5G6B5, PIXFMT_R5G6B5, true},
                 {PIXFMT_R5G5B5, PIXFMT_R5G5B5, true}};
    // The views' quads, and rectangles of 1, 31, 32, 33 and 64 pixels under a falling depth.
    std::vector<std::pair<CPixelRect, std::vector<RasterVertex>>> fans;
    // Each view is turned into a fan with the same u and v as Draw, keeping its own clip.
    for (const View& view : Views()) {
        std::vector<RasterVertex> fan;
        const float us[4] = {150.0f, 330.0f, 330.0f, 150.0f}, vs[4] = {150.0f, 150.0f, 300.0f, 300.0f};
        for (int c = 0; c < 4; ++c)
            fan.push_back({view.xs[c], view.ys[c], view.ws[c], us[c] / 512.0f, vs[c] / 512.0f, 0, 0, 0, 0});
        fans.emplace_back(view.clip, fan);
    }
    // Rectangles whose v follows y + 100, so each row samples a different texel row.
    for (int n : {1, 31, 32, 33, 64}) {
        const float x0 = 3.0f, x1 = x0 + static_cast<float>(n);
        std::vector<RasterVertex> fan;
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {2.0f, 2.0f, 30.0f, 30.0f};
        const float ws[4] = {1.0f, 0.3f, 0.3f, 1.0f}, us[4] = {60.0f, 400.0f, 400.0f, 60.0f};
        for (int c = 0; c < 4; ++c)
            fan.push_back({xs[c], ys[c], ws[c], us[c] / 512.0f, (ys[c] + 100.0f) / 512.0f, 0, 0, 0, 0});
        fans.emplace_back(CPixelRect(0, 0, 119, 59), fan);
    }
    // A trapezoid over the face's last columns and rows, where a blend's missing neighbours are
    // the sample's own, its rows of every length from 47 to 107 pixels.
    {
        // u and v run up to 512, the face's far edge, so blends there lack their neighbours on the
        // right or below.
        const float xs[4] = {3.0f, 50.0f, 110.0f, 3.0f}, ys[4] = {2.0f, 2.0f, 58.0f, 58.0f};
        const float us[4] = {430.0f, 512.0f, 512.0f, 430.0f}, vs[4] = {440.0f, 440.0f, 512.0f, 512.0f};
        const float ws[4] = {1.0f, 0.6f, 0.8f, 1.0f};
        std::vector<RasterVertex> fan;
        for (int c = 0; c < 4; ++c)
            fan.push_back({xs[c], ys[c], ws[c], us[c] / 512.0f, vs[c] / 512.0f, 0, 0, 0, 0});
        fans.emplace_back(CPixelRect(0, 0, 119, 59), fan);
    }
    for (const Family& family : Families) {
        for (const auto& mode : modes) {
            // A single scene for each family and mode serves every fan, and DrawChecked rebinds it
            // each time.
            Scene scene(mode.screen, mode.face, 512, 120, 60, family.features);
            for (const auto& [clip, fan] : fans) {
                g_Faults.clear();
                g_Spans = 0;
                DrawChecked(scene, clip, mode.smooth, fan);
                // When the bound span has no model, this scene's remaining fans are skipped as
                // well.
                if (g_Kind == nullptr) break;
                // The message, including front(), is built only when the assertion fails, and then
                // g_Faults is not empty.
                ASSERT_TRUE(g_Faults.empty())
                    << family.name << " " << g_RasterName << ": " << g_Faults.front();
                // Every fan must send at least one span through the check.
                EXPECT_GT(g_Spans, 0) << family.name << " " << g_RasterName;
            }
        }
    }
}
