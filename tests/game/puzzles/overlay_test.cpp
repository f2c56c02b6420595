// The overlay life cycle through an overlay made here, and the forms of the real overlays'
// options that differ from it: the skull and the jewel case.
#include "game/kernel/input.h"
#include "game/puzzles/overlay.h"
#include "tests/game/puzzles/fakes.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

using namespace puzzle_fakes;
using Calls = std::vector<std::string>;

namespace {

constexpr KelOverlayOptions TestOptions{9,
                                        "Test_Start(): deja en mode",
                                        "Test_Open() : deja ouvert.",
                                        "Test_Close() : deja fermé.",
                                        KelOverlayCursor::ResetArrow,
                                        nullptr};
constexpr KelOverlayBank TestBanks[] = {
    {"Plateau%d.spr", KelOverlayBankName::WindowWidth, "Test_ReloadSprBank() : pb plateau (%s)."},
    {"Interface.spr", KelOverlayBankName::Fixed, "Test_ReloadSprBank() : pb interface (%s)."},
};

std::vector<std::pair<int, int>> Drawn;
void DrawSprites(std::int32_t p_X, std::int32_t p_Y) {
    Drawn.emplace_back(p_X, p_Y);
    rec.calls.push_back("draw");
}
void OwnResets() {
    rec.calls.push_back("own resets");
}
void Gems() {
    rec.calls.push_back("gems");
}

class Overlay : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        Drawn.clear();
    }
    KelOverlay overlay{TestOptions, TestBanks};
};

TEST_F(Overlay, StartEntersItsModeAfterTheOwnResetsAndSetsTheCursor) {
    overlay.opacity = 0.25f;
    EXPECT_TRUE(overlay.Start(&OwnResets));
    EXPECT_EQ(rec.calls,
              (Calls{"KelMain_SetLoop(9)", "own resets", "KelMouse_ResetPosition",
                     "KelInterfaceJeu_ResetCurseur", "KelInterfaceJeu_SetCurseur(Interface.spr,40)"}));
    EXPECT_TRUE(overlay.IsOpen());
    EXPECT_EQ(overlay.PreviousMode(), 3);
    EXPECT_EQ(overlay.opacity, 1.0f);
}

TEST_F(Overlay, RefusedStartsAreLoggedAndKeepTheFirstPreviousMode) {
    ASSERT_TRUE(overlay.Start());
    rec.calls.clear();
    EXPECT_FALSE(overlay.Start()); // the mode is current
    rec.loop = 7;                  // something else took the loop meanwhile
    EXPECT_FALSE(overlay.Start()); // still open
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(rec.log, (std::vector<std::string>{"erreur: Test_Start(): deja en mode",
                                                 "erreur: Test_Open() : deja ouvert."}));
    EXPECT_EQ(overlay.PreviousMode(), 3);
    EXPECT_TRUE(overlay.Close());
    EXPECT_EQ(rec.loop, 3);
}

TEST_F(Overlay, CloseRestoresTheModeItCameFromOnceAndIsRefusedTheSecondTime) {
    for (const std::int32_t from : {3, 7}) {
        SCOPED_TRACE(from);
        Reset();
        rec.loop = from;
        ASSERT_TRUE(overlay.Start());
        rec.calls.clear();
        KelMouse_LeftClick = KelMouse_RightClick = 1;
        EXPECT_TRUE(overlay.Close());
        EXPECT_EQ(rec.calls,
                  (Calls{"KelMain_SetLoop(" + std::to_string(from) + ")", "KelMouse_ResetWarpSpeed",
                         "KelInterfaceJeu_ResetCurseur", "CtrlScenarIN"}));
        EXPECT_EQ(KelMouse_LeftClick, 0);
        EXPECT_EQ(KelMouse_RightClick, 0);
        EXPECT_FALSE(overlay.IsOpen());

        rec.calls.clear();
        rec.loop = 12;
        EXPECT_FALSE(overlay.Close());
        EXPECT_TRUE(rec.calls.empty());
        EXPECT_EQ(rec.loop, 12);
        EXPECT_EQ(CountLog("Test_Close() : deja fermé."), 1u);
    }
}

TEST_F(Overlay, SkullReturnsToTheWarpModeWithoutTheScenarioPassOrRefusal) {
    KelOverlay skull(KelOverlays::CraneBagdad, KelOverlays::CraneBagdadBanks);
    rec.loop = 7;
    ASSERT_TRUE(skull.Start());
    EXPECT_EQ(rec.calls,
              (Calls{"KelMain_SetLoop(15)", "KelMouse_ResetPosition", "KelInterfaceJeu_ResetCurseur"}));
    rec.calls.clear();
    EXPECT_TRUE(skull.Close());
    EXPECT_TRUE(skull.Close()); // no refusal when closed
    const Calls once = {"KelMain_SetLoop(3)", "KelMouse_ResetWarpSpeed", "KelInterfaceJeu_ResetCurseur"};
    Calls twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(rec.calls, twice);
    EXPECT_EQ(rec.loop, 3);
    EXPECT_EQ(CountLog("Crane Bagdad stop"), 2u);
    EXPECT_EQ(CountLog("erreur"), 0u);
}

