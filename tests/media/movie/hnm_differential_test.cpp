// Random valid pictures decoded by the decoder (every processor family) and by the reference
// decoder must agree pixel for pixel; damaged pictures must be refused by both, inside bounds.
#include "media/movie/hnm_codec.h"
#include "tests/media/movie/hnm_random_picture.h"
#include "tests/media/movie/hnm_reference.h"
#include "tools/writers/hnm_picture_writer.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct Family {
    HnmKernelFamily family;
    const char* name;
};

// Plain is always listed; SSE2 and AVX2 are added only when the codec returns a non-null kernel
// table for them, so every test below runs once per family the codec reports.
std::vector<Family> AvailableFamilies() {
    std::vector<Family> f{{HnmKernelFamily::Plain, "plain"}};
    if (HnmCodec_Sse2Kernels() != nullptr) f.push_back({HnmKernelFamily::Sse2, "sse2"});
    if (HnmCodec_Avx2Kernels() != nullptr) f.push_back({HnmKernelFamily::Avx2, "avx2"});
    return f;
}

// Forces one kernel family for its scope and sets Auto back in the destructor. Because of that, an
// ASSERT that leaves the test early still restores the automatic choice.
class ScopedFamily {
public:
    explicit ScopedFamily(HnmKernelFamily p_Family) { HnmCodec_SetKernelFamily(p_Family); }
    ~ScopedFamily() { HnmCodec_SetKernelFamily(HnmKernelFamily::Auto); }
};

// Format 0 selects 15-bit, 1 selects 16-bit and any other value selects 32-bit. The init calls
// take height before width.
HnmCodecState* Create(int format, int height, int width) {
    return format == 0   ? HnmCodec_Init15(height, width)
           : format == 1 ? HnmCodec_Init16(height, width)
                         : HnmCodec_Init32(height, width);
}

// Draws one random value per pixel. Values are masked to 16 bits for formats 0 and 1 and to 24
// bits for format 2, so 0xABCDEF12 becomes 0xEF12 or 0xCDEF12. Each call consumes width*height
// values from rng.
RefPicture RandomPicture(std::mt19937& rng, int format, int width, int height) {
    RefPicture p{width, height, std::vector<uint32_t>(static_cast<std::size_t>(width) * height)};
    const uint32_t mask = format == 2 ? 0x00FFFFFF : 0xFFFF;
    for (auto& v : p.pixels)
        v = rng() & mask;
    return p;
}

// Each family gets a freshly seeded generator, so every family decodes the identical sequence of
// 1500 pictures and a mismatch seen in only one family points at its kernels.
TEST(HnmDifferential, RandomPicturesDecodeAsTheReferenceDoes) {
    for (const Family& family : AvailableFamilies()) {
        ScopedFamily scoped(family.family);
        std::mt19937 rng(2024);
        int decoded = 0, refused = 0;
        for (int iter = 0; iter < 1500; ++iter) {
            // Format cycles through 15-, 16- and 32-bit in turn.
            const int format = iter % 3;
            // Now and then a larger picture, whose coefficient stream is long enough for the
            // decoder's unchecked reads.
            const int scale = iter % 5 == 0 ? 3 : 1;
            // Sizes are multiples of 8: usually 8..64 wide and 8..48 high. Every fifth iteration
            // they reach 192 by 144.
            const int width = 8 * (1 + static_cast<int>(rng() % (8 * scale)));
            const int height = 8 * (1 + static_cast<int>(rng() % (6 * scale)));
            const bool intra = rng() % 2 == 0;
            // One time in four the quality is anywhere in 1..100, which lets low qualities in;
            // otherwise it is in 40..100.
            const int quality =
                rng() % 4 == 0 ? 1 + static_cast<int>(rng() % 100) : 40 + static_cast<int>(rng() % 61);
            const std::vector<uint8_t> payload = RandomHnmPicture(rng, width, height, intra, quality);
            // Both the reference frame and the prior content of the output are random. Any pixel
            // the decoder fails to write, or writes wrongly, shows up in the comparison.
            const RefPicture ref = RandomPicture(rng, format, width, height);
            RefPicture expected = RandomPicture(rng, format, width, height);
            // refBytes and dst hold the same pixels as ref and expected, so the decoder and the
            // reference start from equal inputs.
            std::vector<uint8_t> refBytes = RefToBytes(ref, format), dst = RefToBytes(expected, format);
            // The reference decodes into expected in place, reading motion sources from ref.
            const bool refOk = RefDecodePicture(payload, format, ref, expected);

            HnmCodecState* st = Create(format, height, width);
            ASSERT_NE(st, nullptr);
            const int status =
                HnmCodec_DecodeFrame(payload.data(), payload.size(), refBytes.data(), dst.data(), st);
            HnmCodec_Free(st);
            // Only success versus refusal must match here; the decoder's exact error code is
            // checked separately below.
            ASSERT_EQ(status == HNM_OK, refOk)
                << family.name << " iteration " << iter << " status " << status;
            if (refOk) {
                ASSERT_EQ(dst, RefToBytes(expected, format)) << family.name << " iteration " << iter;
                ++decoded;
            } else {
                // Pictures built by RandomHnmPicture are well formed, so the only refusal allowed
                // is a colour value out of range.
                ASSERT_EQ(status, HNM_ERR_COLOUR) << "valid pictures are refused only for colour range";
                ++refused;
            }
        }
        // At least 1200 of the 1500 pictures must decode, so colour refusals cannot hide a decoder
        // that rarely gets past its checks.
        EXPECT_GT(decoded, 1200) << family.name << " refused " << refused;
    }
}

