// A clock that only moves when the test says so.
#pragma once

#include "platform/clock.h"

#include <atomic>
#include <cstdint>

namespace testing_support {

// Installs itself as the program's clock source for its lifetime.
class ManualClock : public platform::ClockSource {
public:
    explicit ManualClock(double startSeconds = 1000.0);
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void Set(double seconds);
    void Advance(double seconds);
    double Seconds() const;

    std::uint64_t Counter() override;
    std::uint64_t Frequency() override { return kFrequency; }

    static constexpr std::uint64_t kFrequency = 1000000000ull;

private:
    // Atomic: threads under test read the clock while the test moves it.
    std::atomic<std::uint64_t> m_ticks;
};

} // namespace testing_support
