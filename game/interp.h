// What the kernel modules use of the scenario interpreter: variables, flags, commands and the
// interruption of the script.
#pragma once

#include "game/interp_commands.h"
#include "game/interp_frame.h"
#include "game/variables.h"
