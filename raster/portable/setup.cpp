// The portable triangle set-up, edge walker and wireframe: the reference for every family.
#include "raster/portable/portable.h"

#include "framework/bitmap.h"
#include "framework/draw2d.h"
#include "framework/fpconvert.h"
#include "raster/corners.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

// The long edge, the upper short edge and the lower short edge of the triangle being drawn.
RasterEdgeRecord s_Edges[3];

// Both bits are needed: the fast-perspective bit alone leaves a record on the affine path.
bool IsPerspective(std::uint32_t p_Caps) {
    return (p_Caps & RASTER_FASTPERSPECTIVE) != 0 && (p_Caps & RASTER_DEPTH) != 0;
}

// Rewrites the vertex in place, so a second call on the same vertex would apply the offsets and
// scales again.
void Prepare(RasterVertex& p_Vertex, std::uint32_t p_Caps) {
    // The half-pixel shift makes each later truncation land on pixel centres. Example: original y
    // 2.7 becomes 3.2, and the first row drawn is then sampled at 4.0, which is the centre of row
    // 3.
    p_Vertex.x += 0.5f;
    p_Vertex.y += 0.5f;
    p_Vertex.u *= g_RasterTexScaleU;
    p_Vertex.v *= g_RasterTexScaleV;
    if (IsPerspective(p_Caps)) {
        // With perspective, u and v are premultiplied by w, and w stays unscaled.
        p_Vertex.u *= p_Vertex.w;
        p_Vertex.v *= p_Vertex.w;
    } else {
        // Without perspective, w is the depth itself, taken into integer units here, so spans can
        // truncate it directly.
        p_Vertex.w *= 2147483648.0f;
    }
    if ((p_Caps & RASTER_GOURAUDMONO) != 0) {
        // The intensity channel b is capped at 1 before scaling, so it stays at most 32767.
        if (p_Vertex.b > 1.0f) p_Vertex.b = 1.0f;
        p_Vertex.r *= 32767.0f;
        p_Vertex.g *= 32767.0f;
        p_Vertex.b *= 32767.0f;
        p_Vertex.a *= 32767.0f;
    }
}

bool HasRows(const RasterEdgeRecord& p_Edge) {
    return p_Edge.dxdy != RASTER_NO_ROWS;
}

// The long edge runs from top to bottom and spans every row. A triangle whose long edge covers no
// row draws nothing.
void DrawTriangle(const RasterVertex* p_A, const RasterVertex* p_B, const RasterVertex* p_C) {
    const auto [top, middle, bottom] = RasterSortCorners(p_A, p_B, p_C);

    RasterEdgeRecord* longEdge = &s_Edges[0];
    RasterEdgeRecord* upper = &s_Edges[1];
    RasterEdgeRecord* lower = &s_Edges[2];
    EdgeSetupC(top, bottom, longEdge, false);
    if (!HasRows(*longEdge)) return;
    EdgeSetupC(top, middle, upper, false);
    RasterEdgeRecord* left = nullptr;
    RasterEdgeRecord* right = nullptr;
    // The upper short edge covers no row, so the lower short edge pairs with the long edge for the
    // whole triangle.
    if (!HasRows(*upper)) {
        EdgeSetupC(middle, bottom, lower, false);
        if (!HasRows(*lower)) return;
        if (longEdge->x < lower->x)
            left = longEdge, right = lower;
        else
            left = lower, right = longEdge;
        g_RasterEdgeLeft2 = nullptr;
        g_RasterEdgeRight2 = nullptr;
    } else {
        // Equal slopes make the upper short edge the left one.
        if (longEdge->dxdy < upper->dxdy)
            left = longEdge, right = upper;
        else
            left = upper, right = longEdge;
        // A middle corner right of both others makes the lower short edge surely a right edge.
        const bool xOnly = top->x < middle->x && bottom->x < middle->x;
        EdgeSetupC(middle, bottom, lower, xOnly);
        if (!HasRows(*lower)) {
            g_RasterEdgeLeft2 = nullptr;
            g_RasterEdgeRight2 = nullptr;
        } else if (left->yEnd > right->yEnd) {
            g_RasterEdgeLeft2 = left;
            g_RasterEdgeRight2 = lower;
        } else {
            g_RasterEdgeLeft2 = lower;
            g_RasterEdgeRight2 = right;
        }
    }
    g_RasterEdgeLeft = left;
    g_RasterEdgeRight = right;
    // The edge walker reads the four edge pointers set just above.
    if (g_RasterEdge != nullptr) g_RasterEdge();
}

std::uint8_t* RowAddress(std::uint8_t* p_Base, std::int32_t p_Row, std::int32_t p_Pitch) {
    if (p_Base == nullptr) return nullptr;
    return p_Base + static_cast<std::ptrdiff_t>(p_Row) * p_Pitch;
}

