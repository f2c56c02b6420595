// One-shot object animations over the real view-animation table and its driver, and the ankh
// chest lid that uses one, in the demo's chest world loaded by the game.
#include "game/kernel/memory.h"
#include "game/kernel/timer.h"
#include "game/kernel/variables.h"
#include "game/puzzles/couvercle.h"
#include "game/puzzles/objanim.h"
#include "game/puzzles/puzzle.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"
#include "tests/game/puzzles/common/unit_game.h"
#include "tests/support/manual_clock.h"
#include "tools/demo/puzzle_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

std::vector<std::int32_t> Shown(const KelSpw_Entry& p_Entry) {
    std::vector<std::int32_t> frames;
    for (std::int32_t slot : p_Entry.frame_tab) {
        if (slot == KelSpw_FrameFree) break;
        frames.push_back(slot);
    }
    return frames;
}

class ObjAnimTest : public PuzzleUnitTest {
protected:
    void SetUp() override {
        PuzzleUnitTest::SetUp();
        Puzzle_ZoneCliquee = wam_zclic{}; // no click left by an earlier test
        world = tools::LdmMortsWorld();
        std::vector<std::string> objets = {"CLE"};
        for (const std::string& name : tools::PuzzleWorldNames(world, DefName_SectionObjets))
            objets.push_back(name);
        Names({tools::PuzzleWorldNames(world, DefName_SectionPersonnages), objets, {}, {},
               tools::PuzzleWorldNames(world, DefName_SectionZonesClic)});
        ClearLog();
    }

    // An entry as the loader leaves a view animation that shows its frame table at rest.
    static KelSpw_Entry& AddRestingEntry(std::int32_t p_Kind, std::int32_t p_Id, std::int32_t p_Frames = 6) {
        KelSpw_Entry& e = KelSpw_Tab.entries[AddEntry(p_Kind, p_Id, KelSpw_Tab.count)];
        e.timed = 0;
        e.frame_count = p_Frames;
        e.end_frame = p_Frames - 1; // the opening frames; the last is the rest
        e.frame_anim = 1;
        return e;
    }

    tools::PuzzleWorld world;
    testing_support::ManualClock clock;
};

TEST_F(ObjAnimTest, InitHidesTheOpeningFramesAndShowFrameAddsAFrameOnce) {
    KelSpw_Entry& lid = AddRestingEntry(2, ObjetId("ANK_COUVERCLE"));
    for (std::int32_t frame : {0, 3, 5})
        AddSpwToFrameTab(lid.owner_id, frame);
    ObjAnim anim;
    anim.current_frame = 4;
    anim.running = 1;
    ObjAnim_Init(&anim, "ANK_COUVERCLE", 5);
    EXPECT_EQ(anim.id, ObjetId("ANK_COUVERCLE"));
    EXPECT_EQ(anim.current_frame, 0);
    EXPECT_EQ(anim.running, 1); // left as it was
    EXPECT_EQ(Shown(lid), std::vector<std::int32_t>{5});
    ObjAnim_ShowFrame(anim);
    ObjAnim_ShowFrame(anim);
    EXPECT_EQ(Shown(lid), (std::vector<std::int32_t>{5, 0}));
}

