// The spear hunt of paleo.wam view 4: four animals run around the player; the spear taken from
// the inventory is thrown at the one in the line of sight, and its heart goes into the bag.
#pragma once

#include <cstdint>

struct PuzzleLance_Animal {
    float start_heading = 0.0f; // degrees: the hit window's edges at frame 0 of the run
    float end_heading = 0.0f;
    std::int32_t band = 1;       // 1: pitch in (1, 10) degrees; 2: pitch in (-23, -12)
    std::int32_t run_length = 1; // frames of one full turn around the player
    std::int32_t current_frame = 0;
    std::int32_t entry = 0; // the animal's index in the view-animation table
    bool hit = false;
};

// Fills the four animal records; hit from flags 608 to 611.
void PuzzleLance_InitAnimaux();
// The hit test of one animal against the gaze; a hit hides the animal and marks it.
bool PuzzleLance_Touche(PuzzleLance_Animal& p_Animal);
// Draws the current throw step over the view (paleo.wam view 4, spear shown).
void PuzzleLance_AfficheLance();
// Ends the hunt: bank closed, spear gone, view free, flag 91, the scenario pass.
void PuzzleLance_Fin();
