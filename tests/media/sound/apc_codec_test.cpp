// The APC codec: header checks and their codes, whole-image and stream decoding, the unclamped
// predictor, resumable streams, short inputs.
#include "media/sound/apc_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds a complete image: the header from ApcMakeHeader, followed by the raw code bytes. left and
// right are the starting predictors of the two channels.
std::vector<std::uint8_t> File(std::uint32_t frames, bool stereo, const std::vector<std::uint8_t>& data,
                               std::int32_t left = 0, std::int32_t right = 0, std::uint32_t rate = 22050) {
    std::vector<std::uint8_t> file(ApcHeaderSize);
    ApcWriteHeader(ApcMakeHeader(frames, rate, stereo, left, right), file.data());
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// A fixed seed repeats the same bytes, which lets one test build two files with identical data.
std::vector<std::uint8_t> RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Each test starts the codec with the current version and resets it afterwards. The codec's
// started state outlives a single call, as the start test shows.
class ApcCodec : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Adpcm_Init(ADPCM_LIB_VERSION), 0); }
    void TearDown() override { Adpcm_Reset(); }
};

// Sizes are reported in bytes, so size/2 gives 16-bit samples. The 0x5555 fill stands out from
// zeros in any sample the decode leaves unwritten.
std::vector<std::int16_t> DecodeWhole(const std::vector<std::uint8_t>& file) {
    std::int32_t size = 0, rate = 0, stereo = 0;
    EXPECT_EQ(Adpcm_GetPcmSize(file.data(), &size, &rate, &stereo), 0);
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(size) / 2, 0x5555);
    EXPECT_EQ(Adpcm_DecodeFile(file.data(), file.size(), pcm.data()), 0);
    return pcm;
}

// This test uses no fixture, so it resets first. Before a successful Init, all four calls return
// 2. A wrong version returns 1 and does not start the codec, but once the codec is started, a
// wrong version leaves it running.
TEST(ApcCodecStart, EveryCallBeforeInitGives2AndOnlyTheRightVersionStartsIt) {
    Adpcm_Reset();
    const auto file = File(4, false, {0x12, 0x34});
    std::int32_t size, rate, stereo, shortfall;
    std::int16_t pcm[8];
    std::int16_t* out = pcm;
    AdpcmStream state{};
    const auto allGive = [&](int code) {
        EXPECT_EQ(Adpcm_GetPcmSize(file.data(), &size, &rate, &stereo), code);
        EXPECT_EQ(Adpcm_DecodeFile(file.data(), file.size(), pcm), code);
        EXPECT_EQ(Adpcm_InitDecode(file.data(), &state), code);
        EXPECT_EQ(Adpcm_Decode(&out, &state, 1, &shortfall), code);
    };
    allGive(2);
    EXPECT_EQ(Adpcm_Init(181), 1);
    allGive(2);
    EXPECT_EQ(Adpcm_Init(ADPCM_LIB_VERSION), 0);
    allGive(0);
    EXPECT_EQ(Adpcm_Init(183), 1) << "a wrong version later leaves the codec started";
    EXPECT_EQ(Adpcm_GetPcmSize(file.data(), &size, &rate, &stereo), 0);
    Adpcm_Reset();
}

// Size is frames × 2 bytes, doubled for stereo. 0x3FFFFFFF mono frames give 0x7FFFFFFE, while
// 0x20000000 stereo frames would need 2³¹ bytes and return 13. Changed version bytes 10 or 11
// return 14, and a changed magic byte returns 13. When both are bad, 13 wins, so the magic is
// checked before the version.
TEST_F(ApcCodec, HeaderReadingGivesSizesAndCodesInOrder) {
    struct Case {
        const char* what;
        std::uint32_t frames;
        std::uint32_t flags;
        int corruptByte; // -1: none
        std::uint8_t with;
        bool badVersionToo;
        int code;
        std::int32_t size, stereo;
    };
    const Case cases[] = {
        {"stereo 1000 frames", 1000, 1, -1, 0, false, 0, 4000, 1},
        {"mono 1000 frames", 1000, 0, -1, 0, false, 0, 2000, 0},
        {"stereo is bit 0 only", 1000, 3, -1, 0, false, 0, 4000, 1},
        {"other bits alone are mono", 1000, 2, -1, 0, false, 0, 2000, 0},
        {"largest mono", 0x3FFFFFFF, 0, -1, 0, false, 0, 0x7FFFFFFE, 0},
        {"stereo beyond 31 bits", 0x20000000, 1, -1, 0, false, 13, 0, 0},
        {"mono beyond 31 bits", 0x40000000, 0, -1, 0, false, 13, 0, 0},
        {"version 1.50", 10, 0, 10, '5', false, 14, 0, 0},
        {"version 1.21", 10, 0, 11, '1', false, 14, 0, 0},
        {"magic byte 0", 10, 0, 0, 'v', false, 13, 0, 0},
        {"magic byte 3", 10, 0, 3, 'X', false, 13, 0, 0},
        {"magic byte 7", 10, 0, 7, 0, false, 13, 0, 0},
        {"magic before version", 10, 0, 4, '-', true, 13, 0, 0},
    };
    for (const Case& c : cases) {
        auto file = File(c.frames, false, {}, 0, 0, 44100);
        // Overwrites the flags byte that File wrote for mono. Only bit 0 marks stereo.
        file[28] = static_cast<std::uint8_t>(c.flags);
        if (c.corruptByte >= 0) file[c.corruptByte] = c.with;
        if (c.badVersionToo) file[10] = '9';
        std::int32_t size = -1, rate = -1, stereo = -1;
        EXPECT_EQ(Adpcm_GetPcmSize(file.data(), &size, &rate, &stereo), c.code) << c.what;
        AdpcmStream state{};
        EXPECT_EQ(Adpcm_InitDecode(file.data(), &state), c.code) << c.what;
        if (c.code != 0) continue;
        EXPECT_EQ(size, c.size) << c.what;
        EXPECT_EQ(stereo, c.stereo) << c.what;
        EXPECT_EQ(rate, 44100) << c.what;
        EXPECT_EQ(state.stereo, c.stereo) << c.what;
        EXPECT_EQ(state.framesLeft, static_cast<std::int32_t>(c.frames)) << c.what;
    }
}

