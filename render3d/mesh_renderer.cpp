// The draw sequence of one mesh over the vertex stage, the shared projection and colour
// operations of the face walk, and the sorted pass over the deferred polygons.
#include "render3d/mesh_renderer.h"

#include "raster/rasterizer.h"
#include "raster/span_state.h"
#include "render3d/material_binder.h"

#include <algorithm>
#include <bit>
#include <cmath>

CMeshRenderer::CMeshRenderer(std::uint32_t p_VertexCapacity, std::uint32_t p_FaceCapacity,
                             std::uint32_t p_ThirdCount)
    : CRenderDevice(p_VertexCapacity, p_FaceCapacity, p_ThirdCount) {
    // Reserving rather than sizing keeps the three lists empty while letting them grow by
    // push_back without reallocating until they pass the vertex or face capacity.
    m_ClipVertices.reserve(p_VertexCapacity);
    m_DeferredPolygons.reserve(p_FaceCapacity);
    m_SortList.reserve(p_FaceCapacity);
}

// The copies live in a std::list, so adding a copy never moves earlier ones, and the pointers
// stored in m_MaterialList stay valid until the owner empties that list. For example, an override
// material flagged per-instance over three slots gives one copy and the entries copy, copy, copy,
// null. Under an override table, the same material in two slots gets two copies.
void CMeshRenderer::BuildMaterialList(const CRenderMesh& p_Mesh) {
    m_MaterialList.clear();
    CMaterial* sharedCopy = nullptr;
    for (std::uint32_t slot = 0; slot < p_Mesh.m_SlotCount; ++slot) {
        CMaterial* material = nullptr;
        if (m_OverrideMaterial)
            material = m_OverrideMaterial;
        else if (m_OverrideMaterialTable)
            material = m_OverrideMaterialTable[slot];
        else if (slot < p_Mesh.m_Materials.size())
            material = p_Mesh.m_Materials[slot];
        if (material && (material->m_Flags & CMaterial::FlagCopyPerInstance)) {
            // sharedCopy is only ever set under an override material, so this branch reuses the
            // first slot's copy for every later slot.
            if (m_OverrideMaterial && sharedCopy) {
                material = sharedCopy;
            } else {
                m_MaterialCopies.push_back(*material);
                material = &m_MaterialCopies.back();
                if (m_OverrideMaterial) sharedCopy = material;
            }
        }
        m_MaterialList.push_back(material);
    }
    // The trailing null entry is added even when the mesh has no slots, so the list always holds
    // at least one entry.
    m_MaterialList.push_back(nullptr);
}

CMeshRenderer::DrawRoutine CMeshRenderer::SelectDrawRoutine(std::uint32_t p_Flags) {
    // Only the texture-channel bits and the colour and alpha bits choose the routine. For example,
    // 0x1104001 masks to 0x1 and gives FacesT1, while 0x2 or 0x5 match no case and draw plain
    // faces.
    switch (p_Flags & 0x60EFFu) {
    case 0x1:
        return DrawRoutine::FacesT1;
    case 0x3:
        return DrawRoutine::FacesT2;
    case 0x20000:
        return DrawRoutine::FacesC;
    case 0x20001:
        return DrawRoutine::FacesCT1;
    case 0x20003:
        return DrawRoutine::FacesCT2;
    case 0x40000:
        return DrawRoutine::FacesA;
    case 0x40001:
        return DrawRoutine::FacesAT1;
    case 0x40003:
        return DrawRoutine::FacesAT2;
    case 0x60000:
        return DrawRoutine::FacesCA;
    case 0x60001:
        return DrawRoutine::FacesCAT1;
    case 0x60003:
        return DrawRoutine::FacesCAT2;
    default:
        return DrawRoutine::Faces;
    }
}

