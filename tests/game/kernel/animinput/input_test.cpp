// The keyboard and mouse handlers and the warp view's turning, on a manual clock.
#include "fake_peers.h"

#include "framework/keytables.h"
#include "game/kernel/config.h"
#include "game/kernel/input.h"
#include "game/kernel/interp.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/movie/cinema.h"
#include "tests/support/manual_clock.h"
#include "game/ui/ui.h"
#include "game/warp/warp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr float DegToRad = 3.1415927f / 180.0f;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        std::memset(DXKeyState, 0, sizeof DXKeyState);
        DXMouseButtons = {0, 0};
        DXMousePointer = {false, 0, 0};
    }
    void TearDown() override {
        std::memset(DXKeyState, 0, sizeof DXKeyState);
        DXMousePointer = {false, 0, 0};
    }

    static void PressKey(std::uint32_t p_Index) {
        DXLastKey = DXKeyCodes[p_Index];
        KelKeyboard_OnKeyDown(nullptr);
    }
    static void Move(std::int32_t p_Dx, std::int32_t p_Dy) {
        DXMouseDelta = {p_Dx, p_Dy, 0};
        KelMouse_OnMove(nullptr);
    }
    static void Press(std::uint32_t p_Button) {
        DXMouseButtonChanged = p_Button;
        KelMouse_OnButtonDown(nullptr);
    }
    static void Release(std::uint32_t p_Previous) {
        DXMouseButtons = {0, p_Previous};
        KelMouse_OnButtonUp(nullptr);
    }
    // Restarts the turning clock and runs the turning after p_Seconds.
    void TurnAfter(double p_Seconds) {
        KelMouse_RestartTurnClock();
        clock.Advance(p_Seconds);
        KelMouse_RotateWarpView();
    }

    testing_support::ManualClock clock{100.0};
};

TEST_F(InputTest, DoubleClickNeedsLessThanAFifthOfASecond) {
    Press(1);
    EXPECT_EQ(KelMouse_DoubleClick, 0);
    EXPECT_EQ(KelMouse_LeftClick, 1);
    EXPECT_EQ(KelMouse_LeftHeld, 1);
    clock.Advance(0.15);
    Press(1);
    EXPECT_EQ(KelMouse_DoubleClick, 1);
    clock.Advance(0.25);
    Press(1);
    EXPECT_EQ(KelMouse_DoubleClick, 0);
    EXPECT_EQ(fake::CallsStartingWith("KelBruitages_Dump").size(), 3u);
}

TEST_F(InputTest, ReleaseOfTheLeftButtonClicksInTheMenusOnly) {
    KelMouse_LeftHeld = 1;
    Release(1);
    EXPECT_EQ(KelMouse_LeftHeld, 0);
    EXPECT_EQ(KelMouse_LeftClick, 0);
    fake::peers.loop = KelMain_loop_MENU;
    KelMouse_LeftHeld = 1;
    Release(3); // both buttons were down
    EXPECT_EQ(KelMouse_LeftHeld, 1);
    Release(1);
    EXPECT_EQ(KelMouse_LeftClick, 1);
}

TEST_F(InputTest, RightButtonOpensAndClosesTheInventory) {
    Press(2);
    EXPECT_EQ(fake::peers.calls, std::vector<std::string>{"KelInterfaceJeu_OpenInventaire"});
    EXPECT_EQ(KelMouse_RightClick, 0);
    Press(2); // now in mode 7
    EXPECT_EQ(fake::peers.calls.back(), "KelInterfaceJeu_CloseInventaire");
    EXPECT_EQ(KelMouse_RightClick, 0);
    fake::peers.loop = KelMain_loop_CHOOSESUJET;
    Press(2);
    EXPECT_EQ(fake::peers.calls.back(), "KelInterfaceJeu_CloseChooseSujet");
    fake::peers.loop = KelMain_loop_CARTE;
    Press(2);
    EXPECT_EQ(KelMouse_RightClick, 1); // left for the screen
}

TEST_F(InputTest, FrozenInputIgnoresPressesButNotMotion) {
    KelMain_InputFrozen = 1;
    Press(1);
    Press(2);
    PressKey(1);
    EXPECT_EQ(KelMouse_LeftClick + KelMouse_RightClick, 0);
    EXPECT_TRUE(fake::peers.calls.empty());
    Move(10, 0);
    EXPECT_EQ(KelMouse_X, 10);
}

