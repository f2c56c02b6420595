// The voiced puzzles end to end: the game started in the star room or the market of the demo
// tree, driven by the mouse only: a constellation completed by clicks on its stars, and the
// stone taken from the inventory and used on the market's stone zone under the guard's eyes.
#include "tests/e2e/puzzle_start.h"

#include "media/sound/apc_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using puzzle_runs::Count;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

// The world file entered at a view, the key and the market's stone in the bag, after the
// commands given.
void StartIn(const ScriptedGame& p_Game, const std::string& p_Wam, int p_Vue,
             std::vector<std::string> p_Sets = {}) {
    p_Sets.insert(p_Sets.end(), {"(SACADOS=CLE)", "(SACADOS=MMA_PIERRE)"});
    puzzle_runs::StartIn(p_Game, p_Wam, p_Vue, p_Sets);
}

TEST(ToldEndToEnd, TheStarRoomTellsItsTipsAndAConstellationCompletesByClicks) {
    ScriptedGame game;
    StartIn(game, "pmagi.wam", 10);
    // The room is entered facing star 0; star n stands 2 pi / 43 further right each, about 73
    // pixels of motion. Constellation 1 is stars 9 to 14.
    // A new game from the start page enters the view at pass 5.
    std::string script = tools::DemoStartGameLines(640, 2) + "11 expect-mode 3\n13 move-by 657 0\n";
    int pass = 21;
    for (int star = 9; star <= 14; ++star) {
        script += std::to_string(pass) + " click left\n";
        script += std::to_string(pass + 1) + " move-by 73 0\n";
        pass += 8;
    }
    script += std::to_string(pass + 30) + " log test: done\n" + std::to_string(pass + 31) + " close\n";
    testing_support::RunOptions fixed;
    fixed.stepMs = 100;
    fixed.timeoutSeconds = 110;
    const ScriptedRun run = game.Run(script, fixed);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_EQ(Count(run, "Tip Salle Etoile #1..."), 1) << run.log;
    EXPECT_EQ(Count(run, "Fin Tip Salle Etoile"), 1) << run.log;
    for (int star = 9; star <= 14; ++star)
        EXPECT_EQ(Count(run, "Sélection de l'étoile " + std::to_string(star)), 1) << run.log;
    EXPECT_EQ(Count(run, "Constellation 1 Complétée"), 1) << run.log;
    // The blink's end plays the completion sound (the tree is written without sounds here).
    EXPECT_TRUE(run.LogHas("sfx\\sound804.apc")) << run.log;
}

TEST(ToldEndToEnd, TheStoneUsedOnTheMarketsStoneZoneRunsItsSequenceAndTheGuardReacts) {
    ScriptedGame game;
    StartIn(game, "mmarchd.wam", 5);
    // The bag holds the key and the stone: the stone's slot is the second of the strip. The
    // stone zone lies ahead, a quarter turn left of the entry heading.
    const std::string script = tools::DemoStartGameLines(640, 2) +
                               "11 expect-mode 3\n"
                               "13 move-by -785 0\n"
                               "25 click right\n"
                               "27 expect-mode 7\n"
                               "27 move-by -200 200\n"
                               "31 click left\n"
                               "33 expect-mode 3\n"
                               "35 click left\n"
                               "36 log test: thrown\n"
                               "95 log test: done\n96 close\n";
    testing_support::RunOptions fixed;
    fixed.stepMs = 100;
    fixed.timeoutSeconds = 110;
    const ScriptedRun run = game.Run(script, fixed);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_EQ(Count(run, "(SacADos=NOT_MMA_PIERRE)"), 1) << run.log;
    EXPECT_EQ(Count(run, "(AngleWarpXNow=590)"), 1) << run.log;
    EXPECT_GE(Count(run, "(playcutanimp=MMA_GARDE,3)"), 1) << run.log;
    EXPECT_GE(Count(run, "(playcutanimp=MMA_GARDE,4)"), 1) << run.log;
}

// The places of the guard's subtitle colour in the bottom rows of a shot, where the voice lines
// are printed: two shots showing the same line give the same places.
std::vector<int> GuardLinePixels(const testing_support::Capture& p_Shot) {
    constexpr int Red = 255, Green = 100, Blue = 100, Tolerance = 24;
    std::vector<int> places;
    for (int y = p_Shot.height - 50; y < p_Shot.height; ++y)
        for (int x = 0; x < p_Shot.width; ++x) {
            const std::uint32_t pixel = p_Shot.At(x, y);
            if (std::abs(static_cast<int>(pixel >> 16 & 0xFF) - Red) <= Tolerance &&
                std::abs(static_cast<int>(pixel >> 8 & 0xFF) - Green) <= Tolerance &&
                std::abs(static_cast<int>(pixel & 0xFF) - Blue) <= Tolerance)
                places.push_back(y * p_Shot.width + x);
        }
    return places;
}

