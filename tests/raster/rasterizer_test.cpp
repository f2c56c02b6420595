// The rasteriser context, the routine catalog and the chooser.
#include "raster/rasterizer.h"

#include "framework/bitmap.h"
#include "raster/catalog.h"
#include "raster/portable/portable.h"
#include "raster/span_state.h"
#include "raster_test_support.h"
#include "media/warprender/warpcontext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t MMX = 0x00800001, PII = MMX | 0x8000, PIII = PII | 0x2000000, K63D = MMX | 0x80000000;

// Turns a pointer into g_RasterCatalog into its index by pointer subtraction, so the chooser's
// result can be compared with the record numbers used in the tests below; the pointer must point
// into that array.
std::size_t IndexOf(const RasterCatalogEntry* p_Entry) {
    return static_cast<std::size_t>(p_Entry - g_RasterCatalog.data());
}

// SetCpuKind turns a feature word into a class that sits in the low byte of Kind(). The table
// shows that the athlon word, which holds the K63D bit together with the PII and PIII bits, still
// gets class 0x10, the same as k6-2, and that a word of 0 gets 0x01.
TEST(RasterContext, ProcessorClassFromTheFeatureWord) {
    const struct {
        const char* processor;
        std::uint32_t features;
        std::uint32_t cpuClass;
    } cases[] = {
        {"pentium-mmx", MMX, 0x04},
        {"pentium2", PII, 0x08},
        {"pentium3", PIII, 0x20},
        {"k6-2", K63D, 0x10},
        {"athlon", K63D | 0x8000 | 0x2000000, 0x10},
        {"pentium", 0x00000001, 0x02},
        {"no floating-point unit", 0, 0x01},
    };
    // Each case uses a fresh context, Init before SetCpuKind, so no class is left over from the
    // case before.
    for (const auto& c : cases) {
        CRasterizer context;
        context.Init();
        context.SetCpuKind(c.features);
        EXPECT_EQ(context.Kind() & 0xFF, c.cpuClass) << c.processor;
        CPixelFormat format;
        // Every class in the table reports the same 32-bit depth format.
        EXPECT_EQ(context.GetZBufferFormat(format), Format(PIXFMT_Z32)) << c.processor;
    }
}

// SetDestination writes the packing masks into shared globals and ORs a layout bit into Kind()
// above the class byte. Z16 gets the same layout and masks as R5G5B5. A4R4G4B4 and PALETTE8
// rewrite no mask, and the 24- and 32-bit formats rewrite only the spread and overflow masks.
TEST(RasterContext, DestinationLayoutsComparedFieldByField) {
    const struct {
        PixelFormatId format;
        std::uint32_t layout;
        std::uint32_t spread, overflow, green, red, redHigh, aboveRed;
    } cases[] = {
        {PIXFMT_R5G6B5, 0x400, 0x07E0F81F, 0xF80000E0, 0x07E0, 0xF800, 0xFFFFF800, 0xFFFF0000},
        {PIXFMT_R5G5B5, 0x200, 0x03E07C1F, 0xFC0080E0, 0x03E0, 0x7C00, 0xFFFFFC00, 0xFFFF8000},
        {PIXFMT_Z16, 0x200, 0x03E07C1F, 0xFC0080E0, 0x03E0, 0x7C00, 0xFFFFFC00, 0xFFFF8000},
        // The masks of the layout bound before stay.
        {PIXFMT_A4R4G4B4, 0x2000, 0x1, 0x2, 0x3, 0x4, 0x5, 0x6},
        {PIXFMT_PALETTE8, 0x100, 0x1, 0x2, 0x3, 0x4, 0x5, 0x6},
        {PIXFMT_R8G8B8, 0x800, 0x00FF00FF, 0xF80000E0, 0x3, 0x4, 0x5, 0x6},
        {PIXFMT_X8R8G8B8, 0x1000, 0x00FF00FF, 0xF80000E0, 0x3, 0x4, 0x5, 0x6},
    };
    for (const auto& c : cases) {
        // Sentinel values 0x1 to 0x6 are set before each case, so a mask that the format leaves
        // alone reads back unchanged.
        g_RasterSpreadMask[0] = g_RasterSpreadMask[1] = 0x1;
        g_RasterOverflowMask[0] = g_RasterOverflowMask[1] = 0x2;
        g_RasterGreenMask = 0x3, g_RasterRedMask = 0x4, g_RasterRedHighMask = 0x5, g_RasterAboveRedMask = 0x6;
        CMemorySurface surface(4, 4, Format(c.format));
        CRasterizer context;
        context.Init();
        context.SetCpuKind(MMX);
        context.SetDestination(&surface);
        const std::string where = Format(c.format).GetDescription().c_str();
        // The MMX class 0x04 stays in the low byte beside the layout bit. For example, R5G6B5
        // gives 0x400 | 0x04 = 0x404.
        EXPECT_EQ(context.Kind(), c.layout | 0x04) << where;
        EXPECT_EQ(g_RasterDestination, &surface) << where;
        EXPECT_EQ(g_RasterSpreadMask[0], c.spread) << where;
        EXPECT_EQ(g_RasterSpreadMask[1], c.spread) << where;
        EXPECT_EQ(g_RasterOverflowMask[1], c.overflow) << where;
        EXPECT_EQ(g_RasterGreenMask, c.green) << where;
        EXPECT_EQ(g_RasterRedMask, c.red) << where;
        EXPECT_EQ(g_RasterRedHighMask, c.redHigh) << where;
        EXPECT_EQ(g_RasterAboveRedMask, c.aboveRed) << where;
        // Unbinding the destination clears the layout bit but keeps the class byte.
        context.SetDestination(nullptr);
        EXPECT_EQ(context.Kind(), 0x04u) << where;
    }
}