TEST_F(InputTest, CursorIsClampedToTheWorkingSurface) {
    fake::peers.loop = KelMain_loop_MENU;
    KelMouse_X = 10;
    Move(-50, 1000);
    EXPECT_EQ(KelMouse_X, 0);
    EXPECT_EQ(KelMouse_Y, 479);
    Move(1000, -2000);
    EXPECT_EQ(KelMouse_X, 639);
    EXPECT_EQ(KelMouse_Y, 0);
    KelMain_TestMode = 1;
    Move(-5, 5);
    EXPECT_EQ(KelMouse_X, 639);
    KelMain_TestMode = 0;
    fake::peers.loop = KelMain_loop_WARP;
    KelNav_Recalage = 1; // the view is turning by itself
    Move(-5, 5);
    EXPECT_EQ(KelMouse_X, 639);
    EXPECT_EQ(KelMouse_SpeedX, 0.0f);
}

// An absolute pointer (a tablet, a remote desktop, a test driver) puts the cursor where it points,
// clamped; its motion turns the view as a mouse's would; a mouse's motion after it goes on from
// there.
TEST_F(InputTest, AnAbsolutePointerPutsTheCursorWhereItPoints) {
    fake::peers.loop = KelMain_loop_MENU;
    KelMouse_X = 10;
    KelMouse_Y = 20;
    DXMousePointer = {true, 300, 200};
    Move(0, 0);
    EXPECT_EQ(KelMouse_X, 300);
    EXPECT_EQ(KelMouse_Y, 200);
    DXMousePointer = {true, 900, -5};
    Move(600, -205);
    EXPECT_EQ(KelMouse_X, 639);
    EXPECT_EQ(KelMouse_Y, 0);
    DXMousePointer = {false, 0, 0};
    Move(-39, 7);
    EXPECT_EQ(KelMouse_X, 600);
    EXPECT_EQ(KelMouse_Y, 7);

    fake::peers.loop = KelMain_loop_WARP;
    DXMousePointer = {true, 420, 240};
    Move(100, 0);
    EXPECT_FLOAT_EQ(KelMouse_SpeedX, 0.05f) << "the pointer's motion turns the view";
}

TEST_F(InputTest, WarpMotionBecomesTurningSpeedDampedEachStep) {
    Move(100, 0);
    EXPECT_FLOAT_EQ(KelMouse_SpeedX, 0.05f);
    EXPECT_EQ(fake::peers.calls.back(), "z3d_cherche_zone(320,240)");
    EXPECT_FLOAT_EQ(KelMouse_SwayAmplitude, 1000.0f);
    TurnAfter(0.04); // one step
    EXPECT_FLOAT_EQ(KelMouse_SpeedX, 0.04f);
    EXPECT_FLOAT_EQ(fake::peers.heading, -0.04f);
}

TEST_F(InputTest, VerticalMotionFollowsInvertMouseY) {
    Move(0, 100); // down
    EXPECT_FLOAT_EQ(KelMouse_SpeedY, -0.05f);
    KelConfig_InvertMouseY = 1;
    Move(0, 100);
    EXPECT_FLOAT_EQ(KelMouse_SpeedY, 0.0f);
    Move(0, 100);
    EXPECT_FLOAT_EQ(KelMouse_SpeedY, 0.05f);
}

TEST_F(InputTest, SwayAmplitudeGrowsByAtMostAThousandUpToTenThousand) {
    Move(20, 0);
    EXPECT_FLOAT_EQ(KelMouse_SwayAmplitude, 400.0f);
    for (int i = 0; i < 20; ++i)
        Move(100000, 0);
    EXPECT_FLOAT_EQ(KelMouse_SwayAmplitude, 10000.0f);
    fake::peers.loop = KelMain_loop_MENU;
    KelMouse_SwayAmplitude = 0.0f;
    Move(30, 0);
    EXPECT_FLOAT_EQ(KelMouse_SwayAmplitude, 0.0f);
}

