// Warp-view services not built yet: each logs once that it is not built and gives a neutral
// answer, so that the kernel calling it links and runs.
#include "game/pending_once.h"
#include "warp/warp.h"

std::int32_t KelNav_Recalage = 0;
std::uint8_t KelNav_RecalageDone = 0;
wam_zclic* KelNav_ZoneList = nullptr;
wam_zclic* KelNav_CentreZone = nullptr;
KelWarp_Waits KelWarp_WaitState;

void KelWarp_GetAngles(float& p_Heading, float& p_Pitch) {
    PENDING_ONCE("KelWarp_GetAngles");
    p_Heading = 0.0f;
    p_Pitch = 0.0f;
}

void KelWarp_TurnX(float) {
    PENDING_ONCE("KelWarp_TurnX");
}
void KelWarp_TurnY(float) {
    PENDING_ONCE("KelWarp_TurnY");
}
void KelWarp_SetFocale(float) {
    PENDING_ONCE("KelWarp_SetFocale");
}

std::int32_t KelWarp_Recalage() {
    PENDING_ONCE("KelWarp_Recalage");
    return 0;
}

void KelWarp_SaveOrientation() {
    PENDING_ONCE("KelWarp_SaveOrientation");
}

wam_zclic* z3d_cherche_zone(wam_zclic*, std::int32_t, std::int32_t) {
    PENDING_ONCE("z3d_cherche_zone");
    return nullptr;
}

void KelBruitages_Dump() {
    PENDING_ONCE("KelBruitages_Dump");
}
void AddSpwToFrameTab(std::int32_t, std::int32_t) {
    PENDING_ONCE("AddSpwToFrameTab");
}
void SubSpwToFrameTab(std::int32_t, std::int32_t) {
    PENDING_ONCE("SubSpwToFrameTab");
}
