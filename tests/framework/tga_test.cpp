// The TGA reader against files from the TGA writer and hand-made packets, including
// truncated and corrupted files.
#include "framework/tga.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/framework/bitmap_fixture.h"
#include "tools/writers/tga_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Wraps a copy of the bytes, so reads end at the file's last byte.
std::istringstream Stream(const Bytes& p_Bytes) {
    return std::istringstream(std::string(p_Bytes.begin(), p_Bytes.end()));
}

Bytes Concat(Bytes p_First, const Bytes& p_Second) {
    p_First.insert(p_First.end(), p_Second.begin(), p_Second.end());
    return p_First;
}

TgaImageSpec Spec(std::uint16_t p_Width, std::uint16_t p_Height, std::uint8_t p_Bits, std::uint8_t p_Type,
                  bool p_TopDown = false) {
    TgaImageSpec spec;
    spec.m_Width = p_Width;
    spec.m_Height = p_Height;
    spec.m_BitsPerPixel = p_Bits;
    spec.m_ImageType = p_Type;
    spec.m_TopDown = p_TopDown;
    return spec;
}

// Reads a whole file as the game's loader does: header, format, a bitmap of the header's size
// (here with padded rows), pixels. Returns the reader's verdicts.
struct Loaded {
    // header and pixels hold TgaReadHeader's and TgaReadPixels' results; pixels stays false when
    // the header is refused.
    bool header = false, pixels = false;
    CTgaHeader tga;
    CPixelFormat format;
};
// The bitmap's pitch is width plus p_ExtraPitch. The default 3 leaves padding for PaddingIntact to
// check, and -26 at width 13 gives pitch -13, a bottom-up bitmap. On a refused header no bitmap is
// made and p_Bitmap keeps its old value.
Loaded Load(const Bytes& p_File, std::unique_ptr<TestBitmap>& p_Bitmap, std::int32_t p_ExtraPitch = 3) {
    Loaded loaded;
    std::istringstream stream = Stream(p_File);
    loaded.header = TgaReadHeader(stream, loaded.tga);
    if (!loaded.header) return loaded;
    TgaGetPixelFormat(loaded.tga, loaded.format);
    p_Bitmap = std::make_unique<TestBitmap>(loaded.tga.m_Width, loaded.tga.m_Height, loaded.format,
                                            loaded.tga.m_Width + p_ExtraPitch);
    loaded.pixels = TgaReadPixels(stream, loaded.tga, *p_Bitmap);
    return loaded;
}

// Pixels of the given size, top row first, from a simple pattern with repeats for the runs.
Bytes Pattern(std::uint16_t p_Width, std::uint16_t p_Height, unsigned p_PixelBytes) {
    Bytes pixels;
    for (unsigned y = 0; y < p_Height; ++y) {
        for (unsigned x = 0; x < p_Width; ++x) {
            // x / 3 repeats each value over three neighbours to make runs, and the x % 5 == 4 term
            // breaks some of them: row 0 gives 0, 0, 0, 37, 41, 37.
            const unsigned value = (x / 3 + y * 7) * 37 + (x % 5 == 4 ? x : 0);
            // Byte b takes the value's bits from 3b upward, so the bytes of one pixel differ, and
            // the pixel is stored low byte first.
            for (unsigned b = 0; b < p_PixelBytes; ++b)
                pixels.push_back(static_cast<std::uint8_t>(value >> (3 * b)));
        }
    }
    return pixels;
}

// Puts a pattern pixel back together low byte first, the order in which the tests expect Get to
// return file pixels.
std::uint32_t PatternPixel(const Bytes& p_Pixels, unsigned p_Width, unsigned p_PixelBytes, unsigned p_X,
                           unsigned p_Y) {
    std::uint32_t value = 0;
    for (unsigned b = 0; b < p_PixelBytes; ++b)
        value |= p_Pixels[(p_Y * p_Width + p_X) * p_PixelBytes + b] << (8 * b);
    return value;
}

} // namespace

