// The DirectSound stand-in's mixer and its outputs: SDL audio, the clock thread, hand mixing.
#include "platform/dsound_mixer.h"

#include "platform/clock.h"
#include "platform/sync.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace platform {
namespace {

struct Mixer {
    std::mutex mutex; // buffers' play state, the buffer list, the capture
    std::vector<SoundBufferState*> buffers;
    std::vector<MixSource*> sources;
    std::vector<float> accumulator;
    std::size_t captureLimit = 0; // in frames; 0: not capturing
    std::vector<std::int16_t> captured;
    // The clock thread's output: where the platform clock stood at its start and the frames
    // mixed since. Whoever looks at or changes the play state first mixes up to now
    // (CatchUpSoundOutputLocked), so that the thread need not wake every few milliseconds when
    // nothing waits on the timing.
    bool clockRunning = false;
    std::uint64_t clockOrigin = 0;
    std::uint64_t clockMixed = 0;
    std::vector<std::int16_t> clockScratch;
    Event* clockWake = nullptr; // the clock thread's wake-up
};

// The running output. Started and stopped under its own lock, never under the mixer's: SDL's
// close waits for its callback, which takes the mixer's lock.
struct Output {
    std::mutex mutex;
    DSOutputKind kind = DSOutputKind::None;
    bool handMixing = false;
    int users = 0;
    SDL_AudioDeviceID sdlDevice = 0;
    std::unique_ptr<Event> wake; // the clock thread's wake-up
    std::atomic<bool> stopping{false};
    Thread thread;
    // The fixed clock's output: where the clock stood at its start, the frames mixed since, and
    // the disk driver's file.
    std::uint64_t fixedOrigin = 0;
    std::uint64_t fixedMixed = 0;
    std::FILE* disk = nullptr;
};

Mixer& GlobalMixer() {
    static Mixer* const mixer = new Mixer;
    return *mixer;
}

Output& GlobalOutput() {
    static Output* const output = new Output;
    return *output;
}

constexpr float kSampleScale = 1.0f;

template <int Bits, int Channels>
inline void ReadFrame(const std::uint8_t* p_Frame, float& p_Left, float& p_Right) {
    if constexpr (Bits == 8) {
        p_Left = static_cast<float>((static_cast<int>(p_Frame[0]) - 128) * 256);
        p_Right = Channels == 2 ? static_cast<float>((static_cast<int>(p_Frame[1]) - 128) * 256) : p_Left;
    } else {
        std::int16_t sample[2] = {0, 0};
        std::memcpy(sample, p_Frame, Channels * 2);
        p_Left = static_cast<float>(sample[0]);
        p_Right = Channels == 2 ? static_cast<float>(sample[1]) : p_Left;
    }
}

// Mixes one buffer into the accumulator for up to p_Frames output frames, resampling linearly
// from its rate to the output's. Returns false when a buffer that does not loop reached its end.
template <int Bits, int Channels>
bool MixVoice(SoundBufferState& p_State, float* p_Accumulator, std::size_t p_Frames,
              std::uint64_t& p_Position) {
    constexpr std::size_t kBlock = static_cast<std::size_t>(Channels * Bits / 8);
    const std::uint8_t* data = p_State.memory->data();
    const std::uint32_t frames = p_State.frames;
    const std::uint64_t end = static_cast<std::uint64_t>(frames) << 32;
    const std::uint64_t step = MixStep(p_State);
    const bool looping = p_State.looping;
    const float gainLeft = p_State.gainLeft * kSampleScale;
    const float gainRight = p_State.gainRight * kSampleScale;
    std::uint64_t position = p_Position;
    for (std::size_t i = 0; i < p_Frames; ++i) {
        const std::uint32_t index = static_cast<std::uint32_t>(position >> 32);
        const float fraction =
            static_cast<float>(static_cast<std::uint32_t>(position)) * (1.0f / 4294967296.0f);
        std::uint32_t next = index + 1;
        // The last frame of a buffer that does not loop is held, not faded towards silence.
        if (next >= frames) next = looping ? 0 : index;
        float l0, r0, l1, r1;
        ReadFrame<Bits, Channels>(data + index * kBlock, l0, r0);
        ReadFrame<Bits, Channels>(data + next * kBlock, l1, r1);
        p_Accumulator[2 * i] += (l0 + (l1 - l0) * fraction) * gainLeft;
        p_Accumulator[2 * i + 1] += (r0 + (r1 - r0) * fraction) * gainRight;
        position += step;
        if (position >= end) {
            if (!looping) {
                p_Position = 0;
                return false;
            }
            position %= end;
        }
    }
    p_Position = position;
    return true;
}

using VoiceMixer = bool (*)(SoundBufferState&, float*, std::size_t, std::uint64_t&);

VoiceMixer ChooseVoiceMixer(const WAVEFORMATEX& p_Format) {
    if (p_Format.wBitsPerSample == 8) return p_Format.nChannels == 2 ? MixVoice<8, 2> : MixVoice<8, 1>;
    return p_Format.nChannels == 2 ? MixVoice<16, 2> : MixVoice<16, 1>;
}

// The one place a playing buffer's cursor moves as it plays.
void AdvanceCursor(SoundBufferState& p_State, std::uint64_t p_Position, bool p_StillPlaying) {
    p_State.position = p_Position;
    if (!p_StillPlaying) p_State.playing = false;
}

void MixToOutputLocked(Mixer& p_Mixer, std::span<std::int16_t> p_Out);

// Mixer's lock held: mixes what the platform clock says has passed since the clock output
// started, when it runs.
void CatchUpClockLocked(Mixer& p_Mixer) {
    if (!p_Mixer.clockRunning) return;
    const std::uint64_t elapsed = PerformanceCounter() - p_Mixer.clockOrigin;
    const auto target =
        static_cast<std::uint64_t>(static_cast<long double>(elapsed) * kMixRate / PerformanceFrequency());
    std::uint64_t& mixed = p_Mixer.clockMixed;
    // A clock that jumps by more than two seconds skips what it jumped over.
    if (target > mixed + 2 * kMixRate) mixed = target - 2 * kMixRate;
    p_Mixer.clockScratch.resize(1024 * kMixChannels);
    while (mixed < target) {
        const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(target - mixed, 1024));
        MixToOutputLocked(p_Mixer, std::span(p_Mixer.clockScratch.data(), frames * kMixChannels));
        mixed += frames;
    }
}

