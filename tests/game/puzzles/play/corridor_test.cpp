// The corridor doors played door by door: a click on a door zone (the chapter sets flag 920), the
// door's opening animation, and what follows when it ends, in the demo's corridor.
#include "game/kernel/anim.h"
#include "game/kernel/input.h"
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/units.h"
#include "tests/support/puzzle_unit.h"

#include <gtest/gtest.h>

using Strings = std::vector<std::string>;

namespace {

constexpr std::int32_t RequiredFlags[] = {159, 866, 867, 908, 605};

class Corridor : public testing_support::PuzzleUnitTest {
protected:
    void SetUp() override {
        StartIn("couloir.wam", 15);
        NewGame();
    }

    // The flags of a new game, with those the solution needs; the records emptied.
    void NewGame() {
        ClearRecords();
        ClearFlags();
        for (std::int32_t flag : RequiredFlags)
            Interp_Flags[flag] = 1;
    }

    // Entering a view rebuilds its table: both doors, closed.
    void Enter(std::int32_t p_Vue) { EnterVue(p_Vue); }

    static KelSpw_Entry& Door(std::int32_t p_Vue, char p_Side) {
        return Entry(("COU_PORTE" + std::to_string(p_Vue) + p_Side).c_str(), 1);
    }

    // One frame as the dispatcher gives it.
    void Frame() {
        if (PuzzleCouloir_IsSolved()) return;
        PuzzleCouloir_Continue(wam_zclic{});
        if (PuzzleCouloir_IsSolved()) PuzzleCouloir_Resolu();
    }

    // A click on the door, its animation played to its end, and the frame that sees the end.
    void Open(std::int32_t p_Vue, char p_Side) {
        Enter(p_Vue);
        Interp_Flags[920] = p_Side == 'G' ? 30 : 31;
        Frame();
        EXPECT_EQ(KelMain_InputFrozen, 1);
        EXPECT_EQ(Interp_Flags[872], 1);
        KelSpw_Entry& door = Door(p_Vue, p_Side);
        ASSERT_EQ(door.timed, 1) << "the opening animation started";
        Frame();
        EXPECT_EQ(KelMain_InputFrozen, 1) << "held until the door has opened";
        door.finished = 1;
        Frame();
        EXPECT_EQ(KelMain_InputFrozen, 0);
        EXPECT_EQ(Interp_Flags[872], 0);
    }
};

TEST_F(Corridor, SixDoorsInOrderWithTheFiveFlagsSolveItWithoutTheTurnBack) {
    const std::pair<std::int32_t, char> doors[] = {{15, 'G'}, {17, 'D'}, {18, 'G'},
                                                   {17, 'G'}, {15, 'D'}, {20, 'G'}};
    for (std::size_t i = 0; i < 6; ++i) {
        ClearRecords();
        Open(doors[i].first, doors[i].second);
        EXPECT_EQ(Interp_Flags[871], static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(Interp_Flags[906], static_cast<std::int32_t>(i + 1));
        if (i < 5) {
            EXPECT_EQ(Commands(), (Strings{"(AngleWarpX=180)", "(Vue=15)"})) << i;
        }
    }
    EXPECT_TRUE(Commands().empty()) << "the sixth door sends no one back";
    EXPECT_EQ(CountLog("Puzzle Résolu"), 1u);
    EXPECT_EQ(Interp_Flags[873], 1);
    EXPECT_EQ(Interp_Flags[17], 1);
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);
    // Solved: the frames stop, a door zone does nothing.
    ClearRecords();
    Interp_Flags[920] = 30;
    Frame();
    EXPECT_TRUE(debug.Lines().empty());
    EXPECT_EQ(KelMain_InputFrozen, 0);
}

TEST_F(Corridor, WrongDoorsStartTheSequenceOverAndTheFirstDoorCountsAgain) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, char>> doors;
        std::int32_t step;
    };
    const Case cases[] = {
        {"15G then 15G", {{15, 'G'}, {15, 'G'}}, 1},
        {"a wrong third door", {{15, 'G'}, {17, 'D'}, {18, 'D'}}, 0},
        {"a wrong first door", {{20, 'G'}}, 0},
        {"back to the first after two", {{15, 'G'}, {17, 'D'}, {15, 'G'}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewGame();
        for (const auto& [vue, side] : c.doors)
            Open(vue, side);
        EXPECT_EQ(Interp_Flags[871], c.step);
        EXPECT_EQ(Commands().back(), "(Vue=15)");
        EXPECT_EQ(Interp_Flags[906], static_cast<std::int32_t>(c.doors.size()));
        EXPECT_EQ(Interp_Flags[17], c.doors.size() >= 2 ? 1 : 0) << "set by the second door, whatever it is";
    }
}

TEST_F(Corridor, SixDoorsWithAFlagMissingStayUnsolvedAndTheSeventhStartsOver) {
    Interp_Flags[908] = 0;
    for (const auto& [vue, side] :
         {std::pair{15, 'G'}, {17, 'D'}, {18, 'G'}, {17, 'G'}, {15, 'D'}, {20, 'G'}})
        Open(vue, side);
    EXPECT_FALSE(PuzzleCouloir_IsSolved());
    EXPECT_EQ(Interp_Flags[871], 6);
    EXPECT_EQ(Commands().back(), "(Vue=15)");
    Open(15, 'G');
    EXPECT_EQ(Interp_Flags[871], 1);
}

TEST_F(Corridor, ADoorWithoutAnimationInTheViewIsLoggedAndLeavesTheInputFree) {
    Enter(17);
    Door(17, 'D').owner_id = 0; // the left door's animation only
    ASSERT_EQ(Index("COU_PORTE17D", 1), -1);
    Interp_Flags[920] = 31;
    Frame();
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_EQ(Interp_Flags[872], 0);
    EXPECT_EQ(Interp_Flags[920], 0);
    EXPECT_EQ(Interp_Flags[906], 0) << "not counted";
    EXPECT_EQ(CountLog("<<< erreur : PuzzleCouloir : la porte COU_PORTE17D"), 1u);
    Open(15, 'G');
    EXPECT_EQ(Interp_Flags[871], 1);
}

TEST_F(Corridor, ALoadRestoresTheSequenceAndASolvedCorridor) {
    Open(15, 'G');
    Open(17, 'D');
    // A load: the flags come back and every unit restores from them.
    PuzzleFirstEntry(PuzzleUnit::Couloir) = 1;
    Open(18, 'G');
    EXPECT_EQ(Interp_Flags[871], 3);
    EXPECT_EQ(Interp_Flags[906], 3);

    // Resolu records the solution in flag 873, which a later load reads back too.
    NewGame();
    Interp_Flags[918] = 1;
    Interp_Flags[873] = 1;
    Enter(15);
    EXPECT_TRUE(PuzzleCouloir_IsSolved());
    NewGame();
    Interp_Flags[918] = 1;
    Interp_Flags[870] = 1;
    Enter(15);
    EXPECT_TRUE(PuzzleCouloir_IsSolved());
    NewGame();
    Enter(15);
    EXPECT_FALSE(PuzzleCouloir_IsSolved());
}

} // namespace
