// The game's sound end to end: the demo's first chapter starts its music and rings the chime,
// and the audio the program writes through SDL's disk driver holds them.
#include "tests/support/output_file.h"
#include "tests/support/scripted_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

using testing_support::ScriptedGame;
using testing_support::ScriptedRun;
using testing_support::TonePower;

namespace {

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
    const ScriptedRun result =
        game.Run("0 log demo: start\n" + tools::DemoStartGameLines(800, 2) + "3500ms close\n", run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.LogHas("KelSound_LoadSfx(sfx\\sound001.apc) : OK")) << result.log;
    if (!std::filesystem::exists(audio)) GTEST_SKIP() << "SDL has no disk audio driver here";

    const std::vector<double> mono = testing_support::ReadDiskAudio(audio);
    ASSERT_GT(mono.size(), 22050u) << "at least a second of audio";

    // Far from every tone of the demo: what leaks there is the floor. Each note heard stands far
    // above it; music 2's notes stay far below the weakest note heard.
    const double floor = std::max({TonePower(mono, 1000.0), TonePower(mono, 700.0), 1e-3});
    double weakest = 1e300;
    for (const auto& [what, hertz] :
         {std::pair{"music 1", tools::DemoMusicHertz(1)}, std::pair{"the chime", tools::DemoChimeHertz()}})
        for (const double note : hertz) {
            const double power = TonePower(mono, note);
            EXPECT_GT(power, 1000.0 * floor) << what << " at " << note << " Hz";
            weakest = std::min(weakest, power);
        }
    // The game reaches its first view, where the guard's knock (short bursts at 180 Hz) spreads
    // over the notes near it.
    constexpr double GuardKnockHertz = 180.0;
    for (const double note : tools::DemoMusicHertz(2)) {
        if (std::abs(note - GuardKnockHertz) <= 60.0) continue;
        EXPECT_LT(TonePower(mono, note), weakest / 1000.0) << "music 2 at " << note << " Hz";
    }
}

// Under the fixed clock the audio follows the frames, not the machine: two runs of a script
// write the same bytes, as much audio as the clock moved, with the first chapter's music in it.
TEST(GameSound, UnderTheFixedClockTheAudioIsTheSameEveryRun) {
    tools::DemoTreeOptions options;
    options.sounds = true;
    ScriptedGame game(options);
    std::vector<std::string> runs;
    for (int run = 0; run < 2; ++run) {
        const std::string audio = (game.Root() / ("fixed" + std::to_string(run) + ".raw")).string();
        testing_support::RunOptions fixed;
        fixed.stepMs = 20;
        fixed.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio};
        const ScriptedRun result =
            game.Run("0 log demo: start\n" + tools::DemoStartGameLines(800, 2) + "70 close\n", fixed);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::optional<std::string> written = testing_support::ReadOutputFile(audio);
        ASSERT_TRUE(written) << "the audio file was written";
        runs.push_back(std::move(*written));
    }
    EXPECT_EQ(runs[0], runs[1]);
    // 70 passes of 20 ms, less what passed before the first sound started the output (the new game
    // starts at pass 4).
    const std::size_t frames = runs[0].size() / 4;
    EXPECT_GT(frames, 22050u * 9 / 10);
    EXPECT_LE(frames, 22050u * 71 * 20 / 1000);
    const std::vector<double> mono = testing_support::ReadDiskAudio(game.Root() / "fixed0.raw");
    const double floor = std::max({TonePower(mono, 1000.0), TonePower(mono, 700.0), 1e-3});
    for (const double note : tools::DemoMusicHertz(1))
        EXPECT_GT(TonePower(mono, note), 1000.0 * floor) << note << " Hz";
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
