// The tuned z-only and shadow fills: their records per class, the z-only comparison and start
// value, and the shadow decision at the pixels' integer coordinates, in double and in SSE lanes.
#include "raster/pii/pii.h"

#include "framework/bitmap.h"
#include "framework/cpuinfo.h"
#include "raster/rasterizer.h"
#include "raster_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// Tests the z-only and shadow fills of the tuned classes. TunedFillRecords selects each fill by
// CPU feature set and caps and checks the chosen record's name. ZOnlySpan drives a z-only span
// directly over a short row, and ZOnlyFill compares a whole quad drawn by the tuned and portable
// fills. TunedShadow covers its surface with one quad through the shadow record and counts the
// pixels that take the flat colour. The expected results follow from one rule: a pixel is shadowed
// when its projected texel exceeds the depth plus the bias. The final test checks that the SSE and
// double fills agree except next to rounding or comparison boundaries.
constexpr std::uint32_t MMX = CPU_FEATURE_MMX, PII = MMX | CPU_FEATURE_CMOV, PIII = PII | CPU_FEATURE_SSE;
constexpr std::uint32_t ZOnly32 = RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZI32;
constexpr std::uint32_t ZOnly16 = RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZB15;
constexpr std::uint32_t Shadow = 0x10117;

TEST(TunedFillRecords, EachClassReachesItsFills) {
    CMemorySurface destination{8, 8, Format(PIXFMT_R5G6B5)};
    CMemorySurface shadowDestination{8, 8, Format(PIXFMT_A4R4G4B4)};
    CMemorySurface zbuffer{8, 8, Format(PIXFMT_Z32)};
    CMemorySurface depthImage{8, 8, Format(PIXFMT_Z16)};
    CRasterizer context;
    context.Init();
    context.SetZBuffer(&zbuffer);
    context.SetTexture(&depthImage);
    // With MMX alone, the 16-bit z fill uses the same routine as PIII, but the 32-bit one falls
    // back to C; the PII class gets C for both z-only fills.
    const struct {
        std::uint32_t features;
        CBitmap* destination;
        std::uint32_t caps;
        const char* name;
    } cases[] = {
        {PIII, &destination, ZOnly32, "Zi32b32AsmMMX3"},
        {PIII, &destination, ZOnly16, "Zi32b15AsmMMX3"},
        {PII, &destination, ZOnly32, "Zi32b32C"},
        {PII, &destination, ZOnly16, "Zi32b15C"},
        {MMX, &destination, ZOnly16, "Zi32b15AsmMMX3"},
        {MMX, &destination, ZOnly32, "Zi32b32C"},
        {PII, &shadowDestination, Shadow, "ShadowFlatPII"},
        {PIII, &shadowDestination, Shadow, "ShadowFlatP!!!"},
    };
    for (const auto& c : cases) {
        context.SetCpuKind(c.features);
        context.SetDestination(c.destination);
        // Select sets g_RasterName to the name of the chosen record.
        context.Select(c.caps);
        EXPECT_STREQ(g_RasterName, c.name) << std::hex << c.features << " " << c.caps;
    }
}

class ZOnlySpan : public ::testing::Test {
protected:
    std::uint32_t cells32[8] = {};
    std::uint16_t cells16[8] = {};
    RasterEdgeRecord left{}, right{};

    // A span from pixel 0 whose integer z starts at p_Z and steps by p_Step.
    void Run(void (*p_Span)(std::int32_t, std::int32_t, RasterEdgeRecord&, RasterEdgeRecord&), double p_Z,
             std::int32_t p_Step, std::int32_t p_Count, void* p_Row) {
        // left.x is one past the span's first pixel; the check below expects the span to leave
        // g_RasterRowX0 at 1.
        left.x = 1.0f;
        left.z = static_cast<float>(p_Z);
        g_RasterDzDx = static_cast<float>(p_Step);
        // Both the float and the integer z step are set, since either form may be read.
        g_RasterZStep = p_Step;
        g_RasterZRowAddr = static_cast<std::uint8_t*>(p_Row);
        g_RasterRowX0 = 0;
        p_Span(0, p_Count, left, right);
        EXPECT_EQ(g_RasterRowX0, 1);
    }
};

