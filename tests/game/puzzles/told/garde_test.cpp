// The market guard: the stone sequence and the reactions that follow the ends of the guard's
// animations, the warning of view 8, the delayed turn, the crowd and the grumbles, the ambience.
#include "framework/random.h"
#include "game/kernel/input.h"
#include "game/kernel/variables.h"
#include "game/puzzles/garde.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/puzzles/units.h"
#include "tests/game/puzzles/told/told_fakes.h"
#include "game/warp/spw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace told_fakes;

namespace {

class GardeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        PuzzleGarde_ResetState();
        Interp_Flags[119] = 1; // a quiet market unless a test wants the crowd
        for (std::int32_t position = 0; position < 6; ++position)
            AddEntry(1, PersoId("MMA_GARDE"), 1, position);
    }
    void Enter(std::int32_t p_Vue) {
        Var("VUE") = p_Vue;
        PuzzleGarde_Init();
    }
    void Frame(const char* p_Zone = nullptr, double p_Seconds = 0.05) {
        wam_zclic zone{};
        if (p_Zone != nullptr) {
            zone.type_zone = 3;
            zone.id = 12;
            std::strncpy(zone.nom, p_Zone, sizeof zone.nom - 1);
        }
        clock.Advance(p_Seconds);
        PuzzleGarde_Continue(zone);
    }
    void EndAnimation(std::int32_t p_Position) { KelSpw_Tab.entries[p_Position].finished = 1; }
    testing_support::ManualClock clock;
};

TEST_F(GardeTest, TheStoneSequenceThenTheGuardsReactionsAsHisAnimationsEnd) {
    Enter(5);
    EXPECT_EQ(Count("KelSpr_OpenBank(PierreVoleur800.spr)"), 1u);
    EXPECT_EQ(Interp_Flags[910], 1);
    EXPECT_EQ(Interp_Flags[885], 1);
    Var("OBJETENMAIN") = ObjetId("MMA_PIERRE");
    Frame("MMA_ZONE_PIERRE");
    for (const char* command :
         {"(ObjetEnMain=0)", "(SacADos=NOT_MMA_PIERRE)", "(AngleWarpXNow=590)", "(AngleWarpYNow=0)"})
        EXPECT_EQ(Count(std::string("RunOneCommand(") + command + ",forced)"), 1u) << command;
    EXPECT_TRUE(PuzzleGarde_StoneRunning());
    EXPECT_TRUE(rec.rotationLocked);
    EXPECT_EQ(KelMain_InputFrozen, 1);
    // 15 frames a second for 40 frames: every frame drawn over the view, once per 1/15 s here.
    for (int i = 0; i < 60 && PuzzleGarde_StoneRunning(); ++i)
        Frame(nullptr, 1.0 / 15.0);
    const auto drawn = CallsStarting("KelSpr_Aff(PierreVoleur800.spr,");
    ASSERT_GE(drawn.size(), 39u);
    EXPECT_EQ(drawn.front(), "KelSpr_Aff(PierreVoleur800.spr,1)");
    EXPECT_EQ(drawn.back(), "KelSpr_Aff(PierreVoleur800.spr,39)");
    EXPECT_EQ(Count("KelWarp_Draw"), drawn.size());
    EXPECT_EQ(Count("KelDial_PlayVoice(189,1,255,100,100)"), 1u);
    EXPECT_EQ(Count("RunOneCommand((playcutanimp=MMA_GARDE,3),forced)"), 1u);
    EXPECT_EQ(Interp_Flags[885], 2);
    EXPECT_FALSE(rec.rotationLocked);
    EXPECT_EQ(KelMain_InputFrozen, 0);

    Frame();
    EXPECT_EQ(Interp_Flags[885], 2);
    EndAnimation(2);
    Frame();
    EXPECT_EQ(Interp_Flags[885], 3);
    EXPECT_EQ(Count("KelDial_PlayVoice(190,1,255,100,100)"), 1u);
    EndAnimation(3);
    Frame();
    EXPECT_EQ(Interp_Flags[885], 4);
    EndAnimation(4);
    Frame();
    EXPECT_EQ(Interp_Flags[885], 1);
    EXPECT_EQ(Count("RunOneCommand((playanimp=MMA_GARDE,1),forced)"), 2u); // entering view 5, then now
}

