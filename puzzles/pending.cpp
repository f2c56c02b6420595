// Puzzle and overlay-screen functions not built yet: each logs once that it is not built and
// gives a neutral answer, so that the modules calling it link and run.
#include "game/pending_once.h"
#include "puzzles/licorne.h"
#include "puzzles/licorne_display.h"

#define PENDING_VOID(name)                                                                                   \
    void name() {                                                                                            \
        PENDING_ONCE(#name);                                                                                 \
    }

PENDING_VOID(KelLicorne_MainClose)
PENDING_VOID(KelLicorne_ReloadSprBank)
PENDING_VOID(KelLicorne_Close)
PENDING_VOID(KelLicorne_Start)
PENDING_VOID(CPuzzleLicorne_Initialize)

// An overlay that is not built is never open: its frame reports it finished.
bool KelLicorne_Continue() {
    PENDING_ONCE("KelLicorne_Continue");
    return false;
}

std::int32_t CPuzzleLicorne_GetWidth() {
    PENDING_ONCE("CPuzzleLicorne_GetWidth");
    return 0;
}
std::int32_t CPuzzleLicorne_GetHeight() {
    PENDING_ONCE("CPuzzleLicorne_GetHeight");
    return 0;
}
