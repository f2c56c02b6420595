// The scarab case: a left click opens it, and what lies inside follows the scenario's progress
// (flags 53 and 54); each stage changes the psychopomp's dialogue subjects once.
#include "game/puzzles/hand_overlays.h"
#include "game/puzzles/puzzles_testing.h"

#include "game/kernel/display.h"
#include "game/puzzles/overlay.h"
#include "game/puzzles/unit_support.h"

#include <initializer_list>

namespace {

using namespace puzzle_support;

constexpr std::int32_t FirstScarabFrame = 5;
constexpr std::int32_t LastScarabFrame = 24;
constexpr std::int32_t ContentX = -57;
constexpr std::int32_t ContentY = -37;
constexpr double TickRate = 15.0;
constexpr std::int32_t LastChestView = 27;
constexpr std::int32_t EndedFlag = 570;

struct Stage {
    std::int32_t flag53;
    std::int32_t flag54;
    std::int32_t onceFlag;
    std::initializer_list<const char*> commands;
    std::int32_t content; // the sprite inside the case; 0: the animated scarab
};
const Stage Stages[] = {
    {0, 0, 72, {"(killsuj,CHF_PSYCHOP,DIAL_ECRIN_SCARABEE)", "(enablesuj,CHF_PSYCHOP,DIAL_SCARABEE)"}, 0},
    {1, 0, 56, {"(enablesuj,CHF_PSYCHOP,DIAL_LARVE)", "(killsuj,CHF_PSYCHOP,DIAL_SCARABEE)"}, 2},
    {1,
     1,
     57,
     {"(enablesuj,CHF_PSYCHOP,DIAL_SCARABEEOR)", "(killsuj,CHF_PSYCHOP,DIAL_LARVE)",
      "(killsuj,CHF_PSYCHOP,DIAL_SCARABEE)"},
     3},
};

// Kept for the whole run: the case opens closed, the scarab resumes where it stopped.
struct State {
    std::uint8_t caseOpen = 0;
    std::int32_t scarabFrame = FirstScarabFrame;
    KelOverlayTimer timer;
};
State S;

KelOverlay Overlay(KelOverlays::Scarabee, KelOverlays::ScarabeeBanks);

const Stage* CurrentStage() {
    for (const Stage& stage : Stages)
        if (Interp_Flags[53] == stage.flag53 && Interp_Flags[54] == stage.flag54) return &stage;
    return nullptr;
}

void Draw(std::int32_t p_Cx, std::int32_t p_Cy) {
    const CString& bank = Overlay.Bank(0);
    if (S.caseOpen == 0) {
        KelSpr_AffCentre(bank, 0, p_Cx, p_Cy, Overlay.opacity);
        return;
    }
    const Stage* stage = CurrentStage();
    if (stage == nullptr) return;
    if (Interp_Flags[stage->onceFlag] == 0) {
        Interp_Flags[stage->onceFlag] = 1;
        for (const char* command : stage->commands)
            Run(command);
    }
    KelSpr_AffCentre(bank, 1, p_Cx, p_Cy, Overlay.opacity);
    if (stage->content != 0) {
        KelSpr_AffCentre(bank, stage->content, p_Cx + ContentX, p_Cy + ContentY, Overlay.opacity);
        return;
    }
    KelSpr_AffCentre(bank, S.scarabFrame, p_Cx + ContentX, p_Cy + ContentY, Overlay.opacity);
    if (S.timer.Tick(TickRate))
        S.scarabFrame = S.scarabFrame == LastScarabFrame ? FirstScarabFrame : S.scarabFrame + 1;
}

// The last stage seen beyond the chest's views ends the overlay without presenting a frame.
bool EndsItself() {
    return Overlay.IsOpen() && S.caseOpen != 0 && Interp_Flags[53] == 1 && Interp_Flags[54] == 1 &&
           Vue() > LastChestView;
}

} // namespace

void KelScarabee_MainInit() {
    KelScarabee_ReloadSprBank();
}

void KelScarabee_MainClose() {
    Overlay.CloseBanks();
}

void KelScarabee_ReloadSprBank() {
    Overlay.ReloadSprBank();
}

void KelScarabee_Start() {
    Overlay.Start([] { S.timer.Restart(); });
}

void KelScarabee_Close() {
    Overlay.Close();
}

bool KelScarabee_Continue() {
    if (EndsItself()) {
        KelDisplay_LockSurface();
        KelSpr_SetSurface(KelDisplay_GetWorkingSurface());
        KelWarp_Draw(KelDisplay_GetWorkingSurface());
        S.caseOpen = 0;
        Interp_Flags[EndedFlag] = 1;
        KelDisplay_UnlockSurface();
        return false;
    }
    Overlay.Frame(&Draw);
    // The click flag stays set: the case is open from now on, and Close clears it.
    if (KelMouse_LeftClick != 0 && S.caseOpen == 0) {
        Run("(PlaySound=110)");
        S.caseOpen = 1;
    }
    if (KelMouse_RightClick != 0) {
        S.caseOpen = 0;
        return false;
    }
    return true;
}

void KelScarabee_ResetState() {
    S = State{};
    Overlay = KelOverlay(KelOverlays::Scarabee, KelOverlays::ScarabeeBanks);
}