TEST_F(GardeTest, AMissingAnimationMeansNoReaction) {
    KelSpw_Tab.count = 2; // only the guard's animations 0 and 1
    Interp_Flags[910] = 1;
    Interp_Flags[885] = 2;
    Enter(6);
    EXPECT_EQ(PuzzleGarde_State(), 2);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(PuzzleGarde_State(), 2);
    EXPECT_GE(CountLog("GetSPWid : Perso"), 1u);
}

TEST_F(GardeTest, TheWarningOfView8ThenAnyOtherViewTurnsHalfWayAndCalmsTheGuard) {
    Enter(8);
    EXPECT_EQ(Count("KelDial_PlayVoice(192,1,255,100,100)"), 1u);
    EXPECT_EQ(Interp_Flags[889], 1);
    Enter(8);
    EXPECT_EQ(Count("KelDial_PlayVoice(192,1,255,100,100)"), 1u);
    Interp_Flags[885] = 3;
    Enter(4);
    EXPECT_FLOAT_EQ(rec.turned, 3.14159265f);
    EXPECT_EQ(Interp_Flags[888], 1);
    EXPECT_TRUE(CallsStarting("RunOneCommand((AngleWarpXNow").empty());
    Frame();
    EXPECT_EQ(Interp_Flags[889], 0);
    EXPECT_EQ(Interp_Flags[885], 1);
    EXPECT_EQ(Count("CtrlScenarIN"), 1u);
}

TEST_F(GardeTest, TheDelayedTurnRunsTwiceASecondApartWithItsFlag) {
    struct Case {
        std::int32_t vue;
        bool seen;
        const char* command;
        std::int32_t flag;
    };
    const Case cases[] = {{2, false, "RunOneCommand((AngleWarpXNow=235),forced)", 881},
                          {2, true, "RunOneCommand((AngleWarpXNow=235),forced)", 880},
                          {4, false, "RunOneCommand((AngleWarpXNow=325),forced)", 882}};
    for (const Case& c : cases) {
        SetUp();
        Interp_Flags[910] = 1;
        Interp_Flags[885] = 1;
        Interp_Flags[884] = c.seen ? 1 : 0;
        Enter(c.vue);
        EXPECT_EQ(Count(c.command), 1u);
        EXPECT_TRUE(PuzzleGarde_TurnPending());
        EXPECT_EQ(KelMain_InputFrozen, 1);
        Frame(nullptr, 0.6); // the stopwatch restarts on the first frame
        Frame(nullptr, 0.6);
        EXPECT_EQ(Count(c.command), 1u);
        Frame(nullptr, 0.45);
        EXPECT_EQ(Count(c.command), 2u) << c.vue;
        EXPECT_EQ(Interp_Flags[c.flag], 1) << c.vue;
        EXPECT_EQ(Interp_Flags[c.flag == 880 ? 881 : 880], 0) << c.vue;
        EXPECT_EQ(KelMain_InputFrozen, 0);
        Frame();
        EXPECT_EQ(Count("CtrlScenarIN"), 1u);
    }
}

TEST_F(GardeTest, TheAmbienceStopsInView12AndStartsAgainElsewhere) {
    Enter(12);
    rec.playing.insert("sfx\\AmbMMA.apc");
    Frame();
    EXPECT_EQ(Count("KelSound_StopSfx(sfx\\AmbMMA.apc)"), 1u);
    Enter(13);
    Frame();
    Frame();
    EXPECT_EQ(Count("KelSound_PlaySfx(sfx\\AmbMMA.apc)"), 1u);
    rec.playing.erase("sfx\\AmbMMA.apc");
    Frame();
    EXPECT_EQ(Count("KelSound_PlaySfx(sfx\\AmbMMA.apc)"), 2u);
}