void CMeshRenderer::Draw(CCamera& p_Camera, const CRenderMesh& p_Mesh, std::uint32_t p_Flags) {
    using Routine = void (CMeshRenderer::*)(CCamera&, const CRenderMesh&);
    // The enum value indexes this table, so its order must stay the same as DrawRoutine's.
    static constexpr Routine kRoutines[] = {
        &CMeshRenderer::DrawFaces,   &CMeshRenderer::DrawFacesT1,   &CMeshRenderer::DrawFacesT2,
        &CMeshRenderer::DrawFacesC,  &CMeshRenderer::DrawFacesCT1,  &CMeshRenderer::DrawFacesCT2,
        &CMeshRenderer::DrawFacesA,  &CMeshRenderer::DrawFacesAT1,  &CMeshRenderer::DrawFacesAT2,
        &CMeshRenderer::DrawFacesCA, &CMeshRenderer::DrawFacesCAT1, &CMeshRenderer::DrawFacesCAT2};
    (this->*kRoutines[static_cast<int>(SelectDrawRoutine(p_Flags))])(p_Camera, p_Mesh);
    m_BindValue = 0;
}

void CMeshRenderer::DrawInstance(CCamera& p_Camera, const CTransform& p_Node, const CRenderMesh& p_Mesh) {
    // The transform is always requested here, so the vertex stage fills the clip codes before the
    // wholly-outside test reads them.
    std::uint32_t flags = TransformMesh(p_Camera, p_Node, p_Mesh, RENDER_TRANSFORM | RENDER_DEFORMED);
    // A mesh wholly outside one plane draws nothing and keeps the previous material list.
    if (!WhollyOutside()) {
        BuildMaterialList(p_Mesh);
        // When the mesh has its own coordinates, RENDER_TEX0 is added, which moves the selection
        // from a plain routine to its T1 form.
        flags |= GenerateTexCoords(p_Camera, p_Node, p_Mesh, flags);
        Draw(p_Camera, p_Mesh, flags);
    }
    // EndMesh runs whether or not the mesh was drawn, so no texture, colour or alpha pointer
    // outlives this draw.
    EndMesh();
}

void CMeshRenderer::DrawMesh(CCamera& p_Camera, const CObjectGroup& p_Group, const CRenderMesh& p_Mesh,
                             std::uint32_t p_ExtraFlags, std::uint32_t p_BindValue) {
    m_BindValue = p_BindValue;
    // Only the caller's top twelve bits survive, and RENDER_TRANSFORM (0x100000) lies among them,
    // so the vertex stage runs only when the caller passes it.
    std::uint32_t flags = (p_ExtraFlags & 0xFFF00000u) | RENDER_DEFORMED;
    flags = TransformMeshDirect(p_Camera, p_Group, p_Mesh, flags);
    if (!WhollyOutside()) {
        BuildMaterialList(p_Mesh);
        // Coordinates are generated against the root transform, because a bone-bound mesh has no
        // single placing node.
        flags |= GenerateTexCoords(p_Camera, *CTransform::Root, p_Mesh, flags);
        Draw(p_Camera, p_Mesh, flags);
    }
    // The bind value holds for this draw only, drawn or not.
    m_BindValue = 0;
    EndMesh();
}

ProjectedVertex& CMeshRenderer::ProjectVertex(const CCamera& p_Camera, ProjectedVertex& p_Out,
                                              const CVector3& p_Point) {
    const float a = p_Camera.DepthScale();
    // depth = a - a·near/z, which is 0 when z equals near. For example, with a = 2, near = 1 and z
    // = 4: w = 0.25 and depth = 2 - 0.5 = 1.5.
    const float b = p_Camera.Near() * a;
    const float w = 1.0f / p_Point.z;
    p_Out.x = p_Point.x * p_Camera.FocalX() * w + p_Camera.CenterX();
    p_Out.y = p_Point.y * p_Camera.FocalY() * w + p_Camera.CenterY();
    p_Out.depth = a - w * b;
    p_Out.w = w;
    return p_Out;
}