// A larger stored value counts as nearer: z - 1 and 0 are replaced by z, an equal z is written, z
// + 1 is kept, and cell 4 lies beyond the span.
TEST_F(ZOnlySpan, WritesWhereNearerOrEqual) {
    const std::uint32_t z = 0x40000000;
    const std::uint32_t stored[] = {z - 1, z, z + 1, 0};
    std::memcpy(cells32, stored, sizeof stored);
    Run(&Zi32b32AsmMMX3, z, 0, 4, cells32);
    const std::uint32_t expected[] = {z, z, z + 1, z};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(cells32[x], expected[x]) << x;
    EXPECT_EQ(cells32[4], 0u);
}

// Only the upper half 0x4000 of the span's z is compared: an equal 0x4000 is written, 0x4001 is
// kept, 0x3FFF becomes 0x4000 and entry 3 is untouched.
TEST_F(ZOnlySpan, SixteenBitEntriesCompareTheUpperHalf) {
    const std::uint16_t stored[] = {0x4000, 0x4001, 0x3FFF};
    std::memcpy(cells16, stored, sizeof stored);
    Run(&Zi32b15AsmMMX3, 0x40001234, 0, 3, cells16);
    EXPECT_EQ(cells16[0], 0x4000);
    EXPECT_EQ(cells16[1], 0x4001);
    EXPECT_EQ(cells16[2], 0x4000);
    EXPECT_EQ(cells16[3], 0);
}

// A z of 2^31 or 2^32 both start at 0x80000000.
TEST_F(ZOnlySpan, APointAtDepthOneOrNearerStartsAt0x80000000) {
    for (double w : {1.0, 2.0}) {
        cells32[0] = 0;
        Run(&Zi32b32AsmMMX3, w * 2147483648.0, 0, 1, cells32);
        EXPECT_EQ(cells32[0], 0x80000000u) << w;
    }
}

TEST(ZOnlyFill, AQuadWritesWhatThePortableFillWrites) {
    constexpr int Side = 48;
    CMemorySurface destination{Side, Side, Format(PIXFMT_R5G6B5)};
    CMemorySurface tuned{Side, Side, Format(PIXFMT_Z32)}, portable{Side, Side, Format(PIXFMT_Z32)};
    CRasterizer context;
    context.Init();
    context.SetDestination(&destination);
    context.SetClipRect(CPixelRect(0, 0, Side - 1, Side - 1));
    // The same quad is drawn once with PIII features and once with no features, which selects the
    // portable fill, each into its own z buffer.
    for (auto [surface, features] : {std::pair{&tuned, PIII}, std::pair{&portable, 0u}}) {
        std::memset(surface->m_Pixels, 0, Side * Side * 4);
        // A cell already holding 0xF0000000 is nearer than the quad's 0x20000000 and must survive.
        reinterpret_cast<std::uint32_t*>(surface->m_Pixels)[20 * Side + 20] = 0xF0000000u; // nearer: kept
        context.SetZBuffer(surface);
        context.SetCpuKind(features);
        context.Begin();
        context.Select(ZOnly32);
        RasterVertexBuffer_Reset();
        // The quad covers columns 4 to 40 and rows 3 to 41 at z 0.25, which the check below
        // expects as 0x20000000.
        for (auto [x, y] : {std::pair{4.0f, 3.0f}, {40.0f, 3.0f}, {40.0f, 41.0f}, {4.0f, 41.0f}})
            *RasterVertexBuffer_Next() = RasterVertex{x, y, 0.25f, 0, 0, 0, 0, 0, 0};
        g_RasterSetup();
    }
    EXPECT_EQ(std::memcmp(tuned.m_Pixels, portable.m_Pixels, Side * Side * 4), 0);
    EXPECT_EQ(reinterpret_cast<std::uint32_t*>(tuned.m_Pixels)[10 * Side + 10], 0x20000000u);
    EXPECT_EQ(reinterpret_cast<std::uint32_t*>(tuned.m_Pixels)[20 * Side + 20], 0xF0000000u);
}

class TunedShadow : public ::testing::Test {
protected:
    static constexpr int Side = 64;
    CMemorySurface destination{Side, Side, Format(PIXFMT_A4R4G4B4)};
    CMemorySurface zbuffer{Side, Side, Format(PIXFMT_Z32)};
    CMemorySurface depthImage{Side, Side, Format(PIXFMT_Z16)};
    CRasterizer context;

