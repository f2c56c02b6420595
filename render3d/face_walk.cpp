// The face walk of the twelve draw routines, and the cutting of the faces that cross the near or
// far plane: opaque faces at both planes straight into the rasteriser, translucent faces at one
// plane into the deferred lists. One template per operation, instantiated per attribute set.
#include "render3d/mesh_renderer.h"

#include "framework/debugstream.h"
#include "raster/rasterizer.h"
#include "raster/span_state.h"
#include "render3d/material_binder.h"

#include <algorithm>
#include <bit>
#include <ostream>

namespace {

constexpr bool Carries(std::uint32_t p_Format, std::uint32_t p_Field) {
    return (p_Format & p_Field) != 0;
}

float Lerp(float p_A, float p_B, float p_T) {
    return p_A + p_T * (p_B - p_A);
}

Color4 Lerp(const Color4& p_A, const Color4& p_B, float p_T) {
    return Color4{Lerp(p_A.r, p_B.r, p_T), Lerp(p_A.g, p_B.g, p_T), Lerp(p_A.b, p_B.b, p_T),
                  Lerp(p_A.a, p_B.a, p_T)};
}

// The vertex being built at the write position, or null once the buffer is full.
RasterVertex* Building() {
    return g_RasterVertexEnd < g_RasterVertices + RASTER_MAX_VERTICES ? g_RasterVertexEnd : nullptr;
}

RasterPosition Position(const ProjectedVertex& p_Vertex) {
    return RasterPosition{p_Vertex.x, p_Vertex.y, p_Vertex.depth, p_Vertex.w};
}

// Where a corner lies against the two depth planes; nearer wins when a code has both.
enum class Side { Near, Far, Inside };

Side SideOf(std::uint8_t p_Code) {
    if (p_Code & CLIP_NEAR) return Side::Near;
    if (p_Code & CLIP_FAR) return Side::Far;
    return Side::Inside;
}

// A deferred vertex at a projected position, every other field at its default.
ClipVertex RecordAt(const ProjectedVertex& p_Projected) {
    ClipVertex vertex;
    vertex.x = p_Projected.x;
    vertex.y = p_Projected.y;
    vertex.z = p_Projected.depth;
    vertex.w = p_Projected.w;
    return vertex;
}

// The record of corner k of the face at the walk's cursors: its projected position and, as the
// format carries them, its own texture pairs and words.
template <std::uint32_t Format> ClipVertex CornerRecord(const CMeshRenderer& p_Renderer, int p_Corner) {
    ClipVertex vertex = RecordAt(p_Renderer.m_Projected[p_Renderer.m_IndexCursor[p_Corner]]);
    if constexpr (Carries(Format, POLY_UV0)) {
        vertex.u0 = p_Renderer.m_TexCoords0[p_Corner].u;
        vertex.v0 = p_Renderer.m_TexCoords0[p_Corner].v;
    }
    if constexpr (Carries(Format, POLY_UV1)) {
        vertex.u1 = p_Renderer.m_TexCoords1[p_Corner].u;
        vertex.v1 = p_Renderer.m_TexCoords1[p_Corner].v;
    }
    if constexpr (Carries(Format, POLY_COLOR))
        vertex.colour = p_Renderer.m_ColourWords[p_Renderer.m_AttributeCursor[p_Corner]];
    if constexpr (Carries(Format, POLY_ALPHA))
        vertex.alpha = p_Renderer.m_AlphaWords[p_Renderer.m_AttributeCursor[p_Corner]];
    return vertex;
}

void LogMissing(const char* p_What) {
    static bool logged = false;
    if (logged) return;
    logged = true;
    DebugOut << "CMeshRenderer::DrawFaces: " << p_What << ", nothing drawn" << std::endl;
}

} // namespace

