// The menus' way back to the game.
#include "game/main.h"
#include "ui/pending.h"

void Menu_Close() {
    KelMain_SetLoop(KelMain_loop_WARP);
}
