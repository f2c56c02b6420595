// The handheld console (main-loop mode 12) whose timing game gives the player's throw in the
// tower board game.
#pragma once

#include <cstdint>

// The throw: the columns lit so far, 1 to 6 once the console has finished; 0 from Start. The
// board game reads it and sets it back to 0.
extern std::int32_t KelGBoy_Resultat;
// The music volume the board game had before it opened the console; Close gives it back.
extern std::int32_t KelGBoy_SavedMusicVolume;

void KelGBoy_MainInit();
void KelGBoy_MainClose();
void KelGBoy_Start();
// One frame; false once the throw has blinked three times (the frame task then closes it).
bool KelGBoy_Continue();
void KelGBoy_Close();
void KelGBoy_ReloadSprBank();
