// The market guard of mmarchd.wam: his animations and state, grumbles and warnings, the market's
// ambience and crowd voices, the passer-by's remarks, the stone thrown from the stone zone, and
// the view turns that follow his reactions.
#pragma once

#include <cstdint>

// The guard state (1 watching, 2 to 4 after the stone, 5 after the third grumble).
std::int32_t PuzzleGarde_State();
// Whether the stone sequence runs; whether a delayed turn waits for its second run.
bool PuzzleGarde_StoneRunning();
bool PuzzleGarde_TurnPending();