// Draws one row, then advances everything to the next row. Only the left edge's z, u, v and i are
// stepped, because spans read those from the left edge record.
void RowBody(RasterEdgeRecord* p_Left, RasterEdgeRecord* p_Right, std::uint32_t p_Caps) {
    // Truncation clips both ends. The span covers x0 up to, but not including, x1, and an empty or
    // inverted range draws nothing.
    const std::int32_t x0 = std::max(TruncateLow32(g_RasterClipLeftF), TruncateLow32(p_Left->x));
    const std::int32_t x1 = std::min(TruncateLow32(p_Right->x), g_RasterClipXEnd);
    g_RasterSpanX0 = x0;
    g_RasterSpanX1 = x1;
    if (x0 < x1 && g_RasterSpan != nullptr) g_RasterSpan();
    g_RasterDestRow += g_RasterDestPitch;
    p_Right->x += p_Right->dxdy;
    p_Left->x += p_Left->dxdy;
    // A null z row stays null instead of being offset.
    if ((p_Caps & (RASTER_DEPTH | RASTER_ZBUFFER)) != 0 && g_RasterZRow != nullptr)
        g_RasterZRow += g_RasterZPitch;
    if ((p_Caps & RASTER_DEPTH) != 0) p_Left->z += p_Left->dzdy;
    if ((p_Caps & RASTER_TEXTURE) != 0) {
        p_Left->u += p_Left->dudy;
        p_Left->v += p_Left->dvdy;
    }
    if ((p_Caps & RASTER_GOURAUDMONO) != 0) p_Left->i += p_Left->didy;
    if ((p_Caps & RASTER_SHADOW) != 0) {
        // The shadow row values step by matrix row 0 per screen row, as set up in EdgeWalkC.
        g_RasterShadowRowS += g_RasterShadowMatrix[0][2];
        g_RasterShadowRowT += g_RasterShadowMatrix[0][3];
        g_RasterShadowRowW += g_RasterShadowMatrix[0][0];
    }
}

} // namespace

// Draws the vertex buffer as a fan around vertex 0. Each vertex is prepared exactly once, just
// before the first triangle that uses it.
void TriangleSetupC() {
    if (!RasterSetupMayDraw("TriangleSetupC")) return;
    const std::uint32_t caps = g_RasterCaps;
    const int count = RasterVertexBuffer_Count();
    // Vertices 0 and 1 are prepared even when no triangle follows.
    Prepare(g_RasterVertices[0], caps);
    Prepare(g_RasterVertices[1], caps);
    for (int k = 2; k < count; ++k) {
        Prepare(g_RasterVertices[k], caps);
        DrawTriangle(&g_RasterVertices[0], &g_RasterVertices[k - 1], &g_RasterVertices[k]);
    }
}

void EdgeSetupC(const RasterVertex* p_A, const RasterVertex* p_B, RasterEdgeRecord* p_Edge, bool p_XOnly) {
    // Corners truncating to the same row give no rows. This is also what keeps the division below
    // away from zero.
    if (TruncateLow32(p_A->y) == TruncateLow32(p_B->y)) {
        p_Edge->dxdy = RASTER_NO_ROWS;
        return;
    }
    const RasterVertex* top = p_A->y < p_B->y ? p_A : p_B;
    const RasterVertex* bottom = top == p_A ? p_B : p_A;
    const std::int32_t yTop = TruncateLow32(top->y);
    const std::int32_t yBottom = TruncateLow32(bottom->y);
    // An edge lying wholly above or below the clip rows is marked as empty.
    if (yTop >= g_RasterClipYEnd || yBottom <= g_RasterClipTop) {
        p_Edge->dxdy = RASTER_NO_ROWS;
        return;
    }
    const float inv = 1.0f / (bottom->y - top->y);
    p_Edge->yEnd = std::min(yBottom, g_RasterClipYEnd);
    p_Edge->yStart = std::max(yTop, g_RasterClipTop);
    // From the top corner to the centre of the first row drawn.
    const float pre = static_cast<float>(p_Edge->yStart + 1) - top->y;
    p_Edge->dxdy = (bottom->x - top->x) * inv;
    p_Edge->x = top->x + p_Edge->dxdy * pre;
    // Only the row range, x and dxdy are needed for an edge that is always a right edge.
    if (p_XOnly) return;
    const std::uint32_t caps = g_RasterCaps;
    if ((caps & RASTER_DEPTH) != 0) {
        // Depth is interpolated from w, and intensity from b.
        p_Edge->dzdy = (bottom->w - top->w) * inv;
        p_Edge->z = top->w + p_Edge->dzdy * pre;
    }
    if ((caps & RASTER_TEXTURE) != 0) {
        p_Edge->dudy = (bottom->u - top->u) * inv;
        p_Edge->u = top->u + p_Edge->dudy * pre;
        p_Edge->dvdy = (bottom->v - top->v) * inv;
        p_Edge->v = top->v + p_Edge->dvdy * pre;
    }
    if ((caps & RASTER_GOURAUDMONO) != 0) {
        p_Edge->didy = (bottom->b - top->b) * inv;
        p_Edge->i = top->b + p_Edge->didy * pre;
    }
}

