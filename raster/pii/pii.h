// The untextured spans of the Pentium II/III and MMX records: the z-only fills and the shadow
// fills.
#pragma once

#include "raster/walk.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Z-only fills: the integer z written where it is greater than or equal to the stored entry,
// 32-bit entries, or 16-bit entries compared with and given the upper half. The start value is
// 0x80000000 for a point at depth 1 or nearer.
void Zi32b32AsmMMX3(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord& p_Left,
                    RasterEdgeRecord& p_Right);
void Zi32b15AsmMMX3(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord& p_Left,
                    RasterEdgeRecord& p_Right);

// Shadow fills at the pixels' integer coordinates, in double with exact divisions, and in four
// single-precision SSE lanes with reciprocal estimates.
void ShadowFlatPII(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord& p_Left, RasterEdgeRecord& p_Right);
void ShadowFlatPIII(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord& p_Left,
                    RasterEdgeRecord& p_Right);

// The z-only row of the tuned families from pixel p_X0, at the integer depth p_Z, to p_X1: the
// depth steps by g_RasterZStep and is written where it is greater than or equal to the entry;
// a 16-bit entry is compared with and given its upper half.
template <class Cell> void RasterDepthOnlyRow(std::int32_t p_X0, std::int32_t p_X1, std::uint32_t p_Z) {
    static_assert(sizeof(Cell) == 2 || sizeof(Cell) == 4);
    auto* cells = reinterpret_cast<Cell*>(g_RasterZRowAddr);
    const auto step = static_cast<std::uint32_t>(g_RasterZStep);
    for (std::int32_t x = p_X0; x < p_X1; ++x, p_Z += step) {
        const auto value = static_cast<Cell>(sizeof(Cell) == 2 ? p_Z >> 16 : p_Z);
        if (value >= cells[x]) cells[x] = value;
    }
}

// The largest float below 2^31: the shadow fills' depth is this over the z-buffer entry.
inline constexpr float RASTER_SHADOW_DEPTH_SCALE = 2147483520.0f;

// The shadow fills' decision for one pixel projected to column p_S and row p_T of the depth
// image (g_RasterTexPixels, not null) at the depth p_Depth: a column or row outside the image, or
// the conversion of a value that is not a number, leaves the pixel; a texel nearer to the light
// than the depth by more than the bias darkens it.
inline bool RasterShadowed(std::int32_t p_S, std::int32_t p_T, std::int32_t p_Depth) {
    if ((static_cast<std::uint32_t>(p_S) & g_RasterTexWidthNotMask) != 0) return false;
    if ((static_cast<std::uint32_t>(p_T) & g_RasterTexHeightNotMask) != 0) return false;
    std::uint16_t texel;
    std::memcpy(&texel,
                g_RasterTexPixels + (static_cast<std::size_t>(p_T) << g_RasterTexPitchLog2) +
                    2 * static_cast<std::size_t>(p_S),
                2);
    return static_cast<std::int32_t>(texel) - p_Depth > g_RasterShadowBias;
}
