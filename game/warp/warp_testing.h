// What tests reset of the warp view: each function puts one module's state back to where the
// program starts it, so that a test, or a second start-up in the same process, begins as the
// first did. The game itself never calls them.
#pragma once

#include "framework/cstring.h"

#include <cstdint>
#include <vector>

// The view last entered forgotten.
void KelWarp_ResetView();
// The waits on an animation, a flag or a re-alignment.
void KelWarp_ResetWaits();
// The camera at rest (KelWarp_ResetCamera), the target angles at zero, and the projection no
// longer told of the display's new sizes (until the next KelWarp_MainInit).
void KelWarp_ResetCameraState();
// The navigation: current place, view and zones, the pending world file and view.
void KelNav_ResetState();
// The view animations freed, their positions and the zone under the centre forgotten.
void KelSpw_ResetState();
// The three tables of the view sounds emptied.
void KelBruitages_Reset();

// The active view sounds' names in order.
std::vector<CString> KelBruitages_GetActifNames();

// The records the world-file appenders have walked past to find the tails of their lists, since
// the program started.
std::uint64_t wam_ListSteps();

// Whether a warp pass that changes only the cursor restores and presents the cursor's area
// alone (the default) or the whole frame like any other pass; either way the next pass starts
// from a whole one.
void KelWarp_SetCursorOnlyPasses(bool p_On);

// How many times KelWarp_Draw has resampled the faces since the program started.
std::int64_t KelWarp_GetResampleCount();
// The pixels of the kept panorama KelWarp_Draw has copied since the program started, whole or
// within the area the caller named.
std::int64_t KelWarp_GetKeptPixelsCopied();
