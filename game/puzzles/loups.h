// The wolves of paleo.wam views 1 and 2: two wolves set against each other fight until the weaker
// submits; solved (flag 105) when four have submitted and the white wolf stands.
#pragma once

#include <cstdint>

// Show or hide the view animation of the named object; nothing when the view has none.
void PuzzleLoups_Show(const char* p_Objet);
void PuzzleLoups_Hide(const char* p_Objet);
// Both slots emptied, every wolf standing again.
void PuzzleLoups_Reset();
// One step of the fight between the two slots.
void PuzzleLoups_Combat();
// Four wolves submitted: solved when the white one stands, else all five back.
void PuzzleLoups_Verifie();
void PuzzleLoups_Resolu();
