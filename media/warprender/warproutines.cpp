// The plain warp triple. Coordinates on a face are texels with 8 fraction bits: one exact
// perspective division every 32 pixels, linear steps in between, all per-pixel work in integers.
#include "media/warprender/warproutines.h"

#include "framework/fpconvert.h"
#include "raster/span_state.h"
#include "media/warprender/nearrows.h"
#include "media/warprender/warpcontext.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace {

// The three edge records of the triangle being drawn.
RasterEdgeRecord LongEdge;
RasterEdgeRecord UpperEdge;
RasterEdgeRecord LowerEdge;

void Prepare(RasterVertex& p_Vertex) {
    p_Vertex.x += 0.5f;
    p_Vertex.y += 0.5f;
    p_Vertex.u = p_Vertex.u * g_RasterTexScaleU * p_Vertex.w;
    p_Vertex.v = p_Vertex.v * g_RasterTexScaleV * p_Vertex.w;
}

void DrawTriangle(const RasterVertex* p_A, const RasterVertex* p_B, const RasterVertex* p_C) {
    const RasterVertex* top = p_A;
    const RasterVertex* middle = p_B;
    const RasterVertex* bottom = p_C;
    if (middle->y < top->y) std::swap(top, middle);
    if (bottom->y < middle->y) std::swap(middle, bottom);
    if (middle->y < top->y) std::swap(top, middle);
    if (top->y == middle->y && middle->x < top->x) std::swap(top, middle);
    if (middle->y == bottom->y && bottom->x > middle->x) std::swap(middle, bottom);

    WarpEdgeSetupC(*top, *bottom, LongEdge, false);
    if (LongEdge.dxdy == RASTER_NO_ROWS) return;
    WarpEdgeSetupC(*top, *middle, UpperEdge, false);
    if (UpperEdge.dxdy == RASTER_NO_ROWS) {
        WarpEdgeSetupC(*middle, *bottom, LowerEdge, false);
        const bool longLeft = LongEdge.x < LowerEdge.x;
        g_RasterEdgeLeft = longLeft ? &LongEdge : &LowerEdge;
        g_RasterEdgeRight = longLeft ? &LowerEdge : &LongEdge;
        g_RasterEdgeLeft2 = nullptr;
        g_RasterEdgeRight2 = nullptr;
    } else {
        const bool longLeft = LongEdge.dxdy < UpperEdge.dxdy;
        g_RasterEdgeLeft = longLeft ? &LongEdge : &UpperEdge;
        g_RasterEdgeRight = longLeft ? &UpperEdge : &LongEdge;
        // The middle vertex right of the long edge: the lower edge is a right edge, x alone.
        const bool xOnly = top->x < middle->x && bottom->x < middle->x;
        WarpEdgeSetupC(*middle, *bottom, LowerEdge, xOnly);
        if (LowerEdge.dxdy == RASTER_NO_ROWS) {
            g_RasterEdgeLeft2 = nullptr;
            g_RasterEdgeRight2 = nullptr;
        } else if (g_RasterEdgeLeft->yEnd > g_RasterEdgeRight->yEnd) {
            g_RasterEdgeLeft2 = g_RasterEdgeLeft;
            g_RasterEdgeRight2 = &LowerEdge;
        } else {
            g_RasterEdgeLeft2 = &LowerEdge;
            g_RasterEdgeRight2 = g_RasterEdgeRight;
        }
    }
    if (g_RasterEdge != nullptr) g_RasterEdge();
}

// Walks rows [p_Row, p_End) of one edge pair.
std::int32_t WalkRows(std::int32_t p_Row, std::int32_t p_End, RasterEdgeRecord& p_Left,
                      RasterEdgeRecord& p_Right) {
    const std::int32_t clipLeft = TruncateToInt32(g_RasterClipLeftF);
    for (; p_Row < p_End; ++p_Row) {
        const std::int32_t left = std::max(clipLeft, TruncateToInt32(p_Left.x));
        const std::int32_t end = std::min(TruncateToInt32(p_Right.x), g_RasterClipXEnd);
        if (left < end) {
            g_RasterSpanX0 = left;
            g_RasterSpanX1 = end;
            if (g_RasterSpan != nullptr) g_RasterSpan();
        }
        g_RasterDestRow += g_RasterDestPitch;
        p_Right.x += p_Right.dxdy;
        p_Left.x += p_Left.dxdy;
        p_Left.z += p_Left.dzdy;
        p_Left.u += p_Left.dudy;
        p_Left.v += p_Left.dvdy;
    }
    return p_Row;
}

