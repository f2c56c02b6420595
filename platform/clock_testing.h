// What tests read of the fixed clock.
#pragma once

#include "platform/clock.h"

namespace platform {

// The deadlines (fixed-clock milliseconds since it was installed) that threads other than the
// main one are waiting for, in sleeps and time-outs, lowest first. A test reads in them that a
// thread has nothing left to do until the clock moves, and until when it waits.
std::vector<std::uint64_t> FixedClockWaits();

// The real time a paced fixed clock keeps to: by default the system's monotonic clock, and a
// wait that a termination signal ends at once (WaitForTerminationSignal). A test puts its own in
// place to see each wait of the pacing without waiting.
class PaceTime {
public:
    virtual ~PaceTime() = default;
    virtual std::uint64_t Nanoseconds() = 0;
    // Waits until Nanoseconds() reaches p_DeadlineNs, or less once a termination signal came.
    virtual void WaitUntil(std::uint64_t p_DeadlineNs) = 0;
};
// Installs p_Time in place of the system's (nullptr restores it): before UseFixedClock, which
// takes the pacing's origin from it. The caller keeps ownership and must uninstall it before
// destroying it.
void SetPaceTime(PaceTime* p_Time);

} // namespace platform
