// The portable textured spans: the worked cases of their modes, a per-pixel model that every one
// of the 128 routines must equal on random spans, whole quads against the exact mapping, and the
// 8-bit texture builder with its palette block.
#include "raster/portable/portable.h"

#include "framework/bitmap.h"
#include "framework/fpconvert.h"
#include "raster/rasterizer.h"
#include "raster/texture8.h"
#include "raster_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A half-open range of g_RasterCatalog indices, 134 - 6 = 128 entries, that the catalog-wide loops
// below visit; a routine outside it is never drawn by those loops.
constexpr std::size_t FirstTextured = 6, EndTextured = 134;

// A linear search by exact name with strcmp that returns the first matching entry, or nullptr when
// no entry carries the name; Use turns nullptr into a test failure.
const RasterCatalogEntry* Record(const char* p_Name) {
    for (const RasterCatalogEntry& entry : g_RasterCatalog)
        if (std::strcmp(entry.name, p_Name) == 0) return &entry;
    return nullptr;
}

// A 565 channel triple as a pixel, and back.
std::uint16_t Rgb565(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    // No channel is masked, so each value must fit its field (red and blue below 32, green below
    // 64) or it spills into the neighbour; for example Rgb565(1, 2, 3) is 0x0843.
    return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
}
std::uint16_t Rgb555(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    // In-range channels leave bit 15 clear, so the tests that need it set add an explicit 0x8000.
    return static_cast<std::uint16_t>(r << 10 | g << 5 | b);
}

// One row of a destination and a z-buffer, drawn by a record's span with hand-set span state.
// The left edge lies at the first pixel's centre, so that every start value is the edge's own.
class TexturedSpan : public ::testing::Test {
protected:
    static constexpr int Width = 96;
    CMemorySurface dest565{Width, 1, Format(PIXFMT_R5G6B5)};
    CMemorySurface dest555{Width, 1, Format(PIXFMT_R5G5B5)};
    // One spare pixel past Width lets DeepDestinations draw the row's last pixel and still check
    // that the byte after it stays untouched.
    CMemorySurface dest24{Width + 1, 1, Format(PIXFMT_R8G8B8)};
    CMemorySurface dest32{Width, 1, Format(PIXFMT_A8R8G8B8)};
    // One 32-bit depth cell per pixel; Cells() reads it as uint32, and a span with RASTER_ZI32
    // compares against it and writes it.
    CMemorySurface zrow{Width, 1, Format(PIXFMT_Z32)};
    // The textures are 256 x 256, so Column, 1024 scaled units, is one texel column; the 8-bit
    // texture carries its own 35-row palette block.
    CMemorySurface texture16{256, 256, Format(PIXFMT_R5G6B5)};
    CMemorySurface texture32{256, 256, Format(PIXFMT_A8R8G8B8)};
    CRasterTexture8 texture8{256, 256, Format(PIXFMT_R5G6B5)};
    CRasterizer context;
    RasterEdgeRecord edge{};
    // Set by Use, and Span calls its span function, so Use must come before Span in every case.
    const RasterCatalogEntry* record = nullptr;

    void SetUp() override {
        // Each of these surfaces is one row high, so one row's bytes are cleared, dest24's spare
        // pixel included; the textures are left as they are, so each case writes the texels it
        // reads.
        for (CBitmap* surface :
             {static_cast<CBitmap*>(&dest565), static_cast<CBitmap*>(&dest555),
              static_cast<CBitmap*>(&dest24), static_cast<CBitmap*>(&dest32), static_cast<CBitmap*>(&zrow)})
            std::memset(surface->m_Pixels, 0, surface->m_Width * surface->BytesPerPixel());
        context.Init();
        context.SetCpuKind(0);
        edge = RasterEdgeRecord{};
        edge.z = 1.0f;
        // The steps are globals shared by every routine and test, so they are zeroed here; tests
        // that run several cases call SetUp again to get the same reset between cases.
        g_RasterDuDx = g_RasterDvDx = g_RasterDzDx = g_RasterDiDx = 0;
        g_RasterDuDx32 = g_RasterDvDx32 = g_RasterDzDx32 = 0;
        g_RasterDuDxInt = g_RasterDvDxInt = g_RasterDzDxInt = g_RasterDiDxInt = 0;
    }

    // Binds the destination and texture the named record draws with.
    void Use(const char* p_Name, CBitmap& p_Dest) {
        // Streaming the name makes a failed lookup say which record was asked for.
        record = Record(p_Name);
        ASSERT_NE(record, nullptr) << p_Name;
        context.SetDestination(&p_Dest);
        // Routines with RASTER_TEXEL8 read the CRasterTexture8's index bytes and its palette; the
        // others read the 32-bit texture when RASTER_TEXEL32 is set and the 16-bit one otherwise.
        if ((record->caps & RASTER_TEXEL8) != 0) {
            context.SetTexture(&texture8.Texture());
            context.SetPalette(&texture8.Palette());
        } else {
            context.SetTexture((record->caps & RASTER_TEXEL32) != 0 ? &texture32 : &texture16);
        }
        // The span routine writes at offset x from these row pointers, so they point at pixel 0 of
        // the row, not at the span start.
        g_RasterDestRow = p_Dest.m_Pixels;
        g_RasterZRow = zrow.m_Pixels;
    }

    // Linear stepping: u and v in scaled texture units at the first pixel and per pixel.
    void Linear(float p_U, float p_V, float p_DuDx, float p_DvDx) {
        // The float start and step give the value at the first pixel; the integer steps are what a
        // linear span adds per pixel.
        edge.u = p_U;
        edge.v = p_V;
        g_RasterDuDx = p_DuDx;
        g_RasterDvDx = p_DvDx;
        // The float step is truncated to 32 bits and shifted up 6, done unsigned so negative steps
        // shift without overflow; the address words carry these 6 extra low bits, so a step of
        // Column = 1024 becomes 65536 per pixel.
        g_RasterDuDxInt = static_cast<std::int32_t>(static_cast<std::uint32_t>(TruncateLow32(p_DuDx)) << 6);
        g_RasterDvDxInt = static_cast<std::int32_t>(static_cast<std::uint32_t>(TruncateLow32(p_DvDx)) << 6);
    }

    void Span(std::int32_t p_X0, std::int32_t p_X1) {
        // The left edge sits at x0 + 1, so the model's offset d = (x0 + 1) - edge.x is 0 and the
        // first pixel takes edge's u, v, z and i unchanged.
        edge.x = static_cast<float>(p_X0 + 1);
        g_RasterSpanEdge = &edge;
        // Pixels from x0 up to, but not including, x1 are drawn: Span(10, 11) draws pixel 10
        // alone.
        g_RasterSpanX0 = p_X0;
        g_RasterSpanX1 = p_X1;
        record->span();
    }

    std::uint16_t* Pixels(CBitmap& p_Dest) { return reinterpret_cast<std::uint16_t*>(p_Dest.m_Pixels); }
    std::uint32_t* Cells() { return reinterpret_cast<std::uint32_t*>(zrow.m_Pixels); }
    std::uint16_t* Texels16() { return reinterpret_cast<std::uint16_t*>(texture16.m_Pixels); }
    std::uint32_t* Texels32() { return reinterpret_cast<std::uint32_t*>(texture32.m_Pixels); }
    std::uint16_t* PaletteRow(int p_Row) {
        // The palette holds 256 16-bit entries per row, so row r starts r * 256 entries in; rows 3
        // to 34 are the shaded rows that intensity selects.
        return reinterpret_cast<std::uint16_t*>(texture8.Palette().m_Pixels) + p_Row * 256;
    }
};

// Scaled u units per texel column of a 256 x 256 texture.
constexpr float Column = 1024.0f;

