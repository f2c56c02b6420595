// What the sound library's tests share: a manager over the hand-driven stand-in, and a sound
// source in memory with the callbacks of samples and streams.
#pragma once

#include "media/sound/soundmanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sound_testing {

// PCM in memory behind the library's callbacks. Its data starts at byte 32 of the "file" (as
// the APC data does after its header), which is what the seek callback reports.
struct MemorySource {
    std::vector<std::int16_t> samples;
    std::int32_t rate = 22050, bits = 16, channels = 2;
    bool infoFails = false;
    std::int32_t failLoadAt = -1; // the load call (from 0) that fails
    std::int32_t position = 32;   // in the "file"
    std::atomic<int> infos{0}, loads{0}, closes{0}, seeks{0};
    std::vector<std::string> log; // "load", "close", "seek <offset>"; guarded by mutex
    std::mutex mutex;
    // A gate that holds the load call number gateAt until Open().
    std::int32_t gateAt = -1;
    bool gateOpen = false, gateReached = false;
    std::condition_variable gate;

    std::int32_t Bytes() const { return static_cast<std::int32_t>(samples.size() * 2); }
    void Note(const std::string& p_What);
    void OpenGate();
    bool WaitAtGate(int p_Milliseconds);

    static int Info(const char* p_Name, std::int32_t* p_Bytes, std::int32_t* p_Rate, std::int32_t* p_Bits,
                    std::int32_t* p_Channels, void* p_User);
    static int Load(void* p_Destination, std::int32_t p_Bytes, void* p_User);
    static std::int32_t Seek(std::int32_t p_Offset, std::int32_t p_Origin, void* p_User);
    static void Close(void* p_User);
};

// Interleaved stereo samples that name their frame: left i, right -i (wrapping at 16 bits).
std::vector<std::int16_t> Numbered(std::size_t p_Frames, std::int16_t p_First = 1);

// Mixes p_Frames stereo frames of the stand-in.
std::vector<std::int16_t> Mix(std::size_t p_Frames);

// Polls p_Ready every millisecond, for at most p_Milliseconds of real time.
template <class Ready> bool WaitFor(Ready p_Ready, int p_Milliseconds = 5000);

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Init, then the first device opened with p_Flags.
    void Open(std::uint32_t p_Flags);
    void ExpectError(std::int32_t p_Code, std::int32_t p_Detail, const char* p_What);

    std::unique_ptr<CSoundManager> m_Manager;
    std::size_t m_Baseline = 0;
};

template <class Ready> bool WaitFor(Ready p_Ready, int p_Milliseconds) {
    for (int i = 0; i < p_Milliseconds; ++i) {
        if (p_Ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return p_Ready();
}

} // namespace sound_testing
