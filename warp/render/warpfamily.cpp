// The Pentium II warp family and the MMX 16-bit span. Every span runs (n - 1) / 32 blocks of 32
// pixels and a tail of 1 to 32 whose end point is taken at its last pixel; the exact points are
// one division each, in double, and everything per pixel is 16-bit word arithmetic.
#include "warp/render/warpfamily.h"

#include "framework/fpconvert.h"
#include "raster/family_state.h"
#include "raster/span_state.h"
#include "warp/render/warpcontext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

RasterStateBlock& S = g_RasterStateBlock;

void Prepare(RasterVertex& p_Vertex) {
    p_Vertex.x += 0.5f;
    p_Vertex.y += 0.5f;
    p_Vertex.u = p_Vertex.u * g_RasterTexScaleU * p_Vertex.w;
    p_Vertex.v = p_Vertex.v * g_RasterTexScaleV * p_Vertex.w;
}

// Fills the edge from a (upper) to b, clipped on their truncated rows; no rows when both lie on
// one row or outside the clip rectangle.
void EdgeSetup(const RasterVertex& p_A, const RasterVertex& p_B, RasterFamilyEdge& p_Edge, bool p_XOnly) {
    std::int32_t first = TruncateToInt32(p_A.y);
    std::int32_t last = TruncateToInt32(p_B.y);
    if (first == last || first >= g_RasterClipYEnd || last <= g_RasterClipTop) {
        p_Edge.yStart = p_Edge.yEnd = 0;
        return;
    }
    first = std::max(first, g_RasterClipTop);
    last = std::min(last, g_RasterClipYEnd);
    p_Edge.yStart = first;
    p_Edge.yEnd = last;
    const float kx = 1.0f / (p_B.y - p_A.y);
    const float dx = static_cast<float>(first + 1) - p_A.y;
    p_Edge.dxdy = (p_B.x - p_A.x) * kx;
    p_Edge.x = p_A.x + p_Edge.dxdy * dx;
    const double k = 1.0 / (static_cast<double>(p_B.y) - p_A.y);
    const double d = static_cast<double>(first + 1) - p_A.y;
    if (!p_XOnly) {
        p_Edge.dwdy = (static_cast<double>(p_B.w) - p_A.w) * k;
        p_Edge.w = p_A.w + p_Edge.dwdy * d;
        p_Edge.duwdy = (static_cast<double>(p_B.u) - p_A.u) * k;
        p_Edge.uw = p_A.u + p_Edge.duwdy * d;
        p_Edge.dvwdy = (static_cast<double>(p_B.v) - p_A.v) * k;
        p_Edge.vw = p_A.v + p_Edge.dvwdy * d;
    }
}

// Orders the corners by row (ties: the left one first on a flat top, the right one first on a
// flat bottom) and pairs the edges: the long edge from top to bottom against the upper and lower
// edges through the middle corner.
void DrawTriangle(const RasterVertex* p_A, const RasterVertex* p_B, const RasterVertex* p_C) {
    const RasterVertex* top = p_A;
    const RasterVertex* middle = p_B;
    const RasterVertex* bottom = p_C;
    if (middle->y < top->y) std::swap(top, middle);
    if (bottom->y < middle->y) std::swap(middle, bottom);
    if (middle->y < top->y) std::swap(top, middle);
    if (top->y == middle->y && middle->x < top->x) std::swap(top, middle);
    if (middle->y == bottom->y && bottom->x > middle->x) std::swap(middle, bottom);
    const std::int32_t topRow = TruncateToInt32(top->y);
    const std::int32_t bottomRow = TruncateToInt32(bottom->y);
    if (topRow >= g_RasterClipYEnd || bottomRow <= g_RasterClipTop) return;

    EdgeSetup(*top, *bottom, S.longEdge, false);
    if (!S.longEdge.HasRows()) return;
    EdgeSetup(*top, *middle, S.upperEdge, false);
    if (!S.upperEdge.HasRows()) {
        EdgeSetup(*middle, *bottom, S.lowerEdge, false);
        const bool longLeft = S.longEdge.x < S.lowerEdge.x;
        S.left = longLeft ? &S.longEdge : &S.lowerEdge;
        S.right = longLeft ? &S.lowerEdge : &S.longEdge;
        S.left2 = S.right2 = nullptr;
    } else {
        const bool longLeft = S.longEdge.dxdy < S.upperEdge.dxdy;
        S.left = longLeft ? &S.longEdge : &S.upperEdge;
        S.right = longLeft ? &S.upperEdge : &S.longEdge;
        const bool xOnly = top->x < middle->x && bottom->x < middle->x;
        EdgeSetup(*middle, *bottom, S.lowerEdge, xOnly);
        if (!S.lowerEdge.HasRows()) {
            S.left2 = S.right2 = nullptr;
        } else if (S.left->yEnd > S.right->yEnd) {
            S.left2 = S.left;
            S.right2 = &S.lowerEdge;
        } else {
            S.left2 = &S.lowerEdge;
            S.right2 = S.right;
        }
    }
    if (g_RasterEdge != nullptr) g_RasterEdge();
}