template <std::uint32_t Format>
void CMeshRenderer::WalkFaces(const CCamera& p_Camera, const CRenderMesh& p_Mesh) {
    constexpr bool words = Carries(Format, POLY_COLOR) || Carries(Format, POLY_ALPHA);
    if (m_Rasterizer == nullptr || m_Binder == nullptr) {
        LogMissing("no rasteriser or binder");
        return;
    }
    // The faces that every array the routine reads holds; a mesh of the game holds them all.
    std::size_t faces = std::min<std::size_t>(
        {p_Mesh.m_FaceCount, p_Mesh.m_CornerIndices.size() / 3, static_cast<std::size_t>(m_FaceCapacity)});
    const auto limitByCoords = [&](const CRenderMesh::TexCoord* p_Cursor) {
        if (p_Cursor == nullptr) {
            LogMissing("texture coordinates missing");
            faces = 0;
        } else if (p_Cursor == p_Mesh.m_TexCoords.data()) {
            faces = std::min(faces, p_Mesh.m_TexCoords.size() / 3);
        }
    };
    if constexpr (Carries(Format, POLY_UV0)) limitByCoords(m_TexCoords0);
    if constexpr (Carries(Format, POLY_UV1)) limitByCoords(m_TexCoords1);
    if constexpr (words) {
        const bool missing = (Carries(Format, POLY_COLOR) && m_ColourWords == nullptr) ||
                             (Carries(Format, POLY_ALPHA) && m_AlphaWords == nullptr);
        if (missing) LogMissing("colour or alpha words missing");
        faces = missing ? 0 : std::min(faces, p_Mesh.m_AttributeIndices.size() / 3);
    }

    m_IndexCursor = p_Mesh.m_CornerIndices.data();
    m_AttributeCursor = words ? p_Mesh.m_AttributeIndices.data() : nullptr;
    m_FaceCodeCursor = m_FaceFlags;
    for (std::uint32_t slot = 0; slot < p_Mesh.m_SlotCount; ++slot) {
        CMaterial* material = slot < m_MaterialList.size() ? m_MaterialList[slot] : nullptr;
        std::size_t count = slot < p_Mesh.m_SlotFaceCounts.size() ? p_Mesh.m_SlotFaceCounts[slot] : 0;
        count = std::min(count, faces);
        faces -= count;
        if (m_Binder->Bind(*m_Rasterizer, material, m_OverrideMaterialData, m_BindValue) ==
            CMaterialBinder::Bound) {
            for (; count > 0; --count) {
                DrawOpaqueFace<Format>(p_Camera);
                AdvanceFace<Format>();
            }
            m_Binder->Unbind(*m_Rasterizer, material, m_OverrideMaterialData);
        } else {
            // Refused as translucent: the rasteriser was not touched, and is not released.
            for (; count > 0; --count) {
                KeepTranslucentFace<Format>(p_Camera, material);
                AdvanceFace<Format>();
            }
        }
    }
}

template <std::uint32_t Format> void CMeshRenderer::AdvanceFace() {
    ++m_FaceCodeCursor;
    m_IndexCursor += 3;
    if constexpr (Carries(Format, POLY_COLOR) || Carries(Format, POLY_ALPHA)) m_AttributeCursor += 3;
    if constexpr (Carries(Format, POLY_UV0)) m_TexCoords0 += 3;
    if constexpr (Carries(Format, POLY_UV1)) m_TexCoords1 += 3;
}

template <std::uint32_t Format> void CMeshRenderer::DrawOpaqueFace(const CCamera& p_Camera) {
    const std::uint8_t code = *m_FaceCodeCursor;
    if (code & CLIP_REJECT) return;
    if (code & (CLIP_NEAR | CLIP_FAR)) {
        ClipOpaque<Format>(p_Camera);
        return;
    }
    // Side bits alone need no cutting: the set-up clips to the clip rectangle. Only channel 0 and
    // the colour reach the rasteriser; slots not written keep what the buffer held.
    RasterVertexBuffer_Reset();
    for (int k = 0; k < 3; ++k) {
        if constexpr (Carries(Format, POLY_UV0)) {
            g_RasterVertexEnd->u = m_TexCoords0[k].u;
            g_RasterVertexEnd->v = m_TexCoords0[k].v;
        }
        if constexpr (Carries(Format, POLY_COLOR))
            SetVertexColor(ColorToFloats(m_ColourWords[m_AttributeCursor[k]]));
        CRasterizer::PushPosition(Position(m_Projected[m_IndexCursor[k]]));
    }
    CRasterizer::FlushPolygon();
}