// One context is bound step by step, so each expected mask is the sum of all the bindings so far.
// The z-buffer gives 0x6, and a Z16 texture adds 0x10, which a null texture keeps. A 24-bit
// texture adds 0x4008, and a null texture then drops only 0x8. The palette adds 0x8000 and
// unbinding it removes it. Dropping the z-buffer takes 0x401E to 0x4018.
TEST(RasterContext, CapabilitiesGrantedByBindings) {
    CMemorySurface zbuffer(8, 8, Format(PIXFMT_Z32)), depthImage(8, 8, Format(PIXFMT_Z16)),
        deep(8, 8, Format(PIXFMT_R8G8B8)), shallow(8, 8, Format(PIXFMT_R5G6B5)),
        palette(256, 1, Format(PIXFMT_R5G6B5));
    CRasterizer context;
    context.Init();
    const struct {
        const char* step;
        // The lambdas capture nothing, so they convert to plain function pointers and different
        // setters can share one table.
        void (*bind)(CRasterizer&, CBitmap*);
        CBitmap* surface;
        std::uint32_t mask;
    } steps[] = {
        {"z-buffer", [](CRasterizer& c, CBitmap* s) { c.SetZBuffer(s); }, &zbuffer, 0x6},
        {"depth image", [](CRasterizer& c, CBitmap* s) { c.SetTexture(s); }, &depthImage, 0x16},
        {"no texture keeps 0x10", [](CRasterizer& c, CBitmap* s) { c.SetTexture(s); }, nullptr, 0x16},
        {"24-bit texture", [](CRasterizer& c, CBitmap* s) { c.SetTexture(s); }, &deep, 0x401E},
        {"no texture keeps 0x4000", [](CRasterizer& c, CBitmap* s) { c.SetTexture(s); }, nullptr, 0x4016},
        {"16-bit texture", [](CRasterizer& c, CBitmap* s) { c.SetTexture(s); }, &shallow, 0x401E},
        {"palette", [](CRasterizer& c, CBitmap* s) { c.SetPalette(s); }, &palette, 0xC01E},
        {"no palette", [](CRasterizer& c, CBitmap* s) { c.SetPalette(s); }, nullptr, 0x401E},
        {"no z-buffer", [](CRasterizer& c, CBitmap* s) { c.SetZBuffer(s); }, nullptr, 0x4018},
    };
    for (const auto& s : steps) {
        s.bind(context, s.surface);
        EXPECT_EQ(context.CapsMask(), s.mask) << s.step;
    }
    // Init clears every capability bit even though surfaces are still bound.
    context.Init();
    EXPECT_EQ(context.CapsMask(), 0u);
}