TEST_F(ObjAnimTest, StepStartsTheAnimationThenRestsOnTheLastFrameOnceEnded) {
    KelSpw_Entry& lid = AddRestingEntry(2, ObjetId("ANK_COUVERCLE"));
    ObjAnim anim;
    ObjAnim_Init(&anim, "ANK_COUVERCLE", 5);
    ObjAnim_ShowFrame(anim);
    lid.current_frame = 3;
    clock.Advance(2.0);
    EXPECT_FALSE(ObjAnim_Step(&anim));
    EXPECT_EQ(lid.timed, 1);
    EXPECT_EQ(lid.current_frame, 0);
    EXPECT_NEAR(lid.clock.Elapsed(), 0.0, 1e-9);
    EXPECT_EQ(anim.running, 1);
    EXPECT_TRUE(Shown(lid).empty()); // the closed picture gives way to the animation

    EXPECT_FALSE(ObjAnim_Step(&anim)); // not ended yet
    lid.finished = 1;
    EXPECT_TRUE(ObjAnim_Step(&anim));
    EXPECT_EQ(lid.timed, 0);
    EXPECT_EQ(anim.current_frame, 5);
    EXPECT_EQ(anim.running, 0);
    EXPECT_EQ(Shown(lid), std::vector<std::int32_t>{5});

    // Called again after the end: the entry starts anew while the record stays on its rest.
    EXPECT_TRUE(ObjAnim_Step(&anim));
    EXPECT_EQ(lid.timed, 1);
    EXPECT_EQ(lid.finished, 1); // the ended flag is left as found
}

TEST_F(ObjAnimTest, StepLeavesACharacterWithTheSameNumberAlone) {
    const std::int32_t id = ObjetId("ANK_COUVERCLE");
    KelSpw_Entry& perso = AddRestingEntry(1, id);
    perso.current_frame = 2;
    ObjAnim anim;
    ObjAnim_Init(&anim, "ANK_COUVERCLE", 5);
    EXPECT_FALSE(ObjAnim_Step(&anim));
    EXPECT_EQ(perso.timed, 0);
    EXPECT_EQ(perso.current_frame, 2);
    EXPECT_EQ(anim.running, 0); // nothing started: no entry of that object
    ObjAnim_ShowFrame(anim);
    EXPECT_EQ(CountLog("AddSpwToFrameTab impossible for - non trouvé - :" + std::to_string(id)), 1u);
}

// The chest of LDMorts.wam: views 27 to 30 show the lid; the third animation of view 30 is the
// object inside.
class Lid : public ObjAnimTest {
protected:
    void SetUp() override {
        ObjAnimTest::SetUp();
        Load(world);
        Var("VUE") = 30;
        AddRestingEntry(2, ObjetId("ANK_COUVERCLE"));
        AddRestingEntry(2, ObjetId("CLE"), 1);
        AddRestingEntry(2, ObjetId("ANK_SCEPTRE"), 1);
        // Whatever an earlier test left of the lid is reset as a new game does.
        Interp_Flags[501] = 0;
        CouvercleAnkh_Reset();
        ClearLog();
    }
    // The world file written into the first world's directories and loaded by the game.
    void Load(const tools::PuzzleWorld& p_World) {
        StartDisplay();
        tools::WritePuzzleWorld(tree->Root() + "/Datas", "hoggar", p_World, false);
        KelWam_Load(p_World.wam.c_str());
        ASSERT_EQ(KelWam_GetWamName(), p_World.wam.c_str());
    }
    void ClickChest() { std::strcpy(Puzzle_ZoneCliquee.nom, "LDM_COFFRE_ANKH"); }
    KelSpw_Entry& LidEntry() { return KelSpw_Tab.entries[0]; }
    KelSpw_Entry& Inside() { return KelSpw_Tab.entries[2]; }

    // One game tick: the clock moves 1/15 s, the driver runs, then the lid's frame hook.
    void Tick() {
        clock.Advance(1.0 / 15.0);
        KelTimer_SpwTick = 1;
        KelSpw_RandomAnims(KelSpw_Tab.count);
        CouvercleAnkh_Continue();
    }
};

