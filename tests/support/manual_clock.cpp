/*
 * Keeps time as a whole count of nanosecond ticks, so Set rounds to the nearest tick: Set(1.5)
 * stores 1500000000. Advance reads Seconds, adds and sets again.
 */
#include "tests/support/manual_clock.h"

#include <cmath>

namespace testing_support {

ManualClock::ManualClock(double startSeconds) : m_ticks(0) {
    Set(startSeconds);
    platform::SetClockSource(this);
}

ManualClock::~ManualClock() { platform::SetClockSource(nullptr); }

void ManualClock::Set(double seconds) {
    m_ticks = static_cast<std::uint64_t>(std::llround(seconds * static_cast<double>(kFrequency)));
}

void ManualClock::Advance(double seconds) { Set(Seconds() + seconds); }

double ManualClock::Seconds() const { return static_cast<double>(m_ticks) / static_cast<double>(kFrequency); }

std::uint64_t ManualClock::Counter() { return m_ticks; }

} // namespace testing_support
