// The keyboard and mouse handlers and the warp view's turning, on a manual clock, in the window
// of the display service with the warp camera, the in-game interface and the menus of the game.
#include "game/kernel/kernel_testing.h"
#include "table_fixture.h"

#include "framework/keytables.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/input.h"
#include "game/kernel/main.h"
#include "game/movie/cinema.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/menu.h"
#include "game/warp/camera.h"
#include "game/warp/z3d.h"
#include "platform/ddraw_testing.h"

#include <cmath>
#include <cstring>

namespace {

// Single-precision pi, used to turn the degree limits into radians.
constexpr float Pi = 3.1415927f;
// For example, 70 degrees is about 1.2217 radians.
constexpr float DegToRad = Pi / 180.0f;

// Runs the real keyboard and mouse handlers against the manual clock, the debug record and the
// name tables that SpwTableTest provides.
class InputTest : public SpwTableTest {
protected:
    // Opens a 640 by 480 window and gives the warp the same projection. The field of view is set
    // to 76, the value the warp is expected to restore later. The test then starts in the warp
    // loop with no zone, re-alignment or cinematic pending.
    void SetUp() override {
        SpwTableTest::SetUp();
        platform::ResetDirectDrawStandIn();
        KelConfig_ScreenWidth = 640;
        KelConfig_ScreenHeight = 480;
        KelConfig_FullScreen = 0;
        KelDisplay_MainInit();
        KelWarp_SetProjection(640, 480);
        KelWarp_ResetCamera();
        KelWarp_SetFocale(76.0f);
        KelWarp_UnlockRotation();
        KelInput_Reset();
        KelMain_SetLoop(KelMain_loop_WARP);
        KelMain_MenuReturnMode = 1;
        Menu_CurrentPage = 0;
        KelNav_Recalage = 0;
        KelNav_RecalageDone = 0;
        KelNav_ChangeNow = 0;
        KelNav_ZoneList = nullptr;
        KelNav_CentreZone = nullptr;
        KelConfig_InvertMouseY = 0;
        KelDebug_InfoOn = 0;
        KelDebug_SpwOutlineOn = 0;
        KelHnm_Starting = 0;
        KelHnm_UseStream = 0;
        std::memset(DXKeyState, 0, sizeof DXKeyState);
        DXMouseButtons = {0, 0};
        DXMousePointer = {false, 0, 0};
        debug.Clear();
    }
    // Closes an inventory a test left open before the input is reset. The display is closed before
    // the base fixture tears down.
    void TearDown() override {
        std::memset(DXKeyState, 0, sizeof DXKeyState);
        DXMousePointer = {false, 0, 0};
        if (KelInterfaceJeu_IsInventaireOpen()) KelInterfaceJeu_CloseInventaire();
        KelInput_Reset();
        KelDisplay_MainClose();
        platform::ResetDirectDrawStandIn();
        SpwTableTest::TearDown();
    }

