// The K6-3D routine family: single-precision set-ups and edge walkers with reciprocal estimates,
// and spans that hand the row to colour work on packed lanes. The catalog stamps its records out
// of these templates by each record's kind and caps.
#pragma once

#include "raster/k63d/spans.h"
#include "raster/portable/portable.h"
#include "raster/walk.h"

#include <cstdint>

// Z-only spans: 32-bit entries, and 16-bit entries holding the upper half; an entry equal to the
// new depth is rewritten.
void Zi32b32AsmMMX3K63D(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord& p_Left,
                        RasterEdgeRecord& p_Right);
void Zi32b15AsmMMX3K63D(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord& p_Left,
                        RasterEdgeRecord& p_Right);
// Marks the pixels whose scene point the depth image sees nearer to the light, by more than the
// bias; a zero z-buffer entry or a point projected outside the image leaves the pixel alone.
void ShadowFlatK63D(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord& p_Left,
                    RasterEdgeRecord& p_Right);

template <std::uint32_t Kind, std::uint32_t Caps> RasterRoutines K63DRoutines() {
    constexpr RasterWalkMode walk = RasterWalkModeOf(Caps, RASTER_CPU_K63D);
    RasterRowSpan span = nullptr;
    if constexpr (walk.shadow)
        span = &ShadowFlatK63D;
    else if constexpr (walk.zOnly)
        span = (Caps & RASTER_ZB15) != 0 ? &Zi32b15AsmMMX3K63D : &Zi32b32AsmMMX3K63D;
    else
        span = &TexturedSpanK63D<TexturedModeOf(Kind, Caps)>;
    return {&RasterWalkSetup<walk>, &RasterWalkEdges<walk>, AsRasterRoutine(span)};
}
