// The in-game interface: overlays, fade, cursors and the object in hand.
#include "game/ui/interfacejeu.h"
#include "game/ui/ui_testing.h"

#include "framework/clock.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/main.h"
#include "game/kernel/sujet.h"
#include "game/kernel/variables.h"
#include "game/sprite/kelspr.h"
#include "game/puzzles/tigre.h"
#include "game/puzzles/puzzle.h"
#include "game/warp/warp.h"

namespace {

constexpr std::int32_t DefaultCursor = 40;
// The bar's opacity moves by 0.2 at most once per call and only after 1/50 second has passed, so a
// fade from 0 to 1 takes at least five such steps.
constexpr double FadeStep = 1.0 / 50.0;
// The centre cursor advances one frame each time at least 1/15 second has passed, and at most one
// frame per call.
constexpr double CursorStep = 1.0 / 15.0;

// The module's state, from start-up to shut-down.
struct State {
    CString bank;
    bool inventaireOpen = false;
    bool chooseSujetOpen = false;
    // The loop mode that the latest open replaced. Both overlays share it, so each close restores
    // whatever mode the latest opening saw.
    std::int32_t prevLoop = 0;
    // The bar's opacity. It is 0 when the bar is hidden, and Continue keeps calling FadeOut while
    // it stays above 0.
    float fade = 0.0f;
    CStopwatch fadeClock;
    CString curseurBank;
    // Each bank and sprite pair below means nothing is set while its bank is empty or its sprite
    // is -1.
    std::int32_t curseurSpr = -1;
    CString objetBank;
    std::int32_t objetSpr = -1;
    CString warpBank;
    std::int32_t warpSpr = -1;
    // A valid range from the start: before its first range the cursor would count without end.
    std::int32_t centreFirst = 1, centreEnd = 13, centreFrame = 1;
    CStopwatch cursorClock;
};
// KelInterfaceJeu_Reset replaces the whole state with these defaults.
State S;

std::int32_t CentreX() {
    // Recomputed on each call, so a change of screen size is followed.
    return KelDisplay_GetScreenWidth() / 2;
}
std::int32_t CentreY() {
    return KelDisplay_GetScreenHeight() / 2;
}

// The inventory slots and the bar at the opacity, on the locked working surface.
void DrawBar(float p_Opacity) {
    KelInventaire_Draw(p_Opacity);
    // Frame 0, the bar, is centred horizontally and placed 39 pixels above the bottom of the
    // screen.
    KelSpr_AffCentre(S.bank, 0, KelDisplay_GetScreenWidth() / 2, KelDisplay_GetScreenHeight() - 39,
                     p_Opacity);
}

void LockAndTarget() {
    // Each caller unlocks after drawing and before the flip.
    KelDisplay_LockSurface();
    KelSpr_SetSurface(KelDisplay_GetWorkingSurface());
}

void ContinueInventaire() {
    LockAndTarget();
    KelWarp_Draw(KelDisplay_GetWorkingSurface());
    DrawBar(S.fade);
    KelInterfaceJeu_AffCurseur();
    KelDisplay_UnlockSurface();
    // -1 when nothing was picked this frame.
    const std::int32_t picked = KelInventaire_Update();
    KelDisplay_WindowFlip(0);
    Interp_GereFrame();
    if (picked > -1) {
        // The close must come before the object is set: closing resets the cursor, which empties
        // the hand and would otherwise erase the pick.
        KelInterfaceJeu_CloseInventaire();
        KelInterfaceJeu_SetObjetEnMain(picked);
    }
    // The puzzle keeps running while the inventory covers the view.
    Puzzle_Continue();
    if (S.fadeClock.Elapsed() > FadeStep) {
        S.fadeClock.Restart();
        // The opacity rises by 0.2 while it is under 1, and is set to exactly 1 on the first step
        // that finds it at or above 1.
        if (S.fade < 1.0f)
            S.fade += 0.2f;
        else
            S.fade = 1.0f;
    }
}

// After a close the bar fades out over the frames the warp view presents.
void FadeOut() {
    if (S.fadeClock.Elapsed() > FadeStep) {
        S.fadeClock.Restart();
        // Nothing stops it here. Once the value is 0 or less, KelInterfaceJeu_Continue stops
        // calling this function.
        S.fade -= 0.2f;
    }
    LockAndTarget();
    // Only the bar is drawn, over what the warp view already drew, and there is no flip.
    DrawBar(S.fade);
    KelDisplay_UnlockSurface();
}

void ContinueChooseSujet() {
    LockAndTarget();
    KelWarp_Draw(KelDisplay_GetWorkingSurface());
    KelSujet_DrawChoice();
    KelInterfaceJeu_AffCurseur();
    KelDisplay_UnlockSurface();
    KelSujet_AffLabel();
    KelDisplay_WindowFlip(0);
    const std::int32_t s = KelSujet_GetClickedSujet();
    if (s > -1) {
        // SUJET holds the clicked subject only for the scenario pass. The overlay is closed first
        // so that the pass runs in the restored loop mode, and afterwards SUJET, CLICPERSO and the
        // warp click are set back to their idle values.
        Interp_Var("SUJET") = s;
        KelInterfaceJeu_CloseChooseSujet();
        KelSujet_RunScenarioPass();
        Interp_Var("CLICPERSO") = 0;
        Interp_Var("SUJET") = -2;
        KelWarp_SpwClic = -1;
    }
}

// The centre cursor's range for what lies under the centre; false to keep the present one.
bool CentreRange(std::int32_t p_Kind, std::int32_t p_Pointed, std::int32_t& p_First, std::int32_t& p_End) {
    // Pointed 0 with kind 0 or less keeps the present range. Pointed 0 with kind 1 or 2 gives
    // 1..13, and pointed 1 with kind 1 or 2 gives 13..25. Every other case gives 25..40; for
    // example, pointed 0 with kind 5 gives 25..40.
    if (p_Pointed == 0) {
        if (p_Kind <= 0) return false;
        if (p_Kind <= 2) {
            p_First = 1, p_End = 13;
            return true;
        }
    } else if (p_Pointed == 1 && p_Kind <= 2) {
        p_First = 13, p_End = 25;
        return true;
    }
    p_First = 25, p_End = 40;
    return true;
}

} // namespace