// An exact point of a span. The one past a span's last pixel (the end of its remainder, or of its
// last block) may lie beyond the face; the runs keep what they draw inside it (KeepInside). The
// bounds only keep the steps' arithmetic in range for a degenerate polygon.
inline std::int32_t Exact(float p_Numerator, float p_W) {
    constexpr float bound = 1 << 28;
    const float q = p_Numerator / p_W;
    // Within the bounds a plain conversion gives the same; outside them (or for NaN) take the
    // general path, whose out-of-range conversions give the x86 result.
    if (q >= -bound && q <= bound) return static_cast<std::int32_t>(q);
    return std::clamp(TruncateToInt32(q), -(1 << 28), 1 << 28);
}

// Keeps a run's samples inside the face: its first one clamped, and its step shortened when its
// last one would leave the face. Only a sample that would lie outside the face changes: one of a
// degenerate polygon, or of a remainder bent far from its straight line at a grazing angle.
inline void KeepInside(std::int32_t& p_Start, std::int32_t& p_Step, std::int32_t p_Count,
                       std::int32_t p_Max) {
    // The usual case: the whole run lies inside already.
    const auto max = static_cast<std::uint32_t>(p_Max);
    const std::int64_t straight = p_Start + static_cast<std::int64_t>(p_Step) * (p_Count - 1);
    if (static_cast<std::uint32_t>(p_Start) <= max && static_cast<std::uint64_t>(straight) <= max) return;
    p_Start = std::clamp(p_Start, 0, p_Max);
    if (p_Count < 2) return;
    const std::int64_t last = p_Start + static_cast<std::int64_t>(p_Step) * (p_Count - 1);
    if (last < 0)
        p_Step = -p_Start / (p_Count - 1);
    else if (last > p_Max)
        p_Step = (p_Max - p_Start) / (p_Count - 1);
}

// The common part of every span: the exact points every 32 pixels and the linear steps between
// them. p_Run(first pixel, u, v, du, dv, count) draws a run of pixels, u and v stepping by du and
// dv after each; a whole block's count is the constant Block, so that its loops have a fixed length.
using Block = std::integral_constant<std::int32_t, 32>;

template <typename Run> inline void Walk(Run p_Run) {
    const RasterEdgeRecord& edge = *g_RasterSpanEdge;
    const std::int32_t left = g_RasterSpanX0;
    const float d = static_cast<float>(left + 1) - edge.x;
    float uw = edge.u + d * g_RasterDuDx;
    float vw = edge.v + d * g_RasterDvDx;
    float w = edge.z + d * g_RasterDzDx;
    std::int32_t u = Exact(uw, w);
    std::int32_t v = Exact(vw, w);
    const std::int32_t n = g_RasterSpanX1 - left;
    const std::int32_t maxU = g_WarpMaxU, maxV = g_WarpMaxV;
    std::int32_t x = left;
    for (std::int32_t block = n >> 5; block > 0; --block) {
        w += g_RasterDzDx32;
        uw += g_RasterDuDx32;
        vw += g_RasterDvDx32;
        const std::int32_t uNext = Exact(uw, w);
        const std::int32_t vNext = Exact(vw, w);
        std::int32_t du = (uNext - u) >> 5;
        std::int32_t dv = (vNext - v) >> 5;
        KeepInside(u, du, 32, maxU);
        KeepInside(v, dv, 32, maxV);
        p_Run(x, u, v, du, dv, Block{});
        x += 32;
        u = uNext;
        v = vNext;
    }
    const std::int32_t r = n & 31;
    if (r == 0) return;
    const float wEnd = w + static_cast<float>(r) * g_RasterDzDx;
    const std::int32_t uEnd = Exact(uw + static_cast<float>(r) * g_RasterDuDx, wEnd);
    const std::int32_t vEnd = Exact(vw + static_cast<float>(r) * g_RasterDvDx, wEnd);
    const float inverse = 1.0f / static_cast<float>(r);
    std::int32_t du = TruncateToInt32(static_cast<float>(uEnd - u) * inverse);
    std::int32_t dv = TruncateToInt32(static_cast<float>(vEnd - v) * inverse);
    KeepInside(u, du, r, maxU);
    KeepInside(v, dv, r, maxV);
    p_Run(x, u, v, du, dv, r);
}

