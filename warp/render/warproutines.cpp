// The plain warp triple. Coordinates on a face are texels with 8 fraction bits: one exact
// perspective division every 32 pixels, linear steps in between, all per-pixel work in integers.
#include "warp/render/warproutines.h"

#include "framework/fpconvert.h"
#include "raster/span_state.h"
#include "warp/render/warpcontext.h"

#include <algorithm>
#include <cstring>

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
    return std::clamp(TruncateToInt32(p_Numerator / p_W), -(1 << 28), 1 << 28);
}

// Keeps a run's samples inside the face: its first one clamped, and its step shortened when its
// last one would leave the face. Only a sample that would lie outside the face changes: one of a
// degenerate polygon, or of a remainder bent far from its straight line at a grazing angle.
inline void KeepInside(std::int32_t& p_Start, std::int32_t& p_Step, std::int32_t p_Count,
                       std::int32_t p_Max) {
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
// dv after each.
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
        p_Run(x, u, v, du, dv, 32);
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

// A run drawn pixel by pixel through p_Write(x, u, v).
template <typename Writer> inline void WalkPixels(Writer p_Write) {
    Walk([p_Write](std::int32_t x, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv,
                   std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i, ++x, u += du, v += dv)
            p_Write(x, u, v);
    });
}

// The face and the destination row of the current span, read once: the pixel loops store through
// byte pointers, which the compiler must otherwise assume may change any shared variable.
struct SpanTarget {
    const std::uint8_t* texels = g_RasterTexPixels;
    std::int32_t pitch = g_RasterTexPitch;
    std::int32_t lastRow = g_WarpLastRowIndex;
    std::int32_t lastColumn = g_WarpMaxU >> 8;
    std::uint8_t* row = g_RasterDestRow;

    std::int32_t Index(std::int32_t p_U, std::int32_t p_V) const { return (p_V >> 8) * pitch + (p_U >> 8); }
    template <typename Texel> Texel Read(std::int32_t p_Index) const {
        Texel texel;
        std::memcpy(&texel, texels + static_cast<std::ptrdiff_t>(p_Index) * sizeof(Texel), sizeof texel);
        return texel;
    }
    template <typename Pixel> void Write(std::int32_t p_X, Pixel p_Value) const {
        std::memcpy(row + static_cast<std::ptrdiff_t>(p_X) * sizeof(Pixel), &p_Value, sizeof p_Value);
    }
    void Write24(std::int32_t p_X, std::uint32_t p_Value) const {
        std::uint8_t* out = row + static_cast<std::ptrdiff_t>(p_X) * 3;
        out[0] = static_cast<std::uint8_t>(p_Value);
        out[1] = static_cast<std::uint8_t>(p_Value >> 8);
        out[2] = static_cast<std::uint8_t>(p_Value >> 16);
    }
};

// The four texels around a sample and their weights (summing to 65536), with the last-row and
// last-column rules: at the face's edge the missing neighbours are the sampled row's or
// column's own.
template <typename Texel> struct Quad {
    Texel a, b, c, d;
    std::uint32_t wa, wb, wc, wd;
};

template <typename Texel>
inline Quad<Texel> Gather(const SpanTarget& p_T, std::int32_t p_U, std::int32_t p_V) {
    const std::int32_t i = p_T.Index(p_U, p_V);
    const bool lastColumn = (p_U >> 8) >= p_T.lastColumn;
    Quad<Texel> q;
    q.a = p_T.Read<Texel>(i);
    q.b = lastColumn ? q.a : p_T.Read<Texel>(i + 1);
    if (i >= p_T.lastRow) {
        q.c = q.a;
        q.d = q.b;
    } else {
        q.c = p_T.Read<Texel>(i + p_T.pitch);
        q.d = lastColumn ? q.c : p_T.Read<Texel>(i + p_T.pitch + 1);
    }
    const std::uint32_t fu = static_cast<std::uint32_t>(p_U) & 255;
    const std::uint32_t fv = static_cast<std::uint32_t>(p_V) & 255;
    q.wa = (256 - fu) * (256 - fv);
    q.wb = fu * (256 - fv);
    q.wc = (256 - fu) * fv;
    q.wd = fu * fv;
    return q;
}

