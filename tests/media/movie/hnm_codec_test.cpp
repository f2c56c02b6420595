// The HNM decoder: its tables, dequantisation, transform, colour output, block copies and trees,
// checked against the format's numbers and against the slow reference decoder.
#include "media/movie/hnm_codec.h"
#include "media/movie/hnm_kernels.h"
#include "media/movie/hnm_tables.h"
#include "platform/cpu.h"
#include "tests/media/movie/hnm_random_picture.h"
#include "tests/media/movie/hnm_reference.h"
#include "tools/writers/hnm_picture_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace {

struct StateDeleter {
    void operator()(HnmCodecState* p) const { HnmCodec_Free(p); }
};
using StatePtr = std::unique_ptr<HnmCodecState, StateDeleter>;

StatePtr MakeState(int format, int height, int width) {
    switch (format) {
    case 0:
        return StatePtr(HnmCodec_Init15(height, width));
    case 1:
        return StatePtr(HnmCodec_Init16(height, width));
    default:
        return StatePtr(HnmCodec_Init32(height, width));
    }
}

int Bpp(int format) {
    return format == 2 ? 4 : 2;
}

// Decodes a payload with the real decoder into a copy of `dst`, against `ref`.
int Decode(int format, int width, int height, const std::vector<uint8_t>& payload,
           const std::vector<uint8_t>& ref, std::vector<uint8_t>& dst) {
    StatePtr st = MakeState(format, height, width);
    return HnmCodec_DecodeFrame(payload.data(), payload.size(), ref.data(), dst.data(), st.get());
}

uint32_t Pixel(const std::vector<uint8_t>& picture, int format, int width, int x, int y) {
    const int bpp = Bpp(format);
    uint32_t v = 0;
    std::memcpy(&v, picture.data() + (static_cast<std::size_t>(y) * width + x) * bpp, bpp);
    return v;
}

std::vector<uint8_t> Gradient(int format, int width, int height, uint32_t seed) {
    std::vector<uint8_t> p(static_cast<std::size_t>(width) * height * Bpp(format));
    std::mt19937 rng(seed);
    for (auto& b : p)
        b = static_cast<uint8_t>(rng());
    return p;
}

TEST(HnmTables, SpiralStartsSmallAndCoversTheSquare) {
    const std::pair<int, int> first[10] = {{1, 0}, {0, 0},  {0, 1},  {1, 1},  {2, 1},
                                           {2, 0}, {2, -1}, {1, -1}, {0, -1}, {-1, -1}};
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(HnmSpiral[n].dx, first[n].first) << n;
        EXPECT_EQ(HnmSpiral[n].dy, first[n].second) << n;
    }
    EXPECT_EQ(HnmSpiral[4095].dx, 32);
    EXPECT_EQ(HnmSpiral[4095].dy, 32);
    std::vector<bool> seen(64 * 64);
    for (const HnmVector& v : HnmSpiral) {
        ASSERT_TRUE(v.dx >= -31 && v.dx <= 32 && v.dy >= -31 && v.dy <= 32);
        seen[(v.dy + 31) * 64 + v.dx + 31] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 4096);
}

TEST(HnmTables, StateOffsetsFor640x480At16Bits) {
    StatePtr st(HnmCodec_Init16(480, 640));
    ASSERT_TRUE(st);
    EXPECT_EQ(st->pitch, 1280);
    EXPECT_EQ(st->columnWrap[-200 + 1024], 1136);
    EXPECT_EQ(st->columnWrap[0 + 1024], 256);      // X - h = 0: column 128
    EXPECT_EQ(st->columnWrap[600 + 1024], 88 * 2); // 728 wraps to 88
    EXPECT_EQ(st->referenceWindow[0], 31 * 1280 + 31 * 2);
    EXPECT_EQ(st->referenceWindow[31 * 64 + 31], 0);
    EXPECT_EQ(st->currentWindow[0], 6 * 1280 + 63 * 2);
    EXPECT_EQ(st->currentWindow[6 * 128 + 63], 0);
    EXPECT_EQ(st->currentWindow[4095], -25 * 1280 - 64 * 2);
    EXPECT_EQ(st->spiral[4095], 32 * 640 + 32);
    EXPECT_EQ(st->spiral[1], 0);
    // Sub-rectangles: the last 2x2 piece of the last quarter is at (6, 6).
    EXPECT_EQ(st->pieceOffset[HNM_2x2][15], 6 * 1280 + 6 * 2);
    EXPECT_EQ(st->pieceOffset[HNM_2x4][5], 4 * 1280 + 2 * 2);
    StatePtr st32(HnmCodec_Init32(480, 640));
    EXPECT_EQ(st32->pitch, 2560);
    EXPECT_EQ(st32->columnWrap[-200 + 1024], -72 * 4 + 2560);
}

