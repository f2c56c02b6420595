// The drawer puzzles of pmagi.wam: the chest of views 111 and 112 and the locking cabinet of
// views 11 and 12 (their view and frame hooks are in units.h).
#pragma once

#include <cstdint>

// The chest's solution has played to its end: the scenario takes over.
void PuzzleTiroirs_Resolu();

// The cabinet's row that a drawer of row p_Row (from 0) acts on: (row + rotation) modulo 4,
// always 0 .. 3, also for a negative rotation read from a save.
std::int32_t PuzzleTiroirsVerrou_Rangee(std::int32_t p_Row, std::int32_t p_Rotation);
// The column (from 0) holding p_Value in that row of the value table; -1 when none does.
std::int32_t PuzzleTiroirsVerrou_Colonne(std::int32_t p_Row, std::int32_t p_Value);