template <std::uint32_t Format>
void CMeshRenderer::KeepTranslucentFace(const CCamera& p_Camera, CMaterial* p_Material) {
    const std::uint8_t code = *m_FaceCodeCursor;
    if (code & CLIP_REJECT) return;
    if (code & (CLIP_NEAR | CLIP_FAR)) {
        ClipDeferred<Format>(p_Camera, p_Material, m_OverrideMaterialData);
        return;
    }
    DeferredPolygon polygon;
    polygon.clipCode = code;
    polygon.vertexFormat = Format;
    polygon.vertexCount = 3;
    polygon.material = p_Material;
    polygon.materialData = m_OverrideMaterialData;
    polygon.firstVertex = static_cast<std::uint32_t>(m_ClipVertices.size());
    polygon.tag = m_BindValue;
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const ClipVertex& vertex = m_ClipVertices.emplace_back(CornerRecord<Format>(*this, k));
        sum = k == 0 ? vertex.w : sum + vertex.w;
    }
    // A product by the float nearest 1/3, which a clipped polygon's division does not match.
    polygon.key = sum * std::bit_cast<float>(0x3EAAAAABu);
    m_DeferredPolygons.push_back(polygon);
}

template <std::uint32_t Format> void CMeshRenderer::ClipOpaque(const CCamera& p_Camera) {
    RasterVertexBuffer_Reset();
    const std::uint16_t* corners = m_IndexCursor;
    Color4 colours[3];
    if constexpr (Carries(Format, POLY_COLOR))
        for (int k = 0; k < 3; ++k)
            colours[k] = ColorToFloats(m_ColourWords[m_AttributeCursor[k]]);

    // The point where the edge from prev to cur meets the plane, interpolated from prev whichever
    // end lies inside.
    const auto planePoint = [&](int p_Prev, int p_Cur, float p_Plane) {
        RasterVertex* vertex = Building();
        if (vertex == nullptr) return;
        const Float4& a = m_Positions[corners[p_Prev]];
        const Float4& b = m_Positions[corners[p_Cur]];
        const float t = (p_Plane - a.z) / (b.z - a.z);
        ProjectedVertex projected;
        ProjectVertex(p_Camera, projected, CVector3(Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), p_Plane));
        if constexpr (Carries(Format, POLY_UV0)) {
            vertex->u = Lerp(m_TexCoords0[p_Prev].u, m_TexCoords0[p_Cur].u, t);
            vertex->v = Lerp(m_TexCoords0[p_Prev].v, m_TexCoords0[p_Cur].v, t);
        }
        if constexpr (Carries(Format, POLY_COLOR)) SetVertexColor(Lerp(colours[p_Prev], colours[p_Cur], t));
        CRasterizer::PushPosition(Position(projected));
    };
    const auto corner = [&](int p_Corner) {
        RasterVertex* vertex = Building();
        if (vertex == nullptr) return;
        if constexpr (Carries(Format, POLY_UV0)) {
            vertex->u = m_TexCoords0[p_Corner].u;
            vertex->v = m_TexCoords0[p_Corner].v;
        }
        if constexpr (Carries(Format, POLY_COLOR)) SetVertexColor(colours[p_Corner]);
        CRasterizer::PushPosition(Position(m_Projected[corners[p_Corner]]));
    };
    const auto plane = [&](Side p_Side) { return p_Side == Side::Near ? p_Camera.Near() : p_Camera.Far(); };

    // Edges 2 to 0, 0 to 1, 1 to 2. An edge leaving a plane's outside meets that plane first, then
    // the plane of the side it enters.
    for (int cur = 0; cur < 3; ++cur) {
        const int prev = (cur + 2) % 3;
        const Side from = SideOf(m_VertexCodes[corners[prev]]);
        const Side to = SideOf(m_VertexCodes[corners[cur]]);
        if (from != to) {
            if (from != Side::Inside) planePoint(prev, cur, plane(from));
            if (to != Side::Inside) planePoint(prev, cur, plane(to));
        }
        if (to == Side::Inside) corner(cur);
    }
    CRasterizer::FlushPolygon();
}