TEST(HnmTables, SizesTheTablesCannotServeAreRefused) {
    // A height past the widest picture too: a damaged header's 65528 rows would need two pictures
    // of half a gigabyte.
    const std::pair<int, int> bad[] = {{480, 1032}, {480, 644}, {0, 640},    {478, 640},
                                       {480, 0},    {-8, 64},   {1032, 640}, {65528, 1024}};
    for (auto [h, w] : bad) {
        EXPECT_EQ(StatePtr(HnmCodec_Init15(h, w)), nullptr) << w << "x" << h;
        EXPECT_EQ(StatePtr(HnmCodec_Init32(h, w)), nullptr) << w << "x" << h;
    }
    EXPECT_NE(StatePtr(HnmCodec_Init16(8, 1024)), nullptr);
    EXPECT_NE(StatePtr(HnmCodec_Init32(1024, 8)), nullptr);
}

TEST(HnmQuality, MultipliersFollowTheQuality) {
    StatePtr st(HnmCodec_Init16(8, 8));
    ASSERT_TRUE(HnmCodec_SetQuality(st.get(), 75));
    const int row75[8] = {8, 8, 8, 8, 12, 20, 26, 31};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(st->quantLuma[i], row75[i]) << i;
    ASSERT_TRUE(HnmCodec_SetQuality(st.get(), 50));
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(st->quantLuma[i], HnmLumaQuant[i]);
        EXPECT_EQ(st->quantChroma[i], HnmChromaQuant[i]);
    }
    EXPECT_EQ(st->multiplierLuma[0], 32);
    EXPECT_EQ(st->multiplierLuma[1], (11 * 22725) >> 13); // zigzag 1 is natural 1
    EXPECT_EQ(st->multiplierLuma[2], (12 * 22725) >> 13); // zigzag 2 is natural 8
    for (int q : {100, 250}) {
        ASSERT_TRUE(HnmCodec_SetQuality(st.get(), q));
        EXPECT_EQ(st->quantLuma[63], 8);
        EXPECT_EQ(st->quantChroma[0], 8);
    }
    ASSERT_TRUE(HnmCodec_SetQuality(st.get(), 1));
    EXPECT_EQ(st->quantLuma[0], 255);
    EXPECT_EQ(st->quantChroma[63], 255);
    EXPECT_FALSE(HnmCodec_SetQuality(st.get(), 0));
    EXPECT_FALSE(HnmCodec_SetQuality(st.get(), -3));
}

// A state takes the best family the machine's level allows; the suite runs again under
// KELMORA_CPU=":sse2" and ":plain", which cap it.
TEST(HnmKernels, StatesTakeTheBestFamilyTheLevelAllows) {
    const std::uint32_t level = platform::HostSimd();
    const char* best = (level & platform::kHostAvx2)   ? "avx2"
                       : (level & platform::kHostSse2) ? "sse2"
                                                       : "plain";
    EXPECT_STREQ(MakeState(1, 64, 64)->kernels->name, best);
    EXPECT_EQ(HnmCodec_Avx2Kernels() != nullptr, (level & platform::kHostAvx2) != 0);
    EXPECT_EQ(HnmCodec_Sse2Kernels() != nullptr, (level & platform::kHostSse2) != 0);
    HnmCodec_SetKernelFamily(HnmKernelFamily::Avx2);
    EXPECT_STREQ(MakeState(1, 64, 64)->kernels->name, (level & platform::kHostAvx2) ? "avx2" : "plain")
        << "a forced family the level lacks gives the plain one";
    HnmCodec_SetKernelFamily(HnmKernelFamily::Auto);
}

std::vector<const HnmKernelSet*> Families() {
    std::vector<const HnmKernelSet*> f{&HnmCodec_PlainKernels()};
    if (const HnmKernelSet* sse2 = HnmCodec_Sse2Kernels()) f.push_back(sse2);
    if (const HnmKernelSet* avx2 = HnmCodec_Avx2Kernels()) f.push_back(avx2);
    return f;
}

