// The warp context: processor classes, bindings, texel scales and the variant chooser's table.
#include "media/warprender/warpcontext.h"
#include "media/warprender/warpfamily.h"

#include "framework/bitmap.h"
#include "raster/span_state.h"
#include "media/warprender/warproutines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a pixel format from its id for the surfaces in the cases below.
CPixelFormat Format(PixelFormatId p_Id) {
    CPixelFormat format;
    format.SetById(p_Id);
    return format;
}

// In this table 0x1 alone gives Pentium, adding 0x800000 gives MMX and adding 0x8000 too gives
// PII. 0x80000000 gives K63D, even alone, and K7 when 0x8000 is also set. 0x04000000 gives P4 only
// together with 0x8000, so 0x04800001 stays MMX.
TEST(WarpCpuClass, FromTheFeatureWord) {
    const struct {
        std::uint32_t features;
        std::uint8_t cpuClass;
    } cases[] = {
        {0x00000000, WARP_CPU_PLAIN}, {0x00000001, WARP_CPU_PENTIUM}, {0x00800001, WARP_CPU_MMX},
        {0x00808001, WARP_CPU_PII},   {0x80808001, WARP_CPU_K7},      {0x80800001, WARP_CPU_K63D},
        {0x04808001, WARP_CPU_P4},    {0x25D3FBFF, WARP_CPU_P4},      {0x04800001, WARP_CPU_MMX},
        {0x80000000, WARP_CPU_K63D},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WarpCpuClassOf(c.features), c.cpuClass) << std::hex << c.features;
    // SetCpuClass keeps the class in the low byte of Kind.
    CWarpContext context;
    context.SetCpuClass(0x00808001);
    EXPECT_EQ(context.Kind() & 0xFF, WARP_CPU_PII);
}

// The globals are zeroed first so the test sees the constructor set both to all ones. The mode
// word starts empty.
TEST(WarpContext, ConstructionForgetsTheLastSelection) {
    g_RasterCaps = 0;
    g_RasterKind = 0;
    CWarpContext context;
    EXPECT_EQ(g_RasterCaps, 0xFFFFFFFFu);
    EXPECT_EQ(g_RasterKind, 0xFFFFFFFFu);
    EXPECT_EQ(context.Mode(), 0u);
}

// Each destination format sets a layout code in the second byte of Kind and sets the blue and
// green channel masks, each repeated in both 16-bit halves. g_WarpRedShift is preset to 10 before
// each case, and only R5G6B5 is expected to move it, to 11.
TEST(WarpContext, DestinationLayoutsAndChannelMasks) {
    const struct {
        PixelFormatId format;
        std::uint32_t layout;
        std::uint32_t masks[2];
        std::uint64_t redShift;
    } cases[] = {
        {PIXFMT_R5G6B5, 4, {0x001F001F, 0x07E007E0}, 11},
        {PIXFMT_R5G5B5, 2, {0x001F001F, 0x03E003E0}, 10},
        {PIXFMT_R8G8B8, 8, {0x00FF00FF, 0x00FF00FF}, 10},
        {PIXFMT_X8R8G8B8, 16, {0x00FF00FF, 0x00FF00FF}, 10},
    };
    for (const auto& c : cases) {
        CMemorySurface surface(4, 4, Format(c.format));
        CWarpContext context;
        g_WarpRedShift = 10;
        context.SetDestination(&surface);
        EXPECT_EQ(context.Mode() & WARP_MODE_DEST, WARP_MODE_DEST);
        EXPECT_EQ((context.Kind() >> 8) & 0xFF, c.layout) << c.format;
        EXPECT_EQ(g_WarpChannelMasks[0], c.masks[0]) << c.format;
        EXPECT_EQ(g_WarpChannelMasks[1], c.masks[1]) << c.format;
        EXPECT_EQ(g_WarpRedShift, c.redShift) << c.format;
        EXPECT_EQ(g_RasterDestination, &surface);
        // Clearing the destination drops the WARP_MODE_DEST flag again.
        context.SetDestination(nullptr);
        EXPECT_EQ(context.Mode() & WARP_MODE_DEST, 0u);
    }
}

// The clip rectangle is inclusive, (0, 0) to (639, 479), while the globals hold exclusive ends of
// 640 and 480 plus float copies of the right and left edges.
TEST(WarpContext, ClipRectGivesTheSharedBounds) {
    CWarpContext context;
    context.SetClipRect(CPixelRect(0, 0, 639, 479));
    EXPECT_EQ(g_RasterClipTop, 0);
    EXPECT_EQ(g_RasterClipYEnd, 480);
    EXPECT_EQ(g_RasterClipXEnd, 640);
    EXPECT_EQ(g_RasterClipLeft, 0);
    EXPECT_EQ(g_RasterClipLeftF, 0.0f);
    EXPECT_EQ(g_RasterClipXPair[0], 640.0f);
    EXPECT_EQ(g_RasterClipXPair[1], 0.0f);
}

