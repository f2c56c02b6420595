// Puzzle and overlay-screen functions not built yet: each logs once that it is not built and
// gives a neutral answer, so that the modules calling it link and run.
#include "puzzles/pending.h"

#include "game/pending_once.h"
#include "puzzles/units.h"

#define PENDING_VOID(name)                                                                                   \
    void name() {                                                                                            \
        PENDING_ONCE(#name);                                                                                 \
    }
#define PENDING_ZONE(name)                                                                                   \
    void name(wam_zclic) {                                                                                   \
        PENDING_ONCE(#name);                                                                                 \
    }
// An overlay that is not built is never open: its frame reports it finished.
#define PENDING_FINISHED(name)                                                                               \
    bool name() {                                                                                            \
        PENDING_ONCE(#name);                                                                                 \
        return false;                                                                                        \
    }
#define PENDING_OVERLAY(prefix, close)                                                                       \
    PENDING_VOID(prefix##_MainInit)                                                                          \
    PENDING_VOID(prefix##_MainClose)                                                                         \
    PENDING_FINISHED(prefix##_Continue)                                                                      \
    PENDING_VOID(prefix##_##close)                                                                           \
    PENDING_VOID(prefix##_ReloadSprBank)

PENDING_VOID(KelLicorne_MainInit)
PENDING_VOID(KelLicorne_MainClose)
PENDING_FINISHED(KelLicorne_Continue)
PENDING_VOID(KelLicorne_Close)
PENDING_VOID(KelLicorne_Start)

// The puzzle units.


std::int32_t CPuzzleLicorne_GetWidth() {
    PENDING_ONCE("CPuzzleLicorne_GetWidth");
    return 0;
}
std::int32_t CPuzzleLicorne_GetHeight() {
    PENDING_ONCE("CPuzzleLicorne_GetHeight");
    return 0;
}
