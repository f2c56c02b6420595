// Monotonic clock over CLOCK_MONOTONIC, replaceable by tests and by the fixed clock.
#include "platform/clock_testing.h"

#include "platform/lockstep.h"
#include "platform/signals.h"
#include "platform/sync.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <time.h>

namespace platform {
namespace {

std::atomic<ClockSource*> g_source{nullptr};

std::uint64_t SystemNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

// Starts well above 0 so that nothing mistakes the first moments for "never".
class FixedClock : public ClockSource {
public:
    static constexpr std::uint64_t kOrigin = 1000ull * 1000000000ull;

    std::uint64_t Counter() override { return kOrigin + elapsedMs.load() * 1000000ull; }
    std::uint64_t Frequency() override { return 1000000000ull; }

    std::atomic<std::uint64_t> elapsedMs{0};
    std::atomic<std::uint32_t> stepMs{0};
    // Paced: when, on the system clock, the clock moved last (as the pacing counts it).
    std::atomic<bool> paced{false};
    std::atomic<std::uint64_t> lastMoveNs{0};
};

// Never destroyed: threads may read the clock until the process ends.
FixedClock& Fixed() {
    static FixedClock* clock = new FixedClock;
    return *clock;
}

std::atomic<bool> g_fixed{false};
std::atomic<FixedClockListener> g_listener{nullptr};

// The deadlines of the waits on the fixed clock. Never destroyed: a thread may wait until the
// process ends.
struct Waits {
    std::mutex mutex;
    std::vector<std::uint64_t> deadlines;
};
Waits& FixedWaits() {
    static Waits* waits = new Waits;
    return *waits;
}

// The main thread has moved the clock: the waits it ended run first, then the listener (the
// sound output mixes, setting the notifications it reaches), and what they woke settles.
void Moved(std::uint64_t p_ElapsedMs) {
    lockstep::ExpireTimed(p_ElapsedMs);
    lockstep::Settle();
    if (FixedClockListener listener = g_listener.load()) listener();
    lockstep::Settle();
}

// The most a paced clock makes up for: a pass late by less is followed by shorter waits.
constexpr std::uint64_t kPaceCatchUpNs = 100'000'000;

class SystemPaceTime : public PaceTime {
public:
    std::uint64_t Nanoseconds() override { return SystemNanoseconds(); }
    void WaitUntil(std::uint64_t p_DeadlineNs) override { WaitForTerminationSignal(p_DeadlineNs); }
};

std::atomic<PaceTime*> g_paceTime{nullptr};

PaceTime& PaceClock() {
    static SystemPaceTime* system = new SystemPaceTime;
    PaceTime* time = g_paceTime.load();
    return time ? *time : *system;
}

// Waits until the paced clock may move on by p_Ms, in one wait that a termination signal ends at
// once (the shut-down then runs unpaced).
void PaceToRealTime(std::uint32_t p_Ms) {
    FixedClock& clock = Fixed();
    PaceTime& time = PaceClock();
    const std::uint64_t due = clock.lastMoveNs.load() + std::uint64_t{p_Ms} * 1'000'000;
    std::uint64_t now = time.Nanoseconds();
    if (now < due && TerminationSignal() == 0) {
        time.WaitUntil(due);
        now = time.Nanoseconds();
    }
    clock.lastMoveNs = std::max(due, now > kPaceCatchUpNs ? now - kPaceCatchUpNs : 0);
}

} // namespace

void SetClockSource(ClockSource* source) {
    g_fixed = false;
    g_source.store(source);
}

bool ClockSourceReplaced() {
    return g_source.load() != nullptr;
}

std::uint64_t PerformanceCounter() {
    if (ClockSource* s = g_source.load()) return s->Counter();
    return SystemNanoseconds();
}

std::uint64_t PerformanceFrequency() {
    if (ClockSource* s = g_source.load()) return s->Frequency();
    return 1000000000ull;
}

double NowSeconds() {
    return static_cast<double>(PerformanceCounter()) / static_cast<double>(PerformanceFrequency());
}

std::uint32_t TimeMilliseconds() {
    const std::uint64_t counter = PerformanceCounter();
    const std::uint64_t freq = PerformanceFrequency();
    const std::uint64_t ms = counter / freq * 1000 + counter % freq * 1000 / freq;
    return static_cast<std::uint32_t>(ms);
}

void SleepMilliseconds(std::uint32_t ms) {
    if (g_fixed.load()) {
        if (IsMainThread()) {
            AdvanceFixedClock(ms);
            return;
        }
        if (lockstep::Counted()) {
            if (ms == 0) {
                std::this_thread::yield();
                return;
            }
            std::mutex mutex;
            std::condition_variable cv;
            std::unique_lock lock(mutex);
            lockstep::ParkedWait(cv, lock, nullptr, ms);
            return;
        }
        const std::uint64_t deadline = FixedClockElapsedMs() + ms;
        if (FixedClockReached(deadline)) return;
        const FixedClockWait waiting(deadline);
        while (!FixedClockReached(deadline))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    if (g_source.load()) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseFixedClock(std::uint32_t stepMs, bool pacedToRealTime) {
    Fixed().elapsedMs = 0;
    Fixed().stepMs = stepMs;
    Fixed().paced = pacedToRealTime;
    Fixed().lastMoveNs = PaceClock().Nanoseconds();
    g_source.store(&Fixed());
    g_fixed = true;
}

bool FixedClockActive() {
    return g_fixed.load();
}

bool FixedClockPaced() {
    return g_fixed.load() && Fixed().paced.load();
}

std::uint32_t FixedClockStep() {
    return g_fixed.load() ? Fixed().stepMs.load() : 0;
}

void AdvanceFixedClock(std::uint32_t ms) {
    if (!g_fixed.load()) return;
    if (Fixed().paced.load()) PaceToRealTime(ms);
    // Nothing runs while the clock moves: a thread that reads it and then waits until a time
    // cannot miss the move.
    lockstep::Settle();
    Moved(Fixed().elapsedMs += ms);
}

void SettleThreads() {
    if (g_fixed.load()) lockstep::Settle();
}

void SetFixedClockListener(FixedClockListener listener) {
    g_listener = listener;
}

std::uint64_t FixedClockElapsedMs() {
    return g_fixed.load() ? Fixed().elapsedMs.load() : 0;
}

bool FixedClockReached(std::uint64_t elapsedMs) {
    if (!g_fixed.load()) return true;
    std::uint64_t now = Fixed().elapsedMs.load();
    if (now < elapsedMs && IsMainThread()) {
        AdvanceFixedClock(static_cast<std::uint32_t>(elapsedMs - now));
        return true;
    }
    return now >= elapsedMs;
}

void SetPaceTime(PaceTime* p_Time) {
    g_paceTime = p_Time;
}

std::vector<std::uint64_t> FixedClockWaits() {
    std::lock_guard lock(FixedWaits().mutex);
    std::vector<std::uint64_t> deadlines = FixedWaits().deadlines;
    std::sort(deadlines.begin(), deadlines.end());
    return deadlines;
}

FixedClockWait::FixedClockWait(std::uint64_t p_Deadline) : m_Deadline(p_Deadline) {
    std::lock_guard lock(FixedWaits().mutex);
    FixedWaits().deadlines.push_back(p_Deadline);
}

FixedClockWait::~FixedClockWait() {
    std::lock_guard lock(FixedWaits().mutex);
    std::vector<std::uint64_t>& deadlines = FixedWaits().deadlines;
    deadlines.erase(std::find(deadlines.begin(), deadlines.end(), m_Deadline));
}

} // namespace platform
