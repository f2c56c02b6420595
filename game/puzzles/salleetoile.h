// The star room of pmagi.wam view 10: five constellations completed by selecting exactly their
// stars, then a path of six linked stars from star 33 to star 42; three spoken tips on the first
// visit.
#pragma once

#include <cstdint>

// Completes the constellation whose stars are exactly those selected.
void PuzzleSalleEtoile_CheckConstellation();
// The path back to star 33 alone.
void PuzzleSalleEtoile_ResetEtoiles();
// The room is solved: flag 154, the tip stopped, the scenario pass.
void PuzzleSalleEtoile_Resolu();
bool PuzzleSalleEtoile_PathContains(std::int32_t p_Star);
bool PuzzleSalleEtoile_ConstellationContains(std::int32_t p_Constellation, std::int32_t p_Star);
// The path is empty, or its last star is linked to a star not yet in it.
bool PuzzleSalleEtoile_CanExtendPath();

// The link's frame between two stars, -1 when they are not linked (or out of range).
std::int32_t PuzzleSalleEtoile_Link(std::int32_t p_A, std::int32_t p_B);
