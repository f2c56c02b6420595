// The K6-3D set-ups and edge walkers: rows and columns covered against the portable family, the
// clip cases, the hand-over between a triangle's parts, vertex preparation and depth.
#include "raster/k63d/k63d.h"

#include "framework/bitmap.h"
#include "raster/portable/portable.h"
#include "raster/rasterizer.h"
#include "raster/texture8.h"
#include "raster_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Passing this to SetCpuKind makes Select choose K6-3D records, while 0 makes it choose the
// portable family, as the tests check through g_RasterKind.
constexpr std::uint32_t K63DFeatures = 0x80800001;
constexpr int Width = 640, Height = 480;

struct Point {
    float x, y;
};

// One recorded span: a row and the half-open pixel range [x0, x1).
struct Span {
    int row, x0, x1;
    bool operator==(const Span&) const = default;
};
std::ostream& operator<<(std::ostream& p_Out, const Span& s) {
    return p_Out << "{" << s.row << ", " << s.x0 << ", " << s.x1 << "}";
}

// These are globals because the span routines are plain functions with no context. g_Counts holds
// one counter per destination pixel, row-major, counting how many spans covered that pixel.
std::vector<Span> g_Spans;
std::vector<std::uint8_t> g_Counts;

// Record(10, 100, 103) adds the span and raises the counters of pixels 100, 101 and 102 of row 10.
// The spans are expected to lie inside the destination.
void Record(int p_Row, int p_X0, int p_X1) {
    g_Spans.push_back({p_Row, p_X0, p_X1});
    for (int x = p_X0; x < p_X1; ++x)
        ++g_Counts[static_cast<std::size_t>(p_Row) * Width + x];
}
// The K6-3D span signature passes the x range as arguments. The row is derived from the row
// address's offset from the first pixel divided by the pitch, and the edge records are ignored.
void RecordK63D(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord&, RasterEdgeRecord&) {
    Record(static_cast<int>((g_RasterDestRowAddr - g_RasterDestPixels) / g_RasterDestPitch), p_X0, p_X1);
}
// Portable spans take no arguments, so the row and the x range come from globals.
void RecordPortable() {
    Record(static_cast<int>((g_RasterDestRow - g_RasterDestPixels) / g_RasterDestPitch), g_RasterSpanX0,
           g_RasterSpanX1);
}

class K63DSetup : public ::testing::Test {
protected:
    CMemorySurface destination{Width, Height, Format(PIXFMT_R5G6B5)};
    CMemorySurface zbuffer{Width, Height, Format(PIXFMT_Z32)};
    CMemorySurface texture{64, 64, Format(PIXFMT_R5G6B5)};
    CRasterizer context;

    // Every test starts bound to the K6-3D family with a full-screen clip. The tests that need
    // another clip call Bind again.
    void SetUp() override { Bind(K63DFeatures, CPixelRect(0, 0, Width - 1, Height - 1)); }

    // Init comes first and Begin comes last, after every setter. The depth test calls Begin again
    // after swapping the z-buffer.
    void Bind(std::uint32_t p_Features, const CPixelRect& p_Clip) {
        context.Init();
        context.SetCpuKind(p_Features);
        context.SetDestination(&destination);
        context.SetZBuffer(&zbuffer);
        context.SetTexture(&texture);
        context.SetClipRect(p_Clip);
        context.Begin();
    }

    // Draws the polygon through the record chosen for the caps, spans recorded instead of drawn.
    std::vector<Span> Spans(std::uint32_t p_Caps, std::initializer_list<Point> p_Points, float p_B = 0.5f) {
        // g_RasterSpan is replaced only after Select has chosen a record, so the recorder receives
        // the rows. The two families need different recorders because their span signatures
        // differ.
        context.Select(p_Caps);
        // The low byte of g_RasterKind names the family of the selected record.
        const bool k63d = (g_RasterKind & 0xFF) == RASTER_CPU_K63D;
        g_RasterSpan = k63d ? AsRasterRoutine(&RecordK63D) : &RecordPortable;
        g_Spans.clear();
        // Cleared on every draw, so the counts belong to this polygon only.
        g_Counts.assign(std::size_t{Width} * Height, 0);
        RasterVertexBuffer_Clear();
        for (const Point& p : p_Points) {
            // Only x and y vary. p_B lands in the field that the intensity test reads as b.
            RasterVertex* vertex = RasterVertexBuffer_Next();
            *vertex = RasterVertex{p.x, p.y, 0.5f, 0.25f, 0.25f, 0.5f, 0.5f, p_B, 1.0f};
        }
        g_RasterSetup();
        return g_Spans;
    }
};

