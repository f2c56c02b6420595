// The wave-output stand-in: formats, buffers played in order through the mixer at the device's
// rate, volume and playback rate, WOM_DONE from the device's thread, reset and close; and a
// refilling player against a mixing thread under ThreadSanitizer.
#include "platform/dsound.h"
#include "platform/dsound_testing.h"
#include "platform/sync.h"
#include "platform/wave_out.h"
#include "platform/wave_out_testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Builds a PCM format whose block align and byte rate follow from channels and bits: 2 channels of
// 16 bits at 22050 give nBlockAlign 2 * 16 / 8 = 4 and nAvgBytesPerSec 4 * 22050 = 88200. Cases
// then alter single fields to make formats the open must refuse.
WAVEFORMATEX Format(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits = 16) {
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    return f;
}

// What the device reported, and on which thread.
struct Reports {
    // Guards both vectors: the callback appends from the device's thread while the test reads
    // them.
    std::mutex mutex;
    // Headers in the order their WOM_DONE came.
    std::vector<WAVEHDR*> done;
    // The thread of every callback, whatever its message, so a test can check that none ran on its
    // own thread.
    std::vector<std::thread::id> threads;
};
// The device's callback: user is the Reports pointer given at open. Every message's thread is
// kept, but a header only for WOM_DONE.
void Record(HWAVEOUT, std::uint32_t message, std::uintptr_t user, std::uintptr_t header, std::uintptr_t) {
    auto* reports = reinterpret_cast<Reports*>(user);
    std::lock_guard lock(reports->mutex);
    if (message == WOM_DONE) reports->done.push_back(reinterpret_cast<WAVEHDR*>(header));
    reports->threads.push_back(std::this_thread::get_id());
}

struct Buffer {
    explicit Buffer(std::size_t samples, std::int16_t value) : data(samples, value) {
        header.lpData = reinterpret_cast<char*>(data.data());
        // Bytes, two per 16-bit sample: 100 samples give 200.
        header.dwBufferLength = static_cast<std::uint32_t>(samples * 2);
    }
    std::vector<std::int16_t> data;
    WAVEHDR header;
};

class WaveOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDirectSoundStandIn();
        ResetWaveOutStandIn();
        SetDirectSoundHandMixing(true);
    }
    // Each test must close every device it opened; the count check fails a test that leaves one
    // open.
    void TearDown() override {
        EXPECT_EQ(LiveWaveOutDevices(), 0);
        ResetDirectSoundStandIn();
        ResetWaveOutStandIn();
    }
    // Interleaved stereo, two samples per frame: 200 frames give 400 samples.
    std::vector<std::int16_t> Mix(std::size_t frames) {
        std::vector<std::int16_t> out(2 * frames);
        MixDirectSound(out);
        return out;
    }
};

TEST_F(WaveOutTest, OpenChecksTheFormat) {
    struct Case {
        const char* name;
        WAVEFORMATEX format;
        MMRESULT expected;
    };
    // Stereo 16-bit needs a block align of 4; 2 must be refused.
    WAVEFORMATEX badAlign = Format(2, 22050);
    badAlign.nBlockAlign = 2;
    WAVEFORMATEX adpcm = Format(1, 22050);
    // Tag 2 is not WAVE_FORMAT_PCM, so the format is refused although its sizes agree.
    adpcm.wFormatTag = 2;
    const Case cases[] = {
        {"mono 16", Format(1, 22050), MMSYSERR_NOERROR},
        {"stereo 44100", Format(2, 44100), MMSYSERR_NOERROR},
        {"8 bits", Format(1, 22050, 8), WAVERR_BADFORMAT},
        {"3 channels", Format(3, 22050), WAVERR_BADFORMAT},
        {"block align", badAlign, WAVERR_BADFORMAT},
        {"not PCM", adpcm, WAVERR_BADFORMAT},
        {"rate 0", Format(1, 0), WAVERR_BADFORMAT},
    };
    // A handle comes back exactly when the open succeeds, and each opened device is closed so
    // TearDown's count stays at zero.
    for (const Case& c : cases) {
        HWAVEOUT device = nullptr;
        EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &c.format, nullptr, 0, CALLBACK_NULL), c.expected)
            << c.name;
        EXPECT_EQ(device != nullptr, c.expected == MMSYSERR_NOERROR) << c.name;
        if (device) {
            EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
        }
    }
    // Forces the open to fail with this code although the format is valid, and the handle must
    // stay null.
    FailWaveOutCall(WaveCall::Open, MMSYSERR_NODRIVER);
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX mono = Format(1, 22050);
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &mono, nullptr, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
}

