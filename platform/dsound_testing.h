// What tests change and read of the DirectSound stand-in: failures of its calls, the devices it
// offers, lost buffers, a reset, hand mixing and the captured output.
#pragma once

#include "platform/dsound.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// The devices offered (a reset brings back those of the settings).
void SetDirectSoundDevices(std::vector<DSDeviceEntry> p_Devices);

// Every call of the stand-in that a test can make fail.
enum class DSCall {
    DirectSoundCreate,
    DirectSoundEnumerate,
    GetCaps,
    GetSpeakerConfig,
    SetCooperativeLevel,
    CreateSoundBuffer,
    DuplicateSoundBuffer,
    BufferGetCaps,
    GetCurrentPosition,
    GetFormat,
    GetStatus,
    Lock,
    Unlock,
    Play,
    Stop,
    SetCurrentPosition,
    SetFormat,
    SetVolume,
    SetPan,
    SetFrequency,
    Restore,
    Get3DBuffer,
    GetListener,
    GetNotify,
    Set3DParameters,
    SetListenerParameters,
    CommitDeferredSettings,
    SetNotificationPositions,
    Count
};

// The call answers p_Result instead of working: after p_Skip calls that work, for p_Times calls.
void FailDirectSoundCall(DSCall p_Call, HRESULT p_Result, std::uint32_t p_Skip = 0,
                         std::uint32_t p_Times = 1);
// Every secondary buffer is lost (as when another program takes the device): it stops, and
// Play and Lock answer DSERR_BUFFERLOST until Restore.
void LoseDirectSoundBuffers();
// Forgets pending failures and offered devices (back to the settings), leaves hand mixing and
// stops capturing.
void ResetDirectSoundStandIn();
// DirectSound objects alive (to find lost references).
std::size_t LiveDirectSoundObjects();

// Hand mixing: while on, no output runs and nothing is mixed but what MixDirectSound asks for.
// Turned on before the first DirectSound object is created (or after the last is gone).
void SetDirectSoundHandMixing(bool p_On);
// Mixes p_Out.size() / 2 stereo frames of every playing buffer into p_Out, advancing their
// cursors, as the output would.
void MixDirectSound(std::span<std::int16_t> p_Out);
// Keeps a copy of every frame mixed from now on (at most p_MaxFrames), for tests of a running
// output; TakeCapturedAudio hands it over and empties it.
void CaptureDirectSoundOutput(std::size_t p_MaxFrames);
std::vector<std::int16_t> TakeCapturedAudio();

// How the output runs while a DirectSound object exists. Under the fixed clock of a scripted
// run the output mixes, on the thread that moves the clock, exactly what each move added, and
// writes it where SDL's disk driver would (SDL_DISKAUDIOFILE, "sdlaudio.raw" by default) when
// that is the audio driver asked for: such a run's audio is the same on any machine.
enum class DSOutputKind { None, Hand, Clock, Sdl, Fixed };
DSOutputKind DirectSoundOutputKind();

} // namespace platform
