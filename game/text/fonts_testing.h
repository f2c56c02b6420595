// What tests reset of the game's fonts: the module's state back to where the program starts it.
#pragma once

// The fonts deleted and forgotten, no working surface.
void KelFont_ResetState();
