// What the game kernel calls of the dialogue mode.
#pragma once

#include "framework/cstring.h"

#include <cstdint>

// The warp field of view (degrees) used when the speaker is "dame" or "mons".
extern float KelDial_FocaleDame;
extern float KelDial_FocaleMons;

// Starts the dialogue mode (main-loop mode 5); its close ends with Interp_CloseInterrupt(false).
void KelDial_Start(std::int32_t p_Dialogue, std::int32_t p_VoiceOver);
// Removes a name from the speakers whose lines are the player's own.
void KelDial_RemovePlayerPerso(const CString& p_Name);
// Plays one dialogue line as a voice outside the dialogue mode; the three values stay with the
// voice slot.
void KelDial_PlayVoice(std::int32_t p_Dialogue, std::int32_t p_Line, std::int32_t p_Value1,
                       std::int32_t p_Value2, std::int32_t p_Value3);
// The heading (radians) used when the speaker is "mons" or "dame".
void KelDial_SetAngleMons(float p_Heading);
void KelDial_SetAngleDame(float p_Heading);

// Empties the subtitle text and clears the special flag.
void KelDial_ClearSubtitle();
// Stops and clears the three voice slots.
void KelDial_StopAllVoices();
// Ends the dialogue mode and restores the previous main-loop mode.
void KelDial_Close();
