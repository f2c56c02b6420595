#include "platform/timer.h"

#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform {

PeriodicTimer::~PeriodicTimer() { Kill(); }

bool PeriodicTimer::Start(std::uint32_t periodMs, std::function<void()> callback) {
    if (periodMs == 0 || Running())
        return false;
    m_stop = std::make_unique<Event>(true, false);
    Event* stop = m_stop.get();
    m_running = true;
    Event started(true, false);
    m_thread = Thread([this, &started, stop, periodMs, callback = std::move(callback)] {
        m_threadId = CurrentThreadId();
        started.Set();
        auto next = std::chrono::steady_clock::now();
        for (;;) {
            next += std::chrono::milliseconds(periodMs);
            const auto now = std::chrono::steady_clock::now();
            const auto wait = next > now ? std::chrono::duration_cast<std::chrono::milliseconds>(next - now)
                                         : std::chrono::milliseconds(0);
            if (stop->Wait(static_cast<std::uint32_t>(wait.count())) == WaitResult::Signaled)
                return;
            callback();
            // A callback that overran its period does not make the timer race to catch up.
            if (std::chrono::steady_clock::now() > next + std::chrono::milliseconds(periodMs))
                next = std::chrono::steady_clock::now();
        }
    });
    started.Wait();
    return true;
}

bool PeriodicTimer::Kill() {
    if (!Running())
        return true;
    if (m_threadId.load() == CurrentThreadId())
        return false;
    m_stop->Set();
    m_thread.Join();
    m_thread = Thread();
    m_stop.reset();
    m_threadId = 0;
    m_running = false;
    return true;
}

} // namespace platform
