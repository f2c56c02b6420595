// The one time source of the program: a monotonic counter that tests can replace.
#pragma once

#include <cstdint>

namespace platform {

// A replaceable source of time. Counter() must never go backwards.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual std::uint64_t Counter() = 0;   // ticks since an arbitrary origin
    virtual std::uint64_t Frequency() = 0; // ticks per second
};

// Installs a source for every later clock read; nullptr restores the system clock.
// The caller keeps ownership and must uninstall it before destroying it.
void SetClockSource(ClockSource* source);

// High-resolution counter and its frequency (the performance counter).
std::uint64_t PerformanceCounter();
std::uint64_t PerformanceFrequency();

// Seconds since the counter's origin.
double NowSeconds();

// Milliseconds since the counter's origin, wrapping at 2^32 (the multimedia time).
std::uint32_t TimeMilliseconds();

// Sleeps the calling thread; with a replaced clock source it only yields.
void SleepMilliseconds(std::uint32_t ms);

} // namespace platform