std::int32_t WalkRows(std::int32_t p_Row, std::int32_t p_End, RasterFamilyEdge& p_Left,
                      RasterFamilyEdge& p_Right) {
    const std::int32_t clipLeft = g_RasterClipLeft;
    const std::int32_t clipEnd = g_RasterClipXEnd;
    for (; p_Row < p_End; ++p_Row) {
        // std::max and std::min on integers compile to conditional moves.
        S.first = std::max(clipLeft, TruncateToInt32(p_Left.x));
        S.end = std::min(TruncateToInt32(p_Right.x), clipEnd);
        if (S.first < S.end && g_RasterSpan != nullptr) g_RasterSpan();
        S.row += g_RasterDestPitch;
        p_Right.x += p_Right.dxdy;
        p_Left.x += p_Left.dxdy;
        p_Left.w += p_Left.dwdy;
        p_Left.uw += p_Left.duwdy;
        p_Left.vw += p_Left.dvwdy;
    }
    return p_Row;
}

// ---- MMX-type spans -------------------------------------------------------------------------

// A coordinate doubled into 32 bits: its high word is the coordinate with 6 fraction bits. Exact
// points are kept inside the face; inside the polygon they lie at least a texel inside, so the
// clamp only stops a degenerate polygon from reading outside it. The low bound leaves room for
// the linear steps, which round down.
inline std::uint32_t Doubled(double p_Numerator, double p_W, std::uint32_t p_MaxWord) {
    double q = p_Numerator / p_W;
    if (!(q > 0.0)) q = 0.0;
    q = std::min(q, 2147483647.0);
    const auto doubled = static_cast<std::uint32_t>(static_cast<std::int64_t>(q) * 2);
    return std::clamp(doubled, 32u << 16, p_MaxWord << 16 | 0xFFFF);
}

// The block step: ((2 end - 2 start) >> 5), high word kept.
inline std::uint16_t BlockStep(std::uint32_t p_Start, std::uint32_t p_End) {
    const std::int64_t d = static_cast<std::int64_t>(p_End) - p_Start;
    return static_cast<std::uint16_t>((d >> 5) >> 16);
}

// The tail step: (2 end - 2 start) / (r - 1) from the table, truncated, high word kept.
inline std::uint16_t TailStep(std::uint32_t p_Start, std::uint32_t p_End, std::int32_t p_R) {
    const double d = static_cast<double>(static_cast<std::int64_t>(p_End) - p_Start);
    const auto step = static_cast<std::int64_t>(d * static_cast<double>(g_RasterTailReciprocal[p_R - 1]));
    return static_cast<std::uint16_t>(step >> 16);
}

