// The bear fishing along the river of paleo.wam: its splash, the flying salmon and its sounds.
#pragma once

#include <cstdint>

// A random bear sound, now and then.
void PuzzleOurs_SonsOurs();
// Plays the object's first view animation from its first frame, unless it is already shown.
void PuzzleOurs_LanceGerbe(std::int32_t p_Objet);
// The same for the salmon, in about every other draw.
void PuzzleOurs_LanceSaumon(std::int32_t p_Objet);
