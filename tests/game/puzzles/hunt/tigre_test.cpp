// The tiger and the stone: the hit window, and whole throws driven by the stone in hand, a click
// on the throwing zone and the clock, with the view and the input frozen meanwhile.
#include "game/kernel/input.h"
#include "game/kernel/variables.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/puzzles/tigre.h"
#include "game/puzzles/units.h"
#include "tests/game/puzzles/hunt/hunt_game.h"
#include "game/warp/spw.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class TigreTest : public HuntTest {
protected:
    void SetUp() override {
        HuntTest::SetUp();
        // One stone bank for each of the three widths; the 1024 name keeps its upper-case
        // extension.
        for (const char* bank : {"CaillouTigre640.spr", "CaillouTigre800.spr", "CaillouTigre1024.SPR"})
            WriteBank(bank, 21);
        PuzzleTigre_ResetState();
        Var("VUE") = 26;
        // The tiger's run entry, whose current frame the window also tests.
        tiger = AddEntry(1, PersoId("PAL_TIGRE"), 0);
    }
    wam_zclic Zone(const char* p_Name) {
        wam_zclic zone{};
        zone.type_zone = 3;
        zone.id = 9;
        std::strncpy(zone.nom, p_Name, sizeof zone.nom - 1);
        return zone;
    }
    void Frame(const wam_zclic& p_Zone = wam_zclic{}) {
        // 0.06 s per frame, a little slower than the spear hunt's frames.
        clock.Advance(0.06);
        Drawing(StoredX, StoredY, [&] { PuzzleTigre_Continue(p_Zone); });
    }
    // Aims, throws, and runs frames until the throw is judged (at most 40).
    void Throw() {
        Var("OBJETENMAIN") = ObjetId("PAL_CAILLOU");
        Frame();
        Frame(Zone("PAL_ZONE_LANCER"));
        // Stops as soon as flag 111 is non-zero, which is 1 on a hit and 2 on a miss.
        for (int i = 0; i < 40 && Interp_Flags[111] == 0; ++i)
            Frame();
    }
    std::int32_t tiger = 0;
    testing_support::ManualClock clock;
};

TEST_F(TigreTest, TheHitWindowHasExclusiveBoundsOnPitchHeadingAndTheTigersFrame) {
    struct Case {
        float heading; // heading + 180 must lie in (230, 240)
        float pitch;   // in (-6, -1)
        std::int32_t frame;
        bool hit;
    };
    const Case cases[] = {
        {55.0f, -3.0f, 100, true},  {55.0f, -3.0f, 86, true},     {55.0f, -3.0f, 134, true},
        {55.0f, -3.0f, 85, false},  {55.0f, -3.0f, 135, false},   {55.0f, -0.999f, 100, false},
        {55.0f, -6.001f, 100, false}, {49.999f, -3.0f, 100, false},   {60.001f, -3.0f, 100, false},
        {50.5f, -1.5f, 100, true},  {-125.0f, -3.0f, 100, false},
    };
    for (const Case& c : cases) {
        Aim(c.heading, c.pitch);
        KelSpw_Tab.entries[tiger].current_frame = c.frame;
        EXPECT_EQ(PuzzleTigre_Touche(), c.hit) << c.heading << " " << c.pitch << " " << c.frame;
    }
    // No prowl in the view: no hit, nothing read.
    KelSpw_Tab.count = 0;
    Aim(55.0f, -3.0f);
    EXPECT_FALSE(PuzzleTigre_Touche());
    // The failed lookup is logged exactly once.
    EXPECT_EQ(CountLog("GetSPWid"), 1u);
}

