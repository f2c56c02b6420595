// What the kernel modules use of the scenario interpreter: variables, flags, commands and the
// interruption of the script.
#pragma once

#include "game/variables.h"

#include <cstdint>

// Runs one command "(name=value)" at once, or queues it while the interpreter is busy;
// force runs it at once in every case.
void RunOneCommand(const char* p_Command, std::int32_t p_Force);

// Marks an interrupting action as running.
void Interp_SetInterrupt(std::int32_t p_Value);
// Ends the interrupting action; with p_Resume the suspended script goes on.
void Interp_CloseInterrupt(bool p_Resume);
