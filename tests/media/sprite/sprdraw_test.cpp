// Drawing through the sprite library: writer round trips, clipping, stored positions,
// translucency, scaling, collision and animations, on both libraries and every target.
#include "sprite_fixture.h"

#include <algorithm>
#include <random>

namespace {

using namespace sprtest;

// Fill value of every canvas, so a pixel that a draw did not touch can be told apart from one it
// wrote.
constexpr std::uint32_t SENTINEL = 0x5A5A5A5A;

// One instantiation of the suite: the profile passed to Start and the pixel format of every canvas
// in the test.
struct DrawCase {
    const char* Profile; // picks the library: pentium-mmx loads spr_p5, pentium2 spr_p6
    const TargetFormat* Format;
};

// Lets gtest print a case as its profile and format name in failure messages.
void PrintTo(const DrawCase& c, std::ostream* os) {
    *os << c.Profile << " " << c.Format->Name;
}

// Test names are "p6_" plus the format name for the pentium2 profile, and "p5_" plus it for any
// other profile.
std::string CaseName(const ::testing::TestParamInfo<DrawCase>& info) {
    return std::string(info.param.Profile == std::string("pentium2") ? "p6_" : "p5_") +
           info.param.Format->Name;
}

class SprDraw : public ::testing::TestWithParam<DrawCase> {
protected:
    // Every test starts the library for this case's format and profile, and a failure ends the
    // test before anything is drawn.
    void SetUp() override { ASSERT_EQ(m_Lib.Start(Format(), GetParam().Profile), SPR_OK); }
    const TargetFormat& Format() const { return *GetParam().Format; }
    // Two-byte formats compare against the low 16 bits of SENTINEL only, the part that a 16-bit
    // pixel can hold.
    std::uint32_t Sentinel() const { return Format().Bytes == 2 ? SENTINEL & 0xFFFF : SENTINEL; }

    // Every pixel of the canvas: the picture's drawn pixels at (x, y) inside the clip
    // rectangle, the sentinel everywhere else.
    void ExpectPicture(const Canvas& c, const tools::SprPicture& p, int x, int y, int top, int bottom,
                       int left, int right, bool rle = true) {
        for (int j = 0; j < c.Height(); ++j)
            for (int i = 0; i < c.Width(); ++i) {
                std::uint32_t want = Sentinel();
                // u and v are the picture coordinates of canvas pixel (i, j). Drawn at (5, 2),
                // canvas pixel (7, 3) reads Pixels[1 * Width + 2]. The clip is inclusive at top
                // and left and exclusive at bottom and right.
                const int u = i - x, v = j - y;
                if (j >= top && j < bottom && i >= left && i < right && u >= 0 && v >= 0 && u < p.Width &&
                    v < p.Height) {
                    const std::uint32_t src = p.Pixels[std::size_t(v * p.Width + u)];
                    // With run-length data, an alpha of zero is transparent and keeps the
                    // sentinel. Raw data draws every pixel, so a transparent one is expected as
                    // ToPixel of colour 0.
                    if (!rle || src >> 24) want = ToPixel(src & 0xFFFFFF, Format());
                }
                // ASSERT_EQ returns from this helper only, so the first wrong pixel ends the scan
                // but not the calling test.
                ASSERT_EQ(c.At(i, j), want) << "pixel " << i << "," << j;
            }
    }

