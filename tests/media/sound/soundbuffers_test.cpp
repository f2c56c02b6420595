// The sound manager's samples and buffer pool: loading, the control scales, reuse, duplicates,
// recycling over the budget, reserved buffers and the error pairs of DirectSound failures.
#include "media/sound/soundmanager.h"

#include "platform/clock.h"
#include "platform/dsound_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

using namespace platform;

namespace {

// A made-up non-null handle for SelectDevice. None of these tests needs a real window.
HWND FakeWindow() {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000));
}

// A sound source that counts its calls.
struct Source {
    // Stored as mono 16-bit values, so with the default single channel each value is one frame.
    std::vector<std::int16_t> pcm;
    std::int32_t rate = 22050;
    std::int32_t channels = 1;
    // When set, Info still fills every output but returns 0.
    bool failInfo = false;
    // When set, Load still copies the data but returns 0.
    bool failLoad = false;
    std::int32_t reportedBytes = -1; // what info reports, when not the data's size
    int infoCalls = 0, loadCalls = 0, closeCalls = 0;

    static int Info(const char*, std::int32_t* p_Bytes, std::int32_t* p_Rate, std::int32_t* p_Bits,
                    std::int32_t* p_Channels, void* p_User) {
        auto* s = static_cast<Source*>(p_User);
        ++s->infoCalls;
        *p_Bytes = s->reportedBytes >= 0 ? s->reportedBytes : static_cast<std::int32_t>(s->pcm.size() * 2);
        *p_Rate = s->rate;
        *p_Bits = 16;
        *p_Channels = s->channels;
        return s->failInfo ? 0 : 1;
    }
    static int Load(void* p_Destination, std::int32_t p_Bytes, void* p_User) {
        auto* s = static_cast<Source*>(p_User);
        ++s->loadCalls;
        // The copy is made before the failure flag is looked at, so a failed load still writes the
        // destination.
        std::memcpy(p_Destination, s->pcm.data(), static_cast<std::size_t>(p_Bytes));
        return s->failLoad ? 0 : 1;
    }
    static void Close(void* p_User) { ++static_cast<Source*>(p_User)->closeCalls; }
};

// Tone(100) is 100 mono frames, which makes 200 bytes.
Source Tone(std::size_t p_Frames, std::int16_t p_Value = 1000) {
    Source source;
    source.pcm.assign(p_Frames, p_Value);
    return source;
}

// Owns the manager by value and every sample through m_Samples. TearDown frees the samples that
// are still tagged before Shutdown, then checks that no DirectSound objects remain.
class SoundBuffersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDirectSoundStandIn();
        SetDirectSoundHandMixing(true);
        m_Baseline = LiveDirectSoundObjects();
    }
    void TearDown() override {
        // Only samples still tagged are freed, because tests free some themselves and a second
        // free fails.
        for (auto& sample : m_Samples)
            if (sample->tag == SMX_TAG_SAMPLE) m_Manager.FreeSample(sample.get());
        m_Manager.Shutdown();
        EXPECT_EQ(LiveDirectSoundObjects(), m_Baseline);
        ResetDirectSoundStandIn();
    }
    // Installs one device whose hardware mixing counts decide the buffer mode. The busy-sample
    // test shows that 16 and 0 give software buffers and 16 and 16 give hardware.
    void Open(std::uint32_t p_HwAll = 0, std::uint32_t p_HwStreaming = 0) {
        DSDeviceEntry device;
        device.description = "Primary Sound Driver";
        device.maxHwMixingAllBuffers = p_HwAll;
        device.maxHwMixingStreamingBuffers = p_HwStreaming;
        SetDirectSoundDevices({device});
        ASSERT_TRUE(m_Manager.Init(SMX_LIBVERSION, 0));
        ASSERT_TRUE(m_Manager.SelectDevice(FakeWindow(), m_Manager.GetDevice(0), SMX_DEVICE_2D));
    }
    SMXSample* Load(Source& p_Source, std::uint32_t p_Flags = 0) {
        // The manager's pool points back at samples, so each sample is kept behind a unique_ptr to
        // keep its address fixed as the vector grows.
        m_Samples.push_back(std::make_unique<SMXSample>());
        SMXSample* sample = m_Samples.back().get();
        EXPECT_TRUE(m_Manager.LoadSample("sound", sample, Source::Info, Source::Load, Source::Close,
                                         &p_Source, p_Flags));
        return sample;
    }
    void ExpectError(std::int32_t p_Code, std::int32_t p_Detail, const std::string& p_What) {
        EXPECT_EQ(m_Manager.GetErrorCode(), p_Code) << p_What;
        EXPECT_EQ(m_Manager.GetErrorDetail(), p_Detail) << p_What;
    }
    static std::vector<std::int16_t> Mix(std::size_t p_Frames) {
        std::vector<std::int16_t> out(p_Frames * 2);
        MixDirectSound(out);
        return out;
    }

    CSoundManager m_Manager;
    std::vector<std::unique_ptr<SMXSample>> m_Samples;
    std::size_t m_Baseline = 0;
};