TEST_F(WaveOutTest, BuffersPlayInOrderAndComeBackFromTheDevicesThread) {
    Reports reports;
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX mono = Format(1, kMixRate);
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &mono, Record, reinterpret_cast<std::uintptr_t>(&reports),
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    Buffer a(100, 1000), b(50, -2000), c(10, 300);
    // A header must be prepared before it can be written.
    EXPECT_EQ(waveOutWrite(device, &a.header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    for (Buffer* buffer : {&a, &b, &c}) {
        ASSERT_EQ(waveOutPrepareHeader(device, &buffer->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &buffer->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        EXPECT_TRUE(buffer->header.dwFlags & WHDR_INQUEUE);
    }
    // While buffers are queued, both unprepare and close refuse with WAVERR_STILLPLAYING.
    EXPECT_EQ(waveOutUnprepareHeader(device, &a.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);

    // Mono at the mixer's rate and full volume: every sample on both sides as it stands.
    const std::vector<std::int16_t> out = Mix(200);
    // Traced: 100 + 50 + 10 = 160 samples are queued, so frames 0 to 99 carry 1000, 100 to 149
    // carry -2000, 150 to 159 carry 300, and the remaining 40 are silence.
    for (std::size_t i = 0; i < 200; ++i) {
        const std::int16_t want = i < 100 ? 1000 : i < 150 ? -2000 : i < 160 ? 300 : 0;
        ASSERT_EQ(out[2 * i], want) << i;
        ASSERT_EQ(out[2 * i + 1], want) << i;
    }
    // Up to about a second of waiting for the three WOM_DONEs, which come from the device's thread
    // after the mix, not from within it.
    for (int i = 0; i < 1000; ++i) {
        std::lock_guard lock(reports.mutex);
        if (reports.done.size() == 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        std::lock_guard lock(reports.mutex);
        EXPECT_EQ(reports.done, (std::vector<WAVEHDR*>{&a.header, &b.header, &c.header}));
        for (const std::thread::id id : reports.threads)
            EXPECT_NE(id, std::this_thread::get_id()) << "WOM_DONE never comes from inside the mix";
    }
    EXPECT_TRUE(a.header.dwFlags & WHDR_DONE);
    EXPECT_FALSE(a.header.dwFlags & WHDR_INQUEUE);
    for (Buffer* buffer : {&a, &b, &c})
        EXPECT_EQ(waveOutUnprepareHeader(device, &buffer->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_F(WaveOutTest, VolumeRateAndReset) {
    Reports reports;
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX stereo = Format(2, kMixRate);
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &stereo, Record, reinterpret_cast<std::uintptr_t>(&reports),
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // Defaults: a playback rate of 0x10000 is 1.0 in 16.16 fixed point, and both volume words are
    // at full.
    std::uint32_t value = 0;
    ASSERT_EQ(waveOutGetPlaybackRate(device, &value), MMSYSERR_NOERROR);
    EXPECT_EQ(value, 0x10000u);
    ASSERT_EQ(waveOutGetVolume(device, &value), MMSYSERR_NOERROR);
    EXPECT_EQ(value, 0xFFFFFFFFu);

    // Left level in the low word: left at full, right silent; twice the speed takes every other frame.
    ASSERT_EQ(waveOutSetVolume(device, 0x0000FFFF), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutSetPlaybackRate(device, 0x20000), MMSYSERR_NOERROR);
    // 100 stereo frames, frame i holding 10 * i on both sides; at rate 0x20000 the mix takes
    // frames 0, 2, 4 and so on, so output frame i holds 20 * i on the left.
    Buffer ramp(2 * 100, 0);
    for (int i = 0; i < 100; ++i)
        ramp.data[2 * i] = ramp.data[2 * i + 1] = static_cast<std::int16_t>(10 * i);
    // Outlasts the 50 mixed frames, so the reset finds a buffer still playing and must end it.
    Buffer rest(2 * 1000, 7);
    for (Buffer* buffer : {&ramp, &rest}) {
        ASSERT_EQ(waveOutPrepareHeader(device, &buffer->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &buffer->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    const std::vector<std::int16_t> out = Mix(50);
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(out[2 * i], 20 * i) << i;
        ASSERT_EQ(out[2 * i + 1], 0) << i;
    }
    // The reset ends the rest at once, and every WOM_DONE has come before it returns.
    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    {
        std::lock_guard lock(reports.mutex);
        EXPECT_EQ(reports.done, (std::vector<WAVEHDR*>{&ramp.header, &rest.header}));
    }
    EXPECT_TRUE(rest.header.dwFlags & WHDR_DONE);
    // With every buffer returned by the reset, nothing is left queued and the mix is silent.
    for (const std::int16_t sample : Mix(20))
        EXPECT_EQ(sample, 0);
    for (Buffer* buffer : {&ramp, &rest})
        EXPECT_EQ(waveOutUnprepareHeader(device, &buffer->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// A player that writes each buffer again as it comes back (as the movie player does) while
// another thread mixes, then a reset and close from the test's thread.
struct Refiller {
    HWAVEOUT device = nullptr;
    // Starts at 0 with a maximum of 8: one release per returned buffer, and at most the eight
    // buffers are in flight.
    Semaphore returned{0, 8};
};
// Runs on the device's thread and only counts returns; the writing is left to the writer thread.
void Returned(HWAVEOUT, std::uint32_t message, std::uintptr_t user, std::uintptr_t, std::uintptr_t) {
    if (message == WOM_DONE) reinterpret_cast<Refiller*>(user)->returned.Release();
}

TEST(WaveOutStress, RefillingAgainstAMixingThreadThenResetAndClose) {
    ResetDirectSoundStandIn();
    SetDirectSoundHandMixing(true);
    // Thirty rounds with runs of 0 to 4 ms, so the stop lands at varying points between mixes and
    // refills.
    for (int round = 0; round < 30; ++round) {
        Refiller refiller;
        const WAVEFORMATEX stereo = Format(2, 11025);
        ASSERT_EQ(waveOutOpen(&refiller.device, WAVE_MAPPER, &stereo, Returned,
                              reinterpret_cast<std::uintptr_t>(&refiller), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        // unique_ptr keeps each header at a fixed address while the vector grows, since the device
        // holds pointers to the headers.
        std::vector<std::unique_ptr<Buffer>> buffers;
        for (int i = 0; i < 8; ++i) {
            buffers.push_back(std::make_unique<Buffer>(2 * 64, static_cast<std::int16_t>(i)));
            ASSERT_EQ(waveOutPrepareHeader(refiller.device, &buffers.back()->header, sizeof(WAVEHDR)),
                      MMSYSERR_NOERROR);
            ASSERT_EQ(waveOutWrite(refiller.device, &buffers.back()->header, sizeof(WAVEHDR)),
                      MMSYSERR_NOERROR);
        }
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            for (int next = 0; !stop.load();) {
                // The 5 ms timeout lets the writer see stop even when no buffer comes back.
                if (refiller.returned.Wait(5) != WaitResult::Signaled) continue;
                // Buffers return in the order they were written, so the next one in the rotation
                // is the one just returned.
                waveOutWrite(refiller.device, &buffers[next]->header, sizeof(WAVEHDR));
                next = (next + 1) % 8;
            }
        });
        std::thread mixer([&] {
            // 37 frames, which do not divide the 64-frame buffers, so mixes straddle buffer
            // boundaries.
            std::vector<std::int16_t> out(2 * 37);
            while (!stop.load())
                MixDirectSound(out);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 5));
        stop = true;
        // Both threads are joined first, so that reset, unprepare and close run with no other
        // thread using the device.
        mixer.join();
        writer.join();
        // The reset returns any buffers still queued, without which the unprepares would refuse.
        ASSERT_EQ(waveOutReset(refiller.device), MMSYSERR_NOERROR);
        for (auto& buffer : buffers)
            EXPECT_EQ(waveOutUnprepareHeader(refiller.device, &buffer->header, sizeof(WAVEHDR)),
                      MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutClose(refiller.device), MMSYSERR_NOERROR);
    }
    // All thirty rounds' devices must be closed.
    EXPECT_EQ(LiveWaveOutDevices(), 0);
    ResetDirectSoundStandIn();
}

} // namespace
