// Modules of the game kernel that are not built yet: each function logs once that it is not
// built and gives a neutral answer, so that the modules calling it link and run.
#include "game/pending.h"

#include "framework/app.h"
#include "game/config.h"
#include "game/log.h"

namespace {

struct PendingState {
    bool smooth = true;
};
PendingState Pending;

// Logs "<function>: not built yet" the first time each call site runs.
#define PENDING_ONCE(name)                                                                                   \
    do {                                                                                                     \
        static bool reported = false;                                                                        \
        if (!reported) {                                                                                     \
            reported = true;                                                                                 \
            KelDebug_Log("%s: not built yet", name);                                                         \
        }                                                                                                    \
    } while (0)

} // namespace

char KelMain_ProgramDir[260] = "";
std::int32_t Interp_CurrentWorld = 0;
std::int32_t Interp_Variables[300] = {};
std::int32_t Interp_Flags[2048] = {};
std::int32_t Interp_Chapter = 0;

void KelMain_Quit() {
    PENDING_ONCE("KelMain_Quit");
    AppExit(0);
}

std::int32_t KelMain_GetLoop() {
    PENDING_ONCE("KelMain_GetLoop");
    return 0;
}

// Until the display exists, it answers with what the configuration asks of it.
void KelDisplay_SetSmooth(bool p_Smooth) {
    PENDING_ONCE("KelDisplay_SetSmooth");
    Pending.smooth = p_Smooth;
}

bool KelDisplay_IsSmooth() {
    PENDING_ONCE("KelDisplay_IsSmooth");
    return Pending.smooth;
}

std::int32_t KelDisplay_GetScreenWidth() {
    PENDING_ONCE("KelDisplay_GetScreenWidth");
    return KelConfig_ScreenWidth;
}

std::int32_t KelDisplay_GetScreenHeight() {
    PENDING_ONCE("KelDisplay_GetScreenHeight");
    return KelConfig_ScreenHeight;
}

std::int32_t KelDisplay_GetWindowWidth() {
    PENDING_ONCE("KelDisplay_GetWindowWidth");
    return KelConfig_ScreenWidth;
}

std::int32_t KelDisplay_GetWindowHeight() {
    PENDING_ONCE("KelDisplay_GetWindowHeight");
    return KelConfig_ScreenHeight;
}

float KelDisplay_GetFlipTime() {
    PENDING_ONCE("KelDisplay_GetFlipTime");
    return 0.0f;
}

std::int32_t Interp_GetVarId(const char*) {
    PENDING_ONCE("Interp_GetVarId");
    return 0;
}

void KelDisplay_GetPixelFormat(CPixelFormat& p_Format) {
    PENDING_ONCE("KelDisplay_GetPixelFormat");
    p_Format = KelConfig_PixelFormat;
}

CBitmap* KelDisplay_GetWorkingSurface() {
    PENDING_ONCE("KelDisplay_GetWorkingSurface");
    return nullptr;
}

void KelDisplay_LockSurface() {
    PENDING_ONCE("KelDisplay_LockSurface");
}

void KelDisplay_UnlockSurface() {
    PENDING_ONCE("KelDisplay_UnlockSurface");
}

void DefName_GetSectionInfo(std::int32_t, const char** p_First, const char** p_End,
                            std::int32_t* p_LineCount) {
    PENDING_ONCE("DefName_GetSectionInfo");
    if (p_First) *p_First = nullptr;
    if (p_End) *p_End = nullptr;
    if (p_LineCount) *p_LineCount = 0;
}

char* DefName_GetNameFromId(char* p_Name, std::int32_t, std::int32_t) {
    PENDING_ONCE("DefName_GetNameFromId");
    p_Name[0] = 0;
    return p_Name;
}

void debug_lines_printf(const char*, ...) { PENDING_ONCE("debug_lines_printf"); }

void debug_lines_clear() { PENDING_ONCE("debug_lines_clear"); }

const char* debug_lines_get(std::int32_t) {
    PENDING_ONCE("debug_lines_get");
    return "";
}

#define PENDING_VALUE(type, name, value)                                                               \
    type name() {                                                                                      \
        PENDING_ONCE(#name);                                                                           \
        return value;                                                                                  \
    }

PENDING_VALUE(CString, KelWam_GetWamName, CString())
PENDING_VALUE(CString, KelNav_GetVueName, CString())
PENDING_VALUE(std::int32_t, KelNav_GetCentreZoneId, 0)
PENDING_VALUE(std::int32_t, KelNav_GetCentreZoneKind, 0)
PENDING_VALUE(std::int32_t, KelSpw_GetPointed, -1)
PENDING_VALUE(std::int32_t, KelSpw_GetInZone, 0)
PENDING_VALUE(std::int32_t, KelDial_GetFrame, 0)
PENDING_VALUE(float, KelDial_GetWarpTime, 0.0f)
PENDING_VALUE(float, KelDial_GetHnmTime, 0.0f)
PENDING_VALUE(float, KelDial_GetMorphTime, 0.0f)
PENDING_VALUE(float, KelDial_GetBlitTime, 0.0f)
PENDING_VALUE(float, KelDial_GetDisplayTime, 0.0f)
PENDING_VALUE(float, KelDial_GetFrameTime, 0.0f)
PENDING_VALUE(std::int32_t, KelDial_GetDialogue, 0)
PENDING_VALUE(std::int32_t, KelDial_GetReplique, 0)
PENDING_VALUE(CString, KelDial_GetVoiceFile, CString())
PENDING_VALUE(float, KelHnm_GetDecodeTime, 0.0f)
PENDING_VALUE(float, KelHnm_GetFrameTime, 0.0f)

std::int32_t KelSpw_GetAction(std::int32_t) {
    PENDING_ONCE("KelSpw_GetAction");
    return 0;
}

void KelWarp_GetAngles(float& p_Heading, float& p_Pitch) {
    PENDING_ONCE("KelWarp_GetAngles");
    p_Heading = 0.0f;
    p_Pitch = 0.0f;
}