// For a 512 by 256 face the pitch is 512 texels, the scales are the sides times 256, the last row
// starts at index 255 * 512, and both index-pair entries hold the pitch shifted up 16 with 1
// below. Begin then caches the destination's pixels and its pitch in bytes (64 * 3 for 24-bit
// pixels) until End.
TEST(WarpContext, TextureValuesAndBeginCaches) {
    CMemorySurface face(512, 256, Format(PIXFMT_X8R8G8B8));
    CMemorySurface screen(64, 32, Format(PIXFMT_R8G8B8));
    CWarpContext context;
    context.SetCpuClass(0x1);
    context.SetTexture(&face);
    EXPECT_EQ(g_RasterTexPitch, 512);
    EXPECT_EQ(g_RasterTexPixels, face.m_Pixels);
    EXPECT_EQ(g_RasterTexScaleU, 512.0f * 256.0f);
    EXPECT_EQ(g_RasterTexScaleV, 256.0f * 256.0f);
    EXPECT_EQ(g_WarpLastRowIndex, 255 * 512);
    EXPECT_EQ(g_WarpTexIndexPair[0], (512u << 16) | 1);
    EXPECT_EQ(g_WarpTexIndexPair[1], g_WarpTexIndexPair[0]);
    context.SetDestination(&screen);
    context.Begin();
    EXPECT_TRUE(context.IsActive());
    EXPECT_EQ(g_RasterDestPixels, screen.m_Pixels);
    EXPECT_EQ(g_RasterDestPitch, 64 * 3);
    context.End();
    EXPECT_FALSE(context.IsActive());
}

// CheckTextureDepth, not SetTexture, sets the 0x4000 mode bit for a 32-bit face and clears it for
// a 16-bit one, so it must follow each SetTexture. The 0x28 bits stay put.
TEST(WarpContext, ABoundSixteenBitFaceClearsTheThirtyTwoBitTexelBit) {
    CMemorySurface face32(8, 8, Format(PIXFMT_X8R8G8B8));
    CMemorySurface face16(8, 8, Format(PIXFMT_R5G6B5));
    CMemorySurface screen(8, 8, Format(PIXFMT_R5G6B5));
    CWarpContext context;
    context.SetDestination(&screen);
    context.SetTexture(&face32);
    context.CheckTextureDepth();
    EXPECT_EQ(context.Mode() & 0xE03E, 0x4028u);
    context.SetTexture(&face16);
    EXPECT_EQ(context.Mode() & 0xE03E, 0x4028u); // SetTexture alone never clears it
    context.CheckTextureDepth();
    EXPECT_EQ(context.Mode() & 0xE03E, 0x28u);
}