TEST_F(TexturedSpan, ASpanOfOnePixelDrawsOnlyIt) {
    // A Zi32 record, so the test sees both the pixel and its depth cell written, and nothing on
    // either side.
    Use("Zi32Texture1516Linear1516C", dest565);
    Texels16()[0] = 0x1234;
    // 0x40000000 is 2^30, exact as a float and above the cleared cells of 0, so the depth test
    // passes.
    edge.z = 0x40000000;
    Span(10, 11);
    for (int x = 0; x < Width; ++x) {
        EXPECT_EQ(Pixels(dest565)[x], x == 10 ? 0x1234 : 0) << x;
        EXPECT_EQ(Cells()[x], x == 10 ? 0x40000000u : 0u) << x;
    }
}

TEST_F(TexturedSpan, CoordinatesWrapAroundTheTexture) {
    // Each texel holds row << 8 | column, so a pixel's value names the texel it came from.
    Use("Texture1516Linear1516C", dest565);
    for (int row = 0; row < 256; ++row)
        for (int column = 0; column < 256; ++column)
            Texels16()[row * 256 + column] = static_cast<std::uint16_t>(row << 8 | column);
    // One column and one row per pixel, from column 254 of row 254 (v has 2^18 units per row).
    Linear(254 * Column + 8, 254.0f * 262144.0f + 8, Column, 262144.0f);
    Span(0, 4);
    // Pixel 2 steps past column and row 255 and reads texel (0, 0); pixel 3 reads texel (1, 1).
    const std::uint16_t expected[] = {0xFEFE, 0xFFFF, 0x0000, 0x0101};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Pixels(dest565)[x], expected[x]) << x;
}

// Perspective with a constant depth: the u word falls by 33 units every 32 pixels, from 40 units
// above column 5, so that where each division restarts and how each part steps shows in the
// columns read.
TEST_F(TexturedSpan, PerspectiveDividesEvery32PixelsAndAtTheSpanEnd) {
    // Only row 0 is filled: v stays 0 because SetUp reset edge and its steps, so each pixel's
    // value is the column read.
    for (int column = 0; column < 256; ++column)
        Texels16()[column] = static_cast<std::uint16_t>(column);
    // Expands (count, column) runs into one expected column per pixel.
    const auto columns = [](std::initializer_list<std::pair<int, int>> p_Runs) {
        std::vector<int> result;
        for (auto [count, column] : p_Runs)
            result.insert(result.end(), static_cast<std::size_t>(count), column);
        return result;
    };
    const struct {
        const char* what;
        int length;
        float start;
        std::vector<int> columns;
    } cases[] = {
        // Blocks step by floor(-33 / 32) = -2 and restart from the divided value at 32 and 64;
        // the tail of 6 steps by trunc(-7 / 6) = -1.
        {"70 pixels", 70, 5 * Column + 40, columns({{21, 5}, {11, 4}, {4, 5}, {28, 4}, {6, 4}})},
        // One block and no tail: a fall of 33 steps by -2, not -1.
        {"32 pixels", 32, 5 * Column + 40, columns({{21, 5}, {11, 4}})},
        // A tail only: trunc(-6 / 5) = -1, toward zero.
        {"5 pixels", 5, 5 * Column + 2, columns({{3, 5}, {2, 4}})},
    };
    // Trace for 70 pixels: z stays 1, so the divisions give u = 5160 at pixel 0, 5127 at 32, 5094
    // at 64 and trunc(5094 - 6 * 33 / 32) = 5087 at 70. From 5160, u falls by 2 per pixel and
    // stays in column 5 (u >= 5120) for 21 pixels; the block at 32 restarts at 5127, which gives 4
    // more pixels in column 5.
    for (const auto& c : cases) {
        SetUp();
        Use("Texture1516FastPerspective1516C", dest565);
        edge.u = c.start;
        // The per-pixel and 32-pixel steps must agree, since full blocks advance by g_RasterDuDx32
        // and the tail by g_RasterDuDx; g_RasterDzDx stays 0, so every division is by the depth 1.
        g_RasterDuDx = -33.0f / 32.0f;
        g_RasterDuDx32 = -33.0f;
        Span(0, c.length);
        for (int x = 0; x < c.length; ++x)
            EXPECT_EQ(Pixels(dest565)[x], c.columns[static_cast<std::size_t>(x)]) << c.what << " pixel " << x;
        // The pixel at x1 stays 0 because the span ends before it.
        EXPECT_EQ(Pixels(dest565)[c.length], 0) << c.what;
    }
}

TEST_F(TexturedSpan, DepthTestDrawsAnEqualDepthAndStepsPastSkippedPixels) {
    const struct {
        const char* name;
        bool writesZ;
    } records[] = {
        {"Zi32Texture1516Linear1516C", true},
        {"Zi32Texture1516LinearAddTransparency1516C", false},
    };
    // Both records draw pixels 0 and 2; only the non-blending one writes the depth cell, as the
    // model's ZI32-and-not-Blends condition does.
    for (const auto& r : records) {
        SetUp();
        Use(r.name, dest565);
        Texels16()[0] = Rgb565(1, 2, 3);
        edge.z = 1000;
        // The float step feeds the start value and the integer one the per-pixel stepping; both
        // are 10, so the z values run 1000, 1010, 1020.
        g_RasterDzDx = 10;
        g_RasterDzDxInt = 10;
        // Pixel 0's z is 1000 (equal), pixel 1's 1010 (one less), pixel 2's 1020 (nearer).
        Cells()[0] = 1000;
        // 1011 is one above pixel 1's z: a depth below the cell is skipped, while an equal depth
        // is drawn.
        Cells()[1] = 1011;
        Cells()[2] = 1000;
        Span(0, 3);
        EXPECT_EQ(Pixels(dest565)[0], Rgb565(1, 2, 3)) << r.name;
        EXPECT_EQ(Pixels(dest565)[1], 0) << r.name;
        EXPECT_EQ(Pixels(dest565)[2], Rgb565(1, 2, 3)) << r.name;
        EXPECT_EQ(Cells()[0], 1000u) << r.name;
        EXPECT_EQ(Cells()[1], 1011u) << r.name;
        // Pixel 2 gets 1020, not 1010, so z advanced across the skipped pixel.
        EXPECT_EQ(Cells()[2], r.writesZ ? 1020u : 1000u) << r.name;
    }
}

TEST_F(TexturedSpan, OpacityKeys) {
    // After SetOpacityLevel the key is the byte; after SetDestination it is a converted pixel.
    const struct {
        const char* what;
        const char* name;
        bool levelLast;
        std::uint32_t texel;
        bool drawn;
    } cases[] = {
        {"index 255 against the byte", "Zi32Texture8LinearOpacity1516C", true, 255, false},
        {"index 254 against the byte", "Zi32Texture8LinearOpacity1516C", true, 254, true},
        {"texel 0x00FF against the byte", "Zi32Texture1516LinearOpacity1516C", true, 0x00FF, false},
        {"index 255 against a pixel", "Zi32Texture8LinearOpacity1516C", false, 255, true},
        {"texel 0xFFFF against a pixel", "Zi32Texture1516LinearOpacity1516C", false, 0xFFFF, false},
        {"32-bit texel, whole word", "Zi32Texture32LinearOpacity32C", false, 0xFFFFFFFF, false},
        {"32-bit texel, top byte differs", "Zi32Texture32LinearOpacity32C", false, 0x00FFFFFF, true},
    };
    // levelLast picks whether the key is set after SetDestination, where it stays the byte, or
    // only before it, where SetDestination converts it. Each case sets the level before Use, so
    // both orders run through the same calls.
    for (const auto& c : cases) {
        SetUp();
        // Names containing 32C draw 32-bit pixels and go to dest32; the rest draw 16-bit pixels
        // into dest565.
        const bool deep = std::strstr(c.name, "32C") != nullptr;
        context.SetOpacityLevel(255);
        Use(c.name, deep ? static_cast<CBitmap&>(dest32) : dest565);
        if (c.levelLast) context.SetOpacityLevel(255);
        // The same value goes into every texture so that whichever one the record reads holds it;
        // palette row 0 holds 0x4321, so a drawn 8-bit pixel is non-zero.
        texture8.Texels()[0] = static_cast<std::uint8_t>(c.texel);
        PaletteRow(0)[c.texel & 0xFF] = 0x4321;
        Texels16()[0] = static_cast<std::uint16_t>(c.texel);
        Texels32()[0] = c.texel;
        edge.z = 0x40000000;
        g_RasterDiDxInt = 0;
        // The next pixel reads the texel beside it: the stepping goes on past a skipped pixel.
        Linear(0, 0, Column, 0);
        texture8.Texels()[1] = 7;
        Texels16()[1] = 7;
        Texels32()[1] = 7;
        Span(0, 2);
        const std::uint32_t pixel =
            deep ? reinterpret_cast<std::uint32_t*>(dest32.m_Pixels)[0] : Pixels(dest565)[0];
        // Only whether pixel 0 changed from 0 is checked, since the drawn value differs by record.
        EXPECT_EQ(pixel != 0, c.drawn) << c.what;
        EXPECT_EQ(Cells()[0], c.drawn ? 0x40000000u : 0u) << c.what;
        EXPECT_EQ(Cells()[1], 0x40000000u) << c.what;
    }
}

