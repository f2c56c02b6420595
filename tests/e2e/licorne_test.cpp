// The unicorn race end to end: a new game from the start page enters the garden's view 19 with
// flag 147 raised, which opens the race over the board; a beacon is laid from the reserve by the
// mouse, and the start click runs the race.
#include "tests/e2e/puzzle_start.h"

#include <gtest/gtest.h>

#include <string>

using puzzle_runs::Count;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

TEST(UnicornRaceEndToEnd, FlagOneFortySevenOpensTheRaceAndTheStartClickRunsIt) {
    ScriptedGame game;
    puzzle_runs::StartIn(game, "jardin.wam", 19, {"(FLAG147=1)"});
    // Flag 147, raised by the new game, opens the race in the garden. The race screen (640 x 480)
    // puts the cursor at its centre; from there the reserve at (344, 456), the pawn dragged to (448, 80)
    // onto node (7;1), where the cursor then stands at its screen point (412, 146), and the start
    // node at (604, 397).
    // The start page's lines, without their check of the warp mode: the race opens at once.
    std::string start = tools::DemoStartGameLines(640, 2);
    start.erase(start.rfind('\n', start.rfind(" expect-mode 3")) + 1);
    const std::string script = start + "15 expect-mode 11\n"
                                       "33 move-by 24 216\n"
                                       "35 click left\n"
                                       "37 move-by 104 -376\n"
                                       "39 click left\n"
                                       "41 move-by 192 251\n"
                                       "43 click left\n"
                                       "60 expect-mode 11\n"
                                       "61 log test: done\n62 close\n";
    testing_support::RunOptions fixed;
    fixed.stepMs = 100;
    fixed.timeoutSeconds = 110;
    const ScriptedRun run = game.Run(script, fixed);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_EQ(Count(run, "Image en 640x480..."), 1) << run.log;
    EXPECT_EQ(Count(run, "Balise #0 placée en (7;1)"), 1) << run.log;
    EXPECT_EQ(Count(run, "Licorne Debut"), 1) << run.log;
    EXPECT_GE(Count(run, "NodeList["), 2) << run.log;
}