// Mixer's lock held: whether something depends on the mix keeping close step with the clock
// between the calls that catch it up: position notifications of a playing buffer, wave buffers
// waiting for their end, a capture, a test's clock.
bool TimingWatchedLocked(const Mixer& p_Mixer) {
    if (p_Mixer.captureLimit > 0 || ClockSourceReplaced()) return true;
    for (const SoundBufferState* state : p_Mixer.buffers)
        if (state->playing && !state->lost && !state->positions.empty()) return true;
    for (const MixSource* source : p_Mixer.sources)
        if (source->Pending()) return true;
    return false;
}

// Mixes what the platform clock says has passed since the output started: every 5 ms while
// something watches the timing, else every 100 ms (the calls that read or change the play state
// catch the mix up themselves).
void ClockThread(Event* p_Wake, const std::atomic<bool>* p_Stop) {
    constexpr std::uint32_t kWatchedMs = 5, kIdleMs = 100;
    std::uint32_t wait = kWatchedMs;
    for (;;) {
        p_Wake->Wait(wait);
        if (p_Stop->load()) return;
        Mixer& mixer = GlobalMixer();
        std::lock_guard lock(mixer.mutex);
        CatchUpClockLocked(mixer);
        wait = TimingWatchedLocked(mixer) ? kWatchedMs : kIdleMs;
    }
}