// Damage of every kind, to random valid pictures: bytes flipped, streams cut short, offsets
// moved. The decoder must agree with the reference on refusal and on the pixels it keeps, and
// the sanitizers watch every access.
TEST(HnmDifferential, DamagedPicturesAreRefusedLikeTheReference) {
    for (const Family& family : AvailableFamilies()) {
        ScopedFamily scoped(family.family);
        std::mt19937 rng(99);
        // Counters are indexed directly by the returned status, HNM_OK included.
        int refusedByKind[9] = {};
        for (int iter = 0; iter < 3000; ++iter) {
            const int format = iter % 3;
            // Every fourth picture may reach 128 by 128; the others stay within 32 by 32.
            const int scale = iter % 4 == 0 ? 4 : 1;
            const int width = 8 * (1 + static_cast<int>(rng() % (4 * scale)));
            const int height = 8 * (1 + static_cast<int>(rng() % (4 * scale)));
            std::vector<uint8_t> payload =
                RandomHnmPicture(rng, width, height, rng() % 2 == 0, 30 + rng() % 70);
            // Picks one of four kinds of damage: random bytes, truncation, header offset fields,
            // or bytes after offset 24.
            switch (rng() % 4) {
            case 0:
                for (int i = 0; i < 3; ++i)
                    payload[rng() % payload.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
                break;
            case 1:
                // The new length lies in 0..size-1, so the stream always loses at least one byte
                // and may become empty.
                payload.resize(rng() % payload.size());
                break;
            case 2:
                // Overwrites one byte at offset 4, 8, 12, 16 or 20. These are the header fields;
                // the bad cases below show 12 as the spiral offset and 16 and 20 as the
                // coefficient start and end.
                payload[4 + 4 * (rng() % 5)] = static_cast<uint8_t>(rng());
                break;
            default:
                // Overwrites one byte somewhere from offset 24 on, past the header fields touched
                // by case 2.
                payload[24 + rng() % (payload.size() - 24)] = static_cast<uint8_t>(rng());
                break;
            }
            const RefPicture ref = RandomPicture(rng, format, width, height);
            RefPicture expected = RandomPicture(rng, format, width, height);
            std::vector<uint8_t> refBytes = RefToBytes(ref, format), dst = RefToBytes(expected, format);
            const bool refOk = RefDecodePicture(payload, format, ref, expected);
            HnmCodecState* st = Create(format, height, width);
            const int status =
                HnmCodec_DecodeFrame(payload.data(), payload.size(), refBytes.data(), dst.data(), st);
            HnmCodec_Free(st);
            // The reference decides whether a damaged picture may still be accepted. When it is,
            // the pixels must match exactly.
            ASSERT_EQ(status == HNM_OK, refOk)
                << family.name << " iteration " << iter << " status " << status;
            if (refOk) {
                ASSERT_EQ(dst, RefToBytes(expected, format)) << family.name << " iteration " << iter;
            }
            ++refusedByKind[status];
        }
        // Each of these four refusal reasons must occur at least once per family. This shows the
        // damage reaches the header, bit stream, vector and coefficient checks, not only one of
        // them.
        for (int kind : {HNM_ERR_HEADER, HNM_ERR_STREAM, HNM_ERR_VECTOR, HNM_ERR_COEFFICIENT})
            EXPECT_GT(refusedByKind[kind], 0) << family.name << ": damage kind " << kind << " never seen";
    }
}

// Tokens that reach or cross position 63, in each of the three blocks of the first leaf of a
// long intra picture, so that the decoder reads them with the rest of the stream still ahead.
// Each case is decoded or refused as the reference does it, with the expected outcome.
struct EdgeBlock {
    const char* name;
    int from;                // zigzag position the case's tokens start at (reached by zero runs)
    std::vector<int> tokens; // raw nibbles
    bool ends;               // the tokens end the block themselves (a value at 63 or a token 0)
    // True when both decoders must refuse the picture with HNM_ERR_COEFFICIENT; false when both
    // must decode it.
    bool refused;
};

TEST(HnmDifferential, TokensAtTheBlockEndEarlyInALongStream) {
    // Each name describes where the tokens leave the zigzag position. For example, "two values
    // from 63" puts its second value at 64 and must be refused, while the same tokens from 62 end
    // at 63 and decode.
    const std::vector<EdgeBlock> cases = {
        {"zero run of 5 from 60 ends at 65", 60, {1}, false, true},
        {"zero run of 5 from 59 to 64, then token 0", 59, {1, 0}, true, false},
        {"zero run to 64, then a value", 59, {1, 2}, true, true},
        {"zero run of 1 from 64", 59, {1, 14}, true, true},
        {"zero run of 5 from 64", 59, {1, 1}, true, true},
        {"three zeros and a value from 64", 59, {1, 7}, true, true},
        {"one zero and a value at 63", 62, {2}, true, false},
        {"three zeros and a value at 64", 61, {6}, true, true},
        {"two values from 62", 62, {10, 0b1001}, true, false},
        {"two values from 63", 63, {10, 0b1001}, true, true},
        {"one nibble value at 63", 63, {11, 5}, true, false},
        {"two nibble values from 63", 63, {12, 5, 9}, true, true},
        {"three nibble values from 61", 61, {13, 1, 14, 3}, true, false},
        {"three nibble values from 62", 62, {13, 1, 14, 3}, true, true},
        {"byte value at 63", 63, {15, 0, 3}, true, false},
        {"byte value at 63 then the next block", 63, {15, 15, 13}, true, false},
        {"zeros and four values to 63", 59, {9, 0b0011, 1, 2, 3, 4}, true, false},
        {"zeros and four values to 64", 60, {9, 0b0011, 1, 2, 3, 4}, true, true},
        {"zeros and five two-bit values to 63", 58, {8, 0b0011, 0b0110, 0b1101, 0b0100}, true, false},
        {"zeros and five two-bit values to 64", 59, {8, 0b0011, 0b0110, 0b1101, 0b0100}, true, true},
        {"values then token 0 short of the end", 40, {12, 2, 3, 0}, true, false},
    };
    // Every other block: small values in a handful of tokens.
    auto plainBlock = [](HnmPictureWriter& w, int seed) {
        // The closing token 0 ends each filler block before any zero run could approach position
        // 63.
        for (int n : {0, 2 + seed % 5, 10, seed % 16, 11, 7 - seed % 3, 3, 0})
            w.Nibble(n);
    };
    for (const Family& family : AvailableFamilies()) {
        ScopedFamily scoped(family.family);
        for (const EdgeBlock& c : cases) {
            for (int place = 0; place < 3; ++place) {
                HnmPictureWriter w;
                // 128 by 128 gives 16*16 = 256 leaves with three blocks each, so the edge block in
                // leaf 0 is followed by a long stream of ordinary blocks.
                constexpr int kSize = 128;
                for (int leaf = 0; leaf < (kSize / 8) * (kSize / 8); ++leaf) {
                    w.Code(0b110, 3);
                    for (int b = 0; b < 3; ++b) {
                        // Only block `place` of leaf 0 carries the case; every other block gets
                        // filler with a seed-dependent variation.
                        if (leaf != 0 || b != place) {
                            plainBlock(w, leaf * 3 + b);
                            continue;
                        }
                        w.Nibble(0), w.Nibble(4);
                        // Positions are counted from 1 after the opening nibble pair, matching the
                        // "60 zeros" count in the bad cases below.
                        int k = 1;
                        // Runs of five (token 1) while they fit, then single zeros (token 14) to
                        // land exactly on c.from. For 62: twelve runs take k from 1 to 61, then
                        // one token 14 reaches 62.
                        for (; k + 5 <= c.from; k += 5)
                            w.Nibble(1);
                        for (; k < c.from; ++k)
                            w.Nibble(14);
                        for (int n : c.tokens)
                            w.Nibble(n);
                        // Cases whose tokens leave the block open get a token 0 to close it.
                        if (!c.ends) w.Nibble(0);
                    }
                }
                const std::vector<uint8_t> payload = w.Finish(-90);
                for (int format = 0; format < 3; ++format) {
                    // The reference frame is all zero and the output starts filled with 0x1234.
                    // Any pixel left unwritten or written wrongly by either decoder shows in the
                    // comparison.
                    const RefPicture ref{kSize, kSize, std::vector<uint32_t>(kSize * kSize)};
                    RefPicture expected{kSize, kSize, std::vector<uint32_t>(kSize * kSize, 0x1234)};
                    std::vector<uint8_t> refBytes = RefToBytes(ref, format), dst = RefToBytes(expected, format);
                    const bool refOk = RefDecodePicture(payload, format, ref, expected);
                    // Checks the table's expected outcome against the reference before the decoder
                    // is judged. A wrong case entry fails here rather than as a decoder mismatch.
                    ASSERT_EQ(refOk, !c.refused) << c.name << ": the reference disagrees with the case";
                    HnmCodecState* st = Create(format, kSize, kSize);
                    const int status =
                        HnmCodec_DecodeFrame(payload.data(), payload.size(), refBytes.data(), dst.data(), st);
                    HnmCodec_Free(st);
                    // Unlike the random tests, the exact error code is required.
                    ASSERT_EQ(status, c.refused ? HNM_ERR_COEFFICIENT : HNM_OK)
                        << family.name << ": " << c.name << ", block " << place;
                    if (refOk) {
                        ASSERT_EQ(dst, RefToBytes(expected, format)) << family.name << ": " << c.name;
                    }
                }
            }
        }
    }
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> payload;
    int expected;
};

// Takes a plain function pointer, so only capture-free lambdas can be passed as builders.
std::vector<uint8_t> Payload(void (*build)(HnmPictureWriter&), int32_t quality) {
    HnmPictureWriter w;
    build(w);
    return w.Finish(quality);
}

TEST(HnmDifferential, EachKindOfBadPictureIsRefusedWithItsReason) {
    std::vector<BadCase> cases;
    // Twenty-three zero bytes, one short of the smallest header these tests write past.
    cases.push_back({"short header", std::vector<uint8_t>(23, 0), HNM_ERR_HEADER});
    {
        std::vector<uint8_t> p = Payload([](HnmPictureWriter& w) { w.Code(0b110, 3); }, 50);
        p[12] = 200; // spiral offset past the end
        cases.push_back({"offset past the end", p, HNM_ERR_HEADER});
        p = Payload([](HnmPictureWriter& w) { w.Code(0b110, 3); }, 50);
        // Sets the coefficient start one beyond the byte at offset 20, which the reversed-stream
        // case takes as its end.
        p[16] = static_cast<uint8_t>(p[20] + 1); // coefficient start after its end
        p.push_back(0);
        p.push_back(0);
        cases.push_back({"coefficient stream reversed", p, HNM_ERR_HEADER});
    }
    cases.push_back(
        {"quality 0", Payload([](HnmPictureWriter& w) { w.Code(0b110, 3); }, 0), HNM_ERR_QUALITY});
    cases.push_back({"code 1111", Payload([](HnmPictureWriter& w) { w.Code(0b1111, 4); }, 50), HNM_ERR_CODE});
    // No codes at all, so the decoder runs out of bits on the first leaf.
    cases.push_back({"bit stream ends", Payload([](HnmPictureWriter&) {}, 50), HNM_ERR_STREAM});
    cases.push_back({"no long vector word", Payload([](HnmPictureWriter& w) { w.Code(0b010000, 6); }, 50),
                     HNM_ERR_STREAM});
    cases.push_back(
        {"no spiral pair", Payload([](HnmPictureWriter& w) { w.Code(0b00, 2); }, 50), HNM_ERR_STREAM});
    cases.push_back({"coefficients end early",
                     Payload(
                         [](HnmPictureWriter& w) {
                             w.Code(0b011, 3);
                             w.Nibble(1), w.Nibble(2), w.Nibble(11);
                         },
                         50),
                     HNM_ERR_STREAM});
    cases.push_back({"spiral source left of the picture",
                     Payload(
                         [](HnmPictureWriter& w) {
                             w.Code(0b00, 2);
                             w.SpiralCode(HnmSpiralCodeOf(-1, 0));
                         },
                         50),
                     HNM_ERR_VECTOR});
    cases.push_back({"long copy from below the picture",
                     Payload(
                         [](HnmPictureWriter& w) {
                             w.Code(0b010000, 6);
                             // On the 8 by 8 picture every case uses, row 64 lies far below the
                             // last row.
                             w.Word(HnmLongWord(0, 128, 0)); // row 64
                         },
                         50),
                     HNM_ERR_VECTOR});
    cases.push_back({"long copy wrapping past the left edge",
                     Payload(
                         [](HnmPictureWriter& w) {
                             w.Code(0b010000, 6);
                             w.Word(HnmLongWord(64, 255, 0)); // column -127 + 8 still negative
                         },
                         50),
                     HNM_ERR_VECTOR});
    cases.push_back({"intra window above the picture",
                     Payload(
                         [](HnmPictureWriter& w) {
                             w.Code(0b10, 2);
                             // Four quadrants, each with four window words that point one row
                             // above the current picture.
                             for (int q = 0; q < 4; ++q) {
                                 w.Code(0b11, 2);
                                 for (int i = 0; i < 4; ++i)
                                     w.Word(HnmWindowWord(HnmCurrentWindowIndex(0, -1), 0, 0));
                             }
                         },
                         -50),
                     HNM_ERR_VECTOR});
    cases.push_back({"values past position 63",
                     Payload(
                         [](HnmPictureWriter& w) {
                             w.Code(0b011, 3);
                             w.Nibble(0), w.Nibble(1);
                             // The opening pair, then twelve runs of five, reach position 61.
                             // Adding one zero and four values carries the block past 63.
                             for (int i = 0; i < 12; ++i)
                                 w.Nibble(1);               // 60 zeros
                             w.Nibble(9), w.Nibble(0b0011); // one zero then four values
                             for (int i = 0; i < 4; ++i)
                                 w.Nibble(0);
                         },
                         50),
                     HNM_ERR_COEFFICIENT});
    cases.push_back({"zero run past position 63",
                     Payload(
                         [](HnmPictureWriter& w) {
                             w.Code(0b011, 3);
                             w.Nibble(0), w.Nibble(1);
                             // Thirteen runs of five give 65 zeros, past position 63 before the
                             // closing token 0.
                             for (int i = 0; i < 13; ++i)
                                 w.Nibble(1);
                             w.Nibble(0);
                         },
                         50),
                     HNM_ERR_COEFFICIENT});
    cases.push_back({"colour difference outside the tables",
                     Payload(
                         [](HnmPictureWriter& w) {
                             w.Code(0b011, 3);
                             // Only the third block has a nonzero first coefficient. At quality 1
                             // this drives the colour difference outside the tables.
                             std::array<int, 64> zero{}, big{};
                             big[0] = 127;
                             w.CoefficientBlock(zero);
                             w.CoefficientBlock(zero);
                             w.CoefficientBlock(big); // 127 x 510 / 16 = 4048 > 511
                         },
                         1),
                     HNM_ERR_COLOUR});
    for (const BadCase& c : cases) {
        for (int format = 0; format < 3; ++format) {
            // Each case is decoded at 8 by 8. 64 pixels at up to 4 bytes each fit the 256-byte
            // buffers for every format.
            HnmCodecState* st = Create(format, 8, 8);
            std::vector<uint8_t> ref(64 * 4), dst(64 * 4);
            EXPECT_EQ(HnmCodec_DecodeFrame(c.payload.data(), c.payload.size(), ref.data(), dst.data(), st),
                      c.expected)
                << c.name;
            HnmCodec_Free(st);
            const RefPicture refPicture{8, 8, std::vector<uint32_t>(64)};
            RefPicture out{8, 8, std::vector<uint32_t>(64)};
            // The reference must refuse every bad case too, though it gives no reason to compare.
            EXPECT_FALSE(RefDecodePicture(c.payload, format, refPicture, out)) << c.name;
        }
    }
    // With a null state, the decoder returns HNM_ERR_STATE even though every other argument is
    // null as well.
    EXPECT_EQ(HnmCodec_DecodeFrame(nullptr, 0, nullptr, nullptr, nullptr), HNM_ERR_STATE);
}

} // namespace
