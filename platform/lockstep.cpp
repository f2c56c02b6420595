// The count of running threads under the fixed clock, the waits its moves end, and the main
// thread's wait for the others to settle.
#include "platform/lockstep.h"
#include "platform/lockstep_testing.h"

#include "platform/clock.h"
#include "platform/sync.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform::lockstep {
namespace {

std::atomic<int> g_running{0};
std::atomic<std::uint32_t> g_settleLimitMs{10000};
thread_local bool t_counted = false;

struct Timed {
    std::mutex mutex;
    std::vector<Waiter*> waiters;
};

// Never destroyed: counted threads may wait until the process ends.
Timed& TimedWaits() {
    static Timed* timed = new Timed;
    return *timed;
}

} // namespace

bool Counted() {
    return t_counted;
}

void MarkCounted() {
    t_counted = true;
}

void ThreadStarting() {
    g_running.fetch_add(1);
}

void ThreadEnded() {
    g_running.fetch_sub(1);
}

void Park() {
    g_running.fetch_sub(1);
}

bool Wake(Waiter& p_Waiter, int p_State) {
    int waiting = Waiter::Waiting;
    if (!p_Waiter.state.compare_exchange_strong(waiting, p_State)) return false;
    g_running.fetch_add(1);
    return true;
}

bool ParkedWait(std::condition_variable& p_Cv, std::unique_lock<std::mutex>& p_Lock,
                std::vector<Waiter*>* p_Parked, std::uint32_t p_TimeoutMs) {
    Waiter waiter;
    waiter.wake = &p_Cv;
    const bool timed = p_TimeoutMs != kInfinite;
    const bool onFixedClock = timed && FixedClockActive();
    const auto realDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timed ? p_TimeoutMs : 0);
    // Seen by tests as a wait on the fixed clock, as every other one.
    std::optional<FixedClockWait> visible;
    if (onFixedClock) {
        waiter.deadlineMs = FixedClockElapsedMs() + p_TimeoutMs;
        visible.emplace(waiter.deadlineMs);
        AddTimed(waiter);
    }
    if (p_Parked) p_Parked->push_back(&waiter);
    Park();
    while (waiter.state.load() == Waiter::Waiting) {
        if (onFixedClock) {
            // The clock's move notifies without the lock: the look every millisecond catches a
            // notification that came just before the wait.
            if (!FixedClockActive())
                Wake(waiter, Waiter::TimedOut);
            else
                p_Cv.wait_for(p_Lock, std::chrono::milliseconds(1));
        } else if (timed) {
            if (p_Cv.wait_until(p_Lock, realDeadline) == std::cv_status::timeout)
                Wake(waiter, Waiter::TimedOut);
        } else {
            p_Cv.wait(p_Lock);
        }
    }
    if (p_Parked) p_Parked->erase(std::remove(p_Parked->begin(), p_Parked->end(), &waiter), p_Parked->end());
    if (onFixedClock) RemoveTimed(waiter);
    return waiter.state.load() == Waiter::Signaled;
}

bool SignalFirst(std::vector<Waiter*>& p_Parked) {
    for (Waiter* waiter : p_Parked)
        if (Wake(*waiter, Waiter::Signaled)) return true;
    return false;
}

void AddTimed(Waiter& p_Waiter) {
    Timed& timed = TimedWaits();
    std::lock_guard lock(timed.mutex);
    timed.waiters.push_back(&p_Waiter);
}

void RemoveTimed(Waiter& p_Waiter) {
    Timed& timed = TimedWaits();
    std::lock_guard lock(timed.mutex);
    timed.waiters.erase(std::remove(timed.waiters.begin(), timed.waiters.end(), &p_Waiter), timed.waiters.end());
}

void ExpireTimed(std::uint64_t p_ElapsedMs) {
    Timed& timed = TimedWaits();
    std::lock_guard lock(timed.mutex);
    // The waiter sees its state at its next look (it looks every millisecond) and leaves the list.
    for (Waiter* waiter : timed.waiters)
        if (waiter->deadlineMs <= p_ElapsedMs && Wake(*waiter, Waiter::TimedOut)) waiter->wake->notify_all();
}

void Settle() {
    if (!IsMainThread() || g_running.load() <= 0) return;
    const auto start = std::chrono::steady_clock::now();
    const auto limit = start + std::chrono::milliseconds(g_settleLimitMs.load());
    for (int round = 0; g_running.load() > 0; ++round) {
        if (std::chrono::steady_clock::now() >= limit) {
            // A thread that waits for the main thread in some other way (a lock it holds, a flag
            // it spins on) would hold the run for ever: the run goes on, and says so.
            std::fprintf(stderr,
                         "platform: %d thread(s) still running after %u ms under the fixed clock; the run "
                         "goes on without waiting for them and may not repeat\n",
                         g_running.load(), g_settleLimitMs.load());
            return;
        }
        if (round < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

int Running() {
    return g_running.load();
}

void SetSettleLimit(std::uint32_t p_Milliseconds) {
    g_settleLimitMs.store(p_Milliseconds);
}

} // namespace platform::lockstep