TEST_F(TexturedSpan, ShadingByIntensity) {
    const struct {
        const char* what;
        bool is555;
        std::uint16_t texel;
        std::int32_t intensity;
        std::uint16_t expected;
    } cases[] = {
        {"565 white, 32767", false, 0xFFFF, 32767, Rgb565(30, 61, 30)},
        {"565 white, 16384", false, 0xFFFF, 16384, Rgb565(15, 31, 15)},
        {"565 white, 1024", false, 0xFFFF, 1024, Rgb565(0, 1, 0)},
        {"565 white, 1023", false, 0xFFFF, 1023, 0},
        {"565 (20, 40, 10), 32767", false, Rgb565(20, 40, 10), 32767, Rgb565(19, 38, 9)},
        {"555 white, 32767", true, 0x7FFF, 32767, Rgb555(30, 30, 30)},
        {"555 white, 16384", true, 0x7FFF, 16384, Rgb555(15, 15, 15)},
        {"555 white, 1024", true, 0x7FFF, 1024, 0},
        {"555 bit 15 is no channel", true, static_cast<std::uint16_t>(0x8000 | Rgb555(4, 8, 16)), 32767,
         Rgb555(3, 7, 15)},
    };
    // The shade is intensity >> 10, applied to each channel in its own bit position as channel *
    // shade / 32, truncated. At 32767 the shade is 31, so 565 green 63 gives 1953 / 32 = 61 and
    // red 31 gives 30; at 1023 the shade is 0 and the pixel is black.
    for (const auto& c : cases) {
        SetUp();
        CBitmap& dest = c.is555 ? static_cast<CBitmap&>(dest555) : dest565;
        Use("Texture1516LinearGouraudmono1516C", dest);
        Texels16()[0] = c.texel;
        // SetUp zeroed the intensity steps, so the single pixel takes edge.i as it stands.
        edge.i = static_cast<float>(c.intensity);
        Span(0, 1);
        EXPECT_EQ(Pixels(dest)[0], c.expected) << c.what;
    }
    // Unshaded, a 555 texel's bit 15 is written as it stands.
    SetUp();
    // Unshaded 16-bit routines copy the texel, so bit 15 survives here, while the shaded 555 cases
    // above lose it to the channel masks.
    Use("Texture1516Linear1516C", dest555);
    Texels16()[0] = 0x8001;
    Span(0, 1);
    EXPECT_EQ(Pixels(dest555)[0], 0x8001);
}

TEST_F(TexturedSpan, PaletteRowOfAnIntensity) {
    const struct {
        const char* what;
        float intensity;
        int row;
    } cases[] = {
        {"5000 reads row 3 + 4", 5000, 7},
        {"32767 reads the last row", 32767, 34},
        {"0 reads row 3", 0, 3},
        // A negative vertex intensity reaches the span unclamped; the row stays within the 35.
        {"below 0 stays on row 3", -3000, 3},
        {"above 32767 stays on row 34", 50000, 34},
    };
    // The row is 3 + clamp(intensity / 1024, 0, 31), truncated. 5000 / 1024 = 4 gives row 7; -3000
    // truncates to -2 and clamps to row 3; 50000 gives 48, clamped to 31, which is row 34.
    for (const auto& c : cases) {
        SetUp();
        Use("Texture8LinearGouraudmono1516C", dest565);
        texture8.Texels()[0] = 9;
        for (int row = 0; row < 35; ++row)
            PaletteRow(row)[9] = static_cast<std::uint16_t>(0x100 + row);
        edge.i = c.intensity;
        Span(0, 1);
        EXPECT_EQ(Pixels(dest565)[0], 0x100 + c.row) << c.what;
    }
}

TEST_F(TexturedSpan, Blends) {
    // Source colour S onto destination D, 565 channel values; factors in 32ths.
    struct Rgb {
        std::uint32_t r, g, b;
    };
    const struct {
        const char* what;
        const char* name;
        Rgb source, dest;
        std::uint32_t fr, fg, fb;
        std::int32_t intensity;
        Rgb expected;
    } cases[] = {
        {"add",
         "Texture1516LinearAddTransparency1516C",
         {20, 40, 10},
         {15, 30, 25},
         0,
         0,
         0,
         0,
         {31, 63, 31}},
        {"source minus dest",
         "Texture1516LinearSrcSubDestTransparency1516C",
         {20, 40, 10},
         {15, 30, 25},
         0,
         0,
         0,
         0,
         {5, 10, 0}},
        {"dest minus source",
         "Texture1516LinearDestSubSrcTransparency1516C",
         {20, 40, 10},
         {15, 30, 25},
         0,
         0,
         0,
         0,
         {0, 0, 15}},
        {"var 1, 0.5, 0",
         "Texture8LinearVarTransparencyGouraudmono1516C",
         {20, 40, 10},
         {15, 30, 25},
         32,
         16,
         0,
         32767,
         {20, 35, 25}},
        {"var 0.5",
         "Texture8LinearVarTransparencyGouraudmono1516C",
         {20, 40, 10},
         {15, 30, 25},
         16,
         16,
         16,
         32767,
         {17, 35, 17}},
        {"var on a shaded 16-bit texel",
         "Texture1516LinearVarTransparencyGouraudmono1516C",
         {20, 40, 10},
         {15, 30, 25},
         32,
         16,
         0,
         32767,
         {19, 34, 25}},
        {"var black onto white",
         "Texture8LinearVarTransparencyGouraudmono1516C",
         {0, 0, 0},
         {31, 63, 31},
         16,
         16,
         16,
         32767,
         {15, 31, 15}},
        {"var white onto black",
         "Texture8LinearVarTransparencyGouraudmono1516C",
         {31, 63, 31},
         {0, 0, 0},
         16,
         16,
         16,
         32767,
         {15, 31, 15}},
        // Factor words above 32 wrap within the channel: 5 + floor(26 * 48 / 32) = 44 -> 12.
        {"var 1.5 wraps",
         "Texture8LinearVarTransparencyGouraudmono1516C",
         {31, 31, 31},
         {5, 5, 5},
         48,
         48,
         48,
         32767,
         {12, 44, 12}},
        {"add var 0.25",
         "Texture1516LinearAddVarTransparencyGouraudmono1516C",
         {20, 40, 10},
         {15, 30, 25},
         8,
         8,
         8,
         0,
         {25, 50, 30}},
        {"add var 0.5",
         "Texture1516LinearAddVarTransparencyGouraudmono1516C",
         {20, 40, 10},
         {15, 30, 25},
         16,
         16,
         16,
         0,
         {31, 63, 31}},
        {"source minus dest var 0.25",
         "Texture1516LinearSrcSubDestVarTransparencyGouraudmono1516C",
         {31, 63, 31},
         {5, 5, 5},
         8,
         8,
         8,
         0,
         {10, 26, 10}},
        {"dest minus source var 0.25",
         "Texture1516LinearDestSubSrcVarTransparencyGouraudmono1516C",
         {1, 1, 1},
         {5, 5, 5},
         8,
         8,
         8,
         0,
         {4, 4, 5}},
    };
    // Channels are in 565 units. Plain var computes d + (s - d) * f / 32 with a flooring shift, so
    // var 0.5 on blue gives 25 + floor(-15 * 16 / 32) = 17. The add and subtract forms saturate at
    // the channel's top or floor at 0.
    for (const auto& c : cases) {
        SetUp();
        // Each factor word is the case value in 32nds, as the wrap case's 26 * 48 / 32 shows. The
        // var-add and var-subtract forms scale by f / 16, so add var 0.25 adds half the source: 15
        // + 20 / 2 = 25.
        context.SetTransparencyFactors(c.fr / 32.0f, c.fg / 32.0f, c.fb / 32.0f, 0.0f);
        // The 8-bit records read index 1 through palette row 34 and the 16-bit ones read texel 0
        // directly, so both hold the same colour and a case gives the same source for either kind.
        Use(c.name, dest565);
        const std::uint16_t source = Rgb565(c.source.r, c.source.g, c.source.b);
        Texels16()[0] = source;
        texture8.Texels()[0] = 1;
        PaletteRow(34)[1] = source; // the row of intensity 32767
        edge.i = static_cast<float>(c.intensity);
        Pixels(dest565)[0] = Rgb565(c.dest.r, c.dest.g, c.dest.b);
        Span(0, 1);
        EXPECT_EQ(Pixels(dest565)[0], Rgb565(c.expected.r, c.expected.g, c.expected.b)) << c.what;
    }
}

