// The skull: the big skull over the panorama, whose left click jumps to the interdimension hub;
// and the same jump without the overlay.
#include "game/puzzles/hand_overlays.h"
#include "game/puzzles/puzzles_testing.h"

#include "game/kernel/error.h"
#include "game/puzzles/overlay.h"
#include "game/puzzles/unit_support.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace puzzle_support;

constexpr std::int32_t LastWorldFlag = 890; // the world the hub was last reached from
constexpr std::int32_t HoggarFlag = 891;    // + world: the hub was reached from that world
constexpr std::int32_t ReachedCountFlag = 892;
constexpr std::int32_t BagdadFlag = 893;
constexpr std::int32_t PaleoFlag = 894;
constexpr std::int32_t SkullJumpFlag = 901;

KelOverlay Overlay(KelOverlays::CraneBagdad, KelOverlays::CraneBagdadBanks);
std::int32_t Sprite = 0;

void Draw(std::int32_t p_Cx, std::int32_t p_Cy) {
    KelSpr_Aff(Overlay.Bank(0), Sprite, p_Cx, p_Cy, Overlay.opacity);
}

void RecordJump() {
    const std::int32_t world = Interp_CurrentWorld;
    Interp_Flags[LastWorldFlag] = world;
    // Flags 891 to 895 are the five worlds; another number would mark an unrelated flag.
    if (world >= 1 && world <= 5)
        Interp_Flags[LastWorldFlag + world] = 1;
    else
        KelError_Log("KelCraneBagdad : monde %d hors de 1..5, aucun flag marqué.", static_cast<int>(world));
    // Flag 892 is world 2's mark, overwritten with the count of the worlds 1, 3 and 4.
    Interp_Flags[ReachedCountFlag] =
        Interp_Flags[HoggarFlag] + Interp_Flags[BagdadFlag] + Interp_Flags[PaleoFlag];
}

void JumpToHub() {
    Run("(ChangeCD=7)");
    Run("(monde=5)");
    Run("(changewam=Interdim.wam)");
    Run("(AngleWarpX=0)");
    Run("(AngleWarpY=0)");
    char vue[32];
    std::snprintf(vue, sizeof vue, "(vue=%d)", std::rand() % 6 + 2);
    Run(vue);
    Run("(chapter=52)");
}

} // namespace

void KelCraneBagdad_MainInit() {
    KelCraneBagdad_ReloadSprBank();
}

void KelCraneBagdad_MainClose() {
    Overlay.CloseBanks();
}

void KelCraneBagdad_ReloadSprBank() {
    Overlay.ReloadSprBank();
}

void KelCraneBagdad_Start() {
    Overlay.Start([] { Sprite = 0; });
}

void KelCraneBagdad_Stop() {
    Overlay.Close();
}

bool KelCraneBagdad_Continue() {
    Sprite = 0;
    Overlay.Frame(&Draw);
    if (KelMouse_LeftClick != 0) {
        RecordJump();
        KelMouse_LeftClick = 0;
        Interp_Flags[SkullJumpFlag] = 1;
        JumpToHub();
        return false;
    }
    if (KelMouse_RightClick != 0) {
        KelMouse_RightClick = 0;
        return false;
    }
    return true;
}

void KelCraneBagdad_GotoInterdim() {
    RecordJump();
    JumpToHub();
}

void KelCraneBagdad_ResetState() {
    Overlay = KelOverlay(KelOverlays::CraneBagdad, KelOverlays::CraneBagdadBanks);
    Sprite = 0;
}
