// The wolves: fights set up by clicks on the wolves' zones, stepped every four seconds, solved
// only when the white wolf is the one left.
#include "game/kernel/variables.h"
#include "game/puzzles/loups.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/puzzles/units.h"
#include "tests/game/puzzles/hunt/hunt_game.h"
#include "game/warp/spw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The order matches Colours and Zones, so a Wolf value indexes both. It is also the number
// PuzzleLoups_Slot returns, with -1 for an empty slot.
enum Wolf { Blanc, Gris, Noir, Marron, Jaune };
const char* const Colours[] = {"BLANC", "GRIS", "NOIR", "MARRON", "JAUNE"};
const char* const Zones[] = {"PAL_ZLBLANC", "PAL_ZLGRIS", "PAL_ZLNOIR", "PAL_ZLMARRON", "PAL_ZLJAUNE"};

class LoupsTest : public HuntTest {
protected:
    void SetUp() override {
        HuntTest::SetUp();
        // The state is reset before the view and entries are built, so nothing from an earlier
        // test remains.
        PuzzleLoups_ResetState();
        Var("VUE") = 2;
        for (const char* colour : Colours) {
            AddEntry(2, ObjetId((std::string("PAL_LOUP_") + colour).c_str()), 0);
            for (const char* pose : {"_COMBAT_G", "_COMBAT_D", "_SOUMIS_G", "_SOUMIS_D"}) {
                const std::string name = std::string("PAL_") + colour + pose;
                // No brown submit-right pose is added, so the brown wolf has to keep its fighting
                // pose when it submits on the right.
                if (name != "PAL_MARRON_SOUMIS_D") AddEntry(2, ObjetId(name.c_str()), 0, 0);
            }
        }
        // Init runs after every entry exists so that it can find them.
        PuzzleLoups_Init();
    }
    // Gives the shown state of the first entry owned by that object, or -1 when none is.
    std::int32_t Shown(const std::string& p_Objet) {
        const std::int32_t id = ObjetId(p_Objet.c_str());
        for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i)
            if (KelSpw_Tab.entries[i].owner_id == id) return KelSpw_Tab.entries[i].shown;
        return -1;
    }
    // Adds up the shown states of the five standing wolves. With every standing wolf shown it
    // gives 5.
    std::int32_t Standing() {
        std::int32_t n = 0;
        for (const char* colour : Colours)
            n += Shown(std::string("PAL_LOUP_") + colour);
        return n;
    }
    void Click(const char* p_Zone) {
        wam_zclic zone{};
        zone.type_zone = 3;
        zone.id = 5;
        std::strncpy(zone.nom, p_Zone, sizeof zone.nom - 1);
        // A click costs a frame's 0.05 s, the same as one step of Wait.
        clock.Advance(0.05);
        PuzzleLoups_Continue(zone);
    }
    // Frames over the given seconds, 20 a second.
    void Wait(double p_Seconds) {
        // The cast truncates the frame count: 4.1 s gives 82 frames, 8.5 s gives 170 and 0.05 s
        // gives 1.
        for (int i = 0; i < static_cast<int>(p_Seconds * 20); ++i) {
            clock.Advance(0.05);
            PuzzleLoups_Continue(wam_zclic{});
        }
    }
    // Two wolves clicked and left to fight until the loser has left its slot.
    void Fight(Wolf p_First, Wolf p_Second) {
        // A wolf already in a slot, such as the last fight's winner, is not clicked again. 8.5 s
        // covers the submission at four seconds and the loser leaving at eight.
        if (PuzzleLoups_Slot(0) != p_First && PuzzleLoups_Slot(1) != p_First) Click(Zones[p_First]);
        if (PuzzleLoups_Slot(0) != p_Second && PuzzleLoups_Slot(1) != p_Second) Click(Zones[p_Second]);
        Wait(8.5);
    }
    testing_support::ManualClock clock;
};

TEST_F(LoupsTest, TheMasterWinsWhicheverWasClickedFirst) {
    for (bool whiteFirst : {true, false}) {
        // Reset between the two orders, so the second one starts with empty slots.
        PuzzleLoups_Reset();
        Click(Zones[whiteFirst ? Blanc : Gris]);
        Click(Zones[whiteFirst ? Gris : Blanc]);
        // The wolf clicked second fights on the right, so grey is right (_D) when white is clicked
        // first and left (_G) when it is clicked second.
        const std::string side = whiteFirst ? "_D" : "_G";
        EXPECT_EQ(Shown("PAL_LOUP_GRIS"), 0);
        EXPECT_EQ(Shown("PAL_GRIS_COMBAT" + side), 1);
        Wait(4.1);
        EXPECT_TRUE(PuzzleLoups_Submitted(Gris));
        EXPECT_FALSE(PuzzleLoups_Submitted(Blanc));
        EXPECT_EQ(Shown("PAL_GRIS_COMBAT" + side), 0);
        EXPECT_EQ(Shown("PAL_GRIS_SOUMIS" + side), 1);
        Wait(4.1);
        EXPECT_EQ(Shown("PAL_GRIS_SOUMIS" + side), 0);
        // The loser's slot empties while white stays in its own slot, whichever order they were
        // clicked in.
        EXPECT_EQ(PuzzleLoups_Slot(whiteFirst ? 1 : 0), -1);
        EXPECT_EQ(PuzzleLoups_Slot(whiteFirst ? 0 : 1), Blanc);
    }
}

