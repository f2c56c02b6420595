// The Isis tiles of view 10 of the demo's LDMorts.wam: tiles LDM_ISISKI0..11 and LDM_ISISKS0..11,
// frame p of a tile showing it on place p; the places are zones of kinds 4 and 5 named
// LDM_ZNKI_n and LDM_ZNKS_n. The hand's bank is a probe, so that the tile cursor shows on the
// working surface; the second set's voices are written into the tree.
#include "game/kernel/display.h"
#include "game/kernel/file.h"
#include "game/kernel/variables.h"
#include "game/puzzles/picture_units.h"
#include "game/puzzles/puzzle.h"
#include "game/sound/sound.h"
#include "game/ui/interfacejeu.h"
#include "tests/game/puzzles/hand/picture_unit.h"
#include "tools/writers/apc_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace picture_units;
using testing_support::DrawnSprite;

namespace {

constexpr const char* HandBank = "HoggarObjetsEnMain.spr";

class IsisTiles : public PictureUnitTest {
protected:
    void SetUp() override {
        StartIn("LDMorts.wam", 10, {}, 1, {{HandBank, 9}});
        // A voice for each tile of the second set: a short tone.
        std::vector<std::int16_t> tone(2205);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(i) * 0.1));
        const std::vector<std::uint8_t> apc = ApcEncodeFile(tone, false, 22050);
        for (int n = 0; n < 12; ++n)
            kit->Write("Datas/loc/voix/fra/hoggar/pret0" + std::to_string(390 + n) + ".apc",
                       std::string(apc.begin(), apc.end()));
        ClearFlags();
        std::srand(42);
        EnterVue(10);
        ClearRecords();
    }
    static std::string Tile(int p_Set, int p_Number) {
        return (p_Set == 4 ? "LDM_ISISKI" : "LDM_ISISKS") + std::to_string(p_Number);
    }
    static std::string PlaceName(int p_Set, int p_Place) {
        return (p_Set == 4 ? "LDM_ZNKI_" : "LDM_ZNKS_") + std::to_string(p_Place);
    }
    static int PlaceOf(int p_Set, int p_Number) {
        const Frames shown = Shown(Tile(p_Set, p_Number));
        return shown.size() == 1 ? shown[0] : -1;
    }
    static int TileOn(int p_Set, int p_Place) {
        for (int n = 0; n < 12; ++n)
            if (PlaceOf(p_Set, n) == p_Place) return n;
        return -1;
    }
    void ClickPlace(int p_Set, int p_Place) { PuzzleIsis_Continue(Zone(PlaceName(p_Set, p_Place))); }
    // The unit's entry on the wall's table as a view's load leaves it: every frame table empty.
    static void EnterWall() {
        for (int set : {4, 5})
            for (int n = 0; n < 12; ++n)
                KelSpw_ClearFrameTab(Objet(Tile(set, n).c_str()));
        PuzzleIsis_Init();
    }
    static std::vector<int> Saved() { return {Interp_Flags + 510, Interp_Flags + 534}; }
    static CString Voice(int p_Tile) {
        return KelFile_GetVoicePath(CString(("pret0" + std::to_string(390 + p_Tile) + ".apc").c_str()));
    }
    // The hand's pictures the warp cursor draws now.
    std::vector<DrawnSprite> Cursor() {
        ClearSurface();
        KelInterfaceJeu_AffCurseurWarp();
        return DrawnOf(HandBank);
    }
    // The commands the unit ran. Its sound commands start with a space, and the interpreter's
    // own log line of such a command reads as a command too: the SET lines alone.
    Strings SetCommands() const { return CommandsStarting(" ("); }
    // Whether anything was drawn on the working surface since it was cleared.
    static bool Printed() {
        CBitmap* surface = KelDisplay_GetWorkingSurface();
        surface->Lock(0);
        bool any = false;
        for (std::uint32_t y = 0; y < surface->m_Height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(surface->m_Pixels) +
                              static_cast<std::ptrdiff_t>(y) * surface->m_Pitch;
            for (std::uint32_t x = 0; x < surface->m_Width; ++x)
                any = any || (row[x] & 0xFFFFFFu) != 0;
        }
        surface->Unlock();
        return any;
    }
};

TEST_F(IsisTiles, AShuffledWallIsSolvedBySwaps) {
    ClearFlags();
    EnterWall();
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
    ClearRecords();
    for (int frame = 0; frame < 3; ++frame)
        PuzzleIsis_Continue(Zone("LDM_ZNKI_3"));
    EXPECT_EQ(Interp_Flags[899], 1);
    EXPECT_EQ(Controls(), 3u);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Var("LDM_CARREAUENMAIN"), 0);
    // Entered again once solved: every tile home, whatever the flags say.
    Interp_Flags[511] = 0;
    EnterWall();
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(PlaceOf(4, n), n);
}