void KelInterfaceJeu_MainInit() {
    KelInterfaceJeu_ReloadSprBank();
    S.cursorClock.Restart();
}

void KelInterfaceJeu_MainClose() {
    KelSpr_CloseBank(S.bank);
}

void KelInterfaceJeu_ReloadSprBank() {
    // The previous handle is passed in, so a reload replaces it. An empty result is logged, and
    // everything drawn from the bank then finds it empty.
    S.bank = KelSpr_ReopenBank(S.bank, KelFile_GetSprPath("Interface.spr"));
    if (S.bank.IsEmpty())
        KelError_Log("KelInterfaceJeu_MainInit() : pb ouverture spr de l'interface (%s).", S.bank.c_str());
}

CString KelInterfaceJeu_GetBankName() {
    return S.bank;
}

void KelInterfaceJeu_OpenInventaire() {
    if (S.inventaireOpen) {
        KelError_Log("KelInterfaceJeu_OpenInventaire() : inventaire déjà ouvert.");
        return;
    }
    // The previous mode is saved so that the close can restore it. Emptying the hand and starting
    // the fade at 0 with a fresh clock makes every opening fade in from transparent.
    S.prevLoop = KelMain_SetLoop(KelMain_loop_INVENTAIRE);
    KelMouse_ResetPosition();
    KelInterfaceJeu_ClearObjetEnMain();
    KelInterfaceJeu_SetCurseur(S.bank, DefaultCursor);
    S.inventaireOpen = true;
    S.fade = 0.0f;
    S.fadeClock.Restart();
    CtrlScenarIN();
}

