// What tests reset of the puzzles: each function puts one module's state back to where the
// program starts it, so that a second start-up in the same process begins as the first did.
// The game itself never calls them: its modules start from static storage once per process.
#pragma once

#include "game/puzzles/garde.h"
#include "game/puzzles/lance.h"
#include "game/puzzles/loups.h"
#include "game/puzzles/salleetoile.h"
#include "game/puzzles/tigre.h"

// The dispatcher: the clicked zone, the tower and interdimensional flags, the first-entry flags.
void Puzzle_ResetState();

// The overlay screens (map, tower map, game console, scarab, jewel case, skull, remote).
void KelCarte_ResetState();
void KelCarteTour_ResetState();
void KelGBoy_ResetState();
void KelScarabee_ResetState();
void KelEcrin_ResetState();
void KelCraneBagdad_ResetState();
void PuzzleTelecommande_ResetState();

// The unicorn race: the board and race, the 3D display's initialisation, the overlay screen.
void KelLicorne_ResetState();
void CPuzzleLicorne_ResetState();
void KelLicorne_ResetScreen();

// The puzzles played in the panorama.
void PuzzleBalance_ResetState();
void PuzzleBananes_ResetState();
void PuzzleCoeurs_ResetState();
void PuzzleCouloir_ResetState();
void PuzzleEtoiles_ResetState();
void PuzzleGarde_ResetState();
void PuzzleIsis_ResetState();
void PuzzleLance_ResetState();
void PuzzleLoups_ResetState();
void PuzzlePlumes_ResetState();
void PuzzleSalleEtoile_ResetState();
void PuzzleSinge_ResetState();
void PuzzleTigre_ResetState();
void PuzzleTiroirs_ResetState();
void PuzzleTiroirsVerrou_ResetState();
void PuzzleToupies_ResetState();
void PuzzleTour_ResetState();

// The puzzles' inner state, as tests read it.
// The guard state (1 watching, 2 to 4 after the stone, 5 after the third grumble).
std::int32_t PuzzleGarde_State();
// Whether the stone sequence runs; whether a delayed turn waits for its second run.
bool PuzzleGarde_StoneRunning();
bool PuzzleGarde_TurnPending();

// The animal records, deer, aurochs, horse, ibex.
PuzzleLance_Animal& PuzzleLance_GetAnimal(std::int32_t p_Index);
// The throw step: 0 to 25, 25 while no throw runs.
std::int32_t PuzzleLance_GetStep();

// The wolf in the left (0) or right (1) slot, -1 for none; whether a wolf has submitted.
std::int32_t PuzzleLoups_Slot(std::int32_t p_Side);
bool PuzzleLoups_Submitted(std::int32_t p_Wolf);

// The path's length and its star at a position; whether a star is selected; the tip state
// (4: no tip); whether a blink runs.
std::int32_t PuzzleSalleEtoile_PathLength();
std::int32_t PuzzleSalleEtoile_PathStar(std::int32_t p_Position);
bool PuzzleSalleEtoile_Selected(std::int32_t p_Star);
std::int32_t PuzzleSalleEtoile_TipState();
bool PuzzleSalleEtoile_Blinking();

// Whether a throw runs.
bool PuzzleTigre_Throwing();
