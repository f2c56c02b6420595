// The warp view end to end: after the intro the game shows view 1 of the demo world; the mouse
// turns the view, clicks on view zones walk from view to view with their transitions, the
// chapter reacts, the centre shows the painted faces where the camera looks, and the audio holds
// the view's ambient sound.
#include "tests/support/scripted_game.h"
#include "tools/writers/panorama_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using testing_support::Capture;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;
using testing_support::TonePower;

namespace {

constexpr int CentreX = 320, CentreY = 240; // the 640 x 480 window of these runs

// The log lines in that order (each after the one before).
::testing::AssertionResult InOrder(const ScriptedRun& p_Run, std::initializer_list<std::string> p_Lines) {
    std::size_t at = 0;
    for (const std::string& line : p_Lines) {
        const std::size_t found = p_Run.FindLine(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << line << "\" not found in order in:\n"
                                                 << p_Run.log;
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

int Count(const ScriptedRun& p_Run, const std::string& p_Fragment) {
    return static_cast<int>(
        std::count_if(p_Run.logLines.begin(), p_Run.logLines.end(),
                      [&](const std::string& line) { return line.find(p_Fragment) != std::string::npos; }));
}

// The face the game reads for a view's TGA panorama, as 0x00RRGGBB.
Capture Face(const ScriptedGame& p_Game, const std::string& p_View, const char* p_Suffix) {
    const auto path =
        p_Game.Root() / "Datas" / "warp" / "Warp512" / "hoggar" / tools::PanoramaTgaName(p_View, p_Suffix);
    const auto face = testing_support::ReadCapture(path);
    EXPECT_TRUE(face.has_value()) << path;
    return face.value_or(Capture{});
}

// The camera model: looking straight at the middle of a face, the pixel beside the centre
// cross shows a texel within a few of the face's middle (the cross itself covers the centre).
::testing::AssertionResult ShowsFaceMiddle(const Capture& p_Shot, const Capture& p_Face) {
    const std::uint32_t pixel = p_Shot.At(CentreX + 1, CentreY + 1);
    const auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 6)
                return false;
        return true;
    };
    for (int y = p_Face.height / 2 - 4; y <= p_Face.height / 2 + 5; ++y)
        for (int x = p_Face.width / 2 - 4; x <= p_Face.width / 2 + 5; ++x)
            if (near(pixel, p_Face.At(x, y))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::hex << "pixel " << pixel << " is no texel near the face's middle "
           << p_Face.At(p_Face.width / 2, p_Face.height / 2);
}

TEST(WarpExploration, TheMouseTurnsTheViewAndClicksWalkBetweenTheViews) {
    tools::DemoTreeOptions options;
    options.panoramas = true;
    options.panoramaNames = {"vue02.jp6", "vue03.tga"}; // view 1's HNM faces are placeholders here
    ScriptedGame game(options);
    // 640 x 480 keeps the frames cheap. 40 ms passes: one turning tick each; a turn has settled
    // to a fraction of a texel 30 ticks after its motion. -785 pixels of motion turn the view a
    // quarter left.
    game.SetWindowSize(640, 480);
    // A new game from the start page; 40 ms passes: the click holds the button for one.
    const std::string script = tools::DemoStartGameLines(640, 2) +
                               "12 expect-mode 3\n12 shot view1\n"
                               "14 move-by -785 0\n" // view 1: towards the zone to view 2
                               "34 click left\n35 log test: clicked\n"
                               "41 shot view2\n"
                               "43 move-by 785 0\n" // view 2: towards the zone to view 3
                               "63 click left\n"
                               "83 shot view3\n"
                               "85 move-by -785 0\n" // view 3: the zone to view 4
                               "115 shot view3-ahead\n"
                               "117 move-by -785 0\n" // view 3: back to view 2
                               "137 click left\n"
                               "149 move-by -650 0\n"             // view 2: near the zone to view 1
                               "169 click left\n171 click left\n" // a double click
                               "191 log test: done\n192 close\n";
    testing_support::RunOptions fixed;
    fixed.stepMs = 40;
    fixed.timeoutSeconds = 100;
    const ScriptedRun run = game.Run(script, fixed);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    EXPECT_TRUE(
        InOrder(run, {"------- Warp vue01.hnm ------- chapter 600 --", "test: clicked",
                      "------- Warp vue02.jp6 ------- chapter 600 --", "Next vue : Dest existante",
                      "   --> HnmTraj : hnmtraj\\HNM640\\hoggar\\traj0102.hnm",
                      "interp: SET/set(STARTMUSIK=2)", "------- Warp vue03.tga ------- chapter 600 --",
                      "------- Warp vue02.jp6 ------- chapter 600 --",
                      "------- Warp vue01.hnm ------- chapter 600 --", "test: done", "Exiting Kelmora 3."}));
    // The transition movies of views 1 to 2 and 2 to 3 (a destination without a movie); view 3
    // has no destination to view 2, and the double click skipped the way of view 2 to view 1.
    EXPECT_EQ(Count(run, "Next vue : Dest existante"), 2);
    EXPECT_EQ(Count(run, "HnmTraj"), 2);

    ASSERT_EQ(run.shots.size(), 4u);
    // View 3 is entered facing its arrival heading 0 (+x: the right face), with no zone under
    // the centre: a white cross.
    const Capture& view3 = run.shots.at("view3");
    EXPECT_TRUE(ShowsFaceMiddle(view3, Face(game, "vue03.tga", "rt")));
    EXPECT_EQ(view3.At(CentreX, CentreY), 0xFFFFFFu);
    EXPECT_EQ(view3.At(CentreX, CentreY - 2), 0xFFFFFFu);
    // A quarter turn left looks at the front face, over the zone to view 4: a blue cross.
    const Capture& ahead = run.shots.at("view3-ahead");
    EXPECT_TRUE(ShowsFaceMiddle(ahead, Face(game, "vue03.tga", "ft")));
    EXPECT_EQ(ahead.At(CentreX, CentreY), 0x0000FFu);
    EXPECT_EQ(ahead.At(CentreX + 2, CentreY), 0x0000FFu);
    EXPECT_NE(ahead.At(CentreX + 3, CentreY), 0x0000FFu);
}

// View 4, ahead of view 3, shows its painted panorama: the walk there from view 1 draws none of
// the front face's placeholder blue where the guard waits, and from its arrival to the shot
// the log holds no error line.
TEST(WarpExploration, ViewFourShowsItsPaintedPanoramaAndLogsNoError) {
    tools::DemoTreeOptions options;
    options.panoramas = true;
    options.panoramaNames = {"vue04.hnm"};
    ScriptedGame game(options);
    game.SetWindowSize(640, 480);
    const std::string script = tools::DemoStartGameLines(640, 2) +
                               "12 expect-mode 3\n"
                               "14 move-by -785 0\n34 click left\n"  // view 2
                               "43 move-by 785 0\n63 click left\n"   // view 3
                               "85 move-by -785 0\n115 click left\n" // view 4
                               "124 shot view4\n124 log test: view 4 shot\n125 close\n";
    testing_support::RunOptions fixed;
    fixed.stepMs = 40;
    fixed.timeoutSeconds = 100;
    const ScriptedRun run = game.Run(script, fixed);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(InOrder(run, {"------- Warp vue04.hnm ------- chapter 600 --", "test: view 4 shot"}));
    const std::size_t arrived = run.FindLine("------- Warp vue04.hnm");
    const std::size_t shot = run.FindLine("test: view 4 shot", arrived);
    // The guard's dialogue starts in view 4; this tree leaves its clips out (a tree of its own
    // with them would be written in the test's time), which the game rightly tells.
    for (std::size_t line = arrived; line < shot; ++line)
        if (run.logLines[line].find("CDialogue : le film ") == std::string::npos) {
            EXPECT_EQ(run.logLines[line].find("<<< erreur"), std::string::npos) << run.logLines[line];
        }
    // The placeholder colour of the front face, which view 4 is entered facing.
    int placeholder = 0;
    const Capture& view4 = run.shots.at("view4");
    for (int y = 0; y < view4.height; ++y)
        for (int x = 0; x < view4.width; ++x)
            placeholder += view4.At(x, y) == 0x000080u;
    EXPECT_LT(placeholder, view4.width * view4.height / 100);
}

TEST(WarpExploration, TheCapturedAudioHoldsTheViewsAmbientSound) {
    tools::DemoTreeOptions options;
    options.sounds = true;
    ScriptedGame game(options);
    const std::string audio = (game.Root() / "audio.raw").string();
    testing_support::RunOptions run;
    run.stepMs = 0; // the real clock, which the disk driver's output keeps pace with
    run.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio};
    // Three seconds of the view once its wind is loaded, however long the start took.
    const ScriptedRun result = game.Run(tools::DemoStartGameLines(800, 2) +
                                            "0 wait 60000ms log KelSound_LoadSfx(sfx\\vent1.apc) : OK\n"
                                            "+3000ms close\n",
                                        run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.LogHas("------- Warp vue01.hnm ------- chapter 600 --")) << result.log;
    EXPECT_TRUE(result.LogHas("KelSound_LoadSfx(sfx\\vent1.apc) : OK")) << result.log;
    if (!std::filesystem::exists(audio)) GTEST_SKIP() << "SDL has no disk audio driver here";

    const std::vector<double> mono = testing_support::ReadDiskAudio(audio);
    ASSERT_GT(mono.size(), 22050u) << "at least a second of audio";
    // View 1's wind plays one of its two files at a time, started again whenever it ends; the
    // birds of view 2 are not heard.
    const double floor = std::max({TonePower(mono, 1000.0), TonePower(mono, 760.0), 1e-3});
    const double wind = TonePower(mono, tools::DemoAmbientHertz("vent1.apc")) +
                        TonePower(mono, tools::DemoAmbientHertz("vent2.apc"));
    EXPECT_GT(wind, 1000.0 * floor);
    EXPECT_LT(TonePower(mono, tools::DemoAmbientHertz("oiseaux.apc")), wind / 1000.0);
}

} // namespace
