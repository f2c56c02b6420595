// The intro end to end: the game opens on its intro movie, shown 4:3 between black bands in the
// window and heard, then shows the start page; Escape ends the intro early without opening
// anything else; without a sound device the intro plays silently.
#include "tests/support/scripted_game.h"
#include "tests/support/tone.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/hnm_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using testing_support::Capture;
using testing_support::LogInOrder;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;
using testing_support::ShowsMenuSprite;
using testing_support::TonePower;

namespace {

// The intro at 15 frames a second: three seconds of red, then of green, then of blue.
const std::uint32_t IntroColours[] = {0xD02020, 0x20C040, 0x2040D0};
constexpr int IntroFramesPerColour = 45;

const std::string& IntroMovie() {
    static const std::string movie = [] {
        std::vector<HnmMovieFrame> frames;
        for (const std::uint32_t colour : IntroColours)
            for (int i = 0; i < IntroFramesPerColour; ++i)
                frames.push_back({std::vector<std::uint32_t>(640 * 360, colour), {}});
        const std::vector<std::uint8_t> bytes = HnmEncodeMovie(640, 360, 13, frames);
        return std::string(bytes.begin(), bytes.end());
    }();
    return movie;
}

bool Near(std::uint32_t p_Pixel, std::uint32_t p_Colour) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(p_Pixel >> shift & 0xFF) - static_cast<int>(p_Colour >> shift & 0xFF)) >
            12)
            return false;
    return true;
}

// The intro colour the shot shows in the middle of its picture, -1 for none. The window is
// 800 x 600: the movie's 640 x 360 within the 640 x 480 screen fills rows 75 to 524.
int IntroColourOf(const Capture& p_Shot) {
    for (int i = 0; i < 3; ++i)
        if (Near(p_Shot.At(400, 300), IntroColours[i]) && Near(p_Shot.At(5, 80), IntroColours[i]) &&
            Near(p_Shot.At(794, 519), IntroColours[i]))
            return i;
    return -1;
}

bool BandsBlack(const Capture& p_Shot) {
    for (int y : {0, 40, 70, 530, 560, 599})
        for (int x : {0, 400, 799})
            if (p_Shot.At(x, y) != 0) return false;
    return true;
}

ScriptedGame& GameWithIntro() {
    static ScriptedGame game;
    static const bool written = (game.Write("Datas/hnm/intro.hnm", IntroMovie()), true);
    (void)written;
    return game;
}

TEST(Intro, PlaysItsColoursInTurnBetweenBandsThenTheStartPage) {
    // On the real clock, which the player keeps pace with: shots every 750 ms from the intro's
    // start to its end, its colours in order (the shot at a change of colour or after the end
    // shows none). The checks after it count frame passes, which stand still while a movie plays.
    constexpr int Shots = 12;
    std::string script = "0 log demo: start\n0 wait 60000ms log KelHnm_Start()\n";
    for (int shot = 1; shot <= Shots; ++shot)
        script += "+750ms shot s" + std::to_string(shot) + "\n";
    script += "0 wait 60000ms log Fin de la cinématique\n3 expect-mode 6\n3 log demo: menus\n4 close\n";
    testing_support::RunOptions options;
    options.stepMs = 0;
    options.timeoutSeconds = 90;
    const ScriptedRun run = GameWithIntro().Run(script, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.LogHas("KelHnm_Start() : hnm hnm\\intro.hnm à 15 fps.")) << run.log;
    const std::size_t end = run.FindLine("Fin de la cinématique");
    ASSERT_NE(end, std::string::npos) << run.log;
    EXPECT_NE(run.FindLine("demo: menus", end), std::string::npos);
    EXPECT_FALSE(run.LogHas("interrompue"));
    int last = -1;
    bool seen[3] = {};
    for (int number = 1; number <= Shots; ++number) {
        SCOPED_TRACE(number);
        const auto shot = run.shots.find("s" + std::to_string(number));
        ASSERT_NE(shot, run.shots.end());
        ASSERT_EQ(shot->second.width, 800);
        const int colour = IntroColourOf(shot->second);
        if (colour < 0) continue; // before the intro, at a colour change, or after it
        EXPECT_TRUE(BandsBlack(shot->second));
        EXPECT_GE(colour, last) << "colours in order";
        last = colour;
        seen[colour] = true;
    }
    EXPECT_GE(seen[0] + seen[1] + seen[2], 2);
    EXPECT_TRUE(seen[2]) << "its last colour";
}

