// Menu and in-game interface functions not built yet (see pending.cpp): what the game's
// start-up, frame task and shut-down call. The issue that builds one moves its declaration to
// its own header.
#pragma once

#include <cstdint>

// The current menu page (0 start page) and the guard of the menus' return to the game.
extern std::int32_t Menu_CurrentPage;
extern std::uint8_t Menu_ReturnGuard;
// Reads the menu pages at start-up.
void Menu_MainInit();
// The step of mode 1: the intro movies, then mode 6.
bool Menu_PlayIntro();
// One frame of mode 6, and its end (mode 3).
bool Menu_Continue();
void Menu_Close();

// The in-game interface: its sprite bank, and one frame of modes 7 and 8.
void KelInterfaceJeu_MainInit();
void KelInterfaceJeu_MainClose();
void KelInterfaceJeu_Continue();
// Over the warp view: the object in hand (true when drawn) and the animated centre cursor for
// what lies under the screen centre (a zone's kind, or an animation's click action with
// KelSpw_InZone as p_Pointed).
bool KelInterfaceJeu_AffObjetEnMain();
void KelInterfaceJeu_AffCurseurCentre(std::int32_t p_Kind, std::int32_t p_Pointed);
