// Threads and their synchronisation objects, with the meaning the game's threads rely on:
// auto- and manual-reset events, counting semaphores with a maximum, recursive critical
// sections, waits with a time-out in milliseconds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace lockstep {
struct Waiter;
}

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

enum class WaitResult { Signaled, TimedOut };

class Event {
public:
    Event(bool manualReset, bool initiallySet);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // An auto-reset event is cleared by the wait that sees it set.
    WaitResult Wait(std::uint32_t timeoutMs = kInfinite);
    bool IsSet() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_manual;
    bool m_set;
    // Threads that run in step with the fixed clock's moves, waiting here: a signal goes to them
    // directly (platform/lockstep.h).
    std::vector<lockstep::Waiter*> m_parked;
};

class Semaphore {
public:
    Semaphore(std::int32_t initialCount, std::int32_t maximumCount);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Adds count; refuses (returns false, count unchanged) when it would pass the maximum.
    bool Release(std::int32_t count = 1, std::int32_t* previous = nullptr);
    WaitResult Wait(std::uint32_t timeoutMs = kInfinite);
    std::int32_t Count() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::int32_t m_count;
    std::int32_t m_maximum;
    std::vector<lockstep::Waiter*> m_parked;
};

// A recursive lock: the owning thread may enter again.
class CriticalSection {
public:
    void Enter() {
        if (m_mutex.try_lock()) return;
        ++m_waiting;
        m_mutex.lock();
        --m_waiting;
    }
    bool TryEnter() { return m_mutex.try_lock(); }
    void Leave() { m_mutex.unlock(); }
    // Threads held in Enter while another owns the lock: a test reads in it that a thread waits
    // here.
    std::int32_t Waiting() const { return m_waiting.load(); }

private:
    std::recursive_mutex m_mutex;
    std::atomic<std::int32_t> m_waiting{0};
};

class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
    ~CriticalSectionLock() { m_cs.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& m_cs;
};

using ThreadId = std::uint64_t;

// A small number unique to the calling thread for the life of the process.
ThreadId CurrentThreadId();

// True on the thread that first asked (the program's main thread).
bool IsMainThread();
void MarkMainThread();

// A joinable thread that runs one function; joined on destruction (or on assignment), except from
// the thread itself, which is then left to end on its own. One started under the fixed clock runs
// in step with its moves (platform/lockstep.h); a join on the main thread moves that clock on, a
// millisecond at a time, while the thread waits for it.
class Thread {
public:
    Thread() = default;
    explicit Thread(std::function<void()> body);
    ~Thread();
    Thread(Thread&&) = default;
    Thread& operator=(Thread&&);

    // Waits for the end; refuses (returns false) from the thread itself.
    bool Join();
    ThreadId Id() const { return m_id; }

private:
    std::thread m_thread;
    ThreadId m_id = 0;
    std::shared_ptr<std::atomic<bool>> m_ended;
};

} // namespace platform
