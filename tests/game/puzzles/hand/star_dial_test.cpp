// The star dial of view 1 of the demo's CFuner.wam: its left and right zones turn the star
// CHF_ETOILE01 through five positions, its frames.
#include "game/kernel/variables.h"
#include "game/puzzles/picture_units.h"
#include "game/puzzles/puzzle.h"
#include "tests/game/puzzles/hand/picture_unit.h"

#include <gtest/gtest.h>

#include <string>

using namespace picture_units;

namespace {

// Fixture on the demo's CFuner.wam at view 1 with all flags cleared, so flag 45 (the solved mark
// read below) and flag 500 (the position) start at zero in each test.
class StarDial : public PictureUnitTest {
protected:
    void SetUp() override {
        StartIn("CFuner.wam", 1);
        ClearFlags();
    }
    // Enters the dial as after a load: the position comes back from flag 500.
    void Restore(int p_Position) {
        Interp_Flags[500] = p_Position;
        // Raising the first-entry mark makes Init treat this as a fresh entry after a load, so it
        // takes the position from flag 500 instead of keeping the turns already made.
        PuzzleFirstEntry(PuzzleUnit::EtoilesCFuner) = 1;
        PuzzleEtoilesCFuner_Init();
    }
    void Turn(char p_Side) {
        // 'L' picks the left zone CHF_ETOILEZONEG; any other character picks the right zone
        // CHF_ETOILEZONED.
        PuzzleEtoilesCFuner_Continue(Zone(p_Side == 'L' ? "CHF_ETOILEZONEG" : "CHF_ETOILEZONED"));
    }
    void Turns(const std::string& p_Sides) {
        for (char side : p_Sides)
            Turn(side);
    }
};

TEST_F(StarDial, TurnsWrapAroundTheFivePositions) {
    struct Case {
        int start;
        char side;
        int position;
        const char* sound;
    };
    // Left from 0 wraps to 4, right from 4 wraps to 0, and right from 2 steps to 3; left turns
    // play sound 101 and right turns play 102.
    for (const Case& c : {Case{0, 'L', 4, "(PlaySound = 101)"}, Case{4, 'R', 0, "(PlaySound = 102)"},
                          Case{2, 'R', 3, "(PlaySound = 102)"}}) {
        SCOPED_TRACE(c.start);
        Restore(c.start);
        EXPECT_EQ(Shown("CHF_ETOILE01"), Frames{c.start});
        ClearRecords();
        Turn(c.side);
        EXPECT_EQ(Interp_Flags[500], c.position);
        EXPECT_EQ(Shown("CHF_ETOILE01"), Frames{c.position});
        EXPECT_EQ(CommandsStarting("(PlaySound"), Strings{c.sound});
    }
}

TEST_F(StarDial, TheLastFiveTurnsSolveItFromAnyStart) {
    for (int start = 0; start < 5; ++start) {
        // Each prefix adds earlier turns, so only the final sequence LRRLR can account for the
        // solve, whatever the start position.
        for (const std::string before : {"", "RRL", "LLLLLLR"}) {
            SCOPED_TRACE(std::to_string(start) + before);
            Interp_Flags[45] = 0;
            Restore(start);
            ClearRecords();
            Turns(before + "LRRL");
            // After four of the five turns, neither the flag45 command nor a control pass has run
            // yet.
            EXPECT_TRUE(CommandsStarting("(flag45").empty());
            EXPECT_EQ(Controls(), 0u);
            Turn('R');
            EXPECT_EQ(CommandsStarting("(flag45"), Strings{"(flag45=1)"});
            EXPECT_EQ(Interp_Flags[45], 1);
            EXPECT_EQ(Controls(), 1u);
            EXPECT_EQ(Lines().back(), "# CtrlScenarIN #") << "the control pass comes last";
        }
    }
    // Once solved the dial no longer turns.
    Interp_Flags[45] = 1;
    const Frames before = Shown("CHF_ETOILE01");
    ClearRecords();
    Turn('L');
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Controls(), 0u);
    EXPECT_EQ(Shown("CHF_ETOILE01"), before);
}

// Without the load in between, the turns L then RRLR would form the solving LRRLR; Init must drop
// the turn made before the load.
TEST_F(StarDial, ALoadForgetsTheTurnsAndABadPositionBecomesZero) {
    Restore(1);
    Turn('L');
    Restore(Interp_Flags[500]); // saved after the first turn, then loaded
    ClearRecords();
    Turns("RRLR");
    EXPECT_TRUE(CommandsStarting("(flag45").empty());

    ClearRecords();
    // Position 17 lies outside 0..4, so Init shows frame 0 and logs the bad value.
    Restore(17);
    EXPECT_EQ(Shown("CHF_ETOILE01"), Frames{0});
    EXPECT_EQ(CountLog("PuzzleEtoilesCFuner_Init() : position 17"), 1u);
}

// With the world file loaded under its lower-case name, Init shows no frame, yet the first right
// turn from 3 still shows frame 4.
TEST_F(StarDial, AWorldFileNamedInAnotherCaseShowsTheStarFromTheFirstTurn) {
    Interp_Flags[500] = 3;
    RunOneCommand("(CHANGEWAM=cfuner.wam)", 1);
    RunOneCommand("(VUE=1)", 1);
    ASSERT_EQ(Var("VUE"), 1);
    ASSERT_TRUE(KelWam_GetWamName() == "cfuner.wam");
    PuzzleFirstEntry(PuzzleUnit::EtoilesCFuner) = 1;
    PuzzleEtoilesCFuner_Init();
    EXPECT_EQ(Shown("CHF_ETOILE01"), Frames{});
    Turn('R');
    EXPECT_EQ(Shown("CHF_ETOILE01"), Frames{4});
}

} // namespace
