// Software 2D drawing: fills, clears, line clipping, Bresenham lines, frames and text.
#include "framework/draw2d.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/framework/bitmap_fixture.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Every pixel that differs from p_Background.
Pixels Written(const TestBitmap& p_Bitmap, std::uint32_t p_Background) {
    Pixels written;
    for (int y = 0; y < static_cast<int>(p_Bitmap.m_Height); ++y) {
        for (int x = 0; x < static_cast<int>(p_Bitmap.m_Width); ++x) {
            if (p_Bitmap.Get(x, y) != p_Background) written.insert({x, y});
        }
    }
    return written;
}

Pixels Line(CPixelPoint p_From, CPixelPoint p_To, int p_Size = 16) {
    TestBitmap bitmap(p_Size, p_Size, NamedFormat(PIXFMT_PALETTE8), 0, 0);
    DrawLine(bitmap, p_From, p_To, 1);
    return Written(bitmap, 0);
}

} // namespace

TEST(FillRectangle, WritesThePixelValueInEverySupportedSize) {
    struct Case {
        PixelFormatId format;
        std::uint32_t colour, value;
    };
    // Each case pairs a colour with the pixel value FillRectangle must store. For R5G6B5,
    // 0xFFFF8040 keeps the top 5, 6 and 5 bits of red 0xFF, green 0x80 and blue 0x40: 11111 100000
    // 01000 = 0xFC08. R3G3B2 keeps 3, 3 and 2 bits: 111 100 01 = 0xF1.
    const Case cases[] = {
        {PIXFMT_R3G3B2, 0xFFFF8040, 0xF1},
        {PIXFMT_R5G6B5, 0xFFFF8040, 0xFC08},
        {PIXFMT_R8G8B8, 0x00123456, 0x123456},
        {PIXFMT_A8R8G8B8, 0x80123456, 0x80123456},
        {PIXFMT_PALETTE8, 0x1234567A, 0x7A},
        {PIXFMT_PALETTE16, 0x12345678, 0x5678},
        {PIXFMT_L8, 0xFFFFFFFF, 0},
        {PIXFMT_D32, 0xFFFFFFFF, 0},
    };
    // The paletted formats keep only as many low bytes of the colour as the pixel has, so
    // 0x1234567A becomes 0x7A in PALETTE8 and 0x12345678 becomes 0x5678 in PALETTE16. L8 and D32
    // expect 0 even for white.
    for (const Case& c : cases) {
        TestBitmap bitmap(7, 5, NamedFormat(c.format), 9);
        FillRectangle(bitmap, CPixelRect(1, 2, 5, 3), c.colour);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                // CPixelRect(1, 2, 5, 3) is inclusive at both ends: columns 1 to 5 and rows 2 to
                // 3, ten pixels.
                const bool inside = x >= 1 && x <= 5 && y >= 2 && y <= 3;
                // Untouched pixels keep the 0xEE fill byte, so the expected background is that
                // byte repeated over the pixel's width. For 2-byte pixels the shift is 16, giving
                // 0xEEEE.
                const std::uint32_t background = 0xEEEEEEEEu >> (32 - 8 * bitmap.m_Bytes);
                EXPECT_EQ(bitmap.Get(x, y), inside ? c.value : background)
                    << c.format << " " << x << "," << y;
            }
        }
        // The fill must leave the bytes outside the pixels as they were, whatever the pixel size.
        EXPECT_TRUE(bitmap.PaddingIntact()) << c.format;
    }
}

