// The local date and time of day, for log banners and file-name stamps.
#pragma once

namespace platform {

struct LocalTime {
    int year;   // e.g. 2026
    int month;  // 1..12
    int day;    // 1..31
    int hour;   // 0..23
    int minute; // 0..59
    int second; // 0..60
};

LocalTime CurrentLocalTime();

} // namespace platform
