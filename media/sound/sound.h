// What the game kernel calls of the sound service.
#pragma once

#include "framework/cstring.h"

#include <cstdint>

// Stops every playing sound effect.
void KelSound_StopAllSfx();
// Loads a sound effect under its name (kept across worlds when p_Keep is set); plays it.
bool KelSound_LoadSfx(const CString& p_Name, std::int32_t p_Keep, std::int32_t p_Kind);
bool KelSound_PlaySfx(const CString& p_Name);
// Starts a music (cross-fading from the current one); fade 1 fades both slots out, else stops.
bool KelSound_LoadMusic(const CString& p_Name, bool p_Loop);
void KelSound_StopMusic(std::int32_t p_Fade);
// The name is the current or the next music.
bool KelSound_IsMusic(const CString& p_Name);