    LibraryScope m_Lib;
};

// Colours from a small set (so that an indexed palette holds them), a third transparent.
tools::SprPicture Speckled(int w, int h, unsigned seed, int colours = 200) {
    // The fixed seed makes each picture the same from run to run and for both libraries.
    std::mt19937 rng(seed);
    return MakePicture(w, h, [&](int, int) -> std::uint32_t {
        // k is drawn before the transparency roll, so each pixel takes two numbers from the
        // generator, and at most `colours` distinct opaque values can appear.
        const unsigned k = rng() % unsigned(colours);
        // About one pixel in three gets 0, which is fully transparent.
        if (rng() % 3 == 0) return 0;
        return 0xFF000000u | ((k * 2654435761u) & 0xFFFFFF);
    });
}

TEST_P(SprDraw, WriterRoundTripDrawsEveryPixelOfTheSource) {
    // Each variant pairs writer options with a colour count its palette can hold: 200 for the
    // 256-entry palette, and 120 to stay under SmallPalette's 128 entries.
    struct Variant {
        const char* Name;
        tools::SprWriteOptions Options;
        int Colours;
    } variants[] = {
        {"full colour", {}, 100000},
        {"full colour kept 32-bit", {.Convert = false}, 100000},
        {"full colour with alpha", {.KeepAlpha = true}, 100000},
        {"indexed", {.Indexed = true}, 200},
        {"indexed, 128 colours", {.Indexed = true, .SmallPalette = true}, 120},
        {"full colour raw", {.RunLength = false}, 100000},
        {"indexed raw", {.Indexed = true, .RunLength = false}, 200},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.Name);
        // Rows wider than the longest run codes, rows with no drawn pixel, a 1-pixel image.
        std::vector<tools::SprPicture> pics = {
            Speckled(300, 6, 1, v.Colours),
            MakePicture(140, 3,
                        [](int x, int y) {
                            // Row 1 and the columns past 135 are transparent. This gives one empty
                            // row and a transparent run at the end of every other row.
                            return y == 1 || x > 135
                                       ? 0u
                                       : 0xFF000000u | ((unsigned(x % 8) * 2654435761u) & 0xFFFFFF);
                        }),
            MakePicture(1, 1, [](int, int) { return 0xFFFFFFFFu; })};
        // Only the written file's bytes reach the library; the pictures stay here as the expected
        // result.
        Loaded l = LoadBytes(tools::WriteSpriteFile(pics, v.Options));
        ASSERT_EQ(l.Result, SPR_OK);
        ASSERT_EQ(Spr_GetNb(l.Data()), 3);
        for (int n = 0; n < 3; ++n) {
            // A 310 x 10 canvas lets the 300-pixel row drawn at x = 5 end at 305 with no clipping.
            Canvas c(310, 10, Format(), SENTINEL);
            SprTarget t = c.Target();
            ASSERT_EQ(Spr_Aff(l.Data(), &t, 5, 2, n), SPR_OK);
            // RunLength decides how ExpectPicture treats transparent source pixels, because the
            // raw variants draw them.
            ExpectPicture(c, pics[std::size_t(n)], 5, 2, 0, 10, 0, 310, v.Options.RunLength);
            std::int32_t size[2] = {0, 0};
            // Spr_Gett writes the width and then the height into the two-element array.
            Spr_Gett(l.Data(), n, size);
            EXPECT_EQ(size[0], pics[std::size_t(n)].Width);
            EXPECT_EQ(size[1], pics[std::size_t(n)].Height);
        }
    }
}

TEST_P(SprDraw, ClipsAtEveryEdgeOfTheTargetRectangle) {
    const tools::SprPicture pic = Speckled(20, 10, 7);
    Loaded l = LoadBytes(tools::WriteSpriteFile({pic}));
    ASSERT_EQ(l.Result, SPR_OK);
    const int top = 3, bottom = 17, left = 4, right = 30;
    // The positions cross each edge and each corner, lie wholly inside, lie wholly outside on
    // every side, and reach far beyond the canvas in both directions.
    const std::pair<int, int> positions[] = {{-5, -3}, {25, -4},  {-8, 12}, {22, 14},
                                             {10, 5},  {-30, 5},  {40, 5},  {10, -20},
                                             {10, 30}, {-15, -8}, {29, 16}, {-100000, 2000000}};
    for (auto [x, y] : positions) {
        Canvas c(40, 24, Format(), SENTINEL);
        // The clip rectangle is smaller than the 40 x 24 canvas, so pixels between the clip and
        // the canvas edge must keep the sentinel.
        SprTarget t = c.Target(top, bottom, left, right);
        ASSERT_EQ(Spr_Aff(l.Data(), &t, x, y, 0), SPR_OK);
        ExpectPicture(c, pic, x, y, top, bottom, left, right);
    }
}

