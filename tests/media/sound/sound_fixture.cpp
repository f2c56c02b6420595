#include "tests/media/sound/sound_fixture.h"

#include "platform/dsound.h"
#include "platform/dsound_testing.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

using namespace platform;

namespace sound_testing {

// The log is shared with whatever thread the library loads on, so every append takes the mutex.
void MemorySource::Note(const std::string& p_What) {
    std::lock_guard lock(mutex);
    log.push_back(p_What);
}

void MemorySource::OpenGate() {
    std::lock_guard lock(mutex);
    gateOpen = true;
    // gateOpen is set under the lock before notify_all, so a Load waiting on the predicate cannot
    // miss it.
    gate.notify_all();
}

// Polls gateReached under the mutex every millisecond through WaitFor. Returns true once a Load
// has stopped at the gate and false on timeout.
bool MemorySource::WaitAtGate(int p_Milliseconds) {
    return WaitFor(
        [this] {
            std::lock_guard lock(mutex);
            return gateReached;
        },
        p_Milliseconds);
}

int MemorySource::Info(const char*, std::int32_t* p_Bytes, std::int32_t* p_Rate, std::int32_t* p_Bits,
                       std::int32_t* p_Channels, void* p_User) {
    auto& source = *static_cast<MemorySource*>(p_User);
    // Counted even when the call goes on to fail.
    ++source.infos;
    if (source.infoFails) return 0;
    // Info rewinds to byte 32, the data start, so the loads that follow read from the first
    // sample.
    source.position = 32;
    *p_Bytes = source.Bytes();
    *p_Rate = source.rate;
    *p_Bits = source.bits;
    *p_Channels = source.channels;
    return 1;
}

int MemorySource::Load(void* p_Destination, std::int32_t p_Bytes, void* p_User) {
    auto& source = *static_cast<MemorySource*>(p_User);
    // Call numbers count from 0, and gateAt and failLoadAt are compared against them.
    const int call = source.loads++;
    if (call == source.gateAt) {
        std::unique_lock lock(source.mutex);
        source.gateReached = true;
        // The wait is capped at ten seconds, so a test that never opens the gate still finishes.
        source.gate.wait_for(lock, std::chrono::seconds(10), [&] { return source.gateOpen; });
    }
    // The failing call still reaches the gate and uses up its number, but it copies nothing and
    // leaves the position alone.
    if (call == source.failLoadAt) return 0;
    const std::int32_t from = source.position - 32;
    // Worked example: with 1024 bytes, position 1032 and a request of 100, from is 1000 and
    // available is 24. Past the end, available clamps to 0.
    const std::int32_t available = std::clamp(source.Bytes() - from, 0, p_Bytes);
    if (available > 0)
        std::memcpy(p_Destination, reinterpret_cast<const std::uint8_t*>(source.samples.data()) + from,
                    static_cast<std::size_t>(available));
    source.position += available;
    source.Note("load");
    // A short read still copies what is left but reports failure.
    return available == p_Bytes ? 1 : 0;
}

// SEEK_END measures from the end of the data: for 1024 bytes, an offset of -4 sets the position to
// 1052. The return value includes the 32-byte header.
std::int32_t MemorySource::Seek(std::int32_t p_Offset, std::int32_t p_Origin, void* p_User) {
    auto& source = *static_cast<MemorySource*>(p_User);
    ++source.seeks;
    if (p_Origin == SMX_SEEK_START)
        source.position = p_Offset;
    else if (p_Origin == SMX_SEEK_CURRENT)
        source.position += p_Offset;
    else if (p_Origin == SMX_SEEK_END)
        source.position = 32 + source.Bytes() + p_Offset;
    source.Note("seek " + std::to_string(p_Offset));
    return source.position;
}

void MemorySource::Close(void* p_User) {
    auto& source = *static_cast<MemorySource*>(p_User);
    ++source.closes;
    source.Note("close");
}

std::vector<std::int16_t> Numbered(std::size_t p_Frames, std::int16_t p_First) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < p_Frames; ++i) {
        // Adding the frame index wraps at 16 bits when the value passes 32767.
        const auto value = static_cast<std::int16_t>(p_First + static_cast<std::int16_t>(i));
        samples.push_back(value);
        // The right sample is the negated left, so both channels name their frame.
        samples.push_back(static_cast<std::int16_t>(-value));
    }
    return samples;
}

std::vector<std::int16_t> Mix(std::size_t p_Frames) {
    // Two interleaved values per stereo frame.
    std::vector<std::int16_t> out(p_Frames * 2);
    MixDirectSound(out);
    return out;
}

void SoundFixture::SetUp() {
    ResetDirectSoundStandIn();
    // Hand mixing is switched on before the manager exists, so playback moves only when a test
    // calls Mix.
    SetDirectSoundHandMixing(true);
    // The baseline is taken after the reset and before the manager creates any objects.
    m_Baseline = LiveDirectSoundObjects();
    m_Manager = std::make_unique<CSoundManager>();
}

void SoundFixture::TearDown() {
    // The manager is destroyed first, so the objects it holds are released before the count is
    // compared.
    m_Manager.reset();
    EXPECT_EQ(LiveDirectSoundObjects(), m_Baseline);
    ResetDirectSoundStandIn();
}

void SoundFixture::Open(std::uint32_t p_Flags) {
    ASSERT_TRUE(m_Manager->Init(SMX_LIBVERSION, 0));
    // A made-up non-null window handle and the first listed device, opened with the caller's
    // flags.
    ASSERT_TRUE(m_Manager->SelectDevice(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000)),
                                        m_Manager->GetDevice(0), p_Flags));
}

// Checks the code and the detail together, tagging any failure with p_What.
void SoundFixture::ExpectError(std::int32_t p_Code, std::int32_t p_Detail, const char* p_What) {
    EXPECT_EQ(m_Manager->GetErrorCode(), p_Code) << p_What;
    EXPECT_EQ(m_Manager->GetErrorDetail(), p_Detail) << p_What;
}

} // namespace sound_testing
