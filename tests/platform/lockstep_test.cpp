// Threads in step with the fixed clock: whatever a move of the clock or a signal from the main
// thread gives a thread to do is done before the main thread goes on, however slow the thread;
// the main thread's waits and joins move the clock only as far as the thread needs.
#include "platform/clock.h"
#include "platform/lockstep.h"
#include "platform/lockstep_testing.h"
#include "platform/session.h"
#include "platform/session_testing.h"
#include "platform/sync.h"
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// A loaded machine, as the thread sees it: it is held back before each piece of work.
void Slow() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

class LockstepTest : public testing::Test {
protected:
    void SetUp() override {
        IsMainThread();
        UseFixedClock(20);
    }
    void TearDown() override {
        lockstep::SetSettleLimit(10000);
        EndSession();
    }
};

TEST_F(LockstepTest, WorkASignalGivesIsDoneBeforeTheMainThreadGoesOn) {
    // The main thread releases a semaphore; its waiter, held back, passes the work on through an
    // event to a second thread, also held back. Each move of the clock returns with both done.
    Semaphore request(0, 10);
    Event relay(false, false);
    std::atomic<bool> quit{false};
    std::atomic<int> read{0}, shown{0};
    Thread reader([&] {
        while (request.Wait() == WaitResult::Signaled && !quit) {
            Slow();
            ++read;
            relay.Set();
        }
    });
    Thread presenter([&] {
        while (relay.Wait(50) != WaitResult::Signaled || !quit) {
            if (read.load() > shown.load()) {
                Slow();
                ++shown;
            }
        }
    });
    for (int frame = 1; frame <= 4; ++frame) {
        request.Release();
        EndFramePass(0.0);
        EXPECT_EQ(read.load(), frame);
        EXPECT_EQ(shown.load(), frame);
    }
    quit = true;
    request.Release();
    relay.Set();
    EXPECT_TRUE(reader.Join());
    EXPECT_TRUE(presenter.Join());
}

TEST_F(LockstepTest, AThreadWaitingForTheClockRunsAtTheMoveThatReachesItsTime) {
    std::mutex mutex;
    std::vector<std::uint64_t> woken;
    Thread sleeper([&] {
        for (int i = 0; i < 5; ++i) {
            SleepMilliseconds(30);
            Slow();
            std::lock_guard lock(mutex);
            woken.push_back(FixedClockElapsedMs());
        }
    });
    // Sleeps of 30 ms on a clock moving 20 ms a pass: each ends at the pass that reaches it, and
    // the next starts there.
    const std::vector<std::uint64_t> expected = {40, 80, 120, 160, 200};
    for (int pass = 1; pass <= 10; ++pass) {
        EndFramePass(0.0);
        std::lock_guard lock(mutex);
        std::vector<std::uint64_t> due;
        for (const std::uint64_t at : expected)
            if (at <= FixedClockElapsedMs()) due.push_back(at);
        EXPECT_EQ(woken, due) << "pass " << pass;
    }
    EXPECT_TRUE(sleeper.Join());
}

TEST_F(LockstepTest, ThePeriodicTimerCallsBackInEveryPeriodTheClockPasses) {
    std::atomic<int> calls{0};
    PeriodicTimer timer;
    ASSERT_TRUE(timer.Start(10, [&] {
        Slow();
        ++calls;
    }));
    for (int frame = 1; frame <= 4; ++frame) {
        EndFramePass(0.0);
        EXPECT_EQ(calls.load(), 2 * frame) << "two periods of 10 ms in each frame of 20";
    }
    EXPECT_TRUE(timer.Kill());
}

TEST_F(LockstepTest, TheMainThreadsWaitEndsWhenTheThreadSignalsOnTheClock) {
    Event done(false, false);
    Thread worker([&] {
        SleepMilliseconds(35);
        Slow();
        done.Set();
    });
    const std::uint64_t start = FixedClockElapsedMs();
    EXPECT_EQ(done.Wait(100), WaitResult::Signaled);
    EXPECT_EQ(FixedClockElapsedMs() - start, 35u) << "the clock moved only as far as the thread needed";
    EXPECT_TRUE(worker.Join());
    EXPECT_EQ(FixedClockElapsedMs() - start, 35u);

    // A join moves the clock on while the thread sleeps on it, and no further.
    Thread sleeper([] {
        Slow();
        SleepMilliseconds(25);
    });
    EXPECT_TRUE(sleeper.Join());
    EXPECT_EQ(FixedClockElapsedMs() - start, 60u);
    EXPECT_EQ(lockstep::Running(), 0);
}

TEST_F(LockstepTest, AThreadThatNeverWaitsHoldsTheMainThreadOnlyForTheBound) {
    // A thread that spins on what only the main thread changes would hold a move for ever; the
    // bound lets the move go on.
    lockstep::SetSettleLimit(200);
    std::atomic<bool> release{false};
    Thread spinner([&] {
        while (!release.load())
            std::this_thread::yield();
    });
    testing::internal::CaptureStderr();
    EndFramePass(0.0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("still running after 200 ms under the fixed clock"), std::string::npos) << said;
    EXPECT_EQ(FixedClockElapsedMs(), 20u);
    release = true;
    EXPECT_TRUE(spinner.Join());
}

} // namespace
