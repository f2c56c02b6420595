// The banana bunch of jardin.wam view 19 and the monkey of views 20 and 100.
#include "game/kernel/anim.h"
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/units.h"
#include "tests/game/puzzles/play/play_fakes.h"

#include <gtest/gtest.h>

using namespace play_fakes;
using Strings = std::vector<std::string>;

namespace {

void EmptyTable() {
    for (KelSpw_Entry& entry : KelSpw_Tab.entries)
        entry = KelSpw_Entry{};
    KelSpw_Tab.count = 0;
}

class Bananas : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        Enter();
    }

    // View 19: the bunch's hanging, hit and after-hit animations.
    void Enter() {
        EmptyTable();
        for (std::int32_t anim : {0, 1, 2})
            AddEntry(KelAnim_Objet, "BAG_REGIMEBANANE", anim);
        Var("VUE") = 19;
        PuzzleBananes_Init();
    }

    void Click(const char* p_InHand) {
        Var("CLICOBJET") = Objet("BAG_REGIMEBANANE");
        Var("OBJETENMAIN") = p_InHand != nullptr ? Objet(p_InHand) : 0;
        PuzzleBananes_Continue();
        Var("CLICOBJET") = 0;
    }

    KelSpw_Entry& Hit() { return KelSpw_Tab.entries[1]; }
    KelSpw_Entry& AfterHit() { return KelSpw_Tab.entries[2]; }
};

TEST_F(Bananas, ThePoleOnTheBunchPlaysTheHitThenShowsTheBanana) {
    for (const char* other : {static_cast<const char*>(nullptr), "BAG_MAP_TOUR"}) {
        Click(other);
        EXPECT_EQ(Hit().shown, 0);
        EXPECT_EQ(Interp_Flags[802], 0);
    }
    Click("BAG_PERCHE");
    EXPECT_EQ(Hit().shown, 1);
    EXPECT_EQ(Hit().chain_target, 2) << "the after-hit animation follows";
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
    Enter();
    EXPECT_EQ(Commands(), (Strings{"(showobjet=BAG_BANANE)"}));
    Hit().restart = 0;
    Click("BAG_PERCHE");
    EXPECT_EQ(Hit().restart, 0) << "done, restored from flag 802";
    ClearRecords();
    Enter();
    EXPECT_TRUE(Commands().empty()) << "only the first entry after a load";
}

class Monkey : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }

    // The monkey's four animations are in views 19, 20 and 100; the number shown after entry.
    std::int32_t Enter(std::int32_t p_Vue) {
        EmptyTable();
        for (std::int32_t anim = 1; anim <= 4; ++anim)
            AddEntry(KelAnim_Perso, "BAG_SINGE", anim);
        Var("VUE") = p_Vue;
        PuzzleSinge_Init();
        return KelAnim_GetCurrentAnim(Perso("BAG_SINGE"), KelAnim_Perso);
    }
};

TEST_F(Monkey, FleesBetweenViews20And100UntilCaught) {
    // Wherever the run left it, the monkey is where the player arrives from the second entry on.
    Enter(100);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Enter(20), 2) << "leaves view 20";
        EXPECT_EQ(KelSpw_Tab.entries[1].chain_target, 2) << "then rests in view 100";
        EXPECT_EQ(Enter(19), 3) << "resting in view 100";
        EXPECT_EQ(Enter(100), 4) << "leaves view 100";
        EXPECT_EQ(KelSpw_Tab.entries[3].chain_target, 0) << "then rests in view 20";
    }
    EXPECT_EQ(Interp_Flags[912], 1);

    Var("BAG_PUZZLESINGEOK") = 1;
    EXPECT_EQ(Enter(20), -1) << "caught: nothing moves";
    EXPECT_EQ(Enter(100), -1);
}

TEST_F(Monkey, ALoadTakesTheCaughtStateFromFlag804) {
    Interp_Flags[804] = 1;
    EXPECT_EQ(Enter(20), -1);
    EXPECT_EQ(Var("BAG_PUZZLESINGEOK"), 1);
    EXPECT_EQ(PuzzleFirstEntry(PuzzleUnit::Singe), 1) << "kept: the restore byte stays set once caught";
}

} // namespace
