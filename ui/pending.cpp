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

bool Menu_Continue() {
    PENDING_ONCE("Menu_Continue");
    return true;
}

void Menu_Close() {
    PENDING_ONCE("Menu_Close");
}

void Menu_OpenCredits() {
    PENDING_ONCE("Menu_OpenCredits");
}
void Menu_TestChangeCD(std::int32_t) {
    PENDING_ONCE("Menu_TestChangeCD");
}