// Each call returns the code of its first null argument, taken in argument order: file 10, size 5,
// rate 7, stereo 11 for GetPcmSize. Adpcm_Decode returns 4 for either a null output pointer or a
// pointer to a null output, before it looks at the state.
TEST_F(ApcCodec, NullArgumentsAreNamedInTheirOrder) {
    const auto file = File(10, false, {});
    std::int32_t v;
    AdpcmStream state{};
    std::int16_t pcm[4];
    std::int16_t* out = pcm;
    std::int16_t* nullOut = nullptr;
    EXPECT_EQ(Adpcm_GetPcmSize(nullptr, nullptr, nullptr, nullptr), 10);
    EXPECT_EQ(Adpcm_GetPcmSize(file.data(), nullptr, nullptr, nullptr), 5);
    EXPECT_EQ(Adpcm_GetPcmSize(file.data(), &v, nullptr, nullptr), 7);
    EXPECT_EQ(Adpcm_GetPcmSize(file.data(), &v, &v, nullptr), 11);
    EXPECT_EQ(Adpcm_InitDecode(nullptr, &state), 10);
    EXPECT_EQ(Adpcm_InitDecode(file.data(), nullptr), 12);
    EXPECT_EQ(Adpcm_Decode(nullptr, nullptr, 1, nullptr), 4);
    EXPECT_EQ(Adpcm_Decode(&nullOut, nullptr, 1, nullptr), 4);
    EXPECT_EQ(Adpcm_Decode(&out, nullptr, 1, nullptr), 10);
    EXPECT_EQ(Adpcm_DecodeFile(nullptr, 0, pcm), 4);
    EXPECT_EQ(Adpcm_DecodeFile(file.data(), file.size(), nullptr), 10);
}

// Codes 17, −1 and 1000 return 15 along with its text. A null buffer or a size of 0 returns 16. A
// 5-byte buffer receives four characters and the terminator, and the call still returns 0.
TEST_F(ApcCodec, ErrorTexts) {
    char text[80];
    EXPECT_EQ(Adpcm_GetErrorString(0, text, sizeof text), 0);
    EXPECT_STREQ(text, "The request completed successfully.");
    EXPECT_EQ(Adpcm_GetErrorString(2, text, sizeof text), 0);
    EXPECT_STREQ(text, "You must call Adpcm_Init() first.");
    EXPECT_EQ(Adpcm_GetErrorString(13, text, sizeof text), 0);
    EXPECT_STREQ(text, "File is not a valid APC file.");
    EXPECT_EQ(Adpcm_GetErrorString(16, text, sizeof text), 0);
    EXPECT_STREQ(text, "szOutStr parameter must not be NULL.");
    for (const int unknown : {17, -1, 1000}) {
        EXPECT_EQ(Adpcm_GetErrorString(unknown, text, sizeof text), 15) << unknown;
        EXPECT_STREQ(text, "Unknown ErrorCode parameter");
    }
    EXPECT_EQ(Adpcm_GetErrorString(0, nullptr, 80), 16);
    EXPECT_EQ(Adpcm_GetErrorString(0, text, 0), 16);
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(Adpcm_GetErrorString(14, small, sizeof small), 0);
    EXPECT_STREQ(small, "Inva") << "cut to the caller's size";
}

