// The board game against the demon in tourmagi.wam: the squares 39 to 99 are the views of the same
// number; the demon throws by fixed rules, the player's throw comes from the handheld console.
#pragma once

#include <cstdint>

constexpr std::int32_t PuzzleTour_FirstSquare = 39;
constexpr std::int32_t PuzzleTour_LastSquare = 99;

// The player's and the demon's squares (the tower map draws them).
extern std::int32_t CaseJoueur;
extern std::int32_t CaseDemon;

// The demon's throw.
std::int32_t DemonLancerDe();
// Removes the demon's pawn animations from the view's table and loads the one its square shows
// from the player's: one or two squares ahead or behind, else none.
void PuzzleTour_LoadDemon();
// The player has won: game over, flag 151, the scenario's control pass.
void PuzzleTour_Resolu();
