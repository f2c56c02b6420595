// The dialogue module: main-loop mode 5, the player characters, the dialogue line's subtitle and
// what the on-screen debug information shows of the running dialogue.
#pragma once

#include "framework/cstring.h"

#include <cstdint>

class CBitmap;

// 1 from the end of KelDial_Start to KelDial_Close.
extern std::uint8_t KelDial_Active;
// The warp field of view (degrees) used when the speaker is "dame" or "mons".
extern float KelDial_FocaleDame;
extern float KelDial_FocaleMons;

// Starts the dialogue mode for that dialogue; refused (logged) while one runs. With voice-over
// the dialogue is shown over the whole screen, otherwise in the dialogue view.
void KelDial_Start(std::int32_t p_Dialogue, std::int32_t p_VoiceOver);
// One frame of main-loop mode 5: false when the dialogue has ended.
bool KelDial_Continue();
// Ends the dialogue mode, restores the view and the previous mode and resumes the script.
void KelDial_Close();
// At quit: frees a dialogue still running (its clip's file, its voice analysis) before the
// shut-down report counts what is left open; nothing of the view or the script is touched.
void KelDial_ReleaseOnQuit();
// The current dialogue line's text, drawn into the surface being presented.
void KelDial_DisplayText(CBitmap& p_Surface);
// Points the warp view at the current speaker.
void GereOrientation();
// The size of the dialogue view, from the panorama resolution.
std::int32_t KelDial_ViewWidth();
std::int32_t KelDial_ViewHeight();

// The speakers whose lines are the player's own (at most 100 names of 255 characters, compared
// without regard to case): false when present, full or too long; false when absent.
bool KelDial_AddPlayerPerso(const CString& p_Name);
bool KelDial_RemovePlayerPerso(const CString& p_Name);
bool KelDial_IsPlayerPerso(const CString& p_Name);
// Empties the list (tests start from a fresh program).
void KelDial_ClearPlayerPersos();

// Plays one dialogue line as a voice outside the dialogue mode; the three values are the
// colour of its subtitle. A voice that cannot be played leaves the subtitle up for its reading
// time (KelDial_ReadingSeconds).
void KelDial_PlayVoice(std::int32_t p_Dialogue, std::int32_t p_Line, std::int32_t p_Value1,
                       std::int32_t p_Value2, std::int32_t p_Value3);
// The heading (degrees) used when the speaker is "mons" or "dame".
void KelDial_SetAngleMons(float p_Heading);
void KelDial_SetAngleDame(float p_Heading);

// Empties the subtitle text and clears the special flag.
void KelDial_ClearSubtitle();
// Empties the subtitle text only; its colour and special flag stay.
void KelDial_EmptySubtitleText();
// Stops and clears the three voice slots.
void KelDial_StopAllVoices();

// The running dialogue's frame counter and the last run of each phase in seconds (0 without a
// dialogue), the duration of the last frame that did timed work, and the copies of the running
// dialogue's number, line and voice file.
std::int32_t KelDial_GetFrame();
float KelDial_GetWarpTime();
float KelDial_GetHnmTime();
float KelDial_GetMorphTime();
float KelDial_GetBlitTime();
float KelDial_GetDisplayTime();
float KelDial_GetFrameTime();
std::int32_t KelDial_GetDialogue();
std::int32_t KelDial_GetReplique();
CString KelDial_GetVoiceFile();