    // Uses a DXKeyCodes index, such as 1 for Escape and 28 for Return as the tests below use them,
    // and delivers it as the last key pressed.
    static void PressKey(std::uint32_t p_Index) {
        DXLastKey = DXKeyCodes[p_Index];
        KelKeyboard_OnKeyDown(nullptr);
    }
    static void Move(std::int32_t p_Dx, std::int32_t p_Dy) {
        // A relative motion with no wheel change; whether an absolute pointer overrides it is set
        // separately in DXMousePointer.
        DXMouseDelta = {p_Dx, p_Dy, 0};
        KelMouse_OnMove(nullptr);
    }
    static void Press(std::uint32_t p_Button) {
        // Button 1 is the left button and 2 the right, as the tests below use them.
        DXMouseButtonChanged = p_Button;
        KelMouse_OnButtonDown(nullptr);
    }
    static void Release(std::uint32_t p_Previous) {
        // p_Previous holds the buttons that were down before the release, so 3 means both were
        // down.
        DXMouseButtons = {0, p_Previous};
        KelMouse_OnButtonUp(nullptr);
    }
    // Restarts the turning clock and runs the turning after p_Seconds.
    void TurnAfter(double p_Seconds) {
        // Restarting first makes exactly p_Seconds of turning due. The tests treat one step as
        // 0.04 seconds, so 0.2 seconds is five steps.
        KelMouse_RestartTurnClock();
        clock.Advance(p_Seconds);
        KelMouse_RotateWarpView();
    }
    // The camera's heading and pitch (radians).
    static float Heading() {
        float heading = 0.0f, pitch = 0.0f;
        KelWarp_GetAngles(heading, pitch);
        return heading;
    }
    static float Pitch() {
        float heading = 0.0f, pitch = 0.0f;
        KelWarp_GetAngles(heading, pitch);
        return pitch;
    }
    // Turns the camera to a heading and pitch (radians); turning by a takes a from the angle.
    static void Look(float p_Heading, float p_Pitch) {
        // Starts from the reset camera and turns by the difference, because turning by a subtracts
        // a. For example, from heading 0 a target of 0.5 gives TurnX(-0.5), which lands on 0.5. An
        // ASSERT failure here returns from this helper only; gtest still records it as a failure.
        KelWarp_ResetCamera();
        KelWarp_TurnX(Heading() - p_Heading);
        KelWarp_TurnY(Pitch() - p_Pitch);
        ASSERT_NEAR(Heading(), p_Heading, 1e-4f);
        ASSERT_NEAR(Pitch(), p_Pitch, 1e-4f);
    }
    // The menus' cursor was asked for: sprite 40 of the in-game interface's bank (none opened
    // here, so the interface refuses it and says so).
    bool MenuCursorAsked() const {
        return debug.Contains("KelInterfaceJeu_SetCurseur() : sprite curseur invalide (" +
                              std::string(KelInterfaceJeu_GetBankName().c_str()) + ",40)");
    }

    // A click zone that holds every direction (one point: every test of its edge gives 0), after
    // one that holds none: the pick of the centre zone finds the second.
    wam_point_zclic m_Point{};
    wam_zclic m_Everywhere{};
    wam_zclic m_Nowhere{};
    void UseZones() {
        // Rebuilds the zones for each test. m_Nowhere comes first and links to m_Everywhere, so
        // picking a zone tests both in that order.
        m_Point = {};
        m_Point.z = 1.0f;
        m_Everywhere = {};
        m_Everywhere.points = &m_Point;
        m_Nowhere = {};
        m_Nowhere.next = &m_Everywhere;
        KelNav_ZoneList = &m_Nowhere;
        KelNav_CentreZone = nullptr;
    }
};

TEST_F(InputTest, DoubleClickNeedsLessThanAFifthOfASecond) {
    // The first left press is a click and a hold, but not yet a double click.
    Press(1);
    EXPECT_EQ(KelMouse_DoubleClick, 0);
    EXPECT_EQ(KelMouse_LeftClick, 1);
    EXPECT_EQ(KelMouse_LeftHeld, 1);
    clock.Advance(0.15);
    // 0.15 seconds after the previous press is under a fifth of a second, so this press is a
    // double click.
    Press(1);
    EXPECT_EQ(KelMouse_DoubleClick, 1);
    clock.Advance(0.25);
    // 0.25 seconds is over a fifth of a second, so this press is not a double click.
    Press(1);
    EXPECT_EQ(KelMouse_DoubleClick, 0);
}

TEST_F(InputTest, ReleaseOfTheLeftButtonClicksInTheMenusOnly) {
    KelMouse_LeftHeld = 1;
    // In the warp loop, a release only ends the hold; it gives no click.
    Release(1);
    EXPECT_EQ(KelMouse_LeftHeld, 0);
    EXPECT_EQ(KelMouse_LeftClick, 0);
    KelMain_SetLoop(KelMain_loop_MENU);
    KelMouse_LeftHeld = 1;
    // With the right button still down, the release neither ends the hold nor clicks.
    Release(3); // both buttons were down
    EXPECT_EQ(KelMouse_LeftHeld, 1);
    Release(1);
    EXPECT_EQ(KelMouse_LeftClick, 1);
}

TEST_F(InputTest, RightButtonOpensAndClosesTheInventory) {
    Press(2);
    EXPECT_TRUE(KelInterfaceJeu_IsInventaireOpen());
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_INVENTAIRE);
    EXPECT_EQ(KelMouse_RightClick, 0);
    Press(2); // now in mode 7
    EXPECT_FALSE(KelInterfaceJeu_IsInventaireOpen());
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    EXPECT_EQ(KelMouse_RightClick, 0);
    KelInterfaceJeu_OpenChooseSujet();
    ASSERT_EQ(KelMain_GetLoop(), KelMain_loop_CHOOSESUJET);
    Press(2);
    EXPECT_FALSE(KelInterfaceJeu_IsChooseSujetOpen());
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    KelMain_SetLoop(KelMain_loop_CARTE);
    Press(2);
    // In CARTE mode the right press is left as a click for that screen to handle, instead of
    // opening the inventory.
    EXPECT_EQ(KelMouse_RightClick, 1); // left for the screen
    EXPECT_FALSE(KelInterfaceJeu_IsInventaireOpen());
    EXPECT_FALSE(debug.Contains("déjà")) << Errors(); // each close found its page open
}

