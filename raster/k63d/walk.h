// The K6-3D triangle set-ups and edge walkers: one template each, stamped out for the ten pairs
// by what a record interpolates. Single-precision arithmetic, one reciprocal estimate per edge and
// one per triangle, no division; every float-to-integer conversion truncates as the processor does.
#pragma once

#include "framework/fpconvert.h"
#include "raster/reciprocal_estimate.h"
#include "raster/span_state.h"

#include <cstddef>
#include <cstdint>
#include <utility>

// What a set-up and edge-walker pair carries along its edges.
struct K63DWalk {
    bool texture = false;     // u and v (times the reciprocal depth when perspective)
    bool perspective = false; // reciprocal depth, unscaled
    bool zi32 = false;        // a 32-bit z-buffer row; the affine form carries the depth times 2^31
    bool gouraud = false;     // the intensity
    bool shadow = false;      // x only; shadow row values instead of gradients
    bool zOnly = false;       // the depth times 2^31; only the z-buffer row
};

constexpr K63DWalk K63DWalkOf(std::uint32_t p_Caps) {
    K63DWalk walk;
    if ((p_Caps & RASTER_SHADOW) != 0) {
        walk.shadow = true;
    } else if ((p_Caps & RASTER_TEXTURE) == 0) {
        walk.zOnly = true;
    } else {
        walk.texture = true;
        walk.perspective = (p_Caps & RASTER_FASTPERSPECTIVE) != 0;
        walk.zi32 = (p_Caps & RASTER_ZI32) != 0;
        walk.gouraud = (p_Caps & RASTER_GOURAUDMONO) != 0;
    }
    return walk;
}

namespace k63d_walk {

constexpr float TwoTo31 = 2147483648.0f;

constexpr bool CarriesZ(K63DWalk W) {
    return W.perspective || W.zi32 || W.zOnly;
}
constexpr bool ScalesZ(K63DWalk W) {
    return (W.zi32 && !W.perspective) || W.zOnly;
}
constexpr bool HasZRow(K63DWalk W) {
    return W.zi32 || W.shadow || W.zOnly;
}

inline std::int32_t Trunc(float p_Value) {
    return TruncateToInt32(static_cast<double>(p_Value));
}
inline std::int32_t Shift6(std::int32_t p_Value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p_Value) << 6);
}

template <K63DWalk W> constexpr const char* SetupName() {
    if constexpr (W.shadow)
        return "SetupShadowFlatK63D";
    else if constexpr (W.zOnly)
        return "SetupZi32OnlyK63D";
    else if constexpr (W.zi32 && W.perspective)
        return W.gouraud ? "SetupZi32FastPerspectiveGouraudmonoK63D" : "SetupZi32FastPerspectiveK63D";
    else if constexpr (W.zi32)
        return W.gouraud ? "SetupZi32LinearGouraudmonoK63D" : "SetupZi32LinearK63D";
    else if constexpr (W.perspective)
        return W.gouraud ? "SetupFastPerspectiveGouraudmonoK63D" : "SetupFastPerspectiveK63D";
    else
        return W.gouraud ? "SetupLinearGouraudmonoK63D" : "SetupLinearK63D";
}

template <K63DWalk W> void Prepare(RasterVertex& p_Vertex) {
    p_Vertex.x += 0.5f;
    p_Vertex.y += 0.5f;
    if constexpr (W.texture) {
        p_Vertex.u *= g_RasterTexScaleU;
        p_Vertex.v *= g_RasterTexScaleV;
        if constexpr (W.perspective) {
            p_Vertex.u *= p_Vertex.w;
            p_Vertex.v *= p_Vertex.w;
        }
    }
    // Clamped from above only.
    if constexpr (W.gouraud) p_Vertex.b = (p_Vertex.b < 1.0f ? p_Vertex.b : 1.0f) * 32767.0f;
    if constexpr (ScalesZ(W)) p_Vertex.w *= TwoTo31;
}

