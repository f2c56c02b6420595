// The one time source of the program: a monotonic counter that tests can replace.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// A replaceable source of time. Counter() must never go backwards, and both are read by the
// termination signals' handler too: they take no lock and allocate nothing.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual std::uint64_t Counter() = 0;   // ticks since an arbitrary origin
    virtual std::uint64_t Frequency() = 0; // ticks per second
};

// Installs a source for every later clock read; nullptr restores the system clock.
// The caller keeps ownership and must uninstall it before destroying it.
void SetClockSource(ClockSource* source);

// True while a test's source or the fixed clock stands in for the system clock: nothing then
// waits in real time for the clock to move.
bool ClockSourceReplaced();

// High-resolution counter and its frequency (the performance counter).
std::uint64_t PerformanceCounter();
std::uint64_t PerformanceFrequency();

// Seconds since the counter's origin.
double NowSeconds();

// Milliseconds since the counter's origin, wrapping at 2^32 (the multimedia time).
std::uint32_t TimeMilliseconds();

// Sleeps the calling thread; with a replaced clock source it only yields. Under the fixed
// clock a sleep on the main thread moves the clock on by its duration, and one on another
// thread lasts until the clock has moved that far.
void SleepMilliseconds(std::uint32_t ms);

// The fixed clock of scripted runs: installed in place of the system clock, it moves only when
// told (by the main loop at the end of each frame, by the main thread's sleeps and waits), so
// that a run gives the same times on any machine, however loaded. stepMs is the frame's step.
// The threads started under it run in step with the main thread (platform/lockstep.h): each move
// of the clock, and each wait of the main thread, lasts until they have done what the move or
// the signals they were given asked of them, so that they never race the frames.
// Paced, it moves no faster than real time, so that a person can play on it: each move waits
// until as long has passed since the one before (a short delay is made up for, a long one such
// as a world's load is not, so the game never hurries) or a termination signal has come.
void UseFixedClock(std::uint32_t stepMs, bool pacedToRealTime = false);
bool FixedClockActive();
bool FixedClockPaced();
std::uint32_t FixedClockStep();
void AdvanceFixedClock(std::uint32_t ms);
// Under the fixed clock, on the main thread: waits until every thread started under it waits
// for a signal or for the clock, or has ended (within a bound in real time: past 10 s the
// error output says so and the run goes on). Nothing otherwise.
void SettleThreads();
// Milliseconds the fixed clock has moved since it was installed (0 when it is not).
std::uint64_t FixedClockElapsedMs();
// Whether the fixed clock has moved elapsedMs since it was installed. On the main thread,
// which drives the clock, it is moved there first: a wait on the main thread ends at once.
bool FixedClockReached(std::uint64_t elapsedMs);
// Held by a thread for as long as it waits for the fixed clock to reach p_Deadline.
class FixedClockWait {
public:
    explicit FixedClockWait(std::uint64_t p_Deadline);
    ~FixedClockWait();
    FixedClockWait(const FixedClockWait&) = delete;
    FixedClockWait& operator=(const FixedClockWait&) = delete;

private:
    std::uint64_t m_Deadline;
};
// Called on the thread that moves the fixed clock, after every move (the sound output mixes up
// to the new time there); null for none.
using FixedClockListener = void (*)();
void SetFixedClockListener(FixedClockListener listener);

} // namespace platform
