// The market guard: the stone sequence and the reactions that follow the ends of the guard's
// animations, the warning of view 8, the delayed turn, the crowd and the grumbles, the ambience.
#include "framework/random.h"
#include "game/kernel/input.h"
#include "game/kernel/variables.h"
#include "game/puzzles/garde.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/puzzles/units.h"
#include "game/kernel/interp_frame.h"
#include "tests/game/puzzles/told/told_game.h"
#include "game/warp/spw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The stone sequence's frame k is a square of its own red at (10, 10), where its stored position
// places it.
constexpr int StoneX = 10, StoneY = 10;
std::uint32_t StoneColour(int p_Frame) {
    return 0xFF000000u | static_cast<std::uint32_t>(20 + 5 * p_Frame) << 16 | 0x4080u;
}

class GardeTest : public ToldTest {
protected:
    void SetUp() override {
        ToldTest::SetUp();
        std::vector<tools::SprPicture> stones;
        for (int k = 0; k < 40; ++k)
            stones.push_back({4, 4, StoneX, StoneY, std::vector<std::uint32_t>(16, StoneColour(k))});
        const std::vector<std::uint8_t> bank = tools::WriteSpriteFile(stones);
        tree->Write("spr/PierreVoleur800.spr", std::string(bank.begin(), bank.end()));
        for (const char* sound : {"AmbMMA.apc", "Sound800.APC", "Sound801.APC"})
            WriteSound(KelFile_GetSfxPath(sound).c_str());
        Fresh();
    }
    // The market as a new game enters it.
    void Fresh() {
        Restart();
        PuzzleGarde_ResetState();
        KelWarp_UnlockRotation();
        KelMain_InputFrozen = 0;
        Interp_Flags[119] = 1; // a quiet market unless a test wants the crowd
        for (std::int32_t position = 0; position < 6; ++position)
            AddEntry(1, PersoId("MMA_GARDE"), position);
    }
    // The stone frame the working surface shows at the stones' place, -1 for none.
    static int StoneShown() {
        KelDisplay_LockSurface();
        CBitmap* surface = KelDisplay_GetWorkingSurface();
        const std::uint32_t pixel =
            reinterpret_cast<const std::uint32_t*>(surface->m_Pixels)[StoneY * surface->m_Pitch + StoneX];
        KelDisplay_UnlockSurface();
        for (int k = 0; k < 40; ++k)
            if ((pixel & 0xFFFFFFu) == (StoneColour(k) & 0xFFFFFFu)) return k;
        return -1;
    }
    static void ClearStone() {
        KelDisplay_LockSurface();
        CBitmap* surface = KelDisplay_GetWorkingSurface();
        reinterpret_cast<std::uint32_t*>(surface->m_Pixels)[StoneY * surface->m_Pitch + StoneX] = 0;
        KelDisplay_UnlockSurface();
    }
    static float Heading() {
        float heading = 0.0f, pitch = 0.0f;
        KelWarp_GetAngles(heading, pitch);
        return heading;
    }
    const std::string Crowd[2] = {KelFile_GetSfxPath("Sound800.APC").c_str(),
                                  KelFile_GetSfxPath("Sound801.APC").c_str()};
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
    EXPECT_TRUE(KelSpr_IsValid(KelFile_GetSprPath("PierreVoleur800.spr"), 39));
    EXPECT_EQ(Interp_Flags[910], 1);
    EXPECT_EQ(Interp_Flags[885], 1);
    Var("OBJETENMAIN") = ObjetId("MMA_PIERRE");
    // The stone is used while another action holds the interpreter: its commands are forced.
    Interp_InterruptBusy = 1;
    Frame("MMA_ZONE_PIERRE");
    for (const char* command :
         {"(ObjetEnMain=0)", "(SacADos=NOT_MMA_PIERRE)", "(AngleWarpXNow=590)", "(AngleWarpYNow=0)"})
        EXPECT_EQ(CountCommand(command), 1u) << command;
    EXPECT_TRUE(PuzzleGarde_StoneRunning());
    EXPECT_EQ(KelWarp_RotationLock, 1);
    EXPECT_EQ(KelMain_InputFrozen, 1);
    // 15 frames a second for 40 frames: every frame drawn over the view, once per 1/15 s here.
    std::vector<int> drawn;
    for (int i = 0; i < 60 && PuzzleGarde_StoneRunning(); ++i) {
        ClearStone();
        Frame(nullptr, 1.0 / 15.0);
        if (StoneShown() >= 0) drawn.push_back(StoneShown());
    }
    ASSERT_GE(drawn.size(), 39u);
    EXPECT_EQ(drawn.front(), 1);
    EXPECT_EQ(drawn.back(), 39);
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
    EXPECT_TRUE(Playing(Voice(189, 1)));
    EXPECT_EQ(VoicesLoaded(189, 1), 1u);
    EXPECT_EQ(CountCommand("(playcutanimp=MMA_GARDE,3)"), 1u);
    EXPECT_EQ(Interp_Flags[885], 2);
    EXPECT_EQ(KelWarp_RotationLock, 0);
    EXPECT_EQ(KelMain_InputFrozen, 0);

