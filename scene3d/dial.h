// What the game kernel calls of the dialogue mode.
#pragma once

// Empties the subtitle text and clears the special flag.
void KelDial_ClearSubtitle();
// Stops and clears the three voice slots.
void KelDial_StopAllVoices();
// Ends the dialogue mode and restores the previous main-loop mode.
void KelDial_Close();
