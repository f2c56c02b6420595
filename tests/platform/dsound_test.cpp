// The DirectSound stand-in: devices, buffers and their controls against a model of the mix,
// cursors, duplicates, locks, lost buffers, failures, and the clock and SDL outputs.
#include "platform/clock.h"
#include "platform/dsound.h"
#include "platform/dsound_testing.h"
#include "tests/support/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// An arbitrary non-null handle. The tests only pass it to SetCooperativeLevel and never read
// through it.
HWND FakeWindow() {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000));
}

// Builds a format whose derived fields agree with the rest. For example, 22050 Hz, 16 bits and 2
// channels give nBlockAlign 2*16/8 = 4 and nAvgBytesPerSec 88200. Tests that need a bad format
// change one field afterwards.
WAVEFORMATEX Pcm(std::uint32_t p_Rate, std::uint16_t p_Bits, std::uint16_t p_Channels) {
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = p_Channels;
    format.nSamplesPerSec = p_Rate;
    format.wBitsPerSample = p_Bits;
    format.nBlockAlign = static_cast<std::uint16_t>(p_Channels * p_Bits / 8);
    format.nAvgBytesPerSec = p_Rate * format.nBlockAlign;
    return format;
}

// Default creation flags, asking for the volume, pan and frequency controls that the tests set.
constexpr std::uint32_t kControls = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;

// Only the address of p_Format is kept, so the format must stay alive until CreateSoundBuffer has
// read the descriptor.
DSBUFFERDESC Desc(WAVEFORMATEX* p_Format, std::uint32_t p_Bytes, std::uint32_t p_Flags = kControls) {
    DSBUFFERDESC desc;
    desc.dwFlags = p_Flags;
    desc.dwBufferBytes = p_Bytes;
    desc.lpwfxFormat = p_Format;
    return desc;
}

class DSoundTest : public ::testing::Test {
protected:
    // Resetting first keeps devices, injected failures and lost states from an earlier test out of
    // this one. Hand mixing means buffers advance only as far as the test mixes, so expected
    // cursors follow from frame counts alone. m_Baseline lets TearDown confirm that everything
    // made here was released.
    void SetUp() override {
        ResetDirectSoundStandIn();
        SetDirectSoundHandMixing(true);
        m_Baseline = LiveDirectSoundObjects();
        ASSERT_EQ(DirectSoundCreate(nullptr, &m_Sound, nullptr), DS_OK);
        ASSERT_EQ(m_Sound->SetCooperativeLevel(FakeWindow(), DSSCL_EXCLUSIVE), DS_OK);
    }
    // Buffers are released before the device. The live-object count must then match the baseline,
    // so a reference taken in a test and never released fails here.
    void TearDown() override {
        for (IDirectSoundBuffer* buffer : m_Buffers)
            buffer->Release();
        m_Sound->Release();
        EXPECT_EQ(LiveDirectSoundObjects(), m_Baseline);
        ResetDirectSoundStandIn();
    }

