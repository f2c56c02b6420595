#include "platform/clock.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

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
