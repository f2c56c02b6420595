// The lip-sync analyser on written waves: block tables, the base shape around and in silence,
// the mouth target each crossing interval leads to, stretch limits, and short voices.
#include "media/scene/lipsync.h"
#include "tools/demo/demo_dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr float kSecond = 22050.0f;

// A square wave whose sign changes every p_HalfPeriod samples.
std::vector<std::int16_t> Square(std::size_t p_Count, int p_HalfPeriod, std::int16_t p_Amplitude = 8000) {
    std::vector<std::int16_t> wave(p_Count);
    for (std::size_t i = 0; i < p_Count; ++i)
        wave[i] = (i / p_HalfPeriod) % 2 == 0 ? p_Amplitude : static_cast<std::int16_t>(-p_Amplitude);
    return wave;
}

struct Frame {
    float w[9];
    int Largest() const { return static_cast<int>(std::max_element(w, w + 9) - w); }
};

// Evaluates p_Steps frames 1/60 s apart from p_Start; the last frame's weights.
Frame Play(CLipSync& p_Sync, float p_Start, int p_Steps) {
    Frame frame{};
    for (int i = 0; i < p_Steps; ++i)
        p_Sync.Evaluate(frame.w, p_Start + static_cast<float>(i) / 60.0f);
    return frame;
}

TEST(LipSyncTest, BlocksAreWholeAndOneBandTakesItAll) {
    const auto wave = Square(1000, 30);
    CLipSync sync;
    sync.Analyse(wave.data(), 1000, 1.0f, 1.0f, nullptr, 1.0f);
    EXPECT_EQ(sync.GetTableSize(), 19u);
    EXPECT_EQ(sync.GetLevel(1), 256 * 8000);
    EXPECT_EQ(sync.GetLevel(3), 0); // the 232 trailing samples are not analysed
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ(sync.GetBand(1, m), m == 4 ? 255 : 0) << m;
    sync.Free();
    EXPECT_EQ(sync.GetTableSize(), 0u);
}

TEST(LipSyncTest, StretchIsClampedToHalfAndDouble) {
    const struct {
        float stretch;
        int halfPeriod;
        int band;
    } cases[] = {{1.0f, 6, 2}, {0.5f, 6, 3}, {0.1f, 6, 3}, {2.0f, 15, 3}, {3.0f, 15, 3}, {1.0f, 15, 4}};
    for (const auto& c : cases) {
        const auto wave = Square(1024, c.halfPeriod);
        CLipSync sync;
        sync.Analyse(wave.data(), 1024, 1.0f, c.stretch, nullptr, 1.0f);
        EXPECT_EQ(sync.GetBand(2, c.band), 255) << c.stretch << " " << c.halfPeriod;
        sync.Free();
    }
}

