// The drawer chest and the locking cabinet of pmagi.wam, played by clicks on drawer objects
// (CLICOBJET) and on the cabinet's bottom-row zones, in the demo's pmagi.wam.
#include "game/kernel/anim.h"
#include "game/kernel/variables.h"
#include "game/puzzles/drawers.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/units.h"
#include "tests/support/puzzle_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using Strings = std::vector<std::string>;

namespace {

// Joins the stem with the row and column as decimal digits, so ("PMA_TR", 4, 3) gives "PMA_TR43";
// only single-digit rows and columns give the two-digit suffix the names use.
std::string Drawer(const char* p_Stem, std::int32_t p_Row, std::int32_t p_Column) {
    return p_Stem + std::to_string(p_Row) + std::to_string(p_Column);
}

// Turns the name into its object id, then scans the used part of the view's animation table for
// the first entry that id owns. With none, it records a non-fatal failure and still returns entry
// 0, so callers can go on dereferencing in the same test.
KelSpw_Entry* EntryOf(const std::string& p_Objet) {
    const std::int32_t id = testing_support::PuzzleUnitTest::Objet(p_Objet.c_str());
    for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i)
        if (KelSpw_Tab.entries[i].owner_id == id) return &KelSpw_Tab.entries[i];
    ADD_FAILURE() << p_Objet << " has no animation in the view";
    return &KelSpw_Tab.entries[0];
}

// The frames an object's frame table shows.
std::vector<std::int32_t> Shown(const std::string& p_Objet) {
    // Free slots are dropped, so an object whose table shows only frame 12 gives {12}, and one
    // never set gives an empty vector.
    std::vector<std::int32_t> frames;
    for (std::int32_t frame : EntryOf(p_Objet)->frame_tab)
        if (frame != KelSpw_FrameFree) frames.push_back(frame);
    return frames;
}

// The chest: views 111 and 112 hold the sixteen drawers, the cupboard, the cord and the lamp.
class Chest : public testing_support::PuzzleUnitTest {
protected:
    // The flags are cleared before entering view 111, so the table is rebuilt from a new game's
    // flags. The records are cleared last, so a test sees only what its own clicks produce.
    void SetUp() override {
        StartIn("pmagi.wam", 111);
        ClearFlags();
        Enter(111);
        ClearRecords();
    }

    void Enter(std::int32_t p_Vue) { EnterVue(p_Vue); }

    // CLICOBJET holds the drawer's id for exactly one pass and is reset to 0 afterwards, so a
    // later Frame() does not repeat the click.
    void Click(std::int32_t p_Row, std::int32_t p_Column) {
        Var("CLICOBJET") = Objet(Drawer("PMA_TR", p_Row, p_Column).c_str());
        PuzzleTiroirs_Continue(wam_zclic{});
        Var("CLICOBJET") = 0;
    }

    // A pass with nothing clicked and an empty zone; it is what lets the puzzle notice animations
    // that have finished.
    void Frame() { PuzzleTiroirs_Continue(wam_zclic{}); }
};

