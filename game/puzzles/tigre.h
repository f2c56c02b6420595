// The tiger of paleo.wam view 26: one stone thrown from the throwing zone decides whether the
// prowling tiger is hit (flag 111 = 1) or missed (2).
#pragma once

#include <cstdint>

// The gaze and the tiger's prowl against the hit window.
bool PuzzleTigre_Touche();
// Draws the current throw step (paleo.wam view 26).
void PuzzleTigre_AfficheCaillou();
// The hit's ending: bank closed, view free, the scenario pass.
void PuzzleTigre_Fin();
// The stone is aimed in paleo.wam view 26: the object in hand is not drawn meanwhile.
bool PuzzleTigre_Aiming();