TEST_P(SprDraw, StoredPositionIsUsedForTheMarkerX) {
    tools::SprPicture pic = Speckled(6, 4, 3);
    pic.X = 7;
    pic.Y = -2;
    Loaded l = LoadBytes(tools::WriteSpriteFile({pic}));
    ASSERT_EQ(l.Result, SPR_OK);
    Canvas c(16, 8, Format(), SENTINEL);
    SprTarget t = c.Target();
    // Passing SPR_STORED_POSITION as x draws the sprite at its own (7, -2), and the y given is
    // unused. The sprite's top two rows fall above the canvas and are clipped.
    ASSERT_EQ(Spr_Aff(l.Data(), &t, SPR_STORED_POSITION, 0, 0), SPR_OK);
    ExpectPicture(c, pic, 7, -2, 0, 8, 0, 16);
    // The rectangle it covers there, and drawn at a given place; none for a sprite it lacks.
    SprRect r{};
    ASSERT_EQ(Spr_Getz(l.Data(), 0, SPR_STORED_POSITION, 0, &r), 1);
    EXPECT_EQ(std::vector<int>({r.X, r.Y, r.Width, r.Height}), std::vector<int>({7, -2, 6, 4}));
    // An explicit position replaces the stored one, while the size stays the picture's 6 x 4.
    ASSERT_EQ(Spr_Getz(l.Data(), 0, 3, 5, &r), 1);
    EXPECT_EQ(std::vector<int>({r.X, r.Y, r.Width, r.Height}), std::vector<int>({3, 5, 6, 4}));
    // The file holds one sprite, so asking for number 1 gives 0.
    EXPECT_EQ(Spr_Getz(l.Data(), 1, 3, 5, &r), 0);
}

TEST_P(SprDraw, TranslucencyBlendsByLevelOutOf31) {
    const std::uint32_t src = 0xF08040, dst = 0x2060C0;
    Loaded l =
        LoadBytes(tools::WriteSpriteFile({MakePicture(3, 1, [&](int, int) { return 0xFF000000 | src; })}));
    ASSERT_EQ(l.Result, SPR_OK);
    const bool wide = Format().Bytes == 4;
    std::uint32_t previous = 0;
    for (int level = 0; level <= 31; ++level) {
        Canvas c(3, 1, Format(), ToPixel(dst, Format()));
        SprTarget t = c.Target();
        ASSERT_EQ(Spr_AffTrs(l.Data(), &t, 0, 0, 0, level), SPR_OK);
        const std::uint32_t got = c.At(1, 0);
        if (level == 0) {
            EXPECT_EQ(got, ToPixel(dst, Format()));
        }
        if (level == 31) {
            EXPECT_EQ(got, ToPixel(src, Format()));
        }
        if (wide) {
            // Red moves from 0x20 towards 0xF0 with the weight round(level * 256 / 31).
            const std::uint32_t red = (got >> (Format().Masks.Red == 0xFF0000 ? 16 : 0)) & 0xFF;
            // The weight rounds level * 256 / 31 to the nearest integer. Level 16 gives 4111 / 31
            // = 132, so red = (0xF0 * 132 + 0x20 * 124) >> 8 = 139. Level 31 gives 256, which is
            // pure source.
            const std::uint32_t w = (std::uint32_t(level) * 256 + 15) / 31;
            EXPECT_EQ(red, (0xF0 * w + 0x20 * (256 - w)) >> 8) << level;
            // Red must never fall as the level rises.
            EXPECT_GE(red, previous);
            previous = red;
        }
    }
    // Level 30 (opacity 0.999) is not the opaque draw.
    Canvas c(3, 1, Format(), ToPixel(dst, Format()));
    SprTarget t = c.Target();
    // Level 30 has weight 248, so red = (0xF0 * 248 + 0x20 * 8) >> 8 = 233. That is short of 0xF0,
    // so the pixel differs from the source.
    Spr_AffTrs(l.Data(), &t, 0, 0, 0, 30);
    EXPECT_NE(c.At(0, 0), ToPixel(src, Format()));
}