// The horizontal distance from a pixel centre to the nearest edge of the fan's triangles, in the
// caller's coordinates.
double DistanceToEdges(const std::vector<Point>& p_Polygon, int p_X, int p_Row) {
    // Pixel centres lie half a pixel inside the integer grid.
    const double cx = p_X + 0.5, cy = p_Row + 0.5;
    double best = 1e9;
    // The polygon is split as a fan into triangles (0, i-1, i).
    for (std::size_t i = 2; i < p_Polygon.size(); ++i) {
        const Point t[3] = {p_Polygon[0], p_Polygon[i - 1], p_Polygon[i]};
        for (int e = 0; e < 3; ++e) {
            const Point& a = t[e];
            const Point& b = t[(e + 1) % 3];
            // A horizontal edge has no single x for a row, so it is skipped.
            if (a.y == b.y) continue;
            // f is the centre row's position along the edge. The 0.01 slack lets a centre level
            // with an endpoint still count. For example, for the edge (0,0)-(10,10) and the centre
            // (3.5, 5.5), f is 0.55, the edge x is 5.5 and the distance is 2.
            const double f = (cy - a.y) / (static_cast<double>(b.y) - a.y);
            if (f < -0.01 || f > 1.01) continue;
            best = std::min(best, std::fabs(a.x + f * (static_cast<double>(b.x) - a.x) - cx));
        }
    }
    return best;
}

// Expectations from the cases: the square from y 2.5 to 5.5 draws rows 3 to 5. The centre 2.5 of
// row 2, on its top edge, is left out, and the centre 5.5 of row 5, on its bottom edge, is drawn.
// The top at 478.6 draws row 479, whose centre 479.5 is below it. At 479.6 that centre is above
// the top and row 480 is past the clip, so nothing is drawn.
TEST_F(K63DSetup, RowsDrawnAtTheClipAndOnRowCentres) {
    const struct {
        const char* what;
        CPixelRect clip;
        std::initializer_list<Point> triangle;
        int firstRow, lastRow; // -1: nothing drawn
    } cases[] = {
        {"three vertices on one row",
         CPixelRect(0, 0, 639, 479),
         {{10, 5.1f}, {300, 5.3f}, {50, 5.4f}},
         -1,
         -1},
        {"top on the last clip row",
         CPixelRect(0, 0, 639, 479),
         {{10, 478.6f}, {40, 478.6f}, {20, 500}},
         479,
         479},
        {"top on the clip end", CPixelRect(0, 0, 639, 479), {{10, 479.6f}, {40, 479.6f}, {20, 500}}, -1, -1},
        {"bottom on the clip top", CPixelRect(0, 100, 639, 479), {{10, 10}, {40, 10}, {20, 99.6f}}, -1, -1},
        {"top 2.5 to bottom 5.5",
         CPixelRect(0, 0, 639, 479),
         {{10, 2.5f}, {30, 2.5f}, {30, 5.5f}, {10, 5.5f}},
         3,
         5},
        {"upper part above the clip",
         CPixelRect(0, 100, 639, 249),
         {{100, 10}, {10, 80}, {200, 300}},
         100,
         249},
        {"middle clamped to the clip end",
         CPixelRect(0, 50, 639, 149),
         {{100, 10}, {10, 200}, {200, 300}},
         50,
         149},
        {"middle on the clip end",
         CPixelRect(0, 50, 639, 199),
         {{100, 10}, {10, 200.2f}, {200, 300}},
         50,
         199},
    };
    for (const auto& c : cases) {
        // The clip differs from case to case, so the context is rebound for each case.
        Bind(K63DFeatures, c.clip);
        const auto spans = Spans(RASTER_TEXTURE, c.triangle);
        if (c.firstRow < 0) {
            EXPECT_TRUE(spans.empty()) << c.what;
            continue;
        }
        // ASSERT returns from the whole test, so an empty result stops the remaining cases too.
        ASSERT_FALSE(spans.empty()) << c.what;
        int first = Height, last = -1;
        std::vector<bool> rows(Height);
        for (const Span& span : spans) {
            first = std::min(first, span.row);
            last = std::max(last, span.row);
            rows[static_cast<std::size_t>(span.row)] = true;
            EXPECT_GE(span.x0, c.clip.left) << c.what;
            // x1 is exclusive, so it may equal clip.right + 1.
            EXPECT_LE(span.x1, c.clip.right + 1) << c.what;
        }
        EXPECT_EQ(first, c.firstRow) << c.what;
        EXPECT_EQ(last, c.lastRow) << c.what;
        for (int row = c.firstRow; row <= c.lastRow; ++row)
            EXPECT_TRUE(rows[static_cast<std::size_t>(row)]) << c.what << " row " << row;
        // The pixels of the portable family, but for centres on an edge.
        const std::vector<std::uint8_t> ours = g_Counts;
        Bind(0, c.clip);
        Spans(RASTER_TEXTURE, c.triangle);
        const std::vector<Point> polygon(c.triangle);
        for (int row = 0; row < Height; ++row)
            for (int x = 0; x < Width; ++x) {
                const std::size_t at = static_cast<std::size_t>(row) * Width + x;
                if (ours[at] != g_Counts[at]) {
                    // Pixels may differ only where a centre lies on an edge, within 1e-4, where
                    // the two families can break the tie differently.
                    EXPECT_LT(DistanceToEdges(polygon, x, row), 1e-4) << c.what << " at " << x << "," << row;
                }
            }
    }
}