TEST_F(TexturedSpan, BlendsOn555ClearBit15) {
    // Every blending record in the range, the Zi32 and 8-bit ones included, draws onto a 555 pixel
    // with bit 15 set in both source and destination. The result must clear bit 15 and differ from
    // the old pixel, so a routine that drew nothing fails too.
    for (std::size_t i = FirstTextured; i < EndTextured; ++i) {
        const RasterCatalogEntry& entry = g_RasterCatalog[i];
        if ((entry.caps &
             (RASTER_ADDTRANSPARENCY | RASTER_SRCSUBDEST | RASTER_DESTSUBSRC | RASTER_VARTRANSPARENCY)) == 0)
            continue;
        SetUp();
        context.SetTransparencyFactors(0.5f, 0.5f, 0.5f, 0.0f);
        Use(entry.name, dest555);
        Texels16()[0] = 0x8000 | Rgb555(9, 9, 9);
        texture8.Texels()[0] = 1;
        // Every palette row holds the same entry, so whatever row the intensity picks, an 8-bit
        // record reads this colour.
        for (int row = 0; row < 35; ++row)
            PaletteRow(row)[1] = 0x8000 | Rgb555(9, 9, 9);
        edge.i = 32767;
        // 2^30 passes the depth test against the zeroed cells.
        edge.z = 0x40000000;
        Pixels(dest555)[0] = 0x8000 | Rgb555(20, 20, 20);
        Span(0, 1);
        EXPECT_EQ(Pixels(dest555)[0] & 0x8000, 0) << entry.name;
        EXPECT_NE(Pixels(dest555)[0], Rgb555(20, 20, 20)) << entry.name;
    }
}

TEST_F(TexturedSpan, DeepDestinations) {
    // 24 bits: three bytes, the byte after the row's last pixel untouched.
    Use("Texture32Linear24C", dest24);
    const int last = Width - 1;
    Texels32()[0] = 0x44112233;
    std::memset(dest24.m_Pixels, 0xEE, (Width + 1) * 3);
    Span(last - 1, last + 1);
    const std::uint8_t* bytes = dest24.m_Pixels + last * 3;
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(bytes[3], 0xEE);
    EXPECT_EQ(bytes[-3], 0x33);
    EXPECT_EQ(bytes[-4], 0xEE);

    // 32 bits: the texel whole, or shaded with a top byte of 0.
    const struct {
        const char* what;
        const char* name;
        std::uint32_t texel;
        std::int32_t intensity;
        std::uint32_t expected;
    } cases[] = {
        {"unshaded", "Texture32Linear32C", 0x80FF8000, 0, 0x80FF8000},
        {"255 and 128 at 32767", "Texture32LinearGouraudmono32C", 0x80FF8000, 32767, 0x00F77C00},
        {"black at 1023", "Texture32LinearGouraudmono32C", 0xFFFFFFFF, 1023, 0},
    };
    // Shaded 32-bit pixels scale each of the three low bytes by shade / 32 and leave the top byte
    // 0: at shade 31, 0xFF becomes 7905 / 32 = 247 (0xF7) and 0x80 becomes 124 (0x7C).
    for (const auto& c : cases) {
        SetUp();
        Use(c.name, dest32);
        Texels32()[0] = c.texel;
        edge.i = static_cast<float>(c.intensity);
        Span(0, 1);
        EXPECT_EQ(reinterpret_cast<std::uint32_t*>(dest32.m_Pixels)[0], c.expected) << c.what;
    }
}

// The per-pixel model: every value computed for pixel k on its own from the span's start values,
// and the blends in the channels' own bit positions with carries into the bits above them.
class SpanModel {
public:
    SpanModel(std::uint32_t p_Kind, std::uint32_t p_Caps) : m_Kind(p_Kind), m_Caps(p_Caps) {}

    // Each pixel is computed on its own from the globals the routine reads. d is the distance from
    // the edge's x to the first pixel centre, and the start values of z, i, u and v are
    // extrapolated by it.
    void Draw(std::uint8_t* p_DestRow, std::uint32_t* p_ZRow) const {
        const RasterEdgeRecord& left = *g_RasterSpanEdge;
        const std::int32_t x0 = g_RasterSpanX0, n = g_RasterSpanX1 - g_RasterSpanX0;
        // With Span's placement d is 0; the random test puts edge.x up to one pixel before x0 + 1,
        // so there d lies between 0 and 1.
        const double d = static_cast<double>(x0 + 1) - static_cast<double>(left.x);
        const bool perspective = Has(RASTER_FASTPERSPECTIVE);
        std::uint32_t z0 = 0, i0 = 0;
        if (Has(RASTER_ZI32)) {
            const double z = left.z + d * g_RasterDzDx;
            // Perspective routines keep z as a float of about 2 or less, so the integer depth is
            // that value times 2^31, the same scale the random test uses for g_RasterDzDxInt;
            // TruncateLow32 keeps the low 32 bits.
            z0 = static_cast<std::uint32_t>(TruncateLow32(perspective ? z * 2147483648.0 : z));
        }
        if (Has(RASTER_GOURAUDMONO))
            i0 = static_cast<std::uint32_t>(TruncateLow32(left.i + d * g_RasterDiDx));
        // The words are computed for every k up front, whether or not the pixel is later skipped,
        // because the stepping never pauses.
        const std::vector<std::pair<std::uint32_t, std::uint32_t>> words = AddressWords(d, n);
        // All per-pixel sums are unsigned 32-bit, so z, intensity and the address words wrap
        // modulo 2^32.
        for (std::int32_t k = 0; k < n; ++k) {
            const std::int32_t x = x0 + k;
            const std::uint32_t zi =
                z0 + static_cast<std::uint32_t>(k) * static_cast<std::uint32_t>(g_RasterDzDxInt);
            const std::uint32_t intensity =
                i0 + static_cast<std::uint32_t>(k) * static_cast<std::uint32_t>(g_RasterDiDxInt);
            // The comparison is unsigned: a pixel whose z is below its cell is skipped, and an
            // equal z draws. A skipped pixel reads no texel, but its words and z still advance
            // with k.
            if (Has(RASTER_ZI32) && zi < p_ZRow[x]) continue;
            const auto [u, v] = words[static_cast<std::size_t>(k)];
            const std::uint64_t index =
                std::uint64_t{(u & g_RasterTexMaskU[0]) | (v & g_RasterTexMaskV[0])} >> g_RasterTexShift;
            std::uint32_t t;
            if (Has(RASTER_TEXEL8))
                t = g_RasterTexPixels[index];
            else if (Has(RASTER_TEXEL32))
                t = reinterpret_cast<const std::uint32_t*>(g_RasterTexPixels)[index];
            else
                t = reinterpret_cast<const std::uint16_t*>(g_RasterTexPixels)[index];
            // The key is compared with the whole raw texel, 8, 16 or 32 bits wide, before any
            // shading or palette lookup.
            if (Has(RASTER_OPACITY) && t == g_RasterLevel) continue;
            // Depth is written only after the key test passes, and only by non-blending routines.
            if (Has(RASTER_ZI32) && !Blends()) p_ZRow[x] = zi;
            const std::uint32_t source = Source(t, intensity);
            // 32-bit and 24-bit destinations never blend in the model; 24-bit takes the source's
            // low three bytes, lowest first.
            if ((m_Kind & RASTER_DEST_32) != 0) {
                reinterpret_cast<std::uint32_t*>(p_DestRow)[x] = source;
            } else if ((m_Kind & RASTER_DEST_24) != 0) {
                for (int b = 0; b < 3; ++b)
                    p_DestRow[x * 3 + b] = static_cast<std::uint8_t>(source >> (8 * b));
            } else {
                auto* pixel = reinterpret_cast<std::uint16_t*>(p_DestRow) + x;
                *pixel = static_cast<std::uint16_t>(Blends() ? Blend(source, *pixel) : source);
            }
        }
    }

private:
    bool Has(std::uint32_t p_Bit) const { return (m_Caps & p_Bit) != 0; }
    // Any one of the four transparency caps makes a routine blend onto the 16-bit destination.
    bool Blends() const {
        return Has(RASTER_ADDTRANSPARENCY | RASTER_SRCSUBDEST | RASTER_DESTSUBSRC | RASTER_VARTRANSPARENCY);
    }

