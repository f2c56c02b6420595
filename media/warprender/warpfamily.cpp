// The processor-specific warp families. Every span runs (n - 1) / 32 blocks of 32 pixels and a
// tail of 1 to 32 whose end point is taken at its last pixel and stepped by the table's 1/(r - 1).
// The Pentium and Pentium II families take each exact point from one division in double; the
// K6-3D family multiplies by a reciprocal estimate in float.
#include "media/warprender/warpfamily.h"

#include "framework/fpconvert.h"
#include "raster/family_state.h"
#include "raster/reciprocal_estimate.h"
#include "raster/span_state.h"
#include "media/warprender/warpcontext.h"
#include "media/warprender/warpwalk.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

using namespace warpwalk;

void Prepare(RasterVertex& p_Vertex) {
    p_Vertex.x += 0.5f;
    p_Vertex.y += 0.5f;
    p_Vertex.u = p_Vertex.u * g_RasterTexScaleU * p_Vertex.w;
    p_Vertex.v = p_Vertex.v * g_RasterTexScaleV * p_Vertex.w;
}

// 1 / x as the family computes it: a division at 53-bit precision, or the unrefined estimate.
inline double Reciprocal(double p_X) {
    return 1.0 / p_X;
}
inline float Reciprocal(float p_X) {
    return ReciprocalEstimate14(p_X);
}

// Fills the edge from a (upper) to b, clipped on their truncated rows; no rows when both lie on
// one row or outside the clip rectangle.
template <typename Real>
void EdgeSetup(const RasterVertex& p_A, const RasterVertex& p_B, RasterFamilyEdgeOf<Real>& p_Edge,
               bool p_XOnly) {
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
    const Real k = Reciprocal(static_cast<Real>(p_B.y) - static_cast<Real>(p_A.y));
    const Real d = static_cast<Real>(first + 1) - static_cast<Real>(p_A.y);
    if constexpr (std::is_same_v<Real, float>) {
        p_Edge.dxdy = (p_B.x - p_A.x) * k;
    } else {
        // x walks exactly as the plain edge's, so that these families fill the same pixels.
        p_Edge.dxdy = (p_B.x - p_A.x) * (1.0f / (p_B.y - p_A.y));
    }
    p_Edge.x = p_A.x + p_Edge.dxdy * static_cast<float>(d);
    if (!p_XOnly) {
        p_Edge.dwdy = (static_cast<Real>(p_B.w) - static_cast<Real>(p_A.w)) * k;
        p_Edge.w = static_cast<Real>(p_A.w) + p_Edge.dwdy * d;
        p_Edge.duwdy = (static_cast<Real>(p_B.u) - static_cast<Real>(p_A.u)) * k;
        p_Edge.uw = static_cast<Real>(p_A.u) + p_Edge.duwdy * d;
        p_Edge.dvwdy = (static_cast<Real>(p_B.v) - static_cast<Real>(p_A.v)) * k;
        p_Edge.vw = static_cast<Real>(p_A.v) + p_Edge.dvwdy * d;
    }
}

// Orders the corners by row (ties: the left one first on a flat top, the right one first on a
// flat bottom), drops a triangle wholly above or below the clip rows, and pairs the edges: the
// long edge from top to bottom against the upper and lower edges through the middle corner.
template <typename Real>
void DrawTriangle(RasterFamilyTriangle<Real>& p_T, const RasterVertex* p_A, const RasterVertex* p_B,
                  const RasterVertex* p_C) {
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

    EdgeSetup(*top, *bottom, p_T.longEdge, false);
    if (!p_T.longEdge.HasRows()) return;
    EdgeSetup(*top, *middle, p_T.upperEdge, false);
    if (!p_T.upperEdge.HasRows()) {
        EdgeSetup(*middle, *bottom, p_T.lowerEdge, false);
        const bool longLeft = p_T.longEdge.x < p_T.lowerEdge.x;
        p_T.left = longLeft ? &p_T.longEdge : &p_T.lowerEdge;
        p_T.right = longLeft ? &p_T.lowerEdge : &p_T.longEdge;
        p_T.left2 = p_T.right2 = nullptr;
    } else {
        const bool longLeft = p_T.longEdge.dxdy < p_T.upperEdge.dxdy;
        p_T.left = longLeft ? &p_T.longEdge : &p_T.upperEdge;
        p_T.right = longLeft ? &p_T.upperEdge : &p_T.longEdge;
        const bool xOnly = top->x < middle->x && bottom->x < middle->x;
        EdgeSetup(*middle, *bottom, p_T.lowerEdge, xOnly);
        if (!p_T.lowerEdge.HasRows()) {
            p_T.left2 = p_T.right2 = nullptr;
        } else if (p_T.left->yEnd > p_T.right->yEnd) {
            p_T.left2 = p_T.left;
            p_T.right2 = &p_T.lowerEdge;
        } else {
            p_T.left2 = &p_T.lowerEdge;
            p_T.right2 = p_T.right;
        }
    }
    if (g_RasterEdge != nullptr) g_RasterEdge();
}

