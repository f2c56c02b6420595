// The tuned families' triangle walk: the rows and spans it hands out, recorded by a stand-in span,
// for the row cases, clipping and ties, and against the portable walk on random fans.
#include "raster/portable/portable.h"
#include "raster/rasterizer.h"
#include "raster/walk.h"

#include "framework/bitmap.h"
#include "framework/cpuinfo.h"
#include "raster_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

// Records the spans that the tuned triangle walk hands to its span routine and compares them with
// expected rows and with the portable walk. Draw selects a record for a feature set and caps and
// replaces g_RasterSpan with a recorder. The tuned recorder gets x0 and x1 as arguments; the
// portable one reads the span globals. Both recorders map the destination row address back to a
// row number. Draw then loads the fan into the vertex buffer and runs g_RasterSetup. Tests cover
// row and clip edge cases, the left-edge choice on ties, column clipping, intensity clamping, and
// coverage against the portable walk on random convex fans.
constexpr std::uint32_t PII = CPU_FEATURE_MMX | CPU_FEATURE_CMOV;
constexpr int Side = 700;

// Row -> [x0, x1) of every span handed out, in order.
std::map<int, std::vector<std::pair<int, int>>> s_Rows;

void RecordTuned(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord&, RasterEdgeRecord&) {
    // The row is the byte offset of the row address from the surface start divided by the pitch.
    const auto row = static_cast<int>((g_RasterDestRowAddr - g_RasterDestPixels) / g_RasterDestPitch);
    s_Rows[row].emplace_back(p_X0, p_X1);
    // The tuned walk must also leave the row globals equal to the span it passes.
    EXPECT_EQ(g_RasterRowX0, p_X0);
    EXPECT_EQ(g_RasterRowX1, p_X1);
}

void RecordPortable() {
    const auto row = static_cast<int>((g_RasterDestRow - g_RasterDestPixels) / g_RasterDestPitch);
    s_Rows[row].emplace_back(g_RasterSpanX0, g_RasterSpanX1);
}

struct Point {
    float x, y;
};

class TunedWalk : public ::testing::Test {
protected:
    CMemorySurface destination{Side, Side, Format(PIXFMT_R5G6B5)};
    CMemorySurface zbuffer{Side, Side, Format(PIXFMT_Z32)};
    CMemorySurface texture{64, 64, Format(PIXFMT_R5G6B5)};
    CRasterizer context;

    void SetUp() override {
        context.Init();
        context.SetDestination(&destination);
        context.SetZBuffer(&zbuffer);
        context.SetTexture(&texture);
        Clip(0, Side - 1, Side - 1, 0);
    }

    void Clip(int p_Top, int p_Bottom, int p_Right, int p_Left) {
        context.SetClipRect(CPixelRect(p_Left, p_Top, p_Right, p_Bottom));
        context.Begin();
    }

    // Draws the fan through the record of the caps for the class, recording the spans.
    std::map<int, std::vector<std::pair<int, int>>> Draw(std::uint32_t p_Features, std::uint32_t p_Caps,
                                                         const std::vector<Point>& p_Fan, float p_B = 0.5f) {
        context.SetCpuKind(p_Features);
        context.Select(p_Caps);
        // A class byte of RASTER_CPU_C means the portable record was chosen, as it is for features
        // 0, and that record takes the argument-less recorder.
        const bool tuned = (g_RasterKind & 0xFF) != RASTER_CPU_C;
        g_RasterSpan = tuned ? AsRasterRoutine(&RecordTuned) : &RecordPortable;
        RasterVertexBuffer_Reset();
        for (const Point& p : p_Fan)
            *RasterVertexBuffer_Next() = RasterVertex{p.x, p.y, 0.5f, 0.25f, 0.25f, 0, 0, p_B, 0};
        s_Rows.clear();
        g_RasterSetup();
        return s_Rows;
    }
    auto Tuned(const std::vector<Point>& p_Fan) { return Draw(PII, RASTER_TEXTURE, p_Fan); }
    auto Portable(const std::vector<Point>& p_Fan) { return Draw(0, RASTER_TEXTURE, p_Fan); }
};

std::vector<int> RowsOf(const std::map<int, std::vector<std::pair<int, int>>>& p_Rows) {
    std::vector<int> rows;
    for (const auto& [row, spans] : p_Rows)
        rows.push_back(row);
    return rows;
}

std::vector<int> Range(int p_First, int p_End) {
    std::vector<int> rows;
    for (int r = p_First; r < p_End; ++r)
        rows.push_back(r);
    return rows;
}