TEST_P(SprDraw, ScalingSamplesTheNearestSourcePixel) {
    const tools::SprPicture pic = Speckled(9, 7, 11);
    Loaded l = LoadBytes(tools::WriteSpriteFile({pic}));
    ASSERT_EQ(l.Result, SPR_OK);
    struct Size {
        int W, H;
    } sizes[] = {{18, 14}, {4, 3}, {27, 5}, {1, 1}};
    for (const Size s : sizes) {
        Canvas c(30, 16, Format(), SENTINEL);
        // The clip covers rows 1 to 14 and columns 2 to 28. The sprite is placed at (1, 0), so its
        // first column is always clipped.
        SprTarget t = c.Target(1, 15, 2, 29);
        ASSERT_EQ(Spr_AffZoom(l.Data(), &t, 1, 0, s.W, s.H, 0), SPR_OK);
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 30; ++i) {
                std::uint32_t want = Sentinel();
                const int u = i - 1, v = j;
                if (j >= 1 && j < 15 && i >= 2 && i < 29 && u < s.W && v < s.H) {
                    // Nearest sampling truncates, reading source row v * 7 / H and column u * 9 /
                    // W. At 18 x 14, canvas pixel (5, 3) has u = 4 and v = 3, so it reads Pixels[1
                    // * 9 + 2].
                    const std::uint32_t p = pic.Pixels[std::size_t((v * 7 / s.H) * 9 + u * 9 / s.W)];
                    if (p >> 24) want = ToPixel(p & 0xFFFFFF, Format());
                }
                ASSERT_EQ(c.At(i, j), want) << s.W << "x" << s.H << " at " << i << "," << j;
            }
    }
    Canvas c(30, 16, Format(), SENTINEL);
    SprTarget t = c.Target();
    // A zero factor is answered with 1 rather than SPR_OK.
    EXPECT_EQ(Spr_AffZoomFactor(l.Data(), &t, 0, 0, 0.0f, 0), 1);
    EXPECT_EQ(Spr_AffZoomFactor(l.Data(), &t, 0, 0, 2.0f, 0), SPR_OK);
    // At factor 2, canvas (0, 0) reads source (0, 0), and canvas (17, 13) reads source (8, 6),
    // index 6 * 9 + 8 = 62, the last pixel.
    EXPECT_EQ(c.At(0, 0), pic.Pixels[0] >> 24 ? ToPixel(pic.Pixels[0] & 0xFFFFFF, Format()) : Sentinel());
    EXPECT_EQ(c.At(17, 13), pic.Pixels[62] >> 24 ? ToPixel(pic.Pixels[62] & 0xFFFFFF, Format()) : Sentinel());
}

TEST_P(SprDraw, CollisionIsTrueOnDrawnPixelsOnly) {
    // A ring: the centre pixel and the corners are transparent.
    const tools::SprPicture pic = MakePicture(
        3, 3, [](int x, int y) { return (x == 1 && y == 1) || (x != 1 && y != 1) ? 0u : 0xFF00FF00u; });
    Loaded l = LoadBytes(tools::WriteSpriteFile({pic}));
    ASSERT_EQ(l.Result, SPR_OK);
    // Each point is tested against the sprite placed at (X, Y). Point (11, 20) is local (1, 0), an
    // opaque edge pixel. Points (10, 20) and (11, 21) are a corner and the centre, both
    // transparent. Points (13, 21), (9, 21) and (11, 23) fall outside the 3 x 3 box.
    struct Case {
        int Px, Py, X, Y;
        int Want;
    } cases[] = {{11, 20, 10, 20, 1}, {11, 21, 10, 20, 0}, {10, 20, 10, 20, 0}, {12, 21, 10, 20, 1},
                 {13, 21, 10, 20, 0}, {9, 21, 10, 20, 0},  {11, 23, 10, 20, 0}, {1, 0, 0, 0, 1}};
    for (const Case& c : cases) {
        const std::int32_t point[2] = {c.Px, c.Py};
        EXPECT_EQ(Spr_Collision(l.Data(), point, c.X, c.Y, 0), c.Want) << c.Px << "," << c.Py;
    }
    const std::int32_t point[2] = {1, 0};
    EXPECT_EQ(Spr_Collision(l.Data(), point, 0, 0, 1), 0); // no such sprite
}