TEST_F(InputTest, FrozenInputIgnoresPressesButNotMotion) {
    KelMain_InputFrozen = 1;
    Press(1);
    Press(2);
    PressKey(1);
    // While input is frozen, no press reaches the handlers, but motion still moves the cursor.
    EXPECT_EQ(KelMouse_LeftClick + KelMouse_RightClick, 0);
    EXPECT_FALSE(KelInterfaceJeu_IsInventaireOpen());
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    EXPECT_EQ(Menu_CurrentPage, 0);
    Move(10, 0);
    EXPECT_EQ(KelMouse_X, 10);
}

TEST_F(InputTest, CursorIsClampedToTheWorkingSurface) {
    KelMain_SetLoop(KelMain_loop_MENU);
    KelMouse_X = 10;
    Move(-50, 1000);
    // The cursor is clamped to 0 to width-1 and 0 to height-1, so from x 10 a move of -50 gives 0
    // and a move of +1000 in y gives 479.
    EXPECT_EQ(KelMouse_X, 0);
    EXPECT_EQ(KelMouse_Y, 479);
    Move(1000, -2000);
    EXPECT_EQ(KelMouse_X, 639);
    EXPECT_EQ(KelMouse_Y, 0);
    KelMain_TestMode = 1;
    Move(-5, 5);
    // In test mode, motion leaves the cursor where it was.
    EXPECT_EQ(KelMouse_X, 639);
    KelMain_TestMode = 0;
    KelMain_SetLoop(KelMain_loop_WARP);
    KelNav_Recalage = 1; // the view is turning by itself
    Move(-5, 5);
    EXPECT_EQ(KelMouse_X, 639);
    // While the view re-aligns by itself, motion neither moves the cursor nor builds up turning
    // speed.
    EXPECT_EQ(KelMouse_SpeedX, 0.0f);
}

// An absolute pointer (a tablet, a remote desktop, a test driver) puts the cursor where it points,
// clamped; its motion turns the view as a mouse's would; a mouse's motion after it goes on from
// there.
TEST_F(InputTest, AnAbsolutePointerPutsTheCursorWhereItPoints) {
    KelMain_SetLoop(KelMain_loop_MENU);
    KelMouse_X = 10;
    KelMouse_Y = 20;
    DXMousePointer = {true, 300, 200};
    Move(0, 0);
    EXPECT_EQ(KelMouse_X, 300);
    EXPECT_EQ(KelMouse_Y, 200);
    DXMousePointer = {true, 900, -5};
    // The pointer's position wins over the delta, and it is clamped too, so 900 and -5 give 639
    // and 0.
    Move(600, -205);
    EXPECT_EQ(KelMouse_X, 639);
    EXPECT_EQ(KelMouse_Y, 0);
    DXMousePointer = {false, 0, 0};
    Move(-39, 7);
    // Relative motion goes on from the clamped pointer position: 639 - 39 is 600, and 0 + 7 is 7.
    EXPECT_EQ(KelMouse_X, 600);
    EXPECT_EQ(KelMouse_Y, 7);

    KelMain_SetLoop(KelMain_loop_WARP);
    DXMousePointer = {true, 420, 240};
    Move(100, 0);
    EXPECT_FLOAT_EQ(KelMouse_SpeedX, 0.05f) << "the pointer's motion turns the view";
}

