// Dialogue functions not built yet: each logs once that it is not built and gives a neutral
// answer, so that the modules calling it link and run.
#include "scene3d/pending.h"

#include "game/pending_once.h"
#include "scene3d/dial.h"

std::uint8_t KelDial_Active = 0;
float KelDial_FocaleDame = 0.0f;
float KelDial_FocaleMons = 0.0f;
void KelDial_DisplayText(CBitmap&) {
    PENDING_ONCE("KelDial_DisplayText");
}

bool KelDial_AddPlayerPerso(const CString&) {
    PENDING_ONCE("KelDial_AddPlayerPerso");
    return true;
}

bool KelDial_Continue() {
    PENDING_ONCE("KelDial_Continue");
    return false;
}

void KelDial_Close() {
    PENDING_ONCE("KelDial_Close");
}

void KelDial_Start(std::int32_t, std::int32_t) {
    PENDING_ONCE("KelDial_Start");
}

void KelDial_RemovePlayerPerso(const CString&) {
    PENDING_ONCE("KelDial_RemovePlayerPerso");
}
void KelDial_SetAngleMons(float) {
    PENDING_ONCE("KelDial_SetAngleMons");
}
void KelDial_SetAngleDame(float) {
    PENDING_ONCE("KelDial_SetAngleDame");
}
