// The view-animation table and its count.
#include "game/warp/spw.h"

#include "game/kernel/log.h"

KelSpw_Table KelSpw_Tab;

std::int32_t KelSpw_GetNbSpw() {
    std::int32_t n = 0;
    while (n < KelSpw_MaxEntries && KelSpw_Tab.entries[n].spw != nullptr)
        ++n;
    // A mismatch is only logged; callers get the scanned count, not the stored one.
    if (n != KelSpw_Tab.count) KelDebug_Log("KelSpw_GetNbSpw");
    return n;
}
