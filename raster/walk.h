// The triangle walk of the tuned families: one set-up template and one edge-walker template,
// stamped out per mode by the quantities an edge carries and the rows that advance, and per family
// by its arithmetic. Vertices are ordered by their integer rows; every conversion truncates
// explicitly, so the caller's rounding mode is neither needed nor changed. The spans are called as
// RasterRowSpan with the pixel range and both edge records.
#pragma once

#include "framework/fpconvert.h"
#include "raster/reciprocal_estimate.h"
#include "raster/span_state.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct RasterWalkMode {
    bool zi32 = false;        // textured with a 32-bit z-buffer: integer z steps, z row advances
    bool perspective = false; // z unscaled, u and v times z, 32-pixel steps
    bool gouraud = false;     // one intensity from b
    bool zOnly = false;       // z times 2^31 and the z row only
    bool shadow = false;      // x only, both rows, the shadow projection's row values
    // The processor class whose records use it (RASTER_CPU_PII for both Pentium II/III classes):
    // each family gets routines of its own; RASTER_CPU_K63D walks in single precision.
    std::uint32_t family = RASTER_CPU_PII;

    constexpr bool Textured() const { return !zOnly && !shadow; }
    constexpr bool CarriesZ() const { return zOnly || (Textured() && (zi32 || perspective)); }
    constexpr bool ScalesZ() const { return zOnly || (Textured() && zi32 && !perspective); }
    constexpr bool IntegerZ() const { return zOnly || (Textured() && zi32); }
    constexpr bool DestRow() const { return !zOnly; }
    constexpr bool ZRow() const { return zOnly || shadow || (Textured() && zi32); }
};

// The walk mode of a record of a family: the shadow fill, a z-only fill without a texture, else
// three caps bits of a textured record.
constexpr RasterWalkMode RasterWalkModeOf(std::uint32_t p_Caps, std::uint32_t p_Family) {
    RasterWalkMode mode;
    mode.family = p_Family;
    if ((p_Caps & RASTER_SHADOW) != 0) {
        mode.shadow = true;
    } else if ((p_Caps & RASTER_TEXTURE) == 0) {
        mode.zOnly = true;
    } else {
        mode.zi32 = (p_Caps & RASTER_ZI32) != 0;
        mode.perspective = (p_Caps & RASTER_FASTPERSPECTIVE) != 0;
        mode.gouraud = (p_Caps & RASTER_GOURAUDMONO) != 0;
    }
    return mode;
}

