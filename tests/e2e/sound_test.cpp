// The game's sound end to end: the demo's first chapter starts its music and rings the chime,
// and the audio the program writes through SDL's disk driver holds them.
#include "tests/support/scripted_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

// The power of one frequency over the whole signal (Goertzel), per sample.
double Power(const std::vector<double>& p_Signal, double p_Hertz) {
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * p_Hertz / 22050.0);
    double previous = 0.0, older = 0.0;
    for (const double value : p_Signal) {
        const double current = value + coefficient * previous - older;
        older = previous;
        previous = current;
    }
    const double power = previous * previous + older * older - coefficient * previous * older;
    return power / static_cast<double>(p_Signal.size()) / static_cast<double>(p_Signal.size());
}

int CountLines(const ScriptedRun& p_Run, const std::string& p_Fragment) {
    int count = 0;
    for (const std::string& line : p_Run.logLines)
        count += line.find(p_Fragment) != std::string::npos;
    return count;
}

TEST(GameSound, TheFirstChapterPlaysItsMusicAndTheChime) {
    tools::DemoTreeOptions options;
    options.sounds = true;
    ScriptedGame game(options);
    const std::string audio = (game.Root() / "audio.raw").string();
    // Under the fixed clock: the audio written is what the frames' time holds, however loaded
    // the machine.
    testing_support::RunOptions run;
    run.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio};
    const ScriptedRun result = game.Run("0 log demo: start\n2500ms close\n", run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.LogHas("KelSound_LoadSfx(sfx\\sound001.apc) : OK")) << result.log;
    if (!std::filesystem::exists(audio)) GTEST_SKIP() << "SDL has no disk audio driver here";

    std::ifstream in(audio, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> mono;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        std::int16_t left = 0, right = 0;
        std::memcpy(&left, &bytes[at], 2);
        std::memcpy(&right, &bytes[at + 2], 2);
        mono.push_back((left + right) / 2.0);
    }
    ASSERT_GT(mono.size(), 22050u) << "at least a second of audio";

    // Far from every tone of the demo: what leaks there is the floor. Each note heard stands far
    // above it; music 2's notes stay far below the weakest note heard.
    const double floor = std::max({Power(mono, 1000.0), Power(mono, 700.0), 1e-3});
    double weakest = 1e300;
    for (const auto& [what, hertz] :
         {std::pair{"music 1", tools::DemoMusicHertz(1)}, std::pair{"the chime", tools::DemoChimeHertz()}})
        for (const double note : hertz) {
            const double power = Power(mono, note);
            EXPECT_GT(power, 1000.0 * floor) << what << " at " << note << " Hz";
            weakest = std::min(weakest, power);
        }
    for (const double note : tools::DemoMusicHertz(2))
        EXPECT_LT(Power(mono, note), weakest / 1000.0) << "music 2 at " << note << " Hz";
}

// Under the fixed clock the audio follows the frames, not the machine: two runs of a script
// write the same bytes, as much audio as the clock moved, with the first chapter's music in it.
TEST(GameSound, UnderTheFixedClockTheAudioIsTheSameEveryRun) {
    tools::DemoTreeOptions options;
    options.sounds = true;
    ScriptedGame game(options);
    std::vector<std::vector<char>> runs;
    for (int run = 0; run < 2; ++run) {
        const std::string audio = (game.Root() / ("fixed" + std::to_string(run) + ".raw")).string();
        testing_support::RunOptions fixed;
        fixed.stepMs = 20;
        fixed.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio};
        const ScriptedRun result = game.Run("0 log demo: start\n60 close\n", fixed);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::ifstream in(audio, std::ios::binary);
        ASSERT_TRUE(in) << "the audio file was written";
        runs.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(runs[0], runs[1]);
    // 60 passes of 20 ms, less what passed before the first sound started the output.
    const std::size_t frames = runs[0].size() / 4;
    EXPECT_GT(frames, 22050u * 9 / 10);
    EXPECT_LE(frames, 22050u * 61 * 20 / 1000);
    std::vector<double> mono;
    for (std::size_t at = 0; at + 4 <= runs[0].size(); at += 4) {
        std::int16_t left = 0, right = 0;
        std::memcpy(&left, &runs[0][at], 2);
        std::memcpy(&right, &runs[0][at + 2], 2);
        mono.push_back((left + right) / 2.0);
    }
    const double floor = std::max({Power(mono, 1000.0), Power(mono, 700.0), 1e-3});
    for (const double note : tools::DemoMusicHertz(1))
        EXPECT_GT(Power(mono, note), 1000.0 * floor) << note << " Hz";
}

TEST(GameSound, WithoutADeviceOneLineAndSilence) {
    tools::DemoTreeOptions options;
    options.sounds = true;
    ScriptedGame game(options);
    testing_support::RunOptions run;
    run.environment = {"KELMORA_SOUND_DEVICE=none"};
    const ScriptedRun result = game.Run("0 log demo: start\n20 close\n", run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(CountLines(result, "void KelSound_MainInit(): pas de device son."), 1);
    EXPECT_EQ(CountLines(result, "KelSound"), 1) << result.log;
    EXPECT_TRUE(result.LogHas("demo: start"));
}

} // namespace
