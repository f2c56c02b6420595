// The portable set-up and edge walker: rows and columns covered, presteps, fans, bad input.
#include "raster/portable/portable.h"

#include "framework/bitmap.h"
#include "raster/rasterizer.h"
#include "raster_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Tests the portable triangle set-up and edge walker by swapping the span routine for RecordSpan
// and the edge routine for CountingEdgeWalk. RecordSpan logs each span and counts every pixel it
// covers in g_Counts; CountingEdgeWalk counts triangles before running EdgeWalkC. The fixture
// selects the flat mode on a 640 x 480 destination and installs both hooks after Select, which
// sets its own routines. Draw fills the vertex buffer and calls g_RasterSetup directly. The
// recorded rows and counts are then checked against expected spans, a double-precision coverage
// model, triangle counts, prepared vertex values and, for rejected state, the log.
struct Span {
    int row, x0, x1;
    float leftZ; // the left edge's value at this row's centre
    // Compares only the row and the span bounds; leftZ is ignored, so expected spans can leave it
    // 0.
    bool operator==(const Span& p_Other) const {
        return row == p_Other.row && x0 == p_Other.x0 && x1 == p_Other.x1;
    }
};

// Spans in the order the set-up emitted them; cleared by SetUp.
std::vector<Span> g_Spans;
std::vector<std::uint8_t> g_Counts; // one per pixel of the 640 x 480 destination
// Number of triangles passed to the edge walker; reset by SetUp and per random polygon.
int g_Triangles = 0;

// Recovers the row from the destination row pointer's byte offset divided by the pitch. It counts
// pixels from x0 up to but not including x1, so a pixel covered twice shows a count of 2.
void RecordSpan() {
    const int row = static_cast<int>((g_RasterDestRow - g_RasterDestPixels) / g_RasterDestPitch);
    g_Spans.push_back({row, g_RasterSpanX0, g_RasterSpanX1, g_RasterSpanEdge->z});
    for (int x = g_RasterSpanX0; x < g_RasterSpanX1; ++x)
        ++g_Counts[static_cast<std::size_t>(row) * 640 + x];
}

// Installed as g_RasterEdge, so each fan triangle the set-up passes on is counted and then walked
// as usual.
void CountingEdgeWalk() {
    ++g_Triangles;
    EdgeWalkC();
}

struct Point {
    float x, y;
};

class PortableSetup : public ::testing::Test {
protected:
    CMemorySurface destination{640, 480, Format(PIXFMT_R5G6B5)};
    CRasterizer context;

    // Select installs TriangleSetupC together with its own span and edge routines, so the
    // recording hooks must be set after it. The counters are reset because these globals outlive
    // each test.
    void SetUp() override {
        context.Init();
        context.SetCpuKind(0);
        context.SetDestination(&destination);
        context.SetClipRect(CPixelRect(0, 0, 639, 479));
        context.Begin();
        context.Select(RASTER_FLAT);
        ASSERT_EQ(g_RasterSetup, &TriangleSetupC);
        g_RasterSpan = RecordSpan;
        g_RasterEdge = CountingEdgeWalk;
        g_Spans.clear();
        g_Counts.assign(640 * 480, 0);
        g_Triangles = 0;
    }

    // Calls the set-up directly instead of drawing the buffer; every vertex gets w = 0.5.
    static void Draw(std::initializer_list<Point> p_Points) {
        RasterVertexBuffer_Clear();
        for (const Point& p : p_Points) {
            RasterVertex* vertex = RasterVertexBuffer_Next();
            vertex->x = p.x;
            vertex->y = p.y;
            vertex->w = 0.5f;
        }
        g_RasterSetup();
    }

    // Builds expected spans for a run of rows, with leftZ 0 since the comparison ignores it.
    static std::vector<Span> Rows(int p_First, int p_Last, int p_X0, int p_X1) {
        std::vector<Span> spans;
        for (int row = p_First; row <= p_Last; ++row)
            spans.push_back({row, p_X0, p_X1, 0});
        return spans;
    }
};