TEST_F(InputTest, PitchIsHeldAtTheLimitAndFreeWithMinusOne) {
    fake::peers.pitch = 69.0f * DegToRad;
    KelMouse_SpeedY = -0.1f;
    TurnAfter(0.04);
    EXPECT_FLOAT_EQ(fake::peers.pitch, 70.0f * DegToRad);
    EXPECT_EQ(KelMouse_SpeedY, 0.0f);
    fake::peers.pitch = -69.0f * DegToRad;
    KelMouse_SpeedY = 0.1f;
    TurnAfter(0.04);
    EXPECT_FLOAT_EQ(fake::peers.pitch, -70.0f * DegToRad);

    Interp_Variables[fake::VarId("LIMITEANGLEWARPY")] = -1;
    fake::peers.pitch = 69.0f * DegToRad;
    KelMouse_SpeedY = -0.1f;
    TurnAfter(0.04);
    EXPECT_FLOAT_EQ(fake::peers.pitch, 69.0f * DegToRad + 0.08f);
    EXPECT_FLOAT_EQ(KelMouse_SpeedY, -0.08f);
}

TEST_F(InputTest, HeadingLimitWorksTheSameWay) {
    Interp_Variables[fake::VarId("LIMITEANGLEWARPX")] = 30;
    fake::peers.heading = 29.0f * DegToRad;
    KelMouse_SpeedX = -0.1f;
    TurnAfter(0.04);
    EXPECT_FLOAT_EQ(fake::peers.heading, 30.0f * DegToRad);
    EXPECT_EQ(KelMouse_SpeedX, 0.0f);
}

TEST_F(InputTest, AStallCatchesUpHalfASecondOfSteps) {
    KelMouse_SpeedX = 1.0f;
    TurnAfter(2.0);
    EXPECT_EQ(fake::CallsStartingWith("KelWarp_SetFocale(76)").size(), 12u);
    EXPECT_FLOAT_EQ(KelMouse_SpeedX, std::pow(0.8f, 12));
    EXPECT_FLOAT_EQ(KelMouse_TurnTicks, 0.5f);
    clock.Advance(0.02); // the half step left and this half make one
    KelMouse_RotateWarpView();
    EXPECT_EQ(fake::CallsStartingWith("KelWarp_SetFocale(76)").size(), 13u);
    EXPECT_EQ(fake::CallsStartingWith("z3d_cherche_zone").size(), 2u);
}

TEST_F(InputTest, NoFieldOfViewChangeInTheDialogue) {
    fake::peers.loop = KelMain_loop_DIAL;
    TurnAfter(0.04);
    EXPECT_TRUE(fake::CallsStartingWith("KelWarp_SetFocale").empty());
}

TEST_F(InputTest, TheEndOfAReAlignmentEndsTheTurningOfTheFrame) {
    KelNav_Recalage = 1;
    fake::peers.recalage = {1, 0};
    KelMouse_SpeedX = 1.0f;
    TurnAfter(0.2); // five steps due
    EXPECT_EQ(fake::CallsStartingWith("KelWarp_Recalage").size(), 2u);
    EXPECT_EQ(KelNav_Recalage, 0);
    EXPECT_EQ(KelNav_RecalageDone, 1);
    EXPECT_EQ(KelNav_ChangeNow, 1); // the view change comes at the end of this frame
    EXPECT_EQ(KelMouse_SpeedX, 1.0f);
    EXPECT_TRUE(fake::CallsStartingWith("z3d_cherche_zone").empty());
}

TEST_F(InputTest, SwayTurnsTheViewAndWidensTheFieldOfView) {
    KelMouse_SwayOn = 1;
    KelMouse_SwayAmplitude = 1000.0f;
    TurnAfter(0.04);
    EXPECT_FLOAT_EQ(KelMouse_SwayAmplitude, 950.0f);
    EXPECT_FLOAT_EQ(KelMouse_SwayPhase, 0.08f);
    EXPECT_EQ(fake::peers.calls.front(), "KelWarp_SetFocale(130)");
    const float s = std::sin(0.08f);
    EXPECT_FLOAT_EQ(fake::peers.pitch, -(s * (950.0f * 0.0001f) * 0.01683f + s * 0.00017f));
}

