// Menu functions not built yet: each logs once that it is not built and gives a neutral answer,
// so that the modules calling it link and run.
#include "ui/pending.h"

#include "game/pending_once.h"

std::int32_t Menu_DiscMask = 0;

void P_Outil() {
    PENDING_ONCE("P_Outil");
}

void P_Option() {
    PENDING_ONCE("P_Option");
}

void P_Langue() {
    PENDING_ONCE("P_Langue");
}

void Menu_TestChangeCD(std::int32_t) {
    PENDING_ONCE("Menu_TestChangeCD");
}
