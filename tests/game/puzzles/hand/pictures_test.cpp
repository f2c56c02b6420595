// The units that lay pictures by clicks, over the real view-animation table: the scale, the
// hearts, the star dial, the Isis tiles and the feathers on the scales. A click reaches a unit
// as the dispatcher hands it: the clicked-zone record with the object in hand.
#include "game/kernel/input.h"
#include "game/kernel/variables.h"
#include "game/puzzles/picture_units.h"
#include "game/puzzles/puzzle.h"
#include "tests/game/puzzles/hand/hand_fakes.h"
#include "tests/support/manual_clock.h"
#include "game/warp/warp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace hand_fakes;
using Calls = std::vector<std::string>;
using Frames = std::vector<std::int32_t>;

namespace {

class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        std::fill(PuzzleFirstEntryFlags, PuzzleFirstEntryFlags + Puzzle_FirstEntryCount, std::uint8_t{1});
    }
    void Hold(const char* p_Objet) { Var("OBJETENMAIN") = Id(p_Objet); }
    testing_support::ManualClock clock;
};

// ---- The Isis tiles ---------------------------------------------------------------------------

class IsisTiles : public Pictures {
protected:
    void SetUp() override {
        Pictures::SetUp();
        Var("VUE") = 10;
        for (int n = 0; n < 12; ++n) {
            AddObjetEntry(("LDM_ISISKI" + std::to_string(n)).c_str());
            AddObjetEntry(("LDM_ISISKS" + std::to_string(n)).c_str());
            rec.loadedVoices.insert("voix\\pret0" + std::to_string(390 + n) + ".apc");
        }
        std::srand(42);
    }
    static std::string Tile(int p_Set, int p_Number) {
        return (p_Set == 4 ? "LDM_ISISKI" : "LDM_ISISKS") + std::to_string(p_Number);
    }
    static std::string PlaceName(int p_Set, int p_Place) {
        return (p_Set == 4 ? "LDM_ZNKI_" : "LDM_ZNKS_") + std::to_string(p_Place);
    }
    int PlaceOf(int p_Set, int p_Number) {
        const Frames shown = Shown(Tile(p_Set, p_Number).c_str());
        return shown.size() == 1 ? shown[0] : -1;
    }
    int TileOn(int p_Set, int p_Place) {
        for (int n = 0; n < 12; ++n)
            if (PlaceOf(p_Set, n) == p_Place) return n;
        return -1;
    }
    void ClickPlace(int p_Set, int p_Place) {
        PuzzleIsis_Continue(Zone(PlaceName(p_Set, p_Place).c_str(), p_Set));
    }
    std::vector<int> Saved() { return {Interp_Flags + 510, Interp_Flags + 534}; }
};

TEST_F(IsisTiles, AShuffledWallIsSolvedBySwaps) {
    rec.wam = "LDMorts.wam";
    PuzzleIsis_Init();
    EXPECT_EQ(Interp_Flags[506], 1);
    int misplaced = 0;
    for (int set : {4, 5})
        for (int n = 0; n < 12; ++n) {
            EXPECT_EQ(Interp_Flags[510 + (set - 4) * 12 + n], PlaceOf(set, n));
            if (PlaceOf(set, n) != n) ++misplaced;
        }
    ASSERT_GT(misplaced, 0);
    for (int set : {4, 5})
        for (int place = 0; place < 12; ++place) {
            if (TileOn(set, place) == place) continue;
            ClickPlace(set, PlaceOf(set, place)); // take the tile that belongs here
            EXPECT_EQ(Var("LDM_CARREAUENMAIN"), 1);
            ClickPlace(set, place);
            EXPECT_EQ(Var("LDM_CARREAUENMAIN"), 0);
            EXPECT_EQ(TileOn(set, place), place);
        }
    EXPECT_EQ(Interp_Flags[63], 1);
    for (int n = 0; n < 24; ++n)
        EXPECT_EQ(Interp_Flags[510 + n], n % 12);
    // Every later frame in view 10 raises 899 and runs the control pass.
    rec.calls.clear();
    for (int frame = 0; frame < 3; ++frame)
        PuzzleIsis_Continue(Zone("LDM_ZNKI_3", 4));
    EXPECT_EQ(Interp_Flags[899], 1);
    EXPECT_EQ(rec.calls, (Calls{"CtrlScenarIN", "CtrlScenarIN", "CtrlScenarIN"}));
    // Entered again once solved: every tile home, whatever the flags say.
    Interp_Flags[511] = 0;
    PuzzleIsis_Init();
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(PlaceOf(4, n), n);
}