// On the paced clock a person hears the game: what each move mixed goes to the sound device's
// queue, a little ahead of what it plays so that a late pass leaves no gap, and never so far
// ahead that what is heard lags behind what is seen.
void QueuePaced(SDL_AudioDeviceID p_Device, std::span<const std::int16_t> p_Part) {
    constexpr Uint32 kBytesPerMs = kMixRate * kMixChannels * sizeof(std::int16_t) / 1000;
    constexpr Uint32 kLeadBytes = 60 * kBytesPerMs, kMostBytes = 300 * kBytesPerMs;
    const Uint32 queued = SDL_GetQueuedAudioSize(p_Device);
    if (queued > kMostBytes) return;
    if (queued == 0) {
        const std::vector<std::int16_t> silence(kLeadBytes / sizeof(std::int16_t));
        SDL_QueueAudio(p_Device, silence.data(), kLeadBytes);
    }
    SDL_QueueAudio(p_Device, p_Part.data(), static_cast<Uint32>(p_Part.size_bytes()));
}

// The fixed clock has moved: mix what it added and write it out, a piece at a time. The threads
// a piece's notifications wake (streams refilling, a movie presenting) are counted as running
// until they have done with them, and the next piece waits for that (platform/lockstep.h), as
// the clock's move does for the last: they never race the mix.
void FixedClockMoved() {
    std::vector<std::int16_t> scratch(1024 * kMixChannels);
    for (;;) {
        {
            Output& output = GlobalOutput();
            std::lock_guard lock(output.mutex);
            if (output.kind != DSOutputKind::Fixed) return;
            const std::uint64_t target = (FixedClockElapsedMs() - output.fixedOrigin) * kMixRate / 1000;
            if (output.fixedMixed >= target) return;
            const auto frames =
                static_cast<std::size_t>(std::min<std::uint64_t>(target - output.fixedMixed, 1024));
            const std::span<std::int16_t> part(scratch.data(), frames * kMixChannels);
            MixToOutput(part);
            if (output.sdlDevice != 0) QueuePaced(output.sdlDevice, part);
            if (output.disk) {
                std::fwrite(part.data(), sizeof(std::int16_t), part.size(), output.disk);
                std::fflush(output.disk);
            }
            output.fixedMixed += frames;
        }
        SettleThreads();
    }
}

SDL_AudioDeviceID OpenSdlOutput(SDL_AudioCallback p_Callback);

void StartFixedOutput(Output& p_Output) {
    p_Output.fixedOrigin = FixedClockElapsedMs();
    p_Output.fixedMixed = 0;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver && std::strcmp(driver, "disk") == 0) {
        const char* file = std::getenv("SDL_DISKAUDIOFILE");
        p_Output.disk = std::fopen(file && *file ? file : "sdlaudio.raw", "wb");
    } else if (FixedClockPaced()) {
        p_Output.sdlDevice = OpenSdlOutput(nullptr);
    }
    p_Output.kind = DSOutputKind::Fixed;
    SetFixedClockListener(FixedClockMoved);
}

void SdlCallback(void*, Uint8* p_Stream, int p_Length) {
    MixToOutput(std::span(reinterpret_cast<std::int16_t*>(p_Stream), static_cast<std::size_t>(p_Length) / 2));
}

