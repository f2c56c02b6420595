// The main-loop mode and the start-up state that the kernel modules read.
#pragma once

#include <cstdint>

// Main-loop modes.
constexpr std::int32_t KelMain_loop_INTRO = 1;
constexpr std::int32_t KelMain_loop_SCENAR = 2;
constexpr std::int32_t KelMain_loop_WARP = 3;
constexpr std::int32_t KelMain_loop_HNM = 4;
constexpr std::int32_t KelMain_loop_DIAL = 5;
constexpr std::int32_t KelMain_loop_MENU = 6;
constexpr std::int32_t KelMain_loop_INVENTAIRE = 7;
constexpr std::int32_t KelMain_loop_CHOOSESUJET = 8;
constexpr std::int32_t KelMain_loop_CARTE = 9;
constexpr std::int32_t KelMain_loop_CARTETOUR = 10;
constexpr std::int32_t KelMain_loop_LICORNE = 11;
constexpr std::int32_t KelMain_loop_GBOY = 12;
constexpr std::int32_t KelMain_loop_SCARABEE = 13;
constexpr std::int32_t KelMain_loop_ECRIN = 14;
constexpr std::int32_t KelMain_loop_CRANEBAGDAD = 15;
constexpr std::int32_t KelMain_loop_IDLE = 17;
constexpr std::int32_t KelMain_loop_TELECOMMANDE = 18;

std::int32_t KelMain_GetLoop();
// Returns the previous mode.
std::int32_t KelMain_SetLoop(std::int32_t p_Mode);

// The mode the menus return to.
extern std::int32_t KelMain_MenuReturnMode;
