// The draw sequence of one mesh over the vertex stage.
#include "render3d/mesh_renderer.h"

void CMeshRenderer::BuildMaterialList(const CRenderMesh& p_Mesh) {
    m_MaterialList.clear();
    for (std::uint32_t slot = 0; slot < p_Mesh.m_SlotCount; ++slot) {
        CMaterial* material = slot < p_Mesh.m_Materials.size() ? p_Mesh.m_Materials[slot] : nullptr;
        if (material && (material->m_Flags & CMaterial::FlagCopyPerInstance)) {
            m_MaterialCopies.push_back(*material);
            material = &m_MaterialCopies.back();
        }
        m_MaterialList.push_back(material);
    }
    m_MaterialList.push_back(nullptr);
}

CMeshRenderer::DrawRoutine CMeshRenderer::SelectDrawRoutine(std::uint32_t p_Flags) {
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
    static constexpr Routine kRoutines[] = {
        &CMeshRenderer::DrawFaces,   &CMeshRenderer::DrawFacesT1,   &CMeshRenderer::DrawFacesT2,
        &CMeshRenderer::DrawFacesC,  &CMeshRenderer::DrawFacesCT1,  &CMeshRenderer::DrawFacesCT2,
        &CMeshRenderer::DrawFacesA,  &CMeshRenderer::DrawFacesAT1,  &CMeshRenderer::DrawFacesAT2,
        &CMeshRenderer::DrawFacesCA, &CMeshRenderer::DrawFacesCAT1, &CMeshRenderer::DrawFacesCAT2};
    (this->*kRoutines[static_cast<int>(SelectDrawRoutine(p_Flags))])(p_Camera, p_Mesh);
}

void CMeshRenderer::DrawInstance(CCamera& p_Camera, const CTransform& p_Node, const CRenderMesh& p_Mesh) {
    std::uint32_t flags = TransformMesh(p_Camera, p_Node, p_Mesh, RENDER_TRANSFORM | RENDER_DEFORMED);
    // A mesh wholly outside one plane draws nothing and keeps the previous material list.
    if (!WhollyOutside()) {
        BuildMaterialList(p_Mesh);
        flags |= GenerateTexCoords(p_Camera, p_Node, p_Mesh, flags);
        Draw(p_Camera, p_Mesh, flags);
    }
    EndMesh();
}

void CMeshRenderer::DrawMesh(CCamera& p_Camera, const CObjectGroup& p_Group, const CRenderMesh& p_Mesh,
                             std::uint32_t p_ExtraFlags, std::uint32_t p_BindValue) {
    m_BindValue = p_BindValue;
    std::uint32_t flags = (p_ExtraFlags & 0xFFF00000u) | RENDER_DEFORMED;
    flags = TransformMeshDirect(p_Camera, p_Group, p_Mesh, flags);
    if (!WhollyOutside()) {
        BuildMaterialList(p_Mesh);
        flags |= GenerateTexCoords(p_Camera, *CTransform::Root, p_Mesh, flags);
        Draw(p_Camera, p_Mesh, flags);
    }
    // The bind value holds for this draw only, drawn or not.
    m_BindValue = 0;
    EndMesh();
}
