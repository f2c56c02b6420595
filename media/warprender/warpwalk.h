// The walk shared by the MMX-type warp spans: exact points in double, 16-bit coordinate words
// with 6 fraction bits stepped two pixels at a time, and the face and row of the span. Internal to
// the warp families' sources.
#pragma once

#include "raster/family_state.h"
#include "raster/span_state.h"
#include "media/warprender/nearrows.h"
#include "media/warprender/warpcontext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace warpwalk {

inline RasterStateBlock& S = g_RasterStateBlock;

// ---- MMX-type spans: 16-bit coordinate words with 6 fraction bits -----------------------------

// A coordinate doubled into 32 bits: its high word is the coordinate with 6 fraction bits. Exact
// points are kept inside the face; inside the polygon they lie at least a texel inside, so the
// clamp only stops a degenerate polygon from reading outside it. The low bound leaves room for
// the linear steps, which round down.
inline std::uint32_t Doubled(double p_Coordinate, std::uint32_t p_MaxWord) {
    double q = p_Coordinate;
    if (!(q > 0.0)) q = 0.0;
    q = std::min(q, 2147483647.0);
    const auto doubled = static_cast<std::uint32_t>(static_cast<std::int64_t>(q) * 2);
    return std::clamp(doubled, 32u << 16, p_MaxWord << 16 | 0xFFFF);
}

// The block step: ((2 end - 2 start) >> 5), high word kept.
inline std::uint16_t BlockStep(std::int64_t p_Difference) {
    return static_cast<std::uint16_t>((p_Difference >> 5) >> 16);
}

// The tail step: (2 end - 2 start) / (r - 1) from the table, truncated, high word kept.
inline std::uint16_t TailStep(double p_Difference, std::int32_t p_R) {
    const auto step =
        static_cast<std::int64_t>(p_Difference * static_cast<double>(g_RasterTailReciprocal[p_R - 1]));
    return static_cast<std::uint16_t>(step >> 16);
}

// The largest coordinate words a sample may take.
inline std::uint32_t MaxWordU() {
    return static_cast<std::uint32_t>((g_WarpMaxU + 1) >> 2) - 1;
}
inline std::uint32_t MaxWordV() {
    return static_cast<std::uint32_t>((g_WarpMaxV + 1) >> 2) - 1;
}

// Draws count pixels from x on, two a step, the second one step further, an odd last pixel alone.
// A pixel writer with a Pair member draws the two of a step at once; one with a Run member draws
// the whole run (at most 32 pixels) itself: pixel i's words are the first ones plus i steps. One
// with a Near member is told the run's first and last words first, to ask early for the face rows
// near them.
template <typename Pixel>
inline void RunPairs(std::int32_t p_X, std::uint32_t p_U, std::uint32_t p_V, std::int32_t p_Count,
                     Pixel& p_Pixel) {
    auto wu = static_cast<std::uint16_t>(p_U >> 16);
    auto wv = static_cast<std::uint16_t>(p_V >> 16);
    const std::uint16_t su = S.stepU, sv = S.stepV;
    if constexpr (requires { p_Pixel.Near(wu, wv, wu, wv); }) {
        const auto last = static_cast<std::uint16_t>(p_Count - 1);
        p_Pixel.Near(wu, wv, static_cast<std::uint16_t>(wu + last * su), static_cast<std::uint16_t>(wv + last * sv));
    }
    if constexpr (requires { p_Pixel.Run(p_X, wu, wv, su, sv, p_Count); }) {
        p_Pixel.Run(p_X, wu, wv, su, sv, p_Count);
    } else {
        std::int32_t i = 0;
        for (; i + 1 < p_Count; i += 2, p_X += 2) {
            const auto u2 = static_cast<std::uint16_t>(wu + su);
            const auto v2 = static_cast<std::uint16_t>(wv + sv);
            if constexpr (requires { p_Pixel.Pair(p_X, wu, wv, u2, v2); }) {
                p_Pixel.Pair(p_X, wu, wv, u2, v2);
            } else {
                p_Pixel(p_X, wu, wv);
                p_Pixel(p_X + 1, u2, v2);
            }
            wu = static_cast<std::uint16_t>(u2 + su);
            wv = static_cast<std::uint16_t>(v2 + sv);
        }
        if (i < p_Count) p_Pixel(p_X, wu, wv);
    }
}