// A clock the test sets to the millisecond, for buffer start times.
class MillisecondClock : public ClockSource {
public:
    // Registers itself as the clock for as long as it lives and unregisters in the destructor, so
    // later tests never read a destroyed clock.
    MillisecondClock() { SetClockSource(this); }
    ~MillisecondClock() override { SetClockSource(nullptr); }
    std::uint64_t Counter() override { return m_Ms; }
    // A frequency of 1000 makes Counter a count of milliseconds.
    std::uint64_t Frequency() override { return 1000; }
    void Set(std::uint64_t p_Ms) { m_Ms = p_Ms; }

private:
    std::uint64_t m_Ms = 100000;
};

TEST_F(SoundBuffersTest, LoadSampleChecksItsArgumentsAndCallsTheSourceInOrder) {
    Source source = Tone(100);
    SMXSample sample;
    // Each case passes null for one argument. The detail is that argument's position: name 1, info
    // 3, load 4, close 5.
    struct Case {
        const char* name;
        bool (*call)(CSoundManager&, SMXSample&, Source&);
        std::int32_t detail;
    };
    const Case cases[] = {
        {"name",
         [](CSoundManager& m, SMXSample& s, Source& src) {
             return m.LoadSample(nullptr, &s, Source::Info, Source::Load, Source::Close, &src, 0);
         },
         1},
        {"info",
         [](CSoundManager& m, SMXSample& s, Source& src) {
             return m.LoadSample("x", &s, nullptr, Source::Load, Source::Close, &src, 0);
         },
         3},
        {"load",
         [](CSoundManager& m, SMXSample& s, Source& src) {
             return m.LoadSample("x", &s, Source::Info, nullptr, Source::Close, &src, 0);
         },
         4},
        {"close",
         [](CSoundManager& m, SMXSample& s, Source& src) {
             return m.LoadSample("x", &s, Source::Info, Source::Load, nullptr, &src, 0);
         },
         5},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.call(m_Manager, sample, source)) << c.name;
        ExpectError(SMXERR_ARGUMENT, c.detail, c.name);
    }
    // Info was never called, so every argument check happens before any callback.
    EXPECT_EQ(source.infoCalls, 0);

    // Loaded without a device: data, format and description filled, the source closed once.
    ASSERT_TRUE(
        m_Manager.LoadSample("door.apc", &sample, Source::Info, Source::Load, Source::Close, &source, 0));
    EXPECT_EQ(sample.tag, SMX_TAG_SAMPLE);
    EXPECT_EQ(sample.name, "door.apc");
    EXPECT_EQ(sample.desc.dwSize, kDSBufferDescSize);
    EXPECT_EQ(sample.desc.dwFlags, 0x100E2u);
    // 100 mono frames of 16 bits make 200 bytes.
    EXPECT_EQ(sample.desc.dwBufferBytes, 200u);
    ASSERT_NE(sample.desc.lpwfxFormat, nullptr);
    // Block align is 1 channel times 2 bytes, and bytes per second are 22050 times 2 = 44100.
    EXPECT_EQ(sample.desc.lpwfxFormat->nBlockAlign, 2);
    EXPECT_EQ(sample.desc.lpwfxFormat->nAvgBytesPerSec, 44100u);
    ASSERT_NE(sample.data, nullptr);
    // Index 99, the last value, holds the tone, so the whole data was copied.
    EXPECT_EQ(reinterpret_cast<std::int16_t*>(sample.data.get())[99], 1000);
    // Each callback runs exactly once.
    EXPECT_EQ((std::vector<int>{source.infoCalls, source.loadCalls, source.closeCalls}),
              (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(m_Manager.FreeSample(&sample));
    // Freeing clears the tag. A second free fails with detail 1, the sample argument.
    EXPECT_EQ(sample.tag, 0u);
    EXPECT_FALSE(m_Manager.FreeSample(&sample));
    ExpectError(SMXERR_ARGUMENT, 1, "freed twice");

    // Load on demand: no data until an upload.
    source = Tone(100);
    // On demand, info and close run but load does not, and data stays null until an upload.
    ASSERT_TRUE(m_Manager.LoadSample("v.apc", &sample, Source::Info, Source::Load, Source::Close, &source,
                                     SMX_SAMPLE_ON_DEMAND));
    EXPECT_EQ(sample.data, nullptr);
    EXPECT_EQ((std::vector<int>{source.infoCalls, source.loadCalls, source.closeCalls}),
              (std::vector<int>{1, 0, 1}));
    m_Manager.FreeSample(&sample);

    source = Tone(100);
    // A failing info callback gives SMXERR_INFO_CALLBACK with detail 0.
    source.failInfo = true;
    EXPECT_FALSE(m_Manager.LoadSample("x", &sample, Source::Info, Source::Load, Source::Close, &source, 0));
    ExpectError(SMXERR_INFO_CALLBACK, 0, "info fails");
    source = Tone(100);
    source.failLoad = true;
    EXPECT_FALSE(m_Manager.LoadSample("x", &sample, Source::Info, Source::Load, Source::Close, &source, 0));
    // A failing load gives detail 2. The sample is left untagged and without data, and the source
    // is still closed once.
    ExpectError(SMXERR_LOAD_CALLBACK, 2, "load fails");
    EXPECT_EQ(sample.tag, 0u);
    EXPECT_EQ(sample.data, nullptr);
    EXPECT_EQ(source.closeCalls, 1);
    source = Tone(100);
    // A reported size of 0 counts as an info failure, and load is never called.
    source.reportedBytes = 0;
    EXPECT_FALSE(m_Manager.LoadSample("x", &sample, Source::Info, Source::Load, Source::Close, &source, 0));
    ExpectError(SMXERR_INFO_CALLBACK, 0, "no data");
    EXPECT_EQ(source.loadCalls, 0);
}

TEST_F(SoundBuffersTest, VolumePanFrequencyAndPositionScales) {
    Open();
    // 400 values read as stereo are 200 frames, 800 bytes.
    Source source = Tone(400);
    source.channels = 2;
    SMXSample* sample = Load(source);
    SMXBuffer* buffer = m_Manager.GetBufferForSample(sample, SMX_BUFFER_2D);
    ASSERT_NE(buffer, nullptr);

    struct Level {
        std::int32_t value;
        bool ok;
        std::int32_t sent;
    };
    // The volume scale is logarithmic in hundredths of a decibel: 2000 * log10(v / 100) gives
    // -2000 for 10 and -602 for 50, and 0 is floored at -10000. The values 101 and -1 are refused
    // with detail 2.
    for (const Level& v : {Level{0, true, -10000}, Level{10, true, -2000}, Level{50, true, -602},
                           Level{100, true, 0}, Level{101, false, 0}, Level{-1, false, 0}}) {
        EXPECT_EQ(m_Manager.SetBufferVolume(buffer, v.value), v.ok) << v.value;
        std::int32_t volume = 1;
        buffer->buffer->GetVolume(&volume);
        if (v.ok)
            EXPECT_EQ(volume, v.sent) << v.value;
        else
            ExpectError(SMXERR_ARGUMENT, 2, "volume " + std::to_string(v.value));
    }
    // Pan uses the same curve, signed by side: -50 gives -602 and 50 gives 602, while the ends
    // give -10000 and 10000.
    for (const Level& p : {Level{-100, true, -10000}, Level{-50, true, -602}, Level{0, true, 0},
                           Level{50, true, 602}, Level{100, true, 10000}, Level{101, false, 0}}) {
        EXPECT_EQ(m_Manager.SetBufferPan(buffer, p.value), p.ok) << p.value;
        std::int32_t pan = 1;
        buffer->buffer->GetPan(&pan);
        if (p.ok)
            EXPECT_EQ(pan, p.sent) << p.value;
        else
            ExpectError(SMXERR_ARGUMENT, 2, "pan " + std::to_string(p.value));
    }
    // Frequency 0 restores the sample's own 22050. 50 is raised to 100 and 200000 lowered to
    // 100000, and unlike volume and pan none of these values is refused.
    for (const Level& f : {Level{50, true, 100}, Level{0, true, 22050}, Level{44100, true, 44100},
                           Level{200000, true, 100000}}) {
        EXPECT_TRUE(m_Manager.SetBufferFrequency(buffer, f.value)) << f.value;
        std::uint32_t frequency = 0;
        buffer->buffer->GetFrequency(&frequency);
        EXPECT_EQ(frequency, static_cast<std::uint32_t>(f.sent)) << f.value;
    }
    // 800 bytes of 16-bit stereo: past the end goes to the last frame.
    for (const Level& at :
         {Level{0, true, 0}, Level{6, true, 4}, Level{800, true, 796}, Level{5000, true, 796}}) {
        // Positions round down to whole 4-byte stereo frames: 6 becomes 4, and 800 or more becomes
        // 796, the start of the last frame.
        EXPECT_TRUE(m_Manager.SetBufferPosition(buffer, at.value)) << at.value;
        // play is preset to 1 so the expected 0 cannot come from an untouched variable.
        std::uint32_t play = 1, write = 0;
        buffer->buffer->GetCurrentPosition(&play, &write);
        EXPECT_EQ(play, static_cast<std::uint32_t>(at.sent)) << at.value;
    }
    // The sample-level setters apply the same range check and detail.
    EXPECT_FALSE(m_Manager.SetSampleVolume(sample, 101));
    ExpectError(SMXERR_ARGUMENT, 2, "sample volume");
    EXPECT_TRUE(m_Manager.SetSampleVolume(sample, 100));
    EXPECT_TRUE(m_Manager.SetSampleFrequency(sample, 11025));

    SMXBufferInfo info;
    // Reports the format and caps: 2 channels and 800 bytes.
    ASSERT_TRUE(m_Manager.GetBufferInfo(buffer, &info));
    EXPECT_EQ(info.format.nChannels, 2);
    EXPECT_EQ(info.caps.dwBufferBytes, 800u);
    EXPECT_EQ(info.caps.dwSize, kDSBCapsSize);
}

TEST_F(SoundBuffersTest, PlayedSamplesReachTheMixAndEnd) {
    Open();
    // 100 mono frames of 3000, played once without looping.
    Source source = Tone(100, 3000);
    SMXSample* sample = Load(source);
    ASSERT_TRUE(m_Manager.PlaySample2D(sample, 0));
    EXPECT_TRUE(m_Manager.IsSamplePlaying(sample));
    // 120 frames: the mono source reaches both channels, the right of frame 99 still holds the
    // tone, and frame 110 is silent.
    const auto out = Mix(120);
    EXPECT_EQ(out[0], 3000);
    EXPECT_EQ(out[2 * 99 + 1], 3000);
    EXPECT_EQ(out[2 * 110], 0);
    // The buffer reached its end during the mix, so the sample no longer plays.
    EXPECT_FALSE(m_Manager.IsSamplePlaying(sample));

    ASSERT_TRUE(m_Manager.PlaySample2D(sample, SMX_PLAY_LOOP));
    // 250 frames is well past 100, but a looping buffer keeps playing.
    Mix(250);
    EXPECT_TRUE(m_Manager.IsSamplePlaying(sample));
    EXPECT_TRUE(m_Manager.StopSample(sample));
    EXPECT_FALSE(m_Manager.IsSamplePlaying(sample));
    // After stopping, the buffer stays in the pool, and the second play reused it rather than
    // adding one.
    EXPECT_EQ(m_Manager.GetPoolCount(), 1);

    // PlayBuffer puts pan and volume back unless told to keep them.
    SMXBuffer* buffer = m_Manager.GetPoolBuffer(0);
    ASSERT_TRUE(m_Manager.SetBufferVolume(buffer, 50));
    ASSERT_TRUE(m_Manager.SetBufferPan(buffer, 50));
    // With play flags 0 and both keep flags, the 50 and 50 settings stay at -602 and 602.
    ASSERT_TRUE(m_Manager.PlayBuffer(buffer, 0, SMX_KEEP_VOLUME | SMX_KEEP_PAN));
    std::int32_t volume = 0, pan = 0;
    buffer->buffer->GetVolume(&volume);
    buffer->buffer->GetPan(&pan);
    EXPECT_EQ(volume, -602);
    EXPECT_EQ(pan, 602);
    // SMX_PLAY_DEFAULTS resets volume and pan to 0 even though the keep flags are passed.
    ASSERT_TRUE(m_Manager.PlayBuffer(buffer, SMX_PLAY_DEFAULTS, SMX_KEEP_VOLUME | SMX_KEEP_PAN));
    buffer->buffer->GetVolume(&volume);
    buffer->buffer->GetPan(&pan);
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(pan, 0);
    EXPECT_EQ(buffer->flags & 0xFF, static_cast<std::uint32_t>(SMX_PLAY_LOOP | SMX_PLAY_DEFAULTS));
}

// A busy sample's second play gets a buffer of its own: a new upload, or a duplicate when the
// device mixes in software. A finished buffer is played again without a new upload.
TEST_F(SoundBuffersTest, ABusySampleGetsANewBufferOrADuplicateByMode) {
    // Both modes run in one fixture. The Shutdown at the end of each pass lets the second Open
    // start with an empty pool.
    for (const bool software : {false, true}) {
        SCOPED_TRACE(software ? "software buffers" : "hardware buffers");
        Open(16, software ? 0 : 16);
        ASSERT_EQ(m_Manager.UsesSoftwareBuffers(), software);
        Source source = Tone(100);
        // Loaded on demand, so loadCalls counts each upload.
        SMXSample* sample = Load(source, SMX_SAMPLE_ON_DEMAND);
        ASSERT_TRUE(m_Manager.PlaySample2D(sample, SMX_PLAY_LOOP));
        EXPECT_EQ(source.loadCalls, 1);
        // The first buffer is still looping, so the second play needs a second buffer.
        ASSERT_TRUE(m_Manager.PlaySample2D(sample, 0));
        EXPECT_EQ(sample->buffersInUse, 2);
        ASSERT_EQ(sample->buffers.size(), 2u);
        // Hardware uploads again for 400 pool bytes. Software duplicates the first buffer, reusing
        // its memory, and stays at 200.
        EXPECT_EQ(source.loadCalls, software ? 1 : 2);
        EXPECT_EQ(m_Manager.GetPoolBytes(), software ? 200u : 400u) << "a duplicate adds no bytes";
        DSBCAPS caps;
        m_Manager.GetPoolBuffer(1)->buffer->GetCaps(&caps);
        EXPECT_EQ((caps.dwFlags & DSBCAPS_LOCSOFTWARE) != 0, software) << "in software memory when asked";
        EXPECT_EQ((caps.dwFlags & DSBCAPS_STATIC) == 0, software);

        // The second buffer ends; playing again takes it back as it is.
        Mix(150);
        ASSERT_TRUE(m_Manager.PlaySample2D(sample, 0));
        // The finished buffer is taken back: still 2 buffers and no new load.
        EXPECT_EQ(m_Manager.GetPoolCount(), 2);
        EXPECT_EQ(source.loadCalls, software ? 1 : 2);

        // Freeing releases the sample's buffers and their bytes, so both pool slots read back
        // null.
        ASSERT_TRUE(m_Manager.FreeSample(sample));
        EXPECT_EQ(m_Manager.GetPoolBytes(), 0u);
        EXPECT_EQ(m_Manager.GetPoolBuffer(0), nullptr);
        EXPECT_EQ(m_Manager.GetPoolBuffer(1), nullptr);
        m_Manager.Shutdown();
    }
}

// Over budget, the idle buffer started longest ago is recycled: never a reserved one, never one
// started in this millisecond; ties go to the lower pool index.
TEST_F(SoundBuffersTest, OverBudgetTheIdleBufferStartedLongestAgoIsRecycled) {
    // Installed before Open, so every buffer start time comes from this clock.
    MillisecondClock clock;
    Open();
    // Three buffers hold 1.8 MB. A fourth would reach 2.4 MB, over the 2 MiB (2097152-byte)
    // budget.
    constexpr std::size_t kFrames = 300000; // 600000 bytes: four exceed the 2 MiB budget
    // Sized once and never resized, because each sample keeps a pointer to its Source.
    std::vector<Source> sources(7, Tone(kFrames));
    std::vector<SMXSample*> samples;
    for (Source& source : sources)
        samples.push_back(Load(source));

    const auto playAt = [&](std::size_t p_Sample, std::uint64_t p_Ms) {
        clock.Set(p_Ms);
        EXPECT_TRUE(m_Manager.PlaySample2D(samples[p_Sample], 0));
        return m_Manager.GetPoolCount();
    };
    playAt(0, 1000);
    playAt(1, 1005);
    playAt(2, 1005);
    ASSERT_EQ(m_Manager.GetPoolCount(), 3);
    // Stopped buffers stay in the pool: three idle buffers of 600000 bytes.
    for (int i = 0; i < 3; ++i)
        m_Manager.StopSample(samples[static_cast<std::size_t>(i)]);
    EXPECT_EQ(m_Manager.GetPoolBytes(), 1800000u);

    // 1.8 MB + 0.6 MB reaches the budget: sample 0's buffer (started first) is taken.
    clock.Set(2000);
    EXPECT_TRUE(m_Manager.PlaySample2D(samples[3], 0));
    EXPECT_EQ(m_Manager.GetPoolCount(), 3);
    // Slot 0 now belongs to sample 3, and sample 0's entry becomes -1, marking the lost slot.
    EXPECT_EQ(m_Manager.GetPoolBuffer(0)->sample, samples[3]);
    EXPECT_EQ(samples[0]->buffers, (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(samples[0]->buffersInUse, 0);
    m_Manager.StopSample(samples[3]);

    // Samples 1 and 2 started at the same time: the lower index goes first.
    clock.Set(2001);
    // Slot 0 was started at 2000, while slots 1 and 2 were both started at 1005. The tie goes to
    // slot 1, the lower index.
    EXPECT_TRUE(m_Manager.PlaySample2D(samples[4], 0));
    EXPECT_EQ(m_Manager.GetPoolBuffer(1)->sample, samples[4]);

    // Sample 2's buffer is reserved and sample 3's started this millisecond: neither is taken,
    // and with sample 4 still playing a new buffer is made.
    ASSERT_NE(m_Manager.GetBufferForSample(samples[2], SMX_BUFFER_2D | SMX_BUFFER_RESERVE), nullptr);
    EXPECT_TRUE(m_Manager.GetPoolBuffer(2)->flags & SMX_BUFFERFLAG_RESERVED);
    clock.Set(3000);
    // Sample 3 plays its own idle buffer in slot 0 again, so slot 0's start time becomes 3000.
    EXPECT_TRUE(m_Manager.PlaySample2D(samples[3], 0));
    clock.Set(3000);
    // Still at 3000: slot 0 started this millisecond, slot 1 is still playing without a mix, and
    // slot 2 is reserved. So slot 3 is created beyond the budget.
    EXPECT_TRUE(m_Manager.PlaySample2D(samples[5], 0));
    EXPECT_EQ(m_Manager.GetPoolCount(), 4);
    EXPECT_EQ(m_Manager.GetPoolBuffer(2)->sample, samples[2]);
    EXPECT_EQ(m_Manager.GetPoolBuffer(3)->sample, samples[5]);

    // Sample 0 lost its buffer: playing it again makes one anew.
    m_Manager.StopSample(samples[3]);
    clock.Set(4000);
    EXPECT_TRUE(m_Manager.PlaySample2D(samples[0], 0));
    EXPECT_EQ(samples[0]->buffersInUse, 1);
    EXPECT_EQ(m_Manager.GetPoolBuffer(0)->sample, samples[0]);
}

// A buffer handed out reserved (as for reading a voice while it is locked) is neither reused nor
// recycled until StopBuffer.
TEST_F(SoundBuffersTest, AReservedBufferIsLeftAloneUntilStopped) {
    Open();
    Source source = Tone(100);
    SMXSample* sample = Load(source);
    // Reserved and already filled with the sample's data.
    SMXBuffer* reserved = m_Manager.GetBufferForSample(sample, SMX_BUFFER_2D | SMX_BUFFER_RESERVE);
    ASSERT_NE(reserved, nullptr);
    SMXBufferInfo info;
    ASSERT_TRUE(m_Manager.GetBufferInfo(reserved, &info));
    void *part1 = nullptr, *part2 = nullptr;
    std::uint32_t size1 = 0, size2 = 0;
    // Locks the whole buffer, as a reader of the voice would.
    ASSERT_EQ(
        m_Manager.LockBuffer(reserved->buffer, 0, info.caps.dwBufferBytes, &part1, &size1, &part2, &size2, 0),
        DS_OK);
    // The reserved buffer is skipped, so a plain request gets a different one.
    SMXBuffer* other = m_Manager.GetBufferForSample(sample, SMX_BUFFER_2D);
    EXPECT_NE(other, reserved);
    // The second request did not overwrite the locked buffer: index 50 still holds the tone.
    EXPECT_EQ(reinterpret_cast<std::int16_t*>(part1)[50], 1000) << "the locked memory is still the sample's";
    ASSERT_EQ(m_Manager.UnlockBuffer(reserved->buffer, part1, size1, part2, size2), DS_OK);
    // StopBuffer clears the reserved flag, so the next request returns that same buffer.
    ASSERT_TRUE(m_Manager.StopBuffer(reserved));
    EXPECT_FALSE(reserved->flags & SMX_BUFFERFLAG_RESERVED);
    EXPECT_EQ(m_Manager.GetBufferForSample(sample, SMX_BUFFER_2D), reserved);
}

TEST_F(SoundBuffersTest, DirectSoundFailuresGiveTheirCodeAndResult) {
    Open();
    Source source = Tone(100);
    SMXSample* sample = Load(source);
    SMXBuffer* buffer = m_Manager.GetBufferForSample(sample, SMX_BUFFER_2D);
    ASSERT_NE(buffer, nullptr);
    struct Case {
        DSCall call;
        std::int32_t code;
        bool (*run)(CSoundManager&, SMXBuffer*);
    };
    const Case cases[] = {
        {DSCall::Play, SMXERR_PLAY, [](CSoundManager& m, SMXBuffer* b) { return m.PlayBuffer(b, 0, 0); }},
        {DSCall::Stop, SMXERR_STOP, [](CSoundManager& m, SMXBuffer* b) { return m.StopBuffer(b); }},
        {DSCall::SetVolume, SMXERR_VOLUME,
         [](CSoundManager& m, SMXBuffer* b) { return m.SetBufferVolume(b, 5); }},
        {DSCall::SetPan, SMXERR_PAN, [](CSoundManager& m, SMXBuffer* b) { return m.SetBufferPan(b, 5); }},
        {DSCall::SetFrequency, SMXERR_FREQUENCY,
         [](CSoundManager& m, SMXBuffer* b) { return m.SetBufferFrequency(b, 8000); }},
        {DSCall::SetCurrentPosition, SMXERR_POSITION,
         [](CSoundManager& m, SMXBuffer* b) { return m.SetBufferPosition(b, 2); }},
        {DSCall::GetFormat, SMXERR_BUFFER_FORMAT,
         [](CSoundManager& m, SMXBuffer* b) {
             SMXBufferInfo info;
             return m.GetBufferInfo(b, &info);
         }},
        {DSCall::BufferGetCaps, SMXERR_BUFFER_CAPS,
         [](CSoundManager& m, SMXBuffer* b) {
             SMXBufferInfo info;
             return m.GetBufferInfo(b, &info);
         }},
        {DSCall::GetStatus, SMXERR_STATUS,
         [](CSoundManager& m, SMXBuffer* b) { return !m.IsBufferPlaying(b); }}, // unreadable counts as busy
    };
    for (const Case& c : cases) {
        FailDirectSoundCall(c.call, DSERR_GENERIC);
        EXPECT_FALSE(c.run(m_Manager, buffer)) << static_cast<int>(c.call);
        ExpectError(c.code, DSERR_GENERIC, std::to_string(static_cast<int>(c.call)));
    }

    // Creating and filling a buffer for another sample.
    struct Upload {
        DSCall call;
        HRESULT result;
        std::int32_t code;
        std::uint32_t skip;
    };
    const Upload uploads[] = {
        {DSCall::CreateSoundBuffer, DSERR_OUTOFMEMORY, SMXERR_CREATE_BUFFER, 0},
        {DSCall::Lock, DSERR_INVALIDCALL, SMXERR_LOCK, 0},
        {DSCall::Unlock, DSERR_INVALIDCALL, SMXERR_UNLOCK, 0},
        {DSCall::Restore, DSERR_GENERIC, SMXERR_RESTORE, 0},
    };
    Source other = Tone(50);
    SMXSample* second = Load(other);
    for (const Upload& u : uploads) {
        // Restore is only reached after a lock reports the buffer lost, so the lock failure is set
        // up first.
        if (u.call == DSCall::Restore) FailDirectSoundCall(DSCall::Lock, DSERR_BUFFERLOST);
        FailDirectSoundCall(u.call, u.result, u.skip);
        // The pool bytes are kept so the test can show that a failed upload adds nothing and
        // leaves the sample with no buffer in use.
        const std::uint32_t bytes = m_Manager.GetPoolBytes();
        EXPECT_EQ(m_Manager.GetBufferForSample(second, SMX_BUFFER_2D), nullptr) << static_cast<int>(u.call);
        ExpectError(u.code, u.result, std::to_string(static_cast<int>(u.call)));
        EXPECT_EQ(m_Manager.GetPoolBytes(), bytes) << "a failed upload leaves its record empty";
        EXPECT_EQ(second->buffersInUse, 0);
    }
    // A buffer found lost while writing is restored once and written.
    FailDirectSoundCall(DSCall::Lock, DSERR_BUFFERLOST);
    ASSERT_NE(m_Manager.GetBufferForSample(second, SMX_BUFFER_2D), nullptr);
    // Kind 3 asks for both kinds at once and fails with detail 2, the kind argument.
    EXPECT_FALSE(m_Manager.GetBufferForSample(second, 3));
    ExpectError(SMXERR_ARGUMENT, 2, "both kinds");
    // A size of 0 fails with detail 1, and a kind of 0 with detail 5, the kind's position in
    // CreateBuffer.
    EXPECT_EQ(m_Manager.CreateBuffer(0, 22050, 16, 2, SMX_BUFFER_2D), nullptr);
    ExpectError(SMXERR_ARGUMENT, 1, "no bytes");
    EXPECT_EQ(m_Manager.CreateBuffer(100, 22050, 16, 2, 0), nullptr);
    ExpectError(SMXERR_ARGUMENT, 5, "no kind");
}

TEST_F(SoundBuffersTest, BuffersNeedAnOpenDeviceAndSurviveItsClosing) {
    Source source = Tone(100, 2000);
    SMXSample* sample = Load(source);
    // The sample loads without a device, but playing it needs one.
    EXPECT_FALSE(m_Manager.PlaySample2D(sample, 0));
    ExpectError(SMXERR_NEEDS_DEVICE, 0, "no device");
    Open();
    ASSERT_TRUE(m_Manager.PlaySample2D(sample, 0));
    // Closing the device drops every pool buffer and its bytes while the samples stay loaded.
    ASSERT_TRUE(m_Manager.CloseDevice());
    EXPECT_EQ(m_Manager.GetPoolBytes(), 0u);
    ASSERT_TRUE(m_Manager.SelectDevice(FakeWindow(), m_Manager.GetDevice(0), SMX_DEVICE_2D));

    // The sample's old entry names a pool slot that now belongs to another sample: it is refused.
    Source other = Tone(100, 500);
    SMXSample* second = Load(other);
    // The second sample takes slot 0 first and loops, so it is still playing at the mix.
    ASSERT_TRUE(m_Manager.PlaySample2D(second, SMX_PLAY_LOOP));
    // The first sample's entry still names slot 0, which now belongs to the second sample. It is
    // refused, and a new buffer goes in slot 1.
    ASSERT_TRUE(m_Manager.PlaySample2D(sample, 0));
    EXPECT_EQ(m_Manager.GetPoolCount(), 2);
    EXPECT_EQ(m_Manager.GetPoolBuffer(0)->sample, second);
    // Both play in the first frame: 2000 plus 500 gives 2500.
    EXPECT_EQ(Mix(1)[0], 2500);
}

} // namespace