TEST(FillRectangle, LeavesUnsupportedSizesAndEmptyRectanglesAlone) {
    // A 4-bit paletted format, a 24-bit paletted one and a 40-bit RGB one. For each, FillRectangle
    // must write nothing at all, so every buffer byte stays at the 0xEE fill.
    const CPixelFormat unsupported[] = {NamedFormat(PIXFMT_PALETTE4),
                                        CPixelFormat(24, PixelFlag::Paletted, 0, 0, 0, 0, 0),
                                        CPixelFormat(40, PixelFlag::Rgb, 0, 0xff, 0, 0, 0)};
    for (const CPixelFormat& format : unsupported) {
        TestBitmap bitmap(4, 4, format, 0);
        FillRectangle(bitmap, CPixelRect(0, 0, 3, 3), 0xFFFFFFFF);
        for (std::uint8_t byte : bitmap.m_Buffer)
            EXPECT_EQ(byte, 0xEE) << format.GetDescription().c_str();
    }
    TestBitmap bitmap(8, 8, NamedFormat(PIXFMT_PALETTE8), 0, 0);
    // These rectangles have the bottom above the top, the right left of the left, lie wholly to
    // the right of the 8 by 8 bitmap, or lie wholly above it. None may write a pixel.
    for (const CPixelRect& rect : {CPixelRect(2, 5, 6, 4), CPixelRect(6, 2, 5, 4), CPixelRect(20, 0, 30, 5),
                                   CPixelRect(0, -9, 7, -1)}) {
        FillRectangle(bitmap, rect, 1);
        EXPECT_TRUE(Written(bitmap, 0).empty());
    }
}

TEST(FillRectangle, ClampsRectanglesThatStickOut) {
    // The rectangle sticks out on the left, right and bottom, and the pitch is negative. Only
    // columns 0 to 5 of rows 2 and 3 may change, which is 12 pixels.
    TestBitmap bitmap(6, 4, NamedFormat(PIXFMT_X8R8G8B8), -8);
    FillRectangle(bitmap, CPixelRect(-3, 2, 100, 50), 0x00ABCDEF);
    Pixels expected;
    for (int y = 2; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            expected.insert({x, y});
    EXPECT_EQ(Written(bitmap, 0xEEEEEEEE), expected);
    // The last pixel of the last row shows that the clamp reaches the far corner and that X8R8G8B8
    // stores 0x00ABCDEF unchanged.
    EXPECT_EQ(bitmap.Get(5, 3), 0x00ABCDEFu);
    EXPECT_TRUE(bitmap.PaddingIntact());
}

TEST(FillRectangle, FollowsTheLockConvention) {
    // A bitmap that nobody has locked. FillRectangle must take one lock with WriteLock added to
    // the bitmap's own flags, release it once, and leave the lock level at 0 and the flags as they
    // were.
    TestBitmap free(4, 4, NamedFormat(PIXFMT_R5G6B5));
    free.m_Flags = CBitmap::OwnsBuffer;
    FillRectangle(free, CPixelRect(0, 0, 1, 1), 0);
    EXPECT_EQ(free.m_Locks, 1);
    EXPECT_EQ(free.m_LockFlags, CBitmap::OwnsBuffer | CBitmap::WriteLock);
    EXPECT_EQ(free.m_LockLevel, 0u);
    EXPECT_EQ(free.m_Unlocks, 1);
    EXPECT_EQ(free.m_Flags, CBitmap::OwnsBuffer);

    TestBitmap held(4, 4, NamedFormat(PIXFMT_R5G6B5));
    // HeldLock with ReadLock and WriteLock means the caller already holds the lock, so Clear
    // writes without any lock or unlock call. 0x00FFFFFF becomes 0xFFFF in R5G6B5.
    held.m_Flags = CBitmap::HeldLock | CBitmap::ReadLock | CBitmap::WriteLock;
    Clear(held, 0x00FFFFFF);
    EXPECT_EQ(held.m_Locks, 0);
    EXPECT_EQ(held.m_Unlocks, 0);
    EXPECT_EQ(held.Get(3, 3), 0xFFFFu);

    TestBitmap cleared(4, 4, NamedFormat(PIXFMT_R5G6B5));
    Clear(cleared, 0x00FFFFFF); // Clear locks once; its fill sees the lock and does not lock again
    EXPECT_EQ(cleared.m_Locks, 1);
    EXPECT_EQ(cleared.m_Unlocks, 1);
}

TEST(Clear, SameResultWithContiguousAndPaddedRows) {
    // Black, and a colour whose nonzero top byte R8G8B8 has no room for. Every pixel must
    // therefore read back as colour & 0xFFFFFF.
    for (std::uint32_t colour : {0u, 0xFF102030u}) {
        // Clear must give identical pixels for each of these pitch arguments and must keep the
        // padding intact.
        for (std::int32_t pitch : {0, 13, -13}) {
            TestBitmap bitmap(10, 6, NamedFormat(PIXFMT_R8G8B8), pitch);
            Clear(bitmap, colour);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 10; ++x)
                    ASSERT_EQ(bitmap.Get(x, y), colour & 0xFFFFFF) << pitch;
            EXPECT_TRUE(bitmap.PaddingIntact()) << pitch;
        }
    }
}