TEST_F(K63DSetup, LeftAndRightClipBounds) {
    Bind(K63DFeatures, CPixelRect(100, 0, 400, 479));
    const auto spans = Spans(RASTER_TEXTURE, {{80.3f, 10}, {700.9f, 10}, {300, 20}});
    ASSERT_FALSE(spans.empty());
    // The top row is cut from 80.3..700.9 down to [100, 401), the end being right + 1.
    EXPECT_EQ(spans.front(), (Span{10, 100, 401}));
    for (const Span& s : spans) {
        EXPECT_GE(s.x0, 100);
        EXPECT_LE(s.x1, 401);
    }
}

TEST_F(K63DSetup, IntensityClampedFromAboveOnly) {
    // SetUp already bound K6-3D, so only the caps are chosen here.
    context.Select(RASTER_TEXTURE | RASTER_GOURAUDMONO);
    g_RasterSpan = AsRasterRoutine(&RecordK63D);
    g_Counts.assign(std::size_t{Width} * Height, 0);
    RasterVertexBuffer_Clear();
    const float bs[] = {1.5f, -0.2f, 0.5f, 0.25f};
    const Point points[] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    for (int i = 0; i < 4; ++i)
        *RasterVertexBuffer_Next() =
            RasterVertex{points[i].x, points[i].y, 0.5f, 0.5f, 0.5f, 0.7f, 0.7f, bs[i], 0.7f};
    g_RasterSetup();
    // 1.5 × 32767 would be 49150.5, so it is clamped to 32767.
    EXPECT_EQ(g_RasterVertices[0].b, 32767.0f);
    // -0.2 × 32767 = -6553.4 is kept, because only the upper bound is clamped.
    EXPECT_FLOAT_EQ(g_RasterVertices[1].b, -6553.4f);
    EXPECT_EQ(g_RasterVertices[2].b, 0.5f * 32767.0f);
    // Each vertex prepared once though two triangles share vertices 0 and 2; r, g, a untouched.
    for (int i = 0; i < 4; ++i) {
        // Vertices 0 and 2 belong to both triangles. Preparing them twice would shift them by a
        // whole pixel instead of half a pixel.
        EXPECT_EQ(g_RasterVertices[i].x, points[i].x + 0.5f) << i;
        EXPECT_EQ(g_RasterVertices[i].y, points[i].y + 0.5f) << i;
        EXPECT_EQ(g_RasterVertices[i].r, 0.7f) << i;
        EXPECT_EQ(g_RasterVertices[i].a, 0.7f) << i;
        EXPECT_EQ(g_RasterVertices[i].w, 0.5f) << i; // affine without z-buffer: unscaled
    }
}