// The face and the destination row of the current span, read once: the pixel loops store through
// byte pointers, which the compiler must otherwise assume may change any shared variable.
struct SpanTarget {
    const std::uint8_t* texels = g_RasterTexPixels;
    std::int32_t pitch = g_RasterTexPitch;
    std::int32_t lastRow = g_WarpLastRowIndex;
    std::int32_t lastColumn = g_WarpMaxU >> 8;
    std::uint8_t* row = g_RasterDestRow;

    template <typename Texel> Texel Read(std::int32_t p_Index) const {
        Texel texel;
        std::memcpy(&texel, texels + static_cast<std::ptrdiff_t>(p_Index) * sizeof(Texel), sizeof texel);
        return texel;
    }
    void Write24(std::int32_t p_X, std::uint32_t p_Value) const {
        std::uint8_t* out = row + static_cast<std::ptrdiff_t>(p_X) * 3;
        out[0] = static_cast<std::uint8_t>(p_Value);
        out[1] = static_cast<std::uint8_t>(p_Value >> 8);
        out[2] = static_cast<std::uint8_t>(p_Value >> 16);
    }
};

// The row offset of a texel: a shift when the face's pitch is a power of two, which it is for every
// panorama size, else a multiply.
struct ShiftRows {
    unsigned shift;
    std::int32_t operator()(std::int32_t p_Row) const { return p_Row << shift; }
};
struct MultiplyRows {
    std::int32_t pitch;
    std::int32_t operator()(std::int32_t p_Row) const { return p_Row * pitch; }
};

// Runs p_Span(rows) with the face's row offsets.
template <typename Span> inline void WithRows(const SpanTarget& p_T, Span p_Span) {
    if (p_T.pitch > 0 && std::has_single_bit(static_cast<std::uint32_t>(p_T.pitch)))
        p_Span(ShiftRows{static_cast<unsigned>(std::countr_zero(static_cast<std::uint32_t>(p_T.pitch)))});
    else
        p_Span(MultiplyRows{p_T.pitch});
}

// p_Pixel(i) for each pixel of a run, four at a time: the reading loops carry little work per
// pixel, so the loop's own counting would otherwise be a good part of it. It stays a loop even for
// a whole block: unrolled completely, the compiler keeps a run's indices in vector registers and
// takes them out one by one, which costs more than reading them back from memory.
template <typename Count, typename Pixel> inline void EachPixel(Count p_Count, Pixel p_Pixel) {
    const std::int32_t quads = p_Count & ~3;
    std::int32_t i = 0;
#pragma GCC unroll 1
    for (; i < quads; i += 4) {
        p_Pixel(i);
        p_Pixel(i + 1);
        p_Pixel(i + 2);
        p_Pixel(i + 3);
    }
    for (; i < p_Count; ++i)
        p_Pixel(i);
}

// Where the samples of a run fall, worked out for the whole run before any texel is read: these
// loops have no loads that depend on each other, so the compiler steps several pixels at once,
// and the reading loop is left with the loads and stores alone.
struct RunIndices {
    alignas(16) std::int32_t index[32];

    template <typename Rows, typename Count>
    void Compute(Rows p_Rows, std::int32_t p_U, std::int32_t p_V, std::int32_t p_Du, std::int32_t p_Dv,
                 Count p_Count) {
        for (std::int32_t i = 0, u = p_U, v = p_V; i < p_Count; ++i, u += p_Du, v += p_Dv)
            index[i] = p_Rows(v >> 8) + (u >> 8);
    }
};

// For a blend the indices of the four texels around each sample (A, its right neighbour B, the
// lower C and D) and the fractions. In the face's last column and last row the missing neighbours
// are the sampled column's or row's own.
struct RunQuads {
    alignas(16) std::int32_t a[32];
    alignas(16) std::int32_t b[32];
    alignas(16) std::int32_t c[32];
    alignas(16) std::int32_t d[32];
    alignas(16) std::uint32_t fu[32];
    alignas(16) std::uint32_t fv[32];

    template <typename Rows, typename Count>
    void Compute(const SpanTarget& p_T, Rows p_Rows, std::int32_t p_U, std::int32_t p_V, std::int32_t p_Du,
                 std::int32_t p_Dv, Count p_Count) {
        const std::int32_t pitch = p_T.pitch, lastRow = p_T.lastRow, lastColumn = p_T.lastColumn;
        for (std::int32_t i = 0, u = p_U, v = p_V; i < p_Count; ++i, u += p_Du, v += p_Dv) {
            const std::int32_t column = u >> 8;
            const std::int32_t at = p_Rows(v >> 8) + column;
            const std::int32_t right = column < lastColumn ? 1 : 0;
            const std::int32_t lower = at < lastRow ? at + pitch : at;
            a[i] = at;
            b[i] = at + right;
            c[i] = lower;
            d[i] = lower + right;
            fu[i] = static_cast<std::uint32_t>(u) & 255;
            fv[i] = static_cast<std::uint32_t>(v) & 255;
        }
    }
};