template <typename Real> void SetupFan(RasterFamilyTriangle<Real>& p_T) {
    RasterVertex* vertices = g_RasterVertices;
    const int count = std::min(RasterVertexBuffer_Count(), RASTER_MAX_VERTICES);
    if (count < 3) return;
    RasterStateBlock_SizeForClip(g_RasterClipXEnd - g_RasterClipLeft);
    Prepare(vertices[0]);
    Prepare(vertices[1]);
    for (int i = 2; i < count; ++i) {
        Prepare(vertices[i]);
        DrawTriangle(p_T, &vertices[0], &vertices[i - 1], &vertices[i]);
    }
}

// How a row's first and end pixels are clamped to the clip columns.
enum class Clamp {
    Branches,   // compares and jumps
    BranchFree, // conditional moves
    PackedMin,  // one minimum of (right x, -left x) against the clip pair
};

template <Clamp C, typename Real>
std::int32_t WalkRows(RasterFamilyTriangle<Real>& p_T, std::int32_t p_Row, std::int32_t p_End,
                      RasterFamilyEdgeOf<Real>& p_Left, RasterFamilyEdgeOf<Real>& p_Right) {
    const std::int32_t clipLeft = g_RasterClipLeft;
    const std::int32_t clipEnd = g_RasterClipXEnd;
    const float clipPair[2] = {g_RasterClipXPair[0], g_RasterClipXPair[1]};
    p_T.edge = &p_Left;
    for (; p_Row < p_End; ++p_Row) {
        if constexpr (C == Clamp::Branches) {
            S.first = TruncateToInt32(p_Left.x);
            if (S.first < clipLeft) S.first = clipLeft;
            S.end = TruncateToInt32(p_Right.x);
            if (S.end > clipEnd) S.end = clipEnd;
        } else if constexpr (C == Clamp::BranchFree) {
            // std::max and std::min on integers compile to conditional moves.
            S.first = std::max(clipLeft, TruncateToInt32(p_Left.x));
            S.end = std::min(TruncateToInt32(p_Right.x), clipEnd);
        } else {
            const float right = std::min(p_Right.x, clipPair[0]);
            const float negLeft = std::min(-p_Left.x, clipPair[1]);
            S.first = TruncateToInt32(-negLeft);
            S.end = TruncateToInt32(right);
        }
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

// Draws the rows of the triangle the set-up left: the x-gradients from the difference of the two
// upper edges' steps (which holds whatever their starting points), then the upper part and the
// lower part.
template <Clamp C, typename Real> void EdgeWalk(RasterFamilyTriangle<Real>& p_T) {
    auto& left = *p_T.left;
    auto& right = *p_T.right;
    S.row = g_RasterDestPixels + static_cast<std::ptrdiff_t>(left.yStart) * g_RasterDestPitch;
    const Real c = Reciprocal(static_cast<Real>(right.dxdy) - static_cast<Real>(left.dxdy));
    p_T.dwdx = c * (right.dwdy - left.dwdy);
    p_T.duwdx = c * (right.duwdy - left.duwdy);
    p_T.dvwdx = c * (right.dvwdy - left.dvwdy);
    g_RasterDzDx = static_cast<float>(p_T.dwdx);
    g_RasterDuDx = static_cast<float>(p_T.duwdx);
    g_RasterDvDx = static_cast<float>(p_T.dvwdx);
    g_RasterDzDx32 = g_RasterDzDx * 32.0f;
    g_RasterDuDx32 = g_RasterDuDx * 32.0f;
    g_RasterDvDx32 = g_RasterDvDx * 32.0f;
    const std::int32_t row = WalkRows<C>(p_T, left.yStart, std::min(left.yEnd, right.yEnd), left, right);
    if (p_T.left2 != nullptr && row < p_T.left2->yEnd)
        WalkRows<C>(p_T, row, p_T.left2->yEnd, *p_T.left2, *p_T.right2);
}

// ---- Pentium span: 8 fraction bits, the texel index stepped by carries -----------------------

// An exact point in 1/256 texel, kept inside the face as the plain spans keep theirs.
inline std::int32_t Exact8(double p_Numerator, double p_W, std::int32_t p_Max) {
    return std::clamp(TruncateToInt32(p_Numerator / p_W), 32, p_Max);
}

// A coordinate of the estimated family kept inside the face, in 21-bit units: the same bounds as
// Doubled's, and NaN taken as the low one.
inline float ClampEstimated(float p_Coordinate, std::uint32_t p_MaxWord) {
    const float low = 1048576.0f;
    const float high = static_cast<float>(p_MaxWord + 1) * 32768.0f - 256.0f;
    if (!(p_Coordinate >= low)) return low;
    return std::min(p_Coordinate, high);
}

// A float difference doubled and converted, truncating.
inline std::int64_t DoubledDifference(float p_Difference) {
    return static_cast<std::int64_t>(2.0f * p_Difference);
}

// The span of the K6-3D family: every exact point is u.w and v.w times the estimate of 1 / w, in
// float; the steps come from end minus start taken in float before the conversion.
template <typename Pixel> inline void EstimatedWalk(Pixel p_Pixel) {
    const RasterFamilyTriangle<float>& t = S.estimated;
    const RasterFamilyEdgeOf<float>& edge = *t.edge;
    const std::int32_t first = S.first;
    const std::int32_t n = S.end - first;
    const std::uint32_t maxU = MaxWordU(), maxV = MaxWordV();
    const float d = static_cast<float>(first + 1) - edge.x;
    float uw = edge.uw + d * t.duwdx;
    float vw = edge.vw + d * t.dvwdx;
    float w = edge.w + d * t.dwdx;
    const float duwdx32 = t.duwdx * 32.0f, dvwdx32 = t.dvwdx * 32.0f, dwdx32 = t.dwdx * 32.0f;
    float reciprocal = ReciprocalEstimate14(w);
    float u = ClampEstimated(uw * reciprocal, maxU);
    float v = ClampEstimated(vw * reciprocal, maxV);
    const std::int32_t blocks = (n - 1) / 32;
    const std::int32_t r = n - 32 * blocks;
    std::int32_t x = first;
    for (std::int32_t b = 0; b <= blocks; ++b) {
        float uEnd, vEnd;
        std::int32_t count;
        if (b < blocks) {
            count = 32;
            w += dwdx32;
            uw += duwdx32;
            vw += dvwdx32;
            reciprocal = ReciprocalEstimate14(w);
            uEnd = ClampEstimated(uw * reciprocal, maxU);
            vEnd = ClampEstimated(vw * reciprocal, maxV);
            S.stepU = BlockStep(DoubledDifference(uEnd - u));
            S.stepV = BlockStep(DoubledDifference(vEnd - v));
        } else {
            count = r;
            const float length = g_RasterTailLength[r - 1];
            reciprocal = ReciprocalEstimate14(w + length * t.dwdx);
            uEnd = ClampEstimated((uw + length * t.duwdx) * reciprocal, maxU);
            vEnd = ClampEstimated((vw + length * t.dvwdx) * reciprocal, maxV);
            const float inverse = g_RasterTailReciprocal[r - 1];
            S.stepU = static_cast<std::uint16_t>(DoubledDifference((uEnd - u) * inverse) >> 16);
            S.stepV = static_cast<std::uint16_t>(DoubledDifference((vEnd - v) * inverse) >> 16);
        }
        RunPairs(x, Doubled(u, maxU), Doubled(v, maxV), count, p_Pixel);
        x += count;
        u = uEnd;
        v = vEnd;
    }
}

// Nearest pixels a run at a time: the run's indices first, in a loop without loads that the
// compiler steps several pixels at once, then the texels read and stored four at a time.
template <typename Texel> struct NearestPixels {
    const Target& t;
    const Texel* texels = reinterpret_cast<const Texel*>(t.texels);
    Texel* row = reinterpret_cast<Texel*>(t.row);

    [[gnu::always_inline]] void Near(std::uint16_t p_U, std::uint16_t p_V, std::uint16_t p_ULast,
                                     std::uint16_t p_VLast) const {
        t.Near(p_U, p_V, p_ULast, p_VLast, sizeof(Texel));
    }
    void Run(std::int32_t p_X, std::uint16_t p_U, std::uint16_t p_V, std::uint16_t p_Su, std::uint16_t p_Sv,
             std::int32_t p_Count) const {
        alignas(16) std::int32_t index[32];
        const std::int32_t count = std::min(p_Count, 32);
        const unsigned shift = t.shift;
        const std::int32_t pitch = t.pitch;
        // The words wrap at 16 bits, as they do stepped one by one.
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t u = (p_U + static_cast<std::uint32_t>(i) * p_Su) & 0xFFFF;
            const std::uint32_t v = (p_V + static_cast<std::uint32_t>(i) * p_Sv) & 0xFFFF;
            index[i] = static_cast<std::int32_t>(u >> shift) + static_cast<std::int32_t>(v >> shift) * pitch;
        }
        Texel* out = row + p_X;
        std::int32_t i = 0;
#pragma GCC unroll 1
        for (; i + 4 <= count; i += 4) {
            out[i] = texels[index[i]];
            out[i + 1] = texels[index[i + 1]];
            out[i + 2] = texels[index[i + 2]];
            out[i + 3] = texels[index[i + 3]];
        }
        for (; i < count; ++i)
            out[i] = texels[index[i]];
    }
};

// The exact walk's nearest span, a run at a time. The estimated walk keeps drawing pixel by pixel:
// measured, its span came out slower a run at a time.
template <typename Texel> void ExactNearestSpan() {
    const Target t;
    MmxWalk(NearestPixels<Texel>{t});
}

// A pixel writer p_Pixel(x, u, v) reading face texels of p_TexelBytes, asking early for the face
// rows near each run.
template <typename Pixel> struct NearPixels {
    const Target& t;
    std::ptrdiff_t texelBytes;
    Pixel pixel;

    void operator()(std::int32_t p_X, std::uint16_t p_U, std::uint16_t p_V) const { pixel(p_X, p_U, p_V); }
    [[gnu::always_inline]] void Near(std::uint16_t p_U, std::uint16_t p_V, std::uint16_t p_ULast,
                                     std::uint16_t p_VLast) const {
        t.Near(p_U, p_V, p_ULast, p_VLast, texelBytes);
    }
};
template <typename Pixel> NearPixels(const Target&, std::ptrdiff_t, Pixel) -> NearPixels<Pixel>;

template <typename Texel, typename Walker> void NearestSpan(Walker p_Walk) {
    const Target t;
    auto* row = reinterpret_cast<Texel*>(t.row);
    p_Walk(NearPixels{t, sizeof(Texel), [&](std::int32_t x, std::uint16_t u, std::uint16_t v) {
                          row[x] = t.Read<Texel>(t.Index(u, v));
                      }});
}

template <typename Walker> void Nearest24Span(Walker p_Walk) {
    const Target t;
    p_Walk(NearPixels{t, 4, [&](std::int32_t x, std::uint16_t u, std::uint16_t v) {
                          Write24(t.row, x, t.Read<std::uint32_t>(t.Index(u, v)));
                      }});
}

auto Exact = [](auto p_Pixel) { MmxWalk(p_Pixel); };
auto Estimated = [](auto p_Pixel) { EstimatedWalk(p_Pixel); };

} // namespace