TEST_F(Chest, TheFourDrawersInOrderOpenTheCupboardThenTheLampAndCord) {
    for (const auto& [r, c] : {std::pair{4, 3}, {1, 3}, {2, 4}})
        Click(r, c);
    EXPECT_EQ(Interp_Flags[818], 3);
    EXPECT_EQ(Interp_Flags[812], 0);
    ClearRecords();
    Click(1, 1);
    EXPECT_EQ(Interp_Flags[812], 1);
    EXPECT_EQ(Interp_Flags[818], 4);
    EXPECT_EQ(Commands(),
              (Strings{"(ObjetEnMain=0)", "(SacADos=NOT_PMA_INDICE1)", "(SacADos=NOT_PMA_INDICE2)",
                       "(SacADos=NOT_PMA_INDICE3)", "(SacADos=NOT_PMA_INDICE4)", "(ShowObjet=PMA_TIRETTE)",
                       "(ShowObjet=PMA_LAMPE)", "(ShowObjet=PMA_CHIFFON)"}));
    EXPECT_EQ(PlayedSounds().back(), "sfx\\sound808.apc");
    EXPECT_EQ(EntryOf("PMA_PLACARD01")->timed, 1) << "the cupboard opens";
    // The drawers are solved: clicks do nothing more.
    ClearRecords();
    Click(4, 3);
    EXPECT_EQ(SoundCalls(), 0u);
    // The open flag of drawer (row, column) is 850 + 4 × (row − 1) + (column − 1); TR43 gives 850
    // + 12 + 2 = 864, still 1 after the ignored click.
    EXPECT_EQ(Interp_Flags[850 + 4 * 3 + 2], 1);

    // Marking the cupboard's animation finished is what the next Frame() reacts to: it leaves the
    // cupboard's end frame alone in its table.
    EntryOf("PMA_PLACARD01")->finished = 1;
    Frame();
    EXPECT_EQ(Shown("PMA_PLACARD01"), (std::vector<std::int32_t>{12}));
    EXPECT_EQ(EntryOf("PMA_LAMPE")->timed, 0) << "the lamp starts on the next frame";
    Frame();
    EXPECT_EQ(EntryOf("PMA_LAMPE")->timed, 1);
    EXPECT_EQ(EntryOf("PMA_TIRETTE")->timed, 1);
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 0u);
    EntryOf("PMA_TIRETTE")->finished = 1;
    Frame();
    EXPECT_EQ(Shown("PMA_LAMPE"), (std::vector<std::int32_t>{9}));
    EXPECT_EQ(Shown("PMA_TIRETTE"), (std::vector<std::int32_t>{9}));
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);
    Frame();
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u) << "one control pass";

    // A load shows the end state at once.
    PuzzleFirstEntry(PuzzleUnit::Tiroirs) = 1;
    Enter(112);
    EXPECT_EQ(Shown("PMA_PLACARD01"), (std::vector<std::int32_t>{12}));
    EXPECT_EQ(Shown("PMA_LAMPE"), (std::vector<std::int32_t>{9}));
    // Frame 1 is an open drawer and frame 0 a closed one; TR11 was the last drawer of the
    // sequence, and TR33 was never clicked.
    EXPECT_EQ(Shown(Drawer("PMA_TR", 1, 1)), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(Shown(Drawer("PMA_TR", 3, 3)), (std::vector<std::int32_t>{0}));
}

TEST_F(Chest, OtherOpenDrawersAndStrayDrawersLoseTheStep) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> clicks;
        std::int32_t step;
    };
    // In each case, step 818 is what remains after the clicks. A drawer outside the sequence
    // counts against the step while it is open, and the fourth case shows that closing it again
    // lets TR43 count.
    const Case cases[] = {
        {"TR43 with another drawer open", {{2, 2}, {4, 3}}, 0},
        {"a stray drawer in the middle", {{4, 3}, {1, 3}, {3, 3}}, 0},
        {"the stray drawer still open", {{4, 3}, {3, 3}, {4, 3}, {4, 3}}, 0},
        {"the stray drawer closed again", {{4, 3}, {3, 3}, {3, 3}, {4, 3}, {4, 3}}, 1},
        {"closing a drawer of the sequence", {{4, 3}, {1, 3}, {1, 3}}, 0},
    };
    // Each case clears the flags and re-enters view 111, so open drawers and the step never carry
    // from one case into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFlags();
        Enter(111);
        ClearRecords();
        for (const auto& [r, col] : c.clicks)
            Click(r, col);
        EXPECT_EQ(Interp_Flags[818], c.step);
        EXPECT_EQ(Interp_Flags[812], 0);
    }
    // The log of a lost step.
    EXPECT_EQ(CountLog("-- Perte de l'étape"), 1u);
}

