// The K6-3D routine family: single-precision set-ups and edge walkers with reciprocal estimates,
// and spans that hand the row to colour work on packed lanes. The catalog stamps its records out
// of these templates by each record's kind and caps.
#pragma once

#include "raster/k63d/spans.h"
#include "raster/k63d/walk.h"
#include "raster/portable/portable.h"

#include <cstdint>

// Z-only spans: 32-bit entries, and 16-bit entries holding the upper half; an entry equal to the
// new depth is rewritten.
void Zi32b32AsmMMX3K63D();
void Zi32b15AsmMMX3K63D();
// Marks the pixels whose scene point the depth image sees nearer to the light, by more than the
// bias; a zero z-buffer entry or a point projected outside the image leaves the pixel alone.
void ShadowFlatK63D();

template <std::uint32_t Kind, std::uint32_t Caps> constexpr RasterRoutines K63DRoutines() {
    constexpr K63DWalk walk = K63DWalkOf(Caps);
    RasterRoutines routines{&SetupK63D<walk>, &EdgeK63D<walk>, nullptr};
    if constexpr (walk.shadow)
        routines.span = &ShadowFlatK63D;
    else if constexpr (walk.zOnly)
        routines.span = (Caps & RASTER_ZB15) != 0 ? &Zi32b15AsmMMX3K63D : &Zi32b32AsmMMX3K63D;
    else
        routines.span = &TexturedSpanK63D<TexturedModeOf(Kind, Caps)>;
    return routines;
}