TEST_F(K63DSetup, FewerThanThreeVerticesOrAnEmptyClipDrawNothing) {
    EXPECT_TRUE(Spans(RASTER_TEXTURE, {{10, 10}, {50, 80}}).empty());
    // A reversed clip (bottom above top) would give parts without rows.
    Bind(K63DFeatures, CPixelRect(0, 200, 639, 100));
    // The clip's bottom is above its top, and no span is expected.
    EXPECT_TRUE(Spans(RASTER_TEXTURE, {{10, 10}, {500, 150}, {50, 400}}).empty());
}

TEST_F(K63DSetup, RandomFansCoverWhatThePortableFamilyCovers) {
    // The fixed seed makes the 150 polygons the same on every run.
    std::mt19937 random(216);
    const auto uniform = [&](double p_Low, double p_High) {
        return std::uniform_real_distribution<double>(p_Low, p_High)(random);
    };
    int differing = 0, compared = 0;
    for (int polygon = 0; polygon < 150; ++polygon) {
        // A convex polygon: corners around an ellipse, some far outside the destination.
        const double cx = uniform(-100, 740), cy = uniform(-100, 580);
        const double rx = uniform(5, 600), ry = uniform(5, 500);
        // Three to ten corners.
        const int corners = 3 + static_cast<int>(random() % 8);
        std::vector<double> angles;
        for (int i = 0; i < corners; ++i)
            angles.push_back(uniform(0, 2 * 3.14159265358979));
        // Sorted angles put the corners in order around the ellipse, so the fan is convex and does
        // not cross itself.
        std::sort(angles.begin(), angles.end());
        std::vector<Point> points;
        for (double a : angles)
            points.push_back(
                {static_cast<float>(cx + rx * std::cos(a)), static_cast<float>(cy + ry * std::sin(a))});
        // Rebinds for the chosen family and returns a copy of g_Counts, so the two draws do not
        // overwrite each other's result.
        const auto draw = [&](std::uint32_t p_Features) {
            Bind(p_Features, CPixelRect(0, 0, Width - 1, Height - 1));
            context.Select(RASTER_TEXTURE | RASTER_DEPTH | RASTER_ZBUFFER);
            g_RasterSpan = p_Features != 0 ? AsRasterRoutine(&RecordK63D) : &RecordPortable;
            g_Counts.assign(std::size_t{Width} * Height, 0);
            RasterVertexBuffer_Clear();
            for (const Point& p : points)
                *RasterVertexBuffer_Next() = RasterVertex{p.x, p.y, 0.5f, 0.5f, 0.5f, 1, 1, 1, 1};
            g_RasterSetup();
            return g_Counts;
        };
        const std::vector<std::uint8_t> ours = draw(K63DFeatures), theirs = draw(0);
        for (int row = 0; row < Height; ++row)
            for (int x = 0; x < Width; ++x) {
                const std::size_t at = static_cast<std::size_t>(row) * Width + x;
                // Triangles sharing an edge write its pixels once.
                if (ours[at] > 1) {
                    // Returns at the first doubly written pixel, so one bad polygon does not flood
                    // the output.
                    ADD_FAILURE() << polygon << " writes " << x << "," << row << " twice";
                    return;
                }
                // compared sums the portable coverage, the base for the ratio checked at the end.
                compared += theirs[at];
                if (ours[at] == theirs[at]) continue;
                ++differing;
                EXPECT_LT(DistanceToEdges(points, x, row), 0.125)
                    << polygon << " at " << x << "," << row << " ours " << int{ours[at]} << " theirs "
                    << int{theirs[at]};
            }
    }
    // Many polygons lie largely off-screen, so this guards against a comparison that covers too
    // few pixels to mean anything.
    EXPECT_GT(compared, 1000000);
    // Fewer than one differing pixel in a thousand covered pixels.
    EXPECT_LT(differing, compared / 1000);
}