// Opens SDL audio at the output's format unless SDL offers only its dummy driver; 0 when it
// cannot.
SDL_AudioDeviceID OpenSdlOutput(SDL_AudioCallback p_Callback) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver && std::strcmp(driver, "dummy") == 0) return 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    const char* current = SDL_GetCurrentAudioDriver();
    if (!current || std::strcmp(current, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kMixRate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(kMixChannels);
    want.samples = 1024;
    want.callback = p_Callback; // none: the device plays what is queued
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    SDL_PauseAudioDevice(device, 0);
    return device;
}

void StopOutputLocked(Output& p_Output) {
    if (p_Output.kind == DSOutputKind::Sdl) {
        SDL_CloseAudioDevice(p_Output.sdlDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        p_Output.sdlDevice = 0;
    } else if (p_Output.kind == DSOutputKind::Clock) {
        {
            Mixer& mixer = GlobalMixer();
            std::lock_guard lock(mixer.mutex);
            mixer.clockRunning = false;
            mixer.clockWake = nullptr;
        }
        p_Output.stopping = true;
        p_Output.wake->Set();
        p_Output.thread.Join();
        p_Output.thread = Thread();
        p_Output.wake.reset();
    } else if (p_Output.kind == DSOutputKind::Fixed) {
        SetFixedClockListener(nullptr);
        if (p_Output.sdlDevice != 0) {
            SDL_CloseAudioDevice(p_Output.sdlDevice);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            p_Output.sdlDevice = 0;
        }
        if (p_Output.disk) std::fclose(p_Output.disk);
        p_Output.disk = nullptr;
    }
    p_Output.kind = p_Output.handMixing ? DSOutputKind::Hand : DSOutputKind::None;
}

} // namespace

std::mutex& MixerMutex() {
    return GlobalMixer().mutex;
}

void RegisterSoundBuffer(SoundBufferState* p_State) {
    GlobalMixer().buffers.push_back(p_State);
}

void UnregisterSoundBuffer(SoundBufferState* p_State) {
    auto& buffers = GlobalMixer().buffers;
    buffers.erase(std::remove(buffers.begin(), buffers.end(), p_State), buffers.end());
}

float AttenuationGain(std::int32_t p_Hundredths) {
    if (p_Hundredths <= DSBVOLUME_MIN) return 0.0f;
    if (p_Hundredths >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, p_Hundredths / 2000.0));
}

void ComputeGains(SoundBufferState& p_State) {
    const float volume = AttenuationGain(p_State.volume);
    // A pan to one side attenuates the other.
    float left = volume * AttenuationGain(p_State.pan > 0 ? -p_State.pan : 0);
    float right = volume * AttenuationGain(p_State.pan < 0 ? p_State.pan : 0);
    if (p_State.flags & DSBCAPS_CTRL3D) Spatialise(p_State, left, right);
    p_State.gainLeft = left;
    p_State.gainRight = right;
}

void ComputeDeviceGains(const SoundDeviceShared* p_Device) {
    for (SoundBufferState* state : GlobalMixer().buffers)
        if (state->device.get() == p_Device) ComputeGains(*state);
}

void ApplyDeferred3D(const SoundDeviceShared* p_Device) {
    for (SoundBufferState* state : GlobalMixer().buffers) {
        if (state->device.get() != p_Device || !state->deferred3D) continue;
        state->params3D = *state->deferred3D;
        state->deferred3D.reset();
    }
}

std::uint64_t MixStep(const SoundBufferState& p_State) {
    return (static_cast<std::uint64_t>(p_State.frequency) << 32) / kMixRate;
}

void MixBuffers(std::span<float> p_Accumulator) {
    const std::size_t frames = p_Accumulator.size() / kMixChannels;
    for (SoundBufferState* state : GlobalMixer().buffers) {
        if (!state->playing || state->lost || state->frames == 0) continue;
        std::uint64_t position = state->position;
        const std::uint32_t from = static_cast<std::uint32_t>(position >> 32);
        const std::uint64_t fraction = static_cast<std::uint32_t>(position);
        const bool still = ChooseVoiceMixer(state->format)(*state, p_Accumulator.data(), frames, position);
        AdvanceCursor(*state, position, still);
        if (!state->positions.empty())
            SignalReachedPositions(*state, from, fraction + MixStep(*state) * frames, !still);
    }
    for (MixSource* source : GlobalMixer().sources)
        source->Mix(p_Accumulator);
}

void RegisterMixSource(MixSource* p_Source) {
    GlobalMixer().sources.push_back(p_Source);
}

void UnregisterMixSource(MixSource* p_Source) {
    auto& sources = GlobalMixer().sources;
    sources.erase(std::remove(sources.begin(), sources.end(), p_Source), sources.end());
}

void CatchUpSoundOutputLocked() {
    CatchUpClockLocked(GlobalMixer());
}

