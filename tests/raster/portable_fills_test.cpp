// The portable flat, z-only, shadow and wireframe routines.
#include "raster/portable/portable.h"

#include "framework/bitmap.h"
#include "framework/draw2d.h"
#include "raster/rasterizer.h"
#include "raster_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Tests the portable span routines that a CRasterizer context selects: a flat fill written through
// the span globals directly, depth-tested fills over a 32-bit or 16-bit z-buffer, a shadow fill
// that reads a 16-bit depth image through a projection, wireframe outlines of fan triangles, and
// degenerate or far-off triangles. The fixture's SetUp zeroes both surfaces, configures the
// context and calls Begin after all its settings. Tests that loop over cases call SetUp again, so
// each case starts from cleared buffers. Draw fills the shared vertex buffer with one w for every
// vertex and draws it through the selected path.
struct Point {
    float x, y;
};

// A 16-bit destination with a z-buffer, drawn through a context of the portable class.
class PortableFills : public ::testing::Test {
protected:
    // Width and Height size all three surfaces, so Pixel and Cell index rows with a pitch of Width
    // cells.
    static constexpr int Width = 64, Height = 48;
    CMemorySurface destination{Width, Height, Format(PIXFMT_R5G6B5)};
    CMemorySurface zbuffer{Width, Height, Format(PIXFMT_Z32)};
    // Select on this context installs the routine globals the tests call or inspect, such as
    // g_RasterSpan, g_RasterSetup and g_RasterName.
    CRasterizer context;

    // Clears the 16-bit destination (2 bytes per pixel) and the 32-bit z-buffer (4 bytes per cell)
    // so every case sees zeros. It then sets the portable CPU kind, both surfaces, a clip covering
    // the whole 64 x 48 surface and white, and calls Begin last, after everything it reads is set.
    void SetUp() override {
        std::memset(destination.m_Pixels, 0, Width * Height * 2);
        std::memset(zbuffer.m_Pixels, 0, Width * Height * 4);
        context.Init();
        context.SetCpuKind(0);
        context.SetDestination(&destination);
        context.SetZBuffer(&zbuffer);
        context.SetClipRect(CPixelRect(0, 0, Width - 1, Height - 1));
        context.SetColor(0xFFFFFFFF);
        context.Begin();
    }

    // Every vertex gets the same w, so the polygon lies at one depth; with w = 0.5 the depth tests
    // expect cells of 0x40000000, which is 0.5 times 2^31. RasterVertexBuffer_Draw runs the whole
    // selected path.
    static void Draw(std::initializer_list<Point> p_Points, float p_W) {
        RasterVertexBuffer_Clear();
        for (const Point& p : p_Points) {
            RasterVertex* vertex = RasterVertexBuffer_Next();
            vertex->x = p.x;
            vertex->y = p.y;
            vertex->w = p_W;
        }
        RasterVertexBuffer_Draw();
    }

    std::uint16_t Pixel(int p_X, int p_Y) const {
        return reinterpret_cast<const std::uint16_t*>(destination.m_Pixels)[p_Y * Width + p_X];
    }
    // Returns a reference so tests can preset z-buffer cells as well as read them.
    std::uint32_t& Cell(int p_X, int p_Y) {
        return reinterpret_cast<std::uint32_t*>(zbuffer.m_Pixels)[p_Y * Width + p_X];
    }
};

// Calls the selected span routine directly. It fills from g_RasterSpanX0 up to but not including
// g_RasterSpanX1 in the row at g_RasterDestRow. With 10 and 14, exactly pixels 10 to 13 become
// white 0xFFFF, and the zeros on either side show nothing beyond them is written.
TEST_F(PortableFills, FlatFillsExactlyTheSpan) {
    context.Select(RASTER_FLAT);
    std::uint16_t row[20] = {};
    g_RasterDestRow = reinterpret_cast<std::uint8_t*>(row);
    g_RasterSpanX0 = 10;
    g_RasterSpanX1 = 14;
    g_RasterSpan();
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(row[x], x >= 10 && x < 14 ? 0xFFFF : 0) << x;
}