namespace raster_walk {

// Truncation toward zero held within the i32 range: NaN gives INT32_MIN (an empty span), far
// values the nearest end, so a row far outside the clip still clips instead of wrapping.
inline std::int32_t TruncateHeld(double p_Value) {
    if (!(p_Value == p_Value)) return INT32_MIN;
    if (p_Value >= 2147483647.0) return INT32_MAX;
    if (p_Value <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(p_Value);
}

// z times 2^31 by raising the exponent: the multiplication for normal values, and a zero becomes
// 2^-96, whose integer depth is 0.
inline float RaiseBy2To31(float p_Value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(p_Value);
    const std::uint32_t exponent = (bits >> 23) & 0xFF;
    if (exponent >= 0xFF - 31) return static_cast<float>(static_cast<double>(p_Value) * 2147483648.0);
    return std::bit_cast<float>(bits + (31u << 23));
}

// The MMX and Pentium II/III arithmetic: double from the records' floats, exact divisions.
struct DoubleArithmetic {
    using Real = double;
    static Real Reciprocal(Real p_Value) { return 1.0 / p_Value; }
    static float ScaleZ(float p_W) { return RaiseBy2To31(p_W); }
    // The upper part lies above the clip and the edge from the middle vertex starts at the clip
    // top: it is the left edge when it slopes further right than the long edge.
    static bool LowerEdgeIsLeft(const RasterEdgeRecord& p_Lower, const RasterEdgeRecord& p_Long) {
        return p_Lower.dxdy > p_Long.dxdy;
    }
    static void Columns(const RasterEdgeRecord& p_Left, const RasterEdgeRecord& p_Right, std::int32_t& p_X0,
                        std::int32_t& p_X1) {
        const double leftX = static_cast<double>(p_Left.x);
        p_X0 = leftX > static_cast<double>(g_RasterClipLeftF) ? TruncateHeld(leftX)
                                                              : TruncateHeld(g_RasterClipLeftF);
        p_X1 = std::min(TruncateHeld(static_cast<double>(p_Right.x)), g_RasterClipXEnd);
    }
};

// The K6-3D arithmetic: single precision, a reciprocal estimate where the others divide.
struct SingleArithmetic {
    using Real = float;
    static Real Reciprocal(Real p_Value) { return ReciprocalEstimate14(p_Value); }
    static float ScaleZ(float p_W) { return p_W * 2147483648.0f; }
    // Decided by x at the clip top, not by the slopes.
    static bool LowerEdgeIsLeft(const RasterEdgeRecord& p_Lower, const RasterEdgeRecord& p_Long) {
        return p_Lower.x < p_Long.x;
    }
    // Both x clamped to the clip by one minimum of {right x, -left x}: a NaN takes the clip bound,
    // and the left x is kept below the right bound so that it converts in range.
    static void Columns(const RasterEdgeRecord& p_Left, const RasterEdgeRecord& p_Right, std::int32_t& p_X0,
                        std::int32_t& p_X1) {
        const float clipRight = g_RasterClipXPair[0], clipLeftNegated = g_RasterClipXPair[1];
        const float rightX = p_Right.x < clipRight ? p_Right.x : clipRight;
        float leftX = -p_Left.x < clipLeftNegated ? p_Left.x : -clipLeftNegated;
        leftX = leftX < clipRight ? leftX : clipRight;
        p_X0 = TruncateToInt32(static_cast<double>(leftX));
        p_X1 = TruncateToInt32(static_cast<double>(rightX));
    }
};

template <RasterWalkMode M>
using Arithmetic = std::conditional_t<M.family == RASTER_CPU_K63D, SingleArithmetic, DoubleArithmetic>;

inline std::uint8_t* RowAddress(std::uint8_t* p_Base, std::int32_t p_Row, std::int32_t p_Pitch) {
    if (p_Base == nullptr) return nullptr;
    return p_Base + static_cast<std::ptrdiff_t>(p_Row) * p_Pitch;
}

template <RasterWalkMode M> void Prepare(RasterVertex& p_Vertex) {
    using Real = typename Arithmetic<M>::Real;
    p_Vertex.x = static_cast<float>(static_cast<Real>(p_Vertex.x) + Real{0.5});
    p_Vertex.y = static_cast<float>(static_cast<Real>(p_Vertex.y) + Real{0.5});
    if constexpr (M.Textured()) {
        Real u = static_cast<Real>(p_Vertex.u) * static_cast<Real>(g_RasterTexScaleU);
        Real v = static_cast<Real>(p_Vertex.v) * static_cast<Real>(g_RasterTexScaleV);
        if constexpr (M.perspective) {
            u *= static_cast<Real>(p_Vertex.w);
            v *= static_cast<Real>(p_Vertex.w);
        }
        p_Vertex.u = static_cast<float>(u);
        p_Vertex.v = static_cast<float>(v);
    }
    if constexpr (M.ScalesZ()) p_Vertex.w = Arithmetic<M>::ScaleZ(p_Vertex.w);
    // Clamped from above only.
    if constexpr (M.Textured() && M.gouraud)
        p_Vertex.b = static_cast<float>(std::min(static_cast<Real>(p_Vertex.b), Real{1}) * Real{32767});
}

// The edge from S (the smaller row) to E, rows [p_First, p_End): x always; with p_Full every
// quantity of the mode, sampled on the centre line of the first row.
template <RasterWalkMode M>
void BuildEdge(RasterEdgeRecord& p_Edge, const RasterVertex& p_S, const RasterVertex& p_E,
               std::int32_t p_First, std::int32_t p_End, bool p_Full) {
    using Real = typename Arithmetic<M>::Real;
    const Real k = Arithmetic<M>::Reciprocal(static_cast<Real>(p_E.y) - static_cast<Real>(p_S.y));
    const Real pre = static_cast<Real>(p_First + 1) - static_cast<Real>(p_S.y);
    const auto fill = [k, pre](float p_From, float p_To, float& p_Value, float& p_Step) {
        const Real step = (static_cast<Real>(p_To) - static_cast<Real>(p_From)) * k;
        p_Step = static_cast<float>(step);
        p_Value = static_cast<float>(static_cast<Real>(p_From) + step * pre);
    };
    p_Edge.yStart = p_First;
    p_Edge.yEnd = p_End;
    fill(p_S.x, p_E.x, p_Edge.x, p_Edge.dxdy);
    if (!p_Full) return;
    if constexpr (M.CarriesZ()) fill(p_S.w, p_E.w, p_Edge.z, p_Edge.dzdy);
    if constexpr (M.Textured()) {
        fill(p_S.u, p_E.u, p_Edge.u, p_Edge.dudy);
        fill(p_S.v, p_E.v, p_Edge.v, p_Edge.dvdy);
        if constexpr (M.gouraud) fill(p_S.b, p_E.b, p_Edge.i, p_Edge.didy);
    }
}

template <RasterWalkMode M> void StepLeft(RasterEdgeRecord& p_Edge) {
    p_Edge.x += p_Edge.dxdy;
    if constexpr (M.CarriesZ()) p_Edge.z += p_Edge.dzdy;
    if constexpr (M.Textured()) {
        p_Edge.u += p_Edge.dudy;
        p_Edge.v += p_Edge.dvdy;
        if constexpr (M.gouraud) p_Edge.i += p_Edge.didy;
    }
}

inline void StepShadowRow() {
    g_RasterShadowRowW += g_RasterShadowMatrix[0][0];
    g_RasterShadowRowS += g_RasterShadowMatrix[0][2];
    g_RasterShadowRowT += g_RasterShadowMatrix[0][3];
}

// One fan triangle (V0, V1, V2 in fan order) with its vertices' rows.
template <RasterWalkMode M>
void Triangle(RasterVertex& p_V0, RasterVertex& p_V1, RasterVertex& p_V2, std::int32_t p_R0,
              std::int32_t p_R1, std::int32_t p_R2) {
    if (p_R0 == p_R1 && p_R1 == p_R2) return;
    RasterVertex* v[3] = {&p_V0, &p_V1, &p_V2};
    const std::int32_t r[3] = {p_R0, p_R1, p_R2};
    const std::int32_t top = std::min({p_R0, p_R1, p_R2});
    const std::int32_t bottom = std::max({p_R0, p_R1, p_R2});
    if (top >= g_RasterClipYEnd || bottom <= g_RasterClipTop) return;
    const std::int32_t topRow = std::max(top, g_RasterClipTop);
    const std::int32_t bottomRow = std::min(bottom, g_RasterClipYEnd);
    const int onTop = (r[0] == top) + (r[1] == top) + (r[2] == top);
    const int onBottom = (r[0] == bottom) + (r[1] == bottom) + (r[2] == bottom);

    RasterEdgeRecord& longEdge = g_RasterEdgeLong;
    RasterEdgeRecord& upper = g_RasterEdgeUpper;
    RasterEdgeRecord& lower = g_RasterEdgeLower;
    RasterEdgeRecord* left = nullptr;
    RasterEdgeRecord* right = nullptr;
    RasterEdgeRecord* next = nullptr;
    RasterEdgeRecord* nextRight = nullptr;
    std::int32_t partEnd = bottomRow;

    if (onTop == 2) {
        // Flat top: the edge of the earlier top vertex is the upper record; the later one the long.
        // The smaller x at the first row is left, the earlier vertex's edge on a tie.
        int a = -1, b = -1, c = -1;
        for (int i = 0; i < 3; ++i) {
            if (r[i] != top)
                c = i;
            else if (a < 0)
                a = i;
            else
                b = i;
        }
        BuildEdge<M>(upper, *v[a], *v[c], topRow, bottomRow, true);
        BuildEdge<M>(longEdge, *v[b], *v[c], topRow, bottomRow, true);
        if (upper.x > longEdge.x)
            left = &longEdge, right = &upper;
        else
            left = &upper, right = &longEdge;
    } else if (onBottom == 2) {
        // Flat bottom: the bottom vertices' x decide; on equal x the edge to V2, else to V0.
        int t = -1, p = -1, q = -1;
        for (int i = 0; i < 3; ++i) {
            if (r[i] != bottom)
                t = i;
            else if (p < 0)
                p = i;
            else
                q = i;
        }
        int leftEnd = p, rightEnd = q;
        if (v[q]->x < v[p]->x)
            leftEnd = q, rightEnd = p;
        else if (v[q]->x == v[p]->x)
            leftEnd = (r[2] == bottom) ? 2 : 0, rightEnd = p + q - leftEnd;
        BuildEdge<M>(longEdge, *v[t], *v[leftEnd], topRow, bottomRow, true);
        BuildEdge<M>(upper, *v[t], *v[rightEnd], topRow, bottomRow, true);
        left = &longEdge, right = &upper;
    } else {
        int it = 0, im = 0, ib = 0;
        for (int i = 0; i < 3; ++i) {
            if (r[i] == top)
                it = i;
            else if (r[i] == bottom)
                ib = i;
            else
                im = i;
        }
        const RasterVertex& vt = *v[it];
        const RasterVertex& vm = *v[im];
        const RasterVertex& vb = *v[ib];
        std::int32_t middleRow = std::min(r[im], g_RasterClipYEnd);
        BuildEdge<M>(longEdge, vt, vb, topRow, bottomRow, true);
        if (middleRow > g_RasterClipTop) {
            BuildEdge<M>(upper, vt, vm, topRow, middleRow, true);
            partEnd = middleRow;
            // Equal slopes (no area) leave the upper edge on the left.
            if (upper.dxdy <= longEdge.dxdy) {
                left = &upper, right = &longEdge;
                if (middleRow != g_RasterClipYEnd) {
                    BuildEdge<M>(lower, vm, vb, middleRow, bottomRow, true);
                    next = &lower, nextRight = &longEdge;
                }
            } else {
                left = &longEdge, right = &upper;
                if (middleRow != g_RasterClipYEnd) {
                    BuildEdge<M>(lower, vm, vb, middleRow, bottomRow, false);
                    next = &longEdge, nextRight = &lower;
                }
            }
        } else {
            // The upper part lies above the clip: the lower edge and the long edge end together.
            middleRow = g_RasterClipTop;
            BuildEdge<M>(upper, vm, vb, middleRow, bottomRow, true);
            if (Arithmetic<M>::LowerEdgeIsLeft(upper, longEdge))
                left = &upper, right = &longEdge;
            else
                left = &longEdge, right = &upper;
        }
    }

    if constexpr (M.DestRow())
        g_RasterDestRowAddr = RowAddress(g_RasterDestPixels, left->yStart, g_RasterDestPitch);
    if constexpr (M.ZRow()) g_RasterZRowAddr = RowAddress(g_RasterZPixels, left->yStart, g_RasterZPitch);
    g_RasterEdgeLeft = left;
    g_RasterEdgeRight = right;
    g_RasterEdgeNext = next;
    g_RasterEdgeNextRight = nextRight;
    g_RasterPartEndRow = partEnd;
    if (g_RasterEdge != nullptr) g_RasterEdge();
}

} // namespace raster_walk

// The set-up: prepares every vertex once, in place, and walks the fan triangles (0, i - 1, i).
// The edge walker in g_RasterEdge is called with the left and right edge in g_RasterEdgeLeft and
// g_RasterEdgeRight, the end row of the first part in g_RasterPartEndRow and the hand-over in
// g_RasterEdgeNext and g_RasterEdgeNextRight.
template <RasterWalkMode M> void RasterWalkSetup() {
    if (!RasterSetupMayDraw(g_RasterName != nullptr ? g_RasterName : "triangle set-up")) return;
    const int count = RasterVertexBuffer_Count();
    if (count < 3) return;
    raster_walk::Prepare<M>(g_RasterVertices[0]);
    raster_walk::Prepare<M>(g_RasterVertices[1]);
    const std::int32_t row0 = TruncateToInt32(static_cast<double>(g_RasterVertices[0].y));
    std::int32_t previous = TruncateToInt32(static_cast<double>(g_RasterVertices[1].y));
    for (int i = 2; i < count; ++i) {
        raster_walk::Prepare<M>(g_RasterVertices[i]);
        const std::int32_t current = TruncateToInt32(static_cast<double>(g_RasterVertices[i].y));
        raster_walk::Triangle<M>(g_RasterVertices[0], g_RasterVertices[i - 1], g_RasterVertices[i], row0,
                                 previous, current);
        previous = current;
    }
}

// The edge walker: the triangle's x-steps, then each row's span and the hand-over to the second
// part.
template <RasterWalkMode M> void RasterWalkEdges() {
    using Real = typename raster_walk::Arithmetic<M>::Real;
    RasterEdgeRecord* left = g_RasterEdgeLeft;
    RasterEdgeRecord* right = g_RasterEdgeRight;
    const Real k = raster_walk::Arithmetic<M>::Reciprocal(static_cast<Real>(right->dxdy) -
                                                          static_cast<Real>(left->dxdy));
    const auto gradient = [k](float p_Left, float p_Right) {
        return (static_cast<Real>(p_Right) - static_cast<Real>(p_Left)) * k;
    };
    const auto truncate = [](Real p_Value) { return TruncateToInt32(static_cast<double>(p_Value)); };
    if constexpr (M.Textured()) {
        const Real du = gradient(left->dudy, right->dudy), dv = gradient(left->dvdy, right->dvdy);
        g_RasterDuDx = static_cast<float>(du);
        g_RasterDvDx = static_cast<float>(dv);
        if constexpr (M.perspective) {
            g_RasterDuDx32 = static_cast<float>(du * Real{32});
            g_RasterDvDx32 = static_cast<float>(dv * Real{32});
        } else {
            const std::uint32_t su = static_cast<std::uint32_t>(truncate(du)) << 6;
            const std::uint32_t sv = static_cast<std::uint32_t>(truncate(dv)) << 6;
            g_RasterUVStep[0] = static_cast<std::int32_t>(su);
            g_RasterUVStep[1] = static_cast<std::int32_t>(sv);
            g_RasterUStep2[0] = g_RasterUStep2[1] = static_cast<std::int32_t>(su * 2);
            g_RasterVStep2[0] = g_RasterVStep2[1] = static_cast<std::int32_t>(sv * 2);
        }
        if constexpr (M.gouraud) {
            const Real di = gradient(left->didy, right->didy);
            g_RasterDiDx = static_cast<float>(di);
            const auto step = static_cast<std::uint32_t>(truncate(di));
            g_RasterDiDxWord = step & 0xFFFF;
            for (std::uint16_t& lane : g_RasterIStep2)
                lane = static_cast<std::uint16_t>(step * 2);
        }
    }
    if constexpr (M.CarriesZ()) {
        const Real dz = gradient(left->dzdy, right->dzdy);
        g_RasterDzDx = static_cast<float>(dz);
        if constexpr (M.perspective) g_RasterDzDx32 = static_cast<float>(dz * Real{32});
        if constexpr (M.IntegerZ()) {
            g_RasterZStep = truncate(M.perspective ? dz * Real{2147483648.0} : dz);
            g_RasterZStepSwapped = std::rotl(static_cast<std::uint32_t>(g_RasterZStep), 16);
        }
    }
    if constexpr (M.shadow) {
        const float(&m)[4][4] = g_RasterShadowMatrix;
        const auto y = static_cast<Real>(left->yStart);
        g_RasterShadowRowW = static_cast<float>(y * static_cast<Real>(m[0][0]) + static_cast<Real>(m[2][0]));
        g_RasterShadowRowS = static_cast<float>(y * static_cast<Real>(m[0][2]) + static_cast<Real>(m[2][2]));
        g_RasterShadowRowT = static_cast<float>(y * static_cast<Real>(m[0][3]) + static_cast<Real>(m[2][3]));
    }

    const RasterRowSpan span = AsRowSpan(g_RasterSpan);
    std::int32_t rows = g_RasterPartEndRow - left->yStart;
    for (;;) {
        // A part without rows (an empty clip) draws nothing rather than counting on.
        while (rows > 0) {
            std::int32_t x0 = 0, x1 = 0;
            raster_walk::Arithmetic<M>::Columns(*left, *right, x0, x1);
            g_RasterRowX0 = x0;
            g_RasterRowX1 = x1;
            if (x0 < x1 && span != nullptr) span(x0, x1, *left, *right);
            if constexpr (M.DestRow()) g_RasterDestRowAddr += g_RasterDestPitch;
            if constexpr (M.ZRow()) g_RasterZRowAddr += g_RasterZPitch;
            if constexpr (M.shadow) raster_walk::StepShadowRow();
            g_RasterRowsLeft = --rows;
            if (rows > 0) {
                right->x += right->dxdy;
                raster_walk::StepLeft<M>(*left);
            }
        }
        right->x += right->dxdy;
        RasterEdgeRecord* next = g_RasterEdgeNext;
        if (next == nullptr) return;
        if (next == left)
            raster_walk::StepLeft<M>(*left);
        else
            left = next;
        right = g_RasterEdgeNextRight;
        g_RasterEdgeNext = nullptr;
        g_RasterEdgeLeft = left;
        g_RasterEdgeRight = right;
        rows = right->yEnd - g_RasterPartEndRow;
        g_RasterRowsLeft = rows;
    }
}