// A bilinear blend of the four texels with weights (256 - fu)(256 - fv), fu (256 - fv),
// (256 - fu) fv and fu fv, each channel's sum truncated by 16 bits. It is taken in two passes with
// the same result: the rows first, top = (256 - fu) A + fu B and bottom likewise (at most 255 x 256
// a byte), then (256 - fv) top + fv bottom, split into the tops' high and low bytes so that every
// partial sum stays within 16 bits: (256 X + Y) >> 16 = (X + (Y >> 8)) >> 8. So every byte of every
// texel is one 16-bit lane of the same arithmetic, which the compiler runs eight lanes at once.
struct RunTexels32 {
    RunQuads quads;
    alignas(16) std::uint32_t a[32];
    alignas(16) std::uint32_t b[32];
    alignas(16) std::uint32_t c[32];
    alignas(16) std::uint32_t d[32];
    alignas(16) std::uint16_t fu[128]; // the fractions, once per byte
    alignas(16) std::uint16_t fv[128];
    alignas(16) std::uint32_t out[32];

    template <typename Rows, typename Count>
    void Blend(const SpanTarget& p_T, Rows p_Rows, std::int32_t p_U, std::int32_t p_V, std::int32_t p_Du,
               std::int32_t p_Dv, Count p_Count, const NearRows& p_Near) {
        quads.Compute(p_T, p_Rows, p_U, p_V, p_Du, p_Dv, p_Count);
        const RunQuads& run = quads;
        p_Near(run.a[0], run.a[p_Count - 1]);
        const std::uint8_t* texels = p_T.texels;
        auto read = [texels](std::int32_t p_Index) {
            std::uint32_t texel;
            std::memcpy(&texel, texels + static_cast<std::ptrdiff_t>(p_Index) * 4, 4);
            return texel;
        };
        EachPixel(p_Count, [&](std::int32_t i) {
            a[i] = read(run.a[i]);
            b[i] = read(run.b[i]);
            c[i] = read(run.c[i]);
            d[i] = read(run.d[i]);
        });
        for (std::int32_t i = 0; i < p_Count; ++i) {
            for (std::int32_t k = 0; k < 4; ++k) {
                fu[4 * i + k] = static_cast<std::uint16_t>(run.fu[i]);
                fv[4 * i + k] = static_cast<std::uint16_t>(run.fv[i]);
            }
        }
        const auto* a8 = reinterpret_cast<const std::uint8_t*>(a);
        const auto* b8 = reinterpret_cast<const std::uint8_t*>(b);
        const auto* c8 = reinterpret_cast<const std::uint8_t*>(c);
        const auto* d8 = reinterpret_cast<const std::uint8_t*>(d);
        auto* out8 = reinterpret_cast<std::uint8_t*>(out);
        for (std::int32_t k = 0; k < 4 * p_Count; ++k) {
            const std::uint16_t f = fu[k], g = fv[k];
            const auto top = static_cast<std::uint16_t>((256 - f) * a8[k] + f * b8[k]);
            const auto bottom = static_cast<std::uint16_t>((256 - f) * c8[k] + f * d8[k]);
            const auto high = static_cast<std::uint16_t>((256 - g) * (top >> 8) + g * (bottom >> 8));
            const auto low = static_cast<std::uint16_t>((256 - g) * (top & 255) + g * (bottom & 255));
            out8[k] = static_cast<std::uint8_t>((high + (low >> 8)) >> 8);
        }
    }
};

// The 16-bit blend through the channel masks: blue and green, each at its place in the texel, in
// the two 32-bit halves of one 64-bit word, red alone; every weighted sum stays below 2^32.
struct Blend16 {
    std::uint32_t blueMask = g_WarpChannelMasks[0] & 0xFFFF;
    std::uint32_t greenMask = g_WarpChannelMasks[1] & 0xFFFF;
    unsigned redShift = static_cast<unsigned>(g_WarpRedShift);

