// What the game kernel calls of the sound service.
#pragma once

// Stops every playing sound effect.
void KelSound_StopAllSfx();
