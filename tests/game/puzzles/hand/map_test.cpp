// The map of the world ldm an object in hand opens, in the real game, driven as the frame task
// drives it: Continue every frame with the mouse state, Close when Continue reports the end. Its
// pictures are probes: the background, the places (hit-tested, of 20 x 20 unless a test says) and
// their highlights.
#include "game/kernel/chapter.h"
#include "game/kernel/input.h"
#include "game/kernel/main.h"
#include "game/puzzles/hand_overlays.h"
#include "tests/support/puzzle_unit.h"

#include <gtest/gtest.h>

#include <filesystem>

using testing_support::DrawnSprite;
using Calls = std::vector<std::string>;
using Sprites = std::vector<DrawnSprite>;

namespace {

class Map : public testing_support::PuzzleUnitTest {
protected:
    // Places of 20 x 20; the test of the two anchors looks at places of 10 x 10.
    void SetUp() override {
        // SetUp picks the place size by the running test's exact name, so renaming
        // HighlightAndClickUseAnchorsApart silently gives it places of 20 x 20 and changes what
        // its points hit.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Open(test == "HighlightAndClickUseAnchorsApart" ? 10 : 20);
    }
    // The game in ldm at chapter 20 with the guide met, the map open.
    void Open(std::int32_t p_PlaceSize) {
        // Sizes are keyed by picture number: 1 to 5 are the places and 6 to 10 their highlights,
        // the same ranges Places() and Highlights() read back.
        testing_support::ProbeBank::Sizes sizes;
        for (std::int32_t k = 1; k <= 5; ++k)
            sizes[k] = {p_PlaceSize, p_PlaceSize};
        for (std::int32_t k = 6; k <= 10; ++k)
            sizes[k] = {2, 2}; // the highlights cover no place's corner
        // The probe bank holds 11 pictures, numbers 0 to 10, with 0 as the background that
        // Background() looks for.
        StartIn("jardin.wam", 19, {}, 1, {{"Carte.spr", 11, true, sizes}});
        // The world, the guide-met flag and the chapter are set before the bank is reloaded and
        // the map started, so Start sees the final state.
        Interp_CurrentWorld = 2;
        Interp_Flags[80] = 1;
        Interp_Chapter = 20;
        KelCarte_ReloadSprBank();
        KelCarte_Start();
        // Records are cleared after Start, so each test's counts of commands and log lines cover
        // only its own frames.
        ClearRecords();
    }
    void TearDown() override {
        // Only a map still in its loop is closed here; tests whose last frame ended it have
        // already had Close run by Frame().
        if (KelMain_GetLoop() == KelMain_loop_CARTE) KelCarte_Close();
        PuzzleUnitTest::TearDown();
    }
    // One frame as the frame task runs it: Continue, then Close when it has finished.
    bool Frame() {
        // The surface is cleared first, so Places(), Highlights() and Background() report only
        // what this one frame drew.
        ClearSurface();
        const bool goesOn = KelCarte_Continue();
        if (!goesOn) KelCarte_Close();
        return goesOn;
    }
    static void Click(std::int32_t p_X, std::int32_t p_Y) {
        KelMouse_X = p_X;
        KelMouse_Y = p_Y;
        // The map consumes the left click: ClicksOnThePlaces checks it back at 0 after a frame
        // that made no journey.
        KelMouse_LeftClick = 1;
    }
    Sprites Places() const { return Numbers(1, 5); }
    Sprites Highlights() const { return Numbers(6, 10); }
    DrawnSprite Background() const {
        for (const DrawnSprite& s : DrawnOf("Carte.spr", true))
            if (s.number == 0) return s;
        // An empty sprite stands for a background that was not drawn, so a comparison with the
        // expected one then fails.
        return {};
    }
    Sprites Numbers(std::int32_t p_First, std::int32_t p_Last) const {
        Sprites out;
        for (const DrawnSprite& s : DrawnOf("Carte.spr"))
            if (s.number >= p_First && s.number <= p_Last) out.push_back(s);
        return out;
    }
};

TEST_F(Map, FeathersCarriedOutsideThePansCloseItBeforeAnyDraw) {
    struct Case {
        std::vector<int> feathers;
        int leftPan, rightPan;
        bool shows;
    };
    const Case cases[] = {
        {{535}, 0, 0, true},           {{535, 540}, 0, 0, false},
        {{535, 540}, 3, 0, true},      {{535, 540, 544}, 3, 0, false},
        {{535, 540, 544}, 3, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feathers.size());
        // All ten feather flags are cleared on each case, so a feather raised by an earlier case
        // does not count in the next.
        for (int flag = 535; flag <= 544; ++flag)
            Interp_Flags[flag] = 0;
        for (int flag : c.feathers)
            Interp_Flags[flag] = 1;
        Interp_Flags[562] = c.leftPan;
        Interp_Flags[563] = c.rightPan;
        Var("TROP_DE_PLUMES") = 0;
        const std::uint64_t shown = kit->FramesShown();
        // The shown cases allow one more raised feather than there are pans holding a nonzero
        // value: 1 feather with 0 pans shows, 2 with 0 closes, 2 with 1 shows, 3 with 1 closes, 3
        // with 2 shows.
        EXPECT_EQ(Frame(), c.shows);
        EXPECT_EQ(Var("TROP_DE_PLUMES"), c.shows ? 0 : 1);
        EXPECT_EQ(kit->FramesShown() - shown, c.shows ? 1u : 0u) << "drawn and presented";
        // A closed map is started again, so the next case's frame runs on an open map.
        if (!c.shows) KelCarte_Start();
    }
}

TEST_F(Map, WithoutTheGuideMetItClosesAndTellsTheScenario) {
    // Clearing flag 80 makes the first frame close the map before it draws anything.
    Interp_Flags[80] = 0;
    const std::uint64_t shown = kit->FramesShown();
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Var("GP_PAS_VU"), 1);
    EXPECT_EQ(kit->FramesShown(), shown) << "nothing drawn";
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);
}

