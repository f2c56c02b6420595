// The mesh renderer: the render device joined to a rasteriser context and a material binder, the
// fixed sequence that draws one mesh through them, the face walk of its twelve draw routines with
// the clipping at the near and far planes, and the back-to-front pass over translucent faces.
#pragma once

#include "render3d/render_device.h"

#include <cstdint>
#include <list>
#include <vector>

class CRasterizer;
class CMaterialBinder;

// Which fields of the clip vertices of a deferred polygon are valid (position and w always are).
constexpr std::uint32_t POLY_COLOR = 0x1;
constexpr std::uint32_t POLY_ALPHA = 0x2;
constexpr std::uint32_t POLY_UV0 = 0x4;
constexpr std::uint32_t POLY_UV1 = 0x8;

// Render flags that carry per-vertex colour and alpha words.
constexpr std::uint32_t RENDER_VERTEXCOLOR = 0x20000;
constexpr std::uint32_t RENDER_VERTEXALPHA = 0x40000;

// Clip code bits of a vertex and of a face.
constexpr std::uint8_t CLIP_LEFT = 0x1;
constexpr std::uint8_t CLIP_TOP = 0x2;
constexpr std::uint8_t CLIP_RIGHT = 0x4;
constexpr std::uint8_t CLIP_BOTTOM = 0x8;
constexpr std::uint8_t CLIP_NEAR = 0x10;
constexpr std::uint8_t CLIP_FAR = 0x20;
constexpr std::uint8_t CLIP_REJECT = 0x40;

// One vertex of a deferred polygon.
struct ClipVertex {
    float x = 0.0f, y = 0.0f; // screen pixels
    float z = 0.0f;           // depth value, 0 at near and 1 at far (not drawn)
    float w = 0.0f;           // 1 / camera-space depth
    float u0 = 0.0f, v0 = 0.0f;
    float u1 = 0.0f, v1 = 0.0f;
    std::uint32_t colour = 0xFFFFFFFF; // 0xAARRGGBB
    std::uint32_t alpha = 0;           // 0xAARRGGBB
};

// A translucent face kept for the sorted pass: its vertices are the vertexCount clip vertices
// from firstVertex on.
struct DeferredPolygon {
    std::uint32_t clipCode = 0; // the face's clip code
    std::uint32_t vertexFormat = 0;
    std::uint32_t vertexCount = 0;
    float key = 0.0f; // mean w of the vertices: larger is nearer
    CMaterial* material = nullptr;
    const void* materialData = nullptr;
    std::uint32_t firstVertex = 0;
    std::uint32_t tag = 0; // the renderer's bind value when the face was kept
};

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

    // The lists of deferred faces are reserved for the vertex and face capacities.
    CMeshRenderer(std::uint32_t p_VertexCapacity, std::uint32_t p_FaceCapacity, std::uint32_t p_ThirdCount);
    CMeshRenderer() : CMeshRenderer(2048, 2048, 16) {}

    // A mesh placed by one node, seen by the camera.
    void DrawInstance(CCamera& p_Camera, const CTransform& p_Node, const CRenderMesh& p_Mesh);
    // A mesh bound to the bones of a group; the bind value holds for this draw only.
    void DrawMesh(CCamera& p_Camera, const CObjectGroup& p_Group, const CRenderMesh& p_Mesh,
                  std::uint32_t p_ExtraFlags, std::uint32_t p_BindValue);

    // The material list of one draw, one entry per sub-mesh then a null entry: the override
    // material, else the override table's entry, else the mesh's own material. A per-instance
    // material is replaced by a fresh copy kept in the copy list; under an override material all
    // sub-meshes share one copy.
    void BuildMaterialList(const CRenderMesh& p_Mesh);
    // The routine that flags & 0x60eff selects; any value without its own routine draws plain faces.
    static DrawRoutine SelectDrawRoutine(std::uint32_t p_Flags);
    // Calls the routine the flags select, then clears the bind value.
    void Draw(CCamera& p_Camera, const CRenderMesh& p_Mesh, std::uint32_t p_Flags);

    // The draw routines: each walks the classified faces sub-mesh by sub-mesh, draws the faces of
    // the materials that bind at once (cutting those that cross the near or far plane) and keeps
    // the faces of translucent materials for the sorted pass. They differ in the attributes they
    // carry: T1 texture channel 0, T2 channels 0 and 1, C colour words, A alpha words.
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

    // Draws the deferred polygons from the farthest to the nearest (equal keys in the order they
    // were kept), each material bound with variable transparency. The lists are kept: the owner
    // empties them when its next frame starts.
    void DrawSortedPolygons();

    // A camera-space point projected: screen x and y, depth value and w = 1 / z.
    static ProjectedVertex& ProjectVertex(const CCamera& p_Camera, ProjectedVertex& p_Out,
                                          const CVector3& p_Point);
    // Each byte of 0xAARRGGBB times the float nearest 1/255.
    static Color4 ColorToFloats(std::uint32_t p_Word);
    // Writes r, g and b into the rasteriser vertex being built; the write position stays.
    static void SetVertexColor(const Color4& p_Colour);

    CRasterizer* m_Rasterizer = nullptr;
    CMaterialBinder* m_Binder = nullptr;
    std::vector<ClipVertex> m_ClipVertices;
    std::vector<DeferredPolygon> m_DeferredPolygons;
    std::vector<DeferredPolygon*> m_SortList; // the order of the sorted pass
    // The face being walked: its corners' vertex indices, attribute indices and clip code.
    const std::uint16_t* m_IndexCursor = nullptr;
    const std::uint16_t* m_AttributeCursor = nullptr;
    const std::uint8_t* m_FaceCodeCursor = nullptr;
    // Overrides of the meshes' materials; the game sets none.
    CMaterial* m_OverrideMaterial = nullptr;
    const void* m_OverrideMaterialData = nullptr;
    CMaterial* const* m_OverrideMaterialTable = nullptr;
    // Copies made for per-instance materials; the owner empties the list when a frame starts.
    std::list<CMaterial> m_MaterialCopies;
    std::uint32_t m_BindValue = 0;

private:
    template <std::uint32_t Format> void WalkFaces(const CCamera& p_Camera, const CRenderMesh& p_Mesh);
    template <std::uint32_t Format> void DrawOpaqueFace(const CCamera& p_Camera);
    template <std::uint32_t Format> void KeepTranslucentFace(const CCamera& p_Camera, CMaterial* p_Material);
    // The face at the walk's cursors, crossing the near or far plane, cut against both planes
    // and drawn with the current selection.
    template <std::uint32_t Format> void ClipOpaque(const CCamera& p_Camera);
    // The translucent face at the walk's cursors cut against one plane (near when it crosses
    // it, else far) and kept as a deferred polygon.
    template <std::uint32_t Format>
    void ClipDeferred(const CCamera& p_Camera, CMaterial* p_Material, const void* p_Data);
    template <std::uint32_t Format> void AdvanceFace();
};