TEST(HnmOutput, GreyAndWhiteAtEveryDepth) {
    struct Case {
        int32_t y;
        uint32_t expected[3];
    } cases[] = {
        {0, {0x4210, 0x8410, 0x00808080}},
        // White: full red and blue, but green stops one short in 15 and 16 bits.
        {127 * 16, {0x7FDF, 0xFFDF, 0x00FFFFFF}},
        {5000 * 16, {0x7FDF, 0xFFDF, 0x00FFFFFF}},
        {-128 * 16, {0, 0, 0}},
    };
    for (const HnmKernelSet* k : Families()) {
        for (const Case& c : cases) {
            for (int format = 0; format < 3; ++format) {
                int32_t y[64], zero[64] = {};
                std::fill(y, y + 64, c.y);
                std::vector<uint8_t> out(8 * 8 * Bpp(format));
                ASSERT_TRUE(k->output[format](y, zero, zero, out.data(), 8 * Bpp(format)));
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ(Pixel(out, format, 8, i % 8, i / 8), c.expected[format])
                        << k->name << " format " << format << " y " << c.y;
            }
        }
    }
}

TEST(HnmOutput, ColourTablesAndEveryIndexMatchThePlainForm) {
    EXPECT_EQ(HnmCrTable(-1), 0);
    EXPECT_EQ(HnmCrTable(-2), -2);
    EXPECT_EQ(HnmCrTable(511), (16 * 511 + 8) / 10);
    EXPECT_EQ(HnmThirdTable(-256), -85);
    // Every colour-difference index of the tables, with assorted luminance, in all families.
    for (const HnmKernelSet* k : Families()) {
        for (int format = 0; format < 3; ++format) {
            for (int base = -256; base <= 511; base += 64) {
                int32_t y[64], cb[64], cr[64];
                for (int i = 0; i < 64; ++i) {
                    cr[i] = (base + i) * 16 + (i % 16);
                    cb[i] = (511 - (base + 256 + i) % 768) * 16 + (i * 7) % 16;
                    y[i] = (i * 97 % 400 - 200) * 16 + i;
                }
                std::vector<uint8_t> out(64 * Bpp(format)), want(64 * Bpp(format));
                ASSERT_TRUE(k->output[format](y, cb, cr, out.data(), 8 * Bpp(format)));
                for (int i = 0; i < 64; ++i) {
                    uint32_t pixel;
                    ASSERT_TRUE(RefPixel(format, y[i], cb[i], cr[i], pixel));
                    std::memcpy(want.data() + i * Bpp(format), &pixel, Bpp(format));
                }
                ASSERT_EQ(out, want) << k->name << " format " << format << " base " << base;
            }
            // Luminance far past what 16 bits hold, and at the edges where a narrower form
            // would saturate, against the outermost colour-difference indexes.
            {
                const int32_t edges[16] = {INT32_MAX,
                                           INT32_MIN,
                                           32767 * 16,
                                           -32768 * 16,
                                           (32767 - 128) * 16 + 15,
                                           (-32768 + 1200) * 16,
                                           1 << 27,
                                           -(1 << 27),
                                           32768 * 16,
                                           -32769 * 16,
                                           (32767 - 128 - 818) * 16,
                                           (-32768 + 128 + 1023) * 16,
                                           (255 + 409 + 170) * 16,
                                           -(818 + 128) * 16,
                                           -128 * 16,
                                           0};
                int32_t y[64], cb[64], cr[64];
                for (int i = 0; i < 64; ++i) {
                    y[i] = edges[i % 16];
                    cr[i] = (i / 8 % 2 == 0 ? 511 : -256) * 16 + i % 16;
                    cb[i] = (i / 16 % 2 == 0 ? -256 : 511) * 16 + (i * 5) % 16;
                }
                std::vector<uint8_t> out(64 * Bpp(format)), want(64 * Bpp(format));
                ASSERT_TRUE(k->output[format](y, cb, cr, out.data(), 8 * Bpp(format)));
                for (int i = 0; i < 64; ++i) {
                    uint32_t pixel;
                    ASSERT_TRUE(RefPixel(format, y[i], cb[i], cr[i], pixel));
                    std::memcpy(want.data() + i * Bpp(format), &pixel, Bpp(format));
                }
                ASSERT_EQ(out, want) << k->name << " format " << format << " at the luminance edges";
            }
            // Indexes just outside the tables are refused, wherever they sit in the block.
            for (int bad : {-257 * 16, 512 * 16, -100000, 1 << 30}) {
                for (int at : {0, 37, 63}) {
                    int32_t y[64] = {}, cb[64] = {}, cr[64] = {};
                    cr[at] = bad;
                    std::vector<uint8_t> out(64 * Bpp(format));
                    EXPECT_FALSE(k->output[format](y, cb, cr, out.data(), 8 * Bpp(format))) << k->name;
                    cr[at] = 0;
                    cb[at] = bad;
                    EXPECT_FALSE(k->output[format](y, cb, cr, out.data(), 8 * Bpp(format))) << k->name;
                }
            }
        }
    }
}