TEST_F(Lid, AClickOnTheChestPlaysTheOpeningAndFreesTheObjectInside) {
    EXPECT_EQ(Shown(LidEntry()), std::vector<std::int32_t>{0});
    EXPECT_EQ(Inside().shown, 0); // not drawn through the shut lid
    CouvercleAnkh_Continue();
    EXPECT_TRUE(Commands().empty());

    ClickChest();
    CouvercleAnkh_Continue();
    EXPECT_EQ(Commands(), std::vector<std::string>{"(PlaySound=111)"});
    EXPECT_STREQ(Puzzle_ZoneCliquee.nom, "NONE");
    EXPECT_EQ(LidEntry().timed, 1);

    std::vector<std::int32_t> played = {LidEntry().current_frame};
    for (int tick = 0; tick < 30 && Inside().click_action != 1; ++tick) {
        Tick();
        if (LidEntry().timed == 1) played.push_back(LidEntry().current_frame);
    }
    EXPECT_EQ(played, (std::vector<std::int32_t>{0, 1, 2, 3, 4})); // the tick past the end rests it
    EXPECT_EQ(Shown(LidEntry()), std::vector<std::int32_t>{5});
    EXPECT_EQ(Inside().click_action, 1);
    EXPECT_EQ(Inside().shown, 1);
    EXPECT_EQ(Interp_Flags[501], 1);

    ClearLog();
    ClickChest(); // a second click finds the lid open
    Tick();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(LidEntry().timed, 0);
}

TEST_F(Lid, OtherViewsShowTheLidAsFlaggedButNeverOpenIt) {
    for (const std::int32_t vue : {27, 28, 29}) {
        SCOPED_TRACE(vue);
        Interp_Flags[501] = vue == 28 ? 1 : 0;
        KelSpw_ClearFrameTab(LidEntry().owner_id); // every view entry rebuilds the table
        Var("VUE") = vue;
        CouvercleAnkh_InitVue();
        EXPECT_EQ(Shown(LidEntry()), std::vector<std::int32_t>{vue == 28 ? 5 : 0});
        ClickChest();
        CouvercleAnkh_Continue();
        EXPECT_TRUE(Commands().empty());
        EXPECT_EQ(LidEntry().timed, 0);
        EXPECT_EQ(Inside().click_action, 0);
    }
}

TEST_F(Lid, AWorldFileLoadedUnderAnotherCaseHasNoLid) {
    tools::PuzzleWorld lower = world;
    lower.wam = "ldmorts.wam";
    Load(lower);
    Var("VUE") = 30;
    KelSpw_ClearFrameTab(LidEntry().owner_id);
    CouvercleAnkh_InitVue();
    EXPECT_TRUE(Shown(LidEntry()).empty());
    ClickChest();
    CouvercleAnkh_Continue();
    EXPECT_TRUE(Commands().empty());
    EXPECT_STREQ(Puzzle_ZoneCliquee.nom, "LDM_COFFRE_ANKH");
}

TEST_F(Lid, AGameLoadedInTheChestViewWithTheLidOpenShowsItOpenAndPickable) {
    Interp_Flags[501] = 1;
    CouvercleAnkh_Reset();
    EXPECT_EQ(Shown(LidEntry()), std::vector<std::int32_t>{5});
    CouvercleAnkh_Continue();
    EXPECT_EQ(Inside().click_action, 1);
    EXPECT_TRUE(Commands().empty());
    // The object inside shows, or stays hidden once taken, as the view was loaded.
    for (const std::int32_t shown : {1, 0}) {
        KelSpw_ClearFrameTab(LidEntry().owner_id);
        Inside().click_action = 0;
        Inside().shown = shown;
        CouvercleAnkh_Reset();
        CouvercleAnkh_Continue();
        EXPECT_EQ(Inside().shown, shown);
    }
}

TEST_F(Lid, AnOpenedLidInAViewWithoutAThirdAnimationTouchesNothing) {
    KelSpw_Tab.count = 2;
    Interp_Flags[501] = 0;
    ClickChest();
    CouvercleAnkh_Continue();
    LidEntry().finished = 1;
    CouvercleAnkh_Continue();
    EXPECT_EQ(Shown(LidEntry()), std::vector<std::int32_t>{5});
    EXPECT_EQ(Inside().click_action, 0);
    EXPECT_EQ(Interp_Flags[501], 0);
}

} // namespace
