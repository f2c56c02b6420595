// The conversions between CPixelFormat and DDPIXELFORMAT.
#include "framework/directdraw.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// SetById returns the format, so the table id converts in a single expression.
CPixelFormat Named(PixelFormatId p_Id) {
    return CPixelFormat().SetById(p_Id);
}

TEST(DDPixelFormatTest, NamedFormatsComeBackFromTheRoundTrip) {
    // Formats whose flags stay within these four come back exactly from the round trip.
    const std::uint32_t plain = PixelFlag::Rgb | PixelFlag::Alpha | PixelFlag::Luminance | PixelFlag::FourCC;
    int checked = 0;
    for (const CPixelFormatEntry& entry : PixelFormatTable()) {
        const CPixelFormat& f = entry.m_Format;
        const CPixelFormat back = FromDDPixelFormat(ToDDPixelFormat(f));
        // A palette of 8 bits or fewer also comes back exactly; the 16-bit palette does not, as
        // shown below.
        const bool smallPalette = (f.m_Flags == PixelFlag::Paletted) && f.m_BitsPerPixel <= 8;
        // D16 is the only depth format checked in the loop; the others lose fields and are checked
        // one by one below.
        if ((f.m_Flags & ~plain) == 0 || smallPalette || entry.m_Id == PIXFMT_D16) {
            EXPECT_EQ(back, f) << entry.m_Name;
            ++checked;
        }
    }
    // A fixed count, so a table entry added without this check breaks the test.
    EXPECT_EQ(checked, 33); // unknown, 4 palettes, 19 rgb, 3 luminance, d16, 5 fourCC

    // The shared fields decide the rest.
    EXPECT_EQ(FromDDPixelFormat(ToDDPixelFormat(Named(PIXFMT_PALETTE16))),
              CPixelFormat(16, PixelFlag::Rgb, 0, 0, 0, 0, 0));
    // Like the 16-bit palette above, which returns as plain 16-bit Rgb without masks, D24X8 keeps
    // only its bit count, the depth flag and its depth mask.
    EXPECT_EQ(FromDDPixelFormat(ToDDPixelFormat(Named(PIXFMT_D24X8))),
              CPixelFormat(24, PixelFlag::Depth, 0, 0, 0, 0, 0xFFFFFF00));
    // With no depth bits, S8 returns with a bit count of 0 and its 0xFF in the same argument as
    // D24S8's stencil mask below.
    EXPECT_EQ(FromDDPixelFormat(ToDDPixelFormat(Named(PIXFMT_S8))),
              CPixelFormat(0, PixelFlag::Stencil, 0, 0xFF, 0, 0, 0));
    EXPECT_EQ(FromDDPixelFormat(ToDDPixelFormat(Named(PIXFMT_D24S8))),
              CPixelFormat(24, PixelFlag::Depth | PixelFlag::Stencil, 0, 0xFF, 0, 0, 0xFFFFFF00));
    EXPECT_EQ(FromDDPixelFormat(ToDDPixelFormat(Named(PIXFMT_Z16))),
              Named(PIXFMT_D16)); // the integer flag goes
}

