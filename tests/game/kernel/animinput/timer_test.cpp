// The game tick on a manual clock.
#include "fake_peers.h"

#include "framework/task.h"
#include "game/kernel/interp.h"
#include "game/kernel/timer.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

namespace {

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        CTask::ResetScheduler();
        KelTimer_Start();
        RunAt(m_Time); // the first run counts no time
    }
    void TearDown() override {
        KelTimer_Stop();
        CTask::ResetScheduler();
    }

    // One scheduler pass p_Seconds after the previous one.
    void RunAfter(double p_Seconds) { RunAt(m_Time + p_Seconds); }
    void RunAt(double p_Time) {
        m_Time = p_Time;
        clock.Set(p_Time);
        CTask::RunDue();
    }
    static std::int32_t Var(const char* p_Name) { return Interp_Variables[fake::VarId(p_Name)]; }

    testing_support::ManualClock clock{1000.0};
    double m_Time = 1000.0;
};

constexpr double Frame = 0.07; // a little more than the task's period

TEST_F(TimerTest, StartsAtOnceWithAPeriodOfAFifteenth) {
    EXPECT_EQ(KelTimer_Task.m_Period, 1.0 / 15.0);
    EXPECT_EQ(KelTimer_RunCount, 1);
    EXPECT_EQ(KelTimer_Accumulator, 0.0f);
    RunAfter(0.05); // not yet due
    EXPECT_EQ(KelTimer_RunCount, 1);
    KelTimer_Stop();
    EXPECT_FALSE(KelTimer_Task.IsInList());
}

TEST_F(TimerTest, EveryActiveRunRaisesTheThreeFlags) {
    KelTimer_SpwTick = KelTimer_SoundTick = KelTimer_DialTick = 0;
    RunAfter(Frame);
    EXPECT_EQ(KelTimer_SpwTick, 1);
    EXPECT_EQ(KelTimer_SoundTick, 1);
    EXPECT_EQ(KelTimer_DialTick, 1);
    EXPECT_EQ(KelTimer_RunCount, 2);
}

TEST_F(TimerTest, ATwelveSecondStallIsDropped) {
    RunAfter(12.0);
    EXPECT_EQ(KelTimer_Accumulator, 0.0f);
    EXPECT_EQ(Var("TIME1"), 0);
    EXPECT_EQ(KelTimer_RunCount, 2);
}

TEST_F(TimerTest, AThreeSecondStallGivesOneTickPerRun) {
    RunAfter(3.0);
    EXPECT_EQ(Var("TIME1"), 1);
    EXPECT_NEAR(KelTimer_Accumulator, 2.0f, 1e-5);
    RunAfter(Frame);
    EXPECT_EQ(Var("TIME1"), 2);
    RunAfter(Frame);
    EXPECT_EQ(Var("TIME1"), 3);
    EXPECT_EQ(Var("TIME2"), 3);
    RunAfter(Frame);
    EXPECT_EQ(Var("TIME1"), 3);
}

TEST_F(TimerTest, RandomSamplesTheRunCount) {
    for (int run = 2; run < 300; ++run)
        RunAfter(Frame);
    const std::int32_t ticks = Var("TIME1");
    EXPECT_EQ(ticks, 20); // 298 x 0.07 s
    RunAfter(1.0);        // the 300th run ticks
    EXPECT_EQ(KelTimer_RunCount, 300);
    EXPECT_EQ(Var("TIME1"), ticks + 1);
    EXPECT_EQ(Var("RANDOM"), 44);
}

TEST_F(TimerTest, AnInactiveWindowChangesNothingAndItsTimeIsNotCounted) {
    KelTimer_SpwTick = KelTimer_SoundTick = KelTimer_DialTick = 0;
    fake::peers.active = false;
    RunAfter(5.0);
    RunAfter(Frame);
    EXPECT_EQ(KelTimer_RunCount, 1);
    EXPECT_EQ(KelTimer_SpwTick + KelTimer_SoundTick + KelTimer_DialTick, 0);
    EXPECT_EQ(KelTimer_Accumulator, 0.0f);
    EXPECT_EQ(Var("TIME1"), 0);
    fake::peers.active = true;
    RunAfter(Frame);
    EXPECT_EQ(KelTimer_RunCount, 2);
    EXPECT_NEAR(KelTimer_Accumulator, Frame, 1e-5);
}

} // namespace
