// The DirectDraw stand-in: surface memory, fills and stretching blits, locks across threads,
// flip chains and presentation, display modes, palettes and failure injection.
#include "platform/d3d.h"
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Only dwFlags, the bit count and the three channel masks are set here, so a test that needs alpha
// or palette flags adds them to the result afterwards, as the alpha case below does.
DDPIXELFORMAT Rgb(std::uint32_t p_Bits, std::uint32_t p_Red, std::uint32_t p_Green, std::uint32_t p_Blue) {
    DDPIXELFORMAT format;
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = p_Bits;
    format.dwRBitMask = p_Red;
    format.dwGBitMask = p_Green;
    format.dwBBitMask = p_Blue;
    return format;
}

// The three formats most tests share: 32-bit with its top byte outside every mask, packed 24-bit,
// and 16-bit 5-6-5 (red 0xF800, green 0x7E0, blue 0x1F).
const DDPIXELFORMAT kX8R8G8B8 = Rgb(32, 0xFF0000, 0xFF00, 0xFF);
const DDPIXELFORMAT kR8G8B8 = Rgb(24, 0xFF0000, 0xFF00, 0xFF);
const DDPIXELFORMAT kR5G6B5 = Rgb(16, 0xF800, 0x7E0, 0x1F);

// Each test gets a freshly reset DirectDraw object. Surfaces made through Surface(), or pushed
// onto m_Surfaces by hand, are released in TearDown. The live object count is then compared with
// the one taken at SetUp, so a test that keeps one reference too many fails there.
class DDrawStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDirectDrawStandIn();
        // The baseline is read after the reset, so TearDown compares against that same reset state
        // and not against whatever an earlier test left behind.
        m_Baseline = LiveDirectDrawObjects();
        ASSERT_EQ(DirectDrawCreate(nullptr, &m_Object), DD_OK);
    }
    void TearDown() override {
        // The order is surfaces first, then the object that made them, then the reset; only after
        // that can the live count match the baseline.
        for (IDirectDrawSurface4* surface : m_Surfaces)
            surface->Release();
        m_Object->Release();
        ResetDirectDrawStandIn();
        EXPECT_EQ(LiveDirectDrawObjects(), m_Baseline);
    }

    // Creates a surface with an explicit size, format and caps, offscreen plain unless told
    // otherwise. A refused create is recorded as a test failure and returns null without being
    // registered for release.
    IDirectDrawSurface4* Surface(std::uint32_t p_Width, std::uint32_t p_Height, const DDPIXELFORMAT& p_Format,
                                 std::uint32_t p_Caps = DDSCAPS_OFFSCREENPLAIN) {
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = p_Width;
        desc.dwHeight = p_Height;
        desc.ddpfPixelFormat = p_Format;
        desc.ddsCaps.dwCaps = p_Caps;
        IDirectDrawSurface4* surface = nullptr;
        EXPECT_EQ(m_Object->CreateSurface(&desc, &surface), DD_OK);
        if (surface) m_Surfaces.push_back(surface);
        return surface;
    }

    // Reads a whole surface back as one 32-bit value per pixel, row by row. Rows advance by lPitch
    // and pixels by bitCount / 8 bytes, each copied into a zeroed value, so the reading is only
    // meaningful for formats whose bit count is a multiple of 8.
    static std::vector<std::uint32_t> Pixels(IDirectDrawSurface4* p_Surface) {
        DDSURFACEDESC2 desc;
        EXPECT_EQ(p_Surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        const std::uint32_t bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
        std::vector<std::uint32_t> pixels;
        for (std::uint32_t y = 0; y < desc.dwHeight; ++y)
            for (std::uint32_t x = 0; x < desc.dwWidth; ++x) {
                std::uint32_t value = 0;
                std::memcpy(&value, static_cast<std::uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes,
                            bytes);
                pixels.push_back(value);
            }
        EXPECT_EQ(p_Surface->Unlock(nullptr), DD_OK);
        return pixels;
    }

    // The fill value is raw, already in the surface's own format, so 0xF81F on a 5-6-5 surface is
    // full red plus full blue. A null rectangle fills the whole surface. A failing ASSERT here
    // only leaves this helper; the calling test goes on.
    static void Fill(IDirectDrawSurface4* p_Surface, std::uint32_t p_Value, const Rect* p_Rect = nullptr) {
        DDBLTFX fx;
        fx.dwFillColor = p_Value;
        ASSERT_EQ(p_Surface->Blt(p_Rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    IDirectDraw4* m_Object = nullptr;
    // TearDown calls Release once on each entry, so each pushed surface must carry exactly one
    // reference owned by the test.
    std::vector<IDirectDrawSurface4*> m_Surfaces;
    std::size_t m_Baseline = 0;
};

// Uncompressed rows have no padding: 13 pixels of 3 bytes give a pitch of 39, and 4-bit palette
// pixels pack two to a byte, rounding 13 up to 7 bytes. The depth format's mask spans 32 bits,
// giving 52. Compressed formats report a linear size instead: 13 x 5 rounds up to 4 x 2 blocks of
// 4 x 4 pixels, at 8 bytes a block for dxt1 and 16 for dxt3.
TEST_F(DDrawStandInTest, RowsAreExactlyWidthTimesBytesPerPixelApart) {
    DDPIXELFORMAT palette4;
    palette4.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED4;
    palette4.dwRGBBitCount = 4;
    DDPIXELFORMAT depth24x8;
    depth24x8.dwFlags = DDPF_ZBUFFER;
    depth24x8.dwZBufferBitDepth = 24;
    depth24x8.dwZBitMask = 0xFFFFFF00;
    DDPIXELFORMAT dxt1;
    dxt1.dwFlags = DDPF_FOURCC;
    dxt1.dwFourCC = 0x31545844; // "DXT1"
    DDPIXELFORMAT dxt3 = dxt1;
    dxt3.dwFourCC = 0x33545844;
    struct Case {
        DDPIXELFORMAT format;
        std::uint32_t width;
        std::uint32_t pitchOrSize;
        bool linear;
    };
    const Case cases[] = {
        {kR8G8B8, 13, 39, false},    {kR5G6B5, 13, 26, false},
        {kX8R8G8B8, 13, 52, false},  {Rgb(8, 0xE0, 0x1C, 0x3), 13, 13, false},
        {palette4, 13, 7, false},    {depth24x8, 13, 52, false},
        {dxt1, 13, 4 * 2 * 8, true}, {dxt3, 13, 4 * 2 * 16, true},
    };
    for (const Case& c : cases) {
        IDirectDrawSurface4* surface = Surface(c.width, 5, c.format);
        ASSERT_NE(surface, nullptr);
        DDSURFACEDESC2 desc;
        ASSERT_EQ(surface->Lock(nullptr, &desc, 0, nullptr), DD_OK);
        // DDSD_LINEARSIZE must be set for the two block-compressed cases and only for them; the
        // other cases are checked by pitch.
        EXPECT_EQ((desc.dwFlags & DDSD_LINEARSIZE) != 0, c.linear);
        EXPECT_EQ(c.linear ? desc.dwLinearSize : static_cast<std::uint32_t>(desc.lPitch), c.pitchOrSize)
            << c.width;
        EXPECT_NE(desc.lpSurface, nullptr);
        ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
    }
    // A FourCC the layer does not recognise is refused at creation, as are an oversized width and
    // a zero width.
    DDPIXELFORMAT unknownFourCC;
    unknownFourCC.dwFlags = DDPF_FOURCC;
    unknownFourCC.dwFourCC = 0x32595559;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = 4;
    desc.ddpfPixelFormat = unknownFourCC;
    IDirectDrawSurface4* refused = nullptr;
    EXPECT_EQ(m_Object->CreateSurface(&desc, &refused), DDERR_INVALIDPIXELFORMAT);
    desc.ddpfPixelFormat = kR5G6B5;
    desc.dwWidth = 100000;
    EXPECT_EQ(m_Object->CreateSurface(&desc, &refused), DDERR_TOOBIGSIZE);
    desc.dwWidth = 0;
    EXPECT_EQ(m_Object->CreateSurface(&desc, &refused), DDERR_INVALIDPARAMS);
    // refused started as null and is still null after three refusals, so none of the failing
    // creates handed back a surface.
    EXPECT_EQ(refused, nullptr);
}

// Rect is left, top, right, bottom, with right and bottom exclusive. {2, 1, 3, 2} therefore covers
// only pixel (2, 1), the last of the six.
TEST_F(DDrawStandInTest, FillsAndBlitsStretchNearestNeighbour) {
    IDirectDrawSurface4* rgb = Surface(3, 2, kR8G8B8);
    Fill(rgb, 0xABCDEF);
    Rect corner{2, 1, 3, 2};
    Fill(rgb, 0x123456, &corner);
    EXPECT_EQ(Pixels(rgb),
              (std::vector<std::uint32_t>{0xABCDEF, 0xABCDEF, 0xABCDEF, 0xABCDEF, 0xABCDEF, 0x123456}));

    IDirectDrawSurface4* source = Surface(4, 1, kX8R8G8B8);
    DDSURFACEDESC2 desc;
    ASSERT_EQ(source->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    const std::uint32_t row[4] = {1, 2, 3, 4};
    // Copying 16 bytes at lpSurface relies on the 4-pixel, 32-bit row being exactly 16 bytes, the
    // pitch rule checked above.
    std::memcpy(desc.lpSurface, row, sizeof row);
    ASSERT_EQ(source->Unlock(nullptr), DD_OK);

    IDirectDrawSurface4* dest = Surface(8, 2, kX8R8G8B8);
    // With null rectangles the 4 x 1 source is stretched over the whole 8 x 2 destination. Each
    // source pixel is doubled across a row, and the single source row is repeated on both
    // destination rows.
    ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixels(dest), (std::vector<std::uint32_t>{1, 1, 2, 2, 3, 3, 4, 4, 1, 1, 2, 2, 3, 3, 4, 4}));

    IDirectDrawSurface4* narrow = Surface(2, 1, kX8R8G8B8);
    // Shrinking 4 to 2 picks source column x * 4 / 2, that is columns 0 and 2, which hold 1 and 3.
    ASSERT_EQ(narrow->Blt(nullptr, source, nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(Pixels(narrow), (std::vector<std::uint32_t>{1, 3}));

    // Rectangles on both sides, and a copy within one surface.
    Rect from{1, 0, 3, 1};
    Rect to{0, 1, 2, 2};
    // Source pixels 1..2 (values 2, 3) land at the start of the second row, giving 2, 3, 2, 2,
    // .... The self-copy then moves pixel (0, 0), value 1, onto (7, 0).
    ASSERT_EQ(dest->Blt(&to, source, &from, 0, nullptr), DD_OK);
    Rect left{0, 0, 1, 1};
    Rect right{7, 0, 8, 1};
    ASSERT_EQ(dest->Blt(&right, dest, &left, 0, nullptr), DD_OK);
    EXPECT_EQ(Pixels(dest), (std::vector<std::uint32_t>{1, 1, 2, 2, 3, 3, 4, 1, 2, 3, 2, 2, 3, 3, 4, 4}));

    Rect outside{6, 0, 9, 1};
    // Each rectangle must lie inside its surface and be non-empty: right 9 passes the 8-pixel
    // width, and {2, 0, 2, 1} has no width. A plain blit without a source is refused as invalid
    // parameters.
    EXPECT_EQ(dest->Blt(&outside, source, nullptr, 0, nullptr), DDERR_INVALIDRECT);
    Rect empty{2, 0, 2, 1};
    EXPECT_EQ(dest->Blt(nullptr, source, &empty, 0, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(dest->Blt(nullptr, nullptr, nullptr, 0, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DDrawStandInTest, BlitsConvertBetweenRgbFormatsOnly) {
    IDirectDrawSurface4* wide = Surface(1, 1, kX8R8G8B8);
    IDirectDrawSurface4* narrow = Surface(1, 1, kR5G6B5);
    // 0xF81F in 5-6-5 is red 0x1F, green 0, blue 0x1F. Widening moves each channel's top bit onto
    // the destination's and leaves the new low bits zero, so red becomes 0xF8 and blue 0xF8,
    // giving 0xF800F8.
    Fill(narrow, 0xF81F);
    ASSERT_EQ(wide->Blt(nullptr, narrow, nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(Pixels(wide), std::vector<std::uint32_t>{0xF800F8});
    Fill(wide, 0x0080FF40);
    // Narrowing drops low bits: red 0x80 >> 3, green 0xFF >> 2, blue 0x40 >> 3, packed at the
    // 5-6-5 positions.
    ASSERT_EQ(narrow->Blt(nullptr, wide, nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(Pixels(narrow), std::vector<std::uint32_t>{(0x80 >> 3) << 11 | (0xFF >> 2) << 5 | (0x40 >> 3)});

    DDPIXELFORMAT argb = kX8R8G8B8;
    argb.dwFlags |= DDPF_ALPHAPIXELS;
    argb.dwRGBAlphaBitMask = 0xFF000000;
    IDirectDrawSurface4* alpha = Surface(1, 1, argb);
    // The 16-bit source carries no alpha, yet the destination's alpha byte comes out 0xFF.
    ASSERT_EQ(alpha->Blt(nullptr, narrow, nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(Pixels(alpha)[0] >> 24, 0xFFu); // opaque

    DDPIXELFORMAT palette8;
    palette8.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    palette8.dwRGBBitCount = 8;
    IDirectDrawSurface4* indexed = Surface(1, 1, palette8);
    // A palette-indexed source is refused rather than converted, even into a 32-bit RGB
    // destination.
    EXPECT_EQ(wide->Blt(nullptr, indexed, nullptr, 0, nullptr), DDERR_INVALIDPIXELFORMAT);
}

// The nearest-neighbour stretch as plain arithmetic, pixel by pixel: destination pixel (x, y) of
// the rectangle takes source pixel (left + x * sourceWidth / destWidth, top + y * sourceHeight /
// destHeight), converted by moving each channel's top bit onto the destination's.
std::uint32_t MoveChannelReference(std::uint32_t p_Value, std::uint32_t p_From, std::uint32_t p_To) {
    // A zero mask on either side yields 0, so a channel missing from one format adds nothing. The
    // shift is the gap between the masks' highest bits: 5-6-5 red 0xF800 has bit width 16 and
    // 32-bit red 0xFF0000 has 24, so the value moves left by 8. The final mask drops bits that
    // fall below the destination channel, e.g. 0xFF0000 >> 8 & 0xF800 = 0xF800.
    if (p_From == 0 || p_To == 0) return 0;
    const int shift = std::bit_width(p_From) - std::bit_width(p_To);
    const std::uint32_t bits = p_Value & p_From;
    return (shift > 0 ? bits >> shift : bits << -shift) & p_To;
}

// The result starts as a copy of the destination, so pixels outside p_To must keep their old
// values. Source coordinates use floor division: for 640 onto 800, x = 799 reads column 799 * 640
// / 800 = 639, the last one.
std::vector<std::uint32_t> StretchReference(const std::vector<std::uint32_t>& p_Dest,
                                            std::uint32_t p_DestWidth, const DDPIXELFORMAT& p_DestFormat,
                                            const Rect& p_To, const std::vector<std::uint32_t>& p_Source,
                                            std::uint32_t p_SourceWidth, const DDPIXELFORMAT& p_SourceFormat,
                                            const Rect& p_From) {
    std::vector<std::uint32_t> result = p_Dest;
    const std::int64_t dw = p_To.right - p_To.left, dh = p_To.bottom - p_To.top;
    const std::int64_t sw = p_From.right - p_From.left, sh = p_From.bottom - p_From.top;
    for (std::int64_t y = 0; y < dh; ++y)
        for (std::int64_t x = 0; x < dw; ++x) {
            const std::int64_t sx = p_From.left + x * sw / dw, sy = p_From.top + y * sh / dh;
            const std::uint32_t value = p_Source[static_cast<std::size_t>(sy * p_SourceWidth + sx)];
            const std::uint32_t converted =
                MoveChannelReference(value, p_SourceFormat.dwRBitMask, p_DestFormat.dwRBitMask) |
                MoveChannelReference(value, p_SourceFormat.dwGBitMask, p_DestFormat.dwGBitMask) |
                MoveChannelReference(value, p_SourceFormat.dwBBitMask, p_DestFormat.dwBBitMask);
            // When the formats match, the raw value is kept whole, bits outside the masks
            // included. Only differing formats go through the per-channel conversion, which keeps
            // nothing but the three colour masks.
            const bool same = p_SourceFormat.dwRGBBitCount == p_DestFormat.dwRGBBitCount &&
                              p_SourceFormat.dwRBitMask == p_DestFormat.dwRBitMask &&
                              p_SourceFormat.dwGBitMask == p_DestFormat.dwGBitMask &&
                              p_SourceFormat.dwBBitMask == p_DestFormat.dwBBitMask;
            result[static_cast<std::size_t>((p_To.top + y) * p_DestWidth + p_To.left + x)] =
                same ? value : converted;
        }
    return result;
}

// Both surfaces are filled with pseudo-random pixels, so any pixel the blit writes wrongly, or
// writes outside its rectangle, shows up as a difference from the reference.
TEST_F(DDrawStandInTest, StretchedBlitsMatchTheNearestNeighbourArithmetic) {
    const DDPIXELFORMAT kR3G3B2 = Rgb(8, 0xE0, 0x1C, 0x3);
    const struct Case {
        const char* what;
        DDPIXELFORMAT sourceFormat, destFormat;
        std::uint32_t sourceWidth, sourceHeight, destWidth, destHeight;
        Rect from, to; // right == 0: the whole surface
    } cases[] = {
        {"a movie's 640 x 480 onto 800 x 600", kX8R8G8B8, kX8R8G8B8, 640, 480, 800, 600, {}, {}},
        {"grow, odd sizes, 32 bits", kX8R8G8B8, kX8R8G8B8, 13, 7, 31, 19, {}, {}},
        {"shrink, odd sizes, 32 bits", kX8R8G8B8, kX8R8G8B8, 37, 23, 11, 5, {}, {}},
        {"grow, 24 bits", kR8G8B8, kR8G8B8, 9, 5, 23, 17, {}, {}},
        {"shrink, 24 bits", kR8G8B8, kR8G8B8, 29, 17, 10, 9, {}, {}},
        {"grow one way, shrink the other, 16 bits", kR5G6B5, kR5G6B5, 15, 40, 41, 11, {}, {}},
        {"8 bits", kR3G3B2, kR3G3B2, 7, 7, 19, 3, {}, {}},
        {"rectangles on both sides", kX8R8G8B8, kX8R8G8B8, 40, 30, 50, 40, {3, 5, 34, 28}, {7, 2, 48, 39}},
        {"a single column and row", kR5G6B5, kR5G6B5, 1, 1, 17, 9, {}, {}},
        {"16 to 32 bits, stretched", kR5G6B5, kX8R8G8B8, 11, 9, 25, 14, {}, {}},
        {"32 to 16 bits, shrunk", kX8R8G8B8, kR5G6B5, 27, 19, 8, 7, {}, {}},
        {"same size, 16 to 32 bits", kR5G6B5, kX8R8G8B8, 12, 5, 12, 5, {}, {}},
    };
    // A fixed seed makes each run produce the same pixels, so a failure reports the same first
    // coordinate every time.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Returning the state shifted right by 8 yields at most 24 bits; the fill then keeps only
        // the pixel's own byte count of it.
        return seed >> 8;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IDirectDrawSurface4* source = Surface(c.sourceWidth, c.sourceHeight, c.sourceFormat);
        IDirectDrawSurface4* dest = Surface(c.destWidth, c.destHeight, c.destFormat);
        for (IDirectDrawSurface4* surface : {source, dest}) {
            DDSURFACEDESC2 desc;
            ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
            const std::uint32_t bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
            for (std::uint32_t y = 0; y < desc.dwHeight; ++y)
                for (std::uint32_t x = 0; x < desc.dwWidth; ++x) {
                    const std::uint32_t value = next();
                    // Values are written the same way Pixels reads them back, so the reference and
                    // the blit see identical numbers regardless of byte order.
                    std::memcpy(static_cast<std::uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes,
                                &value, bytes);
                }
            ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
        }
        // A case whose right is 0 passes a null rectangle to Blt, while the reference gets the
        // equivalent whole-surface rectangle. This checks that a null rectangle means the whole
        // surface.
        const Rect from = c.from.right ? c.from
                                       : Rect{0, 0, static_cast<std::int32_t>(c.sourceWidth),
                                              static_cast<std::int32_t>(c.sourceHeight)};
        const Rect to = c.to.right ? c.to
                                   : Rect{0, 0, static_cast<std::int32_t>(c.destWidth),
                                          static_cast<std::int32_t>(c.destHeight)};
        // The expected image is computed from the destination as it stands before the blit;
        // reading it after would compare the blit with itself.
        const std::vector<std::uint32_t> expected = StretchReference(
            Pixels(dest), c.destWidth, c.destFormat, to, Pixels(source), c.sourceWidth, c.sourceFormat, from);
        ASSERT_EQ(dest->Blt(c.to.right ? &c.to : nullptr, source, c.from.right ? &c.from : nullptr,
                            DDBLT_WAIT, nullptr),
                  DD_OK);
        const std::vector<std::uint32_t> pixels = Pixels(dest);
        ASSERT_EQ(pixels.size(), expected.size());
        // first starts at pixels.size(), meaning no difference found; the message reports only the
        // lowest differing index, split into x and y by the destination width.
        std::size_t differing = 0, first = pixels.size();
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i] != expected[i]) {
                ++differing;
                first = std::min(first, i);
            }
        EXPECT_EQ(differing, 0u) << "first at x " << first % c.destWidth << ", y " << first / c.destWidth;
    }
}

TEST_F(DDrawStandInTest, LocksWaitForOtherThreadsAndRefuseTheirOwn) {
    IDirectDrawSurface4* surface = Surface(4, 4, kR5G6B5);
    DDSURFACEDESC2 desc;
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // The holder itself is refused, waiting or not, rather than deadlocked.
    EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    DDBLTFX fx;
    EXPECT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DDERR_SURFACEBUSY);

    // stage becomes 1 once the non-waiting attempt has returned and 2 once the waiting lock has
    // returned. The main thread can therefore tell a lock that blocks from one that slipped
    // through.
    std::atomic<int> stage{0};
    HRESULT noWait = DD_OK, waited = DDERR_GENERIC;
    std::thread other([&] {
        DDSURFACEDESC2 otherDesc;
        noWait = surface->Lock(nullptr, &otherDesc, 0, nullptr);
        stage = 1;
        waited = surface->Lock(nullptr, &otherDesc, DDLOCK_WAIT, nullptr);
        stage = 2;
        surface->Unlock(nullptr);
    });
    // The waiting lock is held by the surface (or, wrongly, goes through it).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop polls until the layer reports a blocked waiter, the other thread gets past its
    // waiting lock, or ten seconds pass. Either of the first two ends it long before the deadline.
    while (DirectDrawLockWaiters() == 0 && stage < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(stage.load(), 1) << "the waiting lock went through a held surface";
    EXPECT_EQ(DirectDrawLockWaiters(), 1u);
    // This unlock releases the blocked thread. Its lock then succeeds and it unlocks the surface
    // itself, so the later unlock here finds nothing locked.
    EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
    other.join();
    EXPECT_EQ(noWait, DDERR_SURFACEBUSY);
    EXPECT_EQ(waited, DD_OK);
    EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);

    // A surface locked on one thread may be unlocked on another.
    ASSERT_EQ(surface->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    HRESULT unlocked = DDERR_GENERIC;
    // A lock taken on this thread is released from another, and that unlock succeeds.
    std::thread([&] { unlocked = surface->Unlock(nullptr); }).join();
    EXPECT_EQ(unlocked, DD_OK);
}

TEST_F(DDrawStandInTest, FlipChainsRotateAndPresentTheFront) {
    HWND window = reinterpret_cast<HWND>(0x1234);
    // The exclusive full-screen level is taken before the mode is set;
    // DisplayModesAndTheCooperativeLevel shows SetDisplayMode is refused without it.
    ASSERT_EQ(m_Object->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT),
              DD_OK);
    ASSERT_EQ(m_Object->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    std::vector<std::uint32_t> shown;
    HWND shownWindow = nullptr;
    // Each presented frame comes through the hook. In 16-bit 640-wide mode its pitch is 640 * 2 =
    // 1280 bytes, and the first pixel is read as 16 bits.
    SetDirectDrawPresentHook([&](const DDFrame& p_Frame) {
        shownWindow = p_Frame.window;
        EXPECT_EQ(p_Frame.width, 640);
        EXPECT_EQ(p_Frame.pitchBytes, 1280);
        EXPECT_EQ(p_Frame.format.dwGBitMask, 0x7E0u);
        shown.push_back(*static_cast<const std::uint16_t*>(p_Frame.pixels));
    });

    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 2;
    IDirectDrawSurface4* primary = nullptr;
    ASSERT_EQ(m_Object->CreateSurface(&desc, &primary), DD_OK);
    // GetAttachedSurface also hands out a reference, so the back buffer is registered for release
    // like the primary.
    m_Surfaces.push_back(primary);
    DDSCAPS2 backCaps;
    backCaps.dwCaps = DDSCAPS_BACKBUFFER;
    IDirectDrawSurface4* back = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(backCaps, &back), DD_OK);
    m_Surfaces.push_back(back);
    DDSURFACEDESC2 backDesc;
    ASSERT_EQ(back->GetSurfaceDesc(&backDesc), DD_OK);
    EXPECT_EQ(backDesc.dwWidth, 640u);
    EXPECT_EQ(backDesc.ddpfPixelFormat.dwRBitMask, 0xF800u);

    // Each frame fills the back buffer with its number and flips, and the hook sees 1, 2, 3 in
    // order. So a flip presents what was just drawn, and the back interface keeps naming the
    // buffer to draw next.
    for (std::uint32_t frame = 1; frame <= 3; ++frame) {
        Fill(back, frame);
        ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    }
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(shownWindow, window);

    // Only the primary of the chain flips. A locked back buffer makes the primary's flip return
    // busy instead of waiting.
    EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
    DDSURFACEDESC2 lockDesc;
    ASSERT_EQ(back->Lock(nullptr, &lockDesc, 0, nullptr), DD_OK);
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
    ASSERT_EQ(back->Unlock(nullptr), DD_OK);
}

TEST_F(DDrawStandInTest, ABlitOntoAWindowedPrimaryPresentsIt) {
    DDPIXELFORMAT desktop = kR5G6B5;
    // The desktop is 320 x 200 in 5-6-5. At the normal level the primary takes this size, which is
    // why the hook indexes rows of 320 pixels.
    SetDesktopMode(320, 200, desktop);
    HWND window = reinterpret_cast<HWND>(0x5678);
    ASSERT_EQ(m_Object->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    int frames = 0;
    SetDirectDrawPresentHook([&](const DDFrame& p_Frame) {
        ++frames;
        EXPECT_EQ(p_Frame.window, window);
        EXPECT_EQ(p_Frame.width, 320);
        EXPECT_EQ(static_cast<const std::uint16_t*>(p_Frame.pixels)[320 * 10 + 10], 0x1234);
    });
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface4* primary = nullptr;
    ASSERT_EQ(m_Object->CreateSurface(&desc, &primary), DD_OK);
    m_Surfaces.push_back(primary);
    IDirectDrawSurface4* back = Surface(64, 48, desktop);
    Fill(back, 0x1234);
    Rect client{10, 10, 74, 58};
    // The client rectangle is 64 x 48, the size of the back surface, so this is a straight copy.
    // Each blit onto the windowed primary presents one frame.
    ASSERT_EQ(primary->Blt(&client, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(frames, 1);

    // A window reaching past the desktop: refused without a clipper, cut to the desktop with one.
    Rect offDesktop{300, 190, 364, 238};
    EXPECT_EQ(primary->Blt(&offDesktop, back, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(m_Object->CreateClipper(0, &clipper), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
    ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
    clipper->Release(); // the primary keeps it
    Fill(back, 0x0F0F);
    Rect corner{0, 0, 2, 2};
    Fill(back, 0x1234, &corner);
    // With the clipper the blit is cut to the desktop. Desktop (300, 190) takes back pixel (0, 0),
    // 0x1234, and desktop (319, 199) takes back pixel (19, 9), 0x0F0F.
    ASSERT_EQ(primary->Blt(&offDesktop, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(frames, 2);
    std::vector<std::uint32_t> screen = Pixels(primary);
    EXPECT_EQ(screen[320 * 190 + 300], 0x1234u);
    EXPECT_EQ(screen[320 * 199 + 319], 0x0F0Fu);
    // Past the desktop's top-left corner: each pixel of the part inside keeps its place.
    SetDirectDrawPresentHook([](const DDFrame&) {});
    Rect marked{1, 2, 3, 3};
    Fill(back, 0x4321, &marked);
    Rect offTopLeft{-1, -2, 63, 46};
    // Back pixel (x, y) lands on desktop (x - 1, y - 2). The marked pixels (1, 2) and (2, 2)
    // therefore reach (0, 0) and (1, 0), and back (63, 47) reaches (62, 45). Desktop (63, 46) is
    // past the target's exclusive right edge.
    ASSERT_EQ(primary->Blt(&offTopLeft, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    screen = Pixels(primary);
    EXPECT_EQ(screen[0], 0x4321u);
    EXPECT_EQ(screen[1], 0x4321u);
    EXPECT_EQ(screen[2], 0x0F0Fu);
    EXPECT_EQ(screen[320], 0x0F0Fu);
    EXPECT_EQ(screen[320 * 45 + 62], 0x0F0Fu);
    EXPECT_EQ(screen[320 * 46 + 63], 0x1234u) << "left as the blit before put it";
    // A primary created without a flip chain cannot flip.
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
}

TEST_F(DDrawStandInTest, DisplayModesAndTheCooperativeLevel) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> modes;
    // The lambda captures nothing, so it converts to the plain callback EnumDisplayModes takes.
    // The result vector comes back in through the context pointer.
    auto collect = [](DDSURFACEDESC2* p_Desc, void* p_Context) -> HRESULT {
        static_cast<decltype(modes)*>(p_Context)->emplace_back(p_Desc->dwWidth,
                                                               p_Desc->ddpfPixelFormat.dwRBitMask);
        return DDENUMRET_OK;
    };
    ASSERT_EQ(
        m_Object->EnumDisplayModes(DDEDM_REFRESHRATES | DDEDM_STANDARDVGAMODES, nullptr, &modes, collect),
        DD_OK);
    // Twelve modes are listed. The first is 640 wide with red mask 0x7C00 (5-5-5) and the last is
    // 1024 wide at 32 bits.
    EXPECT_EQ(modes.size(), 12u);
    EXPECT_EQ(modes.front(), std::make_pair(640u, 0x7C00u));
    EXPECT_EQ(modes.back(), std::make_pair(1024u, 0xFF0000u));

    EXPECT_EQ(m_Object->SetDisplayMode(800, 600, 32, 0, 0), DDERR_NOEXCLUSIVEMODE);
    HWND window = reinterpret_cast<HWND>(0x1);
    ASSERT_EQ(m_Object->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    // Only listed modes are accepted: 800 x 500 is not a listed size and 8 bits is not offered at
    // 800 x 600, while 24 bits is.
    EXPECT_EQ(m_Object->SetDisplayMode(800, 500, 32, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(m_Object->SetDisplayMode(800, 600, 8, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(m_Object->SetDisplayMode(800, 600, 24, 0, 0), DD_OK);

    IDirectDraw4* second = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &second), DD_OK);
    // While the first object holds the exclusive level, a second object is refused it but may
    // still take the normal level.
    EXPECT_EQ(second->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
              DDERR_EXCLUSIVEMODEALREADYSET);
    EXPECT_EQ(second->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    second->Release();

    // Surfaces without a format take the display's.
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 2;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface4* plain = nullptr;
    ASSERT_EQ(m_Object->CreateSurface(&desc, &plain), DD_OK);
    m_Surfaces.push_back(plain);
    DDPIXELFORMAT format;
    ASSERT_EQ(plain->GetPixelFormat(&format), DD_OK);
    // The surface's desc sets no DDSD_PIXELFORMAT, so it takes the current display format, 24 bits
    // after the mode set above.
    EXPECT_EQ(format.dwRGBBitCount, 24u);
    // Leaving the exclusive level gives the desktop back.
    ASSERT_EQ(m_Object->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface4* later = nullptr;
    ASSERT_EQ(m_Object->CreateSurface(&desc, &later), DD_OK);
    m_Surfaces.push_back(later);
    ASSERT_EQ(later->GetPixelFormat(&format), DD_OK);
    // Back at the normal level, the same request gives 32 bits; the desktop format is in effect
    // again, not the exclusive mode's.
    EXPECT_EQ(format.dwRGBBitCount, 32u);

    DDCAPS hardware;
    ASSERT_EQ(m_Object->GetCaps(&hardware, nullptr), DD_OK);
    EXPECT_TRUE(hardware.dwCaps2 & DDCAPS2_CANRENDERWINDOWED);
}

TEST_F(DDrawStandInTest, PalettesFollowTheirCaps) {
    // Each entry's red equals its index, so reading the last entry back shows how many entries the
    // palette really holds.
    std::vector<PALETTEENTRY> entries(256);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].peRed = static_cast<std::uint8_t>(i);
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {DDPCAPS_1BIT, 2}, {DDPCAPS_2BIT, 4}, {DDPCAPS_4BIT, 16}, {DDPCAPS_8BIT | DDPCAPS_ALLOW256, 256}};
    for (const auto& [caps, count] : cases) {
        IDirectDrawPalette* palette = nullptr;
        ASSERT_EQ(m_Object->CreatePalette(caps, entries.data(), &palette), DD_OK);
        EXPECT_EQ(palette->EntryCount(), count);
        PALETTEENTRY last;
        ASSERT_EQ(palette->GetEntries(0, count - 1, 1, &last), DD_OK);
        EXPECT_EQ(last.peRed, count - 1);
        // Writing count entries from index 1 would run one entry past the end, so it is refused.
        EXPECT_EQ(palette->SetEntries(0, 1, count, entries.data()), DDERR_INVALIDPARAMS);
        palette->Release();
    }
    IDirectDrawPalette* refused = nullptr;
    // DDPCAPS_ALLOW256 alone carries no size flag, and a null entry array is refused as well.
    EXPECT_EQ(m_Object->CreatePalette(DDPCAPS_ALLOW256, entries.data(), &refused), DDERR_INVALIDPARAMS);
    EXPECT_EQ(m_Object->CreatePalette(DDPCAPS_8BIT, nullptr, &refused), DDERR_INVALIDPARAMS);

    // Only a paletted surface takes one.
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(m_Object->CreatePalette(DDPCAPS_8BIT, entries.data(), &palette), DD_OK);
    // The 5-6-5 surface has no palette index flag, so it cannot take a palette. The surface comes
    // from Surface(), so TearDown still releases it.
    EXPECT_EQ(Surface(2, 2, kR5G6B5)->SetPalette(palette), DDERR_NOTPALETTIZED);
    palette->Release();
}

TEST_F(DDrawStandInTest, DeviceContextsDescribeRgbSurfacesAndHoldThem) {
    IDirectDrawSurface4* fifteen = Surface(7, 3, Rgb(16, 0x7C00, 0x3E0, 0x1F));
    HDC dc = nullptr;
    ASSERT_EQ(fifteen->GetDC(&dc), DD_OK);
    // Masks 0x7C00, 0x3E0 and 0x1F are 5-5-5 inside a 16-bit pixel, so the DC reports 15 bits per
    // pixel. Its pitch is 7 * 2 = 14 bytes.
    EXPECT_EQ(dc->Pixels().bitsPerPixel, 15);
    EXPECT_EQ(dc->Pixels().pitch, 14);
    DDSURFACEDESC2 desc;
    // A held DC blocks locks and a second GetDC. Releasing a DC the surface did not hand out
    // returns DDERR_NODC, and a locked surface refuses GetDC.
    EXPECT_EQ(fifteen->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    HDC second = nullptr;
    EXPECT_EQ(fifteen->GetDC(&second), DDERR_DCALREADYCREATED);
    EXPECT_EQ(fifteen->ReleaseDC(nullptr), DDERR_NODC);
    ASSERT_EQ(fifteen->ReleaseDC(dc), DD_OK);
    ASSERT_EQ(fifteen->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    EXPECT_EQ(fifteen->GetDC(&second), DDERR_SURFACEBUSY);
    ASSERT_EQ(fifteen->Unlock(nullptr), DD_OK);

    ASSERT_EQ(Surface(2, 2, kR8G8B8)->GetDC(&dc), DD_OK); // released with its surface
    EXPECT_EQ(dc->Pixels().bitsPerPixel, 24);
    DDPIXELFORMAT palette8;
    palette8.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    palette8.dwRGBBitCount = 8;
    // A palette-indexed surface gets no DC.
    EXPECT_EQ(Surface(2, 2, palette8)->GetDC(&second), DDERR_CANTCREATEDC);
}

TEST_F(DDrawStandInTest, InjectedFailuresSkipThenRepeat) {
    IDirectDrawSurface4* surface = Surface(2, 2, kR5G6B5);
    // The results read as: the first call passes, the next two return DDERR_WASSTILLDRAWING, and
    // later calls pass again.
    FailDirectDrawCall(DDCall::Blt, DDERR_WASSTILLDRAWING, 1, 2);
    DDBLTFX fx;
    const HRESULT expected[] = {DD_OK, DDERR_WASSTILLDRAWING, DDERR_WASSTILLDRAWING, DD_OK};
    for (HRESULT result : expected)
        EXPECT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), result);

    // Without counts, only the next call fails. TestCooperativeLevel below shows this: one
    // failure, then DD_OK.
    FailDirectDrawCall(DDCall::CreateSurface, DDERR_OUTOFVIDEOMEMORY);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    // primary starts as a non-null value, so the check below shows a failed create writes null
    // into the output.
    IDirectDrawSurface4* primary = reinterpret_cast<IDirectDrawSurface4*>(1);
    EXPECT_EQ(m_Object->CreateSurface(&desc, &primary), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(primary, nullptr);

    FailDirectDrawCall(DDCall::TestCooperativeLevel, DDERR_WRONGMODE);
    EXPECT_EQ(m_Object->TestCooperativeLevel(), DDERR_WRONGMODE);
    EXPECT_EQ(m_Object->TestCooperativeLevel(), DD_OK);
    FailDirectDrawCall(DDCall::Restore, DDERR_SURFACELOST);
    // The reset clears the pending Restore failure, so the Restore that follows succeeds.
    ResetDirectDrawStandIn();
    EXPECT_EQ(surface->Restore(), DD_OK);
}

TEST_F(DDrawStandInTest, ChainsLiveAsLongAsTheirTop) {
    DDPIXELFORMAT format = kR5G6B5;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
    desc.dwWidth = 8;
    desc.dwHeight = 4;
    desc.dwMipMapCount = 3;
    desc.ddpfPixelFormat = format;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    const std::size_t before = LiveDirectDrawObjects();
    IDirectDrawSurface4* top = nullptr;
    ASSERT_EQ(m_Object->CreateSurface(&desc, &top), DD_OK);
    // One create of a 3-level mip chain makes three live objects.
    EXPECT_EQ(LiveDirectDrawObjects(), before + 3);
    DDSCAPS2 caps;
    caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    IDirectDrawSurface4* level1 = nullptr;
    ASSERT_EQ(top->GetAttachedSurface(caps, &level1), DD_OK);
    IDirect3DTexture2* texture = nullptr;
    ASSERT_EQ(level1->QueryTexture(&texture), DD_OK);
    // Releasing the top does not free the chain, since level1 and its texture interface still hold
    // references. All three objects stay alive until both are released.
    top->Release();
    // The level and its texture interface keep what they reference.
    EXPECT_EQ(LiveDirectDrawObjects(), before + 3);
    DDSURFACEDESC2 levelDesc;
    ASSERT_EQ(level1->GetSurfaceDesc(&levelDesc), DD_OK);
    // Level 1 is half the top's width, 8 / 2 = 4.
    EXPECT_EQ(levelDesc.dwWidth, 4u);
    texture->Release();
    level1->Release();
    EXPECT_EQ(LiveDirectDrawObjects(), before);

    desc.dwMipMapCount = 5; // more levels than 8 x 4 has
    // A level count the 8 x 4 size cannot halve down to is refused. A plain surface that is not a
    // texture has no texture interface.
    EXPECT_EQ(m_Object->CreateSurface(&desc, &top), DDERR_INVALIDPARAMS);
    IDirect3DTexture2* none = nullptr;
    EXPECT_EQ(Surface(2, 2, format)->QueryTexture(&none), E_NOINTERFACE);
}

} // namespace
