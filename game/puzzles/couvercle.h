// The ankh chest lid of LDMorts.wam: closed or open in views 27 to 30, opened by a click on the
// chest in view 30, after which the object inside can be picked up.
#pragma once

// Every view entry and reload, right after Puzzle_InitVue.
void CouvercleAnkh_InitVue();
// Every active frame, after the main-loop mode's step.
void CouvercleAnkh_Continue();
// A new game started from the start page, or a saved game loaded.
void CouvercleAnkh_Reset();