TEST_F(ApcCodec, CodesFollowTheStepTableAndThePredictorWrapsUnclamped) {
    // Mono from predictor 0: code 7 adds 0+7+3+1 = 11 (index 8, step 16); code 7 adds
    // 2+16+8+4 = 30 (index 16, step 34); code 15 takes 4+34+17+8 = 63 (index 24, step 73);
    // code 0 adds 73>>3 = 9.
    const auto simple = DecodeWhole(File(4, false, {0x77, 0xF0}));
    // 41 = 11 + 30, −22 = 41 − 63 and −13 = −22 + 9. The bytes 0x77 and 0xF0 decode to codes 7, 7,
    // 15 and 0, so the high nibble is decoded before the low one.
    EXPECT_EQ(simple, (std::vector<std::int16_t>{11, 41, -22, -13}));

    // From 32760, code 7 reaches 32771, written as its low 16 bits; the next code 8 subtracts
    // 16>>3 = 2 from the unclamped sum.
    const auto wrapped = DecodeWhole(File(2, false, {0x78}, 32760));
    // 32771 − 65536 = −32765, and 32771 − 2 = 32769 is written as 32769 − 65536 = −32767.
    EXPECT_EQ(wrapped, (std::vector<std::int16_t>{-32765, -32767}));

    // Stereo: one byte a frame, left in the high nibble, each channel with its own predictor.
    const auto stereo = DecodeWhole(File(2, true, {0x70, 0x07}, 100, -100));
    // Left code 7 takes 100 to 111, and right code 0 adds 7 >> 3 = 0. In the next frame, left code
    // 0 adds 16 >> 3 = 2, giving 113, and right code 7 adds 11, giving −89. Samples come out
    // interleaved left then right.
    EXPECT_EQ(stereo, (std::vector<std::int16_t>{111, -100, 113, -89}));
}

TEST_F(ApcCodec, StreamInPiecesEqualsTheWholeDecode) {
    for (const bool stereo : {false, true}) {
        const std::uint32_t frames = 1001;
        const auto file =
            File(frames, stereo, RandomBytes(stereo ? frames : (frames + 1) / 2, 7), 1234, -4321);
        const auto whole = DecodeWhole(file);
        for (const int piece : {3, 1, 7, 1001}) {
            AdpcmStream state{};
            ASSERT_EQ(Adpcm_InitDecode(file.data(), &state), 0);
            state.inputEnd = file.data() + file.size();
            std::vector<std::int16_t> pcm(whole.size());
            std::int16_t* out = pcm.data();
            std::int32_t shortfall = -1;
            while (state.framesLeft > 0)
                ASSERT_EQ(Adpcm_Decode(&out, &state, piece, &shortfall), 0);
            EXPECT_EQ(pcm, whole) << "stereo " << stereo << " in pieces of " << piece;
            EXPECT_EQ(out, pcm.data() + pcm.size());
            EXPECT_EQ(state.input, file.data() + file.size());
            // The last call asks for a whole piece but finds only the remainder. Pieces of 3 leave
            // 1001 mod 3 = 2 frames and a shortfall of 1. Pieces of 7 divide 1001 exactly, so the
            // shortfall is 0.
            EXPECT_EQ(shortfall,
                      static_cast<std::int32_t>(piece - (frames % piece ? frames % piece : piece)));
        }
    }
}

TEST_F(ApcCodec, OddMonoBlocksInTheirOwnBuffersCarryTheHalfByte) {
    // A caller refilling its own buffer: 5 frames (3 bytes) then 5 more (the saved low nibble
    // plus 2 bytes), each block pointed at separately.
    const auto data = RandomBytes(5, 11);
    const auto file = File(10, false, data);
    const auto whole = DecodeWhole(file);
    AdpcmStream state{};
    ASSERT_EQ(Adpcm_InitDecode(file.data(), &state), 0);
    std::vector<std::int16_t> pcm(10);
    std::int16_t* out = pcm.data();
    const std::vector<std::uint8_t> first(data.begin(), data.begin() + 3),
        second(data.begin() + 3, data.end());
    state.input = first.data();
    state.inputEnd = first.data() + first.size();
    ASSERT_EQ(Adpcm_Decode(&out, &state, 5, nullptr), 0);
    EXPECT_EQ(state.input, first.data() + 3);
    // Five frames need 2.5 bytes. All 3 bytes are consumed, and nibblePhase 1 records that the
    // last byte's low nibble is still owed.
    EXPECT_EQ(state.nibblePhase, 1);
    // The second block is a different buffer, so the owed nibble has to come from the state and
    // not from rereading memory.
    state.input = second.data();
    state.inputEnd = second.data() + second.size();
    ASSERT_EQ(Adpcm_Decode(&out, &state, 5, nullptr), 0);
    EXPECT_EQ(pcm, whole);
    EXPECT_EQ(state.framesLeft, 0);
}