TEST_F(IsisTiles, TakingAndPuttingBack) {
    PuzzleIsis_Init();
    const std::vector<int> saved = Saved();
    const int tile = TileOn(5, 7);
    ClickPlace(5, 7);
    EXPECT_EQ(PlaceOf(5, tile), -1);
    EXPECT_EQ(Count("KelInterfaceJeu_SetCurseurWarp(ObjetsEnMain.spr,8)"), 1u);
    const std::string voice = "voix\\pret0" + std::to_string(390 + tile) + ".apc";
    EXPECT_EQ(Count("KelSound_LoadSfx(" + voice + ",0,2)"), 1u);
    EXPECT_EQ(Count("KelSound_PlaySfx(" + voice + ")"), 1u);
    // The inscription, every frame while held.
    rec.calls.clear();
    PuzzleIsis_Continue(wam_zclic{});
    PuzzleIsis_Continue(wam_zclic{});
    const std::string text = "KelFont_Print(KelFont_Default,texte " + std::to_string(217 + tile) + ".1)";
    EXPECT_EQ(Count(text), 2u);
    EXPECT_EQ(Count("KelFont_SetWorkingSurface(10,10,20,20,0,1)"), 2u);
    // A place of the other set: nothing but the save.
    rec.calls.clear();
    ClickPlace(4, 7);
    EXPECT_EQ(PlaceOf(5, tile), -1);
    EXPECT_TRUE(CallsStarting("RunOneCommand").empty());
    // Its own place: back, with the set's sound and the voice stopped.
    rec.calls.clear();
    ClickPlace(5, 7);
    EXPECT_EQ(PlaceOf(5, tile), 7);
    EXPECT_EQ(CallsStarting("RunOneCommand"), Calls{"RunOneCommand( (PlaySound = 105) )"});
    EXPECT_EQ(Count("KelSound_StopSfx(" + voice + ")"), 1u);
    EXPECT_EQ(Saved(), saved);
    // A first-set tile speaks nothing and sounds 104.
    rec.calls.clear();
    ClickPlace(4, 2);
    ClickPlace(4, 2);
    EXPECT_TRUE(CallsStarting("KelSound").empty());
    EXPECT_EQ(CallsStarting("RunOneCommand"), Calls{"RunOneCommand( (PlaySound = 104) )"});
    EXPECT_EQ(Saved(), saved);
}

TEST_F(IsisTiles, AnInventoryObjectTakenWhileHoldingSendsTheTileBack) {
    PuzzleIsis_Init();
    const int tile = TileOn(4, 0);
    ClickPlace(4, 0);
    Hold("CLE");
    PuzzleIsis_Continue(wam_zclic{});
    EXPECT_EQ(PlaceOf(4, tile), 0);
    EXPECT_EQ(Count("KelInterfaceJeu_ClearCurseurWarp"), 2u); // at Init and now
    // With the object in hand a click on a place takes nothing.
    ClickPlace(4, 0);
    EXPECT_EQ(PlaceOf(4, tile), 0);
}