// The guard's lines after the stone, while the player stands still: each leaves the screen when
// its voice ends. A still view's passes only patch the cursor, so a line drawn at presentation
// that the display took for part of the view stayed on screen for good.
TEST(ToldEndToEnd, TheGuardsLinesLeaveTheScreenWhenTheirVoiceEnds) {
    ScriptedGame game;
    StartIn(game, "mmarchd.wam", 5);
    const std::string voice = game.Read("Datas/loc/voix/fra/hoggar/vgarde.apc");
    ASSERT_GE(voice.size(), ApcHeaderSize);
    const ApcHeader header = ApcReadHeader(reinterpret_cast<const std::uint8_t*>(voice.data()));
    ASSERT_GT(header.rate, 0u);
    const double voiceSeconds = static_cast<double>(header.frames) / header.rate;
    // The stone used on its zone (as above), then a shot every other pass of 100 ms.
    constexpr int FirstShot = 40, LastShot = 160, ShotEvery = 2;
    std::string script = tools::DemoStartGameLines(640, 2) +
                         "11 expect-mode 3\n13 move-by -785 0\n25 click right\n27 expect-mode 7\n"
                         "27 move-by -200 200\n31 click left\n33 expect-mode 3\n35 click left\n";
    for (int pass = FirstShot; pass <= LastShot; pass += ShotEvery)
        script += std::to_string(pass) + " shot s" + std::to_string(pass) + "\n";
    script += std::to_string(LastShot + 1) + " close\n";
    testing_support::RunOptions fixed;
    fixed.stepMs = 100;
    fixed.timeoutSeconds = 110;
    fixed.keepShotFiles = false;
    const ScriptedRun run = game.Run(script, fixed);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    ASSERT_GE(Count(run, "(playcutanimp=MMA_GARDE,3)"), 1) << run.log;

    // The longest stretch of shots showing one line unchanged, and the shots showing a line.
    int shown = 0, longest = 0, stretch = 0;
    std::vector<int> before;
    for (int pass = FirstShot; pass <= LastShot; pass += ShotEvery) {
        const std::vector<int> line = GuardLinePixels(run.shots.at("s" + std::to_string(pass)));
        shown += !line.empty();
        stretch = line.empty() ? 0 : line == before ? stretch + 1 : 1;
        longest = std::max(longest, stretch);
        before = line;
    }
    EXPECT_GT(shown, 0) << "no line of the guard's was shown";
    // A stretch of n shots lasts at least (n - 1) shot periods.
    EXPECT_LE((longest - 1) * ShotEvery * 0.1, voiceSeconds)
        << longest << " shots in a row show one line; its voice lasts " << voiceSeconds << " s";
}

TEST(ToldEndToEnd, TheHubSetsItsBubblesForAPlayerFromHoggarAndLeadsToRhea) {
    ScriptedGame game;
    StartIn(game, "interdim.wam", 1, {"(FLAG890=1)", "(FLAG891=1)", "(FLAG892=1)"});
    // The view is entered facing the link to Rhea's first view.
    const std::string script =
        tools::DemoStartGameLines(640, 2) + "11 expect-mode 3\n15 click left\n45 log test: done\n46 close\n";
    testing_support::RunOptions fixed;
    fixed.stepMs = 100;
    fixed.timeoutSeconds = 110;
    const ScriptedRun run = game.Run(script, fixed);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_EQ(Count(run, "PuzzleInterdim_Init : 1er Warp de interdim.wam"), 1) << run.log;
    EXPECT_EQ(Count(run, "(KillSuj,INT_DAUPHIN,"), 13) << run.log;
    EXPECT_EQ(Count(run, "(EnableSuj,INT_DAUPHIN,"), 0) << run.log;
    for (const char* bubble :
         {"INT_BULLESFLOUES", "INT_BULLEF3FIN", "INT_BULLENETCOMPLEXE", "INT_BULLENETCOULOIR"})
        EXPECT_EQ(Count(run, std::string("(ShowObjet=") + bubble + ")"), 1) << bubble;
    EXPECT_EQ(Count(run, "Init Puzzle Rh"), 1) << run.log;
    EXPECT_EQ(Count(run, "** Reset Puzzle Rh"), 1) << run.log;
    EXPECT_EQ(Count(run, "(EnableSuj,INT_VIEILLE,"), 6) << run.log;
    EXPECT_EQ(Count(run, "(Dial=242)"), 1) << run.log;
}

} // namespace
