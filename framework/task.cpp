/*
 * Keeps every started task in one list sorted by next-run time and runs the due ones in passes.
 * Start and Stop add and remove a task. RunDue takes tasks from the head while they are due,
 * calling the start, step and end callbacks and re-inserting stepped tasks one period later.
 * RunAll repeats passes, letting the platform pace each frame, until the list is empty. All
 * scheduler state is static and shared.
 */
#include "framework/task.h"

#include "framework/clock.h"
#include "platform/session.h"

#include <new>

CTaskList* CTask::List = nullptr;
double CTask::Now = 0.0;
double CTask::Origin = 0.0;
std::uint8_t CTask::Running = 0;
std::uint32_t CTask::EnableMask = 0xFFFFFFFFu;
std::uint32_t CTaskListInit::Counter = 0;

CTaskListInit::CTaskListInit() {
    // Only the first instance allocates the list; if the nothrow allocation fails, List stays null
    // and Insert, Stop and the run loops do nothing.
    if (Counter++ == 0) {
        CTask::List = new (std::nothrow) CTaskList;
        if (CTask::List) {
            // A sentinel pointing at itself both ways is the empty list.
            CTask::List->sentinel = {nullptr, &CTask::List->sentinel, &CTask::List->sentinel};
            CTask::List->count = 0;
        }
    }
}

CTaskListInit::~CTaskListInit() {
    if (--Counter == 0 && CTask::List) {
        CTaskListNode* node = CTask::List->sentinel.next;
        while (node != &CTask::List->sentinel) {
            CTaskListNode* next = node->next;
            delete node;
            node = next;
        }
        delete CTask::List;
        CTask::List = nullptr;
    }
}

CTask::CTask() = default;

CTask::~CTask() { Stop(); }

void CTask::Start(double p_Delay) {
    m_NextRunTime = Now + p_Delay;
    m_Started = 0;
    m_EndTime = m_Duration == std::numeric_limits<double>::max() ? std::numeric_limits<double>::max()
                                                                  : m_NextRunTime + m_Duration;
    Insert();
}

void CTask::Unlink() {
    CTaskListNode* node = m_ListPosition;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    delete node;
    --List->count;
    m_ListPosition = nullptr;
    m_InList = 0;
}

void CTask::Stop() {
    if (!m_InList || !List)
        return;
    Unlink();
    m_Started = 0;
}

void CTask::Insert() {
    if (!List)
        return;
    CTaskListNode* sentinel = &List->sentinel;
    CTaskListNode* scan = sentinel->next;
    if (m_InList) {
        CTaskListNode* follower = m_ListPosition->next;
        // A task still due before its follower keeps its place; otherwise it is relinked, and the
        // search begins at the old follower, so it can only move later.
        if (follower != sentinel && m_NextRunTime < follower->task->m_NextRunTime)
            return;
        Unlink();
        scan = follower;
    }
    while (scan != sentinel) {
        const CTask* other = scan->task;
        // Among equal times a higher priority runs first, and equal priorities keep their
        // insertion order.
        if (other->m_NextRunTime > m_NextRunTime ||
            (other->m_NextRunTime == m_NextRunTime && other->m_Priority < m_Priority))
            break;
        scan = scan->next;
    }
    auto* node = new CTaskListNode{this, scan->prev, scan};
    scan->prev->next = node;
    scan->prev = node;
    ++List->count;
    m_ListPosition = node;
    m_InList = 1;
}

void CTask::RunDue() {
    Now = CWin32Clock::Now() - Origin;
    while (List && List->count > 0) {
        CTask* task = List->sentinel.next->task;
        // The test is strict: a task re-queued at Now, as one with period 0 or a disabled one is,
        // ends the pass instead of running again in it.
        if (!(Now > task->m_NextRunTime))
            break;
        if (task->m_EnableMask & EnableMask) {
            if (!task->m_Started) {
                task->m_Started = 1;
                task->m_OnStart.Invoke(*task);
                task->m_LastRunTime = Now;
            }
            if (Now >= task->m_EndTime) {
                task->Stop();
                task->m_OnEnd.Invoke(*task);
                task->m_LastRunTime = Now;
            } else if (task->m_InList) {
                task->m_NextRunTime = Now;
                task->m_OnStep.Invoke(*task);
                if (task->m_InList) {
                    task->m_LastRunTime = task->m_NextRunTime;
                    const double next = Now + task->m_Period;
                    // The next run is clamped to the end time: with Now 1.0, period 0.5 and end
                    // 1.2, it is due at 1.2 and ends on the first pass after that.
                    task->m_NextRunTime = next < task->m_EndTime ? next : task->m_EndTime;
                    task->Insert();
                }
            }
        } else if (Now >= task->m_EndTime) {
            // A disabled task past its end would stay due for ever: it ends without callbacks.
            task->Stop();
        } else {
            task->m_NextRunTime = Now;
            task->Insert();
        }
    }
}

void CTask::RunAll() {
    // A callback that calls RunAll again returns at once instead of nesting a second loop.
    if (Running)
        return;
    Running = 1;
    Origin = CWin32Clock::Now();
    while (List && List->count > 0) {
        RunDue();
        // Each pass is a frame of the program: the platform paces it, or moves a fixed clock on.
        const double due = List && List->count > 0 ? List->sentinel.next->task->m_NextRunTime - Now : 0.0;
        platform::EndFramePass(due > 0.0 ? due : 0.0);
    }
}

void CTask::ResetScheduler() {
    while (List && List->count > 0)
        List->sentinel.next->task->Stop();
    Now = 0.0;
    Origin = 0.0;
    Running = 0;
    EnableMask = 0xFFFFFFFFu;
}