// ---- Pentium --------------------------------------------------------------------------------

void WarpSetupP5() {
    SetupFan(S.exact);
}

void WarpEdgeP5() {
    EdgeWalk<Clamp::Branches>(S.exact);
}

void WarpSpan16P5() {
    const RasterFamilyTriangle<double>& t = S.exact;
    const RasterFamilyEdge& edge = *t.edge;
    const auto* texels = reinterpret_cast<const std::uint16_t*>(g_RasterTexPixels);
    const std::int32_t pitch = static_cast<std::int32_t>(g_WarpTexIndexPair[0] >> 16);
    const std::int32_t maxU = g_WarpMaxU, maxV = g_WarpMaxV;
    const NearRows near(g_RasterTexPixels, pitch, 2);
    auto* out = reinterpret_cast<std::uint16_t*>(S.row) + S.first;
    const std::int32_t n = S.end - S.first;
    const double d = static_cast<double>(S.first + 1) - edge.x;
    const double uw = edge.uw + d * t.duwdx;
    const double vw = edge.vw + d * t.dvwdx;
    const double w = edge.w + d * t.dwdx;
    std::int32_t u = Exact8(uw, w, maxU);
    std::int32_t v = Exact8(vw, w, maxV);
    const std::int32_t blocks = (n - 1) / 32;
    const std::int32_t r = n - 32 * blocks;
    for (std::int32_t b = 0; b <= blocks; ++b) {
        const double offset = b < blocks ? 32.0 * (b + 1) : 32.0 * blocks + (r - 1);
        const double wEnd = w + offset * t.dwdx;
        const std::int32_t uEnd = Exact8(uw + offset * t.duwdx, wEnd, maxU);
        const std::int32_t vEnd = Exact8(vw + offset * t.dvwdx, wEnd, maxV);
        const std::int32_t count = b < blocks ? 32 : r;
        std::int32_t du = 0, dv = 0;
        if (b < blocks) {
            du = (uEnd - u) >> 5;
            dv = (vEnd - v) >> 5;
        } else if (count > 1) {
            const double inverse = g_RasterTailReciprocal[r - 1];
            du = TruncateToInt32(static_cast<double>(uEnd - u) * inverse);
            dv = TruncateToInt32(static_cast<double>(vEnd - v) * inverse);
        }
        // The index moves by the steps' whole texels, one more column when the u fraction carries
        // and one more row when the v fraction does.
        std::int32_t index = (v >> 8) * pitch + (u >> 8);
        near(index, (vEnd >> 8) * pitch + (uEnd >> 8));
        std::uint32_t fu = static_cast<std::uint32_t>(u) & 255, fv = static_cast<std::uint32_t>(v) & 255;
        const std::uint32_t stepFu = static_cast<std::uint32_t>(du) & 255;
        const std::uint32_t stepFv = static_cast<std::uint32_t>(dv) & 255;
        const std::int32_t whole = (du >> 8) + (dv >> 8) * pitch;
        const std::int32_t wholeCarry = whole + pitch;
        for (std::int32_t i = 0; i < count; ++i) {
            *out++ = texels[index];
            fu += stepFu;
            fv += stepFv;
            index += ((fv & 256) != 0 ? wholeCarry : whole) + static_cast<std::int32_t>(fu >> 8);
            fu &= 255;
            fv &= 255;
        }
        u = uEnd;
        v = vEnd;
    }
}

// ---- MMX and Pentium II ---------------------------------------------------------------------

void WarpSpan16MMX() {
    ExactNearestSpan<std::uint16_t>();
}

void WarpSetupPII() {
    SetupFan(S.exact);
}

void WarpEdgePII() {
    EdgeWalk<Clamp::BranchFree>(S.exact);
}

void WarpSpan32PII() {
    ExactNearestSpan<std::uint32_t>();
}

void WarpSpan24PII() {
    Nearest24Span(Exact);
}

// ---- K6-3D ----------------------------------------------------------------------------------

void WarpSetupK63D() {
    SetupFan(S.estimated);
}

void WarpEdgeK63D() {
    EdgeWalk<Clamp::PackedMin>(S.estimated);
}

void WarpSpan16K63D() {
    NearestSpan<std::uint16_t>(Estimated);
}

void WarpSpan32K63D() {
    NearestSpan<std::uint32_t>(Estimated);
}

void WarpSpan24K63D() {
    Nearest24Span(Estimated);
}