TEST(TgaReader, RowOrderFollowsTheDescriptor) {
    // Two rows of 2 pixels, 24 bits (blue, green, red): the file's first row is 0x010203 0x040506.
    const Bytes rows = {0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x13, 0x12, 0x11, 0x16, 0x15, 0x14};
    for (bool topDown : {false, true}) {
        const Bytes file = Concat(TgaEncodeHeader(Spec(2, 2, 24, 2, topDown)), rows);
        std::unique_ptr<TestBitmap> bitmap;
        const Loaded loaded = Load(file, bitmap);
        ASSERT_TRUE(loaded.header && loaded.pixels);
        // In a bottom-up file the first row is the picture's last, so it lands in bitmap row 1;
        // bytes 03 02 01 read as 0x010203.
        const int firstRow = topDown ? 0 : 1;
        EXPECT_EQ(bitmap->Get(0, firstRow), 0x010203u);
        EXPECT_EQ(bitmap->Get(1, firstRow), 0x040506u);
        EXPECT_EQ(bitmap->Get(0, 1 - firstRow), 0x111213u);
        EXPECT_TRUE(bitmap->PaddingIntact());
    }
}

TEST(TgaReader, PixelFormatsBySize) {
    struct Case {
        std::uint8_t bits, colourMapType;
        PixelFormatId format;
        bool known;
    };
    // 15 and 16 bits read as R5G5B5 without a colour map and as PALETTE16 with map type 1 or 2; 12
    // and 0 bits are unknown and their headers are refused.
    const Case cases[] = {
        {8, 1, PIXFMT_PALETTE8, true},   {15, 0, PIXFMT_R5G5B5, true},    {16, 0, PIXFMT_R5G5B5, true},
        {16, 1, PIXFMT_PALETTE16, true}, {15, 2, PIXFMT_PALETTE16, true}, {24, 0, PIXFMT_R8G8B8, true},
        {32, 0, PIXFMT_A8R8G8B8, true},  {12, 0, PIXFMT_UNKNOWN, false},  {0, 0, PIXFMT_UNKNOWN, false}};
    for (const Case& c : cases) {
        CTgaHeader header;
        header.m_BitsPerPixel = c.bits;
        header.m_ColourMapType = c.colourMapType;
        // Starting from D16 shows that the call writes the format, including PIXFMT_UNKNOWN for
        // unlisted sizes.
        CPixelFormat format = NamedFormat(PIXFMT_D16);
        TgaGetPixelFormat(header, format);
        EXPECT_EQ(format, NamedFormat(c.format)) << int(c.bits);

        TgaImageSpec spec = Spec(2, 1, c.bits, 2);
        // A type 2 header of 2 x 1 pixels with 16 data bytes after it, so the bit count decides
        // whether the header is accepted.
        std::istringstream stream = Stream(Concat(TgaEncodeHeader(spec), Bytes(16, 0)));
        CTgaHeader read;
        EXPECT_EQ(TgaReadHeader(stream, read), c.known) << int(c.bits);
    }
}

TEST(TgaReader, RoundTripsWriterFilesInEveryLayout) {
    for (std::uint8_t bits : {8, 15, 16, 24, 32}) {
        for (std::uint8_t type : {2, 10}) {
            for (bool topDown : {false, true}) {
                // -1 stands for a bottom-up bitmap: Load receives -26 and makes the pitch -13.
                for (std::int32_t extraPitch : {0, 5, -1}) {
                    const unsigned bytes = TgaPixelBytes(bits);
                    const Bytes pixels = Pattern(13, 7, bytes);
                    // 8-bit files are colour-mapped, types 1 and 9, one below the true-colour
                    // types 2 and 10 used for the other sizes.
                    TgaImageSpec spec = Spec(13, 7, bits, bits == 8 ? type - 1 : type, topDown);
                    if (bits == 8) {
                        spec.m_ColourMapType = 1;
                        spec.m_ColourMapLength = 3;
                        spec.m_ColourMapEntrySize = 24;
                        // Three 24-bit entries take 9 bytes.
                        spec.m_ColourMap = Bytes(9, 0x77);
                    }
                    std::unique_ptr<TestBitmap> bitmap;
                    const Loaded loaded =
                        Load(TgaEncode(spec, pixels), bitmap, extraPitch == -1 ? -13 - 13 : extraPitch);
                    ASSERT_TRUE(loaded.header && loaded.pixels) << int(bits) << " " << int(type);
                    for (unsigned y = 0; y < 7; ++y) {
                        for (unsigned x = 0; x < 13; ++x) {
                            // Bitmap row y must equal pattern row y whatever the file's row order
                            // or the bitmap's pitch.
                            ASSERT_EQ(bitmap->Get(x, y), PatternPixel(pixels, 13, bytes, x, y))
                                << int(bits) << " type " << int(type) << " topDown " << topDown << " at " << x
                                << "," << y;
                        }
                    }
                    EXPECT_TRUE(bitmap->PaddingIntact());
                }
            }
        }
    }
}

