// The tower map: the plan centred on the screen and, in tourmagi.wam only, both pawns at their
// squares scaled to the screen width.
#include "game/kernel/input.h"
#include "game/kernel/main.h"
#include "game/puzzles/cartetour.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/tour.h"
#include "tests/support/puzzle_unit.h"

#include <gtest/gtest.h>

#include <filesystem>

using testing_support::DrawnSprite;
using Sprites = std::vector<DrawnSprite>;

namespace {

// The plan is drawn centred: its probe's corner lies half a probe up and left of the centre.
constexpr std::int32_t Half = testing_support::PuzzleUnitTest::MarkSize / 2;

class TowerMap : public testing_support::PuzzleUnitTest {
protected:
    // The game in the garden, where the map is found, on a screen of that size; the plans and
    // the pawns' pictures are probes.
    void Open(std::int32_t p_Width, std::int32_t p_Height) {
        const std::string plan = "CarteTour" + std::to_string(p_Width) + ".spr";
        StartIn("jardin.wam", 19, {}, 1, {{plan, 1}, {"PionsTour.spr", 80}}, Screen(p_Width, p_Height));
        KelCarteTour_ReloadSprBank();
        KelCarteTour_Start();
    }
    void TearDown() override {
        if (KelMain_GetLoop() == KelMain_loop_CARTETOUR) KelCarteTour_Close();
        PuzzleUnitTest::TearDown();
    }

    Sprites Frame(double p_Seconds = 0.0) {
        Advance(p_Seconds);
        ClearSurface();
        EXPECT_TRUE(KelCarteTour_Continue());
        return Drawn();
    }
};

TEST_F(TowerMap, InTheTowerBothPawnsAreDrawnScaledToTheScreenWidth) {
    Open(1024, 768);
    Puzzle_FlagTour = 1;
    CaseJoueur = 39;
    CaseDemon = 99;
    // Square 39 at (312, 442), square 99 at (350, 232), times 1.28.
    EXPECT_EQ(Frame(), (Sprites{{"CarteTour1024.spr", 0, 512 - Half, 384 - Half},
                                {"PionsTour.spr", 0, 448, 277},
                                {"PionsTour.spr", 75, 399, 533}}));
    EXPECT_EQ(Frame(0.07).at(1), (DrawnSprite{"PionsTour.spr", 1, 448, 277}))
        << "the pawns animate at 15 frames a second";
}

// The same squares on a screen of 800: unscaled.
TEST_F(TowerMap, InTheTowerOnAScreenOf800ThePawnsAreAtTheirSquares) {
    Open(800, 600);
    Puzzle_FlagTour = 1;
    CaseJoueur = 39;
    CaseDemon = 99;
    EXPECT_EQ(Frame(), (Sprites{{"CarteTour800.spr", 0, 400 - Half, 300 - Half},
                                {"PionsTour.spr", 0, 350, 217},
                                {"PionsTour.spr", 75, 312, 417}}));
}

TEST_F(TowerMap, OutsideTheTowerThePlanShowsWithoutPawns) {
    Open(640, 480);
    Puzzle_FlagTour = 0;
    EXPECT_EQ(Frame(), (Sprites{{"CarteTour640.spr", 0, 320 - Half, 240 - Half}}));
}

TEST_F(TowerMap, ASquareOffTheBoardDrawsNoPawn) {
    Open(800, 600);
    Puzzle_FlagTour = 1;
    CaseJoueur = 39;
    CaseDemon = 130;
    EXPECT_EQ(Frame(), (Sprites{{"CarteTour800.spr", 0, 400 - Half, 300 - Half}, {"PionsTour.spr", 75, 312, 417}}));
}

TEST_F(TowerMap, FramesAreOnlyWrappedNeverMovedIntoTheirRange) {
    Open(800, 600);
    Puzzle_FlagTour = 1;
    CaseJoueur = 50;
    CaseDemon = 52;
    const auto demonFrame = [this](double p_Seconds) { return Frame(p_Seconds).at(1).number; };
    for (int i = 0; i < 10; ++i)
        Frame(0.07);
    EXPECT_EQ(demonFrame(0.0), 10);
    CaseDemon = 48; // falls behind: the frame runs on to 74, then cycles through 30-74
    for (int i = 0; i < 64; ++i)
        Frame(0.07);
    EXPECT_EQ(demonFrame(0.0), 74);
    EXPECT_EQ(demonFrame(0.07), 30);
    CaseDemon = 60; // ahead again: above 29 goes back to 0
    EXPECT_EQ(demonFrame(0.07), 0);
}

TEST_F(TowerMap, AnyClickClosesItAndStartReopensMissingBanks) {
    Open(800, 600);
    KelCarteTour_Close();
    // The pawns' bank gone: the reload and then Start, which reloads an empty handle, miss it.
    const std::string pawns = kit->Root() + "/Datas/spr/PionsTour.spr";
    const std::string bytes = kit->Read("Datas/spr/PionsTour.spr");
    std::filesystem::remove(pawns);
    ClearRecords();
    KelCarteTour_ReloadSprBank();
    KelCarteTour_Start();
    EXPECT_EQ(CountLog("PionsTour.spr est introuvable"), 2u) << "Start reloads an empty handle";
    kit->Write("Datas/spr/PionsTour.spr", bytes);
    KelMouse_RightClick = 1;
    EXPECT_FALSE(KelCarteTour_Continue());
    KelCarteTour_Close();
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    KelCarteTour_Start();
    KelMouse_LeftClick = 1;
    EXPECT_FALSE(KelCarteTour_Continue());
    EXPECT_EQ(KelMouse_LeftClick, 0);
}

} // namespace
