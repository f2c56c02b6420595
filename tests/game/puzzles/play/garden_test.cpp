// The banana bunch of jardin.wam view 19 and the monkey of views 20 and 100, in the demo's garden.
#include "game/kernel/anim.h"
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/units.h"
#include "tests/support/puzzle_unit.h"

#include <gtest/gtest.h>

using Strings = std::vector<std::string>;

namespace {

class Bananas : public testing_support::PuzzleUnitTest {
protected:
    // View 19: the bunch's hanging (0), hit (1) and after-hit (2) animations.
    void SetUp() override { StartIn("jardin.wam", 19); }

    void Click(const char* p_InHand) {
        Var("CLICOBJET") = Objet("BAG_REGIMEBANANE");
        Var("OBJETENMAIN") = p_InHand != nullptr ? Objet(p_InHand) : 0;
        PuzzleBananes_Continue();
        Var("CLICOBJET") = 0;
    }

    KelSpw_Entry& Hit() { return Entry("BAG_REGIMEBANANE", 1); }
};

TEST_F(Bananas, ThePoleOnTheBunchPlaysTheHitThenShowsTheBanana) {
    ASSERT_EQ(Hit().shown, 0);
    for (const char* other : {static_cast<const char*>(nullptr), "BAG_MAP_TOUR"}) {
        Click(other);
        EXPECT_EQ(Hit().shown, 0);
        EXPECT_EQ(Interp_Flags[802], 0);
    }
    Click("BAG_PERCHE");
    EXPECT_EQ(Hit().shown, 1);
    EXPECT_EQ(Hit().chain_target, Index("BAG_REGIMEBANANE", 2)) << "the after-hit animation follows";
    EXPECT_EQ(Interp_Flags[802], 1);
    EXPECT_EQ(Interp_Flags[803], 1);
    EXPECT_TRUE(Commands().empty());

    Hit().restart = 0;
    Click("BAG_PERCHE");
    EXPECT_EQ(Hit().restart, 0) << "a second pole click during the hit does not restart it";
    Hit().finished = 1;
    PuzzleBananes_Continue();
    EXPECT_EQ(Commands(), (Strings{"(showobjet=BAG_BANANE)"}));
    Hit().finished = 0;
    Hit().restart = 0;
    Click("BAG_PERCHE");
    PuzzleBananes_Continue();
    EXPECT_EQ(Hit().restart, 0);
    EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(Bananas, ALoadShowsTheBananaOnceTheBunchWasHit) {
    Click("BAG_PERCHE"); // saved during the hit
    PuzzleFirstEntry(PuzzleUnit::Bananes) = 1;
    ClearRecords();
    EnterVue(19);
    EXPECT_EQ(Commands(), (Strings{"(showobjet=BAG_BANANE)"}));
    Hit().restart = 0;
    Click("BAG_PERCHE");
    EXPECT_EQ(Hit().restart, 0) << "done, restored from flag 802";
    ClearRecords();
    EnterVue(19);
    EXPECT_TRUE(Commands().empty()) << "only the first entry after a load";
}

class Monkey : public testing_support::PuzzleUnitTest {
protected:
    void SetUp() override { StartIn("jardin.wam", 19); }

    // The monkey's four animations are in views 20 and 100; the number shown after entry.
    std::int32_t Enter(std::int32_t p_Vue) {
        EnterVue(p_Vue);
        return KelAnim_GetCurrentAnim(Perso("BAG_SINGE"), KelAnim_Perso);
    }
    std::int32_t Chain(std::int32_t p_Anim) { return Entry("BAG_SINGE", p_Anim, true).chain_target; }
    std::int32_t MonkeyIndex(std::int32_t p_Anim) { return Index("BAG_SINGE", p_Anim, true); }
};

TEST_F(Monkey, FleesBetweenViews20And100UntilCaught) {
    // Wherever the run left it, the monkey is where the player arrives from the second entry on.
    Enter(100);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Enter(20), 2) << "leaves view 20";
        EXPECT_EQ(Chain(2), MonkeyIndex(3)) << "then rests in view 100";
        EXPECT_EQ(Enter(19), -1) << "view 19 has no animation of it";
        EXPECT_EQ(Enter(20), 3) << "seen again from view 20: resting in view 100";
        EXPECT_EQ(Enter(100), 4) << "leaves view 100";
        EXPECT_EQ(Chain(4), MonkeyIndex(1)) << "then rests in view 20";
    }
    EXPECT_EQ(Interp_Flags[912], 1);

    // Caught: nothing moves, neither leaving animation plays.
    Var("BAG_PUZZLESINGEOK") = 1;
    EXPECT_NE(Enter(20), 2);
    EXPECT_EQ(Entry("BAG_SINGE", 2, true).shown, 0);
    EXPECT_NE(Enter(100), 4);
    EXPECT_EQ(Entry("BAG_SINGE", 4, true).shown, 0);
}

TEST_F(Monkey, ALoadTakesTheCaughtStateFromFlag804) {
    // A load brings the flags back and has every unit restore from them.
    Interp_Flags[804] = 1;
    PuzzleFirstEntry(PuzzleUnit::Singe) = 1;
    EXPECT_NE(Enter(20), 2) << "caught: it does not leave";
    EXPECT_EQ(Entry("BAG_SINGE", 2, true).shown, 0);
    EXPECT_EQ(Var("BAG_PUZZLESINGEOK"), 1);
    EXPECT_EQ(PuzzleFirstEntry(PuzzleUnit::Singe), 1) << "kept: the restore byte stays set once caught";
}

} // namespace