    // The format is copied to a local so the descriptor points at storage that lives through the
    // call. A failed creation is a non-fatal failure and returns null, which is not recorded for
    // release.
    IDirectSoundBuffer* Create(const WAVEFORMATEX& p_Format, std::uint32_t p_Bytes,
                               std::uint32_t p_Flags = kControls) {
        WAVEFORMATEX format = p_Format;
        DSBUFFERDESC desc = Desc(&format, p_Bytes, p_Flags);
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(m_Sound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        if (buffer) m_Buffers.push_back(buffer);
        return buffer;
    }

    // A buffer filled with the given bytes.
    IDirectSoundBuffer* Filled(const WAVEFORMATEX& p_Format, const std::vector<std::uint8_t>& p_Bytes) {
        IDirectSoundBuffer* buffer = Create(p_Format, static_cast<std::uint32_t>(p_Bytes.size()));
        if (!buffer) return nullptr;
        Write(buffer, 0, p_Bytes);
        return buffer;
    }

    // Lock splits a span that crosses the buffer's end into two regions, so the second region
    // takes the bytes after the first size1. The ASSERTs here return only from this helper, not
    // from the calling test.
    static void Write(IDirectSoundBuffer* p_Buffer, std::uint32_t p_Offset,
                      const std::vector<std::uint8_t>& p_Bytes) {
        void *part1 = nullptr, *part2 = nullptr;
        std::uint32_t size1 = 0, size2 = 0;
        ASSERT_EQ(p_Buffer->Lock(p_Offset, static_cast<std::uint32_t>(p_Bytes.size()), &part1, &size1, &part2,
                                 &size2, 0),
                  DS_OK);
        std::memcpy(part1, p_Bytes.data(), size1);
        if (part2) std::memcpy(part2, p_Bytes.data() + size1, size2);
        ASSERT_EQ(p_Buffer->Unlock(part1, size1, part2, size2), DS_OK);
    }

    // Output is interleaved 16-bit stereo: frame i is left at index 2*i and right at 2*i+1. Each
    // call advances playing buffers by p_Frames output frames.
    static std::vector<std::int16_t> Mix(std::size_t p_Frames) {
        std::vector<std::int16_t> out(p_Frames * 2);
        MixDirectSound(out);
        return out;
    }

    IDirectSound* m_Sound = nullptr;
    std::vector<IDirectSoundBuffer*> m_Buffers;
    std::size_t m_Baseline = 0;
};

// Copies the samples' in-memory bytes, so the result is in the host's byte order.
std::vector<std::uint8_t> Samples16(const std::vector<std::int16_t>& p_Samples) {
    std::vector<std::uint8_t> bytes(p_Samples.size() * 2);
    std::memcpy(bytes.data(), p_Samples.data(), bytes.size());
    return bytes;
}

std::uint32_t Status(IDirectSoundBuffer* p_Buffer) {
    // The sentinel makes a GetStatus that writes nothing distinguishable from a real status such
    // as 0.
    std::uint32_t status = 0xDEAD;
    EXPECT_EQ(p_Buffer->GetStatus(&status), DS_OK);
    return status;
}

std::uint32_t PlayCursor(IDirectSoundBuffer* p_Buffer) {
    // The same sentinel idea as Status: a read that writes nothing cannot look like cursor 0.
    std::uint32_t play = 0xDEAD, write = 0;
    EXPECT_EQ(p_Buffer->GetCurrentPosition(&play, &write), DS_OK);
    return play;
}

// Starts from the default device list, which offers one device enumerated with a null GUID. It
// then swaps in a list whose first entry cannot be created, and finally an empty list.
TEST(DSoundDevices, EnumerationAndCreationFollowTheOfferedDevices) {
    ResetDirectSoundStandIn();
    struct Seen {
        std::vector<std::string> names;
        std::vector<bool> nullGuid;
    } seen;
    // Returning 1 keeps enumeration going, so every offered device is collected.
    const auto collect = [](GUID* p_Guid, const char* p_Description, const char*, void* p_Context) -> int {
        auto* s = static_cast<Seen*>(p_Context);
        s->names.push_back(p_Description);
        s->nullGuid.push_back(p_Guid == nullptr);
        return 1;
    };
    ASSERT_EQ(DirectSoundEnumerate(collect, &seen), DS_OK);
    ASSERT_EQ(seen.names.size(), 1u);
    EXPECT_TRUE(seen.nullGuid[0]);

    DSDeviceEntry broken;
    broken.guid = GUID{1, 2, 3, {4}};
    broken.description = "Broken";
    broken.creatable = false;
    DSDeviceEntry good;
    good.guid = GUID{5, 6, 7, {8}};
    good.description = "Good";
    good.maxHwMixingAllBuffers = 32;
    // The broken entry is first, and DirectSoundCreate(nullptr) takes the first entry, which is
    // why the null-GUID creation below fails too.
    SetDirectSoundDevices({broken, good});
    seen = {};
    ASSERT_EQ(DirectSoundEnumerate(collect, &seen), DS_OK);
    EXPECT_EQ(seen.names, (std::vector<std::string>{"Broken", "Good"}));

    IDirectSound* sound = nullptr;
    EXPECT_EQ(DirectSoundCreate(&*broken.guid, &sound, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DSERR_NODRIVER)
        << "the primary driver is the first";
    ASSERT_EQ(DirectSoundCreate(&*good.guid, &sound, nullptr), DS_OK);
    DSCAPS caps;
    ASSERT_EQ(sound->GetCaps(&caps), DS_OK);
    // The caps carry the mixing count the entry was given, while the streaming count, never set on
    // the entry, reads 0.
    EXPECT_EQ(caps.dwMaxHwMixingAllBuffers, 32u);
    EXPECT_EQ(caps.dwMaxHwMixingStreamingBuffers, 0u);
    sound->Release();

    // With no devices, enumeration calls back zero times and still succeeds, and every creation
    // fails.
    SetDirectSoundDevices({});
    seen = {};
    ASSERT_EQ(DirectSoundEnumerate(collect, &seen), DS_OK);
    EXPECT_TRUE(seen.names.empty());
    EXPECT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DSERR_NODRIVER);
    // Restores the default device list, so later tests outside the fixture see one device again.
    ResetDirectSoundStandIn();
}

TEST_F(DSoundTest, BufferCreationChecksFormatAndSize) {
    struct Case {
        const char* name;
        WAVEFORMATEX format;
        std::uint32_t bytes;
        HRESULT expected;
    };
    WAVEFORMATEX badTag = Pcm(22050, 16, 2);
    badTag.wFormatTag = 2;
    WAVEFORMATEX badAlign = Pcm(22050, 16, 2);
    badAlign.nBlockAlign = 2;
    // Rates from 100 to 100000 pass, inclusive. Only 8 or 16 bits and 1 or 2 channels pass, and
    // nBlockAlign must equal channels*bits/8 (4 here, not 2). Size problems give
    // DSERR_INVALIDPARAM instead. For 8-bit mono, 3 bytes are refused while 4 bytes of 16-bit mono
    // pass. 402 bytes are not a whole number of 4-byte blocks.
    const Case cases[] = {
        {"8-bit mono", Pcm(11025, 8, 1), 100, DS_OK},
        {"16-bit stereo", Pcm(44100, 16, 2), 400, DS_OK},
        {"lowest rate", Pcm(100, 16, 1), 4, DS_OK},
        {"highest rate", Pcm(100000, 8, 2), 4, DS_OK},
        {"rate too low", Pcm(99, 16, 1), 100, DSERR_BADFORMAT},
        {"rate too high", Pcm(100001, 16, 1), 100, DSERR_BADFORMAT},
        {"not PCM", badTag, 100, DSERR_BADFORMAT},
        {"24 bits", Pcm(22050, 24, 1), 300, DSERR_BADFORMAT},
        {"three channels", Pcm(22050, 16, 3), 600, DSERR_BADFORMAT},
        {"wrong block alignment", badAlign, 100, DSERR_BADFORMAT},
        {"too small", Pcm(22050, 8, 1), 3, DSERR_INVALIDPARAM},
        {"part of a block", Pcm(22050, 16, 2), 402, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        WAVEFORMATEX format = c.format;
        DSBUFFERDESC desc = Desc(&format, c.bytes);
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(m_Sound->CreateSoundBuffer(&desc, &buffer, nullptr), c.expected) << c.name;
        // A buffer is handed back exactly when creation succeeds, and never on a failure.
        EXPECT_EQ(buffer != nullptr, c.expected == DS_OK) << c.name;
        if (buffer) buffer->Release();
    }
}

// The mixer's output for a constant buffer against gains of 10^(hundredths / 2000).
TEST_F(DSoundTest, VolumeAndPanFollowTheDecibelModel) {
    struct Case {
        std::int32_t volume;
        std::int32_t pan;
        double left;
        double right;
    };
    // -602 gives 10^-0.301, about 0.50003. -2000 gives 0.1, and -10000 is expected to be
    // inaudible. Pan lowers only the opposite side by the same rule: pan 2000 leaves right at 1
    // and cuts left to 0.1. Volume -602 with pan -602 multiplies the right side twice, about
    // 0.50003*0.50003 = 0.25003.
    const Case cases[] = {
        {0, 0, 1.0, 1.0},      {-602, 0, 0.50003, 0.50003},    {-2000, 0, 0.1, 0.1},
        {-10000, 0, 0.0, 0.0}, {0, 10000, 0.0, 1.0},           {0, -10000, 1.0, 0.0},
        {0, 2000, 0.1, 1.0},   {-602, -602, 0.50003, 0.25003},
    };
    // 64 frames of a constant 20000 at the mix rate, looping. Every mixed frame should therefore
    // equal 20000 times the side gain, within 1.
    IDirectSoundBuffer* buffer = Filled(Pcm(22050, 16, 1), Samples16(std::vector<std::int16_t>(64, 20000)));
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    for (const Case& c : cases) {
        ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(buffer->SetPan(c.pan), DS_OK);
        const auto out = Mix(8);
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_NEAR(out[2 * i], 20000 * c.left, 1.0) << c.volume << "/" << c.pan;
            EXPECT_NEAR(out[2 * i + 1], 20000 * c.right, 1.0) << c.volume << "/" << c.pan;
        }
    }
    // A volume above 0 and a pan beyond 10000 are refused, and the last accepted values, both
    // -602, stay in place.
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetPan(10001), DSERR_INVALIDPARAM);
    std::int32_t volume = 1, pan = 1;
    EXPECT_EQ(buffer->GetVolume(&volume), DS_OK);
    EXPECT_EQ(buffer->GetPan(&pan), DS_OK);
    EXPECT_EQ(volume, -602);
    EXPECT_EQ(pan, -602);
}

