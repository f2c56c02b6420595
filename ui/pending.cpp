// Menu and in-game interface functions not built yet: each logs once that it is not built and
// gives a neutral answer, so that the modules calling it link and run.
#include "ui/pending.h"

#include "game/input.h"
#include "game/pending_once.h"
#include "ui/ui.h"

std::int32_t Menu_CurrentPage = 0;
std::uint8_t Menu_ReturnGuard = 0;
CInterface Menu_PagePrinc;
float Menu_SavedAngles[2] = {};
std::uint8_t Menu_NewGameFlag = 0;
std::int32_t Menu_DiscMask = 0;

void Menu_ReloadSpr() {
    PENDING_ONCE("Menu_ReloadSpr");
}

void Menu_ClearClic() {
    PENDING_ONCE("Menu_ClearClic");
    KelMouse_LeftClick = 0;
    KelMouse_LeftHeld = 0;
}

void Menu_Quit() {
    PENDING_ONCE("Menu_Quit");
}

void Menu_MainInit() {
    PENDING_ONCE("Menu_MainInit");
}

bool Menu_PlayIntro() {
    PENDING_ONCE("Menu_PlayIntro");
    return true;
}

// Without menu pages there is nothing to show in mode 6: the frame task closes the menus at once
// and the game goes on in the warp view.
bool Menu_Continue() {
    PENDING_ONCE("Menu_Continue");
    return false;
}

void Menu_OpenCredits() {
    PENDING_ONCE("Menu_OpenCredits");
}
void Menu_TestChangeCD(std::int32_t) {
    PENDING_ONCE("Menu_TestChangeCD");
}
