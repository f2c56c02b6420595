// The mesh renderer: the render device joined to a rasteriser context and a material binder,
// and the fixed sequence that draws one mesh through them.
#pragma once

#include "render3d/render_device.h"

#include <cstdint>
#include <list>

class CRasterizer;
class CMaterialBinder;

class CMeshRenderer : public CRenderDevice {
public:
    // The draw routines, by what the render flags ask of a face.
    enum class DrawRoutine {
        Faces,
        FacesT1,
        FacesT2,
        FacesC,
        FacesCT1,
        FacesCT2,
        FacesA,
        FacesAT1,
        FacesAT2,
        FacesCA,
        FacesCAT1,
        FacesCAT2
    };

    CMeshRenderer() : CRenderDevice(2048, 2048, 16) {}

    // A mesh placed by one node, seen by the camera.
    void DrawInstance(CCamera& p_Camera, const CTransform& p_Node, const CRenderMesh& p_Mesh);
    // A mesh bound to the bones of a group; the bind value holds for this draw only.
    void DrawMesh(CCamera& p_Camera, const CObjectGroup& p_Group, const CRenderMesh& p_Mesh,
                  std::uint32_t p_ExtraFlags, std::uint32_t p_BindValue);

    // The material list of one draw: each sub-mesh's material (a per-instance material replaced
    // by a fresh copy kept in the copy list), then a null entry.
    void BuildMaterialList(const CRenderMesh& p_Mesh);
    // The routine that flags & 0x60eff selects; any value without its own routine draws plain faces.
    static DrawRoutine SelectDrawRoutine(std::uint32_t p_Flags);
    // Calls the routine the flags select.
    void Draw(CCamera& p_Camera, const CRenderMesh& p_Mesh, std::uint32_t p_Flags);

    // The draw routines: walk the classified faces, clip them and feed the rasteriser.
    void DrawFaces(CCamera& p_Camera, const CRenderMesh& p_Mesh);
    void DrawFacesT1(CCamera& p_Camera, const CRenderMesh& p_Mesh);
    void DrawFacesT2(CCamera& p_Camera, const CRenderMesh& p_Mesh);
    void DrawFacesC(CCamera& p_Camera, const CRenderMesh& p_Mesh);
    void DrawFacesCT1(CCamera& p_Camera, const CRenderMesh& p_Mesh);
    void DrawFacesCT2(CCamera& p_Camera, const CRenderMesh& p_Mesh);
    void DrawFacesA(CCamera& p_Camera, const CRenderMesh& p_Mesh);
    void DrawFacesAT1(CCamera& p_Camera, const CRenderMesh& p_Mesh);
    void DrawFacesAT2(CCamera& p_Camera, const CRenderMesh& p_Mesh);
    void DrawFacesCA(CCamera& p_Camera, const CRenderMesh& p_Mesh);
    void DrawFacesCAT1(CCamera& p_Camera, const CRenderMesh& p_Mesh);
    void DrawFacesCAT2(CCamera& p_Camera, const CRenderMesh& p_Mesh);

    CRasterizer* m_Rasterizer = nullptr;
    CMaterialBinder* m_Binder = nullptr;
    // Copies made for per-instance materials; the owner empties the list when a frame starts.
    std::list<CMaterial> m_MaterialCopies;
    std::uint32_t m_BindValue = 0;
};