    std::uint16_t operator()(std::uint32_t p_A, std::uint32_t p_B, std::uint32_t p_C, std::uint32_t p_D,
                             std::uint32_t p_Fu, std::uint32_t p_Fv) const {
        const std::uint64_t fu = p_Fu, fv = p_Fv, iu = 256 - fu, iv = 256 - fv;
        auto pair = [this](std::uint32_t p_Texel) {
            return static_cast<std::uint64_t>(p_Texel & blueMask) |
                   static_cast<std::uint64_t>(p_Texel & greenMask) << 32;
        };
        const std::uint64_t top = iu * pair(p_A) + fu * pair(p_B);
        const std::uint64_t bottom = iu * pair(p_C) + fu * pair(p_D);
        const std::uint64_t blueGreen = iv * top + fv * bottom;
        const std::uint32_t blue = static_cast<std::uint32_t>(blueGreen >> 16) & blueMask;
        const std::uint32_t green = static_cast<std::uint32_t>(blueGreen >> 48) & greenMask;
        const std::uint32_t redTop = (256 - p_Fu) * (p_A >> redShift) + p_Fu * (p_B >> redShift);
        const std::uint32_t redBottom = (256 - p_Fu) * (p_C >> redShift) + p_Fu * (p_D >> redShift);
        const std::uint32_t red = ((256 - p_Fv) * redTop + p_Fv * redBottom) >> 16;
        return static_cast<std::uint16_t>(red << redShift | green | blue);
    }
};

} // namespace

std::int32_t WarpEdgeSetupC(const RasterVertex& p_A, const RasterVertex& p_B, RasterEdgeRecord& p_Edge,
                            bool p_XOnly) {
    const RasterVertex* a = &p_A;
    const RasterVertex* b = &p_B;
    if (TruncateToInt32(a->y) == TruncateToInt32(b->y)) {
        p_Edge.dxdy = RASTER_NO_ROWS;
        return 0;
    }
    if (b->y < a->y) std::swap(a, b);
    std::int32_t first = TruncateToInt32(a->y);
    std::int32_t last = TruncateToInt32(b->y);
    if (first >= g_RasterClipYEnd || last <= g_RasterClipTop) {
        p_Edge.dxdy = RASTER_NO_ROWS;
        return 0;
    }
    first = std::max(first, g_RasterClipTop);
    last = std::min(last, g_RasterClipYEnd);
    p_Edge.yStart = first;
    p_Edge.yEnd = last;
    const float k = 1.0f / (b->y - a->y);
    const float d = static_cast<float>(first + 1) - a->y;
    p_Edge.dxdy = (b->x - a->x) * k;
    p_Edge.x = a->x + p_Edge.dxdy * d;
    if (!p_XOnly) {
        p_Edge.dzdy = (b->w - a->w) * k;
        p_Edge.z = a->w + p_Edge.dzdy * d;
        p_Edge.dudy = (b->u - a->u) * k;
        p_Edge.u = a->u + p_Edge.dudy * d;
        p_Edge.dvdy = (b->v - a->v) * k;
        p_Edge.v = a->v + p_Edge.dvdy * d;
    }
    return last;
}

void WarpSetupC() {
    RasterVertex* vertices = g_RasterVertices;
    const int count = std::min(RasterVertexBuffer_Count(), RASTER_MAX_VERTICES);
    if (count < 3) return;
    Prepare(vertices[0]);
    Prepare(vertices[1]);
    for (int i = 2; i < count; ++i) {
        Prepare(vertices[i]);
        DrawTriangle(&vertices[0], &vertices[i - 1], &vertices[i]);
    }
}

void WarpEdgeC() {
    RasterEdgeRecord& left = *g_RasterEdgeLeft;
    RasterEdgeRecord& right = *g_RasterEdgeRight;
    g_RasterSpanEdge = &left;
    g_RasterDestRow = g_RasterDestPixels + static_cast<std::ptrdiff_t>(left.yStart) * g_RasterDestPitch;
    // The difference of the two edges' steps gives the x-gradient whatever their starting points.
    const float c = 1.0f / (right.dxdy - left.dxdy);
    g_RasterDzDx = c * (right.dzdy - left.dzdy);
    g_RasterDuDx = c * (right.dudy - left.dudy);
    g_RasterDvDx = c * (right.dvdy - left.dvdy);
    g_RasterDzDx32 = g_RasterDzDx * 32.0f;
    g_RasterDuDx32 = g_RasterDuDx * 32.0f;
    g_RasterDvDx32 = g_RasterDvDx * 32.0f;
    std::int32_t row = WalkRows(left.yStart, std::min(left.yEnd, right.yEnd), left, right);
    if (g_RasterEdgeLeft2 != nullptr && row < g_RasterEdgeLeft2->yEnd) {
        g_RasterSpanEdge = g_RasterEdgeLeft2;
        WalkRows(row, g_RasterEdgeLeft2->yEnd, *g_RasterEdgeLeft2, *g_RasterEdgeRight2);
    }
}