    // U and V of every pixel of the span.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> AddressWords(double d, std::int32_t n) const {
        const RasterEdgeRecord& left = *g_RasterSpanEdge;
        const auto word = [](double p_Value) { return static_cast<std::uint32_t>(TruncateLow32(p_Value)); };
        std::vector<std::pair<std::uint32_t, std::uint32_t>> words;
        if (!Has(RASTER_FASTPERSPECTIVE)) {
            // For linear spans, the start is truncated to a whole scaled unit and shifted up 6,
            // then pixel k adds k integer steps, wrapping modulo 2^32.
            const std::uint32_t u = word(left.u + d * g_RasterDuDx) << 6, v = word(left.v + d * g_RasterDvDx)
                                                                              << 6;
            for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(n); ++k)
                words.emplace_back(u + k * static_cast<std::uint32_t>(g_RasterDuDxInt),
                                   v + k * static_cast<std::uint32_t>(g_RasterDvDxInt));
            return words;
        }
        // The division points: the first pixel, every 32nd after it, and the pixel after the span.
        struct Point {
            std::int32_t at;
            std::uint32_t u, v;
        };
        // uz, vz and zz are the values before division by depth. Each point stores uz / zz and vz
        // / zz, computed as a multiply by the reciprocal and truncated to 32 bits.
        std::vector<Point> points;
        double uz = left.u + d * g_RasterDuDx, vz = left.v + d * g_RasterDvDx, zz = left.z + d * g_RasterDzDx;
        points.push_back({0, word(uz * (1.0 / zz)), word(vz * (1.0 / zz))});
        // For full 32-pixel blocks, the values advance by the 32-pixel steps, accumulated in
        // double from the float globals, and each block end is a fresh division.
        for (std::int32_t b = 1; b <= n / 32; ++b) {
            zz += g_RasterDzDx32;
            uz += g_RasterDuDx32;
            vz += g_RasterDvDx32;
            points.push_back({32 * b, word(uz * (1.0 / zz)), word(vz * (1.0 / zz))});
        }
        // A partial last block of r pixels ends at n: its point adds r per-pixel steps to the last
        // block's values and divides once. When n is a multiple of 32 no point is added, and the
        // last full block's end, at n, closes the span.
        const std::int32_t r = n % 32;
        if (r > 0) {
            const double w = 1.0 / (zz + r * static_cast<double>(g_RasterDzDx));
            points.push_back({n, word((uz + r * static_cast<double>(g_RasterDuDx)) * w),
                              word((vz + r * static_cast<double>(g_RasterDvDx)) * w)});
        }
        // floor of the double quotient rounds toward minus infinity, so -33 gives -2 where integer
        // division would give -1.
        const auto floorDiv32 = [](std::int32_t p_Value) {
            return static_cast<std::int32_t>(std::floor(p_Value / 32.0));
        };
        // Each pixel steps from its block's start point: by floor(du / 32) in a full block and by
        // du / r truncated toward 0 in the tail. A block need not land on its end point, since the
        // next block restarts from its own divided value; a tail of 5 with du = -6 steps by -1,
        // not -2.
        for (std::int32_t k = 0; k < n; ++k) {
            const Point& from = points[static_cast<std::size_t>(k / 32)];
            const Point& to = points[static_cast<std::size_t>(k / 32) + 1];
            const auto du = static_cast<std::int32_t>(to.u - from.u),
                       dv = static_cast<std::int32_t>(to.v - from.v);
            std::int32_t stepU, stepV;
            if (to.at - from.at == 32) {
                stepU = floorDiv32(du);
                stepV = floorDiv32(dv);
            } else {
                stepU = TruncateLow32(du * (1.0 / r));
                stepV = TruncateLow32(dv * (1.0 / r));
            }
            // The start and the step are shifted up 6 like the linear words, and j counts pixels
            // from the block's start.
            const auto j = static_cast<std::uint32_t>(k - from.at);
            words.emplace_back((from.u << 6) + j * (static_cast<std::uint32_t>(stepU) << 6),
                               (from.v << 6) + j * (static_cast<std::uint32_t>(stepV) << 6));
        }
        return words;
    }

    std::uint32_t Source(std::uint32_t t, std::uint32_t p_Intensity) const {
        // Palette entries are 16-bit; row 0 serves the unshaded 8-bit routines.
        const auto* palette = reinterpret_cast<const std::uint16_t*>(g_RasterPalette);
        if (Has(RASTER_TEXEL8)) {
            if (!Has(RASTER_GOURAUDMONO)) return palette[t];
            // The intensity word is read as signed, so a negative intensity gives a negative shade
            // that clamps to row 3; 32767 / 1024 = 31 selects row 34, the last of the 35.
            const std::int32_t shade = static_cast<std::int32_t>(p_Intensity) / 1024;
            const std::int32_t row = 3 + (shade < 0 ? 0 : shade > 31 ? 31 : shade);
            // Negative intensities: truncation and flooring agree on the clamped row.
            return palette[row * 256 + static_cast<std::int32_t>(t)];
        }
        if (!Has(RASTER_GOURAUDMONO)) return t;
        // The shift is unsigned, so intensities above 32767 give shades over 31, and the channel
        // mask cuts the product back: 565 blue 31 at shade 48 gives 1488 / 32 = 46, masked to 14.
        const std::uint32_t s = p_Intensity >> 10;
        if (Has(RASTER_TEXEL32)) {
            std::uint32_t colour = 0;
            for (int b = 0; b < 3; ++b)
                colour |= ((((t >> (8 * b)) & 0xFF) * s >> 5) & 0xFF) << (8 * b);
            return colour;
        }
        // 16-bit shading keeps each channel in place as (t & mask) * shade / 32, masked back to
        // the channel; bits outside the three masks, such as 555's bit 15, are dropped.
        std::uint32_t colour = 0;
        for (std::uint32_t m : {g_RasterRedMask, g_RasterGreenMask, 0x1Fu})
            colour |= (((t & m) * s) >> 5) & m;
        return colour;
    }

    // A 32-bit sum whose carry out of bit 31 saturates the channel.
    static std::uint32_t Saturated(std::uint64_t p_Sum, std::uint32_t p_Mask) {
        // When the bits above the channel were all set before the add, a carry out of the channel
        // runs up through them past bit 31. The sum's high half is then 0 and its complement fills
        // the low half, so the masked channel is all ones: blue 0xFFFFFFEA + 25 = 0x100000003
        // gives 31. Without a carry the plain sum is kept.
        const auto sum = static_cast<std::uint32_t>(p_Sum);
        const std::uint32_t low = sum & 0xFFFF, high = sum >> 16;
        return ((p_Sum >> 32) != 0 ? low | (~high & 0xFFFF) : sum) & p_Mask;
    }
    // A negative difference has its high 16 bits set, and their complement clears the low half, so
    // the channel floors at 0: blue 10 - 25 = 0xFFFFFFF1 gives 0. A non-negative difference passes
    // unchanged.
    static std::uint32_t Floored(std::uint32_t p_Difference, std::uint32_t p_Mask) {
        return (p_Difference & 0xFFFF & ~(p_Difference >> 16)) & p_Mask;
    }

    std::uint32_t Blend(std::uint32_t S, std::uint32_t D) const {
        // The above words mark the bits above each channel for Saturated; blue's word is every bit
        // from 5 up.
        const struct {
            std::uint32_t mask, above, factor;
        } channels[] = {{g_RasterRedMask, g_RasterAboveRedMask, g_RasterTransFactorR},
                        {g_RasterGreenMask, g_RasterRedHighMask, g_RasterTransFactorG},
                        {0x1F, 0xFFFFFFE0, g_RasterTransFactorB}};
        std::uint32_t result = 0;
        const bool var = Has(RASTER_VARTRANSPARENCY);
        // The products are shifted in the channel's own position, so a fraction can fall below it
        // and borrow. Dest minus source var with f = 8 takes (1 << 11) * 8 / 16, half a red unit,
        // from 5, leaving 4.5 units that mask to 4; blue's half unit is shifted out of bit 0, so
        // blue stays 5.
        for (const auto& c : channels) {
            const std::uint32_t m = c.mask, s = S & m, d = D & m, f = c.factor;
            // The var caps are tested first, so var with add, source-minus-dest or
            // dest-minus-source takes the scaled form, and var alone takes d + (s - d) * f / 32.
            // Because Blend runs only when Blends() holds, the final branch is reached only with
            // RASTER_DESTSUBSRC.
            if (var && Has(RASTER_ADDTRANSPARENCY))
                result |= Saturated(std::uint64_t{d | c.above} + ((s * f) >> 4), m);
            else if (var && Has(RASTER_SRCSUBDEST))
                result |= Floored(Saturated(std::uint64_t{(s * f) >> 4} + c.above, m) - d, m);
            else if (var && Has(RASTER_DESTSUBSRC))
                result |= Floored(d - ((s * f) >> 4), m);
            else if (var)
                result |= (static_cast<std::uint32_t>(
                               (static_cast<std::int32_t>(s - d) * static_cast<std::int32_t>(f)) >> 5) +
                           d) &
                          m;
            else if (Has(RASTER_ADDTRANSPARENCY))
                result |= Saturated(std::uint64_t{S | c.above} + d, m);
            else if (Has(RASTER_SRCSUBDEST))
                result |= Floored(s - d, m);
            else
                result |= Floored(d - s, m);
        }
        return result;
    }

    std::uint32_t m_Kind, m_Caps;
};

