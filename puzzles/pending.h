// Puzzle and overlay-screen functions not built yet (see pending.cpp): what the game's
// start-up, frame task and shut-down call. The issue that builds one moves its declaration to
// its own header.
#pragma once

#include <cstdint>

struct wam_zclic;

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

// The per-frame update of the ankh chest lid.
void CouvercleAnkh_Continue();
// Resets the puzzle dispatcher at start-up.
void Puzzle_MainInit();

// One first-entry byte per puzzle unit, 1 at start-up; each unit clears its own on its first
// entry and then rebuilds its scene from the scenario flags.
constexpr std::int32_t Puzzle_FirstEntryCount = 21;
extern std::uint8_t PuzzleFirstEntryFlags[Puzzle_FirstEntryCount];
// Clears the ankh chest lid's state and prepares it for the current view (a game started or
// loaded).
void CouvercleAnkh_Reset();

// Keeps a copy of a clicked action zone for the per-view puzzle hook of this frame.
void Puzzle_ClicZone(wam_zclic* p_Zone);
// Reloads the sprite banks that the puzzles of the loaded world can need.
void Puzzle_ReloadSprBank();
// The per-frame step of the puzzle unit of the world file and view.
void Puzzle_Continue();
// On entering or reloading a view: the puzzle units' Init and the ankh chest lid.
void Puzzle_InitVue();
void CouvercleAnkh_InitVue();