TEST_F(InputTest, SwayGoesOnWhileTheViewReAligns) {
    KelNav_Recalage = 1;
    fake::peers.recalage = {1, 1};
    KelMouse_SwayOn = 1;
    KelMouse_SwayAmplitude = 1000.0f;
    KelMouse_SpeedX = 1.0f;
    TurnAfter(0.08); // two steps, the re-alignment still running
    EXPECT_FLOAT_EQ(KelMouse_SwayAmplitude, 1000.0f * 0.95f * 0.95f);
    EXPECT_FLOAT_EQ(KelMouse_SwayPhase, 0.16f);
    EXPECT_EQ(fake::CallsStartingWith("KelWarp_SetFocale(130)").size(), 2u);
    EXPECT_TRUE(fake::CallsStartingWith("KelWarp_SetFocale(76)").empty());
    EXPECT_EQ(KelMouse_SpeedX, 1.0f); // no turning by the mouse

    KelMouse_SwayOn = 0;
    fake::peers.calls.clear();
    fake::peers.recalage = {1};
    TurnAfter(0.04);
    EXPECT_EQ(fake::CallsStartingWith("KelWarp_SetFocale(76)").size(), 2u);
}

TEST_F(InputTest, AltReturnTogglesFullScreenAndF1F2NeedTheLog) {
    PressKey(28);
    EXPECT_TRUE(fake::peers.calls.empty());
    DXKeyState[DXKeyCodes[122]] = 1;
    PressKey(28);
    EXPECT_TRUE(fake::peers.full_screen);
    PressKey(28);
    EXPECT_FALSE(fake::peers.full_screen);
    PressKey(59);
    PressKey(60);
    EXPECT_EQ(KelDebug_InfoOn, 0);
    EXPECT_EQ(KelDebug_SpwOutlineOn, 0);
    KelDebug_LogOn = 1;
    PressKey(59);
    PressKey(60);
    EXPECT_NE(KelDebug_InfoOn, 0);
    EXPECT_NE(KelDebug_SpwOutlineOn, 0);
}

TEST_F(InputTest, EscapeInTheWarpViewOpensTheGameMenu) {
    KelWarp_WaitState = {4, 2, 12, 1};
    fake::peers.heading = 0.5f;
    fake::peers.pitch = -0.25f;
    PressKey(1);
    EXPECT_EQ(fake::peers.calls,
              (std::vector<std::string>{"KelSound_StopAllSfx", "KelDial_ClearSubtitle",
                                        "KelDial_StopAllVoices", "KelInterfaceJeu_SetCurseur(interface,40)",
                                        "KelMain_SetLoop(6)", "Menu_ReloadSpr", "KelWarp_SaveOrientation",
                                        "KelDisplay_CopyScreen", "KelSound_StopAllSfx"}));
    EXPECT_EQ(Menu_CurrentPage, 1);
    EXPECT_EQ(KelMain_MenuReturnMode, 3);
    EXPECT_EQ(Menu_EscapeHeading, 0.5f);
    EXPECT_EQ(Menu_EscapePitch, -0.25f);
    EXPECT_EQ(KelWarp_WaitState.owner, -1);
    EXPECT_EQ(KelWarp_WaitState.anim, -1);
    EXPECT_EQ(KelWarp_WaitState.flag, -1);
    EXPECT_EQ(KelWarp_WaitState.recalage, 0);
}

TEST_F(InputTest, EscapeInTestModeReturnsToTheStartPage) {
    KelMain_TestMode = 1;
    PressKey(1);
    EXPECT_EQ(Menu_CurrentPage, 0);
    EXPECT_EQ(KelMain_TestMode, 0);
    EXPECT_EQ(fake::peers.loop, KelMain_loop_MENU);
    EXPECT_EQ(fake::CallsStartingWith("Menu_ReloadSpr").size(), 1u);
}

TEST_F(InputTest, ASwallowedEscapeDoesNothing) {
    KelKeyboard_SkipEscape = 1;
    PressKey(1);
    EXPECT_EQ(KelKeyboard_SkipEscape, 0);
    EXPECT_TRUE(fake::peers.calls.empty());
    EXPECT_EQ(fake::peers.loop, KelMain_loop_WARP);
}