// The face and row of the current span, read once.
struct Target {
    const std::uint8_t* texels = g_RasterTexPixels;
    std::int32_t pitch = static_cast<std::int32_t>(g_WarpTexIndexPair[0] >> 16);
    unsigned shift = static_cast<unsigned>(g_WarpCoordShift);
    std::int32_t lastRow = g_WarpLastRowIndex;
    std::int32_t lastColumn = ((g_WarpMaxU + 1) >> 8) - 1;
    std::uint8_t* row = S.row;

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

// Walks the span: every exact end point first into the block buffer, then each run of pixels as
// pairs, an odd last pixel alone. p_Pixel(x, u, v) draws one pixel.
template <typename Pixel> inline void MmxWalk(Pixel p_Pixel) {
    const RasterFamilyEdge& edge = *S.edge;
    const std::int32_t first = S.first;
    const std::int32_t n = S.end - first;
    const std::uint32_t maxU = static_cast<std::uint32_t>((g_WarpMaxU + 1) >> 2) - 1;
    const std::uint32_t maxV = static_cast<std::uint32_t>((g_WarpMaxV + 1) >> 2) - 1;
    const double d = static_cast<double>(first + 1) - edge.x;
    const double uw = edge.uw + d * S.duwdx;
    const double vw = edge.vw + d * S.dvwdx;
    const double w = edge.w + d * S.dwdx;
    const std::int32_t blocks = (n - 1) / 32;
    const std::int32_t r = n - 32 * blocks;
    std::uint32_t* ends = S.blockEnds.data();
    for (std::int32_t b = 0; b <= blocks; ++b) {
        const double offset = b < blocks ? 32.0 * (b + 1) : 32.0 * blocks + (r - 1);
        const double wEnd = w + offset * S.dwdx;
        ends[2 * b] = Doubled(uw + offset * S.duwdx, wEnd, maxU);
        ends[2 * b + 1] = Doubled(vw + offset * S.dvwdx, wEnd, maxV);
    }
    std::uint32_t u = Doubled(uw, w, maxU);
    std::uint32_t v = Doubled(vw, w, maxV);
    std::int32_t x = first;
    for (std::int32_t b = 0; b <= blocks; ++b) {
        const std::uint32_t uEnd = ends[2 * b];
        const std::uint32_t vEnd = ends[2 * b + 1];
        const std::int32_t count = b < blocks ? 32 : r;
        if (b < blocks) {
            S.stepU = BlockStep(u, uEnd);
            S.stepV = BlockStep(v, vEnd);
        } else {
            S.stepU = count > 1 ? TailStep(u, uEnd, count) : 0;
            S.stepV = count > 1 ? TailStep(v, vEnd, count) : 0;
        }
        auto wu = static_cast<std::uint16_t>(u >> 16);
        auto wv = static_cast<std::uint16_t>(v >> 16);
        const std::uint16_t su = S.stepU, sv = S.stepV;
        std::int32_t i = 0;
        for (; i + 1 < count; i += 2, x += 2) {
            const auto u2 = static_cast<std::uint16_t>(wu + su);
            const auto v2 = static_cast<std::uint16_t>(wv + sv);
            p_Pixel(x, wu, wv);
            p_Pixel(x + 1, u2, v2);
            wu = static_cast<std::uint16_t>(u2 + su);
            wv = static_cast<std::uint16_t>(v2 + sv);
        }
        if (i < count) p_Pixel(x++, wu, wv);
        u = uEnd;
        v = vEnd;
    }
}

inline void Write24(std::uint8_t* p_Row, std::int32_t p_X, std::uint32_t p_Value) {
    std::uint8_t* out = p_Row + static_cast<std::ptrdiff_t>(p_X) * 3;
    out[0] = static_cast<std::uint8_t>(p_Value);
    out[1] = static_cast<std::uint8_t>(p_Value >> 8);
    out[2] = static_cast<std::uint8_t>(p_Value >> 16);
}

// The four texels around a sample with weights over 64 (sum 4096), with the last-row and
// last-column rules: at the face's edge the missing neighbours are the sampled row's or column's
// own.
template <typename Texel> struct Quad {
    Texel a, b, c, d;
    std::uint32_t wa, wb, wc, wd;

    Quad(const Target& p_T, std::uint16_t p_U, std::uint16_t p_V) {
        const std::int32_t i = p_T.Index(p_U, p_V);
        const bool lastColumn = (p_U >> 6) >= p_T.lastColumn;
        a = p_T.Read<Texel>(i);
        b = lastColumn ? a : p_T.Read<Texel>(i + 1);
        if (i >= p_T.lastRow) {
            c = a;
            d = b;
        } else {
            c = p_T.Read<Texel>(i + p_T.pitch);
            d = lastColumn ? c : p_T.Read<Texel>(i + p_T.pitch + 1);
        }
        const std::uint32_t fu = p_U & 63u, fv = p_V & 63u;
        wa = (64 - fu) * (64 - fv);
        wb = fu * (64 - fv);
        wc = (64 - fu) * fv;
        wd = fu * fv;
    }
    std::uint32_t Blend(std::uint32_t p_Mask, unsigned p_Shift = 0) const {
        return (wa * ((a >> p_Shift) & p_Mask) + wb * ((b >> p_Shift) & p_Mask) +
                wc * ((c >> p_Shift) & p_Mask) + wd * ((d >> p_Shift) & p_Mask)) >>
               12;
    }
};

inline std::uint32_t Blend32(const Target& p_T, std::uint16_t p_U, std::uint16_t p_V) {
    const Quad<std::uint32_t> q(p_T, p_U, p_V);
    return q.Blend(0xFF) | q.Blend(0xFF, 8) << 8 | q.Blend(0xFF, 16) << 16;
}

template <typename Texel> void NearestSpan() {
    const Target t;
    auto* row = reinterpret_cast<Texel*>(t.row);
    MmxWalk([&](std::int32_t x, std::uint16_t u, std::uint16_t v) { row[x] = t.Read<Texel>(t.Index(u, v)); });
}

} // namespace