TEST(HnmTransform, PassOrderFollowsTheSignedCompare) {
    // Rows 0 and 7 and columns 0 and 1 carry values: the row byte 0x81 is negative as a signed
    // byte, so it compares below the column byte 0x03 and the rows go first.
    int32_t block[64] = {};
    block[0] = 1000, block[1] = -333, block[56] = 517, block[57] = 71;
    const uint16_t mask = 0x8103;
    ASSERT_FALSE(RefColumnsFirst(mask));
    int32_t rowsFirst[64], columnsFirst[64];
    std::memcpy(rowsFirst, block, sizeof block);
    std::memcpy(columnsFirst, block, sizeof block);
    RefInverseDct(rowsFirst, false);
    RefInverseDct(columnsFirst, true);
    ASSERT_NE(std::memcmp(rowsFirst, columnsFirst, sizeof block), 0)
        << "the example must tell the orders apart";
    for (const HnmKernelSet* k : Families()) {
        alignas(32) int32_t b[64];
        std::memcpy(b, block, sizeof block);
        k->inverseDct(b, mask);
        EXPECT_EQ(std::memcmp(b, rowsFirst, sizeof b), 0) << k->name;
    }
    // With the row byte 0x41 the comparison is a plain one: columns first.
    int32_t c[64] = {};
    c[0] = 1000, c[1] = -333, c[48] = 517, c[49] = 71;
    int32_t want[64];
    std::memcpy(want, c, sizeof c);
    RefInverseDct(want, true);
    for (const HnmKernelSet* k : Families()) {
        alignas(32) int32_t b[64];
        std::memcpy(b, c, sizeof c);
        k->inverseDct(b, 0x4103);
        EXPECT_EQ(std::memcmp(b, want, sizeof b), 0) << k->name;
    }
}

TEST(HnmTransform, EveryFamilyMatchesTheFullTransformOnRandomBlocks) {
    std::mt19937 rng(7);
    // The last 4000 blocks keep to rows and columns 0 and 1, the commonest blocks.
    constexpr int kTwoLineZigzag[3] = {1, 2, 4};
    for (int iter = 0; iter < 24000; ++iter) {
        int32_t block[64] = {};
        uint16_t mask = 0x101;
        block[0] = static_cast<int32_t>(rng() % 4001) - 2000;
        const int count = static_cast<int>(rng() % 12);
        for (int i = 0; i < count; ++i) {
            const int n = iter >= 20000 ? HnmZigzag[kTwoLineZigzag[rng() % 3]]
                                        : HnmZigzag[1 + rng() % (iter % 3 == 0 ? 9 : 63)];
            // Now and then huge values, where the lanes wrap.
            block[n] =
                iter % 50 == 0 ? static_cast<int32_t>(rng()) : static_cast<int32_t>(rng() % 2001) - 1000;
            mask |= HnmMaskBits(n);
        }
        int32_t want[64];
        std::memcpy(want, block, sizeof block);
        RefInverseDct(want, RefColumnsFirst(mask));
        for (const HnmKernelSet* k : Families()) {
            alignas(32) int32_t b[64];
            std::memcpy(b, block, sizeof block);
            k->inverseDct(b, mask);
            ASSERT_EQ(std::memcmp(b, want, sizeof b), 0) << k->name << " mask " << std::hex << mask;
        }
    }
}