void WakeSoundOutputLocked() {
    if (Event* wake = GlobalMixer().clockWake) wake->Set();
}

void MixToOutput(std::span<std::int16_t> p_Out) {
    Mixer& mixer = GlobalMixer();
    std::lock_guard lock(mixer.mutex);
    MixToOutputLocked(mixer, p_Out);
}

namespace {

void MixToOutputLocked(Mixer& mixer, std::span<std::int16_t> p_Out) {
    mixer.accumulator.assign(p_Out.size(), 0.0f);
    MixBuffers(mixer.accumulator);
    for (std::size_t i = 0; i < p_Out.size(); ++i) {
        const float value = std::clamp(mixer.accumulator[i], -32768.0f, 32767.0f);
        p_Out[i] = static_cast<std::int16_t>(std::lrint(value));
    }
    if (mixer.captureLimit > 0) {
        const std::size_t room = mixer.captureLimit * kMixChannels -
                                 std::min(mixer.captured.size(), mixer.captureLimit * kMixChannels);
        const std::size_t take = std::min(room, p_Out.size());
        mixer.captured.insert(mixer.captured.end(), p_Out.begin(),
                              p_Out.begin() + static_cast<std::ptrdiff_t>(take));
    }
}

} // namespace

void EnsureSoundOutput() {
    Output& output = GlobalOutput();
    std::lock_guard lock(output.mutex);
    if (output.kind != DSOutputKind::None) return;
    if (FixedClockActive()) {
        StartFixedOutput(output);
        return;
    }
    if (const SDL_AudioDeviceID device = OpenSdlOutput(SdlCallback)) {
        output.sdlDevice = device;
        output.kind = DSOutputKind::Sdl;
        return;
    }
    output.wake = std::make_unique<Event>(false, false);
    output.stopping = false;
    Event* wake = output.wake.get();
    const std::atomic<bool>* stopping = &output.stopping;
    {
        Mixer& mixer = GlobalMixer();
        std::lock_guard lock(mixer.mutex);
        mixer.clockRunning = true;
        mixer.clockOrigin = PerformanceCounter();
        mixer.clockMixed = 0;
        mixer.clockWake = wake;
    }
    output.thread = Thread([wake, stopping] { ClockThread(wake, stopping); });
    output.kind = DSOutputKind::Clock;
}

void HoldSoundOutput() {
    Output& output = GlobalOutput();
    std::lock_guard lock(output.mutex);
    ++output.users;
}

void ReleaseSoundOutput() {
    Output& output = GlobalOutput();
    std::lock_guard lock(output.mutex);
    if (--output.users == 0) StopOutputLocked(output);
}

void SetDirectSoundHandMixing(bool p_On) {
    Output& output = GlobalOutput();
    std::lock_guard lock(output.mutex);
    output.handMixing = p_On;
    StopOutputLocked(output);
}

void MixDirectSound(std::span<std::int16_t> p_Out) {
    MixToOutput(p_Out);
}

DSOutputKind DirectSoundOutputKind() {
    Output& output = GlobalOutput();
    std::lock_guard lock(output.mutex);
    return output.kind;
}

void CaptureDirectSoundOutput(std::size_t p_MaxFrames) {
    Mixer& mixer = GlobalMixer();
    std::lock_guard lock(mixer.mutex);
    CatchUpClockLocked(mixer);
    mixer.captureLimit = p_MaxFrames;
    mixer.captured.clear();
    WakeSoundOutputLocked();
}

std::vector<std::int16_t> TakeCapturedAudio() {
    Mixer& mixer = GlobalMixer();
    std::lock_guard lock(mixer.mutex);
    std::vector<std::int16_t> out;
    out.swap(mixer.captured);
    return out;
}

void LoseDirectSoundBuffers() {
    Mixer& mixer = GlobalMixer();
    std::lock_guard lock(mixer.mutex);
    CatchUpClockLocked(mixer);
    for (SoundBufferState* state : mixer.buffers) {
        state->lost = true;
        state->playing = false;
    }
}

} // namespace platform
