// The game tick on a manual clock, in the window of the display service.
#include "game/kernel/kernel_testing.h"
#include "table_fixture.h"

#include "framework/task.h"
#include "game/kernel/display.h"
#include "game/kernel/timer.h"
#include "platform/ddraw_testing.h"
#include "platform/window.h"

namespace {

// Opens the display's window at 640 by 480, checks it is active, then starts the timer task on a
// fresh scheduler. The run at the end of SetUp happens at m_Time. Every later RunAfter is measured
// from that run, so the first delta a test sees is exactly the one it passes.
class TimerTest : public SpwTableTest {
protected:
    void SetUp() override {
        SpwTableTest::SetUp();
        platform::ResetDirectDrawStandIn();
        KelConfig_ScreenWidth = 640;
        KelConfig_ScreenHeight = 480;
        KelDisplay_MainInit();
        ASSERT_TRUE(KelDisplay_IsActive());
        KelTimer_Reset();
        CTask::ResetScheduler();
        KelTimer_Start();
        RunAt(m_Time); // the first run counts no time
    }
    // Undoes SetUp in the reverse order: the timer task is stopped before the scheduler is reset
    // and the window closed, then the table fixture is torn down.
    void TearDown() override {
        KelTimer_Stop();
        CTask::ResetScheduler();
        KelDisplay_MainClose();
        platform::ResetDirectDrawStandIn();
        SpwTableTest::TearDown();
    }

    // One scheduler pass p_Seconds after the previous one.
    void RunAfter(double p_Seconds) { RunAt(m_Time + p_Seconds); }
    // m_Time is stored first so the next RunAfter adds to this time. The shared clock is set
    // before RunDue so the scheduler judges what is due at this time. For example, from 1000.0,
    // RunAfter(0.07) runs the due tasks at 1000.07.
    void RunAt(double p_Time) {
        m_Time = p_Time;
        clock.Set(p_Time);
        CTask::RunDue();
    }
    // The window gains or loses the focus, as the system tells it.
    static void Activate(bool p_Active) {
        // WM_ACTIVATEAPP carries the new state in its first parameter, 1 for gained and 0 for
        // lost. The assertion checks that the display took it.
        platform::SendMessage(KelDisplay_GetWindowHandle(), platform::WM_ACTIVATEAPP, p_Active ? 1 : 0, 0);
        ASSERT_EQ(KelDisplay_IsActive(), p_Active);
    }
    static std::int32_t Var(const char* p_Name) { return Interp_Var(p_Name); }

    double m_Time = 1000.0;
};

// The period is 1/15 s, about 0.0667 s, so every RunAfter(Frame) finds the task due and counts one
// run.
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

// The run itself is counted (RunCount goes from 1 to 2), but a 12 s gap leaves the accumulator at
// zero and TIME1 unticked.
TEST_F(TimerTest, ATwelveSecondStallIsDropped) {
    RunAfter(12.0);
    EXPECT_EQ(KelTimer_Accumulator, 0.0f);
    EXPECT_EQ(Var("TIME1"), 0);
    EXPECT_EQ(KelTimer_RunCount, 2);
}

// A 3 s gap ticks TIME1 once and keeps 2.0 s in the accumulator. Each later 0.07 s run then ticks
// once more, leaving 1.07 and then 0.14. The third run finds 0.21 s, less than a second, and adds
// nothing.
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

// Runs 2 to 299 are 298 passes of 0.07 s, 20.86 s in all, which gives 20 ticks. The 1 s pass that
// follows brings the time past 21 s, ticks once more, and is run 300. RANDOM is then the fixed
// value this run count gives.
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

// While inactive, neither the 5 s gap nor the next frame counts a run, raises a flag or adds time.
// After the focus comes back, only the last Frame is in the accumulator, so the time spent
// inactive is never added.
TEST_F(TimerTest, AnInactiveWindowChangesNothingAndItsTimeIsNotCounted) {
    KelTimer_SpwTick = KelTimer_SoundTick = KelTimer_DialTick = 0;
    Activate(false);
    RunAfter(5.0);
    RunAfter(Frame);
    EXPECT_EQ(KelTimer_RunCount, 1);
    EXPECT_EQ(KelTimer_SpwTick + KelTimer_SoundTick + KelTimer_DialTick, 0);
    EXPECT_EQ(KelTimer_Accumulator, 0.0f);
    EXPECT_EQ(Var("TIME1"), 0);
    Activate(true);
    RunAfter(Frame);
    EXPECT_EQ(KelTimer_RunCount, 2);
    EXPECT_NEAR(KelTimer_Accumulator, Frame, 1e-5);
}

} // namespace
