// Alt+Enter in a 16-bit game end to end: a window keeps the desktop's 32 bits while full screen
// takes the 16 chosen, so each switch changes the depth of everything drawn. Every shot of a
// 16-bit game is the view a 32-bit game shows at the same pass: the same pixels where the screen
// is a window, the same picture within the 16-bit rounding where it is full screen.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <vector>

using testing_support::Capture;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

// One pass every 250 ms of game time: the shots fall on passes, the frames between them are
// only waited for.
constexpr int StepMs = 250;
// A colour channel of 5 or 6 bits, sampled from faces of that depth and rounded again on the
// screen, lies this far at most from the 32-bit picture's.
constexpr int SixteenBitRounding = 15;

std::string AltEnter(int p_Pass) {
    return std::to_string(p_Pass) + " key-down scancode-226\n+0 key-down Return\n+1 key-up Return\n" +
           "+0 key-up scancode-226\n"; // the left Alt key
}

// A new game in view 1, a shot; Alt+Enter, a shot; Alt+Enter, a shot.
std::string InGameScript(int p_Width) {
    return "4 shot start\n" + tools::DemoStartGameLines(p_Width, 4) + "14 shot before\n" + AltEnter(20) +
           "30 shot switched\n" + AltEnter(40) + "50 shot back\n52 close\n";
}

// Alt+Enter on the start page, then a new game in view 1, a shot.
std::string StartPageScript(int p_Width) {
    return "3 shot start\n" + AltEnter(4) + tools::DemoStartGameLines(p_Width, 10) +
           "22 shot view\n24 close\n";
}

struct Game {
    int width, height;
    int bits;
    bool fullScreen;
};

ScriptedRun Play(const Game& p_Game, const std::string& p_Script) {
    ScriptedGame game;
    game.Write("Datas/Kelmora3.cfg",
               tools::ConfigFileWriter()
                   .Set("Resolution", std::to_string(p_Game.width) + " " + std::to_string(p_Game.height))
                   .Set("PixelFormat", std::to_string(p_Game.bits) + "bits")
                   .Set("FullScreen", p_Game.fullScreen ? "true" : "false")
                   .Set("Langue", "fra")
                   .Set("SousTitre", "fra")
                   .Text());
    testing_support::RunOptions options;
    options.stepMs = StepMs;
    options.timeoutSeconds = 100;
    options.keepShotFiles = false; // the pictures are compared, not their files
    return game.Run(p_Script, options);
}

// How many pixels have a channel further than the tolerance from the reference's; every pixel
// when the sizes differ.
std::size_t Differing(const Capture& p_Shot, const Capture& p_Reference, int p_Tolerance) {
    if (p_Shot.width != p_Reference.width || p_Shot.height != p_Reference.height)
        return p_Reference.pixels.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i < p_Shot.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((p_Shot.pixels[i] >> shift) & 0xFF) -
                         static_cast<int>((p_Reference.pixels[i] >> shift) & 0xFF)) > p_Tolerance) {
                ++count;
                break;
            }
    return count;
}

struct Expected {
    const char* shot;
    bool sixteenBitScreen; // the screen is 16 bits at that shot
};

// Runs the 16-bit game and the 32-bit one side by side (each has its own tree and instance
// lock) and compares the named shots; the 32-bit game's own shots must show the view, not the
// start page, for the comparison to mean anything.
void ExpectSameViews(const Game& p_Game, const std::string& p_Script, const std::vector<Expected>& p_Shots) {
    Game reference = p_Game;
    reference.bits = 32;
    std::future<ScriptedRun> referenceRun =
        std::async(std::launch::async, [&] { return Play(reference, p_Script); });
    const ScriptedRun sixteen = Play(p_Game, p_Script);
    const ScriptedRun thirtyTwo = referenceRun.get();
    ASSERT_EQ(thirtyTwo.exitCode, 0) << thirtyTwo.output << thirtyTwo.log;
    EXPECT_EQ(sixteen.exitCode, 0) << sixteen.output;
    const Capture& start = thirtyTwo.shots.at("start");
    ASSERT_EQ(start.width, p_Game.width);
    ASSERT_EQ(start.height, p_Game.height);
    for (const Expected& expected : p_Shots) {
        const Capture& view = thirtyTwo.shots.at(expected.shot);
        ASSERT_GT(Differing(view, start, 0), view.pixels.size() / 2) << expected.shot << " shows no view";
        const auto shot = sixteen.shots.find(expected.shot);
        if (shot == sixteen.shots.end()) {
            ADD_FAILURE() << "the 16-bit game took no shot " << expected.shot;
            continue;
        }
        EXPECT_EQ(Differing(shot->second, view, expected.sixteenBitScreen ? SixteenBitRounding : 0), 0u)
            << "pixels of the 16-bit game's shot " << expected.shot << " unlike the 32-bit game's, at "
            << p_Game.width << "x" << p_Game.height;
    }
}

struct ScreenSize {
    int width, height;
};

class FullScreenDepth : public ::testing::TestWithParam<ScreenSize> {};

TEST_P(FullScreenDepth, WindowToFullScreenAndBackShowsTheView) {
    const ScreenSize size = GetParam();
    ExpectSameViews({size.width, size.height, 16, false}, InGameScript(size.width),
                    {{"before", false}, {"switched", true}, {"back", false}});
}

TEST_P(FullScreenDepth, FullScreenToWindowAndBackShowsTheView) {
    const ScreenSize size = GetParam();
    ExpectSameViews({size.width, size.height, 16, true}, InGameScript(size.width),
                    {{"before", true}, {"switched", false}, {"back", true}});
}

INSTANTIATE_TEST_SUITE_P(Sizes, FullScreenDepth,
                         ::testing::Values(ScreenSize{640, 480}, ScreenSize{800, 600}, ScreenSize{1024, 768}),
                         [](const ::testing::TestParamInfo<ScreenSize>& p_Info) {
                             return std::to_string(p_Info.param.width) + "x" +
                                    std::to_string(p_Info.param.height);
                         });

TEST(FullScreenDepthOnTheStartPage, SwitchThenNewGameShowsTheView) {
    ExpectSameViews({800, 600, 16, false}, StartPageScript(800), {{"view", true}});
}

} // namespace