TEST_F(GardeTest, GrumblesComeAfterACrowdVoiceAndSixSecondsAfterTheLastGuardLine) {
    Interp_Flags[119] = 0;
    Enter(11);
    RandomSeed(7);
    const auto crowd = [] {
        for (const char* name : {"sfx\\Sound800.APC", "sfx\\Sound801.APC"})
            if (rec.playing.count(name) != 0) return std::string(name);
        return std::string();
    };
    const auto grumbles = [] { return CallsStarting("KelDial_PlayVoice(183").size(); };
    // No crowd voice before the first pause of 2 s.
    Frame(nullptr, 1.0);
    EXPECT_EQ(crowd(), "");
    Frame(nullptr, 1.1);
    ASSERT_NE(crowd(), "");
    Frame();
    EXPECT_EQ(grumbles(), 0u);
    rec.playing.erase(crowd()); // the crowd voice ends: the guard grumbles at once
    Frame();
    EXPECT_EQ(grumbles(), 1u);
    EXPECT_EQ(Interp_Flags[869], 1);
    // The next crowd voice ends while the guard line still plays, then the line ends: no
    // grumble until a crowd voice ends 6 s or more after it.
    Frame(nullptr, 5.5);
    ASSERT_NE(crowd(), "");
    rec.playing.erase(crowd());
    Frame();
    EXPECT_EQ(grumbles(), 1u);
    rec.playing.erase(CString(Voice(183, 1).c_str()).c_str());
    Frame();
    Frame(nullptr, 5.5);
    ASSERT_NE(crowd(), "");
    rec.playing.erase(crowd());
    Frame();
    EXPECT_EQ(grumbles(), 1u);
    // Well after the pause: with flag 886 at 0 the guard repeats line 183.
    Frame(nullptr, 10.0);
    ASSERT_NE(crowd(), "");
    rec.playing.erase(crowd());
    Frame();
    EXPECT_EQ(grumbles(), 2u);
    EXPECT_EQ(Interp_Flags[869], 1);
}

TEST_F(GardeTest, GrumblesAdvanceWithFlag886AndTheThirdAngersTheGuard) {
    struct Case {
        std::int32_t before;
        std::int32_t after;
        const char* line;
    };
    const Case cases[] = {{1, 2, "KelDial_PlayVoice(190,1,255,100,100)"},
                          {2, 3, "KelDial_PlayVoice(189,1,255,100,100)"},
                          {3, 1, "KelDial_PlayVoice(183,1,255,100,100)"},
                          {6, 7, nullptr}};
    for (const Case& c : cases) {
        SetUp();
        Interp_Flags[119] = 0;
        Interp_Flags[910] = 1;
        Interp_Flags[885] = 1;
        Interp_Flags[869] = c.before;
        Interp_Flags[886] = 1;
        Enter(11);
        Frame(nullptr, 2.5);
        for (int i = 0; i < 4 && Interp_Flags[869] == c.before; ++i) {
            for (const char* name : {"sfx\\Sound800.APC", "sfx\\Sound801.APC"})
                rec.playing.erase(name);
            Frame(nullptr, 6.0);
        }
        Interp_Flags[886] = 1;
        EXPECT_EQ(Interp_Flags[869], c.after) << c.before;
        if (c.line != nullptr)
            EXPECT_EQ(Count(c.line), 1u) << c.before;
        else
            EXPECT_EQ(CountLog("Puzzle_Garde : iGardeRaling=7"), 1u);
        if (c.after == 3) {
            EXPECT_EQ(Interp_Flags[885], 5);
        }
    }
}

} // namespace
