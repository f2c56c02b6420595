// Neutral answers for what the log's on-screen information reads of the views and the
// dialogue, for test programs that link the log without those modules.
#include "game/scene3d/dial.h"
#include "game/warp/spwdraw.h"

#include <cstdint>

void debug_lines_printf(const char*, ...) {}
void debug_lines_clear() {}
const char* debug_lines_get(std::int32_t) {
    return "";
}
CString KelNav_GetVueName() {
    return CString();
}
std::int32_t KelNav_GetCentreZoneId() {
    return 0;
}
std::int32_t KelNav_GetCentreZoneKind() {
    return 0;
}
std::int32_t KelSpw_GetPointed() {
    return -1;
}
std::int32_t KelSpw_GetAction(std::int32_t) {
    return 0;
}
std::int32_t KelSpw_GetInZone() {
    return 0;
}
std::int32_t KelDial_GetFrame() {
    return 0;
}
float KelDial_GetWarpTime() {
    return 0.0f;
}
float KelDial_GetHnmTime() {
    return 0.0f;
}
float KelDial_GetMorphTime() {
    return 0.0f;
}
float KelDial_GetBlitTime() {
    return 0.0f;
}
float KelDial_GetDisplayTime() {
    return 0.0f;
}
float KelDial_GetFrameTime() {
    return 0.0f;
}
std::int32_t KelDial_GetDialogue() {
    return 0;
}
std::int32_t KelDial_GetReplique() {
    return 0;
}
CString KelDial_GetVoiceFile() {
    return CString();
}