TEST_F(K63DSetup, DepthAgreesWithThePortableFamily) {
    // 20 random triangles with depths from 0.05 to 0.95. Each family draws into its own Z32
    // buffer, and depths must agree within 1 << 19 = 524288.
    std::mt19937 random(2190);
    const auto uniform = [&](float p_Low, float p_High) {
        return std::uniform_real_distribution<float>(p_Low, p_High)(random);
    };
    CMemorySurface portableZ(Width, Height, Format(PIXFMT_Z32));
    int compared = 0;
    for (int trial = 0; trial < 20; ++trial) {
        RasterVertex triangle[3];
        for (RasterVertex& v : triangle)
            v = RasterVertex{uniform(-50, 690),
                             uniform(-50, 530),
                             uniform(0.05f, 0.95f),
                             uniform(0, 1),
                             uniform(0, 1),
                             1,
                             1,
                             1,
                             1};
        for (bool k63d : {true, false}) {
            if (!k63d) context.SetZBuffer(&portableZ);
            Bind(k63d ? K63DFeatures : 0, CPixelRect(0, 0, Width - 1, Height - 1));
            // Bind binds the fixture's zbuffer, so the portable run swaps in portableZ and calls
            // Begin again.
            if (!k63d) {
                context.SetZBuffer(&portableZ);
                context.Begin();
            }
            // Both buffers start at zero, so a zero marks a pixel the triangle did not write, and
            // such pixels are skipped below.
            std::memset((k63d ? zbuffer : portableZ).m_Pixels, 0, std::size_t{Width} * Height * 4);
            context.Select(RASTER_TEXTURE | RASTER_DEPTH | RASTER_ZBUFFER);
            RasterVertexBuffer_Clear();
            for (const RasterVertex& v : triangle)
                *RasterVertexBuffer_Next() = v;
            g_RasterSetup();
        }
        const auto* ours = reinterpret_cast<const std::uint32_t*>(zbuffer.m_Pixels);
        const auto* theirs = reinterpret_cast<const std::uint32_t*>(portableZ.m_Pixels);
        for (std::size_t i = 0; i < std::size_t{Width} * Height; ++i) {
            if (ours[i] == 0 || theirs[i] == 0) continue;
            ++compared;
            ASSERT_LE(std::abs(static_cast<std::int64_t>(ours[i]) - static_cast<std::int64_t>(theirs[i])),
                      1 << 19)
                << trial << " pixel " << i;
        }
        context.SetZBuffer(&zbuffer);
    }
    EXPECT_GT(compared, 100000);
}