    void SetUp() override {
        context.Init();
        context.SetDestination(&destination);
        context.SetZBuffer(&zbuffer);
        context.SetTexture(&depthImage);
        context.SetColor(0xFF112233);
        context.SetClipRect(CPixelRect(0, 0, Side - 1, Side - 1));
        context.Begin();
        // A z buffer holding RASTER_SHADOW_DEPTH_SCALE makes the scene depth d equal 1 at every
        // pixel, as d is the scale divided by the stored z.
        Fill(zbuffer, static_cast<std::uint32_t>(RASTER_SHADOW_DEPTH_SCALE));
        Fill(depthImage, 0);
    }

    static void Fill(CBitmap& p_Surface, std::uint32_t p_Value) {
        for (std::uint32_t i = 0; i < p_Surface.m_Width * p_Surface.m_Height; ++i) {
            // 4-byte surfaces take the full value; every other surface is written as 16-bit cells.
            if (p_Surface.BytesPerPixel() == 4)
                reinterpret_cast<std::uint32_t*>(p_Surface.m_Pixels)[i] = p_Value;
            else
                reinterpret_cast<std::uint16_t*>(p_Surface.m_Pixels)[i] = static_cast<std::uint16_t>(p_Value);
        }
    }
    std::uint16_t& Image(int p_X, int p_Y) {
        return reinterpret_cast<std::uint16_t*>(depthImage.m_Pixels)[p_Y * Side + p_X];
    }
    std::uint16_t Pixel(int p_X, int p_Y) const {
        return reinterpret_cast<const std::uint16_t*>(destination.m_Pixels)[p_Y * Side + p_X];
    }

    // Draws the whole surface through the shadow record of the class.
    void DrawAll(std::uint32_t p_Features) {
        // The destination is cleared first, so a nonzero pixel afterwards is one the shadow fill
        // wrote.
        std::memset(destination.m_Pixels, 0, Side * Side * 2);
        context.SetCpuKind(p_Features);
        context.Select(Shadow);
        RasterVertexBuffer_Reset();
        for (auto [x, y] : {std::pair{0.0f, 0.0f}, {64.0f, 0.0f}, {64.0f, 64.0f}, {0.0f, 64.0f}})
            *RasterVertexBuffer_Next() = RasterVertex{x, y, 1, 0, 0, 0, 0, 0, 0};
        g_RasterSetup();
    }
    int Written() const {
        int count = 0;
        for (int i = 0; i < Side * Side; ++i)
            count += reinterpret_cast<const std::uint16_t*>(destination.m_Pixels)[i] != 0;
        return count;
    }
};

// With the scene at d = 1 everywhere: W = 1, S = column, T = row, before the offsets.
RasterShadowProjection ColumnRowProjection() {
    RasterShadowProjection projection{};
    projection.matrix[3][0] = 1;
    projection.matrix[1][2] = 1;
    projection.matrix[0][3] = 1;
    projection.offsetS = projection.offsetT = -0.5f;
    return projection;
}

TEST_F(TunedShadow, AZeroProjectionWritesNothing) {
    // Texels at 65535 with a bias of -100000 would pass the depth comparison, so no pixel written
    // means the fill skips a zero projection matrix.
    Fill(depthImage, 65535);
    for (std::uint32_t features : {PII, PIII}) {
        RasterShadowProjection projection{};
        projection.bias = -100000;
        projection.offsetS = projection.offsetT = 3;
        SetRasterShadowProjection(projection);
        DrawAll(features);
        EXPECT_EQ(Written(), 0) << features;
    }
}

TEST_F(TunedShadow, TheProjectionTakesThePixelsIntegerCoordinates) {
    // Pixel (10, 20) projects to (9.5, 19.5) with the offsets, truncated to texel (9, 19); its
    // centre would land on (10, 20).
    Image(9, 19) = 33000;
    SetRasterShadowProjection(ColumnRowProjection());
    for (std::uint32_t features : {PII, PIII}) {
        DrawAll(features);
        // Every other texel is 0, below the depth 32767, so only the pixel mapping to (9, 19) is
        // shadowed.
        EXPECT_EQ(Written(), 1) << features;
        // The 16-bit destination holds the low 16 bits of g_RasterFlatColor.
        EXPECT_EQ(Pixel(10, 20), static_cast<std::uint16_t>(g_RasterFlatColor)) << features;
    }
}