// A row is drawn when its centre y + 0.5 lies in (top, bottom], and a pixel when its centre x +
// 0.5 lies in (left, right] on that row. For the right triangle, row 10 meets the hypotenuse at x
// = 19.5, giving pixels 10 to 19 (span 10..20), and row 19 meets it at 10.5, giving only pixel 10.
// The half-pixel square starts at row 11 because row 10's centre 10.5 equals its top.
TEST_F(PortableSetup, RowsAndColumnsCovered) {
    // In the clipped cases, "moved to 479" keeps only row 479 of a triangle reaching 489, and "top
    // at 479.6" draws nothing because row 479's centre 479.5 lies above the top. "from -20 to 10"
    // starts at row 0, where the edge from (0,-20) to (30,10) is at x = 20.5, giving span 0..21.
    const struct {
        const char* what;
        std::initializer_list<Point> polygon;
        int firstRow, lastRow; // -1: nothing drawn
        Span first, last;
    } cases[] = {
        {"right triangle", {{10, 10}, {20, 10}, {10, 20}}, 10, 19, {10, 10, 20, 0}, {19, 10, 11, 0}},
        {"half-pixel square",
         {{10.5f, 10.5f}, {20.5f, 10.5f}, {20.5f, 20.5f}, {10.5f, 20.5f}},
         11,
         20,
         {11, 11, 21, 0},
         {20, 11, 21, 0}},
        {"rows 100 to 478",
         {{0, 100.2f}, {300, 100.2f}, {300, 478.7f}, {0, 478.7f}},
         100,
         478,
         {100, 0, 300, 0},
         {478, 0, 300, 0}},
        {"moved to 475", {{10, 475}, {20, 475}, {10, 485}}, 475, 479, {475, 10, 20, 0}, {479, 10, 16, 0}},
        {"moved to 479", {{10, 479}, {20, 479}, {10, 489}}, 479, 479, {479, 10, 20, 0}, {479, 10, 20, 0}},
        {"from 478.6 to 500",
         {{10, 478.6f}, {30, 500}, {10, 500}},
         479,
         479,
         {479, 10, 11, 0},
         {479, 10, 11, 0}},
        {"top at 479.6", {{10, 479.6f}, {30, 500}, {10, 500}}, -1, -1, {}, {}},
        {"from -20 to 10", {{0, -20}, {30, 10}, {0, 10}}, 0, 9, {0, 0, 21, 0}, {9, 0, 30, 0}},
        {"left of the clip", {{-30, 10}, {-20, 10}, {-30, 20}}, -1, -1, {}, {}},
        {"on one row", {{10, 10.0f}, {20, 10.2f}, {30, 10.4f}}, -1, -1, {}, {}},
        {"two vertices", {{10, 10}, {20, 30}}, -1, -1, {}, {}},
    };
    for (const auto& c : cases) {
        g_Counts.assign(640 * 480, 0);
        Draw(c.polygon);
        // Per covered row: its first pixel and the one after its last.
        std::vector<Span> rows;
        for (int row = 0; row < 480; ++row) {
            int first = -1, end = -1;
            for (int x = 0; x < 640; ++x) {
                const int count = g_Counts[static_cast<std::size_t>(row) * 640 + x];
                // No pixel may be drawn twice.
                EXPECT_LE(count, 1) << c.what;
                if (count == 0) continue;
                if (first < 0) first = x;
                end = x + 1;
            }
            if (first >= 0) rows.push_back({row, first, end, 0});
        }
        // A firstRow of -1 marks a case expected to draw nothing.
        if (c.firstRow < 0) {
            EXPECT_TRUE(rows.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.lastRow - c.firstRow + 1)) << c.what;
        EXPECT_EQ(rows.front(), c.first)
            << c.what << " row " << rows.front().row << " " << rows.front().x0 << ".." << rows.front().x1;
        EXPECT_EQ(rows.back(), c.last)
            << c.what << " row " << rows.back().row << " " << rows.back().x0 << ".." << rows.back().x1;
    }
}

// The set-up prepares each vertex once: it adds 0.5 to x and y and scales w by 2^31, even when two
// vertices form no triangle. Five vertices give three fan triangles, yet each x holds its value
// plus 0.5 only, not once per triangle.
TEST_F(PortableSetup, VerticesArePreparedOnceEvenWithoutATriangle) {
    context.SetCpuKind(0);
    Draw({{10, 20}, {30, 40}});
    EXPECT_EQ(g_RasterVertices[0].x, 10.5f);
    EXPECT_EQ(g_RasterVertices[1].y, 40.5f);
    EXPECT_EQ(g_RasterVertices[1].w, 0.5f * 2147483648.0f);

    Draw({{100, 100}, {200, 100}, {250, 200}, {150, 300}, {50, 200}});
    EXPECT_EQ(g_Triangles, 3);
    const float expected[] = {100.5f, 200.5f, 250.5f, 150.5f, 50.5f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g_RasterVertices[i].x, expected[i]) << i;
}