// Output frame i plays the buffer at i x rate / 22050, interpolated linearly between frames.
TEST_F(DSoundTest, RateAndFormatFollowTheResamplingModel) {
    struct Case {
        std::uint32_t created;
        std::uint32_t frequency; // 0: the creation rate
        std::uint16_t bits;
        std::uint16_t channels;
    };
    // The cases cover creation rates below, at and above the mix rate, a SetFrequency change,
    // 8-bit samples, and both ends of the frequency range. Frequency 0 returns to the creation
    // rate, as GetFrequency confirms.
    const Case cases[] = {
        {22050, 0, 16, 1}, {11025, 0, 16, 1},    {44100, 0, 16, 2},   {22050, 8000, 16, 2},
        {8000, 0, 8, 1},   {22050, 30000, 8, 2}, {22050, 100, 16, 1}, {22050, 100000, 16, 1},
    };
    constexpr std::uint32_t kFrames = 400;
    for (const Case& c : cases) {
        // A ramp per channel, the right one falling.
        std::vector<double> left(kFrames), right(kFrames);
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            // The ramp runs from -12000 up by 60 a frame and ends at 11940, so the loop jumps back
            // at the end. 8-bit samples are unsigned around 128 and are compared scaled by 256.
            // For example, -12000/256 truncates to -46, which is stored as 82 and expected as
            // -11776.
            const int value = static_cast<int>(f * 60) - 12000;
            if (c.bits == 8) {
                const int l = 128 + value / 256, r = 128 - value / 256;
                left[f] = (l - 128) * 256.0;
                // A mono buffer sends its one channel to both sides, so the expected right equals
                // the left.
                right[f] = c.channels == 2 ? (r - 128) * 256.0 : left[f];
                bytes.push_back(static_cast<std::uint8_t>(l));
                if (c.channels == 2) bytes.push_back(static_cast<std::uint8_t>(r));
            } else {
                left[f] = value;
                right[f] = c.channels == 2 ? -value : value;
                for (int channel = 0; channel < c.channels; ++channel) {
                    // Samples are written byte by byte, low byte first. The second channel holds
                    // the negated ramp.
                    const auto s = static_cast<std::int16_t>(channel == 0 ? value : -value);
                    bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
                    bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
                }
            }
        }
        IDirectSoundBuffer* buffer = Filled(Pcm(c.created, c.bits, c.channels), bytes);
        ASSERT_NE(buffer, nullptr);
        ASSERT_EQ(buffer->SetFrequency(c.frequency), DS_OK);
        std::uint32_t frequency = 0;
        ASSERT_EQ(buffer->GetFrequency(&frequency), DS_OK);
        const std::uint32_t rate = c.frequency ? c.frequency : c.created;
        EXPECT_EQ(frequency, rate);
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        const auto out = Mix(64);
        ASSERT_EQ(buffer->Stop(), DS_OK);
        for (std::size_t i = 0; i < 64; ++i) {
            // For example, at rate 8000 frame i = 10 reads position 10*8000/kMixRate, about 3.628.
            // The expectation is buffer frame 3 plus 0.628 of the step to frame 4. next wraps to 0
            // at the last frame, so interpolation across the loop point is covered too.
            const double at = std::fmod(static_cast<double>(i) * rate / kMixRate, kFrames);
            const auto index = static_cast<std::size_t>(at);
            const std::size_t next = (index + 1) % kFrames;
            const double fraction = at - static_cast<double>(index);
            EXPECT_NEAR(out[2 * i], left[index] + (left[next] - left[index]) * fraction, 2.0)
                << c.created << " " << rate << " frame " << i;
            EXPECT_NEAR(out[2 * i + 1], right[index] + (right[next] - right[index]) * fraction, 2.0)
                << c.created << " " << rate << " frame " << i;
        }
    }
    // The last case's buffer. 99 and 100001 are the values just outside the accepted range.
    IDirectSoundBuffer* buffer = m_Buffers.back();
    EXPECT_EQ(buffer->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(100001), DSERR_INVALIDPARAM);
}

