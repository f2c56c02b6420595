// Reading sprite and animation files: magics, result codes, preparation for the target, and
// truncated or garbled files refused without reading outside them.
#include "sprite_fixture.h"

#include "media/sprite/lib/sprite_data.h"
#include "tools/writers/tga_writer.h"

#include <algorithm>
#include <random>

namespace {

using namespace sprtest;

// Two sprites: a 70 x 3 picture that is transparent wherever x + y is a multiple of 5, and an
// opaque white 2 x 2.
std::vector<std::uint8_t> SmallSprite(const tools::SprWriteOptions& o = {}) {
    return tools::WriteSpriteFile({MakePicture(70, 3,
                                               [](int x, int y) {
                                                   return (x + y) % 5
                                                              ? 0xFF000000u | unsigned(x * 3 % 7) * 0x10204u
                                                              : 0u;
                                               }),
                                   MakePicture(
                                       2, 2, [](int, int) { return 0xFFFFFFFFu; }, 4, 5)},
                                  o);
}

// Three frames, the middle one empty, written with indexed colour.
std::vector<std::uint8_t> SmallAnimation() {
    tools::SpwFrame f;
    f[1] = MakePicture(
        4, 3, [](int x, int) { return x == 2 ? 0u : 0xFF405060u; }, 2, 2);
    f[4] = MakePicture(3, 1, [](int, int) { return 0xFF000080u; });
    return tools::WriteAnimationFile({f, tools::SpwFrame{}, f}, {.Indexed = true});
}

class SprFile : public ::testing::Test {
protected:
    // The library is started for RGB565 with no profile given.
    void SetUp() override { ASSERT_EQ(m_Lib.Start(RGB565), SPR_OK); }
    LibraryScope m_Lib;
};

TEST_F(SprFile, ResultCodesOfTheReaders) {
    std::vector<std::uint8_t> second = SmallSprite({.SecondMagic = true});
    // SecondMagic makes the writer use the alternative magic, which the sprite loader must also
    // accept.
    EXPECT_EQ(std::string(second.begin(), second.begin() + 8), "SPRVESK1");
    EXPECT_EQ(LoadBytes(SmallSprite()).Result, SPR_OK);
    EXPECT_EQ(LoadBytes(second).Result, SPR_OK);
    EXPECT_EQ(LoadBytes(SmallAnimation(), true).Result, SPR_OK);
    // Each loader refuses the other kind's magic.
    EXPECT_EQ(LoadBytes(SmallAnimation()).Result, SPR_ERR_MAGIC); // an animation is not a sprite
    EXPECT_EQ(LoadBytes(SmallSprite(), true).Result, SPR_ERR_MAGIC);
    std::vector<std::uint8_t> lower = SmallSprite();
    // Index 7 is the last byte of the magic.
    lower[7] = '2';
    EXPECT_EQ(LoadBytes(lower).Result, SPR_ERR_MAGIC);
    // Nothing follows the magic, so the file is refused with SPR_ERR_FILE rather than a magic
    // error.
    EXPECT_EQ(LoadBytes({'S', 'P', 'R', 'V', 'E', 'S', 'K', ' '}).Result,
              SPR_ERR_FILE); // nothing after the magic

    std::vector<std::uint8_t> buffer(4096);
    // A null file of size 0 is refused as a bad magic by both loaders.
    EXPECT_EQ(Spr_Load(nullptr, 0, buffer.data(), buffer.size()), SPR_ERR_MAGIC) << "no file at all";
    EXPECT_EQ(Spw_Load(nullptr, 0, buffer.data(), buffer.size()), SPR_ERR_MAGIC) << "no file at all";

    // A buffer smaller than the body is refused, not overrun; one of the body's size, apart from
    // the file's block, holds what the file's own block holds once loaded in place.
    const std::vector<std::uint8_t> file = SmallSprite();
    // The body is the file less its 8-byte magic, so this buffer is one byte too small.
    std::vector<std::uint8_t> tight(file.size() - 9);
    EXPECT_EQ(Spr_Load(file.data(), file.size(), tight.data(), tight.size()), SPR_ERR_FILE);
    std::vector<std::uint8_t> apart(file.size() - 8);
    ASSERT_EQ(Spr_Load(file.data(), file.size(), apart.data(), apart.size()), SPR_OK);
    const Loaded inPlace = LoadBytes(file);
    ASSERT_EQ(inPlace.Result, SPR_OK);
    // The copy loaded into a separate buffer must match, byte for byte, the body prepared in
    // place.
    EXPECT_TRUE(std::equal(apart.begin(), apart.end(), inPlace.Body.begin()));
}

TEST_F(SprFile, EveryTruncationIsRefused) {
    for (bool animation : {false, true}) {
        const std::vector<std::uint8_t> file = animation ? SmallAnimation() : SmallSprite({.Indexed = true});
        for (std::size_t n = 0; n < file.size(); ++n) {
            const int r = LoadBytes({file.begin(), file.begin() + std::ptrdiff_t(n)}, animation).Result;
            // Below 8 bytes the magic is incomplete, and exactly 8 is the magic alone. Any longer
            // cut returns SPR_ERR_MAGIC, the same code that garbled content gets.
            EXPECT_EQ(r, n < 8 ? SPR_ERR_MAGIC : n == 8 ? SPR_ERR_FILE : SPR_ERR_MAGIC) << n;
        }
    }
}

// Garbled copies either fail to load or load into something that draws and answers queries
// inside its own bytes (the sanitizers watch).
TEST_F(SprFile, GarbledFilesNeverLeadOutsideTheirBytes) {
    // A fixed seed, so every run garbles the same bytes.
    std::mt19937 rng(1234);
    int accepted = 0;
    for (bool animation : {false, true}) {
        const std::vector<std::uint8_t> file = animation ? SmallAnimation() : SmallSprite();
        for (int round = 0; round < 400; ++round) {
            std::vector<std::uint8_t> bad = file;
            for (int k = 0; k < 1 + round % 4; ++k)
                bad[8 + rng() % (bad.size() - 8)] = std::uint8_t(rng());
            Loaded l = LoadBytes(bad, animation);
            if (l.Result != SPR_OK) {
                // A refused copy must report SPR_ERR_MAGIC and no other code.
                EXPECT_EQ(l.Result, SPR_ERR_MAGIC);
                continue;
            }
            ++accepted;
            Canvas c(80, 12, RGB565);
            SprTarget t = c.Target();
            const std::int32_t point[2] = {3, 1};
            SprRect face{0, 0, 80, 12}, out{};
            // Every sprite or frame the loaded data reports is drawn, tested and queried. The
            // results are ignored, because what matters is staying inside the bytes.
            for (int n = 0; n < Spr_GetNb(l.Data()); ++n) {
                if (animation) {
                    // Faces 0 to 5 of each frame.
                    for (int f = 0; f < 6; ++f) {
                        Spw_Aff(l.Data(), &t, n, f);
                        Spw_Collision(l.Data(), point, n, f);
                        Spw_Getz(l.Data(), &face, n, f, &out);
                    }
                    continue;
                }
                Spr_Aff(l.Data(), &t, -2, -1, n);
                Spr_AffTrs(l.Data(), &t, 1, 1, n, 12);
                Spr_AffZoom(l.Data(), &t, 0, 0, 75, 11, n);
                Spr_Collision(l.Data(), point, 0, 0, n);
            }
        }
    }
    EXPECT_GT(accepted, 0); // some garbling only changes colours
}

TEST_F(SprFile, OverlappingPartsAreRefused) {
    // Two table entries naming the same image record.
    std::vector<std::uint8_t> file = SmallSprite();
    // Bytes 0 to 7 hold the magic and bytes 8 to 11 the flags. The table starts at byte 12 with a
    // count, followed by one entry per sprite.
    const std::size_t table = 8 + 4; // magic, flags
    // Entry offsets are measured from the entry itself, as the record computation below shows. The
    // second entry lies 4 bytes after the first, so subtracting 4 makes it name the same record.
    sprdata::Wr32(file.data() + table + 8, sprdata::Rd32(file.data() + table + 4) - 4);
    EXPECT_EQ(LoadBytes(file).Result, SPR_ERR_MAGIC);
    // A row table entry pointing into the previous row's codes.
    file = SmallSprite();
    const std::size_t record = table + 4 + sprdata::Rd32(file.data() + table + 4);
    // Writes 1 into the word 12 bytes into the first record.
    sprdata::Wr32(file.data() + record + 8 + 4, 1);
    EXPECT_EQ(LoadBytes(file).Result, SPR_ERR_MAGIC);
}

// Palette blocks: the 128-entry block is converted in every mode, the 256-entry one on 16-bit
// targets only, and the cursor passes both whatever the mode.
TEST(SprFilePalettes, BlocksAreConvertedForTheTarget) {
    std::vector<std::uint8_t> file = {'S', 'P', 'R', 'V', 'E', 'S', 'K', ' '};
    const auto put32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            file.push_back(std::uint8_t(v >> (8 * k)));
    };
    // A hand-built file with both palette blocks and the indexed and run-length flags.
    put32(sprdata::FLAG_PAL128 | sprdata::FLAG_PAL256 | sprdata::FLAG_INDEXED | sprdata::FLAG_RLE);
    for (int i = 0; i < 128; ++i)
        put32(0x00FF0000); // red
    for (int i = 0; i < 256; ++i)
        put32(0x000000FF); // blue
    // A table of one sprite, whose record starts 4 bytes after its entry.
    put32(1);
    put32(4);
    for (std::uint8_t b : {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 3, 0x00})
        file.push_back(b);
    for (const TargetFormat* f : {&RGB565, &XRGB8888}) {
        LibraryScope lib;
        ASSERT_EQ(lib.Start(*f), SPR_OK);
        Loaded l = LoadBytes(file);
        ASSERT_EQ(l.Result, SPR_OK);
        // The body starts with the 4-byte flags, so the 128-entry palette begins at byte 4 and the
        // 256-entry one 128 * 4 = 512 bytes later.
        EXPECT_EQ(sprdata::Rd32(l.Body.data() + 4), ToPixel(0xFF0000, *f)) << f->Name;
        // On the 32-bit target the 256-entry block keeps the value written, 0xFF.
        EXPECT_EQ(sprdata::Rd32(l.Body.data() + 4 + 512), f->Bytes == 2 ? ToPixel(0x0000FF, *f) : 0xFFu)
            << f->Name;
        Canvas c(1, 1, *f);
        SprTarget t = c.Target();
        ASSERT_EQ(Spr_Aff(l.Data(), &t, 0, 0, 0), SPR_OK);
        EXPECT_EQ(c.At(0, 0), ToPixel(0x0000FF, *f)) << f->Name; // the 256-entry palette wins
    }
}