// Row 0's centre 0.5 is 20.5 below the top vertex, so the left edge's depth there is 1 - 20.5 / 30
// = 9.5 / 30 of 2^31, about 680036489. The set-up must prestep the edge to the first clip row
// rather than start at y = -20.
TEST_F(PortableSetup, ValuesArePresteppedToTheFirstClipRow) {
    // Depth falls linearly from 1 at y = -20 to 0 at y = 10 along the left edge.
    CMemorySurface zbuffer(640, 480, Format(PIXFMT_Z32));
    context.SetZBuffer(&zbuffer);
    context.Begin();
    context.Select(RASTER_FLAT | RASTER_DEPTH | RASTER_ZBUFFER);
    ASSERT_STREQ(g_RasterName, "Zi32FlatC");
    // Select installed its own span routine, so the recorder is set again.
    g_RasterSpan = RecordSpan;
    RasterVertexBuffer_Clear();
    const Point points[] = {{0, -20}, {30, 10}, {0, 10}};
    const float depth[] = {1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        RasterVertex* vertex = RasterVertexBuffer_Next();
        vertex->x = points[i].x;
        vertex->y = points[i].y;
        vertex->w = depth[i];
    }
    g_RasterSetup();
    ASSERT_FALSE(g_Spans.empty());
    EXPECT_EQ(g_Spans.front().row, 0);
    EXPECT_NEAR(g_Spans.front().leftZ, (10.0 - 0.5) / 30.0 * 2147483648.0, 300.0);
}