TEST_F(IsisTiles, SavedPlacesThatAreNoPermutationAndZonesWithoutAPlace) {
    Interp_Flags[506] = 1;
    for (int n = 0; n < 12; ++n) {
        Interp_Flags[510 + n] = (n + 1) % 12; // valid: each tile one place on
        Interp_Flags[522 + n] = 3;            // every tile on place 3
    }
    PuzzleIsis_Init();
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(PlaceOf(4, n), (n + 1) % 12);
    EXPECT_EQ(CountLog("places sauvées invalides"), 1u);
    std::vector<int> second(Interp_Flags + 522, Interp_Flags + 534);
    std::vector<int> sorted = second;
    std::sort(sorted.begin(), sorted.end());
    for (int n = 0; n < 12; ++n) {
        EXPECT_EQ(sorted[n], n);
        EXPECT_EQ(PlaceOf(5, n), second[n]);
    }
    // Zone names carrying no place 0..11 are ignored.
    for (const char* name : {"LDM_ZNKI_12", "LDM_ZNKI_", "LDM_ZNKI_x1", "SHORT"}) {
        PuzzleIsis_Continue(Zone(name, 4));
        EXPECT_EQ(Var("LDM_CARREAUENMAIN"), 1);
        PuzzleIsis_Continue(Zone("LDM_ZNKI_0", 4)); // nothing was taken: this takes
        PuzzleIsis_Continue(Zone("LDM_ZNKI_0", 4)); // and puts back
    }
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(PlaceOf(4, n), (n + 1) % 12);
}

TEST_F(IsisTiles, TheTilesShowOnlyInTheWallsViewsOfLDMortsAsNamed) {
    rec.wam = "ldmorts.wam";
    PuzzleIsis_Init();
    EXPECT_EQ(PlaceOf(4, 0), -1);
    rec.wam = "LDMorts.wam";
    Var("VUE") = 11;
    PuzzleIsis_Init();
    EXPECT_EQ(PlaceOf(4, 0), -1);
    Var("VUE") = 7;
    PuzzleIsis_Init();
    EXPECT_NE(PlaceOf(4, 0), -1);
}

// ---- The feathers on the scales ---------------------------------------------------------------

class Feathers : public Pictures {
protected:
    void SetUp() override {
        Pictures::SetUp();
        Var("VUE") = 3;
        for (const char* objet : {"LDM_COUVERCLE", "LDM_PLUMES", "LDM_BALANCE", "CLE"})
            AddObjetEntry(objet);
        KelSpw_Tab.entries[3].shown = 0; // the lid's opening, played once
        for (int k = 0; k < 10; ++k)
            AddObjetEntry(Feather(k).c_str());
        Interp_Flags[85] = 1;
        for (int k = 0; k < 10; ++k)
            Interp_Flags[545 + k] = Weights[k];
    }
    static std::string Feather(int p_K) { return "LDM_PLUME" + std::to_string(p_K); }
    static constexpr int Weights[10] = {3, 9, 0, 5, 1, 8, 2, 7, 4, 6};
    void Click(const char* p_Zone, const char* p_InHand = nullptr) {
        if (p_InHand != nullptr) Hold(p_InHand);
        PuzzlePlumes_Continue(Zone(p_Zone));
    }
    void HangTheScale() {
        Interp_Flags[76] = 1;
        PuzzlePlumes_Init();
        Click("LDM_ACCROCHEBALANCE", "LDM_BALANCE_PR");
        ASSERT_EQ(Interp_Flags[79], 1);
        rec.calls.clear();
    }
};