Color4 CMeshRenderer::ColorToFloats(std::uint32_t p_Word) {
    // A product, not a division: the two differ in the last bit for some bytes.
    const float k = std::bit_cast<float>(0x3B808081u);
    return Color4{static_cast<float>((p_Word >> 16) & 0xFF) * k, static_cast<float>((p_Word >> 8) & 0xFF) * k,
                  static_cast<float>(p_Word & 0xFF) * k, static_cast<float>(p_Word >> 24) * k};
}

void CMeshRenderer::SetVertexColor(const Color4& p_Colour) {
    // Once the write position has reached the end of the rasteriser buffer, nothing is written;
    // alpha is never touched.
    if (g_RasterVertexEnd >= g_RasterVertices + RASTER_MAX_VERTICES) return;
    g_RasterVertexEnd->r = p_Colour.r;
    g_RasterVertexEnd->g = p_Colour.g;
    g_RasterVertexEnd->b = p_Colour.b;
}

void CMeshRenderer::DrawSortedPolygons() {
    // The sort list is rebuilt on each call, so calling twice draws the same polygons twice.
    if (m_DeferredPolygons.empty() || m_Rasterizer == nullptr || m_Binder == nullptr) return;
    m_SortList.clear();
    for (DeferredPolygon& polygon : m_DeferredPolygons)
        m_SortList.push_back(&polygon);
    // Farthest first. A key that is not a number (a mesh with such positions) goes first rather
    // than breaking the sort's ordering.
    std::stable_sort(m_SortList.begin(), m_SortList.end(),
                     [](const DeferredPolygon* p_A, const DeferredPolygon* p_B) {
                         // Ascending key is ascending w, which means farthest first. A NaN on the
                         // right is never less than anything, and a NaN on the left is less than
                         // every number, so NaN keys gather at the front.
                         if (std::isnan(p_B->key)) return false;
                         return std::isnan(p_A->key) || p_A->key < p_B->key;
                     });
    CMaterial* material = nullptr;
    const void* data = nullptr;
    bool bound = false;
    for (const DeferredPolygon* polygon : m_SortList) {
        // The first pass unbinds the null material and data. A change of tag alone does not
        // rebind, so a run keeps the tag of its first polygon.
        if (!bound || polygon->material != material || polygon->materialData != data) {
            m_Binder->Unbind(*m_Rasterizer, material, data);
            m_Binder->BindVarTransparency(*m_Rasterizer, polygon->material, polygon->materialData,
                                          polygon->tag);
            material = polygon->material;
            data = polygon->materialData;
            bound = true;
        }
        // Only the six plane bits reach the rasteriser.
        m_Rasterizer->SetFaceClip(polygon->clipCode & 0x3F);
        RasterVertexBuffer_Reset();
        // A polygon whose vertices are not all in the list draws none of them.
        const std::size_t first = polygon->firstVertex;
        // Written as a subtraction so that first + count cannot overflow. For example, first 10,
        // count 4 and 12 clip vertices give 4 > 2, so the count becomes 0.
        const std::size_t count =
            first <= m_ClipVertices.size() && polygon->vertexCount <= m_ClipVertices.size() - first
                ? polygon->vertexCount
                : 0;
        for (std::size_t i = 0; i < count; ++i) {
            RasterVertex* out = RasterVertexBuffer_Next();
            if (out == nullptr) break;
            const ClipVertex& in = m_ClipVertices[first + i];
            // Only colour and channel 0 are carried; alpha words and channel 1 are not read here.
            if (polygon->vertexFormat & POLY_COLOR) {
                out->r = static_cast<float>((in.colour >> 16) & 0xFF) / 255.0f;
                out->g = static_cast<float>((in.colour >> 8) & 0xFF) / 255.0f;
                out->b = static_cast<float>(in.colour & 0xFF) / 255.0f;
            }
            if (polygon->vertexFormat & POLY_UV0) {
                out->u = in.u0;
                out->v = in.v0;
            }
            out->x = in.x;
            out->y = in.y;
            out->w = in.w;
        }
        // The flush runs even when no vertex was written.
        CRasterizer::FlushPolygon();
    }
    // This releases the last binding made in the loop.
    m_Binder->Unbind(*m_Rasterizer, material, data);
}
