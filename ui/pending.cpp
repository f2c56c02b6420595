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

CString KelInterfaceJeu_GetBankName() {
    PENDING_ONCE("KelInterfaceJeu_GetBankName");
    return CString();
}

void KelInterfaceJeu_SetCurseur(const CString&, std::int32_t) {
    PENDING_ONCE("KelInterfaceJeu_SetCurseur");
}
void KelInterfaceJeu_ResetCurseur() {
    PENDING_ONCE("KelInterfaceJeu_ResetCurseur");
}
void KelInterfaceJeu_AffCurseur() {
    PENDING_ONCE("KelInterfaceJeu_AffCurseur");
}
void KelInterfaceJeu_ReloadSprBank() {
    PENDING_ONCE("KelInterfaceJeu_ReloadSprBank");
}
void KelInterfaceJeu_OpenInventaire() {
    PENDING_ONCE("KelInterfaceJeu_OpenInventaire");
}
void KelInterfaceJeu_CloseInventaire() {
    PENDING_ONCE("KelInterfaceJeu_CloseInventaire");
}

bool KelInterfaceJeu_IsInventaireOpen() {
    PENDING_ONCE("KelInterfaceJeu_IsInventaireOpen");
    return false;
}

void KelInterfaceJeu_OpenChooseSujet() {
    PENDING_ONCE("KelInterfaceJeu_OpenChooseSujet");
}
bool KelInterfaceJeu_IsChooseSujetOpen() {
    PENDING_ONCE("KelInterfaceJeu_IsChooseSujetOpen");
    return false;
}

void KelInterfaceJeu_CloseChooseSujet() {
    PENDING_ONCE("KelInterfaceJeu_CloseChooseSujet");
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

void KelInterfaceJeu_MainInit() {
    PENDING_ONCE("KelInterfaceJeu_MainInit");
}
void KelInterfaceJeu_MainClose() {
    PENDING_ONCE("KelInterfaceJeu_MainClose");
}
void KelInterfaceJeu_Continue() {
    PENDING_ONCE("KelInterfaceJeu_Continue");
}
bool KelInterfaceJeu_AffObjetEnMain() {
    PENDING_ONCE("KelInterfaceJeu_AffObjetEnMain");
    return false;
}
void KelInterfaceJeu_AffCurseurCentre(std::int32_t, std::int32_t) {
    PENDING_ONCE("KelInterfaceJeu_AffCurseurCentre");
}

void Menu_OpenCredits() {
    PENDING_ONCE("Menu_OpenCredits");
}
void Menu_TestChangeCD(std::int32_t) {
    PENDING_ONCE("Menu_TestChangeCD");
}
void KelInterfaceJeu_SetObjetEnMain(std::int32_t) {
    PENDING_ONCE("KelInterfaceJeu_SetObjetEnMain");
}
void KelInterfaceJeu_ClearObjetEnMain() {
    PENDING_ONCE("KelInterfaceJeu_ClearObjetEnMain");
}