// For each of the 128 routines, 48 random spans are drawn twice, by the routine into one row copy
// and by SpanModel into another. The whole rows of pixels and depth cells must then match byte for
// byte.
TEST(TexturedSpanModel, EveryRoutineEqualsTheModelOnRandomSpans) {
    // A fixed seed makes every failing trial reproducible from the printed name, trial, x0 and n.
    std::mt19937 random(20261214);
    const auto uniform = [&](double p_Low, double p_High) {
        return std::uniform_real_distribution<double>(p_Low, p_High)(random);
    };
    // Draws an integer from 0 to p_End - 1 by taking a remainder.
    const auto below = [&](std::uint32_t p_End) { return static_cast<std::uint32_t>(random() % p_End); };
    constexpr int Width = 200;
    CRasterizer context;
    context.Init();
    context.SetCpuKind(0);
    int spans = 0;
    for (std::size_t index = FirstTextured; index < EndTextured; ++index) {
        const RasterCatalogEntry& entry = g_RasterCatalog[index];
        ASSERT_NE(entry.span, nullptr) << entry.name;
        const bool deep32 = (entry.kind & RASTER_DEST_32) != 0, deep24 = (entry.kind & RASTER_DEST_24) != 0;
        for (int trial = 0; trial < 48; ++trial, ++spans) {
            // Texture sides are powers of two from 1 to 64, so the masks and shift vary from trial
            // to trial.
            const std::uint32_t width = 1u << below(7), height = 1u << below(7);
            const PixelFormatId destId = deep32     ? PIXFMT_A8R8G8B8
                                         : deep24   ? PIXFMT_R8G8B8
                                         : below(2) ? PIXFMT_R5G5B5
                                                    : PIXFMT_R5G6B5;
            // The routine writes through g_RasterDestRow into destRow below, not into dest.
            CMemorySurface dest(Width, 1, Format(destId));
            context.SetDestination(&dest);
            CRasterTexture8 texture8(width, height, Format(PIXFMT_R5G6B5));
            CMemorySurface texture(
                width, height, Format((entry.caps & RASTER_TEXEL32) != 0 ? PIXFMT_A8R8G8B8 : PIXFMT_R5G6B5));
            std::vector<std::uint32_t> texels(width * height);
            for (std::uint32_t& t : texels)
                t = random();
            if ((entry.caps & RASTER_TEXEL8) != 0) {
                for (std::size_t i = 0; i < texels.size(); ++i)
                    texture8.Texels()[i] = static_cast<std::uint8_t>(texels[i]);
                auto* rows = reinterpret_cast<std::uint16_t*>(texture8.Palette().m_Pixels);
                for (int i = 0; i < 35 * 256; ++i)
                    rows[i] = static_cast<std::uint16_t>(random());
                context.SetTexture(&texture8.Texture());
                context.SetPalette(&texture8.Palette());
            } else {
                for (std::size_t i = 0; i < texels.size(); ++i) {
                    if ((entry.caps & RASTER_TEXEL32) != 0)
                        reinterpret_cast<std::uint32_t*>(texture.m_Pixels)[i] = texels[i];
                    else
                        reinterpret_cast<std::uint16_t*>(texture.m_Pixels)[i] =
                            static_cast<std::uint16_t>(texels[i]);
                }
                context.SetTexture(&texture);
            }
            // The key: a texel that occurs, often enough to skip pixels.
            const std::uint32_t keyTexel = texels[below(static_cast<std::uint32_t>(texels.size()))];
            // The key goes straight into g_RasterLevel in the routine's texel width, without
            // SetOpacityLevel; the model compares it only for RASTER_OPACITY.
            g_RasterLevel = (entry.caps & RASTER_TEXEL8) != 0    ? keyTexel & 0xFF
                            : (entry.caps & RASTER_TEXEL32) != 0 ? keyTexel
                                                                 : keyTexel & 0xFFFF;
            // Factors run from 0 to 2 in 32nds, so factor words above 32 and their channel wrap
            // are exercised.
            context.SetTransparencyFactors(below(65) / 32.0f, below(65) / 32.0f, below(65) / 32.0f, 0.0f);

            RasterEdgeRecord edge{};
            const auto x0 = static_cast<std::int32_t>(below(60));
            // x0 below 60 and n at most 140 keep the span inside the 200-pixel row; every fourth
            // trial is long enough to cover several 32-pixel blocks and a tail.
            const std::int32_t n = 1 + static_cast<std::int32_t>(below(trial % 4 == 0 ? 140 : 40));
            // edge.x lies up to one pixel before x0 + 1, so the start values are extrapolated by a
            // fraction d between 0 and 1.
            edge.x = static_cast<float>(x0 + 1 - uniform(0.0, 1.0));
            const bool perspective = (entry.caps & RASTER_FASTPERSPECTIVE) != 0;
            if (perspective) {
                // z stays between 0.02 and 2 and changes by at most 0.014 z over 140 pixels, so no
                // division reaches zero depth. u, v and their steps are given multiplied by z, and
                // the integer z step is the float one times 2^31, the model's scale.
                edge.z = static_cast<float>(uniform(0.02, 2.0));
                g_RasterDzDx = static_cast<float>(uniform(-0.0001, 0.0001) * edge.z);
                g_RasterDzDx32 = g_RasterDzDx * 32.0f;
                g_RasterDzDxInt = TruncateLow32(g_RasterDzDx * 2147483648.0f);
                edge.u = static_cast<float>(uniform(-1e8, 1e8) * edge.z);
                edge.v = static_cast<float>(uniform(-2e9, 2e9) * edge.z);
                g_RasterDuDx = static_cast<float>(uniform(-4e5, 4e5) * edge.z);
                g_RasterDvDx = static_cast<float>(uniform(-1e8, 1e8) * edge.z);
                g_RasterDuDx32 = g_RasterDuDx * 32.0f;
                g_RasterDvDx32 = g_RasterDvDx * 32.0f;
            } else {
                // z covers the positive 31-bit range with large per-pixel steps, and u and v up to
                // 2e9 overflow once shifted up 6, so the wrap of the address words is exercised.
                edge.z = static_cast<float>(uniform(0, 2147483647.0));
                g_RasterDzDx = static_cast<float>(uniform(-2e6, 2e6));
                g_RasterDzDxInt = TruncateLow32(g_RasterDzDx);
                edge.u = static_cast<float>(uniform(-1e8, 1e8));
                edge.v = static_cast<float>(uniform(-2e9, 2e9));
                g_RasterDuDx = static_cast<float>(uniform(-4e5, 4e5));
                g_RasterDvDx = static_cast<float>(uniform(-1e8, 1e8));
                g_RasterDuDxInt =
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(TruncateLow32(g_RasterDuDx)) << 6);
                g_RasterDvDxInt =
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(TruncateLow32(g_RasterDvDx)) << 6);
            }
            // Mostly within 0..32767 across the span, sometimes beyond it on either side.
            if (trial % 8 == 0) {
                edge.i = static_cast<float>(uniform(-40000, 70000));
                g_RasterDiDx = static_cast<float>(uniform(-2000, 2000));
            } else {
                // The step is chosen so that start + step * (n + 1) stays within 0..32767.
                edge.i = static_cast<float>(uniform(0, 32767));
                g_RasterDiDx = static_cast<float>(uniform(-edge.i, 32767 - edge.i) / (n + 1));
            }
            g_RasterDiDxInt = TruncateLow32(g_RasterDiDx);

            // Four bytes per pixel cover every destination format and the depth cells; random
            // destination bytes make both the blends and the untouched pixels count.
            std::vector<std::uint8_t> destRow(static_cast<std::size_t>(Width) * 4), zRow(Width * 4);
            for (std::uint8_t& b : destRow)
                b = static_cast<std::uint8_t>(random());
            const std::uint32_t z0 = static_cast<std::uint32_t>(edge.z);
            for (int x = 0; x < Width; ++x) {
                // Cells around the span's own depth, so that the test goes both ways.
                const std::uint32_t cell = perspective ? random() : z0 + (random() % 4000000) - 2000000;
                std::memcpy(&zRow[static_cast<std::size_t>(x) * 4], &cell, 4);
            }
            // The model draws into copies taken before the routine runs, so both start from the
            // same bytes.
            std::vector<std::uint8_t> expectedDest = destRow, expectedZ = zRow;

            g_RasterSpanEdge = &edge;
            g_RasterSpanX0 = x0;
            g_RasterSpanX1 = x0 + n;
            g_RasterDestRow = destRow.data();
            g_RasterZRow = zRow.data();
            entry.span();
            SpanModel(entry.kind, entry.caps)
                .Draw(expectedDest.data(), reinterpret_cast<std::uint32_t*>(expectedZ.data()));
            // ASSERT stops at the first mismatching span, so one failure is not buried under the
            // spans that follow.
            ASSERT_EQ(destRow, expectedDest)
                << entry.name << " trial " << trial << " x0 " << x0 << " n " << n;
            ASSERT_EQ(zRow, expectedZ) << entry.name << " trial " << trial;
        }
    }
    // 128 routines times 48 trials is 6144 spans.
    EXPECT_GT(spans, 6000);
}