TEST(ClipLine, OnePassClipping) {
    // The clip spans columns and rows 0 to 9 inclusive. Each case gives the input ends, whether
    // any part is visible, and the expected clipped ends.
    const CPixelRect clip(0, 0, 9, 9);
    struct Case {
        int x0, y0, x1, y1;
        bool visible;
        int cx0, cy0, cx1, cy1;
    };
    // Crossings are interpolated and then rounded. In the last case the slope is 10/4 = 2.5: at x
    // = 0, y is 6.5, which rounds to 7; at the bottom y = 9, x is -1 + 5/2.5 = 1. The line from
    // -3,25 to 25,-3 lies on x + y = 22, while the nearest corner 9,9 sums to 18, so that line
    // misses.
    const Case cases[] = {
        {2, 3, 7, 8, true, 2, 3, 7, 8},      // inside: unchanged
        {-5, 0, -1, 9, false, 0, 0, 0, 0},   // wholly left
        {1, 0, 17, 1, true, 1, 0, 9, 1},     // to the right: y = 0.5 rounds half up
        {0, 0, 19, 1, true, 0, 0, 9, 0},     // y = 0.47 rounds down
        {17, 1, 1, 0, true, 9, 1, 1, 0},     // first point outside, clipped against the second
        {-10, 5, 20, 5, true, 0, 5, 9, 5},   // both outside, crossing
        {5, 5, 20, 20, true, 5, 5, 9, 9},    // through the corner: the horizontal crossing wins
        {5, 5, 15, 12, true, 5, 5, 9, 8},    // right edge at y 7.8; the bottom crossing x 10.7 is outside
        {-3, 12, 12, -3, true, 0, 9, 9, 0},  // the anti-diagonal, both ends clipped
        {-3, 25, 25, -3, false, 0, 0, 0, 0}, // passes beside the corner
        {-1, 4, 3, 14, true, 0, 7, 1, 9},    // enters on the left at y 6.5, leaves through the bottom
    };
    for (const Case& c : cases) {
        int x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        const bool visible = ClipLine(clip, x0, y0, x1, y1);
        EXPECT_EQ(visible, c.visible) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
        // The clipped ends are compared only when both the result and the case say visible,
        // because only then does the case define them.
        if (visible && c.visible) {
            EXPECT_EQ((std::tuple{x0, y0, x1, y1}), (std::tuple{c.cx0, c.cy0, c.cx1, c.cy1}))
                << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
        }
    }
    // Rounding adds 0.5 and truncates toward zero, also for negative crossings.
    int x0 = 0, y0 = 0, x1 = 30, y1 = -4;
    // Only the second end lies outside, to the right of a clip that spans negative coordinates. It
    // is clipped at x = 10, where y = -4 × 10/30.
    EXPECT_TRUE(ClipLine(CPixelRect(-10, -10, 10, 10), x0, y0, x1, y1));
    EXPECT_EQ(x1, 10);
    EXPECT_EQ(y1, 0); // -1.33 + 0.5 = -0.83, truncated to 0
}

