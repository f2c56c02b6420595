// The game's sound service: effects and voices loaded whole as samples and played in 2D or at a
// 3D position, music streamed in two cross-fading slots, each sound at the volume of its kind
// scaled by the global volume. Sounds are addressed by their data-file name. Main thread only.
#pragma once

#include "framework/cstring.h"

#include <cstdint>

class CSoundManager;
class CTransform;

// The game's one sound manager; the movie player plays through it too.
extern CSoundManager KelSound_SoundManager;
// Set once start-up has opened a sound device; while clear the service does nothing.
extern bool KelSound_On;

// Kinds of sound: each takes its own volume.
inline constexpr std::int32_t KelSound_KindSfx = 1, KelSound_KindVoice = 2, KelSound_KindMusic = 3;

// Start-up: the library and the codec, the device, the volumes. Without a device the service
// stays off after one log line.
void KelSound_MainInit();
// Frees every sample, both music slots and the device.
void KelSound_MainClose();
// Once per game tick (when the sound tick is raised): the music fades, the hand-over to the
// next music, and the effects loaded without keep that have stopped are freed.
void KelSound_Update();

// Loads an effect or a voice under its name; p_Keep 0: freed at the first tick it is silent.
// False for an empty name or a missing file; true once the name has an entry (even when the
// sample failed to load).
bool KelSound_LoadSfx(const CString& p_Name, std::int32_t p_Keep, std::int32_t p_Kind);
// Plays a loaded sound in 2D at 22050 Hz and the volume of its kind.
bool KelSound_PlaySfx(const CString& p_Name);
// Plays a loaded sound at (x, 0, z) of p_Position's first two values.
bool KelSound_PlaySfx3d(const CString& p_Name, const float* p_Position);
// The listener at (x, 0, z) of p_Position's first two values, facing where p_Camera looks
// (its +z) with its top along the camera's up (-y).
void KelSound_UpdateListener(const float* p_Position, const CTransform* p_Camera);
void KelSound_StopAllSfx();
void KelSound_StopSfx(const CString& p_Name);
void KelSound_RemoveSfx(const CString& p_Name);
bool KelSound_IsSfxLoaded(const CString& p_Name);
bool KelSound_IsSfxPlaying(const CString& p_Name);
// Locks a buffer holding the loaded sound for reading, and keeps it reserved until the unlock.
void KelSound_LockSfxData(const CString& p_Name);
// The locked PCM and the buffer's byte size; null and 0 when the name is not loaded or locked.
void KelSound_GetSfxData(const CString& p_Name, void** p_Data, std::int32_t* p_Size);
void KelSound_UnlockSfxData(const CString& p_Name);

// Starts a music: the current one when none plays, else the next one, which fades in while the
// current one fades out. False when two musics are already in use or the file is missing.
bool KelSound_LoadMusic(const CString& p_Name, bool p_Loop);
// Loads the last music asked for again, unless it is the current or the next one.
bool KelSound_PlayLastMusik();
// Fade 1: both musics fade out; otherwise both stop at once.
void KelSound_StopMusic(std::int32_t p_Fade);
// The name is the current or the next music.
bool KelSound_IsMusic(const CString& p_Name);

// Volumes 0..99 (clamped). The music and global setters apply at once to the musics playing;
// the others from the next play.
void KelSound_SetMusicVolume(std::int32_t p_Volume);
void KelSound_SetSfxVolume(std::int32_t p_Volume);
void KelSound_SetVoicesVolume(std::int32_t p_Volume);
void KelSound_SetGlobalVolume(std::int32_t p_Volume);
// The volume a sound of that kind plays at.
std::int32_t KelSound_GetKindVolume(std::int32_t p_Kind);
