// Every module of the game kernel is built: no function answers here any more. The header still
// gathers declarations its callers include.
#include "game/pending.h"

#include "game/defname.h"
#include "game/interp.h"
#include "game/inventaire.h"
#include "game/save.h"
#include "game/sujet.h"

#include "game/config.h"
#include "game/log.h"
