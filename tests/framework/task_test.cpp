/*
 * Drives the static task scheduler with a manual clock and checks, through a shared log of start,
 * step and end callbacks, the order and timing in which passes run tasks. Each test starts with a
 * reset scheduler and an empty log, and the scheduler is reset again when the fixture is
 * destroyed. Callbacks get only the CTask, so each one recovers its name by casting back to the
 * NamedTask that holds it first; PassAt sets the clock and runs one pass.
 */
#include "framework/task.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

// Each task records "<name>:<event>@<time>" through its name, kept beside it.
struct NamedTask {
    CTask task;
    std::string name;
};

// Holds only for a task that is the task member of a NamedTask, since the cast relies on task
// sharing the struct's address.
std::string NameOf(CTask& t) { return reinterpret_cast<NamedTask*>(&t)->name; }

void OnStart(CTask& t) { g_log.push_back(NameOf(t) + ":start"); }
void OnStep(CTask& t) { g_log.push_back(NameOf(t) + ":step@" + std::to_string(t.m_NextRunTime)); }
void OnEnd(CTask& t) { g_log.push_back(NameOf(t) + ":end"); }
void StopSelf(CTask& t) {
    g_log.push_back(NameOf(t) + ":stop-self");
    t.Stop();
}

class TaskTest : public testing::Test {
protected:
    TaskTest() : clock(0.0) {
        CTask::ResetScheduler();
        g_log.clear();
    }
    ~TaskTest() override { CTask::ResetScheduler(); }

    void Prepare(NamedTask& t, const std::string& name, void (*step)(CTask&) = &OnStep) {
        t.name = name;
        t.task.m_OnStart = CTaskCallback(&OnStart);
        t.task.m_OnStep = CTaskCallback(step);
        t.task.m_OnEnd = CTaskCallback(&OnEnd);
    }

    // One pass at the given time.
    void PassAt(double seconds) {
        clock.Set(seconds);
        CTask::RunDue();
    }

    testing_support::ManualClock clock;
};

} // namespace

TEST_F(TaskTest, PeriodZeroRunsOncePerPassEvenWhenTimeStandsStill) {
    NamedTask a;
    Prepare(a, "a");
    a.task.Start();
    PassAt(0.5);
    // The passes repeated at 0.5 add no step; the pass at 0.6 adds exactly one, for three entries.
    PassAt(0.5);
    PassAt(0.5);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:start", "a:step@0.500000"}));
    PassAt(0.6);
    EXPECT_EQ(g_log.size(), 3u);
}

TEST_F(TaskTest, EqualTimesRunByPriorityThenInsertionOrder) {
    NamedTask low, high, low2;
    Prepare(low, "low");
    Prepare(high, "high");
    Prepare(low2, "low2");
    low.task.m_Priority = 1;
    high.task.m_Priority = 2;
    low2.task.m_Priority = 1;
    // Started low, high, low2: high runs first for its priority, then low before low2 by start
    // order, and each task's start directly precedes its first step.
    low.task.Start();
    high.task.Start();
    low2.task.Start();
    PassAt(1.0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"high:start", "high:step@1.000000", "low:start", "low:step@1.000000",
                                               "low2:start", "low2:step@1.000000"}));
}

TEST_F(TaskTest, DurationAndPeriodGiveStepsUpToTheEndThenTheEndCallback) {
    NamedTask t;
    Prepare(t, "t");
    t.task.m_Duration = 2.0;
    t.task.m_Period = 0.5;
    t.task.Start();
    // Steps come at 0.1, 0.7, 1.3 and 1.9, each 0.6 after the last; passes from 2.0 on step no
    // more, as the duration has run out.
    for (double time : {0.1, 0.7, 1.3, 1.9, 2.0, 2.05, 2.5, 3.0})
        PassAt(time);
    EXPECT_EQ(g_log, (std::vector<std::string>{"t:start", "t:step@0.100000", "t:step@0.700000", "t:step@1.300000",
                                               "t:step@1.900000", "t:end"}));
    EXPECT_FALSE(t.task.IsInList());
}

TEST_F(TaskTest, EndAlreadyPassedGivesStartThenEndWithoutStep) {
    NamedTask t;
    Prepare(t, "t");
    t.task.m_Duration = 1.0;
    t.task.Start();
    PassAt(5.0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"t:start", "t:end"}));
}

TEST_F(TaskTest, StepThatStopsItsTaskIsNotReinsertedAndGetsNoEnd) {
    NamedTask t;
    Prepare(t, "t", &StopSelf);
    t.task.Start();
    PassAt(1.0);
    PassAt(2.0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"t:start", "t:stop-self"}));
    EXPECT_FALSE(t.task.IsInList());
}

TEST_F(TaskTest, DelaysOrderTasksAndLastRunTimeGivesTheInterval) {
    static std::vector<double> intervals;
    intervals.clear();
    NamedTask later, sooner;
    Prepare(later, "later");
    Prepare(sooner, "sooner", +[](CTask& t) { intervals.push_back(t.m_NextRunTime - t.m_LastRunTime); });
    later.task.Start(0.5);
    sooner.task.Start(0.2);
    PassAt(1.0);
    PassAt(1.25);
    EXPECT_EQ(g_log, (std::vector<std::string>{"sooner:start", "later:start", "later:step@1.000000",
                                               "later:step@1.250000"}));
    // The first step sees a last run time equal to its next run time, so 0; the second, at 1.25
    // after 1.0, gives 0.25.
    EXPECT_EQ(intervals, (std::vector<double>{0.0, 0.25}));
}

TEST_F(TaskTest, RunAllReturnsAtOnceOnAnEmptyListAndIsNotReentrant) {
    CTask::RunAll();
    // After RunAll on the empty list Running reads 1, so the next RunAll treats the scheduler as
    // busy.
    EXPECT_EQ(CTask::Running, 1);
    NamedTask t;
    Prepare(t, "t");
    t.task.Start();
    CTask::RunAll(); // already running: returns without running the task
    EXPECT_TRUE(g_log.empty());
    t.task.Stop();
}

TEST_F(TaskTest, DestroyingATaskTakesItOutOfTheList) {
    {
        NamedTask t;
        Prepare(t, "t");
        t.task.Start();
        EXPECT_EQ(CTask::List->count, 1u);
    }
    // Leaving the scope destroys the task without a Stop, and the count falls back to 0.
    EXPECT_EQ(CTask::List->count, 0u);
}
