// The local date and time of day, for log banners, file-name stamps and the dates of saves.
#pragma once

#include <optional>

namespace platform {

struct LocalTime {
    int year;   // e.g. 2026
    int month;  // 1..12
    int day;    // 1..31
    int hour;   // 0..23
    int minute; // 0..59
    int second; // 0..60

    bool operator==(const LocalTime&) const = default;
};

// The date and time a player reads: the system's wall clock in the local time zone, or under the
// fixed clock its calendar (its start plus the clock's whole seconds), so that scripted runs write
// the same logs and saves.
LocalTime CurrentLocalTime();

// The system's wall clock in the local time zone, whatever clock the program runs on.
LocalTime SystemLocalTime();

// Where the fixed clock's calendar starts; nullopt gives 2001-01-01 00:00:00. The calendar moves
// on from it as a date and time read on a wall, in no time zone (no daylight-saving change comes),
// so that a run replayed in another time zone reads the same dates.
void SetFixedCalendarStart(std::optional<LocalTime> p_Start);

} // namespace platform