void WarpSetupPII() {
    RasterVertex* vertices = g_RasterVertices;
    const int count = std::min(RasterVertexBuffer_Count(), RASTER_MAX_VERTICES);
    if (count < 3) return;
    RasterStateBlock_SizeForClip(g_RasterClipXEnd - g_RasterClipLeft);
    Prepare(vertices[0]);
    Prepare(vertices[1]);
    for (int i = 2; i < count; ++i) {
        Prepare(vertices[i]);
        DrawTriangle(&vertices[0], &vertices[i - 1], &vertices[i]);
    }
}

void WarpEdgePII() {
    RasterFamilyEdge& left = *S.left;
    RasterFamilyEdge& right = *S.right;
    S.edge = &left;
    S.row = g_RasterDestPixels + static_cast<std::ptrdiff_t>(left.yStart) * g_RasterDestPitch;
    const double c = 1.0 / (static_cast<double>(right.dxdy) - left.dxdy);
    S.dwdx = c * (right.dwdy - left.dwdy);
    S.duwdx = c * (right.duwdy - left.duwdy);
    S.dvwdx = c * (right.dvwdy - left.dvwdy);
    g_RasterDzDx = static_cast<float>(S.dwdx);
    g_RasterDuDx = static_cast<float>(S.duwdx);
    g_RasterDvDx = static_cast<float>(S.dvwdx);
    g_RasterDzDx32 = g_RasterDzDx * 32.0f;
    g_RasterDuDx32 = g_RasterDuDx * 32.0f;
    g_RasterDvDx32 = g_RasterDvDx * 32.0f;
    const std::int32_t row = WalkRows(left.yStart, std::min(left.yEnd, right.yEnd), left, right);
    if (S.left2 != nullptr && row < S.left2->yEnd) {
        S.edge = S.left2;
        WalkRows(row, S.left2->yEnd, *S.left2, *S.right2);
    }
}

void WarpSpan16MMX() {
    NearestSpan<std::uint16_t>();
}

void WarpSpan32PII() {
    NearestSpan<std::uint32_t>();
}

void WarpSpan24PII() {
    const Target t;
    MmxWalk([&](std::int32_t x, std::uint16_t u, std::uint16_t v) {
        Write24(t.row, x, t.Read<std::uint32_t>(t.Index(u, v)));
    });
}

void WarpSpan16BFPII() {
    const Target t;
    auto* row = reinterpret_cast<std::uint16_t*>(t.row);
    const std::uint32_t blueMask = g_WarpChannelMasks[0] & 0xFFFF;
    const std::uint32_t greenMask = g_WarpChannelMasks[1] & 0xFFFF;
    const auto redShift = static_cast<unsigned>(g_WarpRedShift);
    const std::uint32_t redMask = 0xFFFFu >> redShift;
    MmxWalk([&](std::int32_t x, std::uint16_t u, std::uint16_t v) {
        const Quad<std::uint16_t> q(t, u, v);
        const std::uint32_t blue = q.Blend(blueMask) & blueMask;
        const std::uint32_t green = q.Blend(greenMask) & greenMask;
        const std::uint32_t red = q.Blend(redMask, redShift);
        row[x] = static_cast<std::uint16_t>(red << redShift | green | blue);
    });
}

void WarpSpan32BFPII() {
    const Target t;
    auto* row = reinterpret_cast<std::uint32_t*>(t.row);
    MmxWalk([&](std::int32_t x, std::uint16_t u, std::uint16_t v) { row[x] = Blend32(t, u, v); });
}

void WarpSpan24BFPII() {
    const Target t;
    MmxWalk([&](std::int32_t x, std::uint16_t u, std::uint16_t v) { Write24(t.row, x, Blend32(t, u, v)); });
}
