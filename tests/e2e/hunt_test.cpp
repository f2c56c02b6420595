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
    const std::string script = "3 key-down Escape\n4 key-up Escape\n"
                               "6 expect-mode 3\n"
                               "8 move-by -660 0\n" // grey
                               "12 click left\n"
                               "13 move-by -125 0\n" // black
                               "17 click left\n"
                               "40 move-by -125 0\n" // brown
                               "44 click left\n"
                               "67 move-by 375 0\n" // white
                               "71 click left\n"
                               "94 move-by -500 0\n" // yellow
                               "98 click left\n"
                               "124 log test: done\n125 close\n";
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
    const std::string script = "3 key-down Escape\n4 key-up Escape\n"
                               "6 expect-mode 3\n"
                               "8 click right\n"
                               "10 expect-mode 7\n"
                               "10 move-by -200 200\n"
                               "14 click left\n"
                               "16 log test: spear taken\n"
                               "17 expect-mode 3\n" // taking it closed the inventory
                               "20 move-by 0 45\n"  // five degrees up
                               "90 click left\n"
                               "91 log test: thrown\n"
                               "130 log test: done\n131 close\n";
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
