// The warp triples on small polygons: spans and their blocks, bilinear rules, the fan, flat tops
// and clipping, against textures whose texels encode their own coordinates. Cases that hold for
// every family draw with this processor's; those of the plain arithmetic draw with the plain one.
#include "media/warprender/warproutines.h"

#include "tests/media/warprender/warp_scene.h"

#include "framework/bitmap.h"
#include "framework/fpconvert.h"
#include "raster/span_state.h"
#include "media/warprender/warpcontext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace warptest;

TEST(WarpSpans, EveryPixelOfASpanTakesItsTexelAndNothingAroundIsWritten) {
    const struct {
        PixelFormatId screen;
        PixelFormatId face;
    } formats[] = {
        {PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8}, {PIXFMT_R8G8B8, PIXFMT_X8R8G8B8}, {PIXFMT_R5G6B5, PIXFMT_R5G6B5}};
    for (const auto& f : formats) {
        for (int n : {1, 5, 31, 32, 33, 64, 65, 100}) {
            Scene scene(f.screen, f.face);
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
        // The K6-3D family steps from reciprocal estimates, which may land a corner sample just
        // short of its texel: there a pixel blends the texels up to one column and one row back.
        const bool estimates = scene.context.CpuClass() == WARP_CPU_K63D;
        for (int x = 0; x < 50; ++x) {
            const std::uint32_t pixel = scene.Pixel(x, 4);
            if (!estimates || pixel == Code32(x + 100, 54)) {
                ASSERT_EQ(pixel, Code32(x + 100, 54)) << x;
                continue;
            }
            // The blend runs byte by byte: blue holds the column, green the row's low five bits
            // (times eight), red the rest. Each byte lies between those of the two texels.
            const std::uint32_t from = Code32(x + 99, 53), to = Code32(x + 100, 54);
            for (int shift : {0, 8, 16}) {
                EXPECT_GE(pixel >> shift & 0xFF, from >> shift & 0xFF) << x << " byte " << shift / 8;
                EXPECT_LE(pixel >> shift & 0xFF, to >> shift & 0xFF) << x << " byte " << shift / 8;
            }
        }
    }
    for (PixelFormatId format : {PIXFMT_R5G6B5, PIXFMT_R5G5B5}) {
        Scene scene(format, format, 16);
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

int g_EdgeCalls = 0;
bool g_FlatTopOk = true;
void CountingEdge() {
    ++g_EdgeCalls;
    WarpEdgeC();
}
void FlatTopEdge() {
    g_FlatTopOk = g_RasterEdgeLeft2 == nullptr && g_RasterEdgeLeft->x < g_RasterEdgeRight->x;
    WarpEdgeC();
}

TEST(WarpSetup, AFanOfNVerticesDrawsNMinusTwoTrianglesAndRewritesThem) {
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
        EXPECT_EQ(g_EdgeCalls, n < 3 ? 0 : n - 2) << n;
        if (n < 3) {
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 120; ++x)
                    ASSERT_TRUE(scene.Untouched(x, y));
            }
            continue;
        }
        std::vector<std::uint8_t> first(scene.screen.m_Pixels, scene.screen.m_Pixels + scene.ScreenBytes());
        g_RasterSetup(); // the same buffer, now rewritten
        EXPECT_NE(std::memcmp(first.data(), scene.screen.m_Pixels, first.size()), 0) << n;
    }
}