TEST(TgaReader, RunLengthPacketsAndRunsAcrossRows) {
    // 3 x 2, 16 bits, top-down: a run of 4 (0x83) covers the first row's 3 pixels and the
    // second row's first; then 0x01 with two literal pixels.
    const Bytes packets = {0x83, 0x34, 0x12, 0x01, 0x78, 0x56, 0xBC, 0x9A};
    std::unique_ptr<TestBitmap> bitmap;
    const Loaded loaded = Load(Concat(TgaEncodeHeader(Spec(3, 2, 16, 10, true)), packets), bitmap);
    ASSERT_TRUE(loaded.pixels);
    // Row 1 starts with the fourth pixel of the 0x83 run, then the two literal pixels.
    const std::uint32_t expected[2][3] = {{0x1234, 0x1234, 0x1234}, {0x1234, 0x5678, 0x9ABC}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(bitmap->Get(x, y), expected[y][x]) << x << "," << y;

    // A literal packet 0x02 carries three pixels, 8 bits here.
    const Bytes literal = {0x02, 7, 8, 9, 0x80, 5};
    // The 0x80 after the literal is a run of one pixel of value 5, filling the fourth column.
    const Loaded small = Load(Concat(TgaEncodeHeader(Spec(4, 1, 8, 9, true)), literal), bitmap);
    ASSERT_TRUE(small.pixels);
    EXPECT_EQ((std::vector<std::uint32_t>{bitmap->Get(0, 0), bitmap->Get(1, 0), bitmap->Get(2, 0),
                                          bitmap->Get(3, 0)}),
              (std::vector<std::uint32_t>{7, 8, 9, 5}));

    // The writer's packets run on across rows too.
    const Bytes flat(3 * 4 * 5, 0x42);
    // 60 bytes are 20 pixels of 3 bytes; 0x93 is the run flag 0x80 plus 19, a count of 20, so one
    // packet covers them all.
    const Bytes encoded = TgaEncodeRunLength(flat, 3);
    EXPECT_EQ(encoded, (Bytes{0x93, 0x42, 0x42, 0x42})); // one run of 20 pixels
}

TEST(TgaReader, ImageIdAndColourMapAreSkipped) {
    TgaImageSpec spec = Spec(1, 1, 24, 2);
    spec.m_ImageId = {1, 2, 3, 4, 5};
    std::istringstream stream = Stream(Concat(TgaEncodeHeader(spec), {0xCC, 0xBB, 0xAA}));
    CTgaHeader header;
    ASSERT_TRUE(TgaReadHeader(stream, header));
    // 18 header bytes plus the 5-byte id.
    EXPECT_EQ(stream.tellg(), 23); // the first pixel is at offset 23

    spec.m_ColourMapType = 1;
    spec.m_ColourMapLength = 3;
    spec.m_ColourMapEntrySize = 15; // two bytes per entry
    spec.m_ColourMap = Bytes(6, 0x99);
    std::unique_ptr<TestBitmap> bitmap;
    // Three 2-byte entries, so 6 map bytes are skipped before the pixel.
    const Loaded loaded = Load(Concat(TgaEncodeHeader(spec), {0xCC, 0xBB, 0xAA}), bitmap);
    ASSERT_TRUE(loaded.pixels);
    // Pixel bytes CC BB AA, blue first, read as 0xAABBCC.
    EXPECT_EQ(bitmap->Get(0, 0), 0xAABBCCu);
}

TEST(TgaReader, OtherImageTypesReadNothing) {
    for (std::uint8_t type : {0, 3, 11}) {
        std::unique_ptr<TestBitmap> bitmap;
        // Types 0, 3 and 11 pass the header check but get no pixels, and every bitmap byte keeps
        // the fixture's 0xEE fill.
        const Loaded loaded = Load(Concat(TgaEncodeHeader(Spec(2, 2, 8, type)), Bytes(4, 0x11)), bitmap);
        EXPECT_TRUE(loaded.header);
        EXPECT_FALSE(loaded.pixels) << int(type);
        for (std::uint8_t byte : bitmap->m_Buffer)
            EXPECT_EQ(byte, 0xEE);
    }
}

TEST(TgaReader, RefusesHeadersItCannotServe) {
    struct Case {
        const char* what;
        Bytes file;
    };
    // 65535 x 65535 pixels at 4 bytes each is about 17 billion bytes.
    TgaImageSpec huge = Spec(65535, 65535, 32, 2);
    TgaImageSpec withId = Spec(1, 1, 24, 2);
    withId.m_ImageId = Bytes(10, 1);
    TgaImageSpec withMap = Spec(1, 1, 8, 1);
    withMap.m_ColourMapType = 1;
    withMap.m_ColourMapLength = 100;
    // 100 entries of 4 bytes make a 400-byte map.
    withMap.m_ColourMapEntrySize = 32;
    const Bytes withIdFile = TgaEncodeHeader(withId), withMapFile = TgaEncodeHeader(withMap);
    const Bytes plainFile = TgaEncodeHeader(Spec(1, 1, 24, 2));
    // Each cut file lacks only the last byte of its id or map, and the short header stops one byte
    // before the 18-byte header ends.
    const Case cases[] = {
        {"empty", {}},
        {"short header", Bytes(plainFile.begin(), plainFile.begin() + 17)},
        {"image id cut", Bytes(withIdFile.begin(), withIdFile.end() - 1)},
        {"colour map cut", Bytes(withMapFile.begin(), withMapFile.end() - 1)},
        {"unlisted bits", TgaEncodeHeader(Spec(4, 4, 20, 2))},
        {"absurd size", TgaEncodeHeader(huge)},
    };
    for (const Case& c : cases) {
        std::istringstream stream = Stream(c.file);
        CTgaHeader header;
        EXPECT_FALSE(TgaReadHeader(stream, header)) << c.what;
    }

    // TgaReadPixels refuses on its own too: unlisted size, a bitmap too small or of another size.
    CTgaHeader header;
    header.m_ImageType = 2;
    header.m_Width = 4;
    header.m_Height = 4;
    // 20 bits matches no listed size.
    header.m_BitsPerPixel = 20;
    TestBitmap target(4, 4, NamedFormat(PIXFMT_R8G8B8));
    std::istringstream stream = Stream(Bytes(100, 1));
    EXPECT_FALSE(TgaReadPixels(stream, header, target));
    header.m_BitsPerPixel = 24;
    TestBitmap narrow(3, 4, NamedFormat(PIXFMT_R8G8B8));
    // Width 3 against the header's 4.
    EXPECT_FALSE(TgaReadPixels(stream, header, narrow));
    TestBitmap otherSize(4, 4, NamedFormat(PIXFMT_X8R8G8B8));
    // X8R8G8B8 takes 4 bytes a pixel against the header's 24 bits.
    EXPECT_FALSE(TgaReadPixels(stream, header, otherSize));
    // No refused call touched a bitmap byte.
    for (const TestBitmap* bitmap : {&target, &narrow, &otherSize}) {
        for (std::uint8_t byte : bitmap->m_Buffer)
            EXPECT_EQ(byte, 0xEE);
    }
    EXPECT_EQ(stream.tellg(), 0); // nothing was read
}

TEST(TgaReader, TruncatedFilesLeaveZerosAndReportIt) {
    // Plain: the file stops in the middle of row 1 (file order, bottom-up), in a pixel.
    const Bytes pixels = Pattern(4, 3, 3);
    Bytes file = TgaEncode(Spec(4, 3, 24, 2), pixels);
    file.resize(18 + 12 + 7); // row 0 whole, two pixels and a byte of row 1
    std::unique_ptr<TestBitmap> bitmap;
    Loaded loaded = Load(file, bitmap);
    ASSERT_TRUE(loaded.header);
    EXPECT_FALSE(loaded.pixels);
    // File row 0 of a bottom-up file is bitmap row 2, and the missing file row 2 is bitmap row 0,
    // all zero.
    for (unsigned x = 0; x < 4; ++x)
        EXPECT_EQ(bitmap->Get(x, 2), PatternPixel(pixels, 4, 3, x, 2)) << x;
    EXPECT_EQ(bitmap->Get(0, 1), PatternPixel(pixels, 4, 3, 0, 1));
    EXPECT_EQ(bitmap->Get(1, 1), PatternPixel(pixels, 4, 3, 1, 1));
    EXPECT_EQ(bitmap->Get(2, 1), 0u); // a partly read pixel is zero, not half file half zero
    for (unsigned x = 0; x < 4; ++x)
        EXPECT_EQ(bitmap->Get(x, 0), 0u);
    EXPECT_TRUE(bitmap->PaddingIntact());

    // Run-length: cut inside a literal packet, inside a run's pixel, after a packet byte.
    struct Case {
        Bytes packets;
        std::vector<std::uint32_t> row;
    };
    // {0x03,1,2} is a literal of four with two pixels; {0x81,9,0x82} gives two 9s, then a run
    // header with no pixel; {0x80,9,0x01} gives one 9, then a literal header with no data; an
    // empty body reads nothing.
    const Case cases[] = {
        {{0x03, 1, 2}, {1, 2, 0, 0}},
        {{0x81, 9, 0x82}, {9, 9, 0, 0}},
        {{0x80, 9, 0x01}, {9, 0, 0, 0}},
        {{}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Load makes a fresh 0xEE-filled bitmap each time, and the missing pixels must read as 0,
        // not as that fill.
        loaded = Load(Concat(TgaEncodeHeader(Spec(4, 1, 8, 9)), c.packets), bitmap);
        EXPECT_FALSE(loaded.pixels);
        EXPECT_EQ((std::vector<std::uint32_t>{bitmap->Get(0, 0), bitmap->Get(1, 0), bitmap->Get(2, 0),
                                              bitmap->Get(3, 0)}),
                  c.row);
    }
}

TEST(TgaReader, RunsPastTheImageAreCutAndTheFullImageIsRead) {
    struct Case {
        Bytes packets;
        std::vector<std::uint32_t> row;
    };
    // A run of 6 with one pixel left and a literal of 5 with three left are both cut to the image,
    // and the read still succeeds.
    const Case cases[] = {
        {{0x81, 4, 0x85, 6}, {4, 4, 6}},
        {{0x04, 1, 2, 3, 4, 5}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TestBitmap> bitmap;
        const Loaded loaded = Load(Concat(TgaEncodeHeader(Spec(3, 1, 8, 9)), c.packets), bitmap);
        EXPECT_TRUE(loaded.pixels);
        EXPECT_EQ((std::vector<std::uint32_t>{bitmap->Get(0, 0), bitmap->Get(1, 0), bitmap->Get(2, 0)}),
                  c.row);
        EXPECT_TRUE(bitmap->PaddingIntact());
    }
}

TEST(TgaReader, SurvivesEveryCutAndCorruptionOfAFile) {
    // Under the sanitizers: no read past the data, no write past the bitmap, whatever the bytes.
    TgaImageSpec spec = Spec(9, 5, 16, 10, true);
    spec.m_ImageId = {1, 2};
    const Bytes file = TgaEncode(spec, Pattern(9, 5, 2));
    // Every prefix of the file, from empty to one byte short, must fail in the header or the
    // pixels.
    for (std::size_t length = 0; length < file.size(); ++length) {
        std::unique_ptr<TestBitmap> bitmap;
        const Loaded loaded =
            Load(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)), bitmap);
        EXPECT_FALSE(loaded.header && loaded.pixels) << length;
        // A refused header leaves no bitmap.
        if (bitmap) {
            EXPECT_TRUE(bitmap->PaddingIntact()) << length;
        }
    }
    // Each byte in turn is set to five values; the verdicts aren't checked, only that nothing is
    // written outside the image.
    for (std::size_t at = 0; at < file.size(); ++at) {
        for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            Bytes corrupt = file;
            corrupt[at] = value;
            std::unique_ptr<TestBitmap> bitmap;
            Load(corrupt, bitmap);
            if (bitmap) {
                ASSERT_TRUE(bitmap->PaddingIntact()) << at << " " << int(value);
            }
        }
    }
}