TEST_F(InputTest, WarpMotionBecomesTurningSpeedDampedEachStep) {
    UseZones();
    Move(100, 0);
    // 100 pixels give a speed of 0.05, that is 0.0005 per pixel. The growth of 100 * 20 = 2000 is
    // capped at 1000, which gives the amplitude of 1000 below.
    EXPECT_FLOAT_EQ(KelMouse_SpeedX, 0.05f);
    EXPECT_EQ(KelNav_CentreZone, &m_Everywhere) << "the zone under the screen's centre is picked";
    EXPECT_FLOAT_EQ(KelMouse_SwayAmplitude, 1000.0f);
    const float heading = Heading();
    TurnAfter(0.04); // one step
    // One step damps the speed by 0.8, from 0.05 to 0.04, then turns by the damped speed. The
    // heading therefore drops by 0.04.
    EXPECT_FLOAT_EQ(KelMouse_SpeedX, 0.04f);
    EXPECT_NEAR(Heading() - heading, -0.04f, 1e-4f);
}

TEST_F(InputTest, VerticalMotionFollowsInvertMouseY) {
    Move(0, 100); // down
    // Downward motion gives negative speed unless the axis is inverted.
    EXPECT_FLOAT_EQ(KelMouse_SpeedY, -0.05f);
    KelConfig_InvertMouseY = 1;
    Move(0, 100);
    // With the axis inverted, the same motion adds +0.05, which cancels the -0.05 already built
    // up, because the speeds add up across moves.
    EXPECT_FLOAT_EQ(KelMouse_SpeedY, 0.0f);
    Move(0, 100);
    EXPECT_FLOAT_EQ(KelMouse_SpeedY, 0.05f);
}

TEST_F(InputTest, SwayAmplitudeGrowsByAtMostAThousandUpToTenThousand) {
    Move(20, 0);
    // 20 pixels at 20 per pixel give 400, which is under the cap of 1000 per move.
    EXPECT_FLOAT_EQ(KelMouse_SwayAmplitude, 400.0f);
    for (int i = 0; i < 20; ++i)
        Move(100000, 0);
    // Twenty large moves each add the capped 1000 until the amplitude stops at 10000.
    EXPECT_FLOAT_EQ(KelMouse_SwayAmplitude, 10000.0f);
    KelMain_SetLoop(KelMain_loop_MENU);
    KelMouse_SwayAmplitude = 0.0f;
    Move(30, 0);
    // Outside the warp view, motion does not grow the amplitude.
    EXPECT_FLOAT_EQ(KelMouse_SwayAmplitude, 0.0f);
}

TEST_F(InputTest, PitchIsHeldAtTheLimitAndFreeWithMinusOne) {
    Look(0.0f, 69.0f * DegToRad);
    KelMouse_SpeedY = -0.1f;
    // The speed is damped from -0.1 to -0.08, and the pitch would rise by 0.08 rad, to about 73.6
    // degrees. That is past the limit of 70, so the pitch is held at 70 and the speed is zeroed.
    TurnAfter(0.04);
    EXPECT_NEAR(Pitch(), 70.0f * DegToRad, 1e-4f);
    EXPECT_EQ(KelMouse_SpeedY, 0.0f);
    Look(0.0f, -69.0f * DegToRad);
    KelMouse_SpeedY = 0.1f;
    TurnAfter(0.04);
    EXPECT_NEAR(Pitch(), -70.0f * DegToRad, 1e-4f);

    Interp_Var("LIMITEANGLEWARPY") = -1;
    Look(0.0f, 69.0f * DegToRad);
    KelMouse_SpeedY = -0.1f;
    TurnAfter(0.04);
    // With the limit at -1, the same step passes freely and keeps its damped speed.
    EXPECT_NEAR(Pitch(), 69.0f * DegToRad + 0.08f, 1e-4f);
    EXPECT_FLOAT_EQ(KelMouse_SpeedY, -0.08f);
}