TEST(WarpSetup, AFlatTopTriangleIsDrawnInOnePart) {
    Scene scene(PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, 512, 120, 40, PlainProcessor);
    g_RasterEdge = FlatTopEdge;
    RasterVertexBuffer_Reset();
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
    g_FlatTopOk = false;
    g_RasterSetup();
    EXPECT_TRUE(g_FlatTopOk);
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

// ---- The plain spans against a scalar model of their arithmetic ------------------------------
//
// The checking span runs the chosen plain span, then recomputes every pixel of it from what the
// edge walker left: each pixel's coordinates as its run's exact start plus k steps, then the texel
// read, or the four texels blended by the product weights, one channel at a time.

namespace {

struct PlainKind {
    RasterRoutine span;
    int bytes; // bytes per pixel written
    bool bilinear;
};
const PlainKind PlainKinds[] = {{WarpSpan16C, 2, false},  {WarpSpan24C, 3, false},  {WarpSpan32C, 4, false},
                                {WarpSpan16BFC, 2, true}, {WarpSpan24BFC, 3, true}, {WarpSpan32BFC, 4, true}};

const PlainKind* g_PlainKind = nullptr;
int g_PlainSpans = 0;
std::vector<std::string> g_PlainFaults;

std::int32_t ExactModel(float p_Numerator, float p_W) {
    return std::clamp(TruncateToInt32(p_Numerator / p_W), -(1 << 28), 1 << 28);
}

// A run's start clamped to the face, its step shortened when its last sample would leave it.
void InsideModel(std::int64_t& p_Start, std::int64_t& p_Step, int p_Count, std::int64_t p_Max) {
    p_Start = std::clamp<std::int64_t>(p_Start, 0, p_Max);
    if (p_Count < 2) return;
    const std::int64_t last = p_Start + p_Step * (p_Count - 1);
    if (last < 0) p_Step = -p_Start / (p_Count - 1);
    if (last > p_Max) p_Step = (p_Max - p_Start) / (p_Count - 1);
}

// Each pixel's (u, v) in 1/256 texel.
std::vector<std::pair<std::int64_t, std::int64_t>> PlainCoordinates() {
    const RasterEdgeRecord& edge = *g_RasterSpanEdge;
    const int n = g_RasterSpanX1 - g_RasterSpanX0;
    const float d = static_cast<float>(g_RasterSpanX0 + 1) - edge.x;
    float uw = edge.u + d * g_RasterDuDx, vw = edge.v + d * g_RasterDvDx, w = edge.z + d * g_RasterDzDx;
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    std::int64_t u = ExactModel(uw, w), v = ExactModel(vw, w);
    for (int start = 0; start < n; start += 32) {
        const int count = std::min(32, n - start);
        std::int64_t uNext, vNext, du, dv;
        if (count == 32) {
            w += g_RasterDzDx32;
            uw += g_RasterDuDx32;
            vw += g_RasterDvDx32;
            uNext = ExactModel(uw, w);
            vNext = ExactModel(vw, w);
            du = (uNext - u) >> 5;
            dv = (vNext - v) >> 5;
        } else {
            const float wEnd = w + static_cast<float>(count) * g_RasterDzDx;
            uNext = ExactModel(uw + static_cast<float>(count) * g_RasterDuDx, wEnd);
            vNext = ExactModel(vw + static_cast<float>(count) * g_RasterDvDx, wEnd);
            const float inverse = 1.0f / static_cast<float>(count);
            du = TruncateToInt32(static_cast<float>(uNext - u) * inverse);
            dv = TruncateToInt32(static_cast<float>(vNext - v) * inverse);
        }
        InsideModel(u, du, count, g_WarpMaxU);
        InsideModel(v, dv, count, g_WarpMaxV);
        for (int k = 0; k < count; ++k)
            out.emplace_back(u + k * du, v + k * dv);
        u = uNext;
        v = vNext;
    }
    return out;
}

void PlainCheckingSpan() {
    const PlainKind& kind = *g_PlainKind;
    ++g_PlainSpans;
    kind.span();
    const auto coordinates = PlainCoordinates();
    for (std::size_t p = 0; p < coordinates.size() && g_PlainFaults.size() < 5; ++p) {
        std::uint32_t got = 0;
        std::memcpy(&got, g_RasterDestRow + (g_RasterSpanX0 + static_cast<std::ptrdiff_t>(p)) * kind.bytes,
                    kind.bytes);
        const std::uint32_t expected =
            ModelSample(kind.bytes, kind.bilinear, coordinates[p].first, coordinates[p].second, 8);
        if (got != expected)
            g_PlainFaults.push_back("pixel " + std::to_string(p) + " of " +
                                    std::to_string(coordinates.size()) + ": " + std::to_string(got) +
                                    " against " + std::to_string(expected));
    }
}

} // namespace

TEST(WarpSpans, EveryPlainSpanEqualsTheModelOfItsArithmetic) {
    // Faces of 512 texels, and of 500, whose pitch is not a power of two.
    const struct {
        PixelFormatId screen, face;
        bool smooth;
        std::uint32_t side = 512;
    } modes[] = {{PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, false},    {PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, false},
                 {PIXFMT_R5G6B5, PIXFMT_R5G6B5, false},        {PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, true},
                 {PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, true},       {PIXFMT_R5G6B5, PIXFMT_R5G6B5, true},
                 {PIXFMT_R5G5B5, PIXFMT_R5G5B5, true},         {PIXFMT_R5G6B5, PIXFMT_R5G6B5, false, 500},
                 {PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, false, 500}, {PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, true, 500},
                 {PIXFMT_R5G6B5, PIXFMT_R5G6B5, true, 500}};
    // Quads under perspective at several orientations, some reaching past the clip rectangle,
    // and some reaching the face's last row and column; rectangles of 1 to 64 pixels.
    struct Fan {
        CPixelRect clip;
        std::vector<RasterVertex> vertices;
        void Add(float p_X, float p_Y, float p_W, float p_U, float p_V) {
            RasterVertex vertex{};
            vertex.x = p_X;
            vertex.y = p_Y;
            vertex.w = p_W;
            vertex.u = p_U / 512.0f;
            vertex.v = p_V / 512.0f;
            vertices.push_back(vertex);
        }
    };
    std::vector<Fan> fans;
    for (int k = 0; k < 12; ++k) {
        const float a = 0.5f * static_cast<float>(k);
        const float cx = 60.0f + 10.0f * std::cos(a), cy = 30.0f + 5.0f * std::sin(a);
        const float low = k % 3 == 2 ? 380.0f : 150.0f, high = k % 3 == 2 ? 511.99f : 330.0f;
        const float us[4] = {low, high, high, low}, vs[4] = {low, low, high, high};
        Fan fan{k % 2 == 0 ? CPixelRect(0, 0, 119, 59) : CPixelRect(7, 3, 90, 50), {}};
        for (int c = 0; c < 4; ++c) {
            const float angle = a + 1.5707964f * static_cast<float>(c);
            const float radius = 40.0f + 25.0f * static_cast<float>(c % 2) + static_cast<float>(k);
            fan.Add(cx + radius * std::cos(angle), cy + 0.6f * radius * std::sin(angle),
                    1.0f / (1.0f + 0.4f * static_cast<float>((c + k) % 3)), us[c], vs[c]);
        }
        fans.push_back(fan);
    }
    for (int n : {1, 5, 31, 32, 33, 64, 100}) {
        const float x0 = 3.0f, x1 = x0 + static_cast<float>(n);
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {2.0f, 2.0f, 30.0f, 30.0f};
        const float ws[4] = {1.0f, 0.3f, 0.3f, 1.0f}, us[4] = {60.0f, 400.0f, 400.0f, 60.0f};
        Fan fan{CPixelRect(0, 0, 119, 59), {}};
        for (int c = 0; c < 4; ++c)
            fan.Add(xs[c], ys[c], ws[c], us[c], ys[c] + 100.0f);
        fans.push_back(fan);
    }
    for (const auto& mode : modes) {
        Scene scene(mode.screen, mode.face, mode.side, 120, 60, PlainProcessor);
        for (const Fan& fan : fans) {
            scene.context.SetDestination(&scene.screen);
            scene.context.SetClipRect(fan.clip);
            scene.Bind(mode.smooth);
            g_PlainKind = nullptr;
            for (const PlainKind& kind : PlainKinds) {
                if (kind.span == g_RasterSpan) g_PlainKind = &kind;
            }
            ASSERT_NE(g_PlainKind, nullptr) << g_RasterName;
            g_RasterSpan = PlainCheckingSpan;
            g_PlainFaults.clear();
            g_PlainSpans = 0;
            RasterVertexBuffer_Reset();
            for (const RasterVertex& vertex : fan.vertices)
                *RasterVertexBuffer_Next() = vertex;
            g_RasterSetup();
            ASSERT_TRUE(g_PlainFaults.empty())
                << g_RasterName << ", face of " << mode.side << ": " << g_PlainFaults.front();
            EXPECT_GT(g_PlainSpans, 0) << g_RasterName;
        }
    }
}
