// The menus: the nine pages, the page state machine of main-loop mode 6 with its page handlers,
// the intro movies of mode 1, and the services the game kernel's Escape handling and the
// scenario call.
#pragma once

#include "framework/cstring.h"
#include "framework/pixelformat.h"
#include "game/kernel/save.h"
#include "game/ui/interface.h"

#include <cstdint>

// The page objects; the disc-change page is not a state of the machine but a modal prompt.
extern CInterface Menu_PageDebut;    // 0 start, "i_debut"
extern CInterface Menu_PagePrinc;    // 1 game menu, "i_princ"
extern CInterface Menu_PageLoad;     // 2 load, "i_load"
extern CInterface Menu_PageOutil;    // 4 sound, "i_outil"
extern CInterface Menu_PageOption;   // 5 options, "i_option"
extern CInterface Menu_PageLangue;   // 6 language, "i_langue_" + language, or "dvd"
extern CInterface Menu_PageSave;     // 8 save confirmation over page 1, "i_save"
extern CInterface Menu_PageCredit;   // 9 credits, "i_credit"
extern CInterface Menu_PageCdChange; // the disc-change prompt, "i_cdchange"

// The current page: 0 start, 1 game menu, 2 load, 4 sound, 5 options, 6 language, 8 save
// confirmation, 9 credits (3 and 7 have no page).
extern std::int32_t Menu_CurrentPage;
// 0 while the page is being entered (it waits for the opening button's animation), 1 once it is
// active; other values make a handler do nothing.
extern std::int32_t Menu_PageState;
// Heading and pitch (radians) under the screen centre when Escape opened the game menu; the game
// menu's "BT_BACK" aims the view there again.
extern float Menu_EscapeHeading;
extern float Menu_EscapePitch;
// The save file the start page or the load page is about to load ("Rien" for none).
extern CString Menu_SaveName;
// The menus' return guard; nothing here reads it.
extern std::uint8_t Menu_ReturnGuard;

// The save list of the load page: the header text and "save\" file of each save found, newest
// first, "..." past the last one; the count found and the slider position (rows 5 x pos ..).
// A row for each number a save of the game takes.
constexpr int Menu_LoadListSize = KelSave_SlotCount;
extern CString Menu_LoadListText[Menu_LoadListSize];
extern CString Menu_LoadListFile[Menu_LoadListSize];
extern std::int32_t Menu_LoadListCount;
extern std::int32_t Menu_LoadListPos;

// The credits: the background shown (1..10) and whether the next step also changes it.
extern std::int32_t Menu_CreditBackground;
extern bool Menu_CreditSwitch;

// Start-up: loads the nine pages with their sprites and texts, page 0, the menu cursor and the
// menu surface.
void Menu_MainInit();
// The step of mode 1: the intro movies of the game language, then mode 6 on the start page.
bool Menu_PlayIntro();
// One frame of mode 6: the page's handler, the page copied to the screen, its bubble (and the
// load page's list or the credits' texts), the cursor, the flip. Always true.
bool Menu_Continue();
// Main-loop mode 3.
void Menu_Close();
// Leaves the menus for the warp view: queued script commands run, sprites freed, the turning
// clock restarted so that the menu's time is not caught up.
void Menu_ReturnToGame();
// Frees the pages' sprites, writes the configuration and ends the game. Never returns.
void Menu_Quit();
// The 2048 scenario flags and GAMEOVER to 0 (before a game starts or loads).
void Menu_ResetFlags();
// Frees or reloads the non-permanent sprites of every page (credits, start, game menu, load,
// save, sound, options, language, disc change).
void Menu_FreeSpr();
void Menu_ReloadSpr();
// Consumes the pending click: the click and button-held flags cleared.
void Menu_ClearClic();
// Prepares the credits page and makes it current (page 9).
void Menu_OpenCredits();
// Finds the drive of a disc of the mask (1, 2, 4: CDs 1 to 3; 0 re-checks the DVD face) and
// makes it the data files' disc root; without one, the modal prompt asks for the disc until it
// is found (or Escape ends the game). A hard-disk install passes at once.
void Menu_TestChangeCD(std::int32_t p_DiscMask);
// The modal prompt of the disc-change page: its own message loop until the marker
// Menu_DiscMarker is found on a drive after a key or a click; Escape ends the game.
void ChangeCDLoop();
// The last non-zero mask of discs given to the disc-change prompt (saved as "CurrentCD").
extern std::int32_t Menu_NeededDiscs;
// The disc the prompt asks for (1 to 3, 4 for the DVD; 0 before any) and the marker file a
// retry looks for.
extern std::int32_t Menu_RequiredDisc;
extern CString Menu_DiscMarker;

// The options page's waiting display changes: the screen size chosen (0, 1, 2 for 640 x 480,
// 800 x 600, 1024 x 768, -1 none), the pixel format to use, and whether a pixel-format or
// panorama-size change waits.
extern std::int16_t Menu_PendingResolution;
extern CPixelFormat Menu_PendingFormat;
extern bool Menu_DisplayChange;

// The language and subtitle rings of the language page: "LANGUE" + i (label "lan_" + code +
// "_") and "SOUSTITRE" + i ("st_" + code + "_"), turned by their arrows.
std::int32_t Menu_CountLangue(CInterface* p_Page);
// Every slot of the ring named by the prefix ("LANGUE" or "SOUSTITRE") to its hidden frame.
void Menu_HideList(CInterface* p_Page, const char* p_Prefix);
// The configured language current, its neighbours as next and previous.
void Menu_ShowLangue(CInterface* p_Page);
void Menu_ShowSousTitre(CInterface* p_Page);
// The configured language (and its directory) moved by p_Step slots round the ring.
void Menu_StepLangue(CInterface* p_Page, std::int32_t p_Step);
void Menu_StepSousTitre(CInterface* p_Page, std::int32_t p_Step);

// The page handlers, one frame each.
void P_Debut();
void P_Princ();
void P_Load();
void P_Save();
void P_Credit();
void P_Outil();
void P_Option();
void P_Langue();
// Fills the save list of the current game and places the thumbnails (the game menu's "BT_LOAD").
void P_LoadListe();
// Prints the six list rows and places their thumbnails (page 2, active).
void P_LoadAffListe();
