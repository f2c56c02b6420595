// A still view in full screen end to end: what the screen shows (the presented frame the shots
// read back) while a new game stands in view 1, at each screen size, before and after the player
// leaves full screen and comes back with Alt+Enter, is pass for pass what a window shows.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <future>
#include <string>
#include <vector>

using testing_support::Capture;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

struct ScreenSize {
    int width, height;
};

// One pass every 250 ms of game time, each pass a shot: the frames between the shots would only
// be waited for.
constexpr int StepMs = 250;
constexpr int ShotEvery = 250 / StepMs; // passes
constexpr int Shots = 57;               // 14 s, both ends
constexpr int ViewShown = 14;           // the new game shows view 1 from about pass 12

// Standing as the game started, or after the player left full screen and came back.
enum class Stand { AsStarted, AfterTwoAltEnters };

struct Case {
    ScreenSize size;
    Stand stand;
};

std::string ShotName(int p_Shot) {
    return "still_" + std::to_string(p_Shot);
}

// A new game stands in view 1 for 14 s with a shot every 250 ms; after two Alt+Enter, the first
// as soon as the view shows, when p_Stand says so.
std::string StandingScript(int p_Width, Stand p_Stand) {
    std::string script = "4 shot start\n" + tools::DemoStartGameLines(p_Width, 4);
    int first = ViewShown;
    if (p_Stand == Stand::AfterTwoAltEnters) {
        for (int pass : {ViewShown, ViewShown + 8})
            script += std::to_string(pass) +
                      " key-down scancode-226\n+0 key-down Return\n+1 key-up Return\n" +
                      "+0 key-up scancode-226\n"; // the left Alt key
        first = ViewShown + 16;
    }
    for (int shot = 0; shot < Shots; ++shot)
        script += std::to_string(first + shot * ShotEvery) + " shot " + ShotName(shot) + "\n";
    script += std::to_string(first + Shots * ShotEvery) + " close\n";
    return script;
}

void Configure(const ScriptedGame& game, const ScreenSize& p_Size, bool p_FullScreen) {
    game.Write("Datas/Kelmora3.cfg",
               tools::ConfigFileWriter()
                   .Set("Resolution", std::to_string(p_Size.width) + " " + std::to_string(p_Size.height))
                   .Set("PixelFormat", "32bits")
                   .Set("FullScreen", p_FullScreen ? "true" : "false")
                   .Set("Langue", "fra")
                   .Set("SousTitre", "fra")
                   .Text());
}

ScriptedRun Play(const ScriptedGame& game, const Case& p_Case) {
    testing_support::RunOptions options;
    options.stepMs = StepMs;
    options.timeoutSeconds = 100;
    options.keepShotFiles = false; // the pictures are compared, not their files
    return game.Run(StandingScript(p_Case.size.width, p_Case.stand), options);
}

// How many pixels differ.
std::size_t Differing(const Capture& p_A, const Capture& p_B) {
    if (p_A.width != p_B.width || p_A.height != p_B.height) return p_A.pixels.size() + p_B.pixels.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i < p_A.pixels.size(); ++i)
        count += p_A.pixels[i] != p_B.pixels[i];
    return count;
}

class FullScreenStillView : public ::testing::TestWithParam<Case> {};

// The window's presentation blits its back buffer, which keeps the frame shown; full screen flips
// a chain of buffers, so the buffer drawn next holds an older frame (the start page, or the black
// of a chain just made). Every shot of the full-screen run equals the window's at that pass.
TEST_P(FullScreenStillView, EveryShotShowsTheViewAsTheWindowDoes) {
    const Case& c = GetParam();
    const ScreenSize size = c.size;
    ScriptedGame windowGame, fullScreenGame;
    Configure(windowGame, size, false);
    Configure(fullScreenGame, size, true);
    // Each run has its own tree and instance lock: they run side by side.
    std::future<ScriptedRun> windowRun = std::async(std::launch::async, [&] { return Play(windowGame, c); });
    const ScriptedRun fullScreen = Play(fullScreenGame, c);
    const ScriptedRun window = windowRun.get();
    ASSERT_EQ(window.exitCode, 0) << window.output << window.log;
    ASSERT_EQ(fullScreen.exitCode, 0) << fullScreen.output << fullScreen.log;

    const Capture& start = window.shots.at("start");
    ASSERT_EQ(start.width, size.width);
    ASSERT_EQ(start.height, size.height);
    int wrong = 0;
    std::string which;
    for (int shot = 0; shot < Shots; ++shot) {
        const Capture& view = window.shots.at(ShotName(shot));
        // The window's shot is the view: hardly a pixel of the start page is left in it.
        ASSERT_GT(Differing(view, start), view.pixels.size() / 2) << ShotName(shot);
        const std::size_t differing = Differing(fullScreen.shots.at(ShotName(shot)), view);
        if (differing != 0) {
            ++wrong;
            which += " " + std::to_string(shot) + " (" + std::to_string(differing) + " pixels)";
        }
    }
    EXPECT_EQ(wrong, 0) << (c.stand == Stand::AsStarted ? "standing" : "standing after two Alt+Enter")
                        << " at " << size.width << "x" << size.height
                        << ", shots unlike the window's:" << which;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const ScreenSize size : {ScreenSize{640, 480}, ScreenSize{800, 600}, ScreenSize{1024, 768}})
        for (const Stand stand : {Stand::AsStarted, Stand::AfterTwoAltEnters})
            cases.push_back({size, stand});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FullScreenStillView, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& p_Info) {
                             return std::to_string(p_Info.param.size.width) + "x" +
                                    std::to_string(p_Info.param.size.height) +
                                    (p_Info.param.stand == Stand::AsStarted ? "Standing"
                                                                            : "AfterTwoAltEnters");
                         });

} // namespace
