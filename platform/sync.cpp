#include "platform/sync.h"

#include "platform/clock.h"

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
    if (timeoutMs == kInfinite) {
        cv.wait(lock, pred);
        return true;
    }
    if (FixedClockActive()) {
        // The time-out runs on the fixed clock: checked in short real slices on other threads,
        // moved on at once on the main thread.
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
void Event::Set() {
    std::lock_guard lock(m_mutex);
    m_set = true;
    if (m_manual)
        m_cv.notify_all();
    else
        m_cv.notify_one();
}

void Event::Reset() {
    std::lock_guard lock(m_mutex);
    m_set = false;
}

WaitResult Event::Wait(std::uint32_t timeoutMs) {
    std::unique_lock lock(m_mutex);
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
    m_count += count;
    m_cv.notify_all();
    return true;
}

WaitResult Semaphore::Wait(std::uint32_t timeoutMs) {
    std::unique_lock lock(m_mutex);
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
    m_thread = std::thread([body = std::move(body), p = std::move(idPromise)]() mutable {
        p.set_value(CurrentThreadId());
        body();
    });
    m_id = idFuture.get();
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
    }
    return *this;
}

bool Thread::Join() {
    if (!m_thread.joinable()) return true;
    if (m_id == CurrentThreadId()) return false;
    m_thread.join();
    return true;
}

} // namespace platform
