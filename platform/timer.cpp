#include "platform/timer.h"

#include "platform/clock.h"

#include <chrono>

namespace platform {
namespace {

// Nanoseconds on the fixed clock while there is one, so that the timer keeps step with the
// frames (its waits then run on that clock too); else on the steady clock, which a test's
// manual clock does not stop.
std::int64_t TimerNow() {
    if (FixedClockActive()) {
        const std::uint64_t counter = PerformanceCounter(), frequency = PerformanceFrequency();
        return static_cast<std::int64_t>(counter / frequency * 1000000000ull +
                                         counter % frequency * 1000000000ull / frequency);
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct PeriodicTimer::Shared {
    Event stop{true, false};
    // Set once Start has done with the timer object, so that a first callback that destroys the
    // timer cannot come while Start is still filling it in.
    Event started{true, false};
    std::atomic<ThreadId> threadId{0};
    std::function<void()> callback;
};

PeriodicTimer::~PeriodicTimer() {
    if (Kill()) return;
    // Destroyed from inside the callback: the thread finds the stop set when the callback returns.
    m_shared->stop.Set();
}

bool PeriodicTimer::Start(std::uint32_t periodMs, std::function<void()> callback) {
    if (periodMs == 0 || Running()) return false;
    m_shared = std::make_shared<Shared>();
    m_shared->callback = std::move(callback);
    m_running = true;
    // The thread touches nothing of the timer object itself: only the shared state it holds.
    // The first call comes one period after now, however late the thread starts.
    m_thread = Thread([shared = m_shared, period = std::int64_t{periodMs} * 1000000, start = TimerNow()] {
        shared->threadId = CurrentThreadId();
        shared->started.Wait();
        std::int64_t next = start;
        for (;;) {
            next += period;
            const std::int64_t ahead = next - TimerNow();
            const auto wait = ahead > 0 ? static_cast<std::uint32_t>((ahead + 999999) / 1000000) : 0u;
            if (shared->stop.Wait(wait) == WaitResult::Signaled) return;
            shared->callback();
            // A callback that overran its period does not make the timer race to catch up.
            if (TimerNow() > next + period) next = TimerNow();
        }
    });
    m_shared->started.Set();
    return true;
}

bool PeriodicTimer::Kill() {
    if (!Running()) return true;
    if (m_shared->threadId.load() == CurrentThreadId()) return false;
    m_shared->stop.Set();
    m_thread.Join();
    m_thread = Thread();
    m_shared.reset();
    m_running = false;
    return true;
}

} // namespace platform
