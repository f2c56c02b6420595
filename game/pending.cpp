// Modules of the game kernel that are not built yet: each function logs once that it is not
// built and gives a neutral answer, so that the modules calling it link and run.
#include "game/pending.h"

#include "game/defname.h"
#include "game/interp.h"
#include "game/inventaire.h"
#include "game/save.h"
#include "game/sujet.h"
#include "media/movie/cinema.h"

#include "game/config.h"
#include "game/log.h"
#include "game/pending_once.h"

#define PENDING_VALUE(type, name, value)                                                                     \
    type name() {                                                                                            \
        PENDING_ONCE(#name);                                                                                 \
        return value;                                                                                        \
    }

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

std::uint8_t KelHnm_Starting = 0;
std::uint8_t KelHnm_UseStream = 0;
std::uint8_t KelHnm_PlayerRunning = 0;
void KelHnm_Stop() {
    PENDING_ONCE("KelHnm_Stop");
}
void KelHnm_StopIfPlaying() {
    PENDING_ONCE("KelHnm_StopIfPlaying");
}

void KelHnm_MainInit() {
    PENDING_ONCE("KelHnm_MainInit");
}
void KelHnm_MainClose() {
    PENDING_ONCE("KelHnm_MainClose");
}

bool KelHnm_Continue() {
    PENDING_ONCE("KelHnm_Continue");
    return false;
}

bool KelHnm_Start(const CString&, const CString&, std::int32_t, std::int32_t) {
    PENDING_ONCE("KelHnm_Start");
    return false;
}