void KelInterfaceJeu_CloseInventaire() {
    if (!S.inventaireOpen) {
        KelError_Log("KelInterfaceJeu_CloseInventaire() : inventaire déjà fermé.");
        return;
    }
    KelMain_SetLoop(S.prevLoop);
    KelMouse_ResetWarpSpeed();
    KelInterfaceJeu_ResetCurseur();
    S.inventaireOpen = false;
    // The clicks are consumed so that the click that closed the overlay is not seen again by the
    // restored mode.
    KelMouse_LeftClick = 0;
    KelMouse_RightClick = 0;
}

bool KelInterfaceJeu_IsInventaireOpen() {
    return S.inventaireOpen;
}

void KelInterfaceJeu_OpenChooseSujet() {
    if (S.chooseSujetOpen) {
        KelError_Log("KelInterfaceJeu_OpenChooseSujet() : la selection du sujet est déjà ouvert.");
        return;
    }
    S.prevLoop = KelMain_SetLoop(KelMain_loop_CHOOSESUJET);
    KelMouse_ResetPosition();
    KelInterfaceJeu_SetCurseur(S.bank, DefaultCursor);
    S.chooseSujetOpen = true;
}

void KelInterfaceJeu_CloseChooseSujet() {
    if (!S.chooseSujetOpen) {
        KelError_Log("KelInterfaceJeu_CloseChooseSujet() : la selection du sujet est déjà fermée.");
        return;
    }
    KelMain_SetLoop(S.prevLoop);
    KelMouse_ResetWarpSpeed();
    KelInterfaceJeu_ResetCurseur();
    S.chooseSujetOpen = false;
    KelMouse_LeftClick = 0;
    KelMouse_RightClick = 0;
}

bool KelInterfaceJeu_IsChooseSujetOpen() {
    return S.chooseSujetOpen;
}

void KelInterfaceJeu_Continue() {
    // When the inventory is open, its frame replaces the fade-out. Once it is closed, the bar
    // fades until its opacity reaches 0. The puzzle's centre cursor is drawn only while neither
    // overlay is open.
    if (S.inventaireOpen)
        ContinueInventaire();
    else if (S.fade > 0.0f)
        FadeOut();
    if (S.chooseSujetOpen) ContinueChooseSujet();
    if (!S.inventaireOpen && !S.chooseSujetOpen) KelInterfaceJeu_AffCurseurWarp();
}

void KelInterfaceJeu_SetCurseur(const CString& p_Bank, std::int32_t p_Sprite) {
    if (!KelSpr_IsValid(p_Bank, p_Sprite)) {
        KelError_Log("KelInterfaceJeu_SetCurseur() : sprite curseur invalide (%s,%d).", p_Bank.c_str(),
                     p_Sprite);
        return;
    }
    S.curseurBank = p_Bank;
    S.curseurSpr = p_Sprite;
}

bool KelInterfaceJeu_AffCurseur() {
    if (S.curseurBank.IsEmpty() || S.curseurSpr < 0) return false;
    KelSpr_Aff(S.curseurBank, S.curseurSpr, KelMouse_X, KelMouse_Y, 1.0f);
    return true;
}

void KelInterfaceJeu_ResetCurseur() {
    S.curseurBank = CString();
    S.curseurSpr = -1;
    KelInterfaceJeu_ClearObjetEnMain();
}

