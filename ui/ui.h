// What the game kernel calls of the menus and of the in-game interface.
#pragma once

#include "framework/cstring.h"
#include "ui/interface.h"
#include "ui/interfacejeu.h"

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