TEST_F(DSoundTest, ABufferThatDoesNotLoopEndsAndALoopingOneWraps) {
    // Values 100 to 199 make every output sample name the buffer frame it came from.
    std::vector<std::int16_t> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(100 + i);
    IDirectSoundBuffer* once = Filled(Pcm(22050, 16, 1), Samples16(ramp));
    ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Status(once), DSBSTATUS_PLAYING);
    auto out = Mix(150);
    // Frame 99 is the buffer's last frame. A buffer played without looping goes silent after it,
    // reports status 0 and has its play cursor back at 0.
    EXPECT_EQ(out[2 * 99], 199);
    EXPECT_EQ(out[2 * 100], 0) << "silence after the end";
    EXPECT_EQ(Status(once), 0u);
    EXPECT_EQ(PlayCursor(once), 0u);

    IDirectSoundBuffer* looping = Filled(Pcm(22050, 16, 1), Samples16(ramp));
    ASSERT_EQ(looping->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(Status(looping), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    out = Mix(150);
    EXPECT_EQ(out[2 * 99], 199);
    // Looping, output frame 100 plays buffer frame 0 again, and frame 149 plays buffer frame 49.
    // The cursor ends at 150 mod 100 = 50 frames, or 100 bytes.
    EXPECT_EQ(out[2 * 100], 100);
    EXPECT_EQ(out[2 * 149], 149);
    EXPECT_EQ(PlayCursor(looping), 100u);
    std::uint32_t play = 0, write = 0;
    ASSERT_EQ(looping->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_NE(write, play) << "the write cursor runs ahead while playing";
    ASSERT_EQ(looping->Stop(), DS_OK);
    ASSERT_EQ(looping->GetCurrentPosition(&play, &write), DS_OK);
    // Once stopped, the write cursor no longer leads and equals the play cursor.
    EXPECT_EQ(write, play);
    EXPECT_EQ(Status(looping), 0u);
}

TEST_F(DSoundTest, CursorsStayOnBlockBoundaries) {
    IDirectSoundBuffer* buffer = Create(Pcm(22050, 16, 2), 400);
    struct Case {
        std::uint32_t asked;
        HRESULT result;
        std::uint32_t play;
    };
    // A 16-bit stereo block is 4 bytes, so 5 rounds down to 4 and 399 to 396. 400 equals the size
    // and is refused, leaving the cursor at 396.
    const Case cases[] = {{0, DS_OK, 0}, {5, DS_OK, 4}, {399, DS_OK, 396}, {400, DSERR_INVALIDPARAM, 396}};
    for (const Case& c : cases) {
        EXPECT_EQ(buffer->SetCurrentPosition(c.asked), c.result) << c.asked;
        EXPECT_EQ(PlayCursor(buffer), c.play) << c.asked;
    }
}

TEST_F(DSoundTest, DuplicatesShareSamplesButNotCursorsOrControls) {
    std::vector<std::int16_t> ramp(50);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(1000 + i);
    IDirectSoundBuffer* original = Filled(Pcm(22050, 16, 1), Samples16(ramp));
    ASSERT_EQ(original->SetVolume(-602), DS_OK);
    IDirectSoundBuffer* duplicate = nullptr;
    // The duplicate takes the original's controls at the moment of duplication. Afterwards,
    // changing the duplicate's volume leaves the original's unchanged.
    ASSERT_EQ(m_Sound->DuplicateSoundBuffer(original, &duplicate), DS_OK);
    m_Buffers.push_back(duplicate);
    std::int32_t volume = 0;
    ASSERT_EQ(duplicate->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -602) << "a duplicate starts with the original's controls";
    ASSERT_EQ(duplicate->SetVolume(0), DS_OK);
    ASSERT_EQ(original->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -602);

    // Samples written through the original play through the duplicate.
    Write(original, 0, Samples16({-5000, -5000}));
    ASSERT_EQ(duplicate->SetCurrentPosition(0), DS_OK);
    ASSERT_EQ(duplicate->Play(0, 0, 0), DS_OK);
    // out[0] is -5000 unscaled because the duplicate's own volume is 0, not the original's -602.
    // Frame 2, at index 4, is still the ramp's 1002. The duplicate's cursor moved 3 frames, or 6
    // bytes, while the original's stayed at 0 and it never played.
    auto out = Mix(3);
    EXPECT_EQ(out[0], -5000);
    EXPECT_EQ(out[4], 1002);
    EXPECT_EQ(PlayCursor(duplicate), 6u);
    EXPECT_EQ(PlayCursor(original), 0u);
    EXPECT_EQ(Status(original), 0u);

    IDirectSoundBuffer* primary = nullptr;
    DSBUFFERDESC desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    ASSERT_EQ(m_Sound->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    IDirectSoundBuffer* refused = nullptr;
    // A primary buffer cannot be duplicated. It is released here because it is not recorded in
    // m_Buffers.
    EXPECT_EQ(m_Sound->DuplicateSoundBuffer(primary, &refused), DSERR_INVALIDCALL);
    primary->Release();
}

// A Lock holds nothing of the mixer: mixing goes on between Lock and Unlock, and what was written
// plays once the cursor gets there.
TEST_F(DSoundTest, LockSpansAMixingStepAndWrapsInTwoRegions) {
    // 200 bytes are 100 frames of 16-bit mono. A lock at byte 160 for 80 bytes runs 40 bytes to
    // the end and 40 more from the start.
    IDirectSoundBuffer* buffer = Create(Pcm(22050, 16, 1), 200);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    void *part1 = nullptr, *part2 = nullptr;
    std::uint32_t size1 = 0, size2 = 0;
    ASSERT_EQ(buffer->Lock(160, 80, &part1, &size1, &part2, &size2, 0), DS_OK);
    EXPECT_EQ(size1, 40u);
    EXPECT_EQ(size2, 40u);
    ASSERT_NE(part2, nullptr);
    // Mixing 50 frames while the lock is held still plays the unwritten zeros and moves the cursor
    // to frame 50.
    const auto during = Mix(50);
    EXPECT_EQ(during[0], 0);
    std::vector<std::int16_t> values(20, 7000);
    std::memcpy(part1, values.data(), size1);
    std::memcpy(part2, values.data(), size2);
    ASSERT_EQ(buffer->Unlock(part1, size1, part2, size2), DS_OK);
    // Mixing resumes at frame 50. Index 29 is frame 79 (unwritten), index 30 is frame 80 (byte
    // 160, written), index 50 wraps to frame 0 (written through part2), and index 70 is frame 20,
    // at byte 40, just past the 40 bytes written there.
    const auto after = Mix(100);
    EXPECT_EQ(after[2 * 29], 0) << "frame 79";
    EXPECT_EQ(after[2 * 30], 7000) << "frame 80 was written";
    EXPECT_EQ(after[2 * 50], 7000) << "frame 0 after the wrap was written";
    EXPECT_EQ(after[2 * 70], 0) << "frame 20 was not";

    // An offset equal to the size and a length beyond it are both refused.
    EXPECT_EQ(buffer->Lock(200, 4, &part1, &size1, &part2, &size2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 201, &part1, &size1, &part2, &size2, 0), DSERR_INVALIDPARAM);
    // DSBLOCK_ENTIREBUFFER ignores the given offset and length and returns the whole buffer as one
    // region.
    ASSERT_EQ(buffer->Lock(0, 0, &part1, &size1, &part2, &size2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(size1, 200u);
    EXPECT_EQ(part2, nullptr);
    int outside = 0;
    // Unlock refuses a pointer that did not come from this buffer's Lock.
    EXPECT_EQ(buffer->Unlock(&outside, 4, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Unlock(part1, size1, nullptr, 0), DS_OK);
}

TEST_F(DSoundTest, LostBuffersStopUntilRestored) {
    IDirectSoundBuffer* buffer = Filled(Pcm(22050, 16, 1), Samples16(std::vector<std::int16_t>(40, 900)));
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // A lost buffer stops playing: its status is only DSBSTATUS_BUFFERLOST, it mixes silence, and
    // Play and Lock fail until Restore.
    LoseDirectSoundBuffers();
    EXPECT_EQ(Status(buffer), DSBSTATUS_BUFFERLOST);
    EXPECT_EQ(Mix(4)[0], 0);
    EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_BUFFERLOST);
    void *part1 = nullptr, *part2 = nullptr;
    std::uint32_t size1 = 0, size2 = 0;
    EXPECT_EQ(buffer->Lock(0, 4, &part1, &size1, &part2, &size2, 0), DSERR_BUFFERLOST);
    // Restore clears the lost status. New samples are then written and play, so the check does not
    // depend on what the lost buffer still held.
    ASSERT_EQ(buffer->Restore(), DS_OK);
    EXPECT_EQ(Status(buffer), 0u);
    Write(buffer, 0, Samples16(std::vector<std::int16_t>(40, 300)));
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(Mix(4)[0], 300);
}

TEST_F(DSoundTest, PrimaryBufferRecordsItsFormatAndPlaysOnlyLooping) {
    IDirectSoundBuffer* primary = nullptr;
    DSBUFFERDESC desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    ASSERT_EQ(m_Sound->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    m_Buffers.push_back(primary);
    IDirectSoundBuffer* again = nullptr;
    // Asking again returns the same object, so the extra reference is released at once and the
    // fixture releases the first.
    ASSERT_EQ(m_Sound->CreateSoundBuffer(&desc, &again, nullptr), DS_OK);
    EXPECT_EQ(again, primary) << "one primary per device";
    again->Release();

    // The primary accepts only looping play.
    EXPECT_EQ(primary->Play(0, 0, 0), DSERR_INVALIDPARAM);
    ASSERT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(Status(primary), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);

    const WAVEFORMATEX wanted = Pcm(11025, 8, 1);
    // SetFormat is allowed at the exclusive level set in SetUp, and the device's PrimaryFormat
    // shows the new format.
    ASSERT_EQ(primary->SetFormat(&wanted), DS_OK);
    WAVEFORMATEX read;
    ASSERT_EQ(primary->GetFormat(&read, sizeof(read), nullptr), DS_OK);
    EXPECT_EQ(read.nSamplesPerSec, 11025u);
    EXPECT_EQ(read.wBitsPerSample, 8);
    EXPECT_EQ(m_Sound->PrimaryFormat().nChannels, 1);
    // At the normal level SetFormat is refused, Lock fails with some error, and SetVolume reports
    // the control unavailable. The primary's descriptor asked only for DSBCAPS_PRIMARYBUFFER.
    ASSERT_EQ(m_Sound->SetCooperativeLevel(FakeWindow(), DSSCL_NORMAL), DS_OK);
    EXPECT_EQ(primary->SetFormat(&wanted), DSERR_PRIOLEVELNEEDED);
    void *part1 = nullptr, *part2 = nullptr;
    std::uint32_t size1 = 0, size2 = 0;
    EXPECT_NE(primary->Lock(0, 4, &part1, &size1, &part2, &size2, 0), DS_OK);
    EXPECT_EQ(primary->SetVolume(-100), DSERR_CONTROLUNAVAIL);
}

TEST_F(DSoundTest, InjectedFailuresAnswerTheirResultAfterTheSkippedCalls) {
    IDirectSoundBuffer* buffer = Create(Pcm(22050, 16, 1), 100);
    // The first Play passes, the next two answer DSERR_GENERIC, and Play then succeeds again.
    FailDirectSoundCall(DSCall::Play, DSERR_GENERIC, 1, 2);
    EXPECT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_GENERIC);
    EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_GENERIC);
    EXPECT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_STREQ(DirectSoundResultName(DSERR_GENERIC), "DSERR_GENERIC");

    // Without counts, the next creation fails with the injected result and hands back nothing.
    // Other calls, such as SetVolume, are untouched.
    FailDirectSoundCall(DSCall::CreateSoundBuffer, DSERR_OUTOFMEMORY);
    WAVEFORMATEX format = Pcm(22050, 16, 1);
    DSBUFFERDESC desc;
    desc.dwBufferBytes = 100;
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* none = nullptr;
    EXPECT_EQ(m_Sound->CreateSoundBuffer(&desc, &none, nullptr), DSERR_OUTOFMEMORY);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(buffer->SetVolume(-100), DS_OK);
}

// A clock source the mixer thread may read while the test moves it.
class SteppedClock : public ClockSource {
public:
    // Installs itself as the platform clock for its lifetime and uninstalls itself on destruction.
    SteppedClock() { SetClockSource(this); }
    ~SteppedClock() override { SetClockSource(nullptr); }
    // Both members are atomic because the test thread advances the clock while the output thread
    // reads it.
    std::uint64_t Counter() override {
        ++m_Reads;
        return m_Ticks.load();
    }
    // At this frequency a tick is a microsecond, so Advance(100000) is 0.1 s.
    std::uint64_t Frequency() override { return 1000000; }
    void Advance(std::uint64_t p_Micro) { m_Ticks += p_Micro; }
    // Reads of the clock so far: a thread that reads it once a round has finished a round once
    // it reads it again.
    int Reads() const { return m_Reads.load(); }

private:
    std::atomic<std::uint64_t> m_Ticks{5000000};
    std::atomic<int> m_Reads{0};
};

// Headless, the output mixes exactly what the platform clock says has passed.
TEST(DSoundOutput, HeadlessOutputKeepsStepWithThePlatformClock) {
    ResetDirectSoundStandIn();
    SteppedClock clock;
    IDirectSound* sound = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    WAVEFORMATEX format = Pcm(22050, 16, 1);
    DSBUFFERDESC desc = Desc(&format, 2000);
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(sound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    CaptureDirectSoundOutput(100000);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_EQ(DirectSoundOutputKind(), DSOutputKind::Clock);

    // Polls the capture every 2 ms until p_Frames stereo frames have arrived or 10 s pass. It
    // returns the frame count, so both a shortfall and an overrun show.
    const auto waitFor = [](std::size_t p_Frames) {
        std::vector<std::int16_t> all;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (all.size() < p_Frames * 2 && std::chrono::steady_clock::now() < deadline) {
            const auto more = TakeCapturedAudio();
            all.insert(all.end(), more.begin(), more.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return all.size() / 2;
    };
    clock.Advance(100000); // 0.1 s
    // 0.1 s at 22050 Hz is exactly 2205 frames.
    EXPECT_EQ(waitFor(2205), 2205u);
    // The output thread reads the clock once a round, then mixes what it says: two reads more
    // and a whole round has run on the standing clock, with whatever it mixed captured.
    const int reads = clock.Reads();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (clock.Reads() < reads + 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(clock.Reads(), reads + 2) << "the output thread reads the clock";
    EXPECT_TRUE(TakeCapturedAudio().empty()) << "nothing more while the clock stands";
    // 2205 frames of 16-bit mono are 4410 bytes, so in the 2000-byte loop the cursor sits at 4410
    // mod 2000 = 410.
    EXPECT_EQ(PlayCursor(buffer), 2205u * 2 % 2000);
    clock.Advance(500000);
    // 0.5 s more is 11025 frames.
    EXPECT_EQ(waitFor(11025), 11025u);

    buffer->Release();
    sound->Release();
    // Releasing the last buffer and the device stops the output.
    EXPECT_EQ(DirectSoundOutputKind(), DSOutputKind::None);
    ResetDirectSoundStandIn();
}

// On the platform's own clock, the play cursor a call reads is where the clock stands during the
// call, however seldom the output thread wakes: what it moved between two reads lies between
// what the clock moved from the end of the first read to the start of the second and from the
// start of the first to the end of the second.
TEST(DSoundOutput, HeadlessCursorIsWhereThePlatformClockStandsAtTheCall) {
    ResetDirectSoundStandIn();
    IDirectSound* sound = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    WAVEFORMATEX format = Pcm(22050, 16, 1);
    DSBUFFERDESC desc = Desc(&format, 22050 * 2 * 30); // 30 s: the cursor does not wrap here
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(sound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_EQ(DirectSoundOutputKind(), DSOutputKind::Clock);
    const double frequency = static_cast<double>(PerformanceFrequency());
    // Converts counter ticks to frames at 22050 Hz, the buffer's rate.
    const auto frames = [&](std::uint64_t p_Ticks) {
        return static_cast<double>(p_Ticks) * 22050.0 / frequency;
    };
    for (int round = 0; round < 8; ++round) {
        const std::uint64_t before1 = PerformanceCounter();
        const std::uint32_t first = PlayCursor(buffer);
        const std::uint64_t after1 = PerformanceCounter();
        // The sleeps grow from 3 to 17 ms, so the gap between reads varies from round to round.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + round * 2));
        const std::uint64_t before2 = PerformanceCounter();
        const std::uint32_t second = PlayCursor(buffer);
        const std::uint64_t after2 = PerformanceCounter();
        ASSERT_GE(second, first);
        // Bytes are halved to give frames of 16-bit mono.
        const double moved = (second - first) / 2.0;
        // One frame either side: each read rounds the clock down to a whole frame.
        EXPECT_GE(moved, frames(before2 - after1) - 1.0) << "round " << round;
        EXPECT_LE(moved, frames(after2 - before1) + 1.0) << "round " << round;
    }
    buffer->Release();
    sound->Release();
    ResetDirectSoundStandIn();
}

// Under the fixed clock each move of the clock mixes, at once and on the moving thread, exactly
// what it added; with the disk driver asked for, that is what the file holds.
TEST(DSoundOutput, UnderTheFixedClockEachMoveMixesWhatItAdded) {
    ResetDirectSoundStandIn();
    const std::string file =
        (std::filesystem::temp_directory_path() / ("dsound-fixed-" + std::to_string(getpid()) + ".raw"))
            .string();
    // The SDL driver setting is saved and later restored. SDL is pointed at its disk driver and a
    // per-process file, so parallel runs do not share a file.
    const std::string savedDriver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    UseFixedClock(20);
    IDirectSound* sound = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    WAVEFORMATEX format = Pcm(22050, 16, 1);
    DSBUFFERDESC desc = Desc(&format, 2000);
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(sound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    void *part1 = nullptr, *part2 = nullptr;
    std::uint32_t size1 = 0, size2 = 0;
    ASSERT_EQ(buffer->Lock(0, 2000, &part1, &size1, &part2, &size2, 0), DS_OK);
    // Fills all 1000 samples with i*17, which stays within 16 bits (at most 16983), so the mix is
    // not silent.
    for (std::uint32_t i = 0; i < size1 / 2; ++i)
        static_cast<std::int16_t*>(part1)[i] = static_cast<std::int16_t>(i * 17);
    ASSERT_EQ(buffer->Unlock(part1, size1, part2, size2), DS_OK);
    CaptureDirectSoundOutput(100000);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(DirectSoundOutputKind(), DSOutputKind::Fixed);
    // Nothing is mixed until the fixed clock moves.
    EXPECT_TRUE(TakeCapturedAudio().empty());
    AdvanceFixedClock(100);
    // A move of 100 gives 2205 frames, so 20 gives 441.
    EXPECT_EQ(TakeCapturedAudio().size(), 2u * 2205) << "mixed before the move returns";
    EXPECT_EQ(PlayCursor(buffer), 2205u * 2 % 2000);
    AdvanceFixedClock(20);
    EXPECT_EQ(TakeCapturedAudio().size(), 2u * 441);
    buffer->Release();
    sound->Release();
    EXPECT_EQ(DirectSoundOutputKind(), DSOutputKind::None);
    SetClockSource(nullptr);
    setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    // The file holds 4 bytes per output frame (16-bit stereo) for all 2205 + 441 frames, the same
    // count that was captured.
    EXPECT_EQ(std::filesystem::file_size(file), 4u * (2205 + 441));
    std::filesystem::remove(file);
    ResetDirectSoundStandIn();
}

// The running output reads buffers while another thread changes, writes, starts, stops, creates
// and releases them.
TEST(DSoundStress, BufferCallsRaceTheRunningOutput) {
    ResetDirectSoundStandIn();
    IDirectSound* sound = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    WAVEFORMATEX format = Pcm(22050, 16, 2);
    DSBUFFERDESC desc = Desc(&format, 4096);
    IDirectSoundBuffer* steady = nullptr;
    ASSERT_EQ(sound->CreateSoundBuffer(&desc, &steady, nullptr), DS_OK);
    ASSERT_EQ(steady->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_EQ(DirectSoundOutputKind(), DSOutputKind::Clock);
    CaptureDirectSoundOutput(1 << 20);

    std::atomic<bool> failed{false};
    // Two workers each run 200 rounds, or stop early once either fails. Only a failed creation or
    // a play or write cursor off the steady buffer's 4-byte blocks counts as failure. Other
    // results go unchecked, and the seeds give the two threads different control values.
    const auto worker = [&](int p_Seed) {
        for (int round = 0; round < 200 && !failed; ++round) {
            IDirectSoundBuffer* buffer = nullptr;
            if (sound->CreateSoundBuffer(&desc, &buffer, nullptr) != DS_OK) {
                failed = true;
                return;
            }
            // Written before it plays: the mixer reads a playing buffer's memory.
            void *part1 = nullptr, *part2 = nullptr;
            std::uint32_t size1 = 0, size2 = 0;
            if (buffer->Lock(0, 0, &part1, &size1, &part2, &size2,
                             DSBLOCK_FROMWRITECURSOR | DSBLOCK_ENTIREBUFFER) == DS_OK) {
                std::memset(part1, round, size1);
                // part2 is filled too, in case the lock comes back in two regions.
                if (part2) std::memset(part2, round, size2);
                buffer->Unlock(part1, size1, part2, size2);
            }
            IDirectSoundBuffer* duplicate = nullptr;
            sound->DuplicateSoundBuffer(buffer, &duplicate);
            buffer->Play(0, 0, round % 2 ? DSBPLAY_LOOPING : 0);
            if (duplicate) duplicate->Play(0, 0, DSBPLAY_LOOPING);
            // All three values stay in range. The minus applies before %, so volume runs from
            // -9999 to 0, pan from -10000 to 10000, and frequency from 1000 to 40999.
            steady->SetVolume(-(round * 37 + p_Seed) % 10000);
            steady->SetPan((round * 53 + p_Seed) % 20001 - 10000);
            steady->SetFrequency(1000 + (round * 97 + p_Seed) % 40000);
            std::uint32_t play = 0, write = 0, status = 0;
            steady->GetCurrentPosition(&play, &write);
            buffer->GetStatus(&status);
            if (play % 4 != 0 || write % 4 != 0) failed = true;
            std::this_thread::yield();
            buffer->Stop();
            if (duplicate) duplicate->Release();
            buffer->Release();
        }
    };
    std::thread first(worker, 1), second(worker, 2);
    first.join();
    second.join();
    EXPECT_FALSE(failed);
    steady->Release();
    sound->Release();
    EXPECT_EQ(DirectSoundOutputKind(), DSOutputKind::None);
    ResetDirectSoundStandIn();
}

// Through SDL's disk driver the output file holds the same frames as the hand-driven mix.
TEST(DSoundOutput, SdlDiskOutputWritesTheMix) {
    ResetDirectSoundStandIn();
    const std::string file =
        (std::filesystem::temp_directory_path() / ("dsound-disk-" + std::to_string(getpid()) + ".raw"))
            .string();
    const std::string savedDriver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

    std::vector<std::int16_t> tone(441);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(std::lrint(12000 * std::sin(i * 2 * M_PI / 441.0 * 3)));
    const auto play = [&](IDirectSound* p_Sound) {
        WAVEFORMATEX format = Pcm(11025, 16, 1);
        DSBUFFERDESC desc = Desc(&format, static_cast<std::uint32_t>(tone.size() * 2));
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(p_Sound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        void *part1 = nullptr, *part2 = nullptr;
        std::uint32_t size1 = 0, size2 = 0;
        EXPECT_EQ(buffer->Lock(0, desc.dwBufferBytes, &part1, &size1, &part2, &size2, 0), DS_OK);
        std::memcpy(part1, tone.data(), size1);
        EXPECT_EQ(buffer->Unlock(part1, size1, part2, size2), DS_OK);
        // At pan -1000 the right side drops to 10^-0.5, about 0.316, so the two channels differ
        // and a swap would show in the comparison.
        EXPECT_EQ(buffer->SetPan(-1000), DS_OK);
        EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        return buffer;
    };

    // SDL writes silence until the device is unpaused: the mix may start a few chunks in.
    constexpr std::size_t kFrames = 2048;
    constexpr std::size_t kLeadIn = 16384;
    IDirectSound* sound = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    IDirectSoundBuffer* buffer = play(sound);
    const DSOutputKind kind = DirectSoundOutputKind();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits only while SDL output is active, until the file holds kFrames + kLeadIn frames of 4
    // bytes each or 20 s pass.
    while (kind == DSOutputKind::Sdl && std::chrono::steady_clock::now() < deadline &&
           (!std::filesystem::exists(file) || std::filesystem::file_size(file) < (kFrames + kLeadIn) * 4))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    buffer->Release();
    sound->Release();
    setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    // Without SDL output there is no file to judge. The file is removed and the test is skipped
    // once the device is released.
    if (kind != DSOutputKind::Sdl) {
        std::filesystem::remove(file);
        GTEST_SKIP() << "SDL has no disk audio driver here";
    }
    std::vector<std::int16_t> written((kFrames + kLeadIn) * 2);
    {
        const std::string bytes = testing_support::ReadOutputFile(file).value_or("");
        ASSERT_GE(bytes.size(), written.size() * 2) << "the file holds fewer frames than waited for";
        std::memcpy(written.data(), bytes.data(), written.size() * 2);
    }
    std::filesystem::remove(file);
    // The tone's frame 0 is silent, frame 1 is not.
    const auto sound0 = std::find_if(written.begin(), written.end(), [](std::int16_t v) { return v != 0; });
    // Output frame 0 reads tone sample 0, and frame 1 reads halfway towards sample 1. The first
    // non-zero value is therefore frame 1's left sample, and two samples back is frame 0's left.
    // The ASSERT makes sure that earlier frame exists.
    ASSERT_GE(sound0 - written.begin(), 2);
    const auto start = sound0 - 2;
    ASSERT_GE(written.end() - start, static_cast<std::ptrdiff_t>(kFrames * 2));
    written.assign(start, start + static_cast<std::ptrdiff_t>(kFrames * 2));

    // The reference mix starts from a new device with the same buffer and controls, mixed by hand.
    // Since frame 0 was located in the file, the two must match sample for sample.
    SetDirectSoundHandMixing(true);
    ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    buffer = play(sound);
    std::vector<std::int16_t> expected(kFrames * 2);
    MixDirectSound(expected);
    buffer->Release();
    sound->Release();
    EXPECT_EQ(written, expected);
    ResetDirectSoundStandIn();
}

} // namespace

// --- 3D buffers and the listener -----------------------------------------------------------------

class DSound3DTest : public DSoundTest {
protected:
    void SetUp() override {
        DSoundTest::SetUp();
        DSBUFFERDESC desc;
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
        // DSBCAPS_CTRL3D on the primary lets GetListener hand out the listener.
        ASSERT_EQ(m_Sound->CreateSoundBuffer(&desc, &m_Primary, nullptr), DS_OK);
        ASSERT_EQ(m_Primary->GetListener(&m_Listener), DS_OK);
    }
    // The 3D interfaces and the listener are released before the primary, then the base TearDown
    // checks for leaks.
    void TearDown() override {
        for (IDirectSound3DBuffer* buffer : m_3D)
            buffer->Release();
        m_Listener->Release();
        m_Primary->Release();
        DSoundTest::TearDown();
    }

    // A playing mono buffer of a constant 20000 with its 3D interface.
    IDirectSound3DBuffer* Constant3D(std::uint32_t p_Flags = kControls | DSBCAPS_CTRL3D) {
        // 128 bytes are the 64 frames of 16-bit mono written next.
        IDirectSoundBuffer* buffer = Create(Pcm(22050, 16, 1), 128, p_Flags);
        Write(buffer, 0, Samples16(std::vector<std::int16_t>(64, 20000)));
        EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        IDirectSound3DBuffer* controls = nullptr;
        EXPECT_EQ(buffer->Get3DBuffer(&controls), DS_OK);
        if (controls) m_3D.push_back(controls);
        return controls;
    }

    // The gains the mix shows, left then right.
    static std::pair<double, double> Gains() {
        // Reads frame 3, at indices 6 and 7, of a four-frame mix and divides by the constant
        // 20000.
        const auto out = Mix(4);
        return {out[6] / 20000.0, out[7] / 20000.0};
    }

    IDirectSoundBuffer* m_Primary = nullptr;
    IDirectSound3DListener* m_Listener = nullptr;
    std::vector<IDirectSound3DBuffer*> m_3D;
};

TEST_F(DSound3DTest, DistanceSideAndConesMakeTheSideGains) {
    struct Case {
        const char* what;
        D3DVECTOR position;
        float maxDistance;
        std::uint32_t mode;
        bool muteFar;
        D3DVECTOR cone; // with inside 90, outside 180, outside volume silent; zero: no cone
        double left, right;
    };
    const D3DVECTOR noCone{0, 0, 0};
    // Gain is the minimum distance over the distance: 2 gives 0.5, 4 gives 0.25, and 0.5 stays at
    // 1. A sound fully to one side silences the other ear. At (1,0,1) the distance is √2, giving
    // 0.7071, and the far side is scaled again by 1 - 0.7071. Past the maximum, the gain holds at
    // 1/10 unless DSBCAPS_MUTE3DATMAXDISTANCE mutes it. Exactly at the maximum it is not muted.
    const Case cases[] = {
        {"at the listener", {0, 0, 0}, 1e9f, DS3DMODE_NORMAL, false, noCone, 1.0, 1.0},
        {"within the minimum", {0, 0.5f, 0}, 1e9f, DS3DMODE_NORMAL, false, noCone, 1.0, 1.0},
        {"ahead at twice the minimum", {0, 0, 2}, 1e9f, DS3DMODE_NORMAL, false, noCone, 0.5, 0.5},
        {"behind at four", {0, 0, -4}, 1e9f, DS3DMODE_NORMAL, false, noCone, 0.25, 0.25},
        {"right", {2, 0, 0}, 1e9f, DS3DMODE_NORMAL, false, noCone, 0.0, 0.5},
        {"left", {-2, 0, 0}, 1e9f, DS3DMODE_NORMAL, false, noCone, 0.5, 0.0},
        {"right and ahead", {1, 0, 1}, 1e9f, DS3DMODE_NORMAL, false, noCone, 0.7071 * (1 - 0.7071), 0.7071},
        {"past the maximum, held", {0, 0, 20}, 10, DS3DMODE_NORMAL, false, noCone, 0.1, 0.1},
        {"past the maximum, muted", {0, 0, 20}, 10, DS3DMODE_NORMAL, true, noCone, 0.0, 0.0},
        {"at the maximum, muted", {0, 0, 10}, 10, DS3DMODE_NORMAL, true, noCone, 0.1, 0.1},
        {"disabled", {5, 0, 0}, 1e9f, DS3DMODE_DISABLE, false, noCone, 1.0, 1.0},
        {"cone towards the listener", {0, 0, 2}, 1e9f, DS3DMODE_NORMAL, false, {0, 0, -1}, 0.5, 0.5},
        {"cone away from the listener", {0, 0, 2}, 1e9f, DS3DMODE_NORMAL, false, {0, 0, 1}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        std::uint32_t flags = kControls | DSBCAPS_CTRL3D;
        if (c.muteFar) flags |= DSBCAPS_MUTE3DATMAXDISTANCE;
        IDirectSound3DBuffer* sound = Constant3D(flags);
        ASSERT_NE(sound, nullptr);
        DS3DBUFFER params;
        params.vPosition = c.position;
        params.flMaxDistance = c.maxDistance;
        params.dwMode = c.mode;
        // From z = 2, a cone facing (0,0,-1) points at the listener and plays at the distance
        // gain. Facing away, the listener lies outside the 180° outer angle, where the volume is
        // DSBVOLUME_MIN, so nothing is heard.
        if (c.cone.x != 0 || c.cone.y != 0 || c.cone.z != 0) {
            params.vConeOrientation = c.cone;
            params.dwInsideConeAngle = 90;
            params.dwOutsideConeAngle = 180;
            params.lConeOutsideVolume = DSBVOLUME_MIN;
        }
        ASSERT_EQ(sound->SetAllParameters(&params, DS3D_IMMEDIATE), DS_OK) << c.what;
        const auto [left, right] = Gains();
        EXPECT_NEAR(left, c.left, 0.001) << c.what;
        EXPECT_NEAR(right, c.right, 0.001) << c.what;
        // Each case's buffer is stopped, so it adds nothing to later cases' mixes.
        m_Buffers.back()->Stop();
    }
}

TEST_F(DSound3DTest, TheListenerTurnsAndMovesTheScene) {
    IDirectSound3DBuffer* sound = Constant3D();
    DS3DBUFFER params;
    params.vPosition = {0, 0, -2};
    ASSERT_EQ(sound->SetAllParameters(&params, DS3D_IMMEDIATE), DS_OK);
    // Two behind, centred: 1/2 on each side.
    EXPECT_NEAR(Gains().first, 0.5, 0.001) << "behind, centred";

    // Facing +x, what lies at -z is on the right.
    DS3DLISTENER listener;
    listener.vOrientFront = {1, 0, 0};
    listener.vOrientTop = {0.5f, 2, 0}; // leaning forward, not of length 1
    // The top is neither of length 1 nor perpendicular to the front. The result is still the one
    // for an upright listener.
    ASSERT_EQ(m_Listener->SetAllParameters(&listener, DS3D_IMMEDIATE), DS_OK);
    auto gains = Gains();
    EXPECT_NEAR(gains.first, 0.0, 0.001);
    EXPECT_NEAR(gains.second, 0.5, 0.001);

    // A head-relative sound keeps its place in the listener's axes, wherever it goes.
    listener.vPosition = {100, 50, -30};
    ASSERT_EQ(m_Listener->SetAllParameters(&listener, DS3D_IMMEDIATE), DS_OK);
    params.vPosition = {-2, 0, 0};
    params.dwMode = DS3DMODE_HEADRELATIVE;
    ASSERT_EQ(sound->SetAllParameters(&params, DS3D_IMMEDIATE), DS_OK);
    gains = Gains();
    EXPECT_NEAR(gains.first, 0.5, 0.001);
    EXPECT_NEAR(gains.second, 0.0, 0.001);
}

TEST_F(DSound3DTest, DeferredSettingsWaitForTheCommit) {
    IDirectSound3DBuffer* sound = Constant3D();
    DS3DBUFFER params;
    params.vPosition = {0, 0, 4};
    ASSERT_EQ(sound->SetAllParameters(&params, DS3D_DEFERRED), DS_OK);
    DS3DLISTENER listener;
    listener.vPosition = {0, 0, 2};
    ASSERT_EQ(m_Listener->SetAllParameters(&listener, DS3D_DEFERRED), DS_OK);
    // Deferred settings change nothing yet. The sound is still at the listener with gain 1, and
    // GetAllParameters reads the applied z of 0, not 4.
    EXPECT_NEAR(Gains().first, 1.0, 0.001) << "nothing applied yet";
    DS3DBUFFER read;
    ASSERT_EQ(sound->GetAllParameters(&read), DS_OK);
    EXPECT_EQ(read.vPosition.z, 0.0f);

    // One commit on the listener applies both the buffer's and the listener's deferred settings.
    // The distance 4 - 2 = 2 gives 0.5.
    ASSERT_EQ(m_Listener->CommitDeferredSettings(), DS_OK);
    EXPECT_NEAR(Gains().first, 0.5, 0.001) << "sound at 4, listener at 2";
    DS3DLISTENER readListener;
    ASSERT_EQ(m_Listener->GetAllParameters(&readListener), DS_OK);
    EXPECT_EQ(readListener.vPosition.z, 2.0f);
}

TEST_F(DSound3DTest, InterfacesAndParametersAreChecked) {
    IDirectSoundBuffer* flat = Create(Pcm(22050, 16, 1), 128);
    IDirectSound3DBuffer* none = nullptr;
    // A buffer created without the 3D or notify flags offers none of these interfaces.
    EXPECT_EQ(flat->Get3DBuffer(&none), DSERR_NOINTERFACE);
    IDirectSoundNotify* notify = nullptr;
    EXPECT_EQ(flat->GetNotify(&notify), DSERR_NOINTERFACE);
    IDirectSound3DListener* listener = nullptr;
    EXPECT_EQ(flat->GetListener(&listener), DSERR_NOINTERFACE);

    IDirectSound3DBuffer* sound = Constant3D();
    struct Case {
        const char* what;
        void (*change)(DS3DBUFFER&);
    };
    // Each case changes one field of otherwise default parameters, so the refusal comes from that
    // field alone.
    const Case cases[] = {
        {"size", [](DS3DBUFFER& p) { p.dwSize = 60; }},
        {"inside wider than outside",
         [](DS3DBUFFER& p) { p.dwInsideConeAngle = 200, p.dwOutsideConeAngle = 100; }},
        {"angle past 360", [](DS3DBUFFER& p) { p.dwOutsideConeAngle = 361; }},
        {"maximum below minimum", [](DS3DBUFFER& p) { p.flMaxDistance = 0.5f; }},
        {"negative minimum", [](DS3DBUFFER& p) { p.flMinDistance = -1; }},
        {"mode", [](DS3DBUFFER& p) { p.dwMode = 3; }},
        {"position not a number", [](DS3DBUFFER& p) { p.vPosition.x = std::nanf(""); }},
    };
    for (const Case& c : cases) {
        DS3DBUFFER params;
        c.change(params);
        EXPECT_EQ(sound->SetAllParameters(&params, DS3D_IMMEDIATE), DSERR_INVALIDPARAM) << c.what;
    }
    DS3DLISTENER parallel;
    // A top along (0,0,3) is refused, as is a zero front.
    parallel.vOrientTop = {0, 0, 3};
    EXPECT_EQ(m_Listener->SetAllParameters(&parallel, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    DS3DLISTENER zero;
    zero.vOrientFront = {0, 0, 0};
    EXPECT_EQ(m_Listener->SetAllParameters(&zero, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    // Injected failures reach CommitDeferredSettings too.
    FailDirectSoundCall(DSCall::CommitDeferredSettings, DSERR_GENERIC);
    EXPECT_EQ(m_Listener->CommitDeferredSettings(), DSERR_GENERIC);
}

// --- Position notifications ----------------------------------------------------------------------

class DSoundNotifyTest : public DSoundTest {
protected:
    // A stereo 16-bit buffer of 8 frames (32 bytes) with events at the given offsets.
    IDirectSoundBuffer* Notified(const std::vector<std::uint32_t>& p_Offsets) {
        // 32 bytes of 16-bit stereo are 8 frames of 4 bytes.
        IDirectSoundBuffer* buffer = Create(Pcm(22050, 16, 2), 32, kControls | DSBCAPS_CTRLPOSITIONNOTIFY);
        IDirectSoundNotify* notify = nullptr;
        EXPECT_EQ(buffer->GetNotify(&notify), DS_OK);
        std::vector<DSBPOSITIONNOTIFY> positions;
        m_Events.clear();
        for (const std::uint32_t offset : p_Offsets) {
            m_Events.push_back(std::make_shared<Event>(false, false));
            positions.push_back({offset, m_Events.back()});
        }
        EXPECT_EQ(
            notify->SetNotificationPositions(static_cast<std::uint32_t>(positions.size()), positions.data()),
            DS_OK);
        notify->Release();
        return buffer;
    }

    // The offsets whose events are set, in the order given; each is cleared by the look.
    std::vector<std::uint32_t> Set(const std::vector<std::uint32_t>& p_Offsets) {
        std::vector<std::uint32_t> set;
        for (std::size_t i = 0; i < m_Events.size(); ++i)
            if (m_Events[i]->Wait(0) == WaitResult::Signaled) set.push_back(p_Offsets[i]);
        return set;
    }

    std::vector<std::shared_ptr<Event>> m_Events;
};

TEST_F(DSoundNotifyTest, EventsAreSetAsTheCursorReachesEachOffset) {
    const std::vector<std::uint32_t> offsets = {15, 31, 0, 20};
    IDirectSoundBuffer* buffer = Notified(offsets);
    using Offsets = std::vector<std::uint32_t>;
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(Set(offsets), Offsets{0}) << "the offset at the cursor, at Play";
    struct Step {
        std::size_t frames;
        Offsets set;
    };
    // Each mixed frame moves the cursor 4 bytes, and an event is set when the cursor passes over
    // its offset. The 16-frame step covers 64 bytes, two turns, yet each offset is reported once,
    // because an event set twice is still read once.
    const Step steps[] = {
        {3, {}},               // cursor 0 -> 12
        {1, {15}},             // -> 16: the last byte of the first half
        {1, {20}},             // -> 20
        {3, {31, 0}},          // -> 32: the end, which is the start again
        {1, {}},               // -> 4
        {16, {15, 31, 0, 20}}, // two whole turns: each once
    };
    for (const Step& step : steps) {
        Mix(step.frames);
        EXPECT_EQ(Set(offsets), step.set) << "after " << step.frames;
    }
    ASSERT_EQ(buffer->Stop(), DS_OK);
    // Moving the cursor while stopped sets nothing, and Play sets only an offset exactly at the
    // cursor.
    ASSERT_EQ(buffer->SetCurrentPosition(24), DS_OK);
    EXPECT_EQ(Set(offsets), Offsets{}) << "a jump sets nothing";
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(Set(offsets), Offsets{}) << "no offset at 24";
    // Three frames move the cursor from 24 to 36, wrapping past 31 and 0 and stopping at 4.
    Mix(3);
    EXPECT_EQ(Set(offsets), (Offsets{31, 0})) << "24 -> 36";
}

TEST_F(DSoundNotifyTest, ABufferThatEndsReachesItsLastOffsetsButNotTheStart) {
    const std::vector<std::uint32_t> offsets = {0, 27, 31};
    IDirectSoundBuffer* buffer = Notified(offsets);
    // Played once from byte 16, the buffer ends after 16 more bytes, or 4 frames, of the 20 mixed.
    // It passes 27 and 31 but never wraps to 0.
    ASSERT_EQ(buffer->SetCurrentPosition(16), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    Mix(20);
    EXPECT_EQ(Set(offsets), (std::vector<std::uint32_t>{27, 31}));
    EXPECT_EQ(Status(buffer), 0u);
}

TEST_F(DSoundNotifyTest, PositionsAreCheckedAndOnlySetWhileStopped) {
    IDirectSoundBuffer* buffer = Notified({4});
    IDirectSoundNotify* notify = nullptr;
    ASSERT_EQ(buffer->GetNotify(&notify), DS_OK);
    auto event = std::make_shared<Event>(false, false);
    const DSBPOSITIONNOTIFY past{32, event}, noEvent{4, nullptr}, fine{8, event};
    // Offset 32 equals the size and is refused, as are a null event and a null array.
    EXPECT_EQ(notify->SetNotificationPositions(1, &past), DSERR_INVALIDPARAM);
    EXPECT_EQ(notify->SetNotificationPositions(1, &noEvent), DSERR_INVALIDPARAM);
    EXPECT_EQ(notify->SetNotificationPositions(1, nullptr), DSERR_INVALIDPARAM);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Positions cannot be set while the buffer plays. Once stopped, a count of 0 clears them all.
    EXPECT_EQ(notify->SetNotificationPositions(1, &fine), DSERR_INVALIDCALL);
    ASSERT_EQ(buffer->Stop(), DS_OK);
    EXPECT_EQ(notify->SetNotificationPositions(0, nullptr), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    Mix(16);
    // The offset-4 event from Notified was cleared, so two full turns leave it unset.
    EXPECT_EQ(m_Events[0]->Wait(0), WaitResult::TimedOut) << "cleared positions set nothing";
    notify->Release();
}
