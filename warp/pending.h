// Warp-exploration functions not built yet (see pending.cpp): what the game's start-up, frame
// task and shut-down call. The issue that builds one moves its declaration to its own header.
#pragma once

#include "framework/cstring.h"
#include "warp/wam.h"
#include "warp/warpview.h"

// The view animations and the view sprite banks: start-up and shut-down. The warp view's own
// are in warp/warpview.h.
void KelSpw_MainInit();
void KelSpw_MainClose();