TEST(LipSyncTest, OutsideTheVoiceAndInSilenceTheMouthRests) {
    const std::vector<std::int16_t> silence(22050, 0);
    CLipSync sync;
    sync.Analyse(silence.data(), 22050, 1.0f, 1.0f, nullptr, 0.5f);
    for (float t : {-0.1f, 1.01f, 5.0f}) {
        Frame frame{};
        std::fill(frame.w, frame.w + 9, 7.0f);
        sync.Evaluate(frame.w, t);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(frame.w[i], i == 8 ? 1.0f : 0.0f) << t << " " << i;
    }
    // The first evaluation keeps almost all of the previous (zero) weights; the base shape grows
    // in, and the gain leaves it alone.
    Frame first{};
    sync.Evaluate(first.w, 0.1f);
    EXPECT_LT(first.w[8], 0.01f);
    const Frame settled = Play(sync, 0.1f, 50);
    EXPECT_NEAR(settled.w[8], 1.0f, 0.01f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(settled.w[i], 0.0f) << i;
    sync.Free();
}

TEST(LipSyncTest, EachCrossingIntervalLeadsToItsMouthTarget) {
    // Half periods in band 0 (hiss) .. band 6 (long): targets "-s", the four vowels, "-w", "-n".
    const struct {
        int halfPeriod;
        int target;
    } cases[] = {{2, 0}, {3, 1}, {6, 2}, {12, 3}, {30, 4}, {60, 5}, {100, 6}};
    for (const auto& c : cases) {
        const auto wave = Square(22050, c.halfPeriod);
        CLipSync sync;
        sync.Analyse(wave.data(), 22050, 1.0f, 1.0f, nullptr, 1.0f);
        const Frame frame = Play(sync, 0.2f, 20);
        EXPECT_EQ(frame.Largest(), c.target) << c.halfPeriod;
        EXPECT_GT(frame.w[c.target], 0.5f) << c.halfPeriod;
        EXPECT_LT(frame.w[8], 0.01f) << c.halfPeriod;
        sync.Free();
    }
}

TEST(LipSyncTest, TheSpeakerWeightsAndGainScaleTheResult) {
    const auto wave = Square(22050, 12);
    const float weights[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    float muteE[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    muteE[3] = 0.0f; // the crossings all fall in band 3, whose vowel now weighs nothing
    CLipSync plain, weighted, negative;
    plain.Analyse(wave.data(), 22050, 1.0f, 1.0f, weights, 0.5f);
    weighted.Analyse(wave.data(), 22050, 1.0f, 1.0f, muteE, 1.0f);
    const Frame half = Play(plain, 0.2f, 20);
    EXPECT_EQ(half.Largest(), 3);
    EXPECT_LE(half.w[3], 0.5f);
    EXPECT_GT(half.w[3], 0.3f);
    EXPECT_EQ(Play(weighted, 0.2f, 20).Largest(), 1);

    negative.Analyse(wave.data(), 22050, 1.0f, 1.0f, weights, -1.0f);
    EXPECT_EQ(negative.GetTableSize(), 0u);
    Frame untouched{};
    std::fill(untouched.w, untouched.w + 9, 42.0f);
    negative.Evaluate(untouched.w, 0.2f);
    for (float value : untouched.w)
        EXPECT_EQ(value, 42.0f);
    plain.Free();
    weighted.Free();
}

TEST(LipSyncTest, ShortVoicesEvaluateInsideTheirTables) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(-20000, 20000);
    for (std::uint32_t count : {1u, 100u, 255u, 300u, 1000u, 2047u, 2048u, 2300u}) {
        std::vector<std::int16_t> voice(count);
        for (auto& s : voice)
            s = static_cast<std::int16_t>(sample(random));
        CLipSync sync;
        sync.Analyse(voice.data(), count, 1.0f, 1.0f, nullptr, 1.0f);
        EXPECT_EQ(sync.GetTableSize(), count / 256 + 16);
        const float duration = static_cast<float>(count) / kSecond;
        for (int i = 0; i <= 20; ++i) {
            Frame frame{};
            sync.Evaluate(frame.w, duration * static_cast<float>(i) / 20.0f);
            for (float value : frame.w)
                ASSERT_TRUE(std::isfinite(value) && value >= 0.0f) << count << " " << i;
        }
        sync.Free();
    }
}

// The demo's voices vary as a voice does: voiced stretches open the mouth, hissing ones lean to
// "-s", and silence rests it.
TEST(LipSyncTest, TheDemoVoiceGivesVoicedHissingAndSilentShapes) {
    const auto voice = tools::DemoVoice("vvvvvhhhhh.....", 1);
    CLipSync sync;
    sync.Analyse(voice.data(), static_cast<std::uint32_t>(voice.size()), 1.0f, 1.0f, nullptr, 1.0f);
    const Frame voiced = Play(sync, 0.15f, 12);
    const Frame hiss = Play(sync, 0.65f, 12);
    const Frame silent = Play(sync, 1.15f, 12);
    // A voiced stretch opens the mouth on a vowel ("-i" to "-o"), not on the nearly closed "-n".
    EXPECT_GE(voiced.Largest(), 1);
    EXPECT_LE(voiced.Largest(), 4);
    EXPECT_GT(voiced.w[voiced.Largest()], 0.5f);
    EXPECT_EQ(hiss.Largest(), 0);
    EXPECT_EQ(silent.Largest(), 8);
    EXPECT_GT(hiss.w[0], voiced.w[0]);
}

} // namespace