TEST_P(SprDraw, AnimationFramesDrawOnTheirFaces) {
    tools::SpwFrame f0, f1;
    // SpwFrame entries are indexed by face. Frame 0 holds pieces on faces 2 and 3, and frame 1
    // holds one on face 5.
    f0[2] = Speckled(5, 4, 21);
    f0[2].X = 3;
    f0[2].Y = 6;
    f0[3] = Speckled(2, 2, 22);
    f0[3].X = 14;
    // Only the right pixel is opaque, so at X = 30 the red pixel lands at x = 31 and the
    // transparent one at x = 30.
    f1[5] = MakePicture(2, 1, [](int x, int) { return x ? 0xFFFF0000u : 0u; });
    f1[5].X = 30; // partly beyond a 32-pixel face
    Loaded l = LoadBytes(tools::WriteAnimationFile({f0, f1}), true);
    ASSERT_EQ(l.Result, SPR_OK);
    EXPECT_EQ(Spr_GetNb(l.Data()), 2);

    const SprRect face{0, 0, 16, 16};
    SprRect r{-1, -1, -1, -1};
    // Spw_Getz takes the face rectangle, the frame and the face index. For frame 0, face 2 it
    // reports the piece's stored place and size.
    EXPECT_EQ(Spw_Getz(l.Data(), &face, 0, 2, &r), 1);
    EXPECT_EQ((std::array{r.X, r.Y, r.Width, r.Height}), (std::array{3, 6, 5, 4}));
    // An empty face returns 0 and clears the rectangle, replacing the -1 values.
    EXPECT_EQ(Spw_Getz(l.Data(), &face, 0, 0, &r), 0);
    EXPECT_EQ((std::array{r.X, r.Y, r.Width, r.Height}), (std::array{0, 0, 0, 0}));
    EXPECT_EQ(Spw_Getz(l.Data(), &face, 1, 5, &r), 0); // beyond the 16-pixel face
    const SprRect big{0, 0, 32, 32};
    EXPECT_EQ(Spw_Getz(l.Data(), &big, 1, 5, &r), 1);

    Canvas c(16, 16, Format(), SENTINEL);
    SprTarget t = c.Target();
    // Spw_Aff draws frame 0's face 2 at its stored position (3, 6).
    ASSERT_EQ(Spw_Aff(l.Data(), &t, 0, 2), SPR_OK);
    ExpectPicture(c, f0[2], 3, 6, 0, 16, 0, 16);
    Canvas empty(16, 16, Format(), SENTINEL);
    t = empty.Target();
    ASSERT_EQ(Spw_Aff(l.Data(), &t, 0, 1), SPR_OK); // no piece there: nothing drawn
    // An empty picture with an empty clip makes ExpectPicture expect the sentinel everywhere.
    ExpectPicture(empty, tools::SprPicture{}, 0, 0, 0, 0, 0, 0);
    // Only frames 0 and 1 exist and faces run from 0 to 5, so frame 2 and face 6 are refused.
    EXPECT_EQ(Spw_Aff(l.Data(), &t, 2, 1), SPR_ERR_DRAW);
    EXPECT_EQ(Spw_Aff(l.Data(), &t, 0, 6), SPR_ERR_DRAW);

    const std::int32_t onRed[2] = {31, 0}, offRed[2] = {30, 0};
    EXPECT_NE(Spw_Collision(l.Data(), onRed, 1, 5), 0);
    EXPECT_EQ(Spw_Collision(l.Data(), offRed, 1, 5), 0);
    // Face 4 of frame 1 holds nothing, so even the point over the red pixel misses.
    EXPECT_EQ(Spw_Collision(l.Data(), onRed, 1, 4), 0);
}

