// The DirectSound stand-in's inner state: the buffers' play state and the mixer that reads it.
// For the stand-in's own units only.
#pragma once

#include "platform/dsound.h"
#include "platform/dsound_testing.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// What a DirectSound object and its buffers share: the device and the primary buffer's format.
struct SoundDeviceShared {
    std::size_t device = 0;
    std::uint32_t level = 0;
    IDirectSoundBuffer* primary = nullptr; // not owned; cleared when the primary dies
    WAVEFORMATEX primaryFormat;
    // The listener in use and the deferred one waiting for CommitDeferredSettings.
    DS3DLISTENER listener;
    std::optional<DS3DLISTENER> deferredListener;
};

// One buffer. The memory is shared between a buffer and its duplicates; everything below it is
// the buffer's own and, but for the fields set at creation, guarded by the mixer's lock.
struct SoundBufferState {
    std::shared_ptr<SoundDeviceShared> device;
    bool primary = false;
    std::shared_ptr<std::vector<std::uint8_t>> memory;
    WAVEFORMATEX format;
    std::uint32_t flags = 0; // the creation flags as the buffer's caps report them
    std::uint32_t bytes = 0;
    std::uint32_t frames = 0; // bytes / block alignment
    std::uint32_t creationRate = 0;

    std::uint32_t frequency = 0;
    std::int32_t volume = 0;
    std::int32_t pan = 0;
    bool playing = false;
    bool looping = false;
    bool lost = false;
    // Play position in frames, 32.32 fixed point.
    std::uint64_t position = 0;
    // Gains applied by the mixer, from volume and pan (ComputeGains).
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    // 3D parameters in use (buffers created with DSBCAPS_CTRL3D) and the deferred ones.
    DS3DBUFFER params3D;
    std::optional<DS3DBUFFER> deferred3D;
    // Position notifications, ascending by offset.
    std::vector<DSBPOSITIONNOTIFY> positions;
};

// The lock that guards every buffer's play state and the list of buffers the mixer reads.
std::mutex& MixerMutex();
// Buffers the mixer knows (every secondary buffer alive); called with the mixer's lock held.
void RegisterSoundBuffer(SoundBufferState* p_State);
void UnregisterSoundBuffer(SoundBufferState* p_State);
// Recomputes the buffer's gains from its controls; the one place that decides what a buffer
// sends to each side. Called with the mixer's lock held.
void ComputeGains(SoundBufferState& p_State);
// Amplitude factor of an attenuation in hundredths of a decibel (0 for -10000 and below).
float AttenuationGain(std::int32_t p_Hundredths);
// Scales a 3D buffer's side gains by where it lies from the device's listener. Called with the
// mixer's lock held.
void Spatialise(const SoundBufferState& p_State, float& p_Left, float& p_Right);
// Recomputes the gains of every buffer of the device (after a listener change). Called with the
// mixer's lock held.
void ComputeDeviceGains(const SoundDeviceShared* p_Device);
// Puts the deferred 3D parameters of the device's buffers in use. Mixer's lock held.
void ApplyDeferred3D(const SoundDeviceShared* p_Device);
// The failure a test asked of this call, or DS_OK.
HRESULT InjectedFailure(DSCall p_Call);
// Position notifications (mixer's lock held): sets, in the order the cursor reaches them, the
// events of the offsets reached when the cursor moves on from p_FromFrame by p_Fixed (32.32
// frames, unwrapped) or, when the buffer stopped at its end, to its end.
void SignalReachedPositions(SoundBufferState& p_State, std::uint32_t p_FromFrame, std::uint64_t p_Fixed,
                            bool p_StoppedAtEnd);
// At Play: sets the events of the offsets at the cursor.
void SignalStartPositions(SoundBufferState& p_State);
// The cursor's step per output frame, 32.32 frames.
std::uint64_t MixStep(const SoundBufferState& p_State);
// Mixes frames into the interleaved stereo accumulator; called with the mixer's lock held.
void MixBuffers(std::span<float> p_Accumulator);

// Another source the mixer adds in after the buffers (the wave-output stand-in). Mix runs with
// the mixer's lock held and adds its frames to the interleaved stereo accumulator.
class MixSource {
public:
    virtual void Mix(std::span<float> p_Accumulator) = 0;
    // Whether it holds something whose end is to be told on time (mixer's lock held).
    virtual bool Pending() const = 0;

protected:
    ~MixSource() = default;
};
// Called with the mixer's lock held.
void RegisterMixSource(MixSource* p_Source);
void UnregisterMixSource(MixSource* p_Source);

// The output (SDL or the clock thread) starts when a buffer first plays and stops when the last
// of its users (DirectSound objects and wave devices) goes.
void EnsureSoundOutput();
void HoldSoundOutput();
void ReleaseSoundOutput();
// Mixes p_Out.size() / 2 frames into p_Out (what every output calls).
void MixToOutput(std::span<std::int16_t> p_Out);
// Mixer's lock held: when the clock thread is the output, mixes up to the platform clock's
// present, so that what the caller reads or changes next is the play state of now. Every call
// that reads or changes a play state calls it first.
void CatchUpSoundOutputLocked();
// Mixer's lock held: the clock thread looks again at what waits on the mix's timing (a buffer
// with position notifications started, a wave buffer queued).
void WakeSoundOutputLocked();

} // namespace platform
