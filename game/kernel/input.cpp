// The game's keyboard and mouse handlers and the turning of the warp view.
#include "game/kernel/input.h"
#include "game/kernel/kernel_testing.h"

#include "framework/clock.h"
#include "framework/keytables.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/interp.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/save.h"
#include "game/movie/cinema.h"
#include "game/sound/sound.h"
#include "platform/window.h"
#include "game/puzzles/overlays.h"
#include "game/scene3d/dial.h"
#include "game/ui/ui.h"
#include "game/warp/warp.h"

#include <algorithm>
#include <cmath>

// Written by the move handler, and kept inside the working surface by Clamp;
// KelMouse_ResetPosition centres it and KelInput_Reset sets it to zero.
std::int32_t KelMouse_X = 0;
std::int32_t KelMouse_Y = 0;
std::uint8_t KelMouse_LeftClick = 0;
std::uint8_t KelMouse_RightClick = 0;
std::uint8_t KelMouse_LeftHeld = 0;
std::uint8_t KelMouse_DoubleClick = 0;
float KelMouse_SpeedX = 0.0f;
float KelMouse_SpeedY = 0.0f;
// Carries the fraction of a turning step from one KelMouse_RotateWarpView call to the next, so a
// short frame adds to it and no time is lost.
float KelMouse_TurnTicks = 0.0f;
std::uint8_t KelMouse_SwayOn = 0;
float KelMouse_SwayAmplitude = 0.0f;
float KelMouse_SwayPhase = 0.0f;
std::uint8_t KelKeyboard_SkipEscape = 0;
std::uint8_t KelMain_TestMode = 0;
std::uint8_t KelMain_InputFrozen = 0;