// The edge from S down to E over rows [first, end), each value sampled on the centre line of the
// first row; with p_XOnly only the rows, x and its step.
template <K63DWalk W>
void BuildEdge(const RasterVertex& S, const RasterVertex& E, std::int32_t p_First, std::int32_t p_End,
               RasterEdgeRecord& p_Edge, bool p_XOnly) {
    const float k = ReciprocalEstimate14(E.y - S.y);
    const float pre = static_cast<float>(p_First + 1) - S.y;
    p_Edge.yStart = p_First;
    p_Edge.yEnd = p_End;
    p_Edge.dxdy = (E.x - S.x) * k;
    p_Edge.x = S.x + p_Edge.dxdy * pre;
    if (p_XOnly) return;
    if constexpr (CarriesZ(W)) {
        p_Edge.dzdy = (E.w - S.w) * k;
        p_Edge.z = S.w + p_Edge.dzdy * pre;
    }
    if constexpr (W.texture) {
        p_Edge.dudy = (E.u - S.u) * k;
        p_Edge.u = S.u + p_Edge.dudy * pre;
        p_Edge.dvdy = (E.v - S.v) * k;
        p_Edge.v = S.v + p_Edge.dvdy * pre;
    }
    if constexpr (W.gouraud) {
        p_Edge.didy = (E.b - S.b) * k;
        p_Edge.i = S.b + p_Edge.didy * pre;
    }
}

// One fan triangle: V0, V1, V2 in fan order with their rows.
template <K63DWalk W>
void Triangle(const RasterVertex* p_V0, const RasterVertex* p_V1, const RasterVertex* p_V2, std::int32_t p_R0,
              std::int32_t p_R1, std::int32_t p_R2) {
    if (p_R0 == p_R1 && p_R1 == p_R2) return;
    // Ordered by row; vertices on one row keep their fan order.
    const RasterVertex* v[3] = {p_V0, p_V1, p_V2};
    std::int32_t r[3] = {p_R0, p_R1, p_R2};
    for (int i = 1; i < 3; ++i)
        for (int j = i; j > 0 && r[j] < r[j - 1]; --j) {
            std::swap(v[j], v[j - 1]);
            std::swap(r[j], r[j - 1]);
        }
    const RasterVertex& top = *v[0];
    const RasterVertex& bottom = *v[2];
    const std::int32_t clipTop = g_RasterClipTop, clipEnd = g_RasterClipYEnd;
    if (r[0] >= clipEnd || r[2] <= clipTop) return;
    const std::int32_t first = r[0] > clipTop ? r[0] : clipTop;
    const std::int32_t last = r[2] < clipEnd ? r[2] : clipEnd;

    RasterEdgeRecord& longEdge = g_RasterEdgeLong;
    RasterEdgeRecord& upper = g_RasterEdgeUpper;
    RasterEdgeRecord& lower = g_RasterEdgeLower;
    RasterEdgeRecord* left = nullptr;
    RasterEdgeRecord* right = nullptr;
    std::int32_t partEnd = last;
    g_RasterEdgeNext = nullptr;
    if (r[0] == r[1]) {
        // Flat top: the earlier top vertex's edge in the upper record; the smaller x at the first
        // row is left, the earlier vertex's edge on a tie.
        BuildEdge<W>(*v[0], bottom, first, last, upper, false);
        BuildEdge<W>(*v[1], bottom, first, last, longEdge, false);
        const bool longLeft = longEdge.x < upper.x;
        left = longLeft ? &longEdge : &upper;
        right = longLeft ? &upper : &longEdge;
    } else if (r[1] == r[2]) {
        // Flat bottom: the edge to the bottom vertex of smaller x is left; on equal x the edge to
        // V2 when it is a bottom vertex, else the edge to V0.
        const RasterVertex* a = v[1];
        const RasterVertex* b = v[2];
        const bool bLeft = b->x < a->x || (b->x == a->x && b == p_V2);
        BuildEdge<W>(top, bLeft ? *b : *a, first, last, longEdge, false);
        BuildEdge<W>(top, bLeft ? *a : *b, first, last, upper, false);
        left = &longEdge;
        right = &upper;
    } else {
        const RasterVertex& middle = *v[1];
        BuildEdge<W>(top, bottom, first, last, longEdge, false);
        if (r[1] > clipTop) {
            const std::int32_t middleRow = r[1] < clipEnd ? r[1] : clipEnd;
            BuildEdge<W>(top, middle, first, middleRow, upper, false);
            // Equal slopes (no area) leave the upper edge on the left.
            const bool upperLeft = upper.dxdy <= longEdge.dxdy;
            left = upperLeft ? &upper : &longEdge;
            right = upperLeft ? &longEdge : &upper;
            partEnd = middleRow;
            if (middleRow < clipEnd) {
                BuildEdge<W>(middle, bottom, middleRow, last, lower, !upperLeft);
                g_RasterEdgeNext = upperLeft ? &lower : &longEdge;
                g_RasterEdgeNextRight = upperLeft ? &longEdge : &lower;
            }
        } else {
            // The upper part lies above the clip: one part from the clip top, the edge of larger
            // x at that row on the right.
            BuildEdge<W>(middle, bottom, clipTop, last, upper, false);
            const bool upperLeft = upper.x < longEdge.x;
            left = upperLeft ? &upper : &longEdge;
            right = upperLeft ? &longEdge : &upper;
        }
    }

    const std::ptrdiff_t firstRow = left->yStart;
    if constexpr (!W.zOnly) g_RasterDestRowAddr = g_RasterDestPixels + firstRow * g_RasterDestPitch;
    if constexpr (HasZRow(W)) g_RasterZRowAddr = g_RasterZPixels + firstRow * g_RasterZPitch;
    g_RasterEdgeLeft = left;
    g_RasterEdgeRight = right;
    g_RasterPartEndRow = partEnd;
    if (g_RasterEdge != nullptr) g_RasterEdge();
}