TEST_F(Overlay, JewelCasePutsItsGemsBackBeforeTheCursorResetAndDrawsWhenClosed) {
    KelOverlay ecrin(KelOverlays::Ecrin, KelOverlays::EcrinBanks);
    ecrin.Frame(&DrawSprites); // draws even when closed, with its own cursor
    EXPECT_EQ(rec.calls, (Calls{"KelDisplay_LockSurface", "KelSpr_SetSurface", "KelWarp_Draw", "draw",
                                "KelDisplay_UnlockSurface", "KelDisplay_WindowFlip(0)"}));
    ASSERT_TRUE(ecrin.Start());
    rec.calls.clear();
    ecrin.Close(&Gems);
    EXPECT_EQ(rec.calls, (Calls{"KelMain_SetLoop(3)", "KelMouse_ResetWarpSpeed", "gems",
                                "KelInterfaceJeu_ResetCurseur", "CtrlScenarIN"}));
    EXPECT_EQ(CountLog("Ecrin stop"), 1u);
}

TEST_F(Overlay, FrameDrawsOverThePanoramaAroundTheCentreOnlyWhileOpen) {
    overlay.Frame(&DrawSprites);
    EXPECT_TRUE(rec.calls.empty());
    ASSERT_TRUE(overlay.Start());
    rec.calls.clear();
    overlay.Frame(&DrawSprites);
    EXPECT_EQ(rec.calls,
              (Calls{"KelDisplay_LockSurface", "KelSpr_SetSurface", "KelWarp_Draw", "draw",
                     "KelInterfaceJeu_AffCurseur", "KelDisplay_UnlockSurface", "KelDisplay_WindowFlip(0)"}));
    EXPECT_EQ(Drawn, (std::vector<std::pair<int, int>>{{400, 300}})); // 801 x 601: truncated halves
    EXPECT_FALSE(rec.locked);
}

TEST_F(Overlay, BanksAreReopenedInPlaceForANewWidthOrDepth) {
    overlay.ReloadSprBank();
    EXPECT_EQ(overlay.Bank(0), "spr\\Plateau800.spr");
    EXPECT_EQ(overlay.Bank(1), "spr\\Interface.spr");
    rec.calls.clear();
    rec.windowWidth = 1024;
    overlay.ReloadSprBank();
    EXPECT_EQ(rec.calls,
              (Calls{"KelSpr_CloseBank(spr\\Plateau800.spr)", "KelSpr_OpenBank(spr\\Plateau1024.spr)",
                     "KelSpr_CloseBank(spr\\Interface.spr)", "KelSpr_OpenBank(spr\\Interface.spr)"}));
    EXPECT_EQ(overlay.Bank(0), "spr\\Plateau1024.spr");

    KelOverlay ecrin(KelOverlays::Ecrin, KelOverlays::EcrinBanks);
    rec.screenDepth = 32;
    ecrin.ReloadSprBank();
    EXPECT_EQ(ecrin.Bank(1), "spr\\Ecrin32.spr");

    overlay.CloseBanks();
    ecrin.CloseBanks();
    EXPECT_TRUE(rec.openBanks.empty());
    EXPECT_EQ(overlay.Bank(0), "");
}

TEST_F(Overlay, ABankThatDoesNotOpenIsLoggedAndTheOverlayStillRuns) {
    rec.missingBanks = {"spr\\Plateau800.spr"};
    overlay.ReloadSprBank();
    EXPECT_EQ(overlay.Bank(0), "");
    EXPECT_EQ(rec.log, std::vector<std::string>{"erreur: Test_ReloadSprBank() : pb plateau ()."});
    rec.calls.clear();
    overlay.ReloadSprBank(); // an empty handle is not closed
    EXPECT_EQ(CallsStarting("KelSpr_CloseBank").size(), 1u);
    ASSERT_TRUE(overlay.Start());
    overlay.Frame(&DrawSprites);
    EXPECT_EQ(rec.calls.back(), "KelDisplay_WindowFlip(0)");
}

TEST_F(Overlay, TimersStepAtMostOnceAFrameAtTheirRate) {
    testing_support::ManualClock clock;
    KelOverlayTimer timer;
    timer.Restart();
    clock.Advance(0.05);
    EXPECT_FALSE(timer.Tick(15.0));
    EXPECT_NEAR(timer.Elapsed(), 0.05, 1e-9);
    clock.Advance(0.5); // a long frame still gives one step
    EXPECT_TRUE(timer.Tick(15.0));
    EXPECT_FALSE(timer.Tick(15.0));
    EXPECT_NEAR(timer.Elapsed(), 0.0, 1e-9);
}

} // namespace
