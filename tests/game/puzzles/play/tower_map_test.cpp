// The tower map: the plan at the screen centre and, in tourmagi.wam only, both pawns at their
// squares scaled to the screen width.
#include "game/kernel/input.h"
#include "game/puzzles/cartetour.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/tour.h"
#include "tests/game/puzzles/play/play_fakes.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

using namespace play_fakes;
using Strings = std::vector<std::string>;

namespace {

class TowerMap : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        KelCarteTour_MainInit();
    }
    void TearDown() override {
        if (rec.loop == 10) KelCarteTour_Close();
    }

    void Open(std::int32_t p_Width, std::int32_t p_Height) {
        rec.screenWidth = p_Width;
        rec.screenHeight = p_Height;
        KelCarteTour_ReloadSprBank();
        KelCarteTour_Start();
    }

    Strings Frame(double p_Seconds = 0.0) {
        clock.Advance(p_Seconds);
        rec.sprites.clear();
        EXPECT_TRUE(KelCarteTour_Continue());
        return rec.sprites;
    }

    testing_support::ManualClock clock;
};

TEST_F(TowerMap, InTheTowerBothPawnsAreDrawnScaledToTheScreenWidth) {
    Puzzle_FlagTour = 1;
    CaseJoueur = 39;
    CaseDemon = 99;
    Open(1024, 768);
    // Square 39 at (312, 442), square 99 at (350, 232), times 1.28.
    EXPECT_EQ(Frame(), (Strings{"CarteTour1024.spr 0 512 384", "PionsTour.spr 0 448 277",
                                "PionsTour.spr 75 399 533"}));
    EXPECT_EQ(Frame(0.07)[1], "PionsTour.spr 1 448 277") << "the pawns animate at 15 frames a second";

    KelCarteTour_Close();
    Open(800, 600);
    EXPECT_EQ(Frame(),
              (Strings{"CarteTour800.spr 0 400 300", "PionsTour.spr 0 350 217", "PionsTour.spr 75 312 417"}));
}

TEST_F(TowerMap, OutsideTheTowerThePlanShowsWithoutPawns) {
    Puzzle_FlagTour = 0;
    Open(640, 480);
    EXPECT_EQ(Frame(), (Strings{"CarteTour640.spr 0 320 240"}));
}

TEST_F(TowerMap, ASquareOffTheBoardDrawsNoPawn) {
    Puzzle_FlagTour = 1;
    CaseJoueur = 39;
    CaseDemon = 130;
    Open(800, 600);
    EXPECT_EQ(Frame(), (Strings{"CarteTour800.spr 0 400 300", "PionsTour.spr 75 312 417"}));
}

TEST_F(TowerMap, FramesAreOnlyWrappedNeverMovedIntoTheirRange) {
    Puzzle_FlagTour = 1;
    CaseJoueur = 50;
    CaseDemon = 52;
    Open(800, 600);
    for (int i = 0; i < 10; ++i)
        Frame(0.07);
    EXPECT_EQ(Frame()[1].substr(0, 17), "PionsTour.spr 10 ");
    CaseDemon = 48; // falls behind: the frame runs on to 74, then cycles through 30-74
    for (int i = 0; i < 64; ++i)
        Frame(0.07);
    EXPECT_EQ(Frame()[1].substr(0, 17), "PionsTour.spr 74 ");
    EXPECT_EQ(Frame(0.07)[1].substr(0, 17), "PionsTour.spr 30 ");
    CaseDemon = 60; // ahead again: above 29 goes back to 0
    EXPECT_EQ(Frame(0.07)[1].substr(0, 16), "PionsTour.spr 0 ");
}

TEST_F(TowerMap, AnyClickClosesItAndStartReopensMissingBanks) {
    rec.missingBanks.insert("PionsTour.spr");
    Open(800, 600);
    EXPECT_EQ(CallsStarting("KelSpr_OpenBank(spr\\CarteTour800.spr)").size(), 2u)
        << "Start reloads an empty handle";
    rec.missingBanks.clear();
    KelMouse_RightClick = 1;
    EXPECT_FALSE(KelCarteTour_Continue());
    KelCarteTour_Close();
    EXPECT_EQ(rec.loop, 3);
    KelCarteTour_Start();
    KelMouse_LeftClick = 1;
    EXPECT_FALSE(KelCarteTour_Continue());
    EXPECT_EQ(KelMouse_LeftClick, 0);
}

} // namespace