template <K63DWalk W> void StepLeft(RasterEdgeRecord& p_Left) {
    p_Left.x += p_Left.dxdy;
    if constexpr (CarriesZ(W)) p_Left.z += p_Left.dzdy;
    if constexpr (W.texture) {
        p_Left.u += p_Left.dudy;
        p_Left.v += p_Left.dvdy;
    }
    if constexpr (W.gouraud) p_Left.i += p_Left.didy;
}

inline void StepShadowRow() {
    g_RasterShadowRowW += g_RasterShadowMatrix[0][0];
    g_RasterShadowRowS += g_RasterShadowMatrix[0][2];
    g_RasterShadowRowT += g_RasterShadowMatrix[0][3];
}

// The triangle's steps across a row, from the two edges of its first part.
template <K63DWalk W> void Gradients(const RasterEdgeRecord& p_Left, const RasterEdgeRecord& p_Right) {
    if constexpr (W.shadow) {
        const float y = static_cast<float>(p_Left.yStart);
        const float(&m)[4][4] = g_RasterShadowMatrix;
        g_RasterShadowRowW = y * m[0][0] + m[2][0];
        g_RasterShadowRowS = y * m[0][2] + m[2][2];
        g_RasterShadowRowT = y * m[0][3] + m[2][3];
        return;
    }
    const float k = ReciprocalEstimate14(p_Right.dxdy - p_Left.dxdy);
    if constexpr (CarriesZ(W)) g_RasterDzDx = (p_Right.dzdy - p_Left.dzdy) * k;
    if constexpr (W.zOnly || (W.zi32 && !W.perspective)) g_RasterZStep = Trunc(g_RasterDzDx);
    if constexpr (W.zi32 && W.perspective) g_RasterZStep = Trunc(g_RasterDzDx * TwoTo31);
    if constexpr (W.texture) {
        g_RasterDuDx = (p_Right.dudy - p_Left.dudy) * k;
        g_RasterDvDx = (p_Right.dvdy - p_Left.dvdy) * k;
        if constexpr (W.perspective) {
            g_RasterDuDx32 = g_RasterDuDx * 32.0f;
            g_RasterDvDx32 = g_RasterDvDx * 32.0f;
            g_RasterDzDx32 = g_RasterDzDx * 32.0f;
        } else {
            g_RasterUVStep[0] = Shift6(Trunc(g_RasterDuDx));
            g_RasterUVStep[1] = Shift6(Trunc(g_RasterDvDx));
            g_RasterUStep2[0] = g_RasterUStep2[1] =
                static_cast<std::int32_t>(2u * static_cast<std::uint32_t>(g_RasterUVStep[0]));
            g_RasterVStep2[0] = g_RasterVStep2[1] =
                static_cast<std::int32_t>(2u * static_cast<std::uint32_t>(g_RasterUVStep[1]));
        }
    }
    if constexpr (W.gouraud) {
        g_RasterDiDx = (p_Right.didy - p_Left.didy) * k;
        const auto step = static_cast<std::uint32_t>(Trunc(g_RasterDiDx));
        g_RasterDiDxWord = step & 0xFFFF;
        for (std::uint16_t& lane : g_RasterIStep2)
            lane = static_cast<std::uint16_t>(2u * step);
    }
}

} // namespace k63d_walk

