// Dialogue services not built yet: each logs once that it is not built.
#include "game/pending_once.h"
#include "scene3d/dial.h"

void KelDial_ClearSubtitle() {
    PENDING_ONCE("KelDial_ClearSubtitle");
}
void KelDial_StopAllVoices() {
    PENDING_ONCE("KelDial_StopAllVoices");
}
void KelDial_Close() {
    PENDING_ONCE("KelDial_Close");
}