// The span of the exact families: every exact end point first into the block buffer, then each
// run of pixels. p_Pixel(x, u, v) draws one pixel.
template <typename Pixel> inline void MmxWalk(Pixel p_Pixel) {
    const RasterFamilyTriangle<double>& t = S.exact;
    const RasterFamilyEdge& edge = *t.edge;
    const std::int32_t first = S.first;
    const std::int32_t n = S.end - first;
    const std::uint32_t maxU = MaxWordU(), maxV = MaxWordV();
    const double d = static_cast<double>(first + 1) - edge.x;
    const double uw = edge.uw + d * t.duwdx;
    const double vw = edge.vw + d * t.dvwdx;
    const double w = edge.w + d * t.dwdx;
    const std::int32_t blocks = (n - 1) / 32;
    const std::int32_t r = n - 32 * blocks;
    std::uint32_t* ends = S.blockEnds.data();
    for (std::int32_t b = 0; b <= blocks; ++b) {
        const double offset = b < blocks ? 32.0 * (b + 1) : 32.0 * blocks + (r - 1);
        const double wEnd = w + offset * t.dwdx;
        ends[2 * b] = Doubled((uw + offset * t.duwdx) / wEnd, maxU);
        ends[2 * b + 1] = Doubled((vw + offset * t.dvwdx) / wEnd, maxV);
    }
    std::uint32_t u = Doubled(uw / w, maxU);
    std::uint32_t v = Doubled(vw / w, maxV);
    std::int32_t x = first;
    for (std::int32_t b = 0; b <= blocks; ++b) {
        const std::uint32_t uEnd = ends[2 * b];
        const std::uint32_t vEnd = ends[2 * b + 1];
        const std::int64_t du = static_cast<std::int64_t>(uEnd) - u;
        const std::int64_t dv = static_cast<std::int64_t>(vEnd) - v;
        const std::int32_t count = b < blocks ? 32 : r;
        if (b < blocks) {
            S.stepU = BlockStep(du);
            S.stepV = BlockStep(dv);
        } else {
            S.stepU = count > 1 ? TailStep(static_cast<double>(du), count) : 0;
            S.stepV = count > 1 ? TailStep(static_cast<double>(dv), count) : 0;
        }
        RunPairs(x, u, v, count, p_Pixel);
        x += count;
        u = uEnd;
        v = vEnd;
    }
}

// The face and row of the current span, read once.
struct Target {
    const std::uint8_t* texels = g_RasterTexPixels;
    std::int32_t pitch = static_cast<std::int32_t>(g_WarpTexIndexPair[0] >> 16);
    unsigned shift = static_cast<unsigned>(g_WarpCoordShift);
    std::int32_t lastRow = g_WarpLastRowIndex;
    std::int32_t lastColumn = ((g_WarpMaxU + 1) >> 8) - 1;
    std::uint8_t* row = S.row;

    // Asks early for the face rows near a run's first and last samples (see NearRows).
    [[gnu::always_inline]] void Near(std::uint16_t p_U, std::uint16_t p_V, std::uint16_t p_ULast,
                                     std::uint16_t p_VLast, std::ptrdiff_t p_TexelBytes) const {
        const NearRows near(texels, pitch, p_TexelBytes);
        near(Index(p_U, p_V), Index(p_ULast, p_VLast));
    }
    // The multiply-add of the shifted word pair with (1, pitch).
    std::int32_t Index(std::uint16_t p_U, std::uint16_t p_V) const {
        return (p_U >> shift) + (p_V >> shift) * pitch;
    }
    template <typename Texel> Texel Read(std::int32_t p_Index) const {
        Texel texel;
        std::memcpy(&texel, texels + static_cast<std::ptrdiff_t>(p_Index) * sizeof(Texel), sizeof texel);
        return texel;
    }
};

inline void Write24(std::uint8_t* p_Row, std::int32_t p_X, std::uint32_t p_Value) {
    std::uint8_t* out = p_Row + static_cast<std::ptrdiff_t>(p_X) * 3;
    out[0] = static_cast<std::uint8_t>(p_Value);
    out[1] = static_cast<std::uint8_t>(p_Value >> 8);
    out[2] = static_cast<std::uint8_t>(p_Value >> 16);
}

} // namespace warpwalk