TEST_F(TunedShadow, ATexelAboveTheDepthByTheBiasIsNotEnough) {
    Image(9, 19) = 33000; // depth 32767 at W = 1
    RasterShadowProjection projection = ColumnRowProjection();
    // 32767 + 233 = 33000 equals the texel and does not shadow; 32767 + 232 = 32999 is below it
    // and does.
    for (const auto& [bias, shadowed] : {std::pair{233, false}, std::pair{232, true}}) {
        projection.bias = bias;
        SetRasterShadowProjection(projection);
        DrawAll(PII);
        EXPECT_EQ(Pixel(10, 20) != 0, shadowed) << bias;
    }
}

TEST_F(TunedShadow, TheSseFillDecidesAsTheDoubleFillAwayFromTheBoundaries) {
    std::mt19937 random(214);
    std::uniform_real_distribution<float> unit(0, 1);
    int compared = 0, shadowed = 0;
    for (int trial = 0; trial < 40; ++trial) {
        for (int i = 0; i < Side * Side; ++i) {
            // Stored z in [scale/2, scale] puts d in [1, 2]; texels lie in [20000, 40000).
            reinterpret_cast<std::uint32_t*>(zbuffer.m_Pixels)[i] =
                static_cast<std::uint32_t>(RASTER_SHADOW_DEPTH_SCALE * (0.5f + 0.5f * unit(random)));
            reinterpret_cast<std::uint16_t*>(depthImage.m_Pixels)[i] =
                static_cast<std::uint16_t>(20000 + 20000 * unit(random));
        }
        RasterShadowProjection projection{};
        float(&m)[4][4] = projection.matrix;
        // W gets a small dependence on x and y, so h varies across the surface; the rest is mostly
        // a scaled and shifted column-row mapping.
        m[3][0] = 1 + unit(random);
        m[1][0] = 0.004f * unit(random);
        m[0][0] = 0.004f * unit(random);
        m[1][2] = 0.5f + 0.4f * unit(random);
        m[0][3] = 0.5f + 0.4f * unit(random);
        m[3][2] = 10 * unit(random);
        m[3][3] = 10 * unit(random);
        projection.offsetS = unit(random);
        projection.offsetT = unit(random);
        projection.bias = static_cast<std::int32_t>(unit(random) * 4000) - 2000;
        SetRasterShadowProjection(projection);
        // The PII result is taken as the reference and the PIII result is compared with it pixel
        // by pixel.
        DrawAll(PII);
        std::vector<std::uint16_t> exact(reinterpret_cast<std::uint16_t*>(destination.m_Pixels),
                                         reinterpret_cast<std::uint16_t*>(destination.m_Pixels) +
                                             Side * Side);
        DrawAll(PIII);
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                ++compared;
                const bool a = exact[static_cast<std::size_t>(y * Side + x)] != 0, b = Pixel(x, y) != 0;
                shadowed += a;
                if (a == b) continue;
                // The decision's inputs in double: a differing pixel lies near a boundary.
                const double z = reinterpret_cast<const std::int32_t*>(zbuffer.m_Pixels)[y * Side + x];
                const double d = RASTER_SHADOW_DEPTH_SCALE / z;
                // The decision is recomputed from the same matrix entries: h = 1 / W, s and t are
                // the projected coordinates plus the offsets, and depth is 32767 * h.
                const double h = 1.0 / (m[3][0] + (y * m[0][0] + x * m[1][0]) * d);
                const double s = (m[3][2] + (y * m[0][2] + x * m[1][2]) * d) * h + projection.offsetS;
                const double t = (m[3][3] + (y * m[0][3] + x * m[1][3]) * d) * h + projection.offsetT;
                // Coordinates are truncated and wrapped into the 64 by 64 image with & 63.
                const int texel = Image(static_cast<int>(s) & 63, static_cast<int>(t) & 63);
                const double depth = 32767.0 * h;
                const auto near = [](double p_Value, double p_Boundary) {
                    // A value counts as near a boundary when within 2^-10 of its own magnitude
                    // plus 1e-9; differences are allowed at integer s, t or depth, or where depth
                    // meets the texel minus the bias.
                    return std::fabs(p_Value - p_Boundary) <= std::ldexp(std::fabs(p_Value), -10) + 1e-9;
                };
                EXPECT_TRUE(near(s, std::round(s)) || near(t, std::round(t)) ||
                            near(depth, std::round(depth)) || near(depth, texel - projection.bias))
                    << "trial " << trial << " pixel " << x << ", " << y;
            }
    }
    // Between 10% and 90% of the pixels must be shadowed, so both outcomes are exercised.
    EXPECT_GT(shadowed, compared / 10);
    EXPECT_LT(shadowed, compared * 9 / 10);
}

} // namespace