TEST_F(ApcCodec, RequestsBeyondTheEndOrTheInputDecodeWhatThereIs) {
    struct Case {
        const char* what;
        std::int32_t frames, wanted;
        std::size_t inputBytes; // of the mono data the caller makes available
        std::int32_t decoded, shortfall;
    };
    // In these cases, 20 bytes hold 40 mono frames, so 10 bytes stop a decode at 20 frames. A
    // negative request decodes nothing and reports no shortfall. A request of 10 with nothing left
    // reports a shortfall of 10.
    const Case cases[] = {
        {"100 wanted, 40 left", 40, 100, 20, 40, 60}, {"nothing wanted", 40, 0, 20, 0, 0},
        {"negative wanted", 40, -5, 20, 0, 0},        {"nothing left", 0, 10, 20, 0, 10},
        {"input ends first", 40, 30, 10, 20, 10},     {"no input", 40, 30, 0, 0, 30},
    };
    for (const Case& c : cases) {
        const auto file = File(static_cast<std::uint32_t>(c.frames), false, RandomBytes(20, 3));
        // The same seed gives the same 20 bytes, so whatever a shorter file decodes must be a
        // prefix of this 40-frame reference.
        const auto whole = DecodeWhole(File(40, false, RandomBytes(20, 3)));
        AdpcmStream state{};
        ASSERT_EQ(Adpcm_InitDecode(file.data(), &state), 0);
        state.inputEnd = state.input + c.inputBytes;
        // The 0x5A5A fill lets the check after the decoded samples catch any write past them.
        std::vector<std::int16_t> pcm(120, 0x5A5A);
        std::int16_t* out = pcm.data();
        std::int32_t shortfall = -1;
        ASSERT_EQ(Adpcm_Decode(&out, &state, c.wanted, &shortfall), 0) << c.what;
        EXPECT_EQ(out - pcm.data(), c.decoded) << c.what;
        EXPECT_EQ(shortfall, c.shortfall) << c.what;
        EXPECT_EQ(state.framesLeft, c.frames - c.decoded) << c.what;
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + c.decoded, whole.begin())) << c.what;
        EXPECT_EQ(pcm[static_cast<std::size_t>(c.decoded)], 0x5A5A) << c.what << ": written past the end";
    }
}

TEST_F(ApcCodec, ShortOrOddImagesDecodeWhatTheyHoldIntoTheSizeGiven) {
    const auto data = RandomBytes(50, 5);
    const auto full = DecodeWhole(File(100, false, data));
    struct Case {
        const char* what;
        std::size_t dataBytes;
        std::uint32_t flags;
        std::size_t decoded; // samples that match the full decode; the rest are 0
    };
    const Case cases[] = {
        {"whole", 50, 0, 100},
        {"half the data", 25, 0, 50},
        {"header only", 0, 0, 0},
        {"unknown flag bits are not stereo", 50, 2, 100},
    };
    for (const Case& c : cases) {
        // When the data is cut short, the samples it cannot supply are expected to be 0 up to the
        // size the header gives, not the 0x5A5A fill. Flag value 2 still decodes as mono.
        auto file = File(100, false, std::vector<std::uint8_t>(data.begin(), data.begin() + c.dataBytes));
        file[28] = static_cast<std::uint8_t>(c.flags);
        std::int32_t size, rate, stereo;
        ASSERT_EQ(Adpcm_GetPcmSize(file.data(), &size, &rate, &stereo), 0);
        // Exactly the size given, so that a write past it is caught.
        const auto pcm = std::make_unique<std::int16_t[]>(static_cast<std::size_t>(size) / 2);
        std::fill_n(pcm.get(), size / 2, 0x5A5A);
        ASSERT_EQ(Adpcm_DecodeFile(file.data(), file.size(), pcm.get()), 0) << c.what;
        for (std::size_t i = 0; i < 100; ++i)
            ASSERT_EQ(pcm[i], i < c.decoded ? full[i] : 0) << c.what << " sample " << i;
    }
    std::int16_t pcm[4];
    const auto file = File(2, false, {0x11});
    // ApcHeaderSize − 1 bytes cannot hold a header, and the decode returns 4.
    EXPECT_EQ(Adpcm_DecodeFile(file.data(), ApcHeaderSize - 1, pcm), 4) << "shorter than a header";
    auto zero = file;
    std::memset(zero.data(), 0, 4);
    EXPECT_EQ(Adpcm_DecodeFile(zero.data(), zero.size(), pcm), 4) << "first four bytes zero";
    auto huge = file;
    // Setting byte 15 to 0x40 makes the size exceed 31 bits, and the decode returns 13, the same
    // code GetPcmSize returns for oversized headers.
    huge[15] = 0x40;
    EXPECT_EQ(Adpcm_DecodeFile(huge.data(), huge.size(), pcm), 13) << "size beyond 31 bits";
}

} // namespace
