// Modules of the game kernel that are not built yet: each function logs once that it is not
// built and gives a neutral answer, so that the modules calling it link and run.
#include "game/pending.h"

#include "game/defname.h"
#include "game/interp.h"
#include "game/inventaire.h"
#include "game/save.h"
#include "game/sujet.h"

#include "game/config.h"
#include "game/log.h"
#include "game/pending_once.h"

#define PENDING_VALUE(type, name, value)                                                                     \
    type name() {                                                                                            \
        PENDING_ONCE(#name);                                                                                 \
        return value;                                                                                        \
    }