TEST_F(InputTest, EscapeDuringACinematic) {
    fake::peers.loop = KelMain_loop_HNM;
    KelHnm_Starting = 1;
    KelKeyboard_Escape();
    EXPECT_EQ(fake::peers.calls, (std::vector<std::string>{"KelHnm_StopIfPlaying", "KelSound_StopAllSfx",
                                                           "KelDial_ClearSubtitle", "KelHnm_Stop"}));
    EXPECT_TRUE(fake::Logged("Echap quand ciné initialisée mais jamais continuée"));

    fake::peers.calls.clear();
    KelHnm_Starting = 0;
    KelKeyboard_SkipEscape = 1;
    KelKeyboard_Escape();
    EXPECT_EQ(fake::peers.calls,
              (std::vector<std::string>{"KelDial_ClearSubtitle", "Interp_CloseInterrupt(0)"}));
    EXPECT_EQ(KelKeyboard_SkipEscape, 0);

    fake::peers.calls.clear();
    KelKeyboard_Escape();
    EXPECT_EQ(fake::peers.calls,
              (std::vector<std::string>{"KelDial_ClearSubtitle", "KelInterfaceJeu_SetCurseur(interface,40)",
                                        "Interp_SetInterrupt(1)", "KelHnm_Stop", "KelDisplay_CopyScreen",
                                        "KelMain_SetLoop(6)", "Menu_ReloadSpr"}));
    EXPECT_EQ(Menu_CurrentPage, 1);
    EXPECT_EQ(KelMain_MenuReturnMode, 3);
}

TEST_F(InputTest, EscapeInOtherModes) {
    fake::peers.loop = KelMain_loop_DIAL;
    KelKeyboard_Escape();
    EXPECT_EQ(KelMouse_LeftClick, 1);
    EXPECT_TRUE(fake::peers.calls.empty());

    fake::peers.loop = KelMain_loop_MENU;
    KelKeyboard_Escape(); // start page, no game yet
    EXPECT_EQ(Menu_CurrentPage, 1);
    EXPECT_EQ(KelMain_MenuReturnMode, 6);
    EXPECT_EQ(fake::peers.calls,
              (std::vector<std::string>{"ClearClicked", "Menu_ClearClic", "FindElement(BT_LOAD)",
                                        "FindElement(BT_SAVE)", "FindElement(BT_BACK)"}));
    Menu_CurrentPage = 9;
    KelKeyboard_Escape();
    EXPECT_EQ(fake::peers.calls.back(), "Menu_Quit");

    fake::peers.calls.clear();
    fake::peers.loop = KelMain_loop_LICORNE;
    KelKeyboard_Escape();
    EXPECT_EQ(fake::peers.calls,
              (std::vector<std::string>{"KelLicorne_Close", "RunOneCommand((Flag147=0),0)",
                                        "RunOneCommand((Flag149=0),0)", "RunOneCommand((Flag146=0),0)",
                                        "RunOneCommand((Flag148=0),0)",
                                        "RunOneCommand((SacADos=BAG_BOULE_LAITEUSE),0)",
                                        "RunOneCommand((HideObjet=BAG_BOULE_LAITEUSEPOSEE),0)"}));

    fake::peers.calls.clear();
    fake::peers.loop = KelMain_loop_INVENTAIRE;
    KelKeyboard_Escape();
    EXPECT_EQ(fake::peers.calls.back(), "KelInterfaceJeu_CloseInventaire");
    EXPECT_EQ(Menu_CurrentPage, 1);

    fake::peers.calls.clear();
    for (std::int32_t mode : {10, 12, 14, 15, 2, 8, 9, 13, 17, 18}) {
        fake::peers.loop = mode;
        KelKeyboard_Escape();
    }
    EXPECT_EQ(fake::peers.calls, (std::vector<std::string>{"KelCarteTour_Close", "KelGBoy_Close",
                                                           "KelEcrin_Stop", "KelCraneBagdad_Stop"}));

    fake::peers.loop = KelMain_loop_INTRO;
    KelKeyboard_Escape();
    EXPECT_EQ(fake::peers.loop, KelMain_loop_MENU);
    EXPECT_EQ(fake::CallsStartingWith("KelHnm_StopIfPlaying").size(), 1u);
}

} // namespace