TEST(HnmCopies, IsometriesOfSmallRectangles) {
    // A 16x8 32-bit picture whose pixel values are their own coordinates.
    const int width = 16, pitch = width * 4;
    std::vector<uint32_t> src(16 * 8);
    for (int i = 0; i < 16 * 8; ++i)
        src[i] = static_cast<uint32_t>((i / width) << 8 | (i % width));
    const HnmCopyRoutine* copies = HnmCopyTable(4);
    auto run = [&](int shape, int e) {
        std::vector<uint32_t> dst(16 * 8, 0xDEAD);
        copies[8 * shape + e](reinterpret_cast<const uint8_t*>(src.data()),
                              reinterpret_cast<uint8_t*>(dst.data()), pitch);
        return dst;
    };
    const auto e0 = run(HNM_2x2, 0), e7 = run(HNM_2x2, 7);
    EXPECT_EQ(e0[0], e7[0]);
    EXPECT_EQ(e0[width + 1], e7[width + 1]);
    EXPECT_EQ(e0[1], e7[width]);
    EXPECT_EQ(e0[width], e7[1]);
    EXPECT_NE(e0[1], e7[1]);
    // 2x4 destination, quarter turn: reads a 4x2 source.
    const auto e5 = run(HNM_2x4, 5);
    EXPECT_EQ(e5[0], 0x0100u);             // (0, 0) <- source (0, 1)
    EXPECT_EQ(e5[3 * width + 1], 0x0003u); // (1, 3) <- source (3, 0)
    // Half turn twice is a copy.
    for (int shape = 0; shape < 7; ++shape) {
        std::vector<uint32_t> once(16 * 8), twice(16 * 8);
        copies[8 * shape + 3](reinterpret_cast<const uint8_t*>(src.data()),
                              reinterpret_cast<uint8_t*>(once.data()), pitch);
        copies[8 * shape + 3](reinterpret_cast<const uint8_t*>(once.data()),
                              reinterpret_cast<uint8_t*>(twice.data()), pitch);
        for (int y = 0; y < HnmShapeHeight[shape]; ++y)
            for (int x = 0; x < HnmShapeWidth[shape]; ++x)
                EXPECT_EQ(twice[y * width + x], src[y * width + x]) << shape;
    }
}

// ---- whole pictures ----

struct Picture {
    int format, width, height;
    std::vector<uint8_t> ref, dst;
    Picture(int f, int w, int h)
        : format(f), width(w), height(h), ref(Gradient(f, w, h, 1)), dst(Gradient(f, w, h, 2)) {}
    int Run(const std::vector<uint8_t>& payload) { return Decode(format, width, height, payload, ref, dst); }
    uint32_t At(int x, int y) const { return Pixel(dst, format, width, x, y); }
    uint32_t RefAt(int x, int y) const { return Pixel(ref, format, width, x, y); }
};

TEST(HnmPicture, FlatTransformBlockAtQuality50) {
    // A luminance block of its byte value 10 alone: every value 10 x 32, so L = 20 + 128.
    HnmPictureWriter w;
    w.Code(0b110, 3);
    std::array<int, 64> y{}, zero{};
    y[0] = 10;
    w.CoefficientBlock(y);
    w.CoefficientBlock(zero);
    w.CoefficientBlock(zero);
    Picture p(2, 8, 8);
    ASSERT_EQ(p.Run(w.Finish(-50)), HNM_OK);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(p.At(i % 8, i / 8), 0x00949494u);
}

TEST(HnmPicture, ABlockFilledToPosition63EndsWithoutToken0) {
    // The Y block's last value sits at position 63, so the next nibble is the Cb block's first:
    // the coefficient stream then ends exactly where the picture does.
    HnmPictureWriter w;
    w.Code(0b110, 3);
    std::array<int, 64> y{}, cb{}, zero{};
    y[0] = 3, y[62] = 1, y[63] = -2;
    cb[0] = 20;
    w.CoefficientBlock(y);
    w.CoefficientBlock(cb);
    w.CoefficientBlock(zero);
    const std::vector<uint8_t> payload = w.Finish(-90);
    for (int format = 0; format < 3; ++format) {
        Picture p(format, 8, 8);
        ASSERT_EQ(p.Run(payload), HNM_OK);
        RefPicture ref{8, 8, std::vector<uint32_t>(64)}, out{8, 8, std::vector<uint32_t>(64)};
        ASSERT_TRUE(RefDecodePicture(payload, format, ref, out));
        EXPECT_EQ(p.dst, RefToBytes(out, format));
    }
    // Without the value at 63 the same bytes would need token 0: one nibble short.
    HnmPictureWriter shortWriter;
    shortWriter.Code(0b110, 3);
    std::array<int, 64> y2 = y;
    y2[63] = 0;
    shortWriter.CoefficientBlock(y2);
    shortWriter.CoefficientBlock(cb);
    shortWriter.CoefficientBlock(zero);
    std::vector<uint8_t> truncated = shortWriter.Finish(-90);
    // Remove the last byte of the coefficient stream: the Cr block's end token is lost.
    truncated.pop_back();
    truncated[20] = static_cast<uint8_t>(truncated.size());
    Picture p(2, 8, 8);
    EXPECT_EQ(p.Run(truncated), HNM_ERR_STREAM);
}

