// What the game kernel calls of the menus and of the in-game interface.
#pragma once

#include "framework/cstring.h"
#include "ui/interface.h"

#include <cstdint>

// The current menu page: 0 start, 1 game menu, 2 load, 4 sound, 5 options, 6 language,
// 8 save confirmation, 9 credits.
extern std::int32_t Menu_CurrentPage;
// The game menu page (page 1).
extern CInterface Menu_PagePrinc;
// Heading and pitch (radians) under the screen centre when the game menu was opened.
extern float Menu_SavedAngles[2];
// Set while the start page starts a new game.
extern std::uint8_t Menu_NewGameFlag;
// The last non-zero mask of discs (1, 2, 4) given to the disc-change prompt.
extern std::int32_t Menu_DiscMask;

void Menu_ReloadSpr();
// Clears the pending left click and the left-button-held flag.
void Menu_ClearClic();
// Frees the pages, writes the configuration and ends the game.
void Menu_Quit();
// Opens the credits page (page 9).
void Menu_OpenCredits();
// The disc-change prompt: returns once a drive holds one of the discs of the mask (1, 2, 4).
void Menu_TestChangeCD(std::int32_t p_DiscMask);

// The interface sprite bank (cursors, subject frames).
CString KelInterfaceJeu_GetBankName();
void KelInterfaceJeu_SetCurseur(const CString& p_Bank, std::int32_t p_Sprite);
// Removes the mouse cursor and the object in hand from the cursor.
void KelInterfaceJeu_ResetCurseur();
// Draws the current cursor at the cursor position.
void KelInterfaceJeu_AffCurseur();
// Reopens the interface bank "Interface.spr".
void KelInterfaceJeu_ReloadSprBank();
// Opens the inventory over the warp view (main-loop mode 7, the previous mode kept).
void KelInterfaceJeu_OpenInventaire();
// Restores the saved mode, resets the turning speeds and clears the pending clicks.
void KelInterfaceJeu_CloseInventaire();
bool KelInterfaceJeu_IsInventaireOpen();
// The subject choice is open over the view.
bool KelInterfaceJeu_IsChooseSujetOpen();
// Opens the subject choice of the character in CLICPERSO over the view (main-loop mode 8).
void KelInterfaceJeu_OpenChooseSujet();
void KelInterfaceJeu_CloseChooseSujet();
// Puts the object in the player's hand (OBJETENMAIN := id); empties the hand (OBJETENMAIN := 0).
void KelInterfaceJeu_SetObjetEnMain(std::int32_t p_ObjetId);
void KelInterfaceJeu_ClearObjetEnMain();
