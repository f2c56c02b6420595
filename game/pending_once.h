// The report of a module function called before its module is built: "<function>: not built
// yet" in the log, once per function.
#pragma once

#include "game/log.h"

#define PENDING_ONCE(name)                                                                                   \
    do {                                                                                                     \
        static bool reported = false;                                                                        \
        if (!reported) {                                                                                     \
            reported = true;                                                                                 \
            KelDebug_Log("%s: not built yet", name);                                                         \
        }                                                                                                    \
    } while (0)
