// What the kernel modules use of the scenario interpreter: variables, flags, commands and the
// interruption of the script.
#pragma once

#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/variables.h"