TEST(DDPixelFormatTest, ToDDPixelFormatFillsTheSharedFields) {
    const DDPIXELFORMAT l8 = ToDDPixelFormat(Named(PIXFMT_L8));
    // dwSize is set to 32, the size of DDPIXELFORMAT.
    EXPECT_EQ(l8.dwSize, 32u);
    EXPECT_EQ(l8.dwFlags, DDPF_LUMINANCE);
    EXPECT_EQ(l8.dwLuminanceBitCount, 8u);
    EXPECT_EQ(l8.dwLuminanceBitMask, 0xFFu);

    // Depth and stencil each get their own bit depth and mask, and both flags are set.
    const DDPIXELFORMAT d24s8 = ToDDPixelFormat(Named(PIXFMT_D24S8));
    EXPECT_EQ(d24s8.dwFlags, DDPF_ZBUFFER | DDPF_STENCILBUFFER);
    EXPECT_EQ(d24s8.dwZBufferBitDepth, 24u);
    EXPECT_EQ(d24s8.dwZBitMask, 0xFFFFFF00u);
    EXPECT_EQ(d24s8.dwStencilBitDepth, 8u);
    EXPECT_EQ(d24s8.dwStencilBitMask, 0xFFu);

    // A 4-bit palette is marked as RGB indexed by 4 bits, with a bit count of 4.
    const DDPIXELFORMAT p4 = ToDDPixelFormat(Named(PIXFMT_PALETTE4));
    EXPECT_EQ(p4.dwFlags, DDPF_RGB | DDPF_PALETTEINDEXED4);
    EXPECT_EQ(p4.dwRGBBitCount, 4u);

    const DDPIXELFORMAT argb = ToDDPixelFormat(Named(PIXFMT_A4R4G4B4));
    EXPECT_EQ(argb.dwFlags, DDPF_RGB | DDPF_ALPHAPIXELS);
    EXPECT_EQ(argb.dwRGBAlphaBitMask, 0xF000u);

    // A depth format with no bits gives a depth of 0.
    const DDPIXELFORMAT empty = ToDDPixelFormat(CPixelFormat(0, PixelFlag::Depth, 0, 0, 0, 0, 0));
    EXPECT_EQ(empty.dwZBufferBitDepth, 0u);
}

TEST(DDPixelFormatTest, FromDDPixelFormatReadsEachFlag) {
    DDPIXELFORMAT dd;
    // DDPF_ZPIXELS turns dwRGBBitCount into a run of low bits in the alpha mask: 16 gives 0xFFFF
    // and 31 gives 0x7FFFFFFF; 32 is handled apart because 1u << 32 is undefined in C++.
    dd.dwFlags = DDPF_ZPIXELS;
    for (std::uint32_t bits : {0u, 16u, 31u, 32u}) {
        dd.dwRGBBitCount = bits;
        const std::uint32_t expected = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        EXPECT_EQ(FromDDPixelFormat(dd).m_AlphaMask, expected) << bits;
    }

    DDPIXELFORMAT indexed;
    // An index into an 8-bit palette, even with RGB and alpha flags and masks, reads as a plain
    // 4-bit palette with every mask dropped.
    indexed.dwFlags = DDPF_PALETTEINDEXEDTO8 | DDPF_RGB | DDPF_ALPHAPIXELS;
    indexed.dwRGBBitCount = 4;
    indexed.dwRBitMask = 0x7;
    indexed.dwRGBAlphaBitMask = 0x8;
    EXPECT_EQ(FromDDPixelFormat(indexed), CPixelFormat(4, PixelFlag::Paletted, 0, 0, 0, 0, 0));

    DDPIXELFORMAT bump;
    // DUDV bump reads as Bump alone; bump with luminance adds Luminance.
    bump.dwFlags = DDPF_BUMPDUDV;
    bump.dwRGBBitCount = 16;
    EXPECT_EQ(FromDDPixelFormat(bump).m_Flags, PixelFlag::Bump);
    bump.dwFlags = DDPF_BUMPLUMINANCE;
    EXPECT_EQ(FromDDPixelFormat(bump).m_Flags, PixelFlag::Bump | PixelFlag::Luminance);

    DDPIXELFORMAT alphaOnly;
    // An alpha-only format takes its depth from dwAlphaBitDepth and its mask from
    // dwRGBAlphaBitMask.
    alphaOnly.dwFlags = DDPF_ALPHA;
    alphaOnly.dwAlphaBitDepth = 8;
    alphaOnly.dwRGBAlphaBitMask = 0xFF;
    EXPECT_EQ(FromDDPixelFormat(alphaOnly), CPixelFormat(8, PixelFlag::Alpha, 0, 0, 0, 0, 0xFF));
}

} // namespace
