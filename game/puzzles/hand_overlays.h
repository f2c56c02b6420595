// The overlay screens an object in hand opens (the map, the skull, the scarab, the remote
// control) and the garden's jewel case: what the game's start-up, frame task and Escape handler
// call of them. Their starters and bank reloads are the dispatcher's (puzzles/units.h).
#pragma once

#include "game/puzzles/units.h"

// Start-up (each reloads its banks) and shut-down (each closes them).
void KelCarte_MainInit();
void KelCarte_MainClose();
void KelScarabee_MainInit();
void KelScarabee_MainClose();
void KelEcrin_MainInit();
void KelEcrin_MainClose();
void KelCraneBagdad_MainInit();
void KelCraneBagdad_MainClose();
void PuzzleTelecommande_MainInit();
void PuzzleTelecommande_MainClose();

// One frame of the overlay's main-loop mode; false when it has finished, the frame task then
// closing it in the same frame.
bool KelCarte_Continue();
bool KelScarabee_Continue();
bool KelEcrin_Continue();
bool KelCraneBagdad_Continue();
bool PuzzleTelecommande_Continue();

// Back to the mode the overlay was opened from (the skull: always the warp view). A closed
// overlay logs its refusal, except the skull, which has none.
void KelCarte_Close();
void KelScarabee_Close();
void KelEcrin_Stop();
void KelCraneBagdad_Stop();
void PuzzleTelecommande_Close();

// The map's highlight of the place under the cursor, drawn by its frame.
void KelCarte_Draw();
// The remote control's button animation under the cursor, run by its frame after drawing.
void PuzzleTelecommande_Survol();