// A convex fan drawn by the set-up covers exactly the pixels a double-precision model of the
// coverage rule gives, each once: edges shared by two triangles are drawn by one of them.
TEST_F(PortableSetup, RandomFansMatchTheCoverageModel) {
    // A fixed seed makes the sixteen polygons repeatable. Polygon 0 uses RASTER_MAX_VERTICES
    // vertices and the others 3 to 22.
    std::mt19937 random(33);
    std::uniform_real_distribution<float> centre(-40.0f, 680.0f), radius(3.0f, 300.0f), unit(0.0f, 1.0f);
    for (int polygon = 0; polygon < 16; ++polygon) {
        const int count = polygon == 0 ? RASTER_MAX_VERTICES : 3 + static_cast<int>(random() % 20);
        std::vector<float> angles(count);
        for (float& angle : angles)
            angle = unit(random) * 6.2831853f;
        // Sorted angles on an ellipse give a convex polygon. Odd polygons are reversed to cover
        // the other winding.
        std::sort(angles.begin(), angles.end());
        const float cx = centre(random), cy = centre(random) * 0.7f, rx = radius(random), ry = radius(random);
        std::vector<Point> points;
        for (float angle : angles)
            points.push_back({cx + rx * std::cos(angle), cy + ry * std::sin(angle)});
        if (polygon % 2 == 1) std::reverse(points.begin(), points.end());

        g_Counts.assign(640 * 480, 0);
        g_Triangles = 0;
        RasterVertexBuffer_Clear();
        for (const Point& p : points) {
            RasterVertex* vertex = RasterVertexBuffer_Next();
            vertex->x = p.x;
            vertex->y = p.y;
        }
        g_RasterSetup();

        int mismatches = 0, drawnInBox = 0, drawnInAll = 0;
        for (std::uint8_t count : g_Counts)
            drawnInAll += count;
        // This is the ellipse's bounding box, widened by 2 and clipped to the destination.
        // drawnInBox equalling drawnInAll shows nothing was drawn outside it.
        const int boxLeft = std::max(0, static_cast<int>(cx - rx) - 2),
                  boxRight = std::min(640, static_cast<int>(cx + rx) + 2);
        const int boxTop = std::max(0, static_cast<int>(cy - ry) - 2),
                  boxBottom = std::min(480, static_cast<int>(cy + ry) + 2);
        for (int py = boxTop; py < boxBottom; ++py) {
            const double sy = py + 0.5;
            for (int px = boxLeft; px < boxRight; ++px) {
                const double sx = px + 0.5;
                int expected = 0;
                bool nearEdge = false;
                // Counts how many fan triangles (0, k-1, k) contain the pixel centre under top < y
                // <= bottom and left < x <= right, in double precision.
                for (int k = 2; k < count; ++k) {
                    const Point corners[3] = {points[0], points[k - 1], points[k]};
                    double top = 1e30, bottom = -1e30, left = 1e30, right = -1e30;
                    for (const Point& p : corners)
                        top = std::min(top, double(p.y)), bottom = std::max(bottom, double(p.y));
                    // Centres within 1e-3 of a triangle's top or bottom, or within 1e-2 of an edge
                    // crossing, are not compared, because float and double rounding may decide
                    // those differently.
                    if (std::fabs(sy - top) < 1e-3 || std::fabs(sy - bottom) < 1e-3) nearEdge = true;
                    if (!(top < sy && sy <= bottom)) continue;
                    for (int e = 0; e < 3; ++e) {
                        const Point& a = corners[e];
                        const Point& b = corners[(e + 1) % 3];
                        // Skips edges that do not span this centre row, and horizontal edges,
                        // which would divide by zero.
                        if ((a.y - sy) * (b.y - sy) > 0 || a.y == b.y) continue;
                        const double x = a.x + (b.x - a.x) * (sy - a.y) / (double(b.y) - a.y);
                        left = std::min(left, x), right = std::max(right, x);
                    }
                    if (std::fabs(sx - left) < 1e-2 || std::fabs(sx - right) < 1e-2) nearEdge = true;
                    if (left < sx && sx <= right) ++expected;
                }
                const int drawn = g_Counts[static_cast<std::size_t>(py) * 640 + px];
                drawnInBox += drawn;
                EXPECT_LE(drawn, 1) << "polygon " << polygon << " pixel " << px << "," << py;
                // The first double-drawn pixel ends the test, avoiding a flood of repeated
                // failures.
                if (drawn > 1) return;
                if (!nearEdge && drawn != expected) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0) << "polygon " << polygon;
        EXPECT_EQ(drawnInBox, drawnInAll) << "polygon " << polygon;
    }
}

// A fan of n vertices gives n - 2 triangles, so 64 vertices must reach the edge walker 62 times.
TEST_F(PortableSetup, AFanOfSixtyFourVerticesDrawsSixtyTwoTriangles) {
    RasterVertexBuffer_Clear();
    for (int i = 0; i < RASTER_MAX_VERTICES; ++i) {
        RasterVertex* vertex = RasterVertexBuffer_Next();
        const float angle = static_cast<float>(i) * 6.2831853f / RASTER_MAX_VERTICES;
        vertex->x = 320.0f + 200.0f * std::cos(angle);
        vertex->y = 240.0f + 200.0f * std::sin(angle);
    }
    g_RasterSetup();
    EXPECT_EQ(g_Triangles, 62);
}

// Each case adds a valid triangle and then spoils the state. The set-up must emit no span and
// leave the vertices unprepared (x stays 10 rather than 10.5). Where logged is given, the log must
// contain it.
TEST_F(PortableSetup, BadStateDrawsNothing) {
    const struct {
        const char* what;
        void (*spoil)(CRasterizer&, CBitmap&);
        const char* logged;
    } cases[] = {
        {"vertex end inside a vertex",
         [](CRasterizer&, CBitmap&) {
             // Moves the end by 4 bytes, so it no longer falls on a vertex boundary.
             g_RasterVertexEnd =
                 reinterpret_cast<RasterVertex*>(reinterpret_cast<char*>(g_RasterVertexEnd) + 4);
         },
         "not a vertex"},
        {"vertex end past the buffer",
         [](CRasterizer&, CBitmap&) {
             // One vertex past the buffer's end, made from the address: pointer arithmetic may
             // not go beyond one past the end.
             g_RasterVertexEnd = reinterpret_cast<RasterVertex*>(
                 reinterpret_cast<std::uintptr_t>(g_RasterVertices + RASTER_MAX_VERTICES) +
                 sizeof(RasterVertex));
         },
         nullptr}, // logged once, by the case above
        {"reversed clip", [](CRasterizer& c, CBitmap&) { c.SetClipRect(CPixelRect(0, 100, 639, 50)); },
         "reversed"},
        {"clip larger than the destination at Begin",
         [](CRasterizer& c, CBitmap&) {
             // A bottom of 480 is one row past the 480-row destination; Begin is where the clip is
             // compared with it.
             c.SetClipRect(CPixelRect(0, 0, 639, 480));
             c.Begin();
         },
         "destination"},
        {"z-buffered mode with a z-buffer too small at Begin",
         [](CRasterizer& c, CBitmap&) {
             // Static, so the z-buffer outlives the lambda and is still set when the set-up runs.
             static CMemorySurface small(320, 240, Format(PIXFMT_Z32));
             c.SetZBuffer(&small);
             c.Begin();
             c.Select(RASTER_FLAT | RASTER_DEPTH | RASTER_ZBUFFER);
             // Select replaced the span routine, so the recorder is installed again.
             g_RasterSpan = RecordSpan;
         },
         "z-buffer"},
    };
    for (const auto& c : cases) {
        SetUp();
        // Clear also undoes the previous case's spoiled vertex end.
        RasterVertexBuffer_Clear();
        for (const Point& p : {Point{10, 10}, Point{200, 20}, Point{30, 200}}) {
            RasterVertex* vertex = RasterVertexBuffer_Next();
            vertex->x = p.x;
            vertex->y = p.y;
        }
        c.spoil(context, destination);
        // Created before the set-up runs, so it captures what the set-up logs.
        CapturedLog log;
        g_RasterSetup();
        EXPECT_TRUE(g_Spans.empty()) << c.what;
        EXPECT_EQ(g_RasterVertices[0].x, 10.0f) << c.what;
        if (c.logged != nullptr) {
            EXPECT_NE(CapturedLog::Text().find(c.logged), std::string::npos)
                << c.what << ": " << CapturedLog::Text();
        }
    }
}

} // namespace
