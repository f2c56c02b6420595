// Game-kernel functions and state of modules not built yet (see pending.cpp). Each issue that
// builds one of these modules moves its declarations to the module's own header.
#pragma once

#include "framework/pixelformat.h"

#include <cstdint>

#include "framework/cstring.h"
#include "game/display.h"
#include "game/main.h"