TEST_F(K63DSetup, TheShadowWalkerStepsItsRowValuesAtEveryRowAndHandOver) {
    // The shadow row values must belong to the row being drawn, through both parts.
    CMemorySurface shadowDest(Width, Height, Format(PIXFMT_A4R4G4B4));
    CMemorySurface depthImage(16, 16, Format(PIXFMT_Z16));
    context.SetDestination(&shadowDest);
    context.SetTexture(&depthImage);
    context.Begin();
    std::memset(g_RasterShadowMatrix, 0, sizeof g_RasterShadowMatrix);
    g_RasterShadowMatrix[0][0] = 1.0f;
    g_RasterShadowMatrix[0][2] = 2.0f;
    g_RasterShadowMatrix[0][3] = 3.0f;
    g_RasterShadowMatrix[2][2] = 5.0f;
    context.Select(RASTER_SHADOW | RASTER_FLAT | RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZI32 |
                   RASTER_DEPTHTEX16);
    ASSERT_STREQ(g_RasterName, "ShadowFlatK63D");
    // These are static so the lambda needs no capture, which is what lets it convert to a plain
    // routine for AsRasterRoutine.
    static int s_Mismatches, s_Rows;
    s_Mismatches = s_Rows = 0;
    g_RasterSpan = AsRasterRoutine([](std::int32_t, std::int32_t, RasterEdgeRecord&, RasterEdgeRecord&) {
        const auto row = static_cast<float>((g_RasterDestRowAddr - g_RasterDestPixels) / g_RasterDestPitch);
        ++s_Rows;
        if (g_RasterShadowRowW != row || g_RasterShadowRowS != 2 * row + 5 || g_RasterShadowRowT != 3 * row ||
            g_RasterZRowAddr - g_RasterZPixels != (g_RasterDestRowAddr - g_RasterDestPixels) * 2)
            ++s_Mismatches;
    });
    // Middle vertex on the left (the lower edge takes over the left) and on the right.
    for (const auto& triangle : {std::initializer_list<Point>{{100, 10}, {10, 80}, {200, 300}},
                                 std::initializer_list<Point>{{100, 10}, {300, 80}, {20, 300}}}) {
        RasterVertexBuffer_Clear();
        for (const Point& p : triangle)
            *RasterVertexBuffer_Next() = RasterVertex{p.x, p.y, 0.5f, 0, 0, 0, 0, 0, 0};
        g_RasterSetup();
    }
    // Each triangle spans rows 10 to 300, so more than 560 rows show that both parts of both
    // triangles were walked.
    EXPECT_GT(s_Rows, 2 * 280);
    EXPECT_EQ(s_Mismatches, 0);
}

} // namespace

namespace {

// Counts the K6-3D records, 139 in all, and requires each one to have set-up, edge and span
// routines. It then checks that textured, z-buffered caps reach a K6-3D record on each destination
// layout.
TEST(K63DCatalog, EveryRecordHasItsRoutinesAndTheClassReachesThem) {
    int records = 0;
    for (const RasterCatalogEntry& entry : g_RasterCatalog) {
        if ((entry.kind & 0xFF) != RASTER_CPU_K63D) continue;
        ++records;
        EXPECT_NE(entry.setup, nullptr) << entry.name;
        EXPECT_NE(entry.edge, nullptr) << entry.name;
        EXPECT_NE(entry.span, nullptr) << entry.name;
    }
    EXPECT_EQ(records, 139);

    // Textured z-buffered caps select a K6-3D record on each layout.
    CMemorySurface texture16(8, 8, Format(PIXFMT_R5G6B5)), texture32(8, 8, Format(PIXFMT_A8R8G8B8));
    CMemorySurface zbuffer(8, 8, Format(PIXFMT_Z32));
    for (PixelFormatId layout : {PIXFMT_R5G6B5, PIXFMT_R5G5B5, PIXFMT_R8G8B8, PIXFMT_X8R8G8B8}) {
        CMemorySurface destination(8, 8, Format(layout));
        // R8G8B8 and X8R8G8B8 are the deep layouts. They get a 32-bit texture, only the first
        // caps, and RASTER_TEXEL32 added.
        const bool deep = Format(layout).m_BitsPerPixel > 16;
        CRasterizer context;
        context.Init();
        context.SetCpuKind(K63DFeatures);
        context.SetDestination(&destination);
        context.SetZBuffer(&zbuffer);
        context.SetTexture(deep ? &texture32 : &texture16);
        for (std::uint32_t caps : {0xEu, 0x1010000Eu}) {
            if (deep && caps != 0xE) continue;
            context.Select(deep ? caps | RASTER_TEXEL32 : caps);
            EXPECT_EQ(g_RasterKind & 0xFF, RASTER_CPU_K63D) << g_RasterName;
            // Deep layouts expect a name containing "AsmK63D"; 16-bit layouts expect one
            // containing "1516K63D".
            EXPECT_NE(std::string(g_RasterName).find(deep ? "AsmK63D" : "1516K63D"), std::string::npos)
                << g_RasterName;
        }
    }
}

TEST(K63DCatalog, AnEightBitTextureIsDrawnWithItsPaletteBlockBeforeTheTexels) {
    // These spans read the palette in the 17920 bytes before the first texel; the chooser's
    // refusal of a palette bound elsewhere is shared with the other tuned families.
    CMemorySurface destination(8, 8, Format(PIXFMT_R5G6B5));
    CRasterTexture8 block(16, 16, Format(PIXFMT_R5G6B5));
    CRasterizer context;
    context.Init();
    context.SetCpuKind(K63DFeatures);
    context.SetDestination(&destination);
    context.SetTexture(&block.Texture());
    // The texture and the palette come from the same block, which is the layout these spans read.
    context.SetPalette(&block.Palette());
    context.Select(RASTER_TEXTURE | RASTER_TEXEL8);
    EXPECT_STREQ(g_RasterName, "Texture8Linear1516K63D");
    context.Select(RASTER_TEXTURE | RASTER_TEXEL8 | RASTER_GOURAUDMONO | RASTER_VARTRANSPARENCY);
    EXPECT_STREQ(g_RasterName, "Texture8LinearVarTransparencyGouraudmono1516K63D");
}

} // namespace