void EdgeWalkC() {
    RasterEdgeRecord* left = g_RasterEdgeLeft;
    RasterEdgeRecord* right = g_RasterEdgeRight;
    const std::uint32_t caps = g_RasterCaps;
    const bool perspective = IsPerspective(caps);
    g_RasterSpanEdge = left;
    g_RasterDestRow = RowAddress(g_RasterDestPixels, left->yStart, g_RasterDestPitch);
    g_RasterZRow = RowAddress(g_RasterZPixels, left->yStart, g_RasterZPitch);

    // Steps of linear quantities along a row, from any two edges of the triangle.
    const float inv = 1.0f / (right->dxdy - left->dxdy);
    if ((caps & RASTER_DEPTH) != 0) {
        g_RasterDzDx = (right->dzdy - left->dzdy) * inv;
        g_RasterDzDx32 = g_RasterDzDx * 32.0f;
        // Perspective w was not scaled by Prepare, so its integer step takes the 2^31 factor here
        // instead.
        g_RasterDzDxInt =
            perspective ? TruncateLow32(g_RasterDzDx * 2147483648.0f) : TruncateLow32(g_RasterDzDx);
    }
    if ((caps & RASTER_TEXTURE) != 0) {
        g_RasterDuDx = (right->dudy - left->dudy) * inv;
        g_RasterDvDx = (right->dvdy - left->dvdy) * inv;
        if (perspective) {
            g_RasterDuDx32 = g_RasterDuDx * 32.0f;
            g_RasterDvDx32 = g_RasterDvDx * 32.0f;
        } else {
            // Shifting through unsigned keeps a negative step's left shift defined; spans get the
            // step with 6 extra low bits.
            g_RasterDuDxInt =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(TruncateLow32(g_RasterDuDx)) << 6);
            g_RasterDvDxInt =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(TruncateLow32(g_RasterDvDx)) << 6);
        }
    }
    if ((caps & RASTER_GOURAUDMONO) != 0) {
        g_RasterDiDx = (right->didy - left->didy) * inv;
        g_RasterDiDxInt = TruncateLow32(g_RasterDiDx);
    }
    if ((caps & RASTER_SHADOW) != 0) {
        const float y = static_cast<float>(left->yStart);
        // Shadow row values start at row yStart from matrix rows 0 and 2; RowBody steps them
        // afterwards.
        g_RasterShadowRowS = y * g_RasterShadowMatrix[0][2] + g_RasterShadowMatrix[2][2];
        g_RasterShadowRowT = y * g_RasterShadowMatrix[0][3] + g_RasterShadowMatrix[2][3];
        g_RasterShadowRowW = y * g_RasterShadowMatrix[0][0] + g_RasterShadowMatrix[2][0];
    }

    // The first part stops where either starting edge ends. The second part resumes from that row
    // with the edge pair DrawTriangle chose.
    const std::int32_t upperEnd = std::min(left->yEnd, right->yEnd);
    for (std::int32_t row = left->yStart; row < upperEnd; ++row)
        RowBody(left, right, caps);
    if (g_RasterEdgeLeft2 != nullptr) {
        g_RasterSpanEdge = g_RasterEdgeLeft2;
        EdgeWalkPartC(upperEnd, g_RasterEdgeLeft2->yEnd, g_RasterEdgeLeft2, g_RasterEdgeRight2);
    }
}

void EdgeWalkPartC(std::int32_t p_First, std::int32_t p_End, RasterEdgeRecord* p_Left,
                   RasterEdgeRecord* p_Right) {
    const std::uint32_t caps = g_RasterCaps;
    // Shares RowBody with EdgeWalkC, so the destination and z rows simply continue from where the
    // first part left them.
    for (std::int32_t row = p_First; row < p_End; ++row)
        RowBody(p_Left, p_Right, caps);
}

void WireframeSetupC() {
    if (!RasterSetupMayDraw("WireframeSetupC") || g_RasterDestination == nullptr) return;
    // The clip rectangle is inclusive, hence the minus one on each end.
    const CPixelRect clip(g_RasterClipLeft, g_RasterClipTop, g_RasterClipXEnd - 1, g_RasterClipYEnd - 1);
    const auto point = [](const RasterVertex& p_Vertex) {
        return CPixelPoint{TruncateLow32(p_Vertex.x), TruncateLow32(p_Vertex.y)};
    };
    const int count = RasterVertexBuffer_Count();
    for (int k = 2; k < count; ++k) {
        const CPixelPoint first = point(g_RasterVertices[0]);
        const CPixelPoint previous = point(g_RasterVertices[k - 1]);
        const CPixelPoint current = point(g_RasterVertices[k]);
        // Uses raw vertex coordinates, without the half-pixel shift. Edges shared by neighbouring
        // fan triangles are drawn more than once.
        DrawLine(*g_RasterDestination, previous, first, clip, 0xFFFFFFFF);
        DrawLine(*g_RasterDestination, current, previous, clip, 0xFFFFFFFF);
        DrawLine(*g_RasterDestination, first, current, clip, 0xFFFFFFFF);
    }
}
