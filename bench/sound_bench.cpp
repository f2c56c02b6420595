// Sixteen playing voices at various rates (resampled, with volume and pan) mixed for one second of
// output by the DirectSound stand-in, next to summing the same voices without resampling.
#include "platform/dsound.h"
#include "platform/dsound_testing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

// Both benchmarks build this many voices, so the plain sum and the mixer handle the same number of
// streams.
constexpr int kVoices = 16;
// Voice v takes kRates[v % 8], so voices 0 and 8 both start from 8000 Hz and 7 and 15 from 30000
// Hz.
constexpr std::uint32_t kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 12000, 30000};

// One second of a tone per voice, 16-bit mono or stereo.
std::vector<std::int16_t> Voice(int p_Index, std::uint32_t p_Rate, int p_Channels) {
    // One second of samples is the rate times the channels; for example, 22050 Hz stereo gives
    // 44100 samples, which is 88200 bytes.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(p_Rate) * p_Channels);
    // The phase step is 0.01 × (index + 1) radians a sample, so each voice carries a different
    // tone, with a peak of 3000.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<std::int16_t>(3000 * std::sin(0.01 * (p_Index + 1) * static_cast<double>(i)));
    return samples;
}

void BM_SumVoicesWithoutResampling(benchmark::State& state) {
    std::vector<std::vector<std::int16_t>> voices;
    for (int v = 0; v < kVoices; ++v)
        voices.push_back(Voice(v, kMixRate, 2));
    // The voices here are built at kMixRate in stereo, so each holds exactly accumulator.size()
    // samples and in[i] stays in range.
    std::vector<float> accumulator(kMixRate * 2);
    std::vector<std::int16_t> out(kMixRate * 2);
    for (auto _ : state) {
        // Voices add into the accumulator, so it must be cleared on every pass or the sums would
        // keep growing.
        std::fill(accumulator.begin(), accumulator.end(), 0.0f);
        for (int v = 0; v < kVoices; ++v) {
            // The gains run from 0.5 for voice 0 to 0.95 for voice 15, 11.6 in total.
            const float gain = 0.5f + 0.03f * v;
            const std::int16_t* in = voices[static_cast<std::size_t>(v)].data();
            for (std::size_t i = 0; i < accumulator.size(); ++i)
                accumulator[i] += in[i] * gain;
        }
        // With all gains the peak can reach 11.6 × 3000 = 34800, past 32767, so each sum is
        // clamped before rounding to 16 bits.
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<std::int16_t>(std::lrint(std::clamp(accumulator[i], -32768.0f, 32767.0f)));
        benchmark::DoNotOptimize(out.data());
    }
    // Each iteration produces one second of output, so the time per iteration reads directly
    // against real time.
    state.counters["audio_s_per_iteration"] = 1;
}
BENCHMARK(BM_SumVoicesWithoutResampling)->Unit(benchmark::kMillisecond);

void BM_MixSixteenVoices(benchmark::State& state) {
    // The reset here and the one at the end keep state from other benchmarks out of this run.
    ResetDirectSoundStandIn();
    SetDirectSoundHandMixing(true);
    IDirectSound* sound = nullptr;
    if (DirectSoundCreate(nullptr, &sound, nullptr) != DS_OK) {
        state.SkipWithError("no DirectSound object");
        return;
    }
    std::vector<IDirectSoundBuffer*> buffers;
    for (int v = 0; v < kVoices; ++v) {
        // Voices with v % 3 == 0 (0, 3, 6, 9, 12 and 15) are stereo, and the other ten are mono.
        const std::uint32_t rate = kRates[v % 8];
        const int channels = v % 3 == 0 ? 2 : 1;
        const std::vector<std::int16_t> samples = Voice(v, rate, channels);
        WAVEFORMATEX format;
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = static_cast<std::uint16_t>(channels);
        format.nSamplesPerSec = rate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = static_cast<std::uint16_t>(2 * channels);
        // For example, 11025 Hz mono with a block of 2 bytes gives 22050 bytes a second.
        format.nAvgBytesPerSec = rate * format.nBlockAlign;
        DSBUFFERDESC desc;
        desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
        // Samples are 16-bit, so the buffer holds two bytes for each one.
        desc.dwBufferBytes = static_cast<std::uint32_t>(samples.size() * 2);
        desc.lpwfxFormat = &format;
        IDirectSoundBuffer* buffer = nullptr;
        sound->CreateSoundBuffer(&desc, &buffer, nullptr);
        void *part1 = nullptr, *part2 = nullptr;
        std::uint32_t size1 = 0, size2 = 0;
        // The whole buffer is locked from offset 0, and only the first part, size1 bytes, receives
        // the samples.
        buffer->Lock(0, desc.dwBufferBytes, &part1, &size1, &part2, &size2, 0);
        std::memcpy(part1, samples.data(), size1);
        buffer->Unlock(part1, size1, part2, size2);
        // Volume is in hundredths of a decibel, from 0 for voice 0 down to −1500 (−15 dB) for
        // voice 15.
        buffer->SetVolume(-100 * v);
        // Pan sweeps from −9000 for voice 0 to +9000 for voice 15 (15 × 1200 − 9000).
        buffer->SetPan(v * 1200 - 9000);
        // The rate is shifted by 37 × v, so every voice except voice 0 plays off its buffer's own
        // rate; voice 8 plays at 8296 Hz.
        buffer->SetFrequency(rate + 37 * v);
        // Looping keeps each one-second buffer sounding through all the iterations.
        buffer->Play(0, 0, DSBPLAY_LOOPING);
        buffers.push_back(buffer);
    }
    std::vector<std::int16_t> out(kMixRate * 2);
    for (auto _ : state) {
        MixDirectSound(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["audio_s_per_iteration"] = 1;
    // Buffers are released before the object that created them.
    for (IDirectSoundBuffer* buffer : buffers)
        buffer->Release();
    sound->Release();
    ResetDirectSoundStandIn();
}
BENCHMARK(BM_MixSixteenVoices)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