namespace {

// Key indices of the framework's key tables.
constexpr std::uint32_t KeyEscape = 1;
constexpr std::uint32_t KeyF1 = 59;
constexpr std::uint32_t KeyF2 = 60;

// Values compared with DXMouseButtonChanged on a press and with DXMouseButtons.previous on a
// release.
constexpr std::uint32_t ButtonLeft = 1;
constexpr std::uint32_t ButtonRight = 2;

// In seconds: the longest gap between two left presses that still counts as a double click.
constexpr double DoubleClickTime = 0.2;
// Together with MaxTurnBacklog, this bounds a single call: 0.5 s gives 12.5 ticks, and with less
// than one tick carried over, at most 13 steps run.
constexpr float TurnStepsPerSecond = 25.0f;
constexpr double MaxTurnBacklog = 0.5;
// Each step multiplies the turning speed by this factor before applying it, so after one second
// (25 steps) a speed is about 0.0038 of what it was.
constexpr float Damping = 0.8f;
// The focal length set when there is no sway; Sway instead swings the focal length around 130.
constexpr float WarpFocale = 76.0f;
constexpr std::int32_t DefaultCursor = 40;
constexpr float Pi = 3.1415927f;

// The accumulated fields are only ever reset to zero here; each is added to the time elapsed since
// its start.
struct InputClocks {
    // The turning steps: start, accumulated time and the total at the previous call.
    double turn_start = 0.0;
    double turn_accumulated = 0.0;
    double turn_previous = 0.0;
    // The previous left press.
    double click_start = 0.0;
    double click_accumulated = 0.0;
};
InputClocks Clocks;

void SetMenuCursor() {
    KelInterfaceJeu_SetCurseur(KelInterfaceJeu_GetBankName(), DefaultCursor);
}

// The cursor and the mode of the menus.
void EnterMenuMode() {
    SetMenuCursor();
    KelMain_SetLoop(KelMain_loop_MENU);
    KelMain_MenuReturnMode = KelMain_loop_WARP;
}

// Clears the skip flag so the next Escape press reaches the menu instead of being swallowed.
void OpenMenu(std::int32_t p_Page) {
    EnterMenuMode();
    Menu_ReloadSpr();
    Menu_CurrentPage = p_Page;
    KelKeyboard_SkipEscape = 0;
}

void StopSounds() {
    KelSound_StopAllSfx();
    KelDial_ClearSubtitle();
    KelDial_StopAllVoices();
}

// In test mode the game goes to the start page (page 0) without saving the orientation or copying
// the screen; otherwise it goes to page 1 over a copy of the current screen.
void EscapeWarp() {
    KelWarp_WaitState = KelWarp_Waits{};
    if (KelMain_TestMode) {
        KelMain_TestMode = 0;
        StopSounds();
        OpenMenu(0);
        return;
    }
    StopSounds();
    EnterMenuMode();
    Menu_ReloadSpr();
    KelWarp_SaveOrientation();
    KelDisplay_CopyScreen();
    Menu_CurrentPage = 1;
    KelKeyboard_SkipEscape = 0;
    KelSound_StopAllSfx();
}

// There are three cases. A movie that started but never went on is stopped. If the cinematics loop
// already acted on Escape, this press only closes the script interrupt. Otherwise the movie is
// stopped and the menu opens.
void EscapeCinema() {
    if (KelHnm_Starting) {
        KelDebug_Log("Echap quand ciné initialisée mais jamais continuée");
        // With a streamed movie, only KelHnm_Stop runs; the playing stop, the sound stop and the
        // subtitle clear are skipped.
        if (KelHnm_UseStream == 0) {
            KelHnm_StopIfPlaying();
            KelSound_StopAllSfx();
            KelDial_ClearSubtitle();
        }
        KelHnm_Stop();
        return;
    }
    if (KelKeyboard_SkipEscape) {
        KelDial_ClearSubtitle();
        KelDebug_Log("KelHnm_Stop : CloseInterrupt demandé");
        Interp_CloseInterrupt(false);
        KelDebug_Log("KelHnm_Stop : Stop effectué avec succès");
        KelKeyboard_SkipEscape = 0;
        return;
    }
    // Read before it is cleared, because it later decides both whether the screen is copied and
    // which page opens (0 in test mode, 1 otherwise).
    const bool test = KelMain_TestMode != 0;
    KelMain_TestMode = 0;
    KelDial_ClearSubtitle();
    SetMenuCursor();
    Interp_SetInterrupt(1);
    KelHnm_Stop();
    if (!test) KelDisplay_CopyScreen();
    KelMain_SetLoop(KelMain_loop_MENU);
    KelMain_MenuReturnMode = KelMain_loop_WARP;
    Menu_ReloadSpr();
    Menu_CurrentPage = test ? 0 : 1;
}

void EscapeDialogue() {
    if (!KelMain_TestMode) {
        KelMouse_LeftClick = 1; // Escape acts as a click in the dialogue
        return;
    }
    KelMain_TestMode = 0;
    KelDial_ClearSubtitle();
    KelDial_StopAllVoices();
    KelDial_Close();
    KelSound_StopAllSfx();
    OpenMenu(0);
}

// Escape changes nothing on any menu page other than 0 and 9.
void EscapeMenu() {
    if (Menu_CurrentPage == 0 && KelSave_GetGameNumber() == 0) {
        // No game to go back to: the game menu without load, save and back.
        KelMain_MenuReturnMode = KelMain_loop_MENU;
        Menu_CurrentPage = 1;
        Menu_PagePrinc.ClearClicked();
        Menu_ClearClic();
        // A button that the page lacks is skipped; the ones found stay unselectable and
        // unclickable until something else resets them.
        for (const char* name : {"BT_LOAD", "BT_SAVE", "BT_BACK"}) {
            if (CElementInterface* element = Menu_PagePrinc.FindElement(name)) {
                element->selectable = false;
                element->clickable = false;
            }
        }
    } else if (Menu_CurrentPage == 9) {
        Menu_Quit();
    }
}

// The menu mode is entered before the inventory is closed.
void EscapeInventory() {
    KelDial_ClearSubtitle();
    SetMenuCursor();
    KelMain_SetLoop(KelMain_loop_MENU);
    KelMain_MenuReturnMode = KelMain_loop_WARP;
    Menu_ReloadSpr();
    Menu_CurrentPage = 1;
    KelDisplay_CopyScreen();
    KelInterfaceJeu_CloseInventaire();
}

// Each line goes through RunOneCommand without force, so it is queued rather than run at once
// while a script interrupt is busy.
void EscapeUnicornRace() {
    KelLicorne_Close();
    for (const char* command : {"(Flag147=0)", "(Flag149=0)", "(Flag146=0)", "(Flag148=0)",
                                "(SacADos=BAG_BOULE_LAITEUSE)", "(HideObjet=BAG_BOULE_LAITEUSEPOSEE)"})
        RunOneCommand(command, 0);
}

void PickCentreZone() {
    KelNav_CentreZone =
        z3d_cherche_zone(KelNav_ZoneList, KelDisplay_GetScreenWidth() / 2, KelDisplay_GetScreenHeight() / 2);
}

// Keeps p_Value in 0..p_Size-1; with a width of 800, 805 gives 799 and -3 gives 0. A size of 0
// gives 0.
std::int32_t Clamp(std::int32_t p_Value, std::int32_t p_Size) {
    return std::max(0, std::min(p_Value, p_Size - 1));
}

// A limit in whole degrees (-1: free) of an angle: the excess is turned back and the speed
// stopped.
void Limit(const char* p_Variable, float p_Angle, void (*p_Turn)(float), float& p_Speed) {
    // The scenario stores a written limit of 999 as -1, so 999 also means free.
    const std::int32_t degrees = Interp_Var(p_Variable);
    if (degrees == -1) return;
    // For example, 30 degrees gives about 0.5236 rad; a pitch of 0.6 calls p_Turn(0.0764) and
    // zeroes that axis's speed.
    const float limit = static_cast<float>(degrees) * Pi * (1.0f / 180.0f);
    if (p_Angle > limit) {
        p_Turn(p_Angle - limit);
        p_Speed = 0.0f;
    } else if (p_Angle < -limit) {
        p_Turn(p_Angle + limit);
        p_Speed = 0.0f;
    }
}

void Sway() {
    KelMouse_SwayAmplitude *= 0.95f;
    KelMouse_SwayPhase += 0.08f;
    if (KelMouse_SwayPhase > 2.0f * Pi) KelMouse_SwayPhase -= 2.0f * Pi;
    const float s = std::sin(KelMouse_SwayPhase);
    const float c = std::cos(KelMouse_SwayPhase);
    KelWarp_SetFocale(s * KelMouse_SwayAmplitude * 0.0015f + 130.0f);
    KelWarp_TurnY(s * (KelMouse_SwayAmplitude * 0.0001f) * 0.01683f + s * 0.00017f);
    KelWarp_TurnX(c * (KelMouse_SwayAmplitude * 0.0001f) * 0.01683f + c * 0.00017f);
}

// One turning step; false when it ended a camera re-alignment. The sway goes on during a
// re-alignment too.
bool TurnStep() {
    // During a re-alignment the mouse speeds are neither damped nor applied. On the step that ends
    // it, the function returns before Sway runs.
    if (KelNav_Recalage != 0) {
        if (!KelMouse_SwayOn) KelWarp_SetFocale(WarpFocale);
        KelNav_Recalage = KelWarp_Recalage();
        if (KelNav_Recalage == 0) {
            KelNav_RecalageDone = 1;
            KelNav_ChangeNow = 1;
            return false;
        }
    } else {
        KelMouse_SpeedX *= Damping;
        KelMouse_SpeedY *= Damping;
        KelWarp_TurnX(KelMouse_SpeedX);
        KelWarp_TurnY(KelMouse_SpeedY);
        float heading = 0.0f;
        float pitch = 0.0f;
        KelWarp_GetAngles(heading, pitch);
        // Pitch is limited before heading, and each limit zeroes only the speed of its own axis.
        Limit("LIMITEANGLEWARPY", pitch, &KelWarp_TurnY, KelMouse_SpeedY);
        Limit("LIMITEANGLEWARPX", heading, &KelWarp_TurnX, KelMouse_SpeedX);
    }
    if (KelMouse_SwayOn)
        Sway();
    else if (KelMain_GetLoop() != KelMain_loop_DIAL)
        KelWarp_SetFocale(WarpFocale);
    return true;
}

} // namespace