TEST_F(TigreTest, AThrowOnTargetFreezesTheViewAndInputThenSetsFlag111To1) {
    PuzzleTigre_Init();
    EXPECT_TRUE(BankOpen("CaillouTigre800.spr"));
    Aim(55.0f, -3.0f);
    KelSpw_Tab.entries[tiger].current_frame = 100;

    Var("OBJETENMAIN") = ObjetId("PAL_CAILLOU");
    Frame();
    // Holding the stone starts aiming and draws sprite 0. The throwing click takes it from the
    // hand, freezes input and locks the view.
    EXPECT_TRUE(PuzzleTigre_Aiming());
    EXPECT_EQ(drawn, std::vector<int>{0}); // the first sprite at its stored place
    Frame(Zone("PAL_ZONE_LANCER"));
    EXPECT_EQ(Var("OBJETENMAIN"), 0);
    EXPECT_TRUE(PuzzleTigre_Throwing());
    EXPECT_FALSE(PuzzleTigre_Aiming());
    EXPECT_EQ(KelMain_InputFrozen, 1);
    EXPECT_EQ(KelWarp_RotationLock, 1);
    // Starts at 1 to count the click frame.
    std::int32_t frames = 1;
    while (PuzzleTigre_Throwing() && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 21);                              // steps 1 to 20, then the judgement
    EXPECT_EQ(drawn.size(), 22u); // step 0 aimed and thrown, then 1 to 20
    EXPECT_EQ(drawn.back(), 20);
    EXPECT_EQ(Interp_Flags[111], 1);
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_EQ(KelWarp_RotationLock, 0);
    // After a hit the bank is closed, input and view are released, and the scenario is notified
    // once.
    EXPECT_FALSE(BankOpen("CaillouTigre800.spr")); // closed
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);

    // Decided: nothing more happens in the view.
    const std::size_t lines = Log().size();
    const std::size_t draws = drawn.size();
    Var("OBJETENMAIN") = ObjetId("PAL_CAILLOU");
    Frame(Zone("PAL_ZONE_LANCER"));
    EXPECT_EQ(Log().size(), lines);
    EXPECT_EQ(drawn.size(), draws);
}

TEST_F(TigreTest, AThrowOffTargetSetsFlag111To2) {
    PuzzleTigre_Init();
    Aim(55.0f, -3.0f);
    KelSpw_Tab.entries[tiger].current_frame = 135;
    // A pending right click is set before the throw; judging the miss must consume it.
    KelMouse_RightClick = 1;
    Throw();
    EXPECT_EQ(Interp_Flags[111], 2);
    EXPECT_EQ(KelMouse_RightClick, 0);
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);
    // On a miss the bank stays open for another throw.
    EXPECT_TRUE(BankOpen("CaillouTigre800.spr")); // kept for another throw
}

TEST_F(TigreTest, NoThrowWithoutTheStoneOrOnceItIsPutAway) {
    PuzzleTigre_Init();
    // Without the stone in hand, a click on the throwing zone starts nothing.
    Frame(Zone("PAL_ZONE_LANCER"));
    EXPECT_FALSE(PuzzleTigre_Throwing());

    Var("OBJETENMAIN") = ObjetId("PAL_CAILLOU");
    Frame();
    EXPECT_TRUE(PuzzleTigre_Aiming());
    Var("OBJETENMAIN") = 0;
    // Putting the stone away ends aiming, and a later click does not throw.
    Frame();
    EXPECT_FALSE(PuzzleTigre_Aiming());
    Frame(Zone("PAL_ZONE_LANCER"));
    EXPECT_FALSE(PuzzleTigre_Throwing());
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_EQ(Interp_Flags[111], 0);

    // Aiming counts only in the tiger's view.
    Var("OBJETENMAIN") = ObjetId("PAL_CAILLOU");
    Frame();
    // Aiming counts only in view 26.
    Var("VUE") = 25;
    EXPECT_FALSE(PuzzleTigre_Aiming());
}

TEST_F(TigreTest, AViewEntryDuringAThrowReleasesTheFrozenInput) {
    PuzzleTigre_Init();
    Var("OBJETENMAIN") = ObjetId("PAL_CAILLOU");
    Frame();
    Frame(Zone("PAL_ZONE_LANCER"));
    ASSERT_EQ(KelMain_InputFrozen, 1);
    // Entering the view again in the middle of a throw cancels it and releases the input and view
    // locks.
    PuzzleTigre_Init();
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_EQ(KelWarp_RotationLock, 0);
    EXPECT_FALSE(PuzzleTigre_Throwing());
}

TEST_F(TigreTest, AMissingBankIsLoggedAndTheThrowIsJudgedUnseen) {
    Width(1024);
    // At width 1024 the missing bank is logged, and the throw is still judged a hit with nothing
    // drawn.
    RemoveData("spr/CaillouTigre1024.SPR");
    PuzzleTigre_Init();
    EXPECT_EQ(CountLog("pb ouverture spr de caillou ()."), 1u);
    Aim(55.0f, -3.0f);
    KelSpw_Tab.entries[tiger].current_frame = 100;
    Throw();
    EXPECT_EQ(Interp_Flags[111], 1);
    EXPECT_TRUE(drawn.empty());
}

} // namespace
