#include "platform/timer.h"

#include <chrono>

namespace platform {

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
    m_thread = Thread([shared = m_shared, periodMs] {
        shared->threadId = CurrentThreadId();
        shared->started.Wait();
        const auto period = std::chrono::milliseconds(periodMs);
        auto next = std::chrono::steady_clock::now();
        for (;;) {
            next += period;
            const auto now = std::chrono::steady_clock::now();
            const auto wait = next > now ? std::chrono::ceil<std::chrono::milliseconds>(next - now)
                                         : std::chrono::milliseconds(0);
            if (shared->stop.Wait(static_cast<std::uint32_t>(wait.count())) == WaitResult::Signaled) return;
            shared->callback();
            // A callback that overran its period does not make the timer race to catch up.
            if (std::chrono::steady_clock::now() > next + period) next = std::chrono::steady_clock::now();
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
