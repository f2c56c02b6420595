// Menu and in-game interface functions not built yet (see pending.cpp): what the game's
// start-up, frame task and shut-down call. The issue that builds one moves its declaration to
// its own header.
#pragma once

#include "ui/interfacejeu.h" // the in-game interface, built; its callers may still come through here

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