void KelKeyboard_OnKeyDown(CKeyEvent*) {
    if (KelMain_InputFrozen) return;
    // Codes of 256 and above map to 0, which matches no key. F1 and F2 toggle their debug displays
    // only while logging is on.
    const std::uint32_t key = DXLastKey < 256 ? DXKeyFromCode[DXLastKey] : 0;
    if (key == KeyF1 && KelDebug_LogOn) KelDebug_InfoOn = !KelDebug_InfoOn;
    if (key == KeyF2 && KelDebug_LogOn) KelDebug_SpwOutlineOn = !KelDebug_SpwOutlineOn;
    if (key == KeyEscape) {
        if (KelKeyboard_SkipEscape) {
            KelKeyboard_SkipEscape = 0;
            return;
        }
        // The view angles are stored for the menu on every Escape press that is not swallowed,
        // whatever the current mode.
        KelWarp_GetAngles(Menu_EscapeHeading, Menu_EscapePitch);
        KelKeyboard_Escape();
    }
}

void KelKeyboard_OnKeyUp(CKeyEvent*) {}

void KelKeyboard_OnSwitchScreen(CDirectDrawWindow*) {
    KelDisplay_SetFullScreen(!KelDisplay_IsFullScreen());
}

// In a mode not listed, Escape does nothing. The intro goes straight to the menu loop without
// choosing a page.
void KelKeyboard_Escape() {
    switch (KelMain_GetLoop()) {
    case KelMain_loop_INTRO:
        KelHnm_StopIfPlaying();
        KelKeyboard_SkipEscape = 0;
        KelMain_SetLoop(KelMain_loop_MENU);
        break;
    case KelMain_loop_WARP:
        EscapeWarp();
        break;
    case KelMain_loop_HNM:
        EscapeCinema();
        break;
    case KelMain_loop_DIAL:
        EscapeDialogue();
        break;
    case KelMain_loop_MENU:
        EscapeMenu();
        break;
    case KelMain_loop_INVENTAIRE:
        EscapeInventory();
        break;
    case KelMain_loop_CARTETOUR:
        KelCarteTour_Close();
        break;
    case KelMain_loop_LICORNE:
        EscapeUnicornRace();
        break;
    case KelMain_loop_GBOY:
        KelGBoy_Close();
        break;
    case KelMain_loop_ECRIN:
        KelEcrin_Stop();
        break;
    case KelMain_loop_CRANEBAGDAD:
        KelCraneBagdad_Stop();
        break;
    default:
        break;
    }
}

