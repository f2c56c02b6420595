// Game-kernel functions and state of modules not built yet (see pending.cpp). Each issue that
// builds one of these modules moves its declarations to the module's own header.
#pragma once

#include "framework/pixelformat.h"

#include <cstdint>

#include "framework/cstring.h"
#include "game/display.h"
#include "game/main.h"

// Dialogue mode (subsystem 8): the frame counter, the last frame's timings in seconds, the
// current dialogue, line and voice file.
std::int32_t KelDial_GetFrame();
float KelDial_GetWarpTime();
float KelDial_GetHnmTime();
float KelDial_GetMorphTime();
float KelDial_GetBlitTime();
float KelDial_GetDisplayTime();
float KelDial_GetFrameTime();
std::int32_t KelDial_GetDialogue();
std::int32_t KelDial_GetReplique();
CString KelDial_GetVoiceFile();
