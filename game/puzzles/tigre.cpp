// The tiger and the stone: a 21-step throw at 20 steps a second with the view and the input
// frozen, judged at its end from the gaze and the tiger's frame.
#include "game/puzzles/tigre.h"
#include "game/puzzles/puzzles_testing.h"

#include "framework/clock.h"
#include "framework/cstring.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/variables.h"
#include "game/sprite/kelspr.h"
#include "media/sprite/sprlib.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"
#include "game/ui/interfacejeu.h"
#include "game/warp/camera.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <cstring>

namespace {

constexpr std::int32_t TigerVue = 26;
constexpr std::int32_t LastStep = 20;
constexpr double StepSeconds = 0.05;
// Scales the angles from KelWarp_GetAngles to degrees in Touche.
constexpr float Degrees = 57.29747f;
// Any nonzero value makes Continue return at once, so only one throw is ever judged.
constexpr std::int32_t ResultFlag = 111;

struct State {
    bool aiming = false;
    bool throwing = false;
    std::int32_t step = 0;
    double timer = 0.0;
    CString bank;
};
State S;

bool InTigerView() {
    return puzzle_support::LowerWamName() == "paleo.wam" && puzzle_support::Vue() == TigerVue;
}

void EndFreeze() {
    KelWarp_UnlockRotation();
    KelMain_InputFrozen = 0;
}

} // namespace

void PuzzleTigre_Init() {
    // A view change in the middle of a throw must not leave the player's input frozen.
    if (S.throwing) EndFreeze();
    S.aiming = false;
    S.throwing = false;
    PuzzleTigre_ReloadSprBank();
    S.timer = CWin32Clock::Now();
    PuzzleFirstEntry(PuzzleUnit::Tigre) = 0;
}

void PuzzleTigre_ReloadSprBank() {
    const char* file = nullptr;
    // Only windows 640, 800 and 1024 wide have a stone bank; any other width leaves S.bank empty,
    // and AfficheCaillou then draws nothing.
    switch (KelDisplay_GetWindowWidth()) {
    case 640:
        file = "CaillouTigre640.spr";
        break;
    case 800:
        file = "CaillouTigre800.spr";
        break;
    case 1024:
        file = "CaillouTigre1024.SPR";
        break;
    default:
        break;
    }
    if (file != nullptr) {
        S.bank = KelSpr_ReopenBank(S.bank, KelFile_GetSprPath(CString(file)));
    } else {
        if (!S.bank.IsEmpty()) KelSpr_CloseBank(S.bank);
        S.bank = CString();
    }
    if (S.bank.IsEmpty()) KelError_Log("pb ouverture spr de caillou (%s).", S.bank.c_str());
}

void PuzzleTigre_Continue(wam_zclic p_Zone) {
    if (Interp_Flags[ResultFlag] != 0) return;
    const std::int32_t stone = DefName_GetIdName(DefName_SectionObjets, "PAL_CAILLOU");
    // A stone id of 0 means PAL_CAILLOU has no definition, and it is then never taken as held.
    if (stone != 0 && Interp_Var("OBJETENMAIN") == stone) {
        // Aiming restarts at step 0 only on the frame the stone comes into hand.
        if (!S.aiming) {
            S.aiming = true;
            S.step = 0;
        }
        PuzzleTigre_AfficheCaillou();
    } else {
        S.aiming = false;
        // The hand is emptied when the throw starts, so the throw itself is drawn from this
        // branch.
        if (S.throwing) PuzzleTigre_AfficheCaillou();
    }
    // The throw starts only while aiming and only on the zone named PAL_ZONE_LANCER: the hand is
    // emptied, the view locked and input frozen until EndFreeze.
    if (S.aiming && p_Zone.id != 0 && std::strcmp(p_Zone.nom, "PAL_ZONE_LANCER") == 0) {
        KelInterfaceJeu_ClearObjetEnMain();
        S.aiming = false;
        S.throwing = true;
        KelWarp_LockRotation();
        KelMain_InputFrozen = 1;
    }
    // Steps follow elapsed time, not frames: at 60 frames a second, 0.05 s is not exceeded until
    // the fourth frame, so roughly every fourth frame advances.
    if (!S.throwing || CWin32Clock::Now() - S.timer <= StepSeconds) return;
    S.timer = CWin32Clock::Now();
    if (S.step < LastStep) {
        ++S.step;
        return;
    }
    // The freeze ends before judging, so both outcomes leave the view and the input free.
    EndFreeze();
    S.throwing = false;
    S.step = 0;
    if (PuzzleTigre_Touche()) {
        Interp_Flags[ResultFlag] = 1;
        PuzzleTigre_Fin();
    } else {
        Interp_Flags[ResultFlag] = 2;
        // On a miss the right click is cleared before the scenario pass, as Fin does on a hit.
        KelMouse_RightClick = 0;
        CtrlScenarIN();
    }
}

bool PuzzleTigre_Touche() {
    float h = 0.0f, p = 0.0f;
    KelWarp_GetAngles(h, p);
    // The heading is shifted by 180 after conversion; a hit needs a heading between 230 and 240
    // and a pitch between -6 and -1 degrees, bounds excluded.
    h = h * Degrees + 180.0f;
    p = p * Degrees;
    if (!(p > -6.0f && p < -1.0f && h > 230.0f && h < 240.0f)) return false;
    const std::int32_t entry = GetSPWid(DefName_GetIdName(DefName_SectionPersonnages, "PAL_TIGRE"), 0);
    // A tiger without its prowl in the view is never hit.
    if (entry < 0) return false;
    // Only frames 86 to 134 of the tiger's animation count as a hit.
    const std::int32_t frame = KelSpw_Tab.entries[entry].current_frame;
    return frame > 85 && frame < 135;
}

void PuzzleTigre_AfficheCaillou() {
    // Without its bank the throw runs unseen.
    if (!InTigerView() || S.bank.IsEmpty()) return;
    KelDisplay_LockSurface();
    // The step number is the sprite index, so bank sprites 0 to 20 are the throw's pictures.
    KelSpr_Aff(S.bank, S.step, SPR_STORED_POSITION, SPR_STORED_POSITION, 1.0f);
    KelDisplay_UnlockSurface();
}

void PuzzleTigre_Fin() {
    if (!S.bank.IsEmpty()) KelSpr_CloseBank(S.bank);
    S.bank = CString();
    KelMouse_RightClick = 0;
    KelWarp_UnlockRotation();
    CtrlScenarIN();
}

bool PuzzleTigre_Aiming() {
    return S.aiming && InTigerView();
}

bool PuzzleTigre_Throwing() {
    return S.throwing;
}

void PuzzleTigre_ResetState() {
    S = State{};
    // Sets the unit's first-entry byte back to 1; Init clears it to 0.
    PuzzleFirstEntry(PuzzleUnit::Tigre) = 1;
}