TEST(Intro, EscapeEndsItEarlyAndOpensNothingElse) {
    // On the fixed clock the intro starts at once: Escape comes while it plays. The key reaches
    // the keyboard handler too once the intro is over, which lets it go: the start page stays
    // instead of giving way to the game menu.
    const ScriptedRun run = GameWithIntro().Run("0 log demo: start\n"
                                                "1000ms key-down Escape\n"
                                                "1040ms key-up Escape\n"
                                                "3 expect-mode 6\n"
                                                "8 expect-mode 6\n"
                                                "8 shot menus\n"
                                                "8 log demo: menus\n"
                                                "9 close\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(LogInOrder(run, {"Cinématique interrompue par l'utilisateur",
                                 "KelHnm_Stop : Stop effectué avec succès", "demo: menus"}));
    EXPECT_TRUE(ShowsMenuSprite(run.shots.at("menus"), "bt_load1", 0));
}

TEST(Intro, WithoutTheMovieTheStartPageOpensAtOnce) {
    ScriptedGame game;
    const ScriptedRun run = game.Run("3 expect-mode 6\n4 close\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.LogHas("cinématique introuvable"));
    EXPECT_FALSE(run.LogHas("<<< erreur : expect-mode"));
}

// 64 random bytes (of a fixed seed) over the intro's header: its picture size and frame count are
// noise. The intro is skipped with a log line, at no more memory than a game without an intro
// takes, and the start page opens as it does without one.
TEST(Intro, ADamagedHeaderIsSkippedAndTheStartPageOpens) {
    std::string damaged = IntroMovie();
    std::mt19937 random(20261215);
    for (int i = 0; i < 64; ++i)
        damaged[static_cast<std::size_t>(i)] = static_cast<char>(random() & 0xFF);
    ScriptedGame game, without;
    game.Write("Datas/hnm/intro.hnm", damaged);
    const char* script = "3 expect-mode 6\n3 log demo: menus\n4 close\n";
    const ScriptedRun run = game.Run(script);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(LogInOrder(run, {"KelHnm_start(hnm\\intro.hnm): cinématique illisible", "demo: menus"}))
        << run.log;
    EXPECT_FALSE(run.LogHas("KelHnm_Start() : hnm")) << "nothing played";
    EXPECT_FALSE(run.LogHas("<<< erreur : expect-mode"));

    const ScriptedRun baseline = without.Run(script);
    ASSERT_EQ(baseline.exitCode, 0) << baseline.output;
    EXPECT_LE(run.peakKilobytes, baseline.peakKilobytes + 16 * 1024)
        << "damaged " << run.peakKilobytes << " kB, without an intro " << baseline.peakKilobytes << " kB";
}

// The demo's own intro, with its soundtrack.
tools::DemoTreeOptions WithMovies() {
    tools::DemoTreeOptions options;
    options.movies = true;
    return options;
}

TEST(IntroSound, ItsTonesInTheAudio) {
    ScriptedGame game(WithMovies());
    const std::string audio = (game.Root() / "audio.raw").string();
    testing_support::RunOptions run;
    run.stepMs = 0; // the real clock, which the disk driver's output keeps pace with
    run.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio};
    // Frame passes stand still while the intro plays: the run ends after it.
    const ScriptedRun result = game.Run("0 log demo: start\n3 expect-mode 6\n4 close\n", run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(LogInOrder(result, {"KelHnm_Start() : hnm hnm\\intro.hnm", "Fin de la cinématique"}));
    EXPECT_FALSE(result.LogHas("interrompue"));

    if (!std::filesystem::exists(audio)) GTEST_SKIP() << "SDL has no disk audio driver here";
    const std::vector<double> mono = testing_support::ReadDiskAudio(audio);
    ASSERT_GT(mono.size(), 22050u * (tools::DemoIntroSeconds - 1)) << "most of the intro";
    // The intro plays at 15 frames a second, its own rate: each tone at its own pitch, heard
    // and the strongest near it. Far from every tone: what leaks there is the floor.
    const double floor = std::max({TonePower(mono, 1000.0), TonePower(mono, 250.0), 1e-3});
    for (int second = 0; second < tools::DemoIntroSeconds; ++second) {
        const double want = tools::DemoIntroHertz(second);
        EXPECT_GT(TonePower(mono, want), 1000.0 * floor) << "second " << second << ", " << want << " Hz";
        EXPECT_NEAR(testing_support::PeakHertz(mono, 0, mono.size(), want) / want, 1.0, 0.005)
            << "second " << second << ", " << want << " Hz";
    }
}

TEST(IntroSound, WithoutASoundDeviceItStillPlaysSilently) {
    ScriptedGame game(WithMovies());
    testing_support::RunOptions run;
    run.environment = {"KELMORA_SOUND_DEVICE=none"};
    const ScriptedRun result =
        game.Run("0 log demo: start\n3 expect-mode 6\n3 log demo: menus\n4 close\n", run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(LogInOrder(result, {"pas de device son", "KelHnm_Start() : hnm hnm\\intro.hnm",
                                    "Fin de la cinématique", "demo: menus"}));
    EXPECT_FALSE(result.LogHas("Code d'erreur"));
}

} // namespace
