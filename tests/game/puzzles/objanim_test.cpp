// One-shot object animations over the real view-animation table and its driver, and the ankh
// chest lid that uses one.
#include "game/kernel/timer.h"
#include "game/kernel/variables.h"
#include "game/puzzles/couvercle.h"
#include "game/puzzles/objanim.h"
#include "game/puzzles/puzzle.h"
#include "tests/game/puzzles/fakes.h"
#include "tests/support/manual_clock.h"
#include "game/warp/spw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace puzzle_fakes;

namespace {

std::uint8_t SpwData[4]; // stands for an entry's loaded file

// An entry as the loader leaves a view animation that shows its frame table at rest.
KelSpw_Entry& AddEntry(std::int32_t p_Kind, std::int32_t p_Id, std::int32_t p_Frames = 6) {
    KelSpw_Entry& e = KelSpw_Tab.entries[KelSpw_Tab.count++];
    e.spw = SpwData;
    e.owner_kind = p_Kind;
    e.owner_id = p_Id;
    e.frame_count = p_Frames;
    e.end_frame = p_Frames - 1; // the opening frames; the last is the rest
    e.shown = 1;
    e.frame_anim = 1;
    std::fill(std::begin(e.frame_tab), std::end(e.frame_tab), KelSpw_FrameFree);
    KelSpw_Ready = 1;
    return e;
}

std::vector<std::int32_t> Shown(const KelSpw_Entry& p_Entry) {
    std::vector<std::int32_t> frames;
    for (std::int32_t slot : p_Entry.frame_tab) {
        if (slot == KelSpw_FrameFree) break;
        frames.push_back(slot);
    }
    return frames;
}

class ObjAnimTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    testing_support::ManualClock clock;
};

TEST_F(ObjAnimTest, InitHidesTheOpeningFramesAndShowFrameAddsAFrameOnce) {
    KelSpw_Entry& lid = AddEntry(2, ObjetId("ANK_COUVERCLE"));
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
    KelSpw_Entry& lid = AddEntry(2, ObjetId("ANK_COUVERCLE"));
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
    KelSpw_Entry& perso = AddEntry(1, id);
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
        In("LDMorts.wam", 30);
        AddEntry(2, ObjetId("ANK_COUVERCLE"));
        AddEntry(2, ObjetId("CLE"), 1);
        AddEntry(2, ObjetId("ANK_SCEPTRE"), 1);
        // Whatever an earlier test left of the lid is reset as a new game does.
        Interp_Flags[501] = 0;
        CouvercleAnkh_Reset();
        rec.calls.clear();
    }
    void In(const char* p_Wam, std::int32_t p_Vue) {
        rec.wam = p_Wam;
        Var("VUE") = p_Vue;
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
    CouvercleAnkh_Continue();
    EXPECT_TRUE(rec.calls.empty());

    ClickChest();
    CouvercleAnkh_Continue();
    EXPECT_EQ(rec.calls, std::vector<std::string>{"RunOneCommand((PlaySound=111))"});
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
    EXPECT_EQ(Interp_Flags[501], 1);

    rec.calls.clear();
    ClickChest(); // a second click finds the lid open
    Tick();
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(LidEntry().timed, 0);
}

TEST_F(Lid, OtherViewsShowTheLidAsFlaggedButNeverOpenIt) {
    for (const std::int32_t vue : {27, 28, 29}) {
        SCOPED_TRACE(vue);
        Interp_Flags[501] = vue == 28 ? 1 : 0;
        KelSpw_ClearFrameTab(LidEntry().owner_id); // every view entry rebuilds the table
        In("LDMorts.wam", vue);
        CouvercleAnkh_InitVue();
        EXPECT_EQ(Shown(LidEntry()), std::vector<std::int32_t>{vue == 28 ? 5 : 0});
        ClickChest();
        CouvercleAnkh_Continue();
        EXPECT_TRUE(rec.calls.empty());
        EXPECT_EQ(LidEntry().timed, 0);
        EXPECT_EQ(Inside().click_action, 0);
    }
}

TEST_F(Lid, AWorldFileLoadedUnderAnotherCaseHasNoLid) {
    KelSpw_ClearFrameTab(LidEntry().owner_id);
    In("ldmorts.wam", 30);
    CouvercleAnkh_InitVue();
    EXPECT_TRUE(Shown(LidEntry()).empty());
    ClickChest();
    CouvercleAnkh_Continue();
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_STREQ(Puzzle_ZoneCliquee.nom, "LDM_COFFRE_ANKH");
}

TEST_F(Lid, AGameLoadedInTheChestViewWithTheLidOpenShowsItOpenAndPickable) {
    Interp_Flags[501] = 1;
    CouvercleAnkh_Reset();
    EXPECT_EQ(Shown(LidEntry()), std::vector<std::int32_t>{5});
    CouvercleAnkh_Continue();
    EXPECT_EQ(Inside().click_action, 1);
    EXPECT_TRUE(rec.calls.empty());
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