TEST(HnmPicture, KeepOnlyInterPictureReproducesTheReference) {
    HnmPictureWriter w;
    for (int i = 0; i < 6; ++i)
        w.Code(0b110, 3);
    for (int format = 0; format < 3; ++format) {
        Picture p(format, 24, 16);
        ASSERT_EQ(p.Run(w.Finish(40)), HNM_OK);
        EXPECT_EQ(p.dst, p.ref);
    }
}

TEST(HnmPicture, SpiralCodesArePairedAcrossShapes) {
    // Macroblock 0: 8x8 spiral copy with code 5, (2, 0); macroblock 1: four quarters, the first
    // split into 2x2 pieces whose first is a spiral copy by (-1, 1); everything else keeps.
    HnmPictureWriter w;
    w.Code(0b00, 2);
    w.Code(0b1110, 4);
    w.Code(0b111, 3);
    w.Code(0b0, 1);
    w.Code(0b11, 2), w.Code(0b11, 2), w.Code(0b11, 2);
    w.Code(0b100, 3), w.Code(0b100, 3), w.Code(0b100, 3);
    w.SpiralCode(5);
    w.SpiralCode(HnmSpiralCodeOf(-1, 1));
    const std::vector<uint8_t> payload = w.Finish(60);
    ASSERT_EQ(payload[20] - payload[12], 3) << "one pair, three bytes";
    Picture p(1, 16, 8);
    ASSERT_EQ(p.Run(payload), HNM_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(p.At(x, y), p.RefAt(x + 2, y));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(p.At(8 + x, y), p.RefAt(7 + x, 1 + y));
    EXPECT_EQ(p.At(10, 0), p.RefAt(10, 0));
}

TEST(HnmPicture, LongCopyColumnWrapsToTheRightEnd) {
    // Inter 8x8 long copy at X = 0 with h = 200: column 0 + 128 - 200 = -72 wraps to width - 72.
    HnmPictureWriter w;
    w.Code(0b010, 3);
    w.Code(0, 3);
    w.Word(HnmLongWord(64 - 8, 200, 0)); // row Y + 64 - v = 8
    for (int i = 1; i < 12 * 2; ++i)
        w.Code(0b110, 3);
    Picture p(2, 96, 16);
    ASSERT_EQ(p.Run(w.Finish(70)), HNM_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(p.At(x, y), p.RefAt(96 - 72 + x, 8 + y));
}

} // namespace

namespace {

TEST(HnmPicture, CopiesFromJustLeftOnTheSameRowsRepeatThePixel) {
    // Macroblock 0: a transform block with texture. Macroblock 1: four quarters, each two 4x2
    // window copies (isometry 0) from one pixel left of the piece, on its own rows: every row of
    // macroblock 1 repeats the last pixel of macroblock 0's row.
    HnmPictureWriter w;
    w.Code(0b110, 3);
    std::array<int, 64> y{}, cb{}, zero{};
    y[0] = 5, y[1] = 20, y[2] = -13, y[4] = 7;
    cb[0] = 9, cb[1] = -4;
    w.CoefficientBlock(y);
    w.CoefficientBlock(cb);
    w.CoefficientBlock(zero);
    w.Code(0b10, 2);
    for (int q = 0; q < 4; ++q) {
        w.Code(0b01, 2);
        for (int half = 0; half < 2; ++half) {
            // Window vectors count from the macroblock's origin (8, 0).
            const int px = 8 + 4 * (q & 1), py = 4 * (q >> 1) + 2 * half;
            w.Code(0b0, 1);
            w.Word(HnmWindowWord(HnmCurrentWindowIndex(px - 1 - 8, py), 0, 0));
        }
    }
    const std::vector<uint8_t> payload = w.Finish(-80);
    for (int format = 0; format < 3; ++format) {
        Picture p(format, 16, 8);
        ASSERT_EQ(p.Run(payload), HNM_OK);
        for (int row = 0; row < 8; ++row) {
            ASSERT_NE(p.At(0, row), p.At(7, row)) << "the example needs texture";
            for (int x = 8; x < 16; ++x)
                ASSERT_EQ(p.At(x, row), p.At(7, row)) << format << " " << x << "," << row;
        }
        const RefPicture ref{16, 8, std::vector<uint32_t>(128)};
        RefPicture out{16, 8, std::vector<uint32_t>(128)};
        ASSERT_TRUE(RefDecodePicture(payload, format, ref, out));
        EXPECT_EQ(p.dst, RefToBytes(out, format));
    }
}

} // namespace