TEST_F(TunedWalk, RowCasesAndClipping) {
    const struct {
        const char* what;
        int clipTop, clipBottom;
        std::vector<Point> fan;
        std::vector<int> rows;
    } cases[] = {
        {"three vertices on one row", 0, Side - 1, {{0, 5.2f}, {300, 5.4f}, {100, 5.1f}}, {}},
        {"flat top, rows by the shifted y",
         0,
         Side - 1,
         {{10, 5.2f}, {200, 5.2f}, {105, 9.7f}},
         Range(5, 10)},
        {"top row on the last clip row", 0, 99, {{10, 99.2f}, {30, 99.2f}, {20, 140}}, {99}},
        {"top row below the clip", 0, 99, {{10, 100.2f}, {30, 100.2f}, {20, 140}}, {}},
        {"bottom row on the clip top", 50, 99, {{10, 10}, {30, 10}, {20, 50.2f}}, {}},
        {"middle row beyond the clip end: first part only",
         0,
         29,
         {{10, 0}, {60, 40}, {0, 60}},
         Range(0, 30)},
        {"upper part above the clip", 20, 99, {{10, 0}, {60, 10}, {0, 60}}, Range(20, 60)},
    };
    for (const auto& c : cases) {
        // Each case sets its own clip rectangle, and Clip calls Begin again after every change.
        Clip(c.clipTop, c.clipBottom, Side - 1, 0);
        EXPECT_EQ(RowsOf(Tuned(c.fan)), c.rows) << c.what;
    }
}

TEST_F(TunedWalk, TheUpperPartAboveTheClipTakesTheSteeperEdgeAsLeft) {
    Clip(20, 99, Side - 1, 0);
    // Long edge (10, 0)-(0, 60), lower edge (60, 10)-(0, 60): both end at the bottom vertex, and
    // the lower edge, of the greater slope, is on the right.
    const auto rows = Tuned({{10, 0}, {60, 10}, {0, 60}});
    ASSERT_EQ(rows.count(20), 1u);
    const auto [x0, x1] = rows.at(20).front();
    // Row 20 is sampled at 20.5: the left edge gives 10 - 3.42 + 0.5, truncated to 7, and the
    // right edge gives 60 - 12.6 + 0.5, truncated to 47.
    EXPECT_EQ(x0, static_cast<int>(10.0 + (20.5 - 0.0) * -10.0 / 60.0 + 0.5));
    EXPECT_EQ(x1, static_cast<int>(60.0 + (20.5 - 10.0) * -60.0 / 50.0 + 0.5));
}

TEST_F(TunedWalk, ClipColumns) {
    Clip(0, 99, 639, 100);
    // The quad runs past both column limits, so each row's spans must start at 100 and end at 640,
    // one past clip column 639.
    const auto rows = Tuned({{80.3f, 10}, {700.9f, 10}, {700.9f, 60}, {80.3f, 60}});
    ASSERT_EQ(RowsOf(rows), Range(10, 60));
    for (const auto& [row, spans] : rows) {
        int first = Side, end = 0;
        for (const auto& [x0, x1] : spans)
            first = std::min(first, x0), end = std::max(end, x1);
        EXPECT_EQ(first, 100) << row;
        EXPECT_EQ(end, 640) << row;
    }
}

TEST_F(TunedWalk, TheSliverOfTwoBottomVerticesOnOneRowDrawsNothing) {
    const std::vector<Point> sliver = {{0, 0}, {10.0f, 9.5f}, {10.2f, 10.4f}};
    // The tuned walk draws nothing for this sliver while the portable walk covers rows 0 to 9,
    // which is why the random test keeps vertices on distinct rows.
    EXPECT_TRUE(Tuned(sliver).empty());
    EXPECT_EQ(RowsOf(Portable(sliver)), Range(0, 10));
}

