// Warp-exploration functions not built yet: each logs once that it is not built and gives a
// neutral answer, so that the modules calling it link and run.
#include "warp/pending.h"

#include "game/pending_once.h"
#include "warp/spw.h"
#include "warp/warp.h"

namespace {
// Until the world-file reader exists, a world file counts as loaded (one empty place), so that
// start-up goes on to the menus.
wam_lieu PendingPlace;
} // namespace

wam_root wam_game{&PendingPlace};

void KelNav_MainInit() {
    PENDING_ONCE("KelNav_MainInit");
}
void KelNav_MainClose() {
    PENDING_ONCE("KelNav_MainClose");
}
void KelWarp_MainInit() {
    PENDING_ONCE("KelWarp_MainInit");
}
void KelWarp_MainClose() {
    PENDING_ONCE("KelWarp_MainClose");
}
void KelSpw_MainInit() {
    PENDING_ONCE("KelSpw_MainInit");
}
void KelSpw_MainClose() {
    PENDING_ONCE("KelSpw_MainClose");
}
void KelSpf_MainClose() {
    PENDING_ONCE("KelSpf_MainClose");
}

bool KelWarp_continue() {
    PENDING_ONCE("KelWarp_continue");
    return true;
}

void KelWarp_SetProjection(std::int32_t, std::int32_t) {
    PENDING_ONCE("KelWarp_SetProjection");
}

void wam_free_game() {
    PENDING_ONCE("wam_free_game");
}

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

wam_vue* current_vue = nullptr;
wam_lieu* KelNav_Place = nullptr;
wam_vue* KelNav_NextVue = nullptr;
std::int32_t KelNav_ChangeNow = 0;
std::int32_t KelWarp_SpwClic = -1;

void KelWam_Load(const CString&) {
    PENDING_ONCE("KelWam_Load");
}
void KelWam_SetCurrentVue(wam_vue*) {
    PENDING_ONCE("KelWam_SetCurrentVue");
}

wam_vue* wam_cherche_vue_id(wam_lieu*, std::int32_t) {
    PENDING_ONCE("wam_cherche_vue_id");
    return nullptr;
}

void KelWarp_EnterVue(wam_vue*) {
    PENDING_ONCE("KelWarp_EnterVue");
}
void KelWarp_Draw(CBitmap*) {
    PENDING_ONCE("KelWarp_Draw");
}
void KelWarp_UpdateCursor() {
    PENDING_ONCE("KelWarp_UpdateCursor");
}
void KelWarp_SetAngleXNow(float) {
    PENDING_ONCE("KelWarp_SetAngleXNow");
}
void KelWarp_SetAngleYNow(float) {
    PENDING_ONCE("KelWarp_SetAngleYNow");
}
void KelWarp_SetTargetAngles(float, float) {
    PENDING_ONCE("KelWarp_SetTargetAngles");
}

std::int32_t KelWarp_InitRecalage(float, float) {
    PENDING_ONCE("KelWarp_InitRecalage");
    return 0;
}

std::int32_t KelSpw_find_index(std::int32_t) {
    PENDING_ONCE("KelSpw_find_index");
    return -1;
}

std::int32_t KelSpw_find_index_anum(std::int32_t, std::int32_t) {
    PENDING_ONCE("KelSpw_find_index_anum");
    return -1;
}
CQuaternion KelWarp_GetOrientation() {
    PENDING_ONCE("KelWarp_GetOrientation");
    return CQuaternion();
}
void KelWarp_SetOrientation(const CQuaternion&) {
    PENDING_ONCE("KelWarp_SetOrientation");
}

// The HNM stream that decodes panorama frames is not built: the faces fall back to the TGA files.
bool KelWarp_LoadHnmFaces(CMemorySurface*, const CString&) {
    PENDING_ONCE("KelWarp_LoadHnmFaces");
    return false;
}
