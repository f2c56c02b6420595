#include "platform/clock.h"
#include "platform/clock_testing.h"
#include "platform/signals.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <vector>

TEST(Clock, SystemClockNeverGoesBackwards) {
    double previous = platform::NowSeconds();
    for (int i = 0; i < 1000; ++i) {
        const double now = platform::NowSeconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(Clock, ManualClockReplacesEveryRead) {
    testing_support::ManualClock clock(10.0);
    EXPECT_DOUBLE_EQ(platform::NowSeconds(), 10.0);
    EXPECT_EQ(platform::TimeMilliseconds(), 10000u);
    clock.Advance(0.25);
    EXPECT_DOUBLE_EQ(platform::NowSeconds(), 10.25);
    EXPECT_EQ(platform::TimeMilliseconds(), 10250u);
}

TEST(Clock, MillisecondsWrapAt32Bits) {
    testing_support::ManualClock clock(4294967.296 + 1.5);
    EXPECT_EQ(platform::TimeMilliseconds(), 1500u);
}

namespace {

// Real time for the pacing that moves only by its waits (or by a test's stall), each wait seen.
class CountedPaceTime : public platform::PaceTime {
public:
    std::uint64_t Nanoseconds() override { return now; }
    void WaitUntil(std::uint64_t p_DeadlineNs) override {
        waits.push_back(p_DeadlineNs);
        if (onWait) onWait();
        if (!interrupted) now = std::max(now, p_DeadlineNs);
    }

    std::uint64_t now = 5'000'000'000;
    std::vector<std::uint64_t> waits;
    std::function<void()> onWait;
    bool interrupted = false; // a wait ends at once, as the system's does once a signal came
};

constexpr std::uint64_t kMs = 1'000'000;

class PacedClock : public testing::Test {
protected:
    void SetUp() override {
        platform::SetPaceTime(&time);
        platform::UseFixedClock(20, true);
        start = time.now;
    }
    void TearDown() override {
        platform::SetClockSource(nullptr);
        platform::SetPaceTime(nullptr);
    }
    // One pass of the main loop: the clock moves on by its step.
    void Pass() { platform::AdvanceFixedClock(platform::FixedClockStep()); }

    CountedPaceTime time;
    std::uint64_t start = 0;
};

} // namespace

// Each pass waits once, until a step after the one before: the time the pass took is not added.
TEST_F(PacedClock, EachPassWaitsOnceUntilItsStepIsDue) {
    for (int pass = 1; pass <= 5; ++pass) {
        time.now += 7 * kMs; // the pass's own work
        Pass();
        EXPECT_EQ(time.waits.size(), static_cast<std::size_t>(pass));
        EXPECT_EQ(time.waits.back() - start, 20 * kMs * static_cast<std::uint64_t>(pass)) << "pass " << pass;
    }
    EXPECT_EQ(platform::FixedClockElapsedMs(), 100u);
}

// A pass that comes late is followed by passes that do not wait until the clock has made up for
// the delay, 100 ms of it at most: a longer one (a world's load) leaves the clock behind real time
// by the rest, and the game never hurries.
TEST_F(PacedClock, APassLateByUpTo100MsIsMadeUpForAndALongerDelayIsNot) {
    const struct {
        std::uint64_t lateMs, behindMs;
    } cases[] = {{0, 0}, {60, 0}, {100, 0}, {101, 1}, {280, 180}, {5000, 4900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lateMs);
        platform::UseFixedClock(20, true);
        start = time.now;
        time.waits.clear();
        Pass();
        ASSERT_EQ(time.waits.size(), 1u);
        time.now = start + (40 + c.lateMs) * kMs;
        int unwaited = 0;
        while (time.waits.size() == 1 && unwaited < 1000) {
            Pass();
            unwaited += time.waits.size() == 1 ? 1 : 0;
        }
        ASSERT_EQ(time.waits.size(), 2u);
        // The first wait after the delay: how far the clock is behind the real time that passed.
        const std::uint64_t realMs = (time.waits.back() - start) / kMs;
        EXPECT_EQ(realMs - platform::FixedClockElapsedMs(), c.behindMs);
        EXPECT_EQ(unwaited, static_cast<int>((c.lateMs - c.behindMs) / 20 + 1));
    }
}

// A termination signal ends the wait under way, and no later pass waits: the shut-down runs
// unpaced. In a child process: the handler stays installed for the rest of a process.
TEST_F(PacedClock, ATerminationSignalEndsThePacingAtOnce) {
    EXPECT_EXIT(
        {
            platform::InstallTerminationHandlers();
            time.onWait = [&] {
                if (time.waits.size() == 2) {
                    std::raise(SIGTERM);
                    time.interrupted = true;
                }
            };
            Pass();
            Pass();
            if (time.waits.size() != 2 || platform::TerminationSignal() != SIGTERM) std::_Exit(1);
            for (int pass = 0; pass < 5; ++pass)
                Pass();
            if (time.waits.size() != 2) std::_Exit(2);
            std::_Exit(platform::FixedClockElapsedMs() == 140 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}