TEST_F(IsisTiles, TakingAndPuttingBack) {
    const std::vector<int> saved = Saved();
    EXPECT_TRUE(Cursor().empty());
    const int tile = TileOn(5, 7);
    ClickPlace(5, 7);
    EXPECT_EQ(PlaceOf(5, tile), -1);
    const std::vector<DrawnSprite> cursor = Cursor();
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(cursor[0].number, 8) << "the second set's tile cursor";
    EXPECT_TRUE(KelSound_IsSfxLoaded(Voice(tile)));
    EXPECT_TRUE(KelSound_IsSfxPlaying(Voice(tile))) << "the tile speaks";
    // The inscription, every frame while held.
    for (int frame = 0; frame < 2; ++frame) {
        ClearSurface();
        PuzzleIsis_Continue(wam_zclic{});
        EXPECT_TRUE(Printed()) << frame;
    }
    // A place of the other set: nothing but the save.
    ClearRecords();
    ClickPlace(4, 7);
    EXPECT_EQ(PlaceOf(5, tile), -1);
    EXPECT_TRUE(Commands().empty());
    // Its own place: back, with the set's sound and the voice stopped.
    ClearRecords();
    ClickPlace(5, 7);
    EXPECT_EQ(PlaceOf(5, tile), 7);
    EXPECT_EQ(SetCommands(), Strings{" (PlaySound = 105) "});
    EXPECT_EQ(PlayedSounds(), Strings{"sfx\\sound105.apc"});
    EXPECT_FALSE(KelSound_IsSfxPlaying(Voice(tile))) << "the voice stopped";
    EXPECT_TRUE(Cursor().empty());
    EXPECT_EQ(Saved(), saved);
    // A first-set tile speaks nothing, prints nothing and sounds 104.
    ClearRecords();
    ClickPlace(4, 2);
    const std::vector<DrawnSprite> firstCursor = Cursor();
    ASSERT_EQ(firstCursor.size(), 1u);
    EXPECT_EQ(firstCursor[0].number, 7) << "the first set's tile cursor";
    ClearSurface();
    PuzzleIsis_Continue(wam_zclic{});
    EXPECT_FALSE(Printed());
    ClickPlace(4, 2);
    EXPECT_EQ(PlayedSounds(), Strings{"sfx\\sound104.apc"}) << "no voice";
    for (int n = 0; n < 12; ++n)
        EXPECT_FALSE(KelSound_IsSfxPlaying(Voice(n))) << n;
    EXPECT_EQ(SetCommands(), Strings{" (PlaySound = 104) "});
    EXPECT_EQ(Saved(), saved);
}

TEST_F(IsisTiles, AnInventoryObjectTakenWhileHoldingSendsTheTileBack) {
    const int tile = TileOn(4, 0);
    ClickPlace(4, 0);
    EXPECT_EQ(Cursor().size(), 1u);
    Hold("CLE");
    PuzzleIsis_Continue(wam_zclic{});
    EXPECT_EQ(PlaceOf(4, tile), 0);
    EXPECT_TRUE(Cursor().empty()) << "the tile cursor cleared";
    // With the object in hand a click on a place takes nothing.
    ClickPlace(4, 0);
    EXPECT_EQ(PlaceOf(4, tile), 0);
    EXPECT_TRUE(Cursor().empty());
}

TEST_F(IsisTiles, SavedPlacesThatAreNoPermutationAndZonesWithoutAPlace) {
    Interp_Flags[506] = 1;
    for (int n = 0; n < 12; ++n) {
        Interp_Flags[510 + n] = (n + 1) % 12; // valid: each tile one place on
        Interp_Flags[522 + n] = 3;            // every tile on place 3
    }
    EnterWall();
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
        SCOPED_TRACE(name);
        PuzzleIsis_Continue(MadeZone(name, 4));
        EXPECT_EQ(Var("LDM_CARREAUENMAIN"), 1);
        EXPECT_TRUE(Cursor().empty());
        PuzzleIsis_Continue(Zone("LDM_ZNKI_0")); // nothing was taken: this takes
        PuzzleIsis_Continue(Zone("LDM_ZNKI_0")); // and puts back
    }
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(PlaceOf(4, n), (n + 1) % 12);
}

TEST_F(IsisTiles, TheTilesShowOnlyInTheWallsViewsOfLDMortsAsNamed) {
    // The wall's table, the view number at the ends of the walls' views.
    Var("VUE") = 11;
    EnterWall();
    EXPECT_EQ(PlaceOf(4, 0), -1);
    Var("VUE") = 7;
    EnterWall();
    EXPECT_NE(PlaceOf(4, 0), -1);
    // The world file loaded under another case.
    RunOneCommand("(CHANGEWAM=ldmorts.wam)", 1);
    RunOneCommand("(VUE=10)", 1);
    ASSERT_EQ(Var("VUE"), 10);
    ASSERT_TRUE(KelWam_GetWamName() == "ldmorts.wam");
    ASSERT_GE(KelSpw_Tab.count, 24);
    EnterWall();
    EXPECT_EQ(PlaceOf(4, 0), -1);
}

} // namespace
