// Warp-exploration functions not built yet: each logs once that it is not built and gives a
// neutral answer, so that the modules calling it link and run.
#include "warp/pending.h"

#include "game/pending_once.h"
#include "warp/spw.h"
#include "warp/warp.h"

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

KelWarp_Waits KelWarp_WaitState;
std::int32_t KelWarp_SpwClic = -1;

void KelBruitages_Dump() {
    PENDING_ONCE("KelBruitages_Dump");
}
void KelBruitages_ClearVue() {
    PENDING_ONCE("KelBruitages_ClearVue");
}
void KelBruitages_InitWam(const CString&) {
    PENDING_ONCE("KelBruitages_InitWam");
}
void KelSpr_InitSpf(wam_vue*, wam_vue*) {
    PENDING_ONCE("KelSpr_InitSpf");
}
void AddSpwToFrameTab(std::int32_t, std::int32_t) {
    PENDING_ONCE("AddSpwToFrameTab");
}
void SubSpwToFrameTab(std::int32_t, std::int32_t) {
    PENDING_ONCE("SubSpwToFrameTab");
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

std::int32_t KelSpw_find_index(std::int32_t) {
    PENDING_ONCE("KelSpw_find_index");
    return -1;
}

std::int32_t KelSpw_find_index_anum(std::int32_t, std::int32_t) {
    PENDING_ONCE("KelSpw_find_index_anum");
    return -1;
}
// The HNM stream that decodes panorama frames is not built: the faces fall back to the TGA files.
bool KelWarp_LoadHnmFaces(CMemorySurface*, const CString&) {
    PENDING_ONCE("KelWarp_LoadHnmFaces");
    return false;
}
