// The local date and time from the system's wall clock; under the fixed clock a fixed date that
// moves with it, so that scripted runs write the same logs.
#include "platform/local_time.h"

#include "platform/clock.h"

#include <ctime>

namespace platform {

LocalTime CurrentLocalTime() {
    std::tm parts{};
    if (FixedClockActive()) {
        // 2001-01-01 00:00:00, plus the fixed clock's seconds.
        const std::time_t now = 978307200 + static_cast<std::time_t>(FixedClockElapsedMs() / 1000);
        gmtime_r(&now, &parts);
    } else {
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &parts);
    }
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

} // namespace platform