TEST_F(Feathers, TheKeyOpensTheChestAndTheLidRestsOpenOnceItHasPlayed) {
    Interp_Flags[85] = 0; // the subject of fixed weights opens once per run: kept out of this test
    PuzzlePlumes_Init();
    EXPECT_EQ(Shown("LDM_COUVERCLE"), Frames{0});
    Click("LDM_COUVERCLEPLUMES", "CLE"); // the wrong object
    EXPECT_EQ(Interp_Flags[76], 0);
    clock.Advance(2.0);
    Click("LDM_COUVERCLEPLUMES", "LDM_CLEFCOFFRE");
    EXPECT_EQ(Interp_Flags[76], 1);
    const KelSpw_Entry& lid = KelSpw_Tab.entries[3];
    EXPECT_EQ(lid.shown, 1);
    EXPECT_EQ(lid.current_frame, 0);
    EXPECT_EQ(CallsStarting("RunOneCommand"),
              (Calls{"RunOneCommand((showobjet=LDM_PLUMES))", "RunOneCommand((ObjetEnMain=0))",
                     "RunOneCommand((SacADos=NOT_LDM_CLEFCOFFRE))", "RunOneCommand((PlaySound = 10))",
                     "RunOneCommand((KillSuj,CHF_PSYCHOP,DIAL_CLEF_PLUMES))",
                     "RunOneCommand((KillSuj,CHF_PSYCHOP,DIAL_COFFRE_PLUMES))"}));
    rec.calls.clear();
    KelSpw_Tab.entries[3].finished = 1;
    PuzzlePlumes_Continue(wam_zclic{});
    EXPECT_EQ(KelSpw_Tab.entries[3].shown, 0);
    EXPECT_EQ(Shown("LDM_COUVERCLE"), Frames{14});
    EXPECT_EQ(Count("RunOneCommand((EnableSuj,CHF_PSYCHOP,DIAL_TOUTES_PLUMES))"), 1u);
    PuzzlePlumes_Continue(wam_zclic{});
    EXPECT_EQ(Count("RunOneCommand((EnableSuj,CHF_PSYCHOP,DIAL_TOUTES_PLUMES))"), 1u);
    // From the other views the open lid is frame 1.
    Var("VUE") = 4;
    KelSpw_ClearFrameTab(Id("LDM_COUVERCLE"));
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
    EXPECT_EQ(Count("KelInventaire_RemoveObjet(" + std::to_string(Id("LDM_PLUME1")) + ")"), 1u);
    EXPECT_EQ(Shown("LDM_BALANCE"), Frames{1});
    EXPECT_EQ(Shown("LDM_PLUME1"), Frames{1});
    EXPECT_EQ(Count("RunOneCommand((PlaySound = 103))"), 1u);
    // A heavier one on the right is impossible: 9 is the heaviest; feather 2 weighs 0.
    Click("LDM_BALANCED", "LDM_PLUME2");
    EXPECT_EQ(Interp_Flags[563], 1);
    EXPECT_EQ(Shown("LDM_BALANCE"), Frames{1});
    EXPECT_EQ(Shown("LDM_PLUME2"), Frames{3});
    EXPECT_EQ(Count("RunOneCommand((PlaySound = 103))"), 1u); // still tipped: no sound
    // Left taken back with an empty hand: the right one is heavier now.
    Click("LDM_BALANCEG");
    EXPECT_EQ(Var("OBJETENMAIN"), Id("LDM_PLUME1"));
    EXPECT_EQ(Count("KelInventaire_AddObjet(" + std::to_string(Id("LDM_PLUME1")) + ",28)"), 1u);
    EXPECT_EQ(Interp_Flags[562], 0);
    EXPECT_EQ(Shown("LDM_PLUME1"), Frames{});
    EXPECT_EQ(Shown("LDM_BALANCE"), Frames{0});
    EXPECT_EQ(Shown("LDM_PLUME2"), Frames{2});
    EXPECT_EQ(Count("RunOneCommand((PlaySound = 103))"), 2u);
    // A full pan with an object in hand, and an empty pan with an empty hand: only the weighing.
    Click("LDM_BALANCED", "LDM_PLUME1");
    EXPECT_EQ(Var("OBJETENMAIN"), Id("LDM_PLUME1"));
    EXPECT_EQ(Interp_Flags[563], 1);
    Var("OBJETENMAIN") = 0;
    Click("LDM_BALANCEG");
    EXPECT_EQ(Interp_Flags[562], 0);
    EXPECT_EQ(Shown("LDM_BALANCE"), Frames{0});
}