TEST_F(Map, DrawsTheMapThePlacesAndTheCursorOverThePanorama) {
    // With the cursor at the corner no place is under it, so no highlight is drawn.
    KelMouse_X = KelMouse_Y = 0;
    const std::uint64_t shown = kit->FramesShown();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(kit->FramesShown() - shown, 1u);
    EXPECT_EQ(Places(), (Sprites{{"Carte.spr", 1, 391, 301},
                                 {"Carte.spr", 2, 332, 402},
                                 {"Carte.spr", 3, 270, 186},
                                 {"Carte.spr", 4, 602, 382},
                                 {"Carte.spr", 5, 483, 337}}));
    EXPECT_EQ(Background(), (DrawnSprite{"Carte.spr", 0, 400, 300})) << "centred";
}

TEST_F(Map, ClicksOnThePlaces) {
    struct Case {
        const char* what;
        int x, y; // the cursor
        int chapter;
        bool staysOpen;
        int arrival; // 0: no journey
        bool hidesFishermen;
    };
    const Case cases[] = {
        {"place 2, a journey", 335, 405, 20, false, 14, true},
        {"place 4 never hides the fishermen", 605, 385, 20, false, 15, false},
        {"place 1, where the player is", 395, 305, 12, true, 0, true},
        {"off the places", 10, 10, 20, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Flag 560 is cleared on each case so that each can show whether its click hid the
        // fishermen.
        Interp_Flags[69] = 1;
        Interp_Flags[560] = 0;
        // The chapter is set per case because a click on the place of the current chapter makes no
        // journey: place 1 leads to 12, so with chapter 12 it stays open.
        Interp_Chapter = c.chapter;
        Var("LDM_CHAPITRE_ARRIVEE") = 0;
        ClearRecords();
        Click(c.x, c.y);
        EXPECT_EQ(Frame(), c.staysOpen);
        EXPECT_EQ(Interp_Flags[560], c.hidesFishermen ? 1 : 0);
        EXPECT_EQ(CommandsStarting("(HidePerso=LDM_PECHEUR01)").size(), c.hidesFishermen ? 1u : 0u);
        EXPECT_EQ(Var("LDM_CHAPITRE_ARRIVEE"), c.arrival);
        if (c.arrival != 0) {
            EXPECT_EQ(Var("LDM_CHAPITRE_DEPART"), c.chapter);
            EXPECT_EQ(CommandsStarting("(chapter"), Calls{"(chapter=500)"});
            EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
            // After a journey the loop is the warp, so the map is started again for the next case.
            KelCarte_Start();
        } else {
            EXPECT_EQ(KelMouse_LeftClick, 0);
            EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_CARTE);
        }
    }
    // The fishermen are hidden once only.
    Interp_Flags[560] = 1;
    ClearRecords();
    // Flag 560 is already 1 here, so a click on place 1 in chapter 12 must run no Hide command at
    // all.
    Click(395, 305);
    Interp_Chapter = 12;
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(CommandsStarting("(Hide").empty());
}

TEST_F(Map, HighlightAndClickUseAnchorsApart) {
    // On place 1's highlight anchor (375, 301), left of its click anchor (391, 301).
    KelMouse_X = 376;
    KelMouse_Y = 302;
    // With places of 10 x 10, (376, 302) lies on place 1's highlight but outside its click box, so
    // the click that follows makes no journey.
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Highlights(), (Sprites{{"Carte.spr", 6, 375, 301}}));
    Click(376, 302);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Var("LDM_CHAPITRE_ARRIVEE"), 0);
    // On the click anchor only: the click reaches place 1 without a highlight.
    Click(392, 302);
    // At (392, 302) the click reaches place 1, travels to chapter 12 and ends the map, and no
    // highlight is drawn on that frame.
    EXPECT_FALSE(Frame());
    EXPECT_TRUE(Highlights().empty());
    EXPECT_EQ(Var("LDM_CHAPITRE_ARRIVEE"), 12);
}

TEST_F(Map, ARightClickClosesItAndWithoutItsBankItStillRuns) {
    KelMouse_RightClick = 1;
    EXPECT_FALSE(Frame());
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    // With the bank file removed, the reload logs its failure once, yet the map keeps drawing the
    // panorama and the cursor, and a right click still closes it.
    std::filesystem::remove(kit->Root() + "/Datas/spr/Carte.spr");
    KelCarte_ReloadSprBank();
    EXPECT_EQ(CountLog("KelCarte_ReloadSprBank() : pb ouverture spr de la carte ()."), 1u);
    KelCarte_Start();
    ClearSurface();
    Click(395, 305);
    const std::uint64_t shown = kit->FramesShown();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(kit->FramesShown() - shown, 1u) << "the panorama and the cursor still drawn";
    EXPECT_TRUE(DrawnOf("Carte.spr").empty());
    KelMouse_RightClick = 1;
    EXPECT_FALSE(Frame());
}

} // namespace