// The log2 values round up to a power of two: a width of 100 gives lw 7 (128), and 64 by 32 gives
// 6 and 5. In all three cases scaleV is 67108864 and maskV is the bitwise complement of maskU.
TEST(RasterContext, TextureWords) {
    const struct {
        std::uint32_t width, height;
        std::uint32_t lw, lh;
        float scaleU, scaleV;
        std::uint32_t maskU;
        std::uint64_t shift;
    } cases[] = {
        {256, 256, 8, 8, 262144.0f, 67108864.0f, 0x00FFFFFF, 16},
        {64, 32, 6, 5, 2097152.0f, 67108864.0f, 0x07FFFFFF, 21},
        {100, 64, 7, 6, 100.0f * 8192.0f, 67108864.0f, 0x03FFFFFF, 19},
    };
    for (const auto& c : cases) {
        // The pitch passed equals the width in texels, and the depth is 16 bits.
        const RasterTextureWords words = ComputeRasterTextureWords(c.width, c.height, c.width, 16);
        EXPECT_EQ(words.lw, c.lw) << c.width;
        EXPECT_EQ(words.lh, c.lh) << c.width;
        EXPECT_EQ(words.scaleU, c.scaleU) << c.width;
        EXPECT_EQ(words.scaleV, c.scaleV) << c.width;
        EXPECT_EQ(words.maskU, c.maskU) << c.width;
        EXPECT_EQ(words.maskV, ~c.maskU) << c.width;
        EXPECT_EQ(words.shift, c.shift) << c.width;
    }
    // The row shift counts bytes: 256 texels of 4 bytes.
    EXPECT_EQ(ComputeRasterTextureWords(256, 4, 256, 32).pitchLog2, 10);
}

// Two textures are refused: one 100 texels wide, and one 64 wide with a pitch of 128. A refusal
// clears the RASTER_TEXTURE bit but leaves the globals of the texture bound before, namely its
// pixels and the 64-wide scaleU of 2097152.
TEST(RasterContext, TexturesTheSpansWouldOverrunAreRefusedAsIfNull) {
    CMemorySurface good(64, 32, Format(PIXFMT_R5G6B5)), narrow(100, 64, Format(PIXFMT_R5G6B5)),
        padded(64, 64, Format(PIXFMT_R5G6B5), 128);
    CRasterizer context;
    context.Init();
    context.SetTexture(&good);
    ASSERT_EQ(g_RasterTexPixels, good.m_Pixels);
    for (CBitmap* refused : {static_cast<CBitmap*>(&narrow), static_cast<CBitmap*>(&padded)}) {
        // Inside each iteration the debug output goes into CapturedLog's string instead of the
        // usual callback; the destructor puts the previous callback back.
        CapturedLog log;
        context.SetTexture(refused);
        EXPECT_EQ(context.CapsMask() & RASTER_TEXTURE, 0u);
        EXPECT_EQ(g_RasterTexPixels, good.m_Pixels);
        EXPECT_EQ(g_RasterTexScaleU, 2097152.0f);
        // The good texture is bound again, so the next refusal is also checked against a texture
        // already in place.
        context.SetTexture(&good);
    }
}

TEST(RasterContext, ClipRectColourAndLevelInTheSharedState) {
    CMemorySurface surface(4, 4, Format(PIXFMT_R5G6B5)), deep(4, 4, Format(PIXFMT_X8R8G8B8));
    CRasterizer context;
    context.Init();
    // The clip corners are inclusive and the stored ends are exclusive: 639 becomes 640 and 479
    // becomes 480, and the x end is also kept as a float.
    context.SetClipRect(CPixelRect(0, 0, 639, 479));
    EXPECT_EQ(g_RasterClipTop, 0);
    EXPECT_EQ(g_RasterClipYEnd, 480);
    EXPECT_EQ(g_RasterClipXEnd, 640);
    EXPECT_EQ(g_RasterClipXPair[0], 640.0f);

    context.SetDestination(&surface);
    // The colour is packed for the bound destination: 0xFFFF0000 becomes 0xF800 on R5G6B5. Binding
    // the 32-bit destination later repacks it as 0x00FF0000.
    context.SetColor(0xFFFF0000);
    EXPECT_EQ(g_RasterFlatColor, 0xF800u);
    // Whichever of the level and the destination came last decides the key.
    context.SetOpacityLevel(0x1FF);
    EXPECT_EQ(g_RasterLevel, 0xFFu);
    context.SetDestination(&deep);
    EXPECT_EQ(g_RasterFlatColor, 0x00FF0000u);
    EXPECT_EQ(g_RasterLevel, 0x00FFFFFFu);
    context.SetOpacityLevel(0x80);
    EXPECT_EQ(g_RasterLevel, 0x80u);

    // In these results each factor is scaled by 32: 0.5 gives 16, 0.25 gives 8 and 1.0 gives 32.
    // The packed words put red in the high half beside blue (0x00100020), and green alone in the
    // high half (0x00080000).
    context.SetTransparencyFactors(0.5f, 0.25f, 1.0f, 7.0f);
    EXPECT_EQ(g_RasterTransFactorR, 16);
    EXPECT_EQ(g_RasterTransFactorG, 8);
    EXPECT_EQ(g_RasterTransFactorB, 32);
    EXPECT_EQ(g_RasterTransFactorRB[1], 0x00100020u);
    EXPECT_EQ(g_RasterTransFactorG16[1], 0x00080000u);
}

