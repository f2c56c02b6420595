// What tests read of the fixed clock.
#pragma once

#include "platform/clock.h"

namespace platform {

// The deadlines (fixed-clock milliseconds since it was installed) that threads other than the
// main one are waiting for, in sleeps and time-outs, lowest first. A test reads in them that a
// thread has nothing left to do until the clock moves, and until when it waits.
std::vector<std::uint64_t> FixedClockWaits();

} // namespace platform
