// The DirectSound stand-in's inner state: the buffers' play state and the mixer that reads it.
// For the stand-in's own units only.
#pragma once

#include "platform/dsound.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace platform {

// What a DirectSound object and its buffers share: the device and the primary buffer's format.
struct SoundDeviceShared {
    std::size_t device = 0;
    std::uint32_t level = 0;
    IDirectSoundBuffer* primary = nullptr; // not owned; cleared when the primary dies
    WAVEFORMATEX primaryFormat;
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
// Mixes frames into the interleaved stereo accumulator; called with the mixer's lock held.
void MixBuffers(std::span<float> p_Accumulator);

// The output (SDL or the clock thread) starts when a buffer first plays and stops when the
// last DirectSound object goes.
void EnsureSoundOutput();
void StopSoundOutput();
// Mixes p_Out.size() / 2 frames into p_Out (what every output calls).
void MixToOutput(std::span<std::int16_t> p_Out);

} // namespace platform
