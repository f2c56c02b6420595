// The hunting world end to end: the game started in paleo.wam on the demo tree, driven by the
// mouse only: the wolves set against each other in the winning order, and the spear taken from
// the inventory and thrown at a running animal.
#include "tests/e2e/puzzle_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using puzzle_runs::Count;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

// The hunting world entered at a view with the spear and the spear-thrower; flag 700 reports the
// wolves solved.
void StartInPaleo(const ScriptedGame& p_Game, int p_Vue) {
    puzzle_runs::StartIn(p_Game, "paleo.wam", p_Vue, {"(SACADOS=CLE)", "(SACADOS=PAL_LANCE)", "(FLAG614=1)"},
                         {{"(FLAG105=1)", "(FLAG700=1)"}});
}

TEST(HuntEndToEnd, TheWolvesFightInTheWinningOrderUntilTheWhiteOneStands) {
    ScriptedGame game;
    StartInPaleo(game, 2);
    // About 500 pixels of motion turn the view by a radian to the left; the view is entered
    // facing right, and the wolves stand ahead a quarter of a radian apart, white on the right.
    // Passes of 0.4 s: a turn settles within 4; each fight takes two steps of 4 s.
    // A new game from the start page enters the view at pass 5.
    const std::string script = tools::DemoStartGameLines(640, 2) + "11 expect-mode 3\n"
                                                                   "13 move-by -660 0\n" // grey
                                                                   "17 click left\n"
                                                                   "18 move-by -125 0\n" // black
                                                                   "22 click left\n"
                                                                   "45 move-by -125 0\n" // brown
                                                                   "49 click left\n"
                                                                   "72 move-by 375 0\n" // white
                                                                   "76 click left\n"
                                                                   "99 move-by -500 0\n" // yellow
                                                                   "103 click left\n"
                                                                   "129 log test: done\n130 close\n";
    testing_support::RunOptions fixed;
    fixed.stepMs = 400;
    fixed.timeoutSeconds = 110;
    const ScriptedRun run = game.Run(script, fixed);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_GE(Count(run, "(FLAG700=1)"), 1) << run.log;
}

TEST(HuntEndToEnd, TheSpearTakenFromTheInventoryHitsTheRunningDeer) {
    ScriptedGame game;
    StartInPaleo(game, 4);
    // Passes of 40 ms, one step of the throw each. The bag holds the key and the spear: the
    // spear's slot is the second of the strip along the bottom of the screen. The deer runs
    // through the gaze's heading 0 about four seconds after the view is entered.
    // A new game from the start page enters the view at pass 5.
    const std::string script = tools::DemoStartGameLines(640, 2) +
                               "11 expect-mode 3\n"
                               "13 click right\n"
                               "15 expect-mode 7\n"
                               "15 move-by -200 200\n"
                               "19 click left\n"
                               "21 log test: spear taken\n"
                               "22 expect-mode 3\n" // taking it closed the inventory
                               "25 move-by 0 45\n"  // five degrees up
                               "95 click left\n"
                               "96 log test: thrown\n"
                               "135 log test: done\n136 close\n";
    testing_support::RunOptions fixed;
    fixed.stepMs = 40;
    fixed.timeoutSeconds = 110;
    const ScriptedRun run = game.Run(script, fixed);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_EQ(Count(run, "(sacados=NOT_PAL_LANCE)"), 1) << run.log;
    EXPECT_EQ(Count(run, "(PlaySound=201)"), 1) << run.log;
    EXPECT_EQ(Count(run, "(HideObjet=PAL_CERF)"), 1) << run.log;
    EXPECT_EQ(Count(run, "(SacADos=PAL_COEUR_CERF)"), 1) << run.log;
    EXPECT_EQ(Count(run, "(sacados=PAL_LANCE)"), 1) << run.log;
}

} // namespace