TEST(DrawLine, BresenhamWithTiesSteppingTheMinorCoordinate) {
    struct Case {
        CPixelPoint from, to;
        Pixels pixels;
    };
    // At the exact midpoint of 0,0 to 4,1 (x = 2, y = 0.5), y steps up to 1. The reversed cases
    // expect the identical set, so the pixels cannot depend on which end is given first. The last
    // case lies wholly left of the bitmap and draws nothing.
    const Case cases[] = {
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{0, 0}, {4, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        {{4, 1}, {0, 0}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        {{0, 0}, {1, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {{1, 4}, {0, 0}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {{0, 4}, {4, 0}, {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},
        {{5, 5}, {5, 5}, {{5, 5}}},
        {{2, 7}, {2, 4}, {{2, 4}, {2, 5}, {2, 6}, {2, 7}}},
        {{13, 2}, {20, 2}, {{13, 2}, {14, 2}, {15, 2}}}, // clipped to the 16x16 bitmap
        {{-5, -5}, {-1, 30}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Line(c.from, c.to), c.pixels)
            << c.from.x << "," << c.from.y << " " << c.to.x << "," << c.to.y;
    }
}

TEST(DrawLine, ClipRectangleIsConfinedToTheBitmap) {
    // The clip rectangle given reaches far beyond the 8 by 8 bitmap. Still, only the 8 pixels of
    // row 3 may change, and the padding must survive.
    TestBitmap bitmap(8, 8, NamedFormat(PIXFMT_R5G6B5), 10);
    DrawLine(bitmap, {-20, 3}, {40, 3}, CPixelRect(-100, -100, 100, 100), 0xFFFFFFFF);
    EXPECT_EQ(Written(bitmap, 0xEEEE).size(), 8u);
    EXPECT_TRUE(bitmap.PaddingIntact());
    EXPECT_EQ(bitmap.m_Locks, 0); // drawing relies on the caller's lock
}

TEST(DrawFrame, DrawsTheFourEdgesCornersIncluded) {
    TestBitmap bitmap(40, 30, NamedFormat(PIXFMT_PALETTE8), 0, 0);
    // Edges are inclusive: rows 10 and 20 from column 5 to 30, and columns 5 and 30 from row 10 to
    // 20. The set counts each corner once.
    DrawFrame(bitmap, CPixelRect(5, 10, 30, 20), 3);
    Pixels expected;
    for (int x = 5; x <= 30; ++x)
        expected.insert({{x, 10}, {x, 20}});
    for (int y = 10; y <= 20; ++y)
        expected.insert({{5, y}, {30, y}});
    EXPECT_EQ(Written(bitmap, 0), expected);

    TestBitmap clipped(40, 30, NamedFormat(PIXFMT_PALETTE8), 0, 0);
    // The same frame under a clip that ends at column 20 and row 15 must keep exactly the frame
    // pixels inside that clip.
    DrawFrame(clipped, CPixelRect(5, 10, 30, 20), CPixelRect(0, 0, 20, 15), 3);
    Pixels inside;
    for (auto [x, y] : expected)
        if (x <= 20 && y <= 15) inside.insert({x, y});
    EXPECT_EQ(Written(clipped, 0), inside);
}

// Rows 14 and 15, below the line the letters stand on, hold the descenders of g, j, p, q and y
// (and of the Latin-1 letters drawn on their base, y acute and thorn) and nothing else: a g that
// ended on the line would read as a 9.
TEST(BuiltinFontData, EmptyGlyphsAndDescenderRows) {
    // Each of the 256 glyphs is 16 one-byte rows at m_Glyphs[code * 16 + row]. A glyph is blank
    // exactly when its code is 0, 32 or 255.
    for (int code = 0; code < 256; ++code) {
        int set = 0;
        for (int row = 0; row < 16; ++row)
            set += BuiltinFont.m_Glyphs[code * 16 + row] != 0;
        EXPECT_EQ(set == 0, code == 0 || code == 32 || code == 255) << code;
        const bool descender = code == 'g' || code == 'j' || code == 'p' || code == 'q' || code == 'y' ||
                               code == 0xFD || code == 0xFE;
        // Both rows must be nonzero for every descender glyph and zero for every other glyph.
        EXPECT_EQ(BuiltinFont.m_Glyphs[code * 16 + 14] != 0, descender) << code;
        EXPECT_EQ(BuiltinFont.m_Glyphs[code * 16 + 15] != 0, descender) << code;
    }
}

TEST(DrawString, GlyphLayoutAdvanceAndClipping) {
    // Reference: glyph bit k of row r at column pen x + 10 - k.
    auto reference = [](const char* p_Text, CPixelPoint p_Pen, const CPixelRect& p_Clip) {
        Pixels pixels;
        int x = p_Pen.x;
        for (const char* c = p_Text; *c; ++c, x += 10) {
            for (int r = 0; r < 16; ++r) {
                for (int k = 0; k < 8; ++k) {
                    const int px = x + 10 - k, py = p_Pen.y + r;
                    // The char is cast to uint8_t so that codes above 127 index glyphs 128 to 255
                    // rather than a negative offset.
                    if ((BuiltinFont.m_Glyphs[static_cast<std::uint8_t>(*c) * 16 + r] >> k & 1) &&
                        px >= p_Clip.left && px <= p_Clip.right && py >= p_Clip.top && py <= p_Clip.bottom) {
                        pixels.insert({px, py});
                    }
                }
            }
        }
        return pixels;
    };

    TestBitmap ab(32, 20, NamedFormat(PIXFMT_PALETTE8), 0, 0);
    DrawString(ab, {0, 0}, "AB", 5);
    const Pixels drawn = Written(ab, 0);
    EXPECT_EQ(drawn, reference("AB", {0, 0}, CPixelRect(0, 0, 31, 19)));
    for (auto [x, y] : drawn) {
        // With the pen at 0, A's columns span 3 to 10, and B's, advanced by 10, span 13 to 20.
        // Neither letter uses the descender rows, so y stays at 13 or less.
        EXPECT_TRUE((x >= 3 && x <= 10) || (x >= 13 && x <= 20)) << x;
        EXPECT_LE(y, 13);
    }
    // Without this check, two empty sets would make the equality above pass.
    EXPECT_FALSE(drawn.empty());

    // Codes above 127 are glyph indices; a LF is drawn as its glyph.
    const char high[] = {static_cast<char>(200), '\n', 0};
    TestBitmap accents(32, 20, NamedFormat(PIXFMT_R8G8B8), 0, 0);
    DrawString(accents, {1, 2}, high, 0x00FFFFFF);
    EXPECT_EQ(Written(accents, 0), reference(high, {1, 2}, CPixelRect(0, 0, 31, 19)));
    // A set pixel of the 24-bit bitmap holds the colour itself: 0x00FFFFFF reads back as 0xFFFFFF.
    const auto [firstX, firstY] = *Written(accents, 0).begin();
    EXPECT_EQ(accents.Get(firstX, firstY), 0xFFFFFFu);

    // A clip rectangle that cuts the glyphs, and a pen partly outside the bitmap.
    const CPixelRect clip(5, 3, 14, 9);
    TestBitmap cut(32, 20, NamedFormat(PIXFMT_PALETTE8), 0, 0);
    // The clip cuts both glyphs, and the reference applies the same clip.
    DrawString(cut, {0, 0}, "WM", clip, 7);
    EXPECT_EQ(Written(cut, 0), reference("WM", {0, 0}, clip));
    TestBitmap edge(16, 8, NamedFormat(PIXFMT_X8R8G8B8), 20);
    // With the pen at -6,-4, part of H lies left of and above the 16 by 8 bitmap. Only the part
    // inside is drawn, and the row padding must survive.
    DrawString(edge, {-6, -4}, "H#", 0x00FF0000);
    EXPECT_EQ(Written(edge, 0xEEEEEEEE), reference("H#", {-6, -4}, CPixelRect(0, 0, 15, 7)));
    EXPECT_TRUE(edge.PaddingIntact());
}