template <typename Texel> inline std::uint32_t Blend(const Quad<Texel>& p_Q, std::uint32_t p_Mask) {
    return (p_Q.wa * (p_Q.a & p_Mask) + p_Q.wb * (p_Q.b & p_Mask) + p_Q.wc * (p_Q.c & p_Mask) +
            p_Q.wd * (p_Q.d & p_Mask)) >>
           16;
}

// Blue and red travel in the two 32-bit halves of one 64-bit word (each weighted sum stays below
// 2^24), green alone: the same truncated per-channel results in fewer multiplies.
inline std::uint32_t Blend32(const SpanTarget& p_T, std::int32_t p_U, std::int32_t p_V) {
    const Quad<std::uint32_t> q = Gather<std::uint32_t>(p_T, p_U, p_V);
    auto spread = [](std::uint32_t p_Texel) {
        return static_cast<std::uint64_t>(p_Texel & 0xFF) | static_cast<std::uint64_t>(p_Texel & 0xFF0000)
                                                                << 16;
    };
    const std::uint64_t redBlue =
        spread(q.a) * q.wa + spread(q.b) * q.wb + spread(q.c) * q.wc + spread(q.d) * q.wd;
    const std::uint32_t green = ((q.a >> 8 & 0xFF) * q.wa + (q.b >> 8 & 0xFF) * q.wb +
                                 (q.c >> 8 & 0xFF) * q.wc + (q.d >> 8 & 0xFF) * q.wd) >>
                                16;
    const auto blue = static_cast<std::uint32_t>(redBlue >> 16) & 0xFF;
    const auto red = static_cast<std::uint32_t>(redBlue >> 48) & 0xFF;
    return red << 16 | green << 8 | blue;
}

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

// Nearest spans: the run's texels are read through typed pointers into the face and the row.
template <typename Texel> inline void NearestRun(const SpanTarget& p_T) {
    const auto* texels = reinterpret_cast<const Texel*>(p_T.texels);
    auto* row = reinterpret_cast<Texel*>(p_T.row);
    const std::int32_t pitch = p_T.pitch;
    Walk([=](std::int32_t x, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv,
             std::int32_t n) {
        Texel* out = row + x;
        for (std::int32_t i = 0; i < n; ++i, u += du, v += dv)
            out[i] = texels[(v >> 8) * pitch + (u >> 8)];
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
    WalkPixels([t](std::int32_t x, std::int32_t u, std::int32_t v) {
        t.Write24(x, t.Read<std::uint32_t>(t.Index(u, v)));
    });
}

void WarpSpan16BFC() {
    const SpanTarget t;
    const std::uint32_t blueMask = g_WarpChannelMasks[0] & 0xFFFF;
    const std::uint32_t greenMask = g_WarpChannelMasks[1] & 0xFFFF;
    const auto redShift = static_cast<unsigned>(g_WarpRedShift);
    WalkPixels([t, blueMask, greenMask, redShift](std::int32_t x, std::int32_t u, std::int32_t v) {
        const Quad<std::uint16_t> q = Gather<std::uint16_t>(t, u, v);
        const std::uint32_t blue = Blend(q, blueMask) & blueMask;
        const std::uint32_t green = Blend(q, greenMask) & greenMask;
        const std::uint32_t red = (q.wa * (q.a >> redShift) + q.wb * (q.b >> redShift) +
                                   q.wc * (q.c >> redShift) + q.wd * (q.d >> redShift)) >>
                                  16;
        t.Write<std::uint16_t>(x, static_cast<std::uint16_t>(red << redShift | green | blue));
    });
}

void WarpSpan32BFC() {
    const SpanTarget t;
    WalkPixels(
        [t](std::int32_t x, std::int32_t u, std::int32_t v) { t.Write<std::uint32_t>(x, Blend32(t, u, v)); });
}

void WarpSpan24BFC() {
    const SpanTarget t;
    WalkPixels([t](std::int32_t x, std::int32_t u, std::int32_t v) { t.Write24(x, Blend32(t, u, v)); });
}
