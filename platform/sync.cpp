#include "platform/sync.h"
#include "platform/sync_testing.h"

#include "platform/clock.h"
#include "platform/lockstep.h"

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <system_error>

namespace platform {
namespace {

std::atomic<ThreadId> g_nextId{1};
std::atomic<ThreadId> g_mainThread{0};
std::atomic<std::uint32_t> g_failingStarts{0};

template <typename Pred>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::uint32_t timeoutMs,
             Pred pred) {
    if (FixedClockActive() && IsMainThread()) {
        // The main thread moves the fixed clock: the other threads first do what they have to
        // (without this lock, which they may need), then the clock moves a millisecond at a time
        // until the wait is over.
        const bool timed = timeoutMs != kInfinite;
        const std::uint64_t deadline = FixedClockElapsedMs() + (timed ? timeoutMs : 0);
        for (;;) {
            lock.unlock();
            SettleThreads();
            lock.lock();
            if (pred()) return true;
            if (timed && FixedClockElapsedMs() >= deadline) return false;
            lock.unlock();
            AdvanceFixedClock(1);
            lock.lock();
        }
    }
    if (timeoutMs == kInfinite) {
        cv.wait(lock, pred);
        return true;
    }
    if (FixedClockActive()) {
        // The time-out runs on the fixed clock, checked in short real slices.
        const std::uint64_t deadline = FixedClockElapsedMs() + timeoutMs;
        std::optional<FixedClockWait> waiting;
        while (!pred()) {
            if (FixedClockReached(deadline)) return pred();
            if (!waiting) waiting.emplace(deadline);
            cv.wait_for(lock, std::chrono::milliseconds(1), pred);
        }
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

} // namespace

Event::Event(bool manualReset, bool initiallySet) : m_manual(manualReset), m_set(initiallySet) {}

// Notifying under the lock: a waiter that wakes cannot return, and perhaps destroy the event,
// before the notify is over.
// A thread parked here by the lockstep takes the signal directly: an auto-reset event releases
// one of them and stays clear, a manual-reset one releases them all.
void Event::Set() {
    std::lock_guard lock(m_mutex);
    if (m_manual) {
        m_set = true;
        while (lockstep::SignalFirst(m_parked)) {
        }
    } else if (!lockstep::SignalFirst(m_parked)) {
        m_set = true;
    }
    m_cv.notify_all();
}

void Event::Reset() {
    std::lock_guard lock(m_mutex);
    m_set = false;
}

WaitResult Event::Wait(std::uint32_t timeoutMs) {
    std::unique_lock lock(m_mutex);
    if (lockstep::Counted() && !m_set && timeoutMs != 0)
        return lockstep::ParkedWait(m_cv, lock, &m_parked, timeoutMs) ? WaitResult::Signaled
                                                                        : WaitResult::TimedOut;
    if (!WaitFor(m_cv, lock, timeoutMs, [this] { return m_set; })) return WaitResult::TimedOut;
    if (!m_manual) m_set = false;
    return WaitResult::Signaled;
}

bool Event::IsSet() const {
    std::lock_guard lock(m_mutex);
    return m_set;
}

Semaphore::Semaphore(std::int32_t initialCount, std::int32_t maximumCount)
    : m_count(initialCount), m_maximum(maximumCount) {}

bool Semaphore::Release(std::int32_t count, std::int32_t* previous) {
    std::lock_guard lock(m_mutex);
    if (count <= 0 || m_count > m_maximum - count) return false;
    if (previous) *previous = m_count;
    std::int32_t left = count;
    while (left > 0 && lockstep::SignalFirst(m_parked))
        --left;
    m_count += left;
    m_cv.notify_all();
    return true;
}

WaitResult Semaphore::Wait(std::uint32_t timeoutMs) {
    std::unique_lock lock(m_mutex);
    if (lockstep::Counted() && m_count == 0 && timeoutMs != 0)
        return lockstep::ParkedWait(m_cv, lock, &m_parked, timeoutMs) ? WaitResult::Signaled
                                                                        : WaitResult::TimedOut;
    if (!WaitFor(m_cv, lock, timeoutMs, [this] { return m_count > 0; })) return WaitResult::TimedOut;
    --m_count;
    return WaitResult::Signaled;
}

std::int32_t Semaphore::Count() const {
    std::lock_guard lock(m_mutex);
    return m_count;
}

ThreadId CurrentThreadId() {
    thread_local const ThreadId id = g_nextId.fetch_add(1);
    return id;
}

void MarkMainThread() {
    g_mainThread.store(CurrentThreadId());
}

bool IsMainThread() {
    ThreadId expected = 0;
    const ThreadId self = CurrentThreadId();
    g_mainThread.compare_exchange_strong(expected, self);
    return g_mainThread.load() == self;
}

void FailThreadStarts(std::uint32_t p_Count) {
    g_failingStarts.store(p_Count);
}

Thread::Thread(std::function<void()> body) {
    for (std::uint32_t left = g_failingStarts.load(); left > 0;)
        if (g_failingStarts.compare_exchange_weak(left, left - 1))
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    std::promise<ThreadId> idPromise;
    auto idFuture = idPromise.get_future();
    // Counted as running from now: the main thread's next look waits for what it does first.
    const bool counted = FixedClockActive();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    if (counted) lockstep::ThreadStarting();
    try {
        m_thread = std::thread([body = std::move(body), p = std::move(idPromise), counted, ended]() mutable {
            if (counted) lockstep::MarkCounted();
            p.set_value(CurrentThreadId());
            body();
            ended->store(true);
            if (counted) lockstep::ThreadEnded();
        });
    } catch (...) {
        if (counted) lockstep::ThreadEnded();
        throw;
    }
    m_id = idFuture.get();
    m_ended = std::move(ended);
}

// From the thread itself a join would deadlock: the thread is let go to end on its own.
Thread::~Thread() {
    if (!Join()) m_thread.detach();
}

Thread& Thread::operator=(Thread&& other) {
    if (this != &other) {
        if (!Join()) m_thread.detach();
        m_thread = std::move(other.m_thread);
        m_id = other.m_id;
        m_ended = std::move(other.m_ended);
    }
    return *this;
}

bool Thread::Join() {
    if (!m_thread.joinable()) return true;
    if (m_id == CurrentThreadId()) return false;
    // A thread waiting for the fixed clock would never end while the main thread, which moves
    // that clock, only waited for it.
    while (m_ended && !m_ended->load() && FixedClockActive() && IsMainThread()) {
        SettleThreads();
        if (!m_ended->load()) AdvanceFixedClock(1);
    }
    m_thread.join();
    return true;
}

} // namespace platform
