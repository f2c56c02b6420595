// Puzzle and overlay-screen functions not built yet (see pending.cpp): what the game's
// start-up, frame task and shut-down call. The issue that builds one moves its declaration to
// its own header.
#pragma once

#include <cstdint>

// Each overlay screen: start-up, shut-down, one frame of its main-loop mode (false when it has
// finished) and its end, which restores the saved mode.
void KelLicorne_MainInit();
void KelLicorne_MainClose();
bool KelLicorne_Continue();
void KelLicorne_Close();

// The unicorn display's view size, which 3D scenes size their camera by; 0 until it is built.
std::int32_t CPuzzleLicorne_GetWidth();
std::int32_t CPuzzleLicorne_GetHeight();