// Whole polygons through the set-up and edge walker: a texture whose texels encode their own
// column and row, mapped onto a rotated quad, against the exact mapping at each pixel centre.
class TexturedQuad : public ::testing::Test {
protected:
    // The clip rectangle covers all 160 x 160 pixels; corner 3's x is negative, so the quad's left
    // side is clipped.
    static constexpr int Size = 160;
    CMemorySurface destination{Size, Size, Format(PIXFMT_R5G5B5)};
    CMemorySurface zbuffer{Size, Size, Format(PIXFMT_Z32)};
    // 16 x 16 texels, each holding row << 8 | column; no texel equals 0xFFFF, the value that marks
    // an undrawn pixel.
    CMemorySurface texture{16, 16, Format(PIXFMT_R5G5B5)};
    CRasterizer context;

    void SetUp() override {
        std::memset(zbuffer.m_Pixels, 0, Size * Size * 4);
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column)
                reinterpret_cast<std::uint16_t*>(texture.m_Pixels)[row * 16 + column] =
                    static_cast<std::uint16_t>(row << 8 | column);
        context.Init();
        context.SetCpuKind(0);
        context.SetDestination(&destination);
        context.SetZBuffer(&zbuffer);
        context.SetTexture(&texture);
        context.SetClipRect(CPixelRect(0, 0, Size - 1, Size - 1));
        context.Begin();
    }
};

