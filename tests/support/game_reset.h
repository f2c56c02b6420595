// One reset of the whole game for tests that start it in their own process: every game module
// and the platform state they touch back to program start, so that a second start-up in the same
// process behaves exactly as the first.
#pragma once

namespace testing_support {

// Stops what runs (the tick, the frame task, the scheduler, the session and its fixed clock),
// closes what the game left open (window, display surfaces, movie stream) and puts every module
// of the kernel, sound, fonts, sprite banks, cinematics, warp view, interface and menus, scenes
// and dialogues, and puzzles back to its start value. Call it between a shut-down and the next
// start-up (the game's own shut-down frees what the modules hold; this forgets the rest).
void ResetGame();

} // namespace testing_support
