// Modules of the game kernel that are not built yet: each function logs once that it is not
// built and gives a neutral answer, so that the modules calling it link and run.
#include "game/pending.h"

#include "game/defname.h"
#include "game/display.h"
#include "game/interp.h"
#include "game/main.h"
#include "game/save.h"
#include "media/movie/cinema.h"
#include "media/sound/sound.h"

#include "framework/app.h"
#include "game/config.h"
#include "game/log.h"
#include "game/pending_once.h"

namespace {

struct PendingState {
    bool smooth = true;
    std::int32_t loop = 0;
    bool full_screen = false;
};
PendingState Pending;

} // namespace

char KelMain_ProgramDir[260] = "";
std::int32_t Interp_CurrentWorld = 0;
std::uint8_t Interp_InterruptBusy = 0;

// Until the commands exist, an action line is passed over: the walk goes on after its CR.
const char* SetVariables(const char* p_Position) {
    PENDING_ONCE("SetVariables");
    while (*p_Position != 0 && *p_Position != '\r')
        ++p_Position;
    return *p_Position == '\r' ? p_Position + 1 : p_Position;
}

bool KelInventaire_HasObjet(std::int32_t) {
    PENDING_ONCE("KelInventaire_HasObjet");
    return false;
}


void KelMain_Quit() {
    PENDING_ONCE("KelMain_Quit");
    AppExit(0);
}

std::int32_t KelMain_GetLoop() {
    PENDING_ONCE("KelMain_GetLoop");
    return Pending.loop;
}

std::int32_t KelMain_SetLoop(std::int32_t p_Mode) {
    PENDING_ONCE("KelMain_SetLoop");
    const std::int32_t previous = Pending.loop;
    Pending.loop = p_Mode;
    return previous;
}

std::int32_t KelMain_MenuReturnMode = 1;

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

bool KelDisplay_IsActive() {
    PENDING_ONCE("KelDisplay_IsActive");
    return true;
}

bool KelDisplay_IsFullScreen() {
    PENDING_ONCE("KelDisplay_IsFullScreen");
    return Pending.full_screen;
}

void KelDisplay_SetFullScreen(bool p_FullScreen) {
    PENDING_ONCE("KelDisplay_SetFullScreen");
    Pending.full_screen = p_FullScreen;
}

void KelDisplay_CopyScreen() { PENDING_ONCE("KelDisplay_CopyScreen"); }

platform::HWND KelDisplay_GetWindowHandle() {
    PENDING_ONCE("KelDisplay_GetWindowHandle");
    return nullptr;
}

void RunOneCommand(const char*, std::int32_t) { PENDING_ONCE("RunOneCommand"); }
void Interp_SetInterrupt(std::int32_t) { PENDING_ONCE("Interp_SetInterrupt"); }
void Interp_CloseInterrupt(bool) { PENDING_ONCE("Interp_CloseInterrupt"); }


std::int32_t KelSave_GetGameNumber() {
    PENDING_ONCE("KelSave_GetGameNumber");
    return 0;
}

void KelSound_StopAllSfx() { PENDING_ONCE("KelSound_StopAllSfx"); }

std::uint8_t KelHnm_Starting = 0;
std::uint8_t KelHnm_UseStream = 0;
void KelHnm_Stop() { PENDING_ONCE("KelHnm_Stop"); }
void KelHnm_StopIfPlaying() { PENDING_ONCE("KelHnm_StopIfPlaying"); }
