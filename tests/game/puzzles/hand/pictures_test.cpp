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

} // namespace