TEST_F(InputTest, HeadingLimitWorksTheSameWay) {
    Interp_Var("LIMITEANGLEWARPX") = 30;
    Look(29.0f * DegToRad, 0.0f);
    KelMouse_SpeedX = -0.1f;
    TurnAfter(0.04);
    EXPECT_NEAR(Heading(), 30.0f * DegToRad, 1e-4f);
    EXPECT_EQ(KelMouse_SpeedX, 0.0f);
}

TEST_F(InputTest, AStallCatchesUpHalfASecondOfSteps) {
    UseZones();
    KelWarp_SetFocale(50.0f);
    KelMouse_SpeedX = 1.0f;
    const float heading = Heading();
    // The two-second stall catches up only half a second: 12 whole steps of 0.04, with half a step
    // left over in KelMouse_TurnTicks.
    TurnAfter(2.0);
    // Twelve steps, each damping the speed and turning by it.
    EXPECT_FLOAT_EQ(KelMouse_SpeedX, std::pow(0.8f, 12));
    float turned = 0.0f;
    for (int step = 1; step <= 12; ++step)
        turned += std::pow(0.8f, step);
    // The total turn, about 3.73 rad, can carry the heading past pi, so the comparison is made
    // modulo a full turn.
    EXPECT_NEAR(std::remainder(Heading() - heading + turned, 2.0f * Pi), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(KelMouse_TurnTicks, 0.5f);
    EXPECT_FLOAT_EQ(KelWarp_Focale, 76.0f) << "each step sets the warp's own field of view";
    EXPECT_EQ(KelNav_CentreZone, &m_Everywhere);
    KelNav_CentreZone = nullptr;
    clock.Advance(0.02); // the half step left and this half make one
    // The 0.02 left over completes the thirteenth step, which picks the centre zone again.
    KelMouse_RotateWarpView();
    EXPECT_FLOAT_EQ(KelMouse_SpeedX, std::pow(0.8f, 13));
    EXPECT_EQ(KelNav_CentreZone, &m_Everywhere);
}

TEST_F(InputTest, NoFieldOfViewChangeInTheDialogue) {
    KelWarp_SetFocale(50.0f);
    KelMain_SetLoop(KelMain_loop_DIAL);
    TurnAfter(0.04);
    EXPECT_FLOAT_EQ(KelWarp_Focale, 50.0f);
}

// A re-alignment a third of a degree long ends on its second step; one of half a turn runs on.
constexpr float ShortTurn = 0.0055f, LongTurn = 1.5f;

TEST_F(InputTest, TheEndOfAReAlignmentEndsTheTurningOfTheFrame) {
    UseZones();
    const float heading = Heading();
    ASSERT_EQ(KelWarp_InitRecalage(heading + ShortTurn, Pitch()), 1);
    KelNav_Recalage = 1;
    KelMouse_SpeedX = 1.0f;
    // Five steps are due, but the re-alignment ends on its second step. The mouse turns nothing,
    // no zone is picked, and the other three ticks stay pending.
    TurnAfter(0.2); // five steps due
    EXPECT_EQ(KelNav_Recalage, 0);
    EXPECT_EQ(KelNav_RecalageDone, 1);
    EXPECT_EQ(KelNav_ChangeNow, 1); // the view change comes at the end of this frame
    EXPECT_EQ(KelMouse_SpeedX, 1.0f);
    EXPECT_NEAR(Heading(), heading + ShortTurn, 1e-4f) << "at the re-alignment's end, not turned by the mouse";
    EXPECT_EQ(KelNav_CentreZone, nullptr);
    EXPECT_FLOAT_EQ(KelMouse_TurnTicks, 3.0f) << "the steps after the end wait";
}

TEST_F(InputTest, SwayTurnsTheViewAndWidensTheFieldOfView) {
    KelMouse_SwayOn = 1;
    KelMouse_SwayAmplitude = 1000.0f;
    TurnAfter(0.04);
    // Each step multiplies the amplitude by 0.95 and adds 0.08 to the phase. The field of view
    // becomes sin(phase) * amplitude * 0.0015 + 130, and the pitch sways by the amount checked
    // below.
    EXPECT_FLOAT_EQ(KelMouse_SwayAmplitude, 950.0f);
    EXPECT_FLOAT_EQ(KelMouse_SwayPhase, 0.08f);
    const float s = std::sin(0.08f);
    EXPECT_FLOAT_EQ(KelWarp_Focale, s * 950.0f * 0.0015f + 130.0f);
    EXPECT_NEAR(Pitch(), -(s * (950.0f * 0.0001f) * 0.01683f + s * 0.00017f), 1e-5f);
}

TEST_F(InputTest, SwayGoesOnWhileTheViewReAligns) {
    ASSERT_EQ(KelWarp_InitRecalage(Heading() + LongTurn, Pitch()), 1);
    KelNav_Recalage = 1;
    KelMouse_SwayOn = 1;
    KelMouse_SwayAmplitude = 1000.0f;
    KelMouse_SpeedX = 1.0f;
    // Over two steps of the long re-alignment, the sway keeps decaying and sets the field of view,
    // while the mouse speed is left untouched.
    TurnAfter(0.08); // two steps, the re-alignment still running
    EXPECT_EQ(KelNav_Recalage, 1);
    EXPECT_FLOAT_EQ(KelMouse_SwayAmplitude, 1000.0f * 0.95f * 0.95f);
    EXPECT_FLOAT_EQ(KelMouse_SwayPhase, 0.16f);
    EXPECT_FLOAT_EQ(KelWarp_Focale, std::sin(0.16f) * 1000.0f * 0.95f * 0.95f * 0.0015f + 130.0f)
        << "the sway's field of view, not the warp's";
    EXPECT_EQ(KelMouse_SpeedX, 1.0f); // no turning by the mouse

    KelMouse_SwayOn = 0;
    TurnAfter(0.04);
    EXPECT_EQ(KelNav_Recalage, 1);
    // Once the sway is off, the next step restores the warp's own field of view of 76, even while
    // the re-alignment runs.
    EXPECT_FLOAT_EQ(KelWarp_Focale, 76.0f);
}

// Alt+Enter comes from the window's key message (KelKeyboard_OnSwitchScreen), held input or
// not; the keyboard's record of Return with Alt held switches nothing more, or each press would
// switch twice.
TEST_F(InputTest, AltReturnTogglesFullScreenEvenWithInputFrozenAndF1F2NeedTheLog) {
    ASSERT_FALSE(KelDisplay_IsFullScreen());
    PressKey(28);
    EXPECT_FALSE(KelDisplay_IsFullScreen());
    // Index 122 marks Alt as held in the key state.
    DXKeyState[DXKeyCodes[122]] = 1;
    PressKey(28);
    EXPECT_FALSE(KelDisplay_IsFullScreen()) << "the keyboard's record";
    DXKeyState[DXKeyCodes[122]] = 0;
    for (const int frozen : {0, 1}) {
        SCOPED_TRACE(frozen ? "input frozen" : "input free");
        KelMain_InputFrozen = static_cast<std::uint8_t>(frozen);
        KelKeyboard_OnSwitchScreen(nullptr);
        EXPECT_TRUE(KelDisplay_IsFullScreen());
        KelKeyboard_OnSwitchScreen(nullptr);
        EXPECT_FALSE(KelDisplay_IsFullScreen());
    }
    KelMain_InputFrozen = 0;
    KelDebug_LogOn = 0;
    // The F1 and F2 toggles act only while the log is on.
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
    // The pending wait is to be dropped by Escape; the four values are owner, anim, flag and
    // recalage.
    KelWarp_WaitState = {4, 2, 12, 1};
    Look(0.5f, -0.25f);
    const CQuaternion orientation = KelWarp_GetCamera().Transform().GetRotation(CTransform::Root);
    PressKey(1);
    EXPECT_TRUE(MenuCursorAsked());
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_MENU);
    EXPECT_EQ(Menu_CurrentPage, 1);
    EXPECT_EQ(KelMain_MenuReturnMode, 3);
    EXPECT_NEAR(Menu_EscapeHeading, 0.5f, 1e-4f);
    EXPECT_NEAR(Menu_EscapePitch, -0.25f, 1e-4f);
    const CQuaternion saved = KelWarp_GetOrientation();
    EXPECT_FLOAT_EQ(saved.x, orientation.x);
    EXPECT_FLOAT_EQ(saved.y, orientation.y);
    EXPECT_FLOAT_EQ(saved.z, orientation.z);
    EXPECT_FLOAT_EQ(saved.w, orientation.w);
    // Escape clears the pending wait to -1, -1, -1 and 0, and saves the heading, pitch and
    // orientation for the menu to return to.
    EXPECT_EQ(KelWarp_WaitState.owner, -1);
    EXPECT_EQ(KelWarp_WaitState.anim, -1);
    EXPECT_EQ(KelWarp_WaitState.flag, -1);
    EXPECT_EQ(KelWarp_WaitState.recalage, 0);
}

