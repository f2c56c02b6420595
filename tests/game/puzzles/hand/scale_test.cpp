// The scale of view 11 of the demo's LDMorts.wam: the view's table holds the resting scale at
// position 2, the weighing at 3, its two other parts at 4 and 6 and the fish at 5.
#include "game/kernel/input.h"
#include "game/kernel/variables.h"
#include "game/puzzles/picture_units.h"
#include "game/puzzles/puzzle.h"
#include "tests/game/puzzles/hand/picture_unit.h"

#include <gtest/gtest.h>

using namespace picture_units;

namespace {

class Scale : public PictureUnitTest {
protected:
    void SetUp() override {
        StartIn("LDMorts.wam", 11);
        Enter();
    }
    // A new game's entry into the scale's view, the resting scale pickable.
    void Enter() {
        ClearFlags();
        KelMain_InputFrozen = 0;
        EnterVue(11);
        ASSERT_GE(KelSpw_Tab.count, 7);
        ASSERT_EQ(KelSpw_Tab.entries[2].owner_id, Objet("LDM_BALANCE_PR"));
        ASSERT_EQ(KelSpw_Tab.entries[3].owner_id, Objet("LDM_BALANCEPE"));
        ASSERT_EQ(KelSpw_Tab.entries[5].owner_id, Objet("LDM_POISSON2"));
        At(2).click_action = 1;
        At(2).timed = 1;
        ClearRecords();
    }
    static KelSpw_Entry& At(int p_Position) { return KelSpw_Tab.entries[p_Position]; }
};

TEST_F(Scale, InitHidesTheWeighingPictureOncePerGame) {
    const std::int32_t weighing = Objet("LDM_BALANCEPE");
    KelSpw_ClearFrameTab(weighing);
    for (int frame : {0, 100, 209})
        AddSpwToFrameTab(weighing, frame);
    PuzzleFirstEntry(PuzzleUnit::Balance) = 1;
    PuzzleBalance_Init();
    EXPECT_EQ(Shown("LDM_BALANCEPE"), Frames{});
    AddSpwToFrameTab(weighing, 5);
    PuzzleBalance_Init(); // the same game: nothing
    EXPECT_EQ(Shown("LDM_BALANCEPE"), Frames{5});
    PuzzleFirstEntry(PuzzleUnit::Balance) = 1; // a load
    PuzzleBalance_Init();
    EXPECT_EQ(Shown("LDM_BALANCEPE"), Frames{});
}

TEST_F(Scale, Flag87PlaysTheWeighingWithInputFrozenUntilItEnds) {
    const std::int32_t fishTimed = At(5).timed;
    Interp_Flags[87] = 1;
    Advance(3.0);
    PuzzleBalance_Continue(wam_zclic{});
    EXPECT_EQ(KelMain_InputFrozen, 1);
    EXPECT_EQ(At(2).click_action, 0);
    EXPECT_EQ(At(2).timed, 0);
    for (int p : {3, 4, 6}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(At(p).timed, 1);
        EXPECT_EQ(At(p).current_frame, 0);
        EXPECT_EQ(At(p).click_action, 0);
        EXPECT_NEAR(At(p).clock.Elapsed() - At(p).baseline, 0.0, 1e-9) << "restarted now";
    }
    EXPECT_EQ(At(5).timed, fishTimed) << "the fish is not part of the weighing";
    At(3).finished = 0;
    PuzzleBalance_Continue(wam_zclic{});
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(KelMain_InputFrozen, 1);

    At(3).finished = 1;
    PuzzleBalance_Continue(wam_zclic{});
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_EQ(At(3).timed, 0);
    EXPECT_EQ(At(3).click_action, 1);
    EXPECT_EQ(At(2).timed, 1);
    EXPECT_EQ(At(4).timed, 0);
    EXPECT_EQ(At(6).timed, 0);
    EXPECT_EQ(Commands(), (Strings{"(Hideobjet=LDM_BALANCEPE)", "(showobjet=LDM_BALANCE_PR)",
                                   "(showobjet=LDM_POISSON2)"}));
    EXPECT_EQ(Interp_Flags[561], 1);

    // Flag 87 still raised: the weighing is not played again.
    ClearRecords();
    At(3).finished = 0;
    PuzzleBalance_Continue(wam_zclic{});
    PuzzleBalance_Continue(wam_zclic{});
    EXPECT_EQ(At(3).timed, 0);
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(CountLog("PuzzleBalance"), 0u);
}

// The weighing's first entry cannot reach its end: hidden (as the world's entry leaves it when
// flag 87 is raised before the world loads), held on its frame, or of a single frame. The
// weighing ends on the frame it starts instead of leaving input frozen for good.
TEST_F(Scale, AWeighingThatCannotEndEndsAtOnceAndReleasesInput) {
    struct Case {
        const char* what;
        void (*stall)(KelSpw_Entry&);
    };
    const Case cases[] = {
        {"hidden", [](KelSpw_Entry& p_Entry) { p_Entry.shown = 0; }},
        {"held on its frame", [](KelSpw_Entry& p_Entry) { p_Entry.frame_anim = 0; }},
        {"a single frame", [](KelSpw_Entry& p_Entry) { p_Entry.end_frame = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Enter();
        At(3).shown = 1;
        At(3).frame_anim = 1;
        At(3).finished = 0;
        c.stall(At(3));
        Interp_Flags[87] = 1;
        PuzzleBalance_Continue(wam_zclic{});
        EXPECT_EQ(KelMain_InputFrozen, 0);
        EXPECT_EQ(Interp_Flags[561], 1);
        EXPECT_EQ(At(3).timed, 0);
        EXPECT_EQ(At(3).click_action, 1);
        EXPECT_EQ(At(2).timed, 1);
        EXPECT_EQ(Count("(showobjet=LDM_POISSON2)"), 1u);
        EXPECT_EQ(CountLog("PuzzleBalance_Continue() : la pesée"), 1u);
    }
}

TEST_F(Scale, AStalledEntryEndsNothingBeforeTheWeighingStarts) {
    At(3).timed = 1; // animating, hidden, as a world file may leave it
    At(3).shown = 0;
    At(3).finished = 0;
    for (int frame = 0; frame < 3; ++frame)
        PuzzleBalance_Continue(wam_zclic{});
    EXPECT_EQ(Interp_Flags[561], 0);
    EXPECT_EQ(At(3).timed, 1);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(Scale, SolvedRunsTheControlPassEveryFrameInAnyView) {
    Interp_Flags[69] = 1;
    Interp_Flags[87] = 1;
    Interp_Flags[561] = 1;
    for (int vue : {11, 11, 12}) {
        Var("VUE") = vue;
        PuzzleBalance_Continue(wam_zclic{});
    }
    EXPECT_EQ(Controls(), 3u);
    EXPECT_EQ(At(2).click_action, 1); // left pickable once solved
}

// A world file whose scale view holds five animations: no position 6.
TEST_F(Scale, AViewWithoutTheScalesAnimationsStartsNothing) {
    const std::int32_t count = KelSpw_Tab.count;
    const std::int32_t weighingTimed = At(3).timed;
    KelSpw_Tab.count = 5;
    Interp_Flags[87] = 1;
    PuzzleBalance_Continue(wam_zclic{});
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_EQ(At(3).timed, weighingTimed);
    EXPECT_EQ(At(2).timed, 1);
    EXPECT_TRUE(Commands().empty());
    KelSpw_Tab.count = count;
}

} // namespace