void KelMouse_OnMove(CMouseEvent*) {
    const std::int32_t dx = DXMouseDelta.x;
    const std::int32_t dy = DXMouseDelta.y;
    const bool warp = KelMain_GetLoop() == KelMain_loop_WARP;
    // The cursor and view ignore the mouse in test mode, and in the warp view while a re-alignment
    // runs.
    const bool followsMouse = !(warp && KelNav_Recalage != 0) && !KelMain_TestMode;
    if (followsMouse && DXMousePointer.moved) {
        // An absolute pointer: the cursor goes where it points.
        KelMouse_X = Clamp(DXMousePointer.x, KelDisplay_GetScreenWidth());
        KelMouse_Y = Clamp(DXMousePointer.y, KelDisplay_GetScreenHeight());
    } else if (followsMouse) {
        KelMouse_X = Clamp(KelMouse_X + dx, KelDisplay_GetScreenWidth());
        KelMouse_Y = Clamp(KelMouse_Y + dy, KelDisplay_GetScreenHeight());
    }
    if (warp && followsMouse) {
        // Each pixel of movement adds 1/2000 rad per step; for example, dx = 40 adds 0.02.
        // KelConfig_InvertMouseY flips the sign of the vertical term.
        KelMouse_SpeedX += static_cast<float>(dx) / 2000.0f;
        if (KelConfig_InvertMouseY)
            KelMouse_SpeedY += static_cast<float>(dy) / 2000.0f;
        else
            KelMouse_SpeedY -= static_cast<float>(dy) / 2000.0f;
    }
    // The system cursor goes back to the window centre after every move, whatever the mode.
    KelMouse_CenterCursor();
    if (warp) {
        const float square = static_cast<float>(dx) * static_cast<float>(dx);
        // The amplitude grows even while the view ignores the mouse. It grows by dx squared,
        // capped at 1000 per event and at 10000 in total: dx = 20 adds 400, and dx = 40 adds 1000.
        KelMouse_SwayAmplitude = std::min(KelMouse_SwayAmplitude + std::min(square, 1000.0f), 10000.0f);
        PickCentreZone();
    }
}

