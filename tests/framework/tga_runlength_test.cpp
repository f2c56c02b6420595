// The run-length reader writes straight into the bitmap: the same pictures as a decoder into a
// flat buffer of the file's rows, for plain and run-length files, cut or whole, runs crossing
// row ends, in bitmaps of either row order; and no allocation of the image's size beside it.
#include "framework/tga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "tests/framework/bitmap_fixture.h"
#include "tools/writers/tga_writer.h"

// The largest single allocation while tracking is on.
namespace {
std::atomic<bool> g_TrackAllocations{false};
std::atomic<std::size_t> g_LargestAllocation{0};

void* TrackedAllocate(std::size_t p_Size) {
    if (g_TrackAllocations) {
        std::size_t largest = g_LargestAllocation;
        while (p_Size > largest && !g_LargestAllocation.compare_exchange_weak(largest, p_Size)) {
        }
    }
    return std::malloc(p_Size == 0 ? 1 : p_Size);
}
// Kept out of line: inlined beside a caller's operator new, the compiler would pair its free
// with the library's delete (-Wmismatched-new-delete).
[[gnu::noinline]] void TrackedRelease(void* p_Block) noexcept {
    std::free(p_Block);
}
} // namespace

// Every form goes through malloc and free, so none is paired with another allocator's release.
void* operator new(std::size_t p_Size) {
    if (void* block = TrackedAllocate(p_Size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t p_Size) {
    return operator new(p_Size);
}
void* operator new(std::size_t p_Size, const std::nothrow_t&) noexcept {
    return TrackedAllocate(p_Size);
}
void* operator new[](std::size_t p_Size, const std::nothrow_t&) noexcept {
    return TrackedAllocate(p_Size);
}
void operator delete(void* p_Block) noexcept {
    TrackedRelease(p_Block);
}
void operator delete[](void* p_Block) noexcept {
    TrackedRelease(p_Block);
}
void operator delete(void* p_Block, std::size_t) noexcept {
    TrackedRelease(p_Block);
}
void operator delete[](void* p_Block, std::size_t) noexcept {
    TrackedRelease(p_Block);
}
void operator delete(void* p_Block, const std::nothrow_t&) noexcept {
    TrackedRelease(p_Block);
}
void operator delete[](void* p_Block, const std::nothrow_t&) noexcept {
    TrackedRelease(p_Block);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

TgaImageSpec Spec(std::uint16_t p_Width, std::uint16_t p_Height, std::uint8_t p_Bits, std::uint8_t p_Type,
                  bool p_TopDown) {
    TgaImageSpec spec;
    spec.m_Width = p_Width;
    spec.m_Height = p_Height;
    spec.m_BitsPerPixel = p_Bits;
    spec.m_ImageType = p_Type;
    spec.m_TopDown = p_TopDown;
    return spec;
}

Bytes Concat(Bytes p_First, const Bytes& p_Second) {
    p_First.insert(p_First.end(), p_Second.begin(), p_Second.end());
    return p_First;
}

// The file's pixels, rows in file order, as a decoder into one flat buffer gives them: zero
// where the data is missing, a pixel read in part zero too, packets cut at the image's end.
struct Flat {
    Bytes pixels;
    bool complete = true;
};
Flat FlatDecode(const Bytes& p_Data, std::size_t p_ImageBytes, std::size_t p_PixelBytes, bool p_RunLength) {
    Flat flat;
    flat.pixels.assign(p_ImageBytes, 0);
    std::size_t in = 0, out = 0;
    if (!p_RunLength) {
        const std::size_t got = std::min(p_ImageBytes, p_Data.size()) / p_PixelBytes * p_PixelBytes;
        std::copy_n(p_Data.begin(), got, flat.pixels.begin());
        flat.complete = p_Data.size() >= p_ImageBytes;
        return flat;
    }
    while (out < p_ImageBytes) {
        if (in >= p_Data.size()) {
            flat.complete = false;
            break;
        }
        const std::uint8_t packet = p_Data[in++];
        const std::size_t count = (packet & 0x7F) + 1u;
        for (std::size_t i = 0; i < count && out < p_ImageBytes; ++i) {
            const std::size_t from = packet & 0x80 ? in : in + i * p_PixelBytes;
            if (from + p_PixelBytes > p_Data.size()) {
                flat.complete = false;
                return flat;
            }
            std::copy_n(p_Data.begin() + static_cast<std::ptrdiff_t>(from), p_PixelBytes,
                        flat.pixels.begin() + static_cast<std::ptrdiff_t>(out));
            out += p_PixelBytes;
        }
        in += packet & 0x80 ? p_PixelBytes : count * p_PixelBytes;
    }
    return flat;
}

// Reads the file into a bitmap of that row pitch (negative: stored bottom-up) whose bytes all
// start as 0xEE, and compares every pixel with the flat decoding.
::testing::AssertionResult SameAsFlat(const Bytes& p_File, std::int32_t p_Pitch) {
    std::istringstream stream(std::string(p_File.begin(), p_File.end()));
    CTgaHeader header;
    if (!TgaReadHeader(stream, header)) return ::testing::AssertionFailure() << "header refused";
    const std::size_t dataStart = static_cast<std::size_t>(stream.tellg());
    CPixelFormat format;
    TgaGetPixelFormat(header, format);
    TestBitmap bitmap(header.m_Width, header.m_Height, format, p_Pitch);
    const bool read = TgaReadPixels(stream, header, bitmap);

    const std::size_t pixelBytes = TgaPixelBytes(header.m_BitsPerPixel);
    const Bytes data(p_File.begin() + static_cast<std::ptrdiff_t>(dataStart), p_File.end());
    const Flat flat = FlatDecode(data, std::size_t(header.m_Width) * header.m_Height * pixelBytes, pixelBytes,
                                 header.m_ImageType >= 9);
    if (read != flat.complete) return ::testing::AssertionFailure() << "read " << read;
    const bool topDown = header.m_Descriptor & CTgaHeader::TopDown;
    for (std::uint32_t row = 0; row < header.m_Height; ++row) {
        const std::int32_t y = static_cast<std::int32_t>(topDown ? row : header.m_Height - 1 - row);
        for (std::uint32_t x = 0; x < header.m_Width; ++x) {
            const std::uint8_t* want = &flat.pixels[(row * header.m_Width + x) * pixelBytes];
            if (!std::equal(want, want + pixelBytes, bitmap.At(static_cast<std::int32_t>(x), y)))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y;
        }
    }
    if (!bitmap.PaddingIntact()) return ::testing::AssertionFailure() << "written outside the image";
    return ::testing::AssertionSuccess();
}

// Pixels with runs of every length, some across row ends, and lone pixels between them.
Bytes Runs(std::uint16_t p_Width, std::uint16_t p_Height, unsigned p_PixelBytes) {
    Bytes pixels;
    unsigned value = 1, left = 1;
    for (unsigned i = 0; i < unsigned(p_Width) * p_Height; ++i) {
        if (--left == 0) {
            ++value;
            left = value % 7 == 0 ? value * 3 : 1 + value % 4;
        }
        for (unsigned b = 0; b < p_PixelBytes; ++b)
            pixels.push_back(static_cast<std::uint8_t>(value * 29 >> (2 * b)));
    }
    return pixels;
}

TEST(TgaRunLength, PicturesMatchAFlatDecodingWholeOrCut) {
    struct File {
        const char* name;
        Bytes bytes;
    };
    std::vector<File> files;
    for (std::uint8_t bits : {8, 16, 24, 32}) {
        const unsigned bytes = TgaPixelBytes(bits);
        for (const auto& [width, height] :
             {std::pair<std::uint16_t, std::uint16_t>{1, 5}, {7, 3}, {130, 4}}) {
            for (bool topDown : {false, true}) {
                const Bytes pixels = Runs(width, height, bytes);
                files.push_back({"run-length",
                                 TgaEncode(Spec(width, height, bits, bits == 8 ? 9 : 10, topDown), pixels)});
                files.push_back(
                    {"plain", TgaEncode(Spec(width, height, bits, bits == 8 ? 1 : 2, topDown), pixels)});
            }
        }
    }
    // Hand-made packets, 3 x 3 at 24 bits: a literal of 5 pixels across the first row's end, a
    // run of 3 across the second's, then packets that pass the end of the image.
    const Bytes header = TgaEncodeHeader(Spec(3, 3, 24, 10, true));
    files.push_back({"literal across a row end",
                     Concat(header, {0x04, 1,  2,  3,    4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 0x82,
                                     20,   21, 22, 0x03, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41})});
    files.push_back({"run past the end", Concat(header, {0x80, 1, 2, 3, 0xFF, 4, 5, 6})});
    files.push_back(
        {"literal past the end", Concat(header, {0x87, 1, 2, 3, 0x05, 4, 5, 6, 7, 8, 9, 10, 11, 12})});

    // Every cut of the small files; of the larger ones, every fifth and the last few bytes.
    int cuts = 0;
    for (const File& file : files) {
        const std::size_t stride = file.bytes.size() < 400 ? 1 : 5;
        for (std::size_t length = 18; length <= file.bytes.size();
             length += length + 8 > file.bytes.size() ? 1 : stride) {
            const Bytes cut(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(length));
            const std::uint16_t width = static_cast<std::uint16_t>(file.bytes[12] | file.bytes[13] << 8);
            for (const std::int32_t pitch : {std::int32_t(width) + 3, -std::int32_t(width) - 2})
                ASSERT_TRUE(SameAsFlat(cut, pitch)) << file.name << ", " << length << " of "
                                                    << file.bytes.size() << " bytes, pitch " << pitch;
            ++cuts;
        }
    }
    EXPECT_GT(cuts, 3000);
}

// A short run-length file announcing a large picture, or one filled by its runs: the reader
// allocates nothing of the picture's size beside the bitmap it fills.
TEST(TgaRunLength, DecodesWithoutATemporaryOfThePictureSize) {
    const std::uint16_t side = 1024; // 4 MB at 32 bits
    const Bytes header = TgaEncodeHeader(Spec(side, side, 32, 10, false));
    struct Case {
        const char* name;
        Bytes packets;
        bool complete;
    };
    const Case cases[] = {
        {"a few packets", {0xFF, 1, 2, 3, 4, 0x81, 5, 6, 7, 8, 5, 6, 7, 8}, false},
        {"runs to the end", TgaEncodeRunLength(Bytes(std::size_t(side) * side * 4, 0x5A), 4), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = Concat(header, c.packets);
        std::istringstream stream(std::string(file.begin(), file.end()));
        CTgaHeader tga;
        ASSERT_TRUE(TgaReadHeader(stream, tga));
        CPixelFormat format;
        TgaGetPixelFormat(tga, format);
        TestBitmap bitmap(side, side, format);
        g_LargestAllocation = 0;
        g_TrackAllocations = true;
        const bool read = TgaReadPixels(stream, tga, bitmap);
        g_TrackAllocations = false;
        EXPECT_EQ(read, c.complete);
        EXPECT_LT(g_LargestAllocation.load(), std::size_t{64} << 10);
        EXPECT_EQ(bitmap.Get(0, side - 1), c.complete ? 0x5A5A5A5Au : 0x04030201u);
        EXPECT_EQ(bitmap.Get(side - 1, 0), c.complete ? 0x5A5A5A5Au : 0u);
    }
}

} // namespace
