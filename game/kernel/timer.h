// The game tick: a task 15 times a second that raises the one-shot tick flags and counts
// active play time, running one interpreter tick per second.
#pragma once

#include "framework/task.h"

#include <cstdint>

extern CTask KelTimer_Task;
// Active time not yet turned into interpreter ticks, in seconds.
extern float KelTimer_Accumulator;
// Active runs since start-up; its low 8 bits become RANDOM.
extern std::int32_t KelTimer_RunCount;
// One-shot flags, each tested and cleared by one consumer: the random view animations, the
// sound update and the dialogue mode.
extern std::uint8_t KelTimer_SpwTick;
extern std::uint8_t KelTimer_SoundTick;
extern std::uint8_t KelTimer_DialTick;

// Starts the task at once with a period of 1/15 s and an empty accumulator.
void KelTimer_Start();
void KelTimer_Stop();
// The task's step.
void KelTimer_Tick(CTask& p_Task);

// One interpreter tick: RANDOM := run count modulo 256; TIME1 and TIME2 grow by one.
void Interp_TimerTick();