// BuildIndex records the first catalog index of each class. The records form blocks: 0x01 starts
// at 0, 0x10 at 134, 0x20 at 273, 0x28 at 274, 0x08 at 276 and 0x04 at 413. Classes 0x02 and 0x00
// both map to 518, beyond every record index tested.
TEST(RasterCatalog, IndexStartsAndTwins) {
    RasterCatalog_BuildIndex();
    const struct {
        std::uint8_t cpuClass;
        std::size_t start;
    } starts[] = {{0x01, 0},   {0x10, 134}, {0x20, 273}, {0x28, 274},
                  {0x08, 276}, {0x04, 413}, {0x02, 518}, {0x00, 518}};
    for (const auto& s : starts)
        EXPECT_EQ(g_RasterFirstByKind[s.cpuClass], s.start) << int(s.cpuClass);

    // Each record flagged as an affine twin must follow directly after its linear partner. The
    // partner has the same kind and the same caps, minus the twin and fast-perspective bits, and
    // minus the depth bit when there is no z-buffer. There are 156 such pairs.
    int twins = 0;
    for (std::size_t i = 0; i < RASTER_CATALOG_SIZE; ++i) {
        const RasterCatalogEntry& entry = g_RasterCatalog[i];
        if ((entry.caps & RASTER_AFFINETWIN) == 0) continue;
        ++twins;
        const bool z = (entry.caps & RASTER_ZBUFFER) != 0;
        const std::uint32_t linear =
            entry.caps & ~(RASTER_AFFINETWIN | RASTER_FASTPERSPECTIVE | (z ? 0u : RASTER_DEPTH));
        EXPECT_EQ(g_RasterCatalog[i - 1].caps, linear) << i;
        EXPECT_EQ(g_RasterCatalog[i - 1].kind, entry.kind) << i;
    }
    EXPECT_EQ(twins, 6 * 26);
    // Records 1 to 133 all share the portable triangle set-up and edge walker. Record 0 is the
    // wireframe, which has no span routine.
    for (std::size_t i = 1; i < 134; ++i) {
        EXPECT_EQ(g_RasterCatalog[i].setup, &TriangleSetupC) << i;
        EXPECT_EQ(g_RasterCatalog[i].edge, &EdgeWalkC) << i;
    }
    EXPECT_EQ(g_RasterCatalog[0].setup, &WireframeSetupC);
    EXPECT_EQ(g_RasterCatalog[0].span, nullptr);
}

