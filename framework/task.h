// The cooperative task scheduler that is the program's main loop.
#pragma once

#include "framework/callback.h"

#include <cstdint>
#include <limits>

class CTask;
using CTaskCallback = CFunctionCallback<CTask&>;
using CTaskCallbackHolder = CCallbackHolder<CTask&>;

struct CTaskListNode {
    CTask* task;
    CTaskListNode* prev;
    CTaskListNode* next;
};

// A circular doubly linked list of tasks around a sentinel, kept sorted by next-run time.
struct CTaskList {
    CTaskListNode sentinel;
    std::uint32_t count;
};

class CTask {
public:
    CTask();
    ~CTask();
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    // Due at CTask::Now + p_Delay; re-times the task when it is already in the list.
    void Start(double p_Delay = 0.0);
    // Leaves the list; no callback runs.
    void Stop();

    // Runs passes until the list is empty; returns at once when already running.
    static void RunAll();
    // One pass: every task whose next-run time is strictly before CTask::Now runs once.
    static void RunDue();

    bool IsInList() const { return m_InList != 0; }

    double m_EndTime = 0.0;
    double m_NextRunTime = 0.0;
    double m_LastRunTime = 0.0;
    double m_Duration = std::numeric_limits<double>::max();
    double m_Period = 0.0;
    CTaskListNode* m_ListPosition = nullptr;
    CTaskCallbackHolder m_OnStart;
    CTaskCallbackHolder m_OnStep;
    CTaskCallbackHolder m_OnEnd;
    std::uint8_t m_InList = 0;
    std::uint8_t m_Started = 0;
    std::uint32_t m_EnableMask = 0xFFFFFFFFu;
    std::int32_t m_Priority = 0;

    static CTaskList* List;
    static double Now;
    static double Origin;
    static std::uint8_t Running;
    static std::uint32_t EnableMask;

    // Puts the scheduler back to its state before the first RunAll (for tests).
    static void ResetScheduler();

private:
    void Insert();
    void Unlink();
};

// Creates the task list before the first static object of any compile unit can use it and
// destroys it after the last: one instance lives in every unit that includes this header.
class CTaskListInit {
public:
    CTaskListInit();
    ~CTaskListInit();
    CTaskListInit(const CTaskListInit&) = delete;
    CTaskListInit& operator=(const CTaskListInit&) = delete;

private:
    static std::uint32_t Counter;
};

static CTaskListInit s_TaskListInit;