TEST_F(InputTest, EscapeInTestModeReturnsToTheStartPage) {
    KelMain_TestMode = 1;
    Menu_CurrentPage = 5;
    PressKey(1);
    // Escape in test mode leaves test mode and goes to start page 0 instead of the game menu.
    EXPECT_EQ(Menu_CurrentPage, 0);
    EXPECT_EQ(KelMain_TestMode, 0);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_MENU);
    EXPECT_EQ(KelMain_MenuReturnMode, 3);
    EXPECT_TRUE(MenuCursorAsked());
}

TEST_F(InputTest, ASwallowedEscapeDoesNothing) {
    KelKeyboard_SkipEscape = 1;
    PressKey(1);
    // A swallowed Escape only clears the flag that swallowed it.
    EXPECT_EQ(KelKeyboard_SkipEscape, 0);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    EXPECT_EQ(Menu_CurrentPage, 0);
    EXPECT_FALSE(MenuCursorAsked());
}

TEST_F(InputTest, EscapeDuringACinematic) {
    KelMain_SetLoop(KelMain_loop_HNM);
    KelHnm_Starting = 1;
    // A cinematic that was started but never continued is stopped, and the menu does not open.
    KelKeyboard_Escape();
    EXPECT_TRUE(debug.Contains("Echap quand ciné initialisée mais jamais continuée"));
    EXPECT_EQ(KelHnm_Starting, 0);
    EXPECT_TRUE(debug.Contains("KelHnm_Stop : UTChain désallouée")) << "the cinematic is stopped";
    EXPECT_FALSE(MenuCursorAsked());

    debug.Clear();
    KelMain_SetLoop(KelMain_loop_HNM);
    KelKeyboard_SkipEscape = 1;
    // A swallowed Escape during a cinematic closes its interrupt, and the cinematic keeps playing.
    KelKeyboard_Escape();
    EXPECT_TRUE(debug.Contains("KelHnm_Stop : CloseInterrupt demandé"));
    EXPECT_TRUE(debug.Contains("KelHnm_Stop : Stop effectué avec succès"));
    EXPECT_EQ(KelKeyboard_SkipEscape, 0);
    EXPECT_EQ(Menu_CurrentPage, 0);
    EXPECT_FALSE(MenuCursorAsked());
    EXPECT_FALSE(debug.Contains("UTChain désallouée")) << "the cinematic goes on";

    debug.Clear();
    KelMain_SetLoop(KelMain_loop_HNM);
    KelKeyboard_Escape();
    EXPECT_TRUE(MenuCursorAsked());
    EXPECT_TRUE(debug.Contains("KelHnm_Stop : UTChain désallouée")) << "the cinematic is stopped, then the menu shows";
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_MENU);
    EXPECT_EQ(Menu_CurrentPage, 1);
    EXPECT_EQ(KelMain_MenuReturnMode, 3);
}

