// The feathers on the scales, in view 3 of the demo's LDMorts.wam: the chest LDM_COUVERCLE
// whose opening is the table's fourth entry, the feathers' box, the scale LDM_BALANCE with its
// hook and pans, and the ten feathers; view 20 is the judgement of the chosen feather.
#include "game/kernel/inventaire.h"
#include "game/kernel/variables.h"
#include "game/puzzles/picture_units.h"
#include "game/puzzles/puzzle.h"
#include "tests/game/puzzles/hand/picture_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace picture_units;

namespace {

class Feathers : public PictureUnitTest {
protected:
    void SetUp() override {
        StartIn("LDMorts.wam", 3);
        ClearFlags();
        Interp_Flags[85] = 1;
        for (int k = 0; k < 10; ++k)
            Interp_Flags[545 + k] = Weights[k];
        EnterVue(3);
        ASSERT_GE(KelSpw_Tab.count, 14);
        Lid().shown = 0; // the lid's opening, played once
        ClearRecords();
    }
    static KelSpw_Entry& Lid() { return KelSpw_Tab.entries[3]; }
    static std::string Feather(int p_K) { return "LDM_PLUME" + std::to_string(p_K); }
    static constexpr int Weights[10] = {3, 9, 0, 5, 1, 8, 2, 7, 4, 6};
    // The object taken from the bag into the hand.
    void Take(const std::string& p_Objet) {
        const std::int32_t id = Objet(p_Objet.c_str());
        ASSERT_NE(id, 0) << p_Objet;
        if (!KelInventaire_HasObjet(id)) KelInventaire_AddObjet(id, 1);
        Var("OBJETENMAIN") = id;
    }
    void Click(const char* p_Zone, const std::string& p_InHand = "") {
        if (!p_InHand.empty()) Take(p_InHand);
        PuzzlePlumes_Continue(Zone(p_Zone));
    }
    void HangTheScale() {
        Interp_Flags[76] = 1;
        PuzzlePlumes_Init();
        Click("LDM_ACCROCHEBALANCE", "LDM_BALANCE_PR");
        ASSERT_EQ(Interp_Flags[79], 1);
        ClearRecords();
    }
};

TEST_F(Feathers, TheKeyOpensTheChestAndTheLidRestsOpenOnceItHasPlayed) {
    Interp_Flags[85] = 0; // the subject of fixed weights opens once per run: kept out of this test
    KelSpw_ClearFrameTab(Objet("LDM_COUVERCLE"));
    PuzzlePlumes_Init();
    EXPECT_EQ(Shown("LDM_COUVERCLE"), Frames{0});
    Click("LDM_COUVERCLEPLUMES", "CLE"); // the wrong object
    EXPECT_EQ(Interp_Flags[76], 0);
    Advance(2.0);
    ClearRecords();
    Click("LDM_COUVERCLEPLUMES", "LDM_CLEFCOFFRE");
    EXPECT_EQ(Interp_Flags[76], 1);
    EXPECT_EQ(Lid().shown, 1);
    EXPECT_EQ(Lid().current_frame, 0);
    EXPECT_EQ(Commands(),
              (Strings{"(showobjet=LDM_PLUMES)", "(ObjetEnMain=0)", "(SacADos=NOT_LDM_CLEFCOFFRE)",
                       "(PlaySound = 10)", "(KillSuj,CHF_PSYCHOP,DIAL_CLEF_PLUMES)",
                       "(KillSuj,CHF_PSYCHOP,DIAL_COFFRE_PLUMES)"}));
    ClearRecords();
    Lid().finished = 1;
    PuzzlePlumes_Continue(wam_zclic{});
    EXPECT_EQ(Lid().shown, 0);
    EXPECT_EQ(Shown("LDM_COUVERCLE"), Frames{14});
    EXPECT_EQ(Count("(EnableSuj,CHF_PSYCHOP,DIAL_TOUTES_PLUMES)"), 1u);
    PuzzlePlumes_Continue(wam_zclic{});
    EXPECT_EQ(Count("(EnableSuj,CHF_PSYCHOP,DIAL_TOUTES_PLUMES)"), 1u);
    // From the other views the open lid is frame 1.
    EnterVue(4);
    KelSpw_ClearFrameTab(Objet("LDM_COUVERCLE"));
    PuzzlePlumes_Init();
    EXPECT_EQ(Shown("LDM_COUVERCLE"), Frames{1});
}

TEST_F(Feathers, PansWeighAndSound) {
    HangTheScale();
    EXPECT_EQ(Shown("LDM_BALANCE"), Frames{0});
    // Feather 1 (weight 9) against an empty pan tips toward it.
    Click("LDM_BALANCEG", "LDM_PLUME1");
    EXPECT_EQ(Interp_Flags[562], 10);
    EXPECT_EQ(Var("OBJETENMAIN"), 0);
    EXPECT_FALSE(KelInventaire_HasObjet(Objet("LDM_PLUME1")));
    EXPECT_EQ(Shown("LDM_BALANCE"), Frames{1});
    EXPECT_EQ(Shown("LDM_PLUME1"), Frames{1});
    EXPECT_EQ(Count("(PlaySound = 103)"), 1u);
    // A heavier one on the right is impossible: 9 is the heaviest; feather 2 weighs 0.
    Click("LDM_BALANCED", "LDM_PLUME2");
    EXPECT_EQ(Interp_Flags[563], 1);
    EXPECT_EQ(Shown("LDM_BALANCE"), Frames{1});
    EXPECT_EQ(Shown("LDM_PLUME2"), Frames{3});
    EXPECT_EQ(Count("(PlaySound = 103)"), 1u); // still tipped: no sound
    // Left taken back with an empty hand: the right one is heavier now.
    Click("LDM_BALANCEG");
    EXPECT_EQ(Var("OBJETENMAIN"), Objet("LDM_PLUME1"));
    ASSERT_TRUE(KelInventaire_HasObjet(Objet("LDM_PLUME1")));
    EXPECT_EQ(KelInventaire_GetObjetParam(Objet("LDM_PLUME1")), 28);
    EXPECT_EQ(Interp_Flags[562], 0);
    EXPECT_EQ(Shown("LDM_PLUME1"), Frames{});
    EXPECT_EQ(Shown("LDM_BALANCE"), Frames{0});
    EXPECT_EQ(Shown("LDM_PLUME2"), Frames{2});
    EXPECT_EQ(Count("(PlaySound = 103)"), 2u);
    // A full pan with an object in hand, and an empty pan with an empty hand: only the weighing.
    Click("LDM_BALANCED", "LDM_PLUME1");
    EXPECT_EQ(Var("OBJETENMAIN"), Objet("LDM_PLUME1"));
    EXPECT_EQ(Interp_Flags[563], 1);
    Var("OBJETENMAIN") = 0;
    Click("LDM_BALANCEG");
    EXPECT_EQ(Interp_Flags[562], 0);
    EXPECT_EQ(Shown("LDM_BALANCE"), Frames{0});
}

TEST_F(Feathers, TheChosenFeatherEndsThePuzzle) {
    HangTheScale();
    EnterVue(20);
    ClearRecords();
    Click("LDM_ZONE_PLUME", "CLE");
    EXPECT_EQ(Interp_Flags[84], 0);
    Click("LDM_ZONE_PLUME", "LDM_PLUME3");
    EXPECT_EQ(Interp_Flags[84], 6);
    Strings expected{"(ObjetEnMain=0)"};
    for (int k = 0; k < 10; ++k)
        expected.push_back("(SacADos=NOT_LDM_PLUME" + std::to_string(k) + ")");
    expected.push_back("(KillSuj,CHF_PSYCHOP,DIAL_GP)");
    expected.push_back("(KillSuj,CHF_PSYCHOP,DIAL_PLUME_CHOISIE)");
    EXPECT_EQ(Commands(), expected);
    EXPECT_EQ(Controls(), 1u);
    EnterVue(3);
    ClearRecords();
    Click("LDM_BALANCEG", "LDM_PLUME4");
    EXPECT_EQ(Interp_Flags[562], 0);
    // The judgement view shows the chosen feather only.
    EnterVue(20);
    for (int k = 0; k < 10; ++k) {
        KelSpw_ClearFrameTab(Objet(Feather(k).c_str()));
        AddSpwToFrameTab(Objet(Feather(k).c_str()), 0); // every feather shown, as a world file may
    }
    PuzzlePlumes_Init();
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(Shown(Feather(k)), k == 3 ? Frames{0} : Frames{}) << k;
}

TEST_F(Feathers, TheChoiceSubjectFollowsTheFeathersCarried) {
    PuzzlePlumes_Init();
    Interp_Flags[535] = Interp_Flags[536] = 1;
    PuzzlePlumes_Continue(wam_zclic{});
    EXPECT_TRUE(CommandsStarting("(EnableSuj,CHF_PSYCHOP,DIAL_PLUME_CHOISIE").empty());
    Interp_Flags[536] = 0;
    PuzzlePlumes_Continue(wam_zclic{});
    PuzzlePlumes_Continue(wam_zclic{});
    EXPECT_EQ(Count("(EnableSuj,CHF_PSYCHOP,DIAL_PLUME_CHOISIE)"), 1u);
    Interp_Flags[537] = 1;
    PuzzlePlumes_Continue(wam_zclic{});
    EXPECT_EQ(Count("(KillSuj,CHF_PSYCHOP,DIAL_PLUME_CHOISIE)"), 1u);
}

TEST_F(Feathers, ALoadRestoresPansWeightsChestAndScale) {
    Interp_Flags[76] = 1;
    Interp_Flags[79] = 1;
    Interp_Flags[562] = 6; // weight 5: feather 3
    Interp_Flags[563] = 8; // weight 7: feather 7
    for (const char* objet : {"LDM_COUVERCLE", "LDM_BALANCE", "LDM_PLUME3", "LDM_PLUME7"})
        KelSpw_ClearFrameTab(Objet(objet));
    PuzzleFirstEntry(PuzzleUnit::Plumes) = 1;
    PuzzlePlumes_Init();
    EXPECT_EQ(Shown("LDM_COUVERCLE"), Frames{14});
    EXPECT_EQ(Shown("LDM_BALANCE"), Frames{0});
    EXPECT_EQ(Shown("LDM_PLUME3"), Frames{0});
    EXPECT_EQ(Shown("LDM_PLUME7"), Frames{2});
    EXPECT_EQ(CountLog("poid plume"), 0u); // fixed weights are not drawn again
    // A pan flag naming no feather leaves the pan empty.
    Interp_Flags[562] = 42;
    KelSpw_ClearFrameTab(Objet("LDM_PLUME3"));
    PuzzleFirstEntry(PuzzleUnit::Plumes) = 1;
    PuzzlePlumes_Init();
    EXPECT_EQ(Shown("LDM_PLUME3"), Frames{});
    Click("LDM_BALANCEG", "LDM_PLUME0"); // the left pan takes a feather
    EXPECT_EQ(Interp_Flags[562], 4);
}

TEST_F(Feathers, UnfixedWeightsAreAPermutationDrawnAtEachRestore) {
    Interp_Flags[85] = 0;
    std::srand(3);
    PuzzleFirstEntry(PuzzleUnit::Plumes) = 1;
    PuzzlePlumes_Init();
    std::vector<int> weights(Interp_Flags + 545, Interp_Flags + 555);
    std::vector<int> sorted = weights;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(sorted[k], k);
    EXPECT_EQ(CountLog("flagptr[545] poid plume 0 = " + std::to_string(weights[0])), 1u);
    EXPECT_EQ(CountLog("poid plume"), 10u);
}

// A world file whose chest view holds three animations: no lid's opening.
TEST_F(Feathers, AViewWithoutTheLidsOpeningHasNoChestToOpen) {
    const std::int32_t count = KelSpw_Tab.count;
    KelSpw_Tab.count = 3;
    PuzzlePlumes_Init();
    Click("LDM_COUVERCLEPLUMES", "LDM_CLEFCOFFRE");
    EXPECT_EQ(Interp_Flags[76], 0);
    KelSpw_Tab.count = count;
}

} // namespace
