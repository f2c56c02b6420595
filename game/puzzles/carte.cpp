// The map of the world ldm: five places, each a journey through chapter 500; the map closes at
// once when the player carries too many feathers or has not met the guide yet.
#include "game/puzzles/hand_overlays.h"
#include "game/puzzles/puzzles_testing.h"

#include "game/kernel/chapter.h"
#include "game/kernel/display.h"
#include "game/puzzles/overlay.h"
#include "game/puzzles/unit_support.h"

namespace {

using namespace puzzle_support;

// Each place's sprite is drawn and click-tested at px, py from the screen centre, while hovering
// is tested and highlighted at qx, qy; chapter is where the journey leads, and hidesFishermen
// picks places whose click hides the fishermen.
struct Place {
    std::int32_t px, py; // drawn and clicked, from the screen centre
    std::int32_t qx, qy; // hover test and highlight
    std::int32_t chapter;
    bool hidesFishermen;
};
// Place k is sprite k + 1, highlighted by sprite k + 6.
constexpr Place Places[] = {
    {-9, 1, -25, 1, 12, true},     {-68, 102, -73, 102, 14, true}, {-130, -114, -135, -114, 13, true},
    {202, 82, 197, 82, 15, false}, {83, 37, 78, 37, 16, true},
};
constexpr std::int32_t HighlightOffset = 5;

constexpr std::int32_t FirstFeatherFlag = 535;
constexpr std::int32_t LastFeatherFlag = 544;
constexpr std::int32_t LeftPanFlag = 562;
constexpr std::int32_t RightPanFlag = 563;
constexpr std::int32_t GuideMetFlag = 80;
constexpr std::int32_t FishermenShownFlag = 69;
constexpr std::int32_t FishermenHiddenFlag = 560;

KelOverlay Overlay(KelOverlays::Carte, KelOverlays::CarteBanks);

const CString& MapBank() {
    return Overlay.Bank(0);
}

std::int32_t CentreX() {
    return KelDisplay_GetScreenWidth() / 2;
}
std::int32_t CentreY() {
    return KelDisplay_GetScreenHeight() / 2;
}

// The feathers carried: those laid in the scale's pans are not in the bag.
std::int32_t CarriedFeathers() {
    std::int32_t sum = 0;
    for (std::int32_t flag = FirstFeatherFlag; flag <= LastFeatherFlag; ++flag)
        sum += Interp_Flags[flag];
    if (Interp_Flags[LeftPanFlag] != 0) --sum;
    if (Interp_Flags[RightPanFlag] != 0) --sum;
    return sum;
}

void Draw(std::int32_t p_Cx, std::int32_t p_Cy) {
    KelSpr_AffCentre(MapBank(), 0, p_Cx, p_Cy, Overlay.opacity);
    for (std::int32_t k = 0; k < 5; ++k)
        KelSpr_Aff(MapBank(), k + 1, p_Cx + Places[k].px, p_Cy + Places[k].py, Overlay.opacity);
    KelCarte_Draw();
}

void ClearClicks() {
    KelMouse_LeftClick = 0;
    KelMouse_RightClick = 0;
}

void HideFishermen() {
    // Acts only while the fishermen are shown; raising flag 560 makes every later call return
    // early.
    if (Interp_Flags[FishermenShownFlag] != 1 || Interp_Flags[FishermenHiddenFlag] == 1) return;
    Interp_Flags[FishermenHiddenFlag] = 1;
    Run("(HidePerso=LDM_PECHEUR01)");
    Run("(HidePerso=LDM_PECHEUR02)");
    Run("(HideObjet=LDM_POISSON2)");
}

} // namespace

void KelCarte_MainInit() {
    KelCarte_ReloadSprBank();
}

void KelCarte_MainClose() {
    Overlay.CloseBanks();
}

void KelCarte_ReloadSprBank() {
    Overlay.ReloadSprBank();
}

void KelCarte_Start() {
    Overlay.Start();
}

void KelCarte_Close() {
    Overlay.Close();
}

// True keeps the map open and false closes it. Too many feathers is checked before the guide, so
// only TROP_DE_PLUMES is set when both fail.
bool KelCarte_Continue() {
    if (CarriedFeathers() > 1) {
        Interp_Var("TROP_DE_PLUMES") = 1;
        return false;
    }
    if (Interp_Flags[GuideMetFlag] == 0) {
        Interp_Var("GP_PAS_VU") = 1;
        return false;
    }
    Overlay.Frame(&Draw);

    // Without a left click, a right click closes the map; that right click is not cleared here.
    if (KelMouse_LeftClick == 0) return KelMouse_RightClick == 0;
    const std::int32_t cx = CentreX();
    const std::int32_t cy = CentreY();
    // Places are tried in table order, and the first whose sprite is under the cursor takes the
    // click.
    for (std::int32_t k = 0; k < 5; ++k) {
        const Place& place = Places[k];
        if (!KelSpr_Collision(MapBank(), k + 1, cx + place.px, cy + place.py, Cursor())) continue;
        // The fishermen are hidden even when the place turns out to be the current chapter.
        if (place.hidesFishermen) HideFishermen();
        if (place.chapter == Interp_Chapter) {
            ClearClicks();
            return true;
        }
        // The map closes on the journey: chapter 500 reads where the player leaves from and where
        // they arrive.
        Interp_Var("LDM_CHAPITRE_DEPART") = Interp_Chapter;
        Interp_Var("LDM_CHAPITRE_ARRIVEE") = place.chapter;
        Run("(chapter=500)");
        return false;
    }
    // A click off every place is used up and the map stays open.
    ClearClicks();
    return true;
}

// Only the first place under the cursor is highlighted, drawn after the places so it sits over
// them.
void KelCarte_Draw() {
    const std::int32_t cx = CentreX();
    const std::int32_t cy = CentreY();
    for (std::int32_t k = 0; k < 5; ++k) {
        const Place& place = Places[k];
        if (!KelSpr_Collision(MapBank(), k + 1, cx + place.qx, cy + place.qy, Cursor())) continue;
        KelSpr_Aff(MapBank(), k + 1 + HighlightOffset, cx + place.qx, cy + place.qy, Overlay.opacity);
        return;
    }
}

void KelCarte_ResetState() {
    Overlay = KelOverlay(KelOverlays::Carte, KelOverlays::CarteBanks);
}
