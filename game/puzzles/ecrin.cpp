// The garden's jewel case: three gems taken one by one with the mouse, which go into the bag when
// the case closes, however it closes. It draws its own cursor, a hand over a gem.
#include "game/puzzles/ecrin.h"
#include "game/puzzles/hand_overlays.h"
#include "game/puzzles/puzzles_testing.h"

#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/log.h"
#include "game/puzzles/overlay.h"
#include "game/puzzles/unit_support.h"

namespace {

using namespace puzzle_support;

constexpr std::int32_t GemCount = 3;
constexpr std::int32_t Arrow = 40;
constexpr std::int32_t FirstHand = 13;
constexpr std::int32_t LastHand = 24;
constexpr double TickRate = 15.0;

struct State {
    std::int32_t gemSprites[GemCount] = {1, 2, 3};
    std::uint8_t taken[GemCount] = {};
    std::int32_t takenCount = 0;
    std::int32_t cursorSprite = Arrow;
    KelOverlayTimer timer;
};
State S;

KelOverlay Overlay(KelOverlays::Ecrin, KelOverlays::EcrinBanks);

const CString& InterfaceBank() {
    return Overlay.Bank(0);
}
const CString& CaseBank() {
    return Overlay.Bank(1);
}

void Draw(std::int32_t p_Cx, std::int32_t p_Cy) {
    KelSpr_Aff(CaseBank(), 0, p_Cx, p_Cy, Overlay.opacity);
    for (std::int32_t i = 0; i < GemCount; ++i)
        if (S.taken[i] == 0) KelSpr_Aff(CaseBank(), S.gemSprites[i], p_Cx, p_Cy, Overlay.opacity);
    if (Overlay.opacity != 1.0f) return;
    if (S.cursorSprite == Arrow)
        KelSpr_Aff(InterfaceBank(), Arrow, KelMouse_X, KelMouse_Y, Overlay.opacity);
    else
        KelSpr_AffCentre(InterfaceBank(), S.cursorSprite, KelMouse_X, KelMouse_Y, Overlay.opacity);
}

void ResetGems() {
    for (std::uint8_t& taken : S.taken)
        taken = 0;
    S.takenCount = 0;
}

// The gems reach the bag after the mode is restored and before the cursor is reset.
void PutGemsInBag() {
    Run("(SacADos=BAG_SAPHIR)");
    Run("(SacADos=BAG_RUBIS)");
    Run("(SacADos=BAG_EMERAUDE)");
}

// The case fades in for one tick; after the third gem it closes on the next tick.
// False when the case is to close.
bool FadeStep() {
    if (!S.timer.Tick(TickRate)) return true;
    if (S.takenCount == GemCount) return false;
    if (S.takenCount == 0)
        Overlay.opacity = 1.0f;
    else
        KelError_Log("KelEcrin_Continue(): Fade demandé en plein milieu de la gestion");
    KelDebug_Log("Ecrin transp : %f", static_cast<double>(Overlay.opacity));
    return true;
}

// The gem under the cursor, the last of them when they overlap; -1 for none.
std::int32_t HoverStep(std::int32_t p_Cx, std::int32_t p_Cy) {
    std::int32_t hovered = -1;
    for (std::int32_t i = 0; i < GemCount; ++i) {
        if (S.taken[i] != 0 || !KelSpr_Collision(CaseBank(), S.gemSprites[i], p_Cx, p_Cy, Cursor())) continue;
        hovered = i;
        if (S.cursorSprite == Arrow) S.cursorSprite = FirstHand;
    }
    if (hovered < 0) S.cursorSprite = Arrow;
    if (S.timer.Tick(TickRate) && S.cursorSprite != Arrow)
        S.cursorSprite = S.cursorSprite == LastHand ? FirstHand : S.cursorSprite + 1;
    return hovered;
}

} // namespace

CString KelEcrin_InterfaceBank;

void KelEcrin_MainInit() {
    KelEcrin_ReloadSprBank();
    S.gemSprites[0] = 1;
    S.gemSprites[1] = 2;
    S.gemSprites[2] = 3;
    ResetGems();
}

void KelEcrin_MainClose() {
    Overlay.CloseBanks();
    KelEcrin_InterfaceBank = CString();
}

void KelEcrin_ReloadSprBank() {
    Overlay.ReloadSprBank();
    KelEcrin_InterfaceBank = InterfaceBank();
}

void KelEcrin_Start() {
    if (!Overlay.Start([] {
            ResetGems();
            S.timer.Restart();
            S.cursorSprite = Arrow;
        }))
        return;
    Overlay.opacity = 0.0f;
}

void KelEcrin_Stop() {
    Overlay.Close(&PutGemsInBag);
}

bool KelEcrin_Continue() {
    std::int32_t hovered = -1;
    if (Overlay.opacity != 1.0f || S.takenCount == GemCount) {
        if (!FadeStep()) return false;
    } else {
        hovered = HoverStep(KelDisplay_GetScreenWidth() / 2, KelDisplay_GetScreenHeight() / 2);
    }
    Overlay.Frame(&Draw);
    if (KelMouse_LeftClick != 0) {
        KelMouse_LeftClick = 0;
        if (hovered >= 0) {
            S.taken[hovered] = 1;
            ++S.takenCount;
        }
    }
    KelMouse_RightClick = 0;
    return true;
}

void KelEcrin_ResetState() {
    S = State{};
    Overlay = KelOverlay(KelOverlays::Ecrin, KelOverlays::EcrinBanks);
    KelEcrin_InterfaceBank = CString();
}