void KelInterfaceJeu_AffCurseurCentre(std::int32_t p_Kind, std::int32_t p_Pointed) {
    std::int32_t first = 0, end = 0;
    // A range replaces the present one only when its first frame differs, and then the animation
    // restarts at that first frame. Asking for the same range again does not reset the animation.
    if (CentreRange(p_Kind, p_Pointed, first, end) && first != S.centreFirst) {
        S.centreFirst = first;
        S.centreEnd = end;
        S.centreFrame = first;
    }
    // Not drawn for kinds of 1000 or more, or in test mode, but the animation still advances.
    if (p_Kind < 1000 && !KelMain_TestMode)
        KelSpr_AffCentre(S.bank, S.centreFrame, CentreX(), CentreY(), 1.0f);
    if (S.cursorClock.Elapsed() >= CursorStep) {
        S.cursorClock.Restart();
        ++S.centreFrame;
    }
    // The end frame is never shown. For example, the range 1..13 cycles through frames 1 to 12,
    // and reaching 13 goes back to 1.
    if (S.centreFrame == S.centreEnd) S.centreFrame = S.centreFirst;
}

void KelInterfaceJeu_SetObjetEnMain(std::int32_t p_ObjetId) {
    if (!KelInventaire_HasObjet(p_ObjetId)) {
        KelError_Log("KelInterfaceJeu_SetObjetEnMain() : id invalide (%d).", p_ObjetId);
        return;
    }
    // The sprite number is the object's parameter inside the bank of objects in hand. On any
    // failure the previous hand is kept, including OBJETENMAIN.
    const std::int32_t n = KelInventaire_GetObjetParam(p_ObjetId);
    const CString bank = KelInventaire_GetObjetEnMainBank();
    if (!KelSpr_IsValid(bank, n)) {
        KelError_Log("KelInterfaceJeu_SetObjetEnMain() : sprite objet en main invalide (%s,%d).",
                     bank.c_str(), n);
        return;
    }
    S.objetBank = bank;
    S.objetSpr = n;
    Interp_Var("OBJETENMAIN") = p_ObjetId;
}

bool KelInterfaceJeu_AffObjetEnMain() {
    const std::int32_t id = Interp_Var("OBJETENMAIN");
    // If the script cleared OBJETENMAIN, or the object has left the inventory, the whole hand is
    // dropped and not only skipped.
    if (S.objetBank.IsEmpty() || S.objetSpr == -1 || id == 0 || !KelInventaire_HasObjet(id)) {
        KelInterfaceJeu_ClearObjetEnMain();
        return false;
    }
    // While the tiger puzzle is aiming, the hand is hidden but kept.
    if (PuzzleTigre_Aiming()) return false;
    KelSpr_AffCentre(S.objetBank, S.objetSpr, CentreX(), CentreY(), 1.0f);
    return true;
}

void KelInterfaceJeu_ClearObjetEnMain() {
    S.objetBank = CString();
    S.objetSpr = -1;
    Interp_Var("OBJETENMAIN") = 0;
}

void KelInterfaceJeu_SetCurseurWarp(const CString& p_Bank, std::int32_t p_Sprite) {
    if (!KelSpr_IsValid(p_Bank, p_Sprite)) {
        KelError_Log("KelInterfaceJeu_SetCurseurWarp() : sprite invalide.");
        return;
    }
    S.warpBank = p_Bank;
    S.warpSpr = p_Sprite;
}

void KelInterfaceJeu_ClearCurseurWarp() {
    S.warpBank = CString();
    S.warpSpr = -1;
}

bool KelInterfaceJeu_AffCurseurWarp() {
    if (S.warpBank.IsEmpty() || S.warpSpr < 0) return false;
    KelSpr_AffCentre(S.warpBank, S.warpSpr, CentreX(), CentreY(), 1.0f);
    return true;
}

float KelInterfaceJeu_GetFade() {
    return S.fade;
}

void KelInterfaceJeu_GetCentre(std::int32_t& p_First, std::int32_t& p_End, std::int32_t& p_Frame) {
    p_First = S.centreFirst;
    p_End = S.centreEnd;
    p_Frame = S.centreFrame;
}

void KelInterfaceJeu_Reset() {
    // Every field returns to its default value, including an empty bank and an opacity of 0.
    S = State();
}