TEST_F(Feathers, TheChosenFeatherEndsThePuzzle) {
    HangTheScale();
    Click("LDM_ZONE_PLUME", "CLE");
    EXPECT_EQ(Interp_Flags[84], 0);
    Click("LDM_ZONE_PLUME", "LDM_PLUME3");
    EXPECT_EQ(Interp_Flags[84], 6);
    Calls expected{"RunOneCommand((ObjetEnMain=0))"};
    for (int k = 0; k < 10; ++k)
        expected.push_back("RunOneCommand((SacADos=NOT_LDM_PLUME" + std::to_string(k) + "))");
    expected.push_back("RunOneCommand((KillSuj,CHF_PSYCHOP,DIAL_GP))");
    expected.push_back("RunOneCommand((KillSuj,CHF_PSYCHOP,DIAL_PLUME_CHOISIE))");
    EXPECT_EQ(CallsStarting("RunOneCommand"), expected);
    EXPECT_EQ(Count("CtrlScenarIN"), 1u);
    rec.calls.clear();
    Click("LDM_BALANCEG", "LDM_PLUME4");
    EXPECT_EQ(Interp_Flags[562], 0);
    // The judgement view shows the chosen feather only.
    Var("VUE") = 20;
    for (int k = 0; k < 10; ++k)
        AddSpwToFrameTab(Id(Feather(k).c_str()), 0);
    PuzzlePlumes_Init();
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(Shown(Feather(k).c_str()), k == 3 ? Frames{0} : Frames{}) << k;
}

TEST_F(Feathers, TheChoiceSubjectFollowsTheFeathersCarried) {
    PuzzlePlumes_Init();
    Interp_Flags[535] = Interp_Flags[536] = 1;
    PuzzlePlumes_Continue(wam_zclic{});
    EXPECT_TRUE(CallsStarting("RunOneCommand((EnableSuj,CHF_PSYCHOP,DIAL_PLUME_CHOISIE").empty());
    Interp_Flags[536] = 0;
    PuzzlePlumes_Continue(wam_zclic{});
    PuzzlePlumes_Continue(wam_zclic{});
    EXPECT_EQ(Count("RunOneCommand((EnableSuj,CHF_PSYCHOP,DIAL_PLUME_CHOISIE))"), 1u);
    Interp_Flags[537] = 1;
    PuzzlePlumes_Continue(wam_zclic{});
    EXPECT_EQ(Count("RunOneCommand((KillSuj,CHF_PSYCHOP,DIAL_PLUME_CHOISIE))"), 1u);
}

TEST_F(Feathers, ALoadRestoresPansWeightsChestAndScale) {
    Interp_Flags[76] = 1;
    Interp_Flags[79] = 1;
    Interp_Flags[562] = 6; // weight 5: feather 3
    Interp_Flags[563] = 8; // weight 7: feather 7
    PuzzlePlumes_Init();
    EXPECT_EQ(Shown("LDM_COUVERCLE"), Frames{14});
    EXPECT_EQ(Shown("LDM_BALANCE"), Frames{0});
    EXPECT_EQ(Shown("LDM_PLUME3"), Frames{0});
    EXPECT_EQ(Shown("LDM_PLUME7"), Frames{2});
    EXPECT_EQ(CountLog("poid plume"), 0u); // fixed weights are not drawn again
    // A pan flag naming no feather leaves the pan empty.
    Interp_Flags[562] = 42;
    KelSpw_ClearFrameTab(Id("LDM_PLUME3"));
    PuzzleFirstEntry(PuzzleUnit::Plumes) = 1;
    PuzzlePlumes_Init();
    EXPECT_EQ(Shown("LDM_PLUME3"), Frames{});
    Click("LDM_BALANCEG", "LDM_PLUME0"); // the left pan takes a feather
    EXPECT_EQ(Interp_Flags[562], 4);
}

TEST_F(Feathers, UnfixedWeightsAreAPermutationDrawnAtEachRestore) {
    Interp_Flags[85] = 0;
    std::srand(3);
    PuzzlePlumes_Init();
    std::vector<int> weights(Interp_Flags + 545, Interp_Flags + 555);
    std::vector<int> sorted = weights;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(sorted[k], k);
    EXPECT_EQ(CountLog("flagptr[545] poid plume 0 = " + std::to_string(weights[0])), 1u);
    EXPECT_EQ(CountLog("poid plume"), 10u);
}

TEST_F(Feathers, AViewWithoutTheLidsOpeningHasNoChestToOpen) {
    KelSpw_Tab.count = 3;
    PuzzlePlumes_Init();
    Click("LDM_COUVERCLEPLUMES", "LDM_CLEFCOFFRE");
    EXPECT_EQ(Interp_Flags[76], 0);
}

} // namespace