TEST_F(Chest, DrawersShowTheirFrameAndPlayTheirSounds) {
    // Worked numbers: TR32 has flag 850 + 4 × 2 + 1 = 859, and the log names it 2;1 with rows and
    // columns counted from zero.
    Click(3, 2);
    EXPECT_EQ(Shown(Drawer("PMA_TR", 3, 2)), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(Interp_Flags[850 + 4 * 2 + 1], 1);
    EXPECT_EQ(PlayedSounds(), (Strings{"sfx\\sound805.apc"}));
    EXPECT_EQ(CountLog("-- Ouverture Tiroir 2;1 (3;2)"), 1u);
    Click(3, 2);
    EXPECT_EQ(Shown(Drawer("PMA_TR", 3, 2)), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(Interp_Flags[850 + 4 * 2 + 1], 0);
    EXPECT_EQ(PlayedSounds().back(), "sfx\\sound806.apc");
    EXPECT_EQ(CountLog("-- Fermeture Tiroir 2;1 (3;2)"), 1u);
}

// The cabinet: views 11 and 12 hold the twenty drawers and the four clues.
class Cabinet : public testing_support::PuzzleUnitTest {
protected:
    void SetUp() override {
        StartIn("pmagi.wam", 11);
        ClearFlags();
        Enter(11);
        ClearRecords();
    }

    void Enter(std::int32_t p_Vue) { EnterVue(p_Vue); }

    // One frame as the dispatcher gives it, with the object or zone clicked.
    void Frame(std::int32_t p_Objet = 0, const char* p_Zone = nullptr) {
        // The object and zone are both set for one pass. Once the cabinet is solved, the frame
        // returns before Continue. Resolu runs right after the pass that solves it, the way the
        // dispatcher orders them.
        Var("CLICOBJET") = p_Objet;
        wam_zclic zone{};
        if (p_Zone != nullptr) {
            // A non-zero id with the zone's name is what marks a zone click; without a name the
            // zone stays zeroed.
            zone.id = 7;
            std::strcpy(zone.nom, p_Zone);
        }
        if (PuzzleTiroirsVerrou_IsSolved()) return;
        PuzzleTiroirsVerrou_Continue(zone);
        if (PuzzleTiroirsVerrou_IsSolved()) PuzzleTiroirsVerrou_Resolu();
    }

    void Click(std::int32_t p_Row, std::int32_t p_Column) {
        Frame(Objet(Drawer("PMA_TT", p_Row, p_Column).c_str()));
    }
    bool IsOpen(std::int32_t p_Row, std::int32_t p_Column) {
        // The cabinet's open flags start at 830, so bottom drawer (5, 2) is 830 + 16 + 1 = 847,
        // the flag checked after its zone is clicked.
        return Interp_Flags[830 + 4 * (p_Row - 1) + (p_Column - 1)] == 1;
    }
    std::size_t Unlocks() {
        // Each play of sound 807 is one change in the lock state: all four locks open, or a lock
        // closing again.
        const Strings sounds = PlayedSounds();
        return static_cast<std::size_t>(std::count(sounds.begin(), sounds.end(), "sfx\\sound807.apc"));
    }

    // A click on the drawer that acts on drawer (row, column) with the current rotation.
    void ClickFor(std::int32_t p_Row, std::int32_t p_Column) {
        // Cell (r, c) of this table holds (r − c) mod 4, and every row is a permutation of 0..3.
        // So exactly one column of the source row matches, and exactly one click is made.
        const std::int32_t values[4][4] = {{0, 3, 2, 1}, {1, 0, 3, 2}, {2, 1, 0, 3}, {3, 2, 1, 0}};
        const std::int32_t v = values[p_Row - 1][p_Column - 1];
        // This inverts the rotation; the double modulo keeps the row in 0..3 when the rotation is
        // negative. Worked: target (2, 2) has value 0, and rotation 1 gives row (1 − 1) mod 4 = 0,
        // whose value 0 sits in column 0, so TT11 is clicked.
        const std::int32_t from = ((p_Row - 1 - Interp_Flags[817]) % 4 + 4) % 4;
        for (std::int32_t c = 0; c < 4; ++c)
            if (values[from][c] == v) Click(from + 1, c + 1);
    }
};

TEST_F(Cabinet, RowsAndColumnsOfTheRotationRule) {
    struct Case {
        std::int32_t row, rotation, rangee;
    };
    // These cases match (row + rotation) mod 4 brought into 0..3. For example, 1 − 6 = −5 gives 3,
    // and 3 − 400000001 = −399999998 gives 2.
    for (const Case& c : {Case{0, 1, 1}, {3, 1, 0}, {2, 6, 0}, {0, -1, 3}, {1, -6, 3}, {3, -400000001, 2}}) {
        SCOPED_TRACE(std::to_string(c.row) + " " + std::to_string(c.rotation));
        EXPECT_EQ(PuzzleTiroirsVerrou_Rangee(c.row, c.rotation), c.rangee);
    }
    EXPECT_EQ(PuzzleTiroirsVerrou_Colonne(1, 0), 1);
    EXPECT_EQ(PuzzleTiroirsVerrou_Colonne(3, 3), 0);
    // A row or column outside 0..3 gives −1.
    EXPECT_EQ(PuzzleTiroirsVerrou_Colonne(0, 4), -1);
    EXPECT_EQ(PuzzleTiroirsVerrou_Colonne(4, 0), -1);
}

TEST_F(Cabinet, AClickActsOnTheDrawerTheRotationGives) {
    Click(1, 1);
    EXPECT_TRUE(IsOpen(2, 2)) << "rotation 1 on TT11 acts on TT22";
    EXPECT_FALSE(IsOpen(1, 1));
    // An accepted click raises the rotation flag 817 by one.
    EXPECT_EQ(Interp_Flags[817], 2);
    EXPECT_EQ(Interp_Flags[813], 0) << "TT22 holds lock 0";
    EXPECT_EQ(CountLog("-- Deverrouillage Tiroir 0 (1) !!!"), 1u);
    EXPECT_EQ(Shown(Drawer("PMA_TT", 2, 2)), (std::vector<std::int32_t>{1}));
}

TEST_F(Cabinet, AFifthUpperDrawerNeverOpensButAnOpenTargetStillCloses) {
    // Open TT11, TT12, TT21, TT31.
    for (const auto& [r, c] : {std::pair{1, 1}, {1, 2}, {2, 1}, {3, 1}})
        ClickFor(r, c);
    EXPECT_TRUE(IsOpen(1, 1) && IsOpen(1, 2) && IsOpen(2, 1) && IsOpen(3, 1));
    const std::int32_t rotation = Interp_Flags[817];
    ClearRecords();
    ClickFor(4, 4);
    EXPECT_FALSE(IsOpen(4, 4));
    // With four upper drawers open, a fifth is refused: the rotation stays, and no sound plays.
    EXPECT_EQ(Interp_Flags[817], rotation) << "a refused drawer keeps the rotation";
    EXPECT_EQ(SoundCalls(), 0u);
    ClickFor(2, 1);
    EXPECT_FALSE(IsOpen(2, 1));
    EXPECT_EQ(PlayedSounds(), (Strings{"sfx\\sound806.apc"}));
}

TEST_F(Cabinet, TheFourLocksOpenTheBottomRowUntilOneClosesAgain) {
    // Before all four locks are open, a bottom zone only logs the refusal.
    Frame(0, "PMA_ZONE_TT51");
    EXPECT_FALSE(IsOpen(5, 1));
    EXPECT_EQ(CountLog("-- Les tiroirs ne sont pas tous déverrouillés !!!"), 1u);
    for (const auto& [r, c] : {std::pair{1, 3}, {2, 2}, {3, 4}})
        ClickFor(r, c);
    EXPECT_EQ(Unlocks(), 0u);
    ClickFor(4, 3);
    // The locks are flags 813–816, and 0 means unlocked. Only the fourth unlock plays sound 807.
    EXPECT_EQ(Unlocks(), 1u) << "all unlocked";
    for (std::int32_t flag = 813; flag <= 816; ++flag)
        EXPECT_EQ(Interp_Flags[flag], 0);

    ClearRecords();
    Frame(0, "PMA_ZONE_TT52");
    EXPECT_TRUE(IsOpen(5, 2));
    EXPECT_EQ(Interp_Flags[847], 1);
    EXPECT_EQ(Commands(), (Strings{"(ShowObjet=PMA_INDICE2)"}));
    EXPECT_EQ(CountLog("-- Ouverture Tiroir Verrouillé 1 (2) !!!"), 1u);
    Frame(0, "PMA_ZONE_TT52");
    EXPECT_EQ(Commands().size(), 1u) << "an open bottom drawer stays open and shows its clue once";

    ClearRecords();
    // Closing TT34 locks again, so the next bottom zone is refused, while TT52 stays open.
    ClickFor(3, 4);
    EXPECT_EQ(Unlocks(), 1u) << "locked again";
    Frame(0, "PMA_ZONE_TT53");
    EXPECT_FALSE(IsOpen(5, 3));
    EXPECT_TRUE(IsOpen(5, 2)) << "bottom drawers never close";
    ClickFor(3, 4);
    Frame(0, "PMA_ZONE_TT53");
    EXPECT_TRUE(IsOpen(5, 3));

    // The scenario declares the cabinet finished: the frames stop.
    Interp_Flags[811] = 1;
    Frame();
    EXPECT_TRUE(PuzzleTiroirsVerrou_IsSolved());
    ClearRecords();
    Frame(0, "PMA_ZONE_TT54");
    EXPECT_FALSE(IsOpen(5, 4));
}

TEST_F(Cabinet, ALoadRestoresTheCabinetAndANegativeRotation) {
    Click(1, 1);
    // Restoring from a rotation of −1 still maps clicks into range. Click(2, 2) then reaches TT11,
    // and the rotation goes up to 0.
    Interp_Flags[817] = -1; // a save holding a negative rotation
    PuzzleFirstEntry(PuzzleUnit::TiroirsVerrou) = 1;
    Enter(12);
    EXPECT_EQ(Shown(Drawer("PMA_TT", 2, 2)), (std::vector<std::int32_t>{1}));
    Click(2, 2); // value 0, row (1 - 1) mod 4 = 0: TT11
    EXPECT_TRUE(IsOpen(1, 1));
    EXPECT_EQ(Interp_Flags[817], 0);
}

} // namespace