// Each case presets every cell, draws a 40 x 40 square at w = 0.5, and checks the centre (20,20)
// and the point (45,45) outside it. In the flat mode a new z wins only when strictly greater than
// the cell: 0x3FFFFFFF becomes 0x40000000 and the pixel turns white, while an equal or greater
// cell keeps both. The other two modes update a lower cell but never the pixel.
TEST_F(PortableFills, DepthTestsLetAnEqualDepthLose) {
    const struct {
        const char* mode;
        std::uint32_t caps;
        std::uint32_t before, after; // the cell's first word; z of w = 0.5 is 0x40000000
        std::uint16_t pixel;
    } cases[] = {
        {"Zi32FlatC over an equal cell", 0x107, 0x40000000, 0x40000000, 0},
        {"Zi32FlatC over a nearer cell", 0x107, 0x40000001, 0x40000001, 0},
        {"Zi32FlatC over a farther cell", 0x107, 0x3FFFFFFF, 0x40000000, 0xFFFF},
        {"Zi32b32C over a farther cell", 0x106, 0x00000000, 0x40000000, 0},
        {"Zi32b32C over an equal cell", 0x106, 0x40000000, 0x40000000, 0},
        {"Zi32b15C over an equal cell", 0x806, 0x00004000, 0x00004000, 0},
        {"Zi32b15C over a nearer cell", 0x806, 0x00004001, 0x00004001, 0},
        {"Zi32b15C over a farther cell", 0x806, 0x00003FFF, 0x00004000, 0},
    };
    for (const auto& c : cases) {
        // SetUp again clears the destination and z-buffer left by the previous case.
        SetUp();
        context.Select(c.caps);
        // A 16-bit z-buffer: the same memory read as 16-bit cells.
        const bool cells16 = c.caps == 0x806;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                // The 16-bit cells keep the 32-bit surface's row pitch of Width * 2 halfwords,
                // with cell x at halfword x. In them z 0x40000000 appears as its upper 16 bits,
                // 0x4000.
                if (cells16)
                    reinterpret_cast<std::uint16_t*>(zbuffer.m_Pixels)[y * Width * 2 + x] =
                        static_cast<std::uint16_t>(c.before);
                else
                    Cell(x, y) = c.before;
            }
        Draw({{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 0.5f);
        const std::uint32_t cell =
            cells16 ? reinterpret_cast<std::uint16_t*>(zbuffer.m_Pixels)[20 * Width * 2 + 20] : Cell(20, 20);
        EXPECT_EQ(cell, c.after) << c.mode;
        EXPECT_EQ(Pixel(20, 20), c.pixel) << c.mode;
        // Outside the polygon nothing changes.
        const std::uint32_t outside =
            cells16 ? reinterpret_cast<std::uint16_t*>(zbuffer.m_Pixels)[45 * Width * 2 + 45] : Cell(45, 45);
        EXPECT_EQ(outside, c.before) << c.mode;
    }
}

// The rectangle covers the whole surface, with w going from 0.25 on the left to 0.75 on the right.
// At x = 17 the centre 17.5 gives w = 0.25 + 0.5 * 17.5 / 64 = 0.38671875, which is 830472192
// after scaling by 2^31. The 2048 tolerance allows for float stepping across the row.
TEST_F(PortableFills, DepthStepsAcrossTheRow) {
    context.Select(0x106);
    // w from 0.25 at x = 0 to 0.75 at x = 64: cell x holds trunc(2^31 w) at the pixel's centre.
    RasterVertexBuffer_Clear();
    const Point points[] = {{0, 0}, {64, 0}, {64, 48}, {0, 48}};
    const float w[] = {0.25f, 0.75f, 0.75f, 0.25f};
    for (int i = 0; i < 4; ++i) {
        RasterVertex* vertex = RasterVertexBuffer_Next();
        vertex->x = points[i].x;
        vertex->y = points[i].y;
        vertex->w = w[i];
    }
    RasterVertexBuffer_Draw();
    for (int x : {0, 17, 63}) {
        const double expected = (0.25 + 0.5 * (x + 0.5) / 64.0) * 2147483648.0;
        EXPECT_NEAR(static_cast<double>(Cell(x, 10)), expected, 2048.0) << x;
    }
}

// Redirects the context to an A4R4G4B4 destination with the 16 x 16 depth image as texture, and
// selects the mode asserted to be ShadowFlatC.
class ShadowFill : public PortableFills {
protected:
    CMemorySurface shadowDestination{Width, Height, Format(PIXFMT_A4R4G4B4)};
    CMemorySurface depthImage{16, 16, Format(PIXFMT_Z16)};

    void SetUp() override {
        PortableFills::SetUp();
        std::memset(shadowDestination.m_Pixels, 0, Width * Height * 2);
        // The scene lies at depth 1 everywhere; the depth image is near (40000) but for one
        // texel, which never shadows.
        for (int i = 0; i < Width * Height; ++i)
            reinterpret_cast<std::uint32_t*>(zbuffer.m_Pixels)[i] = 0x80000000u;
        auto* image = reinterpret_cast<std::uint16_t*>(depthImage.m_Pixels);
        for (int i = 0; i < 16 * 16; ++i)
            image[i] = 40000;
        // Zeroes texel row 12, column 12, so pixel (12,12) stays unshadowed even inside the
        // window.
        image[12 * 16 + 12] = 0;
        context.SetDestination(&shadowDestination);
        context.SetTexture(&depthImage);
        context.SetColor(0xFF123456);
        // Begin again after changing the destination and texture, before Select.
        context.Begin();
        context.Select(0x10117);
    }

    std::uint16_t Shadowed(int p_X, int p_Y) const {
        return reinterpret_cast<const std::uint16_t*>(shadowDestination.m_Pixels)[p_Y * Width + p_X];
    }
};

// With a zero-initialised projection, the whole-surface draw must leave every pixel at zero.
TEST_F(ShadowFill, AZeroProjectionShadowsNothing) {
    ASSERT_STREQ(g_RasterName, "ShadowFlatC");
    SetRasterShadowProjection({});
    Draw({{0, 0}, {64, 0}, {64, 48}, {0, 48}}, 1.0f);
    for (int i = 0; i < Width * Height; ++i)
        ASSERT_EQ(reinterpret_cast<const std::uint16_t*>(shadowDestination.m_Pixels)[i], 0) << i;
}

// Only pixels strictly inside the window and below column and row 16 get the shadow colour,
// 0xFF123456 converted by MakePixel. That shadows columns and rows 11 to 15, except (12,12).
TEST_F(ShadowFill, AProjectionShadowsItsWindowWithinTheImage) {
    // W = 1, S = column, T = row: the window 10 < S < 20, 10 < T < 20 reads texel (row, column),
    // whose columns and rows from 16 on lie outside the 16 x 16 image.
    RasterShadowProjection projection{};
    projection.matrix[3][0] = 1.0f; // W
    projection.matrix[1][2] = 1.0f; // S per column
    projection.matrix[0][3] = 1.0f; // T per row
    projection.minS = projection.minT = 10.0f;
    projection.maxS = projection.maxT = 20.0f;
    SetRasterShadowProjection(projection);
    Draw({{0, 0}, {64, 0}, {64, 48}, {0, 48}}, 1.0f);
    const std::uint16_t colour = static_cast<std::uint16_t>(MakePixel(Format(PIXFMT_A4R4G4B4), 0xFF123456));
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const bool inside = x > 10 && x < 16 && y > 10 && y < 16 && !(x == 12 && y == 12);
            ASSERT_EQ(Shadowed(x, y), inside ? colour : 0) << x << "," << y;
        }
}

