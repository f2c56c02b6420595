// What tests reset of the puzzles: each function puts one module's state back to where the
// program starts it, so that a second start-up in the same process begins as the first did.
// The game itself never calls them: its modules start from static storage once per process.
#pragma once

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