template <std::uint32_t Format>
void CMeshRenderer::ClipDeferred(const CCamera& p_Camera, CMaterial* p_Material, const void* p_Data) {
    const std::uint8_t code = *m_FaceCodeCursor;
    // One plane only: near when the face crosses it, else far.
    const bool nearPlane = (code & CLIP_NEAR) != 0;
    const float planeZ = nearPlane ? p_Camera.Near() : p_Camera.Far();
    const std::uint8_t outsideBit = nearPlane ? CLIP_NEAR : CLIP_FAR;
    const std::uint16_t* corners = m_IndexCursor;

    DeferredPolygon polygon;
    polygon.clipCode = code;
    polygon.vertexFormat = Format;
    polygon.material = p_Material;
    polygon.materialData = p_Data;
    polygon.firstVertex = static_cast<std::uint32_t>(m_ClipVertices.size());
    polygon.tag = m_BindValue;

    const auto keep = [&](const ClipVertex& p_Vertex) {
        m_ClipVertices.push_back(p_Vertex);
        ++polygon.vertexCount;
        polygon.key += p_Vertex.w;
    };
    // The point where the edge meets the plane, interpolated from its inside corner.
    const auto planePoint = [&](int p_Inside, int p_Outside) {
        const Float4& a = m_Positions[corners[p_Inside]];
        const Float4& b = m_Positions[corners[p_Outside]];
        const float t = (planeZ - a.z) / (b.z - a.z);
        ProjectedVertex projected;
        ProjectVertex(p_Camera, projected, CVector3(Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), planeZ));
        ClipVertex vertex = RecordAt(projected);
        if constexpr (Carries(Format, POLY_UV0)) {
            vertex.u0 = Lerp(m_TexCoords0[p_Inside].u, m_TexCoords0[p_Outside].u, t);
            vertex.v0 = Lerp(m_TexCoords0[p_Inside].v, m_TexCoords0[p_Outside].v, t);
        }
        if constexpr (Carries(Format, POLY_UV1)) {
            vertex.u1 = Lerp(m_TexCoords1[p_Inside].u, m_TexCoords1[p_Outside].u, t);
            vertex.v1 = Lerp(m_TexCoords1[p_Inside].v, m_TexCoords1[p_Outside].v, t);
        }
        const auto word = [&](const std::uint32_t* p_Words) {
            return ColourWord(Lerp(ColorToFloats(p_Words[m_AttributeCursor[p_Inside]]),
                                   ColorToFloats(p_Words[m_AttributeCursor[p_Outside]]), t));
        };
        if constexpr (Carries(Format, POLY_COLOR)) vertex.colour = word(m_ColourWords);
        if constexpr (Carries(Format, POLY_ALPHA)) vertex.alpha = word(m_AlphaWords);
        keep(vertex);
    };
    const auto corner = [&](int p_Corner) { keep(CornerRecord<Format>(*this, p_Corner)); };

    for (int cur = 0; cur < 3; ++cur) {
        const int prev = (cur + 2) % 3;
        const bool curOut = (m_VertexCodes[corners[cur]] & outsideBit) != 0;
        const bool prevOut = (m_VertexCodes[corners[prev]] & outsideBit) != 0;
        if (curOut && !prevOut) {
            planePoint(prev, cur);
        } else if (!curOut) {
            if (prevOut) planePoint(cur, prev);
            corner(cur);
        }
    }
    // The mean w of what was kept (a face wholly outside the plane never comes here).
    if (polygon.vertexCount > 0) polygon.key /= static_cast<float>(polygon.vertexCount);
    m_DeferredPolygons.push_back(polygon);
}

#define KELMORA_DRAW_ROUTINE(suffix, format)                                                                 \
    void CMeshRenderer::DrawFaces##suffix(CCamera& p_Camera, const CRenderMesh& p_Mesh) {                    \
        WalkFaces<format>(p_Camera, p_Mesh);                                                                 \
    }

KELMORA_DRAW_ROUTINE(, 0)
KELMORA_DRAW_ROUTINE(C, POLY_COLOR)
KELMORA_DRAW_ROUTINE(A, POLY_ALPHA)
KELMORA_DRAW_ROUTINE(CA, POLY_COLOR | POLY_ALPHA)
KELMORA_DRAW_ROUTINE(T1, POLY_UV0)
KELMORA_DRAW_ROUTINE(CT1, POLY_COLOR | POLY_UV0)
KELMORA_DRAW_ROUTINE(AT1, POLY_ALPHA | POLY_UV0)
KELMORA_DRAW_ROUTINE(CAT1, POLY_COLOR | POLY_ALPHA | POLY_UV0)
KELMORA_DRAW_ROUTINE(T2, POLY_UV0 | POLY_UV1)
KELMORA_DRAW_ROUTINE(CT2, POLY_COLOR | POLY_UV0 | POLY_UV1)
KELMORA_DRAW_ROUTINE(AT2, POLY_ALPHA | POLY_UV0 | POLY_UV1)
KELMORA_DRAW_ROUTINE(CAT2, POLY_COLOR | POLY_ALPHA | POLY_UV0 | POLY_UV1)
