// The K6-3D z-only and shadow spans.
#include "raster/k63d/k63d.h"

#include "framework/fpconvert.h"
#include "raster/pii/pii.h"
#include "raster/reciprocal_estimate.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The left edge's depth moved from x to the centre of pixel x0 along the row gradient, with the
// same offset the textured spans use, truncated toward zero and then read as unsigned.
std::uint32_t StartDepth(std::int32_t p_X0, const RasterEdgeRecord& p_Left) {
    const float d = static_cast<float>(p_X0 + 1) - p_Left.x;
    return static_cast<std::uint32_t>(TruncateToInt32(static_cast<double>(p_Left.z + d * g_RasterDzDx)));
}

std::int32_t Trunc(float p_Value) {
    return TruncateToInt32(static_cast<double>(p_Value));
}

} // namespace

void Zi32b32AsmMMX3K63D(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord& p_Left, RasterEdgeRecord&) {
    RasterDepthOnlyRow<std::uint32_t>(p_X0, p_X1, StartDepth(p_X0, p_Left));
}

void Zi32b15AsmMMX3K63D(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord& p_Left, RasterEdgeRecord&) {
    RasterDepthOnlyRow<std::uint16_t>(p_X0, p_X1, StartDepth(p_X0, p_Left));
}

void ShadowFlatK63D(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord&, RasterEdgeRecord&) {
    const float(&m)[4][4] = g_RasterShadowMatrix;
    auto* pixels = reinterpret_cast<std::uint16_t*>(g_RasterDestRowAddr);
    const auto* cells = reinterpret_cast<const std::uint32_t*>(g_RasterZRowAddr);
    const auto colour = static_cast<std::uint16_t>(g_RasterFlatColor);
    // The largest float below 2^31.
    constexpr float K = 2147483520.0f;
    // The pixel's column, not its centre, times row 1 of the projection, as running sums.
    const auto column0 = static_cast<float>(p_X0);
    // The column terms are kept as running sums, one addition of row 1 per pixel, so the float
    // sums can drift slightly from the exact products.
    float xw = column0 * m[1][0], xs = column0 * m[1][2], xt = column0 * m[1][3];
    for (std::int32_t x = p_X0; x < p_X1; ++x, xw += m[1][0], xs += m[1][2], xt += m[1][3]) {
        const auto z = static_cast<std::int32_t>(cells[x]);
        if (z == 0) continue;
        // Turns the stored entry back into a depth with the estimated reciprocal. For example, z =
        // 1073741824 gives about 2.
        const float depth = K * ReciprocalEstimate14(static_cast<float>(z));
        // The scene point in the light's projection: depth times the row value plus the column
        // value, plus row 3 of the matrix.
        const float w = depth * (g_RasterShadowRowW + xw) + m[3][0];
        const float s = depth * (g_RasterShadowRowS + xs) + m[3][2];
        const float t = depth * (g_RasterShadowRowT + xt) + m[3][3];
        const float q = ReciprocalEstimate14(w);
        // A projection that is not a finite number converts to 0x80000000, outside every image.
        const auto column = static_cast<std::uint32_t>(Trunc(s * q + g_RasterShadowOffsetS));
        const auto row = static_cast<std::uint32_t>(Trunc(t * q + g_RasterShadowOffsetT));
        // A point counts as inside only when no bit of the column or row falls in the texture's
        // not-masks.
        if ((column & g_RasterTexWidthNotMask) != 0 || (row & g_RasterTexHeightNotMask) != 0) continue;
        std::uint16_t texel;
        // Fetches the texel with memcpy, so its address need not be 2-byte aligned. The row starts
        // at row << pitch log2, and each column is 2 bytes.
        std::memcpy(&texel,
                    g_RasterTexPixels + (std::size_t{row} << g_RasterTexPitchLog2) + 2 * std::size_t{column},
                    sizeof texel);
        // The texel against the point's own depth scaled to 32767. With texel 20000 and q = 0.5,
        // nearer = 20000 - 16383 = 3617, so a bias of 100 marks the pixel.
        const std::int32_t nearer = std::int32_t{texel} - Trunc(32767.0f * q);
        if (nearer > g_RasterShadowBias) pixels[x] = colour;
    }
}