    Frame();
    EXPECT_EQ(Interp_Flags[885], 2);
    EndAnimation(2);
    Frame();
    EXPECT_EQ(Interp_Flags[885], 3);
    EXPECT_TRUE(Playing(Voice(190, 1)));
    EXPECT_EQ(VoicesLoaded(190, 1), 1u);
    EndAnimation(3);
    Frame();
    EXPECT_EQ(Interp_Flags[885], 4);
    EndAnimation(4);
    Frame();
    EXPECT_EQ(Interp_Flags[885], 1);
    EXPECT_EQ(CountCommand("(playanimp=MMA_GARDE,1)"), 2u); // entering view 5, then now
    Interp_InterruptBusy = 0;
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
    EXPECT_TRUE(Playing(Voice(192, 1)));
    EXPECT_EQ(Interp_Flags[889], 1);
    Ends(Voice(192, 1));
    Enter(8);
    EXPECT_FALSE(Playing(Voice(192, 1))); // warned once
    Interp_Flags[885] = 3;
    const float before = Heading();
    Enter(4);
    // Half a turn: the heading comes back to where it was only after another half.
    const float turned = std::remainder(Heading() - before, 2.0f * 3.14159265f);
    EXPECT_NEAR(std::fabs(turned), 3.14159265f, 1e-3f);
    EXPECT_EQ(Interp_Flags[888], 1);
    EXPECT_TRUE(CommandsStarting("(AngleWarpXNow").empty());
    Frame();
    EXPECT_EQ(Interp_Flags[889], 0);
    EXPECT_EQ(Interp_Flags[885], 1);
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);
}

TEST_F(GardeTest, TheDelayedTurnRunsTwiceASecondApartWithItsFlag) {
    struct Case {
        std::int32_t vue;
        bool seen;
        const char* command;
        std::int32_t flag;
    };
    const Case cases[] = {{2, false, "(AngleWarpXNow=235)", 881},
                          {2, true, "(AngleWarpXNow=235)", 880},
                          {4, false, "(AngleWarpXNow=325)", 882}};
    for (const Case& c : cases) {
        Fresh();
        Interp_Flags[910] = 1;
        Interp_Flags[885] = 1;
        Interp_Flags[884] = c.seen ? 1 : 0;
        // The turn is forced: it runs while another action holds the interpreter.
        Interp_InterruptBusy = 1;
        Enter(c.vue);
        EXPECT_EQ(CountCommand(c.command), 1u);
        EXPECT_TRUE(PuzzleGarde_TurnPending());
        EXPECT_EQ(KelMain_InputFrozen, 1);
        Frame(nullptr, 0.6); // the stopwatch restarts on the first frame
        Frame(nullptr, 0.6);
        EXPECT_EQ(CountCommand(c.command), 1u);
        // Free again for the scenario pass that follows the turn.
        Interp_InterruptBusy = 0;
        Frame(nullptr, 0.45);
        EXPECT_EQ(CountCommand(c.command), 2u) << c.vue;
        EXPECT_EQ(Interp_Flags[c.flag], 1) << c.vue;
        EXPECT_EQ(Interp_Flags[c.flag == 880 ? 881 : 880], 0) << c.vue;
        EXPECT_EQ(KelMain_InputFrozen, 0);
        Frame();
        EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);
    }
}