TEST_F(TunedWalk, AFlatBottomOnOneXTakesTheEdgeToV2ElseToV0) {
    // The two bottom vertices share a row and an x; the edge to the lower one has the smaller
    // slope and lies left of the other, so the rows have pixels only when it is chosen as left.
    const struct {
        const char* what;
        std::vector<Point> fan;
        bool drawn;
    } cases[] = {
        {"V2 the lower bottom vertex", {{0, 0}, {40, 20}, {40, 20.45f}}, true},
        {"V2 the upper bottom vertex", {{0, 0}, {40, 20.45f}, {40, 20}}, false},
        {"V0 the lower bottom vertex", {{40, 20.45f}, {40, 20}, {0, 0}}, true},
        {"V0 the upper bottom vertex", {{40, 20}, {40, 20.45f}, {0, 0}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!Tuned(c.fan).empty(), c.drawn) << c.what;
}

TEST_F(TunedWalk, IntensityIsClampedFromAboveOnly) {
    // 1.5 is clamped to 32767, while -0.2 gives -0.2 * 32767 = -6553.4 unclamped; vertex 2's x
    // reads 0.5 for an input of 0.
    for (const auto& [b, expected] : {std::pair{1.5f, 32767.0f}, std::pair{-0.2f, -6553.4f}}) {
        Draw(PII, RASTER_TEXTURE | RASTER_GOURAUDMONO, {{0, 0}, {10, 0}, {0, 10}}, b);
        EXPECT_FLOAT_EQ(g_RasterVertices[2].b, expected) << b;
        EXPECT_FLOAT_EQ(g_RasterVertices[2].x, 0.5f);
    }
}

// Distance from (p_X, p_Y) to the line through A and B.
double DistanceToLine(double p_X, double p_Y, Point p_A, Point p_B) {
    const double dx = p_B.x - p_A.x, dy = p_B.y - p_A.y;
    const double length = std::hypot(dx, dy);
    // Coincident endpoints fall back to the distance from A.
    if (length == 0) return std::hypot(p_X - p_A.x, p_Y - p_A.y);
    return std::fabs((p_X - p_A.x) * dy - (p_Y - p_A.y) * dx) / length;
}

TEST_F(TunedWalk, RandomFansCoverWhatThePortableWalkCovers) {
    std::mt19937 random(35);
    std::uniform_real_distribution<float> centre(100, 600), radius(5, 150), jitter(0, 0.99f);
    int compared = 0;
    for (int trial = 0; trial < 120; ++trial) {
        // A convex fan whose vertices lie on distinct rows, so that no sliver arises.
        const int count = 3 + trial % 5;
        const float cx = centre(random), cy = centre(random), r = radius(random);
        std::vector<Point> fan;
        std::vector<int> used;
        for (int k = 0; k < count; ++k) {
            // Each vertex stays within its own sector of the circle, so the fan stays convex and
            // in order.
            const double angle = 2 * 3.14159265358979 * (k + jitter(random) * 0.8) / count;
            Point p{cx + r * static_cast<float>(std::cos(angle)),
                    cy + r * static_cast<float>(std::sin(angle))};
            const int row = static_cast<int>(p.y + 0.5f);
            // A vertex whose rounded row repeats an earlier one is dropped, and fans left with
            // fewer than 3 vertices are skipped.
            if (std::find(used.begin(), used.end(), row) != used.end()) continue;
            used.push_back(row);
            fan.push_back(p);
        }
        if (fan.size() < 3) continue;
        const auto tuned = Tuned(fan), portable = Portable(fan);
        std::map<int, std::pair<std::vector<int>, std::vector<int>>> coverage;
        const auto mark = [&coverage](const std::map<int, std::vector<std::pair<int, int>>>& p_Rows,
                                      bool p_Tuned) {
            for (const auto& [row, spans] : p_Rows) {
                auto& [a, b] = coverage[row];
                // Each covered row gets a count per column for each walk: a for the tuned walk, b
                // for the portable one.
                a.resize(Side), b.resize(Side);
                for (const auto& [x0, x1] : spans)
                    for (int x = x0; x < x1; ++x)
                        ++(p_Tuned ? a : b)[static_cast<std::size_t>(x)];
            }
        };
        mark(tuned, true);
        mark(portable, false);
        for (const auto& [row, counts] : coverage)
            for (int x = 0; x < Side; ++x) {
                const int a = counts.first[static_cast<std::size_t>(x)],
                          b = counts.second[static_cast<std::size_t>(x)];
                if (a == 0 && b == 0) continue;
                ++compared;
                // The tuned walk must never hand out the same pixel twice.
                EXPECT_LE(a, 1) << "pixel drawn twice at " << x << ", " << row;
                if (a == b) continue;
                double nearest = 1e9;
                // The pairs with fan[0] and the consecutive pairs include every outer edge of the
                // fan, among them the closing edge from the last vertex back to fan[0].
                for (std::size_t k = 1; k < fan.size(); ++k)
                    for (auto [p, q] : {std::pair{fan[0], fan[k]}, std::pair{fan[k - 1], fan[k]}})
                        nearest = std::min(nearest, DistanceToLine(x + 0.5, row + 0.5, p, q));
                // A pixel the walks disagree on must have its centre within 1e-3 of an edge line.
                EXPECT_LT(nearest, 1e-3) << "trial " << trial << " pixel " << x << ", " << row;
            }
    }
    // Requiring over 5000 compared pixels keeps the trials from passing by drawing little.
    EXPECT_GT(compared, 5000);
}

} // namespace