TEST_F(LoupsTest, TheWinningOrderLeavesTheWhiteWolfAndSolves) {
    Fight(Gris, Noir);
    Fight(Gris, Marron);
    Fight(Blanc, Gris);
    // The puzzle is solved only once the last opponent leaves and white alone remains; every
    // standing wolf is then hidden.
    EXPECT_EQ(Interp_Flags[105], 0);
    Fight(Blanc, Jaune);
    EXPECT_EQ(Interp_Flags[105], 1);
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);
    EXPECT_EQ(Standing(), 0);
    // Solved: clicks do nothing more.
    Click(Zones[Gris]);
    // After solving, a click fills no slot.
    EXPECT_EQ(PuzzleLoups_Slot(0), -1);
}

TEST_F(LoupsTest, TheBrownWolfSubmitsOnTheRightInItsFightingPose) {
    Click(Zones[Gris]);
    Click(Zones[Marron]);
    Wait(4.1);
    EXPECT_TRUE(PuzzleLoups_Submitted(Marron));
    // With no submit-right pose, the submitted brown wolf stays in COMBAT_D until it leaves.
    EXPECT_EQ(Shown("PAL_MARRON_COMBAT_D"), 1);
    Wait(4.1);
    EXPECT_EQ(Shown("PAL_MARRON_COMBAT_D"), 0);
    EXPECT_EQ(PuzzleLoups_Slot(1), -1);
}

TEST_F(LoupsTest, AnotherWolfLeftStandingBringsAllFiveBack) {
    // The black wolf is the last: white submits to it.
    Fight(Jaune, Gris);
    Fight(Jaune, Marron);
    Fight(Jaune, Noir);
    Fight(Blanc, Noir);
    EXPECT_EQ(Interp_Flags[105], 0);
    // A last wolf other than white brings every standing wolf back and clears all submissions and
    // both slots.
    EXPECT_EQ(Standing(), 5);
    for (std::int32_t w = Blanc; w <= Jaune; ++w)
        EXPECT_FALSE(PuzzleLoups_Submitted(w));
    EXPECT_EQ(PuzzleLoups_Slot(0), -1);
    EXPECT_EQ(PuzzleLoups_Slot(1), -1);
}

TEST_F(LoupsTest, ASubmittedWolfCannotBeClickedAgainUntilTheReset) {
    Fight(Gris, Noir);
    ASSERT_TRUE(PuzzleLoups_Submitted(Noir));
    Click(Zones[Noir]);
    // A submitted wolf's click is ignored, with no slot taken and no pose shown.
    EXPECT_EQ(PuzzleLoups_Slot(1), -1);
    EXPECT_EQ(Shown("PAL_NOIR_COMBAT_D"), 0);
    // A click on PAL_ZLCOMBAT brings all five back and hides the fight, after which black can be
    // clicked again into slot 0.
    Click("PAL_ZLCOMBAT");
    EXPECT_EQ(Standing(), 5);
    EXPECT_EQ(Shown("PAL_GRIS_COMBAT_G"), 0);
    Click(Zones[Noir]);
    EXPECT_EQ(PuzzleLoups_Slot(0), Noir);
}

TEST_F(LoupsTest, ViewOneResetsEveryFrameAndHidesTheSolvedWolvesOnce) {
    Click(Zones[Gris]);
    Var("VUE") = 1;
    Wait(0.05);
    // In view 1 each frame empties the slots and shows all five.
    EXPECT_EQ(PuzzleLoups_Slot(0), -1);
    EXPECT_EQ(Standing(), 5);

    Interp_Flags[105] = 1;
    Wait(0.05);
    // With flag 105 set, view 1 hides the wolves for one frame only. The frame after, they are all
    // shown again.
    EXPECT_EQ(Standing(), 0);
    Wait(0.05);
    EXPECT_EQ(Standing(), 5); // the scenario decides the final picture
}

TEST_F(LoupsTest, AViewEntryShowsTheFightInProgress) {
    Click(Zones[Gris]);
    Click(Zones[Noir]);
    Wait(4.1);
    // The view is rebuilt: every entry as the world file has it.
    for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i)
        KelSpw_Tab.entries[i].shown = (i % 5 == 0) ? 1 : 0;
    // Init must rebuild the fight, hiding both standing wolves and showing both combat poses, even
    // though black had already submitted.
    PuzzleLoups_Init();
    EXPECT_EQ(Shown("PAL_LOUP_GRIS"), 0);
    EXPECT_EQ(Shown("PAL_LOUP_NOIR"), 0);
    EXPECT_EQ(Shown("PAL_GRIS_COMBAT_G"), 1);
    EXPECT_EQ(Shown("PAL_NOIR_COMBAT_D"), 1);
}

} // namespace