TEST(SprFilePalettes, FullColourGoesTo16BitsAtLoadOn565Only) {
    const std::vector<std::uint8_t> file =
        tools::WriteSpriteFile({MakePicture(2, 1, [](int x, int) { return x ? 0xFF123456u : 0xFFFFFFFFu; })});
    for (const TargetFormat* f : {&RGB565, &RGB555, &XRGB8888}) {
        LibraryScope lib;
        ASSERT_EQ(lib.Start(*f), SPR_OK);
        Loaded l = LoadBytes(file);
        ASSERT_EQ(l.Result, SPR_OK);
        // Only RGB565 marks full-colour data as converted at load, yet the drawn colour must match
        // on every format.
        const bool converted = f == &RGB565;
        EXPECT_EQ(bool(sprdata::Rd32(l.Body.data()) & sprdata::FLAG_CONVERTED), converted) << f->Name;
        Canvas c(2, 1, *f);
        SprTarget t = c.Target();
        ASSERT_EQ(Spr_Aff(l.Data(), &t, 0, 0, 0), SPR_OK);
        EXPECT_EQ(c.At(1, 0), ToPixel(0x123456, *f)) << f->Name;
    }
}

} // namespace

namespace {

TEST(SprWriter, PicturesFromTgaFiles) {
    // 2 x 2, blue-green-red-alpha, top row first in the writer's pixel order.
    const std::uint8_t px[] = {1, 2, 3, 0xFF, 4, 5, 6, 0, 7, 8, 9, 0x80, 7, 8, 9, 0x80};
    // TGA types 2 and 10 are the uncompressed and run-length true-colour images. Both, in either
    // row order, must give the same pixels.
    for (std::uint8_t type : {2, 10}) {
        for (bool topDown : {false, true}) {
            TgaImageSpec spec;
            spec.m_Width = 2;
            spec.m_Height = 2;
            spec.m_BitsPerPixel = 32;
            spec.m_ImageType = type;
            spec.m_TopDown = topDown;
            const tools::SprPicture p = tools::ReadTgaPicture(TgaEncode(spec, px));
            EXPECT_EQ(p.Pixels, (std::vector<std::uint32_t>{0xFF030201, 0x00060504, 0x80090807, 0x80090807}));
        }
    }
    // An 8-bit image must be refused with a runtime_error.
    TgaImageSpec grey;
    grey.m_Width = 1;
    grey.m_Height = 1;
    grey.m_BitsPerPixel = 8;
    const std::uint8_t one = 5;
    EXPECT_THROW(tools::ReadTgaPicture(TgaEncode(grey, {&one, 1})), std::runtime_error);
    TgaImageSpec spec;
    spec.m_Width = 2;
    spec.m_Height = 2;
    spec.m_BitsPerPixel = 32;
    std::vector<std::uint8_t> cut = TgaEncode(spec, px);
    // A file 3 bytes short must be refused the same way.
    cut.resize(cut.size() - 3);
    EXPECT_THROW(tools::ReadTgaPicture(cut), std::runtime_error);
}

} // namespace