// The names are compared byte for byte as stored, short forms included, so renaming any of these
// records makes this test fail.
TEST(RasterCatalog, RecordsAndTheirStoredNames) {
    const struct {
        std::size_t index;
        std::uint32_t kind, caps;
        const char* name;
    } records[] = {
        {0, 0x601, 0x40000, "wireframe"},
        {1, 0x601, 0x806, "Zi32b15C"},
        {4, 0x601, 0x1, "FlatC"},
        {5, 0x2001, 0x10117, "ShadowFlatC"},
        {7, 0x601, 0x408008, "Texture8LinearOpacity1516C"},
        {52, 0x601, 0x1030810E, "Zi32Texture8FastPerspectiveVarTransparency1516C"},
        {53, 0x601, 0x1070810E, "Zi32Texture8FastPerspectiveVarTransparencyOpacity1516C"},
        {61, 0x601, 0x12000008, "Texture1516LinearAddVarTransparencyGouraudmono1516C"},
        {101, 0x601, 0x1070010E, "Zi32Texture1516FastPerspectiveVarTransparencyOpacityGouraudmono1516C"},
        {102, 0x1001, 0x4008, "Texture32Linear32C"},
        {133, 0x801, 0x70410E, "Zi32Texture32FastPerspectiveOpacityGouraudmono24C"},
        {136, 0x2010, 0x10117, "ShadowFlatK63D"},
        {144, 0x610, 0x5030810E, "Zi32Texture8FastPerspectiveVarTransparencyGoudmono1516K63D"},
        {146, 0x610, 0x5070810E, "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156K6"},
        {160, 0x610, 0x5420810E, "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516II"},
        {171, 0x610, 0x508008, "Texture8LinearGouraudmonoOpacity1516K63D"},
        {178, 0x610, 0x5070800A, "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5K63D"},
        {197, 0x610, 0x1050010E, "Zi32Texture16LinearVarTransparencyOpacityGouraudmono1516II"},
        {212, 0x610, 0x5420010E, "Zi32Texture16FastPerspectiveSrcSubDestVarTransparency1516K6"},
        {256, 0x1010, 0x70410E, "Zi32Texture32FastPerspectiveOpacityGouraudmono32AsmK63D"},
        {273, 0x2020, 0x10117, "ShadowFlatP!!!"},
        {275, 0x628, 0x106, "Zi32b32AsmMMX3"},
        {276, 0x2008, 0x10117, "ShadowFlatPII"},
        {286, 0x628, 0x5070810E, "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156II"},
        {338, 0x628, 0x5070010E, "Zi32Texture16FastPerspectiveVarTransparencyOpacitGoudm156II"},
        {371, 0x628, 0x8, "Texture16Linear1516II"},
        {372, 0x628, 0x4020000A, "Texture16FastPerspective1516II"},
        {413, 0x604, 0x806, "Zi32b15AsmMMX3"},
        {476, 0x604, 0x10E, "Zi32Texture16Linear1516MX"},
        {507, 0x604, 0x5070000A, "Texture16FastPerspectiveVarTransparencyOpacityGourdmon5MX"},
        {517, 0x604, 0x4820000A, "Texture16FastPerspectiveDestSubSrcTransparency1516MX"},
    };
    for (const auto& r : records) {
        const RasterCatalogEntry& entry = g_RasterCatalog[r.index];
        EXPECT_EQ(entry.kind, r.kind) << r.index;
        EXPECT_EQ(entry.caps, r.caps) << r.index;
        EXPECT_STREQ(entry.name, r.name) << r.index;
    }
}

// Every test gets a context that has just been through Init, together with 64 by 64 surfaces for
// each binding.
class RasterChooser : public ::testing::Test {
protected:
    CMemorySurface destination{64, 64, Format(PIXFMT_R5G6B5)};
    CMemorySurface zbuffer{64, 64, Format(PIXFMT_Z32)};
    CMemorySurface texture16{64, 64, Format(PIXFMT_R5G6B5)};
    CMemorySurface texture32{64, 64, Format(PIXFMT_X8R8G8B8)};
    CRasterizer context;

    void SetUp() override { context.Init(); }
};

// Init loads record 0 into the globals. The loaded kind reads 0x201, while the record itself holds
// 0x601.
TEST_F(RasterChooser, InitSelectsTheWireframe) {
    EXPECT_EQ(IndexOf(context.Entry()), 0u);
    EXPECT_EQ(g_RasterCaps, 0x40000u);
    EXPECT_EQ(g_RasterKind, 0x201u);
    EXPECT_STREQ(g_RasterName, "wireframe");
    EXPECT_EQ(g_RasterSetup, &WireframeSetupC);
}