template <K63DWalk W> void EdgeK63D() {
    using namespace k63d_walk;
    RasterEdgeRecord* left = g_RasterEdgeLeft;
    RasterEdgeRecord* right = g_RasterEdgeRight;
    Gradients<W>(*left, *right);
    g_RasterRowsLeft = g_RasterPartEndRow - left->yStart;
    const float clipRight = g_RasterClipXPair[0], clipLeftNegated = g_RasterClipXPair[1];
    for (;;) {
        // A part without rows (an empty clip) draws nothing rather than counting on.
        while (g_RasterRowsLeft > 0) {
            // x clamped to the clip by one minimum of {right x, -left x}; a NaN takes the clip
            // bound, and the left x is kept below the right bound so that it converts in range.
            const float rightX = right->x < clipRight ? right->x : clipRight;
            float leftX = -left->x < clipLeftNegated ? left->x : -clipLeftNegated;
            leftX = leftX < clipRight ? leftX : clipRight;
            const std::int32_t x0 = Trunc(leftX), x1 = Trunc(rightX);
            if (x0 < x1) {
                g_RasterRowX0 = x0;
                g_RasterRowX1 = x1;
                g_RasterRowLeft = left;
                g_RasterRowRight = right;
                if (g_RasterSpan != nullptr) g_RasterSpan();
            }
            if constexpr (!W.zOnly) g_RasterDestRowAddr += g_RasterDestPitch;
            if constexpr (HasZRow(W)) g_RasterZRowAddr += g_RasterZPitch;
            if (--g_RasterRowsLeft > 0) {
                right->x += right->dxdy;
                StepLeft<W>(*left);
                if constexpr (W.shadow) StepShadowRow();
            }
        }
        right->x += right->dxdy;
        RasterEdgeRecord* next = g_RasterEdgeNext;
        if (next == nullptr) return;
        RasterEdgeRecord* taking = nullptr;
        if (next == left) {
            StepLeft<W>(*left);
            right = taking = g_RasterEdgeNextRight;
        } else {
            left = taking = next;
        }
        if constexpr (W.shadow) StepShadowRow();
        g_RasterEdgeNext = nullptr;
        g_RasterRowsLeft = taking->yEnd - g_RasterPartEndRow;
    }
}

template <K63DWalk W> void SetupK63D() {
    using namespace k63d_walk;
    if (!RasterSetupMayDraw(SetupName<W>())) return;
    const int count = RasterVertexBuffer_Count();
    if (count < 3) return;
    RasterVertex* vertices = g_RasterVertices;
    Prepare<W>(vertices[0]);
    Prepare<W>(vertices[1]);
    const std::int32_t row0 = Trunc(vertices[0].y);
    std::int32_t previousRow = Trunc(vertices[1].y);
    for (int i = 2; i < count; ++i) {
        Prepare<W>(vertices[i]);
        const std::int32_t row = Trunc(vertices[i].y);
        Triangle<W>(&vertices[0], &vertices[i - 1], &vertices[i], row0, previousRow, row);
        previousRow = row;
    }
}
