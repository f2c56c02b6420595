// Alt+Enter in a 16-bit game end to end: a window and a full screen both draw in the 16 bits
// chosen. Every shot of a 16-bit game is the view a 32-bit game shows at the same pass, within
// the 16-bit rounding, in a window as in full screen.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_dialogue.h"
#include "tools/demo/demo_menus.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <future>
#include <map>
#include <sstream>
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

ScriptedRun Play(const Game& p_Game, const std::string& p_Script, std::uint32_t p_StepMs = StepMs,
                 const tools::DemoTreeOptions& p_Tree = {}) {
    ScriptedGame game(p_Tree);
    game.Write("Datas/Kelmora3.cfg",
               tools::ConfigFileWriter()
                   .Set("Resolution", std::to_string(p_Game.width) + " " + std::to_string(p_Game.height))
                   .Set("PixelFormat", std::to_string(p_Game.bits) + "bits")
                   .Set("FullScreen", p_Game.fullScreen ? "true" : "false")
                   .Set("Langue", "fra")
                   .Set("SousTitre", "fra")
                   .Set("LogFile", "true")
                   .Text());
    testing_support::RunOptions options;
    options.stepMs = p_StepMs;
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

// Runs the 16-bit game and the 32-bit one side by side (each has its own tree and instance
// lock) and compares the named shots; the 32-bit game's own shots must show the view, not the
// start page, for the comparison to mean anything.
void ExpectSameViews(const Game& p_Game, const std::string& p_Script,
                     const std::vector<std::string>& p_Shots) {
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
    for (const std::string& expected : p_Shots) {
        const Capture& view = thirtyTwo.shots.at(expected);
        ASSERT_GT(Differing(view, start, 0), view.pixels.size() / 2) << expected << " shows no view";
        const auto shot = sixteen.shots.find(expected);
        if (shot == sixteen.shots.end()) {
            ADD_FAILURE() << "the 16-bit game took no shot " << expected;
            continue;
        }
        EXPECT_EQ(Differing(shot->second, view, SixteenBitRounding), 0u)
            << "pixels of the 16-bit game's shot " << expected << " unlike the 32-bit game's, at "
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
                    {"before", "switched", "back"});
}

TEST_P(FullScreenDepth, FullScreenToWindowAndBackShowsTheView) {
    const ScreenSize size = GetParam();
    ExpectSameViews({size.width, size.height, 16, true}, InGameScript(size.width),
                    {"before", "switched", "back"});
}

INSTANTIATE_TEST_SUITE_P(Sizes, FullScreenDepth,
                         ::testing::Values(ScreenSize{640, 480}, ScreenSize{800, 600}, ScreenSize{1024, 768}),
                         [](const ::testing::TestParamInfo<ScreenSize>& p_Info) {
                             return std::to_string(p_Info.param.width) + "x" +
                                    std::to_string(p_Info.param.height);
                         });

TEST(FullScreenDepthOnTheStartPage, SwitchThenNewGameShowsTheView) {
    ExpectSameViews({800, 600, 16, false}, StartPageScript(800), {"view"});
}

// The mouse onto a menu sprite of the demo at 800 x 600 at pass N, a click two passes later.
std::string ClickOn(int p_Pass, const std::string& p_Sprite) {
    const tools::SprPicture picture = tools::DemoMenuSprite(p_Sprite, 800).front();
    return std::to_string(p_Pass) + " move-by -4000 -4000\n" + std::to_string(p_Pass + 1) + " move-by " +
           std::to_string(picture.X + picture.Width / 2) + " " +
           std::to_string(picture.Y + picture.Height / 2) + "\n" + std::to_string(p_Pass + 2) +
           " click left\n";
}

// The options page's other depth chosen in a window, over view 1 (40 ms passes, as a player
// clicks): the game menu it returns to, the view, then Alt+Enter to full screen and back. Every
// shot is what a game started at the new depth shows at the same pass, within the 16-bit
// rounding; the same clicks in that game change nothing, its depth being the one chosen.
TEST(FullScreenDepthInTheOptions, ADepthChosenInAWindowIsTheDepthOfAGameStartedWithIt) {
    for (const int chosen : {16, 32}) {
        SCOPED_TRACE(std::to_string(chosen) + " bits chosen");
        const std::string script =
            "3 shot start\n" + tools::DemoStartGameLines(800, 4) +
            "16 key-down Escape\n17 key-up Escape\n19 expect-mode 6\n" + ClickOn(20, "bt_option") +
            ClickOn(38, chosen == 16 ? "bt_16bits" : "bt_32bits") + ClickOn(46, "bt_retour_option") +
            "62 shot menu\n" + ClickOn(64, "bt_retour") + "82 expect-mode 3\n86 shot view\n" + AltEnter(88) +
            "94 shot full\n" + AltEnter(96) + "102 shot window\n104 close\n";
        std::future<ScriptedRun> referenceRun = std::async(std::launch::async, [&] {
            return Play({800, 600, chosen, false}, script, 40);
        });
        const ScriptedRun changed = Play({800, 600, chosen == 16 ? 32 : 16, false}, script, 40);
        const ScriptedRun reference = referenceRun.get();
        ASSERT_EQ(reference.exitCode, 0) << reference.output << reference.log;
        EXPECT_EQ(changed.exitCode, 0) << changed.output;
        EXPECT_FALSE(changed.LogHas("expect-mode")) << changed.log;
        EXPECT_FALSE(changed.LogHas("pixel format obtenu")) << changed.log;
        // The screen opened in the depth chosen by the last switch, back into the window.
        std::string lastOpening;
        for (const std::string& line : changed.logLines)
            if (line.find("PixelFormat() rgba=") != std::string::npos) lastOpening = line;
        EXPECT_NE(lastOpening.find(chosen == 16 ? "rgba=5650" : "rgba=8880"), std::string::npos)
            << lastOpening;
        const Capture& start = reference.shots.at("start");
        for (const char* name : {"menu", "view", "full", "window"}) {
            const Capture& expected = reference.shots.at(name);
            ASSERT_GT(Differing(expected, start, 0), expected.pixels.size() / 2)
                << name << " shows the start page";
            const auto shot = changed.shots.find(name);
            ASSERT_NE(shot, changed.shots.end()) << name;
            EXPECT_EQ(Differing(shot->second, expected, SixteenBitRounding), 0u)
                << "pixels of the shot " << name << " unlike the game started at " << chosen << " bits";
        }
    }
}

// The demo's walk into the guard's dialogue (40 ms passes) with lines added before the first
// line of a later pass; its lines timed in milliseconds come first.
std::string DialogueWalkWith(const std::map<int, std::string>& p_Added) {
    std::istringstream walk(tools::DemoDialogueScriptText());
    std::string script, line;
    auto added = p_Added.begin();
    while (std::getline(walk, line)) {
        const bool passLine = !line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
                              line.find("ms ") == std::string::npos;
        for (; passLine && added != p_Added.end() && added->first < std::atoi(line.c_str()); ++added)
            script += added->second;
        script += line + "\n";
    }
    for (; added != p_Added.end(); ++added)
        script += added->second;
    return script;
}

// A 16-bit game started full screen, switched inside the transition movie from view 1 to view 2
// and four times inside the guard's dialogue (a line, the subjects), where the dialogue's own
// surface, its movie stream and the 3D head's textures are alive. Its pictures are those of the
// same game never switched, pixel for pixel: the switches change no depth.
TEST(FullScreenDepthInMoviesAndDialogues, SwitchesChangeNoPictureOfTheGame) {
    std::map<int, std::string> shots;
    std::map<int, std::string> switched;
    for (const int pass : {42, 200, 240, 280, 320}) {
        shots[pass + 3] = std::to_string(pass + 3) + " shot after" + std::to_string(pass) + "\n";
        switched[pass] = AltEnter(pass);
        switched[pass + 3] = shots[pass + 3];
    }
    tools::DemoTreeOptions tree;
    tree.sounds = tree.movies = tree.dialogueClips = true;
    const Game game{800, 600, 16, true};
    std::future<ScriptedRun> stillRun =
        std::async(std::launch::async, [&] { return Play(game, DialogueWalkWith(shots), 40, tree); });
    const ScriptedRun run = Play(game, DialogueWalkWith(switched), 40, tree);
    const ScriptedRun still = stillRun.get();
    ASSERT_EQ(still.exitCode, 0) << still.output << still.log;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(testing_support::LogInOrder(run, {"traj0102.hnm", "interp: SET/set(DIAL=1)",
                                                  "SpeakerName : gardien", "interp: SET/set(FLAG5=1)"}))
        << run.log;
    ASSERT_GE(still.shots.size(), 9u);
    for (const auto& [name, picture] : still.shots) {
        const auto shot = run.shots.find(name);
        ASSERT_NE(shot, run.shots.end()) << name;
        EXPECT_EQ(Differing(shot->second, picture, 0), 0u) << "pixels of the shot " << name << " changed";
    }
}

} // namespace