namespace {

TEST_F(K63DSetup, TexturedFansDrawThePortablePixels) {
    // A checker of 4 x 4 texel squares over a 64 x 64 texture, every texel its own colour, drawn
    // as a rotated, repeated quad with the material binder's caps at 16 bits and with
    // perspective; the two families agree but for pixels on an edge or a texel boundary.
    auto* texels = reinterpret_cast<std::uint16_t*>(texture.m_Pixels);
    // Texel (5,2), for example, is at 5/4 + 2/4 = 1, odd, so its value is 0xF800 + 7. Every value
    // is nonzero, so a zero pixel below is one that nothing drew.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            texels[y * 64 + x] =
                static_cast<std::uint16_t>(((x / 4 + y / 4) % 2 != 0 ? 0xF800 : 0x07FF) + x + y);
    const RasterVertex quad[4] = {{100, 40, 0.8f, 0, 0, 1, 1, 1, 1},
                                  {560, 90, 0.5f, 3, 0, 1, 1, 1, 1},
                                  {500, 440, 0.3f, 3, 3, 1, 1, 1, 1},
                                  {60, 380, 0.6f, 0, 3, 1, 1, 1, 1}};
    // Both the z-buffered and the fast-perspective caps are drawn by each family, and the results
    // are compared.
    for (std::uint32_t caps : {RASTER_TEXTURE | RASTER_DEPTH | RASTER_ZBUFFER,
                               RASTER_TEXTURE | RASTER_DEPTH | RASTER_FASTPERSPECTIVE}) {
        std::vector<std::uint16_t> frames[2];
        for (int family = 0; family < 2; ++family) {
            Bind(family == 0 ? K63DFeatures : 0, CPixelRect(0, 0, Width - 1, Height - 1));
            // The destination and the z-buffer are cleared for each family, so the two frames
            // start alike.
            std::memset(destination.m_Pixels, 0, std::size_t{Width} * Height * 2);
            std::memset(zbuffer.m_Pixels, 0, std::size_t{Width} * Height * 4);
            context.Select(caps);
            // The portable family reports the C kind.
            EXPECT_EQ(g_RasterKind & 0xFF, family == 0 ? RASTER_CPU_K63D : RASTER_CPU_C) << g_RasterName;
            RasterVertexBuffer_Clear();
            for (const RasterVertex& v : quad)
                *RasterVertexBuffer_Next() = v;
            g_RasterSetup();
            const auto* pixels = reinterpret_cast<const std::uint16_t*>(destination.m_Pixels);
            frames[family].assign(pixels, pixels + std::size_t{Width} * Height);
        }
        int drawn = 0, differing = 0;
        for (std::size_t i = 0; i < frames[0].size(); ++i) {
            // Drawn pixels are counted on the portable frame.
            drawn += frames[1][i] != 0;
            differing += frames[0][i] != frames[1][i];
        }
        // More than 150000 drawn pixels keeps the ratio below meaningful.
        EXPECT_GT(drawn, 150000) << caps;
        // Perspective: estimated reciprocals and the last segment ending on its own pixel move
        // a few more texel boundaries.
        EXPECT_LT(differing, drawn / ((caps & RASTER_FASTPERSPECTIVE) != 0 ? 30 : 100)) << caps;
    }
}

} // namespace