// For the whole clip and a smaller one, the four-vertex fan is outlined as triangles (v0,v1,v2)
// and (v0,v2,v3), with the shared diagonal v0-v2 in both. DrawLine draws each edge with corners
// truncated to pixels (5.9 to 5, 4.2 to 4), and the result must match byte for byte.
// WireframeSetupC leaves the vertex x as given. More than 10 lit pixels, all inside the clip,
// shows that lines were drawn.
TEST_F(PortableFills, WireframeOutlinesEveryFanTriangleWithinTheClip) {
    const struct {
        const char* what;
        CPixelRect clip;
    } cases[] = {
        {"whole", CPixelRect(0, 0, Width - 1, Height - 1)},
        {"clipped", CPixelRect(8, 6, 30, 20)},
    };
    for (const auto& c : cases) {
        SetUp();
        context.SetClipRect(c.clip);
        context.Begin();
        context.Select(RASTER_WIREFRAME | RASTER_FLAT);
        ASSERT_EQ(g_RasterSetup, &WireframeSetupC);
        Draw({{5.9f, 4.2f}, {50.7f, 3.9f}, {55.2f, 40.5f}, {2.1f, 44.8f}}, 1.0f);
        EXPECT_EQ(g_RasterVertices[0].x, 5.9f) << c.what;

        CMemorySurface expected(Width, Height, Format(PIXFMT_R5G6B5));
        std::memset(expected.m_Pixels, 0, Width * Height * 2);
        const CPixelPoint v0{5, 4}, v1{50, 3}, v2{55, 40}, v3{2, 44};
        for (const auto& [from, to] : {std::pair{v0, v1}, std::pair{v1, v2}, std::pair{v2, v0},
                                       std::pair{v0, v2}, std::pair{v2, v3}, std::pair{v3, v0}})
            DrawLine(expected, from, to, c.clip, 0xFFFFFFFF);
        EXPECT_EQ(std::memcmp(expected.m_Pixels, destination.m_Pixels, Width * Height * 2), 0) << c.what;
        int lit = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (Pixel(x, y) != 0) {
                    ++lit;
                    EXPECT_TRUE(x >= c.clip.left && x <= c.clip.right && y >= c.clip.top &&
                                y <= c.clip.bottom);
                }
        EXPECT_GT(lit, 10) << c.what;
    }
}

// Zero-area triangles give infinite or undefined steps, and far-off corners values beyond any
// integer: they convert cleanly, zero-area ones draw nothing and none draws outside its rows.
TEST_F(PortableFills, ZeroAreaAndFarOffTriangles) {
    // Every pixel drawn must lie in rows 5 to 39, the polygons' vertical extent. The collinear and
    // repeated-corner triangles must draw nothing at all; the far-off and NaN cases may draw, but
    // only within those rows.
    const struct {
        const char* what;
        std::initializer_list<Point> polygon;
        bool empty;
    } cases[] = {
        {"collinear", {{0, 5}, {10, 15}, {20, 25}}, true},
        {"two corners equal", {{5, 5}, {30, 40}, {5, 5}}, true},
        {"far off", {{1e30f, 5}, {-1e30f, 30}, {3e9f, 40}}, false},
        {"not a number", {{std::nanf(""), 5}, {30, 40}, {10, 20}}, false},
    };
    for (const auto& c : cases) {
        SetUp();
        context.Select(0x107);
        Draw(c.polygon, 0.5f);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (Pixel(x, y) != 0) {
                    EXPECT_FALSE(c.empty) << c.what << " " << x << "," << y;
                    EXPECT_TRUE(y >= 5 && y < 40) << c.what << " " << x << "," << y;
                }
    }
}

} // namespace
