// The game tick.
#include "game/kernel/timer.h"
#include "game/kernel/kernel_testing.h"

#include "game/kernel/display.h"
#include "game/kernel/interp.h"

CTask KelTimer_Task;
float KelTimer_Accumulator = 0.0f;
std::int32_t KelTimer_RunCount = 0;
std::uint8_t KelTimer_SpwTick = 0;
std::uint8_t KelTimer_SoundTick = 0;
std::uint8_t KelTimer_DialTick = 0;

void KelTimer_Start() {
    KelTimer_Accumulator = 0.0f;
    KelTimer_Task.m_OnStep = CTaskCallback(&KelTimer_Tick);
    KelTimer_Task.m_Period = 1.0 / 15.0;
    KelTimer_Task.Start();
}

void KelTimer_Stop() {
    KelTimer_Task.Stop();
}

void KelTimer_Tick(CTask& p_Task) {
    if (!KelDisplay_IsActive()) return;
    // During a step the next-run time holds the pass time and the last-run time the previous
    // run, active or not: time spent inactive is not counted.
    const double elapsed = p_Task.m_NextRunTime - p_Task.m_LastRunTime;
    ++KelTimer_RunCount;
    KelTimer_SpwTick = 1;
    KelTimer_SoundTick = 1;
    KelTimer_DialTick = 1;
    KelTimer_Accumulator += static_cast<float>(elapsed);
    if (KelTimer_Accumulator > 10.0f) {
        // A long stall is dropped, not caught up.
        KelTimer_Accumulator = 0.0f;
        return;
    }
    if (KelTimer_Accumulator >= 1.0f) {
        KelTimer_Accumulator -= 1.0f;
        Interp_TimerTick();
    }
}

void Interp_TimerTick() {
    Interp_Var("RANDOM") = KelTimer_RunCount % 256;
    ++Interp_Var("TIME1");
    ++Interp_Var("TIME2");
}

void KelTimer_Reset() {
    KelTimer_Task.Stop();
    KelTimer_Accumulator = 0.0f;
    KelTimer_RunCount = 0;
    KelTimer_SpwTick = 0;
    KelTimer_SoundTick = 0;
    KelTimer_DialTick = 0;
}
