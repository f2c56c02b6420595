// Puzzle and overlay-screen functions not built yet (see pending.cpp): what the game's
// start-up, frame task and shut-down call. The issue that builds one moves its declaration to
// its own header.
#pragma once

#include <cstdint>

// Each overlay screen: start-up, shut-down, one frame of its main-loop mode (false when it has
// finished) and its end, which restores the saved mode.
void KelCarte_MainInit();
void KelCarte_MainClose();
bool KelCarte_Continue();
void KelCarte_Close();
void KelCarteTour_MainInit();
void KelCarteTour_MainClose();
bool KelCarteTour_Continue();
void KelCarteTour_Close();
void KelLicorne_MainInit();
void KelLicorne_MainClose();
bool KelLicorne_Continue();
void KelLicorne_Close();
void KelGBoy_MainInit();
void KelGBoy_MainClose();
bool KelGBoy_Continue();
void KelGBoy_Close();
void KelScarabee_MainInit();
void KelScarabee_MainClose();
bool KelScarabee_Continue();
void KelScarabee_Close();
void KelEcrin_MainInit();
void KelEcrin_MainClose();
bool KelEcrin_Continue();
void KelEcrin_Stop();
void KelCraneBagdad_MainInit();
void KelCraneBagdad_MainClose();
bool KelCraneBagdad_Continue();
void KelCraneBagdad_Stop();
void PuzzleTelecommande_MainInit();
void PuzzleTelecommande_MainClose();
bool PuzzleTelecommande_Continue();
void PuzzleTelecommande_Close();

// The tiger puzzle's player aims the stone: the object in hand is not drawn meanwhile.
bool PuzzleTigre_Aiming();

// The unicorn display's view size, which 3D scenes size their camera by; 0 until it is built.
std::int32_t CPuzzleLicorne_GetWidth();
std::int32_t CPuzzleLicorne_GetHeight();
