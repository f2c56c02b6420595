// Puzzle and overlay-screen functions not built yet: each logs once that it is not built and
// gives a neutral answer, so that the modules calling it link and run.
#include "puzzles/pending.h"

#include "game/pending_once.h"

#define PENDING_VOID(name)                                                                                   \
    void name() {                                                                                            \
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
    PENDING_VOID(prefix##_##close)

PENDING_OVERLAY(KelCarte, Close)
PENDING_OVERLAY(KelCarteTour, Close)
PENDING_OVERLAY(KelLicorne, Close)
PENDING_OVERLAY(KelGBoy, Close)
PENDING_OVERLAY(KelScarabee, Close)
PENDING_OVERLAY(KelEcrin, Stop)
PENDING_OVERLAY(KelCraneBagdad, Stop)
PENDING_OVERLAY(PuzzleTelecommande, Close)
PENDING_VOID(CouvercleAnkh_Continue)
PENDING_VOID(Puzzle_MainInit)

std::uint8_t PuzzleFirstEntryFlags[Puzzle_FirstEntryCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                              1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
PENDING_VOID(CouvercleAnkh_Reset)

void Puzzle_ClicZone(wam_zclic*) {
    PENDING_ONCE("Puzzle_ClicZone");
}
PENDING_VOID(Puzzle_ReloadSprBank)
PENDING_VOID(Puzzle_Continue)
PENDING_VOID(Puzzle_InitVue)
PENDING_VOID(CouvercleAnkh_InitVue)
