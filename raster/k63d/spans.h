// The K6-3D textured spans, one template over the modes of the 15/16-bit records (texel kind,
// texturing, z-buffer, opacity key, intensity and the nine blends) and of the 24- and 32-bit
// records. Start values and perspective divisions are single precision with the reciprocal
// estimate; the pixels are those of the MMX family's span, with the lane model's colours.
#pragma once

#include "framework/fpconvert.h"
#include "raster/mmx/span.h"
#include "raster/portable/portable.h"
#include "raster/reciprocal_estimate.h"
#include "raster/span_state.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace k63d_span {

inline std::uint32_t TruncWord(float p_Value) {
    return static_cast<std::uint32_t>(TruncateToInt32(static_cast<double>(p_Value)));
}

// The per-pixel step of a 32-pixel block as a texel-address word: the float difference of the
// block's ends truncated, then floored to a multiple of 32.
inline std::uint32_t BlockStep(float p_Start, float p_End) {
    return static_cast<std::uint32_t>(TruncateToInt32(static_cast<double>(p_End - p_Start)) >> 5) << 6;
}

// The lane procedures of the MMX family, except that an added shaded texel is the shaded pixel
// with its final masks, not the shading's partial results, and that the bytes of a 32-bit texel
// are recombined with an or, unsaturated.
struct Lanes : RasterScalarLanes {
    // Each byte times L = I >> 10, shifted right by 5, as 16-bit lanes of bytes 0 and 2 and of
    // bytes 1 and 3. Above L = 31 (an intensity outside 0..32767) a product of byte 0 or 2 has a
    // ninth bit, which lands in the byte above it.
    static std::uint32_t Shade32(std::uint32_t p_Texel, std::uint16_t p_Intensity) {
        const std::uint32_t level = std::uint32_t{p_Intensity} >> 10;
        const auto lanes = [level](std::uint32_t p_Pair) {
            return ((p_Pair & 0xFF) * level >> 5) | (((p_Pair >> 16) & 0xFF) * level >> 5) << 16;
        };
        return lanes(p_Texel) | ((lanes(p_Texel >> 8) << 8) & 0xFF00FF00u);
    }

    static std::uint16_t AddShaded(std::uint16_t p_Texel, std::uint16_t p_Intensity, std::uint16_t p_D,
                                   const RasterBlendInputs& p_In) {
        const std::uint32_t spread = p_In.rb | std::uint32_t{p_In.g} << 16;
        return Add(Shade(p_Texel, p_Intensity, spread), p_D, p_In);
    }
};

} // namespace k63d_span

// Pixels p_X0 <= x < p_X1 of the row at g_RasterDestRowAddr (and g_RasterZRowAddr), the left edge
// at that row; the right edge is not read.
template <TexturedSpanMode M>
void TexturedSpanK63D(std::int32_t p_X0, std::int32_t p_X1, RasterEdgeRecord& p_Left, RasterEdgeRecord&) {
    using k63d_span::TruncWord;
    const RasterEdgeRecord& left = p_Left;
    // From the left edge to the centre of pixel x0.
    const float d = static_cast<float>(p_X0 + 1) - left.x;
    raster_mmx::SpanStart start;
    if constexpr (M.zi32) {
        const float z = left.z + d * g_RasterDzDx;
        start.z = M.perspective ? TruncWord(z * 2147483648.0f) : TruncWord(z);
    }
    if constexpr (M.gouraud) {
        const std::uint32_t i = TruncWord(left.i + d * g_RasterDiDx);
        start.intensity[0] = static_cast<std::uint16_t>(i);
        // The affine spans add in 32 bits and keep 16, the perspective ones saturate.
        start.intensity[1] =
            M.perspective
                ? raster_lanes::AddSaturated(start.intensity[0], static_cast<std::uint16_t>(g_RasterDiDxWord))
                : static_cast<std::uint16_t>(i + g_RasterDiDxWord);
    }
    raster_mmx::Pixels<M, k63d_span::Lanes> pixels(p_X0, start);
    if constexpr (!M.perspective) {
        const std::uint32_t u = TruncWord(left.u + d * g_RasterDuDx) << 6;
        const std::uint32_t v = TruncWord(left.v + d * g_RasterDvDx) << 6;
        pixels.Run(p_X1 - p_X0, u, v, static_cast<std::uint32_t>(g_RasterUVStep[0]),
                   static_cast<std::uint32_t>(g_RasterUVStep[1]));
    } else {
        float w = left.z + d * g_RasterDzDx;
        float a = left.u + d * g_RasterDuDx;
        float b = left.v + d * g_RasterDvDx;
        float r = ReciprocalEstimate14(w);
        float uS = a * r, vS = b * r;
        const std::int32_t n = p_X1 - p_X0;
        // Blocks of 32 pixels, each from its own division point: no error carries across them.
        for (std::int32_t blocks = n >> 5; blocks > 0; --blocks) {
            w += g_RasterDzDx32;
            a += g_RasterDuDx32;
            b += g_RasterDvDx32;
            r = ReciprocalEstimate14(w);
            const float uE = a * r, vE = b * r;
            pixels.Run(32, TruncWord(uS) << 6, TruncWord(vS) << 6, k63d_span::BlockStep(uS, uE),
                       k63d_span::BlockStep(vS, vE));
            uS = uE;
            vS = vE;
        }
        // The last segment ends on its own last pixel.
        const std::int32_t m = n & 31;
        if (m == 1) {
            pixels.Run(1, TruncWord(uS) << 6, TruncWord(vS) << 6, 0, 0);
        } else if (m > 1) {
            const float k = g_RasterCountTable[static_cast<std::size_t>(m - 1)][0];
            const float inverse = g_RasterRecipTable[static_cast<std::size_t>(m - 1)][0];
            r = ReciprocalEstimate14(w + k * g_RasterDzDx);
            const float uE = (a + k * g_RasterDuDx) * r, vE = (b + k * g_RasterDvDx) * r;
            pixels.Run(m, TruncWord(uS) << 6, TruncWord(vS) << 6, TruncWord((uE - uS) * inverse) << 6,
                       TruncWord((vE - vS) * inverse) << 6);
        }
    }
}
