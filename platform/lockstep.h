// The threads the main thread keeps step with under the fixed clock. A thread started while the
// fixed clock runs is counted as running from its creation until it ends, less the time it
// waits in an event, a semaphore or a sleep; the one that wakes it (a signal, or the clock's move
// past its time-out) counts it as running again before it runs. The main thread, which alone
// moves the fixed clock, waits after each move, and before it looks at what other threads do,
// until no counted thread runs: what they did by then depends on the script alone.
// For the platform's own units (sync, clock).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform::lockstep {

// One wait of a counted thread.
struct Waiter {
    enum : int { Waiting = 0, Signaled = 1, TimedOut = 2 };
    std::atomic<int> state{Waiting};
    std::uint64_t deadlineMs = 0;             // on the fixed clock, for waits that the clock ends
    std::condition_variable* wake = nullptr; // notified when the clock ends the wait
};

// A counted thread's wait, p_Lock held on entry and on return: parked in p_Parked (the object's
// list, through which a signal reaches it; null for a sleep) until a signal or the time-out, which
// runs on the fixed clock while there is one. True when signalled.
bool ParkedWait(std::condition_variable& p_Cv, std::unique_lock<std::mutex>& p_Lock,
                std::vector<Waiter*>* p_Parked, std::uint32_t p_TimeoutMs);
// Signals the first of the parked waiters still waiting; false when none is.
bool SignalFirst(std::vector<Waiter*>& p_Parked);

// Whether the calling thread is counted (started by a Thread while the fixed clock ran).
bool Counted();
void MarkCounted();

// A thread is counted from here (called by the creating thread, before the start)...
void ThreadStarting();
// ...to here (called by the thread as it ends).
void ThreadEnded();

// The calling counted thread stops running: it waits on the waiter.
void Park();
// Ends the wait with the state; true (and the waiter counted as running again) for the one call
// that ends it.
bool Wake(Waiter& p_Waiter, int p_State);

// Waits that the fixed clock's move ends: the clock, once moved, times out every one whose
// deadline it has reached.
void AddTimed(Waiter& p_Waiter);
void RemoveTimed(Waiter& p_Waiter);
void ExpireTimed(std::uint64_t p_ElapsedMs);

// Main thread: waits, within a bound in real time, until no counted thread runs. Past the bound
// (10 s unless a test sets another) it says so on the error output and returns.
void Settle();

} // namespace platform::lockstep