// Nearest spans: the run's indices first, then its texels read through typed pointers into the
// face and the row.
template <typename Texel> inline void NearestRun(const SpanTarget& p_T) {
    const auto* texels = reinterpret_cast<const Texel*>(p_T.texels);
    auto* row = reinterpret_cast<Texel*>(p_T.row);
    WithRows(p_T, [=, &p_T](auto p_Rows) {
        const NearRows near(p_T.texels, p_T.pitch, sizeof(Texel));
        Walk([=](std::int32_t x, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, auto n) {
            RunIndices run;
            run.Compute(p_Rows, u, v, du, dv, n);
            near(run.index[0], run.index[n - 1]);
            Texel* out = row + x;
            EachPixel(n, [&](std::int32_t i) { out[i] = texels[run.index[i]]; });
        });
    });
}

// Bilinear spans of 16-bit texels: each pixel blended from its quad.
inline void Bilinear16Run(const SpanTarget& p_T) {
    const Blend16 blend;
    const auto* texels = reinterpret_cast<const std::uint16_t*>(p_T.texels);
    auto* row = reinterpret_cast<std::uint16_t*>(p_T.row);
    WithRows(p_T, [=, &p_T](auto p_Rows) {
        const NearRows near(p_T.texels, p_T.pitch, 2);
        Walk([=, &p_T](std::int32_t x, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv,
                       auto n) {
            RunQuads run;
            run.Compute(p_T, p_Rows, u, v, du, dv, n);
            near(run.a[0], run.a[n - 1]);
            std::uint16_t* out = row + x;
            for (std::int32_t i = 0; i < n; ++i)
                out[i] = blend(texels[run.a[i]], texels[run.b[i]], texels[run.c[i]], texels[run.d[i]],
                               run.fu[i], run.fv[i]);
        });
    });
}

// Bilinear spans of 32-bit texels: p_Write(x, blended run, count) writes the run's pixels.
template <typename Writer> inline void Bilinear32Run(const SpanTarget& p_T, Writer p_Write) {
    WithRows(p_T, [=, &p_T](auto p_Rows) {
        const NearRows near(p_T.texels, p_T.pitch, 4);
        Walk([=, &p_T](std::int32_t x, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv,
                       auto n) {
            RunTexels32 texels;
            texels.Blend(p_T, p_Rows, u, v, du, dv, n, near);
            p_Write(x, texels.out, n);
        });
    });
}

void WarpSpan16C() {
    NearestRun<std::uint16_t>(SpanTarget{});
}

void WarpSpan32C() {
    NearestRun<std::uint32_t>(SpanTarget{});
}

void WarpSpan24C() {
    const SpanTarget t;
    WithRows(t, [&t](auto p_Rows) {
        const NearRows near(t.texels, t.pitch, 4);
        Walk([&t, p_Rows, near](std::int32_t x, std::int32_t u, std::int32_t v, std::int32_t du,
                                std::int32_t dv, auto n) {
            RunIndices run;
            run.Compute(p_Rows, u, v, du, dv, n);
            near(run.index[0], run.index[n - 1]);
            EachPixel(n, [&](std::int32_t i) { t.Write24(x + i, t.Read<std::uint32_t>(run.index[i])); });
        });
    });
}

void WarpSpan16BFC() {
    Bilinear16Run(SpanTarget{});
}

// The blend's top byte is the texels' unused one: the 32-bit pixel has 0 there.
void WarpSpan32BFC() {
    const SpanTarget t;
    auto* row = reinterpret_cast<std::uint32_t*>(t.row);
    Bilinear32Run(t, [row](std::int32_t x, const std::uint32_t* p_Blended, auto n) {
        std::uint32_t* out = row + x;
        for (std::int32_t i = 0; i < n; ++i)
            out[i] = p_Blended[i] & 0x00FFFFFF;
    });
}

void WarpSpan24BFC() {
    const SpanTarget t;
    Bilinear32Run(t, [&t](std::int32_t x, const std::uint32_t* p_Blended, auto n) {
        EachPixel(n, [&](std::int32_t i) { t.Write24(x + i, p_Blended[i]); });
    });
}