TEST_F(TexturedQuad, EachPixelTakesTheTexelOfTheExactMapping) {
    struct Corner {
        double x, y, w, u, v;
    };
    // A quad turned by about 20 degrees; with perspective its far side has a third of the depth's
    // reciprocal of its near side.
    const Corner corners[4] = {{20.3, 8.7, 1.0, 0.02, 0.03},
                               {142.6, 39.1, 1.0, 0.97, 0.03},
                               {111.2, 151.4, 0.35, 0.97, 0.96},
                               {-11.1, 121.0, 0.35, 0.02, 0.96}};
    // Each pass refills the destination with 0xFFFF and draws the quad from four vertices; the
    // linear pass gives every corner w = 1, so its exact mapping is affine.
    for (const bool perspective : {false, true}) {
        std::memset(destination.m_Pixels, 0xFF, Size * Size * 2);
        // The assert pins which routine each pass tests: the linear and the fast-perspective
        // 16-bit ones.
        context.Select(perspective ? RASTER_TEXTURE | RASTER_DEPTH | RASTER_FASTPERSPECTIVE : RASTER_TEXTURE);
        ASSERT_STREQ(g_RasterName,
                     perspective ? "Texture1516FastPerspective1516C" : "Texture1516Linear1516C");
        RasterVertexBuffer_Reset();
        for (const Corner& c : corners) {
            RasterVertex* vertex = RasterVertexBuffer_Next();
            *vertex = RasterVertex{};
            vertex->x = static_cast<float>(c.x);
            vertex->y = static_cast<float>(c.y);
            vertex->w = static_cast<float>(perspective ? c.w : 1.0);
            vertex->u = static_cast<float>(c.u);
            vertex->v = static_cast<float>(c.v);
        }
        RasterVertexBuffer_Draw();

        // The exact mapping: in each fan triangle, u w, v w and w are affine in screen space.
        int drawn = 0, exact = 0;
        for (int py = 0; py < Size; ++py)
            for (int px = 0; px < Size; ++px) {
                const std::uint16_t pixel =
                    reinterpret_cast<std::uint16_t*>(destination.m_Pixels)[py * Size + px];
                // 0xFFFF is left only where no pixel was written.
                if (pixel == 0xFFFF) continue;
                ++drawn;
                const double cx = px + 0.5, cy = py + 0.5;
                double best = 1e9, u = 0, v = 0;
                // The mapping takes the fan triangles (0, 1, 2) and (0, 2, 3) and keeps the one
                // the pixel centre is least outside, measured by its most negative barycentric
                // weight, so a centre on the shared diagonal still gets a mapping.
                for (int t = 0; t < 2; ++t) {
                    const Corner& a = corners[0];
                    const Corner& b = corners[t + 1];
                    const Corner& c = corners[t + 2];
                    const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
                    const double l1 = ((cx - a.x) * (c.y - a.y) - (c.x - a.x) * (cy - a.y)) / det;
                    const double l2 = ((b.x - a.x) * (cy - a.y) - (cx - a.x) * (b.y - a.y)) / det;
                    const double l0 = 1 - l1 - l2;
                    const double outside = std::max({-l0, -l1, -l2});
                    if (outside >= best) continue;
                    best = outside;
                    const double wa = perspective ? a.w : 1, wb = perspective ? b.w : 1,
                                 wc = perspective ? c.w : 1;
                    // u w, v w and w interpolate linearly, and u is their ratio scaled to 16
                    // texels; with every w = 1 this is plain barycentric interpolation.
                    const double w = l0 * wa + l1 * wb + l2 * wc;
                    u = (l0 * a.u * wa + l1 * b.u * wb + l2 * c.u * wc) / w * 16;
                    v = (l0 * a.v * wa + l1 * b.v * wb + l2 * c.v * wc) / w * 16;
                }
                // 0.02 of barycentric slack admits pixels whose centre lies just outside an edge.
                ASSERT_LT(best, 0.02) << "pixel " << px << "," << py << " drawn outside the quad";
                const int column = pixel & 0xFF, row = pixel >> 8;
                if (perspective) {
                    // Perspective allows one texel either way, since the routine steps linearly
                    // between divisions.
                    EXPECT_LE(std::abs(column - static_cast<int>(std::floor(u))), 1) << px << "," << py;
                    EXPECT_LE(std::abs(row - static_cast<int>(std::floor(v))), 1) << px << "," << py;
                } else {
                    // The truncated per-pixel steps lose less than 1/2^18 of a texel per pixel:
                    // within a hair of a texel's border either neighbour is the exact one.
                    const double hair = 0.002;
                    EXPECT_TRUE(column == static_cast<int>(std::floor(u)) ||
                                std::fabs(u - std::round(u)) < hair)
                        << px << "," << py << " column " << column << " for " << u;
                    EXPECT_TRUE(row == static_cast<int>(std::floor(v)) || std::fabs(v - std::round(v)) < hair)
                        << px << "," << py << " row " << row << " for " << v;
                }
                // Counts the pixels that read exactly floor(u) and floor(v).
                exact += column == static_cast<int>(std::floor(u)) && row == static_cast<int>(std::floor(v));
            }
        EXPECT_GT(drawn, 12000) << perspective;
        // At least 90% of the perspective pixels and 99% of the linear ones must be exact; the
        // share is taken in integer arithmetic on drawn.
        EXPECT_GT(exact, drawn * (perspective ? 9 : 99) / (perspective ? 10 : 100)) << perspective;
    }
}

TEST(RasterTexture8, ThePaletteBlockEndsAtTheFirstTexel) {
    CRasterTexture8 texture(64, 32, Format(PIXFMT_R5G6B5));
    // The palette block sits directly before the first texel: 35 rows of 256 16-bit entries make
    // 17920 bytes.
    EXPECT_EQ(texture.Palette().m_Pixels + CRasterTexture8::PaletteBytes, texture.Texels());
    EXPECT_EQ(CRasterTexture8::PaletteBytes, 17920u);
    EXPECT_EQ(texture.Palette().m_Width, 256u);
    EXPECT_EQ(texture.Palette().m_Height, 35u);
    EXPECT_EQ(texture.Texture().m_Width, 64u);
    // Texels are one byte each, so the pitch equals the width.
    EXPECT_EQ(texture.Texture().m_Pitch, 64);
    EXPECT_EQ(texture.Texture().m_PixelFormat.m_BitsPerPixel, 8u);

    std::array<std::uint32_t, 256> colours{};
    colours[1] = 0xFFFFFFFF;
    colours[2] = 0xFFA05028; // (20, 20, 5) in 565
    // SetColours converts each 32-bit colour to 565 for row 0 and fills shaded row 3 + s with the
    // colour scaled by s / 32: white in row 34 becomes (30, 61, 30), and (20, 20, 5) in row 19
    // becomes (10, 10, 2).
    texture.SetColours(colours);
    const auto* rows = reinterpret_cast<const std::uint16_t*>(texture.Palette().m_Pixels);
    EXPECT_EQ(rows[1], 0xFFFF);
    EXPECT_EQ(rows[2], Rgb565(20, 20, 5));
    // Row 1 is not a shaded row and stays 0; row 3, shade 0, is black.
    EXPECT_EQ(rows[256 + 1], 0);
    EXPECT_EQ(rows[(3 + 31) * 256 + 1], Rgb565(30, 61, 30));
    EXPECT_EQ(rows[(3 + 16) * 256 + 2], Rgb565(10, 10, 2));
    EXPECT_EQ(rows[3 * 256 + 1], 0);

    // A 48-wide texture and a 32-bit palette format are both rejected at construction.
    EXPECT_THROW(CRasterTexture8(48, 32, Format(PIXFMT_R5G6B5)), std::invalid_argument);
    EXPECT_THROW(CRasterTexture8(64, 32, Format(PIXFMT_A8R8G8B8)), std::invalid_argument);
}

TEST(RasterTexture8, APaletteShorterThanTheRowsReadGetsTheWireframe) {
    CMemorySurface destination(16, 16, Format(PIXFMT_R5G6B5));
    CRasterTexture8 texture(16, 16, Format(PIXFMT_R5G6B5));
    CMemorySurface oneRow(256, 1, Format(PIXFMT_R5G6B5));
    CMemorySurface tooShort(255, 1, Format(PIXFMT_R5G6B5));
    CRasterizer context;
    context.Init();
    context.SetCpuKind(0);
    context.SetDestination(&destination);
    context.SetTexture(&texture.Texture());
    // Each case binds a palette and selects caps. A shaded 8-bit routine needs all 35 rows, an
    // unshaded one needs one row of 256 entries, and anything shorter selects the wireframe entry.
    const struct {
        const char* what;
        CBitmap* palette;
        std::uint32_t caps;
        const char* chosen;
    } cases[] = {
        {"35 rows, shaded", &texture.Palette(), 0x108008, "Texture8LinearGouraudmono1516C"},
        {"one row, shaded", &oneRow, 0x108008, "wireframe"},
        {"one row, unshaded", &oneRow, 0x8008, "Texture8Linear1516C"},
        {"255 entries", &tooShort, 0x8008, "wireframe"},
        // The same request again once a long enough palette is bound.
        {"35 rows again", &texture.Palette(), 0x8008, "Texture8Linear1516C"},
    };
    // CapturedLog collects the log text that is read back below.
    CapturedLog log;
    for (const auto& c : cases) {
        context.SetPalette(c.palette);
        context.Select(c.caps);
        EXPECT_STREQ(context.Entry()->name, c.chosen) << c.what;
    }
    const std::string& text = CapturedLog::Text();
    EXPECT_NE(text.find("Texture8LinearGouraudmono1516C reads 35 palette rows"), std::string::npos) << text;
    // find and rfind return the same position only when the phrase occurs at most once across the
    // five selections.
    EXPECT_EQ(text.find("wireframe instead"), text.rfind("wireframe instead")) << "logged once";
}

} // namespace