TEST_F(InputTest, EscapeInOtherModes) {
    KelMain_SetLoop(KelMain_loop_DIAL);
    KelKeyboard_Escape();
    // In the dialogue, Escape becomes a left click and the loop stays as it was.
    EXPECT_EQ(KelMouse_LeftClick, 1);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_DIAL);

    // Start page, no game yet: the game menu without load, save and back.
    KelMain_SetLoop(KelMain_loop_MENU);
    Menu_PagePrinc.elements.resize(4);
    const char* const names[] = {"BT_LOAD", "BT_SAVE", "BT_BACK", "BT_QUIT"};
    for (int i = 0; i < 4; ++i) {
        Menu_PagePrinc.elements[i].nomref = names[i];
        Menu_PagePrinc.elements[i].selectable = Menu_PagePrinc.elements[i].clickable = true;
    }
    KelMouse_LeftHeld = 1;
    // With no game started, Escape opens the game menu with a return mode of 6 and turns off load,
    // save and back; quit stays available.
    KelKeyboard_Escape();
    EXPECT_EQ(Menu_CurrentPage, 1);
    EXPECT_EQ(KelMain_MenuReturnMode, 6);
    EXPECT_EQ(KelMouse_LeftClick + KelMouse_LeftHeld, 0) << "the clicks are cleared";
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Menu_PagePrinc.elements[i].selectable) << names[i];
        EXPECT_FALSE(Menu_PagePrinc.elements[i].clickable) << names[i];
    }
    EXPECT_TRUE(Menu_PagePrinc.elements[3].selectable);
    Menu_PagePrinc.elements.clear();
    Menu_CurrentPage = 9;
    // EXPECT_EXIT runs this in a child process, which must exit with code 0.
    EXPECT_EXIT(KelKeyboard_Escape(), testing::ExitedWithCode(0), "") << "the quit page quits";

    debug.Clear();
    KelMain_SetLoop(KelMain_loop_LICORNE);
    KelKeyboard_Escape();
    // In LICORNE mode, Escape runs these commands in this order. They put the object back in the
    // bag and hide its placed copy, so its animation state is 0.
    EXPECT_EQ(CommandsRun(), (std::vector<std::string>{"(Flag147=0)", "(Flag149=0)", "(Flag146=0)", "(Flag148=0)",
                                                       "(SacADos=BAG_BOULE_LAITEUSE)",
                                                       "(HideObjet=BAG_BOULE_LAITEUSEPOSEE)"}));
    EXPECT_EQ(KelAnim_GetState(Id(1, "BAG_BOULE_LAITEUSEPOSEE"), KelAnim_Objet), 0);

    KelMain_SetLoop(KelMain_loop_WARP);
    KelInterfaceJeu_OpenInventaire();
    ASSERT_EQ(KelMain_GetLoop(), KelMain_loop_INVENTAIRE);
    debug.Clear();
    // From the inventory, Escape closes it and then opens the game menu.
    KelKeyboard_Escape();
    EXPECT_FALSE(KelInterfaceJeu_IsInventaireOpen());
    EXPECT_EQ(Menu_CurrentPage, 1);
    EXPECT_EQ(KelMain_MenuReturnMode, 3);
    EXPECT_TRUE(MenuCursorAsked());

    // The overlays (tower map, handheld console, jewel case, skull) close themselves; the other modes
    // ignore Escape. Neither opens the menu.
    for (std::int32_t mode : {10, 12, 14, 15, 2, 8, 9, 13, 17, 18}) {
        SCOPED_TRACE(mode);
        KelMain_SetLoop(mode);
        Menu_CurrentPage = 0;
        debug.Clear();
        KelKeyboard_Escape();
        // Modes 10 to 15 in this list are the overlays, which may leave their mode as they close.
        // Every other mode must keep its loop unchanged.
        if (mode < 10 || mode > 15) {
            EXPECT_EQ(KelMain_GetLoop(), mode);
        }
        EXPECT_EQ(Menu_CurrentPage, 0);
        EXPECT_FALSE(MenuCursorAsked());
    }

    KelMain_SetLoop(KelMain_loop_INTRO);
    KelKeyboard_Escape();
    // Escape in the intro goes straight to the menu loop.
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_MENU);
}

} // namespace
