// The local date and time from the system's wall clock; under the fixed clock a calendar that
// moves with it, so that scripted runs write the same logs and saves.
#include "platform/local_time.h"

#include "platform/clock.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace platform {
namespace {

// 2001-01-01 00:00:00.
constexpr std::int64_t kDefaultCalendarStart = 978307200;

// The fixed calendar's start, as seconds of a calendar in no time zone (read with gmtime). Read by
// any thread that logs.
std::atomic<std::int64_t> g_calendarStart{kDefaultCalendarStart};

LocalTime FromParts(const std::tm& p_Parts) {
    return {p_Parts.tm_year + 1900, p_Parts.tm_mon + 1, p_Parts.tm_mday,
            p_Parts.tm_hour,        p_Parts.tm_min,     p_Parts.tm_sec};
}

} // namespace

LocalTime CurrentLocalTime() {
    if (!FixedClockActive()) return SystemLocalTime();
    const std::time_t now = static_cast<std::time_t>(g_calendarStart.load() +
                                                     static_cast<std::int64_t>(FixedClockElapsedMs() / 1000));
    std::tm parts{};
    gmtime_r(&now, &parts);
    return FromParts(parts);
}

LocalTime SystemLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return FromParts(parts);
}

void SetFixedCalendarStart(std::optional<LocalTime> p_Start) {
    if (!p_Start) {
        g_calendarStart = kDefaultCalendarStart;
        return;
    }
    std::tm parts{};
    parts.tm_year = p_Start->year - 1900;
    parts.tm_mon = p_Start->month - 1;
    parts.tm_mday = p_Start->day;
    parts.tm_hour = p_Start->hour;
    parts.tm_min = p_Start->minute;
    parts.tm_sec = p_Start->second;
    g_calendarStart = static_cast<std::int64_t>(timegm(&parts));
}

} // namespace platform