void KelMouse_OnButtonDown(CMouseEvent*) {
    if (KelMain_InputFrozen) return;
    if (DXMouseButtonChanged == ButtonLeft) {
        KelBruitages_Dump();
        KelMouse_LeftClick = 1;
        KelMouse_LeftHeld = 1;
        const double now = CWin32Clock::Now();
        // Each press is compared with the one before. Presses at 10.00 s and 10.15 s make the
        // second one double (0.15 < 0.2), and a third press at 10.30 s is double too.
        KelMouse_DoubleClick = now - Clocks.click_start + Clocks.click_accumulated < DoubleClickTime ? 1 : 0;
        Clocks.click_start = now;
        Clocks.click_accumulated = 0.0;
    } else if (DXMouseButtonChanged == ButtonRight) {
        KelMouse_RightClick = 1;
        // When the right press opens or closes a screen here, its flag is cleared at once, so the
        // screens do not act on it again; in other modes it stays set for them.
        const std::int32_t mode = KelMain_GetLoop();
        if (mode == KelMain_loop_WARP && !KelInterfaceJeu_IsInventaireOpen()) {
            KelInterfaceJeu_OpenInventaire();
            KelMouse_RightClick = 0;
        } else if (mode == KelMain_loop_INVENTAIRE) {
            KelInterfaceJeu_CloseInventaire();
            KelMouse_RightClick = 0;
        } else if (mode == KelMain_loop_CHOOSESUJET) {
            KelInterfaceJeu_CloseChooseSujet();
            KelMouse_RightClick = 0;
        }
    }
}

void KelMouse_OnButtonUp(CMouseEvent*) {
    // Unlike the press handlers, this runs while input is frozen, so a held left button can still
    // be released.
    if (DXMouseButtons.previous != ButtonLeft) return;
    KelMouse_LeftHeld = 0;
    if (KelMain_GetLoop() == KelMain_loop_MENU) KelMouse_LeftClick = 1; // the menus act on release
}

void KelMouse_RotateWarpView() {
    // At 60 frames a second, three calls add 1.25 ticks: one step runs and 0.25 is carried. After
    // a two-second stall, the step is clamped to 0.5 s, so 12 steps run and 0.5 is carried.
    const double total = CWin32Clock::Now() - Clocks.turn_start + Clocks.turn_accumulated;
    // A clock restarted since the last call must not give negative steps.
    const double step = std::clamp(total - Clocks.turn_previous, 0.0, MaxTurnBacklog);
    Clocks.turn_previous = total;
    KelMouse_TurnTicks += static_cast<float>(step) * TurnStepsPerSecond;
    while (KelMouse_TurnTicks >= 1.0f) {
        KelMouse_TurnTicks -= 1.0f;
        // When a re-alignment ends, the ticks that are left stay for the next call and the centre
        // zone is not picked this time.
        if (!TurnStep()) return;
    }
    PickCentreZone();
}

void KelMouse_RestartTurnClock() {
    // turn_previous goes back to zero with the start time, so the next call measures only the time
    // since this restart.
    Clocks.turn_start = CWin32Clock::Now();
    Clocks.turn_accumulated = 0.0;
    Clocks.turn_previous = 0.0;
}

void KelMouse_CenterCursor() {
    const platform::HWND window = KelDisplay_GetWindowHandle();
    // With no window there is nothing to centre on; otherwise the surface centre is converted from
    // client to screen coordinates.
    if (!window) return;
    const platform::Point centre =
        platform::ClientToScreen(window, {KelDisplay_GetScreenWidth() / 2, KelDisplay_GetScreenHeight() / 2});
    platform::SetCursorPos(centre.x, centre.y);
}

void KelMouse_ResetPosition() {
    KelMouse_X = KelDisplay_GetScreenWidth() / 2;
    KelMouse_Y = KelDisplay_GetScreenHeight() / 2;
}

void KelMouse_ResetWarpSpeed() {
    KelMouse_SpeedX = 0.0f;
    KelMouse_SpeedY = 0.0f;
}

void KelMouse_HideCursor() {
    platform::ShowSystemCursor(false);
}

void KelInput_Reset() {
    KelMouse_X = KelMouse_Y = 0;
    KelMouse_LeftClick = KelMouse_RightClick = KelMouse_LeftHeld = KelMouse_DoubleClick = 0;
    KelMouse_SpeedX = KelMouse_SpeedY = KelMouse_TurnTicks = 0.0f;
    KelMouse_SwayOn = 0;
    KelMouse_SwayAmplitude = KelMouse_SwayPhase = 0.0f;
    KelKeyboard_SkipEscape = 0;
    KelMain_TestMode = 0;
    KelMain_InputFrozen = 0;
    // All clocks are zeroed. The first RotateWarpView after this then sees the whole clock time as
    // elapsed, and the 0.5 s clamp bounds it.
    Clocks = InputClocks{};
}