// The chooser's table: class, destination and face, smoothing -> name and span.
TEST(WarpChooser, EveryClassDepthAndSmoothing) {
    // A case names setup and edge routines only where they differ from the C ones.
    struct Case {
        std::uint32_t features;
        PixelFormatId screen;
        PixelFormatId face;
        bool smooth;
        const char* name;
        RasterRoutine span;
        RasterRoutine setup = WarpSetupC;
        RasterRoutine edge = WarpEdgeC;
    };
    const RasterRoutine pii = WarpSetupPII, piiEdge = WarpEdgePII, p5 = WarpSetupP5, p5Edge = WarpEdgeP5,
                        k6 = WarpSetupK63D, k6Edge = WarpEdgeK63D;
    // The rows show, for instance, that class 0x1 uses the P5 routines only for 16-bit pixels and
    // the C ones for 32-bit pixels. Features 0x80808001 take the PII routines when smoothing, but
    // the K63D ones otherwise.
    const Case cases[] = {
        {0x0, PIXFMT_R5G6B5, PIXFMT_R5G6B5, false, "warpC", WarpSpan16C},
        {0x0, PIXFMT_R5G6B5, PIXFMT_R5G6B5, true, "warpC", WarpSpan16BFC},
        {0x0, PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, false, "warp32C", WarpSpan32C},
        {0x0, PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, true, "warp24BFC", WarpSpan24BFC},
        {0x1, PIXFMT_R5G6B5, PIXFMT_R5G6B5, false, "warpP5", WarpSpan16P5, p5, p5Edge},
        {0x1, PIXFMT_R5G6B5, PIXFMT_R5G6B5, true, "warpP5", WarpSpan16P5, p5, p5Edge},
        {0x1, PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, false, "warp32C", WarpSpan32C},
        {0x1, PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, true, "warp32BFC", WarpSpan32BFC},
        {0x800001, PIXFMT_R5G5B5, PIXFMT_R5G5B5, true, "warpMMX", WarpSpan16MMX, p5, p5Edge},
        {0x800001, PIXFMT_R5G6B5, PIXFMT_R5G6B5, false, "warpMMX", WarpSpan16MMX, p5, p5Edge},
        {0x800001, PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, false, "warp24MMX", WarpSpan24PII, p5, p5Edge},
        {0x800001, PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, true, "warp32BFMMX", WarpSpan32BFPII, p5, p5Edge},
        {0x808001, PIXFMT_R5G6B5, PIXFMT_R5G6B5, false, "warp16PII", WarpSpan16MMX, pii, piiEdge},
        {0x808001, PIXFMT_R5G6B5, PIXFMT_R5G6B5, true, "warp16BFPII", WarpSpan16BFPII, pii, piiEdge},
        {0x808001, PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, true, "warp24BFPII", WarpSpan24BFPII, pii, piiEdge},
        {0x80800001, PIXFMT_R5G6B5, PIXFMT_R5G6B5, true, "warpK63D", WarpSpan16K63D, k6, k6Edge},
        {0x80800001, PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, false, "warp24K63D", WarpSpan24K63D, k6, k6Edge},
        {0x80800001, PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, true, "warp32K63D", WarpSpan32K63D, k6, k6Edge},
        {0x80808001, PIXFMT_R5G6B5, PIXFMT_R5G6B5, false, "warpK63D", WarpSpan16K63D, k6, k6Edge},
        {0x80808001, PIXFMT_R5G6B5, PIXFMT_R5G6B5, true, "warpBFPII(OnK7)", WarpSpan16BFPII, pii, piiEdge},
        {0x80808001, PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, false, "warp32K63D", WarpSpan32K63D, k6, k6Edge},
        {0x80808001, PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, true, "warp32BFPII", WarpSpan32BFPII, pii, piiEdge},
        {0x25D3FBFF, PIXFMT_R5G6B5, PIXFMT_R5G6B5, false, "warpPII", WarpSpan16MMX, pii, piiEdge},
        {0x25D3FBFF, PIXFMT_R5G6B5, PIXFMT_R5G6B5, true, "warpBFPII", WarpSpan16BFPII, pii, piiEdge},
        {0x25D3FBFF, PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, false, "warp32PII", WarpSpan32PII, pii, piiEdge},
        {0x25D3FBFF, PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, true, "warp24BFPII", WarpSpan24BFPII, pii, piiEdge},
    };
    // Each case follows the same order as the scene bind: class, destination, texture, depth
    // check, then ChooseVariant. The two variant words differ only in 0x00020000, which picks the
    // smoothed rows of this table.
    for (const Case& c : cases) {
        CMemorySurface screen(8, 8, Format(c.screen));
        CMemorySurface face(8, 8, Format(c.face));
        CWarpContext context;
        context.SetCpuClass(c.features);
        context.SetDestination(&screen);
        context.SetTexture(&face);
        context.CheckTextureDepth();
        context.ChooseVariant(c.smooth ? 0x8022000A : 0x8020000A);
        const std::string where = std::string(c.name) + (c.smooth ? " smooth" : "");
        ASSERT_NE(g_RasterName, nullptr) << where;
        EXPECT_STREQ(g_RasterName, c.name) << where;
        EXPECT_EQ(g_RasterSetup, c.setup) << where;
        EXPECT_EQ(g_RasterEdge, c.edge) << where;
        EXPECT_EQ(g_RasterSpan, c.span) << where;
        // ChooseVariant copies the context's Mode and Kind into the shared globals.
        EXPECT_EQ(g_RasterCaps, context.Mode()) << where;
        EXPECT_EQ(g_RasterKind, context.Kind()) << where;
    }
}

// Without a texture or a destination, or with a z-buffer, ChooseVariant empties g_RasterSetup and
// leaves g_RasterCaps alone. Both are preset so the test can see which one is written.
TEST(WarpChooser, NothingToDrawEmptiesTheSetUpSlot) {
    CMemorySurface screen(8, 8, Format(PIXFMT_R5G6B5));
    CMemorySurface face(8, 8, Format(PIXFMT_R5G6B5));
    const struct {
        const char* name;
        bool destination, texture, zbuffer;
    } cases[] = {{"no texture", true, false, false},
                 {"no destination", false, true, false},
                 {"a z-buffer", true, true, true}};
    for (const auto& c : cases) {
        CWarpContext context;
        context.SetDestination(c.destination ? &screen : nullptr);
        context.SetTexture(c.texture ? &face : nullptr);
        context.SetZBuffer(c.zbuffer ? &face : nullptr);
        g_RasterSetup = WarpSetupC;
        g_RasterCaps = 0x1234;
        context.ChooseVariant(0x8020000A);
        EXPECT_EQ(g_RasterSetup, nullptr) << c.name;
        EXPECT_EQ(g_RasterCaps, 0x1234u) << c.name;
    }
}

} // namespace