TEST_P(SprDraw, BadSpriteNumbersAndTargetsAreRefused) {
    Loaded l = LoadBytes(tools::WriteSpriteFile({Speckled(4, 4, 5)}));
    ASSERT_EQ(l.Result, SPR_OK);
    Canvas c(8, 8, Format(), SENTINEL);
    SprTarget t = c.Target();
    // The file holds one sprite, so both 1 and -1 are out of range. A null target and null data
    // are refused with the same code.
    EXPECT_EQ(Spr_Aff(l.Data(), &t, 0, 0, 1), SPR_ERR_DRAW);
    EXPECT_EQ(Spr_Aff(l.Data(), &t, 0, 0, -1), SPR_ERR_DRAW);
    EXPECT_EQ(Spr_Aff(l.Data(), nullptr, 0, 0, 0), SPR_ERR_DRAW);
    EXPECT_EQ(Spr_AffTrs(nullptr, &t, 0, 0, 0, 5), SPR_ERR_DRAW);
    // Target takes top, bottom, left and right. With bottom above top and right left of left, the
    // rectangle covers no pixel.
    SprTarget inverted = c.Target(6, 2, 7, 1); // an empty clip rectangle draws nothing
    EXPECT_EQ(Spr_Aff(l.Data(), &inverted, 0, 0, 0), SPR_OK);
    // The refused calls and the inverted draw must all leave the whole canvas at the sentinel.
    ExpectPicture(c, tools::SprPicture{}, 0, 0, 0, 0, 0, 0);
}

// Seven cases: pentium-mmx with RGB565, RGB555 and XRGB8888, and pentium2 with those three plus
// XBGR8888.
INSTANTIATE_TEST_SUITE_P(Targets, SprDraw,
                         ::testing::Values(DrawCase{"pentium-mmx", &RGB565}, DrawCase{"pentium-mmx", &RGB555},
                                           DrawCase{"pentium-mmx", &XRGB8888}, DrawCase{"pentium2", &RGB565},
                                           DrawCase{"pentium2", &RGB555}, DrawCase{"pentium2", &XRGB8888},
                                           DrawCase{"pentium2", &XBGR8888}),
                         CaseName);

// The same scene drawn by spr_p5 and spr_p6 gives the same bytes.
TEST(SprLibraries, OlderAndNewerLibrariesDrawIdenticalPixels) {
    for (const TargetFormat* f : {&RGB565, &RGB555, &XRGB8888, &XBGR8888}) {
        std::vector<std::uint8_t> scenes[2];
        const char* profiles[2] = {"pentium-mmx", "pentium2"};
        for (int k = 0; k < 2; ++k) {
            // Each profile gets a fresh LibraryScope inside the loop, so the two libraries are
            // started one after the other.
            LibraryScope lib;
            ASSERT_EQ(lib.Start(*f, profiles[k]), SPR_OK);
            Loaded full = LoadBytes(tools::WriteSpriteFile({Speckled(37, 23, 31)}));
            Loaded indexed = LoadBytes(tools::WriteSpriteFile({Speckled(41, 19, 32)}, {.Indexed = true}));
            ASSERT_EQ(full.Result, SPR_OK);
            ASSERT_EQ(indexed.Result, SPR_OK);
            Canvas c(64, 48, *f, 0);
            // A gradient background makes every blend depend on the pixel underneath it.
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    c.Set(x, y, ToPixel(std::uint32_t(x * 4) << 16 | std::uint32_t(y * 5) << 8 | 0x37, *f));
            SprTarget t = c.Target(1, 47, 2, 63);
            // Levels 0, 3, ..., 30 give eleven translucent draws of each sprite at shifting
            // places. Return codes are not checked; only the final bytes are compared.
            for (int level = 0; level < 32; level += 3) {
                Spr_AffTrs(full.Data(), &t, level, level / 2, 0, level);
                Spr_AffTrs(indexed.Data(), &t, 30 - level, level, 0, level);
            }
            // An opaque draw partly off the left edge, then a 60 x 33 zoom from (20, 20) that the
            // clip cuts at the right and bottom.
            Spr_Aff(full.Data(), &t, -9, 30, 0);
            Spr_AffZoom(indexed.Data(), &t, 20, 20, 60, 33, 0);
            scenes[k] = c.Bytes();
        }
        EXPECT_EQ(scenes[0], scenes[1]) << f->Name;
    }
}

} // namespace
