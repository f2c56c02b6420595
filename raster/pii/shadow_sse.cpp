// The SSE shadow fill: the projection of a pixel in four single-precision lanes, reciprocal
// estimates instead of divisions, truncating conversions. The rounding control is not touched.
#include "raster/pii/pii.h"

#include <xmmintrin.h>

#include <cstdint>

void ShadowFlatPIII(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord&, RasterEdgeRecord&) {
    const float(&m)[4][4] = g_RasterShadowMatrix;
    if (g_RasterTexPixels == nullptr) return;
    auto* pixels = reinterpret_cast<std::uint16_t*>(g_RasterDestRowAddr);
    const auto* cells = reinterpret_cast<const std::int32_t*>(g_RasterZRowAddr);
    const auto colour = static_cast<std::uint16_t>(g_RasterFlatColor);
    // Lanes (W, unused, S, T): the row values plus x0 times the matrix's row 1, stepped by row 1.
    const __m128 step = _mm_loadu_ps(m[1]);
    const __m128 base = _mm_loadu_ps(m[3]);
    __m128 running =
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(static_cast<float>(p_X0)), step),
                   _mm_setr_ps(g_RasterShadowRowW, 0.0f, g_RasterShadowRowS, g_RasterShadowRowT));
    const __m128 scale = _mm_set_ss(RASTER_SHADOW_DEPTH_SCALE);
    const __m128 offsetS = _mm_set_ss(g_RasterShadowOffsetS), offsetT = _mm_set_ss(g_RasterShadowOffsetT);
    const __m128 depthScale = _mm_set_ss(32767.0f);
    for (std::int32_t x = p_X0; x < p_X1; ++x, running = _mm_add_ps(running, step)) {
        const __m128 z = _mm_cvtsi32_ss(_mm_setzero_ps(), cells[x]);
        const __m128 d = _mm_mul_ss(scale, _mm_rcp_ss(z));
        const __m128 wst = _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(d, d, 0), running), base);
        const __m128 h = _mm_rcp_ss(wst);
        const __m128 sLane = _mm_movehl_ps(wst, wst); // S in lane 0, T in lane 1
        const std::int32_t s = _mm_cvttss_si32(_mm_add_ss(_mm_mul_ss(sLane, h), offsetS));
        const __m128 tLane = _mm_shuffle_ps(sLane, sLane, 1);
        const std::int32_t t = _mm_cvttss_si32(_mm_add_ss(_mm_mul_ss(tLane, h), offsetT));
        if (RasterShadowed(s, t, _mm_cvttss_si32(_mm_mul_ss(depthScale, h)))) pixels[x] = colour;
    }
}