TEST_F(GardeTest, TheAmbienceStopsInView12AndStartsAgainElsewhere) {
    const std::string ambience = KelFile_GetSfxPath("AmbMMA.apc").c_str();
    KelSound_LoadSfx(ambience.c_str(), 1, KelSound_KindSfx);
    KelSound_PlaySfx(ambience.c_str());
    Enter(12);
    ASSERT_TRUE(Playing(ambience));
    Frame();
    EXPECT_FALSE(Playing(ambience)); // stopped
    Enter(13);
    Frame();
    EXPECT_TRUE(Playing(ambience));
    Frame();
    EXPECT_TRUE(Playing(ambience));
    Ends(ambience);
    Frame();
    EXPECT_TRUE(Playing(ambience)); // started again
}

TEST_F(GardeTest, GrumblesComeAfterACrowdVoiceAndSixSecondsAfterTheLastGuardLine) {
    Interp_Flags[119] = 0;
    Enter(11);
    RandomSeed(7);
    const auto crowd = [this] {
        for (const std::string& name : Crowd)
            if (Playing(name)) return name;
        return std::string();
    };
    const auto grumbles = [this] { return VoicesLoaded(183, 1); };
    // No crowd voice before the first pause of 2 s.
    Frame(nullptr, 1.0);
    EXPECT_EQ(crowd(), "");
    Frame(nullptr, 1.1);
    ASSERT_NE(crowd(), "");
    Frame();
    EXPECT_EQ(grumbles(), 0u);
    Ends(crowd()); // the crowd voice ends: the guard grumbles at once
    Frame();
    EXPECT_EQ(grumbles(), 1u);
    EXPECT_EQ(Interp_Flags[869], 1);
    // The next crowd voice ends while the guard line still plays, then the line ends: no
    // grumble until a crowd voice ends 6 s or more after it.
    Frame(nullptr, 5.5);
    ASSERT_NE(crowd(), "");
    Ends(crowd());
    Frame();
    EXPECT_EQ(grumbles(), 1u);
    Ends(Voice(183, 1));
    Frame();
    Frame(nullptr, 5.5);
    ASSERT_NE(crowd(), "");
    Ends(crowd());
    Frame();
    EXPECT_EQ(grumbles(), 1u);
    // Well after the pause: with flag 886 at 0 the guard repeats line 183.
    Frame(nullptr, 10.0);
    ASSERT_NE(crowd(), "");
    Ends(crowd());
    Frame();
    EXPECT_EQ(grumbles(), 2u);
    EXPECT_EQ(Interp_Flags[869], 1);
}

TEST_F(GardeTest, GrumblesAdvanceWithFlag886AndTheThirdAngersTheGuard) {
    struct Case {
        std::int32_t before;
        std::int32_t after;
        std::int32_t line; // the guard's line (dialogue n, line 1); 0 none
    };
    const Case cases[] = {{1, 2, 190}, {2, 3, 189}, {3, 1, 183}, {6, 7, 0}};
    for (const Case& c : cases) {
        Fresh();
        Interp_Flags[119] = 0;
        Interp_Flags[910] = 1;
        Interp_Flags[885] = 1;
        Interp_Flags[869] = c.before;
        Interp_Flags[886] = 1;
        Enter(11);
        Frame(nullptr, 2.5);
        for (int i = 0; i < 4 && Interp_Flags[869] == c.before; ++i) {
            for (const std::string& name : Crowd)
                if (Playing(name)) Ends(name);
            Frame(nullptr, 6.0);
        }
        Interp_Flags[886] = 1;
        EXPECT_EQ(Interp_Flags[869], c.after) << c.before;
        if (c.line != 0)
            EXPECT_EQ(VoicesLoaded(c.line, 1), 1u) << c.before;
        else
            EXPECT_EQ(CountLog("Puzzle_Garde : iGardeRaling=7"), 1u);
        if (c.after == 3) {
            EXPECT_EQ(Interp_Flags[885], 5);
        }
    }
}

} // namespace