// SelectRoutine can load caps and a kind that differ from the request. Without a z-buffer, the
// request 0xE falls to record 0 with caps 0x10E, and 0x4020000A loads 0x20000A. A request 0x7
// lands on record 3 with 0x107. Class 0x402 has no records, so it gets record 4 in class 0x401. In
// every case the name and span globals match the chosen entry.
TEST_F(RasterChooser, Selections) {
    const struct {
        const char* what;
        CBitmap* zbuffer;
        CBitmap* texture;
        std::uint32_t caps, kind;
        std::size_t entry;
        std::uint32_t loadedCaps, loadedKind;
    } cases[] = {
        {"MMX z-buffered 16-bit texels", &zbuffer, &texture16, 0xE, 0x404, 476, 0x10E, 0x404},
        {"the same without a z-buffer", nullptr, &texture16, 0xE, 0x404, 0, 0x10E, 0x404},
        {"32-bit texels on a 16-bit destination", &zbuffer, &texture32, 0x400E, 0x404, 0, 0x410E, 0x401},
        {"perspective with the twin rule", &zbuffer, &texture16, 0x4020000A, 0x408, 372, 0x4020000A, 0x408},
        {"perspective without it", &zbuffer, &texture16, 0x20000A, 0x408, 372, 0x20000A, 0x408},
        {"perspective without a z-buffer", nullptr, &texture16, 0x4020000A, 0x408, 0, 0x20000A, 0x408},
        {"z-only on a Pentium II", &zbuffer, nullptr, 0x106, 0x408, 2, 0x106, 0x401},
        {"z-only on an SSE processor", &zbuffer, nullptr, 0x106, 0x420, 275, 0x106, 0x420},
        {"z-only 15-bit on MMX", &zbuffer, nullptr, 0x806, 0x404, 413, 0x806, 0x404},
        {"z without a format", &zbuffer, nullptr, 0x7, 0x401, 3, 0x107, 0x401},
        {"clamped colour", &zbuffer, &texture16, 0x80000, 0x401, 0, 0x80000, 0x401},
        {"a class without records", nullptr, nullptr, 0x1, 0x402, 4, 0x1, 0x401},
    };
    for (const auto& c : cases) {
        // Both bindings are set in every case, so a surface from an earlier case never changes the
        // caps the chooser sees.
        context.SetZBuffer(c.zbuffer);
        context.SetTexture(c.texture);
        context.SelectRoutine(c.caps, c.kind);
        EXPECT_EQ(IndexOf(context.Entry()), c.entry) << c.what;
        EXPECT_EQ(g_RasterCaps, c.loadedCaps) << c.what;
        EXPECT_EQ(g_RasterKind, c.loadedKind) << c.what;
        EXPECT_STREQ(g_RasterName, context.Entry()->name) << c.what;
        EXPECT_EQ(g_RasterSpan, context.Entry()->span) << c.what;
    }
}

// Select skips a request equal to the one it loaded last. Once CWarpContext has chosen its own
// variant, the same request loads the set-up, span and name again.
TEST_F(RasterChooser, ARepeatedRequestIsSkippedUntilThePanoramaRendererLoadedItsOwn) {
    context.SetCpuKind(0); // the portable class: the request is served as passed
    context.SetDestination(&destination);
    context.Select(RASTER_FLAT);
    ASSERT_EQ(g_RasterSpan, &FlatC);
    // Clearing the loaded span makes a skipped reload visible.
    g_RasterSpan = nullptr;
    context.Select(RASTER_FLAT);
    EXPECT_EQ(g_RasterSpan, nullptr);

    CWarpContext warp;
    warp.SetDestination(&destination);
    warp.ChooseVariant(0);
    context.Select(RASTER_FLAT);
    EXPECT_EQ(g_RasterSetup, &TriangleSetupC);
    EXPECT_EQ(g_RasterSpan, &FlatC);
    EXPECT_STREQ(g_RasterName, "FlatC");
}

// Record 372 is a perspective twin for the PII class. In these cases, vertices lying 32.9 and 30
// from the first one keep the affine path, and a third vertex 33.5 away selects perspective.
// Either way the loaded caps, kind and name stay those of record 372.
TEST_F(RasterChooser, NarrowPolygonsDrawThroughTheAffineTwin) {
    context.SetCpuKind(PII);
    context.SetDestination(&destination);
    context.SetZBuffer(&zbuffer);
    context.SetTexture(&texture16);
    context.SetClipRect(CPixelRect(0, 0, 63, 63));
    context.Begin();
    context.Select(0x4020000A);
    ASSERT_EQ(IndexOf(context.Entry()), 372u);
    // The perspective set-up multiplies u by the reciprocal depth, the affine one does not.
    const struct {
        const char* what;
        float x1, x2;
        bool perspective;
    } cases[] = {
        {"narrow", 32.9f, -30.0f, false},
        {"wide from vertex 2", 0.0f, -33.5f, true},
    };
    for (const auto& c : cases) {
        // The buffer is cleared in each case, so each draw sees exactly three vertices.
        RasterVertexBuffer_Clear();
        for (float x : {0.0f, c.x1, c.x2}) {
            RasterVertex* vertex = RasterVertexBuffer_Next();
            vertex->x = x;
            vertex->u = 1.0f;
            vertex->w = 0.5f;
        }
        RasterVertexBuffer_Draw();
        // The affine set-up stores u as scale times 1. The perspective one also multiplies by w,
        // which is 0.5 here.
        EXPECT_EQ(g_RasterVertices[0].u, g_RasterTexScaleU * (c.perspective ? 0.5f : 1.0f)) << c.what;
        EXPECT_EQ(g_RasterCaps, 0x4020000Au) << c.what;
        EXPECT_EQ(g_RasterKind, 0x628u) << c.what;
        EXPECT_STREQ(g_RasterName, "Texture16FastPerspective1516II") << c.what;
    }
}

} // namespace
