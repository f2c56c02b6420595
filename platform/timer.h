// The periodic multimedia timer: a callback every period on a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/sync.h"

namespace platform {

class PeriodicTimer {
public:
    PeriodicTimer() = default;
    // Kills the timer. From inside its own callback the thread is told to stop and let go: it
    // ends after the callback returns, on state it shares with no one.
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Starts calling back every periodMs milliseconds (the first call one period from now).
    // Returns false when a timer is already running or the period is 0.
    bool Start(std::uint32_t periodMs, std::function<void()> callback);

    // Stops the timer and joins its thread; after it returns no callback runs. Refused
    // (returns false) when called from the timer's own callback, which would deadlock.
    bool Kill();

    bool Running() const { return m_running.load(); }

private:
    // What the timer thread uses: owned jointly by the timer and its thread, so that neither
    // outlives it.
    struct Shared;

    Thread m_thread;
    std::shared_ptr<Shared> m_shared;
    std::atomic<bool> m_running{false};
};

} // namespace platform
