// The z-only fills and the double-precision shadow fill of the Pentium II/III records.
#include "raster/pii/pii.h"

#include "framework/fpconvert.h"

#include <cstdint>

namespace {

// Depth at column p_X0 + 1, worked in double and then truncated. Example: left x 10.25, z 1000,
// g_RasterDzDx 4, p_X0 10 gives 1000 + (11 - 10.25) * 4 = 1003.
std::uint32_t StartDepth(std::int32_t p_X0, const RasterEdgeRecord& p_Left) {
    const double z =
        static_cast<double>(p_Left.z) +
        (static_cast<double>(p_X0 + 1) - static_cast<double>(p_Left.x)) * static_cast<double>(g_RasterDzDx);
    return static_cast<std::uint32_t>(TruncateToInt32(z));
}

} // namespace

void Zi32b32AsmMMX3(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord& p_Left, RasterEdgeRecord&) {
    // Records the same column StartDepth evaluates at. The right edge record is not read.
    g_RasterRowX0 = p_X0 + 1;
    RasterDepthOnlyRow<std::uint32_t>(p_X0, p_X1, StartDepth(p_X0, p_Left));
}

void Zi32b15AsmMMX3(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord& p_Left, RasterEdgeRecord&) {
    g_RasterRowX0 = p_X0 + 1;
    // Same start depth as the 32-bit fill; RasterDepthOnlyRow keeps only its upper 16 bits for
    // these entries.
    RasterDepthOnlyRow<std::uint16_t>(p_X0, p_X1, StartDepth(p_X0, p_Left));
}

void ShadowFlatPII(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord&, RasterEdgeRecord&) {
    const float(&m)[4][4] = g_RasterShadowMatrix;
    // Without a depth image nothing is drawn.
    if (g_RasterTexPixels == nullptr) return;
    auto* pixels = reinterpret_cast<std::uint16_t*>(g_RasterDestRowAddr);
    const auto* cells = reinterpret_cast<const std::int32_t*>(g_RasterZRowAddr);
    const auto colour = static_cast<std::uint16_t>(g_RasterFlatColor);
    const double x0 = static_cast<double>(p_X0);
    // p, q and r carry the projected W, S and T along the row. They start from the row values plus
    // x0 times matrix row 1 and step by row 1 per pixel, matching the SSE fill's lane order.
    double p = static_cast<double>(g_RasterShadowRowW) + x0 * m[1][0];
    double q = static_cast<double>(g_RasterShadowRowS) + x0 * m[1][2];
    double r = static_cast<double>(g_RasterShadowRowT) + x0 * m[1][3];
    for (std::int32_t x = p_X0; x < p_X1; ++x, p += m[1][0], q += m[1][2], r += m[1][3]) {
        // d scales the reciprocal of the stored z entry. h is the reciprocal of the projected W;
        // it divides S and T and also gives the depth 32767 * h passed to the test.
        const double d = static_cast<double>(RASTER_SHADOW_DEPTH_SCALE) / static_cast<double>(cells[x]);
        const double h = 1.0 / (static_cast<double>(m[3][0]) + p * d);
        const std::int32_t s =
            TruncateToInt32((static_cast<double>(m[3][2]) + q * d) * h + g_RasterShadowOffsetS);
        const std::int32_t t =
            TruncateToInt32((static_cast<double>(m[3][3]) + r * d) * h + g_RasterShadowOffsetT);
        // RasterShadowed rejects a column or row outside the image before it reads a texel.
        if (RasterShadowed(s, t, TruncateToInt32(32767.0 * h))) pixels[x] = colour;
    }
}
