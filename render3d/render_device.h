// The vertex stage of the software 3D pipeline: camera-space positions, clip codes, face
// classes and projected vertices for one draw of one mesh, in a plain reference form and three
// processor forms chosen from the processor's feature word at every call.
#pragma once

#include "framework/camera.h"
#include "framework/transform.h"
#include "render3d/material.h"
#include "render3d/render_mesh.h"
#include "render3d/scene_object.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// Render flags of one draw.
constexpr std::uint32_t RENDER_TEX0 = 0x1;
constexpr std::uint32_t RENDER_TEX1 = 0x2;
constexpr std::uint32_t RENDER_INSIDE = 0x4000;
constexpr std::uint32_t RENDER_TRANSFORM = 0x100000;
constexpr std::uint32_t RENDER_DEFORMED = 0x1000000;

// Clip code bits beyond the camera's six planes.
constexpr std::uint8_t kVertexUsed = 0x80; // the vertex belongs to a visible face
constexpr std::uint8_t kFaceSkipped = 0x40;
constexpr std::uint32_t kOutsideBits = 0x3F;

// A 16-byte record of four floats.
struct alignas(16) Float4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// Screen x and y, depth (0 at near, 1 at far) and w = 1 / z.
struct alignas(16) ProjectedVertex {
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
    float w = 0.0f;
};

enum class VertexForm { Plain, Cmov, Amd3DNow, Sse };

// The form the feature word selects: SSE, then 3DNow!, then CMOV, else plain.
VertexForm SelectVertexForm(std::uint32_t p_Features);

class CRenderDevice {
public:
    static constexpr std::uint32_t kCapacityStep = 2048;

    CRenderDevice(std::uint32_t p_VertexCapacity, std::uint32_t p_FaceCapacity, std::uint32_t p_ThirdCount);
    CRenderDevice(const CRenderDevice&) = delete;
    CRenderDevice& operator=(const CRenderDevice&) = delete;

    // Rebuilds (cleared, contents not kept) the arrays whose capacity changes.
    void Reserve(std::uint32_t p_VertexCapacity, std::uint32_t p_FaceCapacity);
    // Grows each capacity the mesh exceeds to the next multiple of 2048 strictly above its count.
    void ReserveFor(const CRenderMesh& p_Mesh);

    // The vertex stage for a mesh placed by one node; returns the flags with RENDER_INSIDE added
    // when no vertex has a clip code. The caller tests the AND code.
    std::uint32_t TransformMesh(CCamera& p_Camera, const CTransform& p_Node, const CRenderMesh& p_Mesh,
                                std::uint32_t p_Flags);
    // The same for a mesh bound to the bones of a group: the k-th object owns the next
    // vertices-per-bone[k] vertices.
    std::uint32_t TransformMeshDirect(CCamera& p_Camera, const CObjectGroup& p_Group,
                                      const CRenderMesh& p_Mesh, std::uint32_t p_Flags);
    // Points the texture-coordinate outputs at the mesh's own coordinates (channel 0) when it has
    // them; returns RENDER_TEX0 then.
    std::uint32_t GenerateTexCoords(const CCamera& p_Camera, const CTransform& p_Node,
                                    const CRenderMesh& p_Mesh, std::uint32_t p_Flags);
    // Ends one draw: the texture-coordinate outputs and the colour and alpha words go back to none.
    void EndMesh();

    bool WhollyOutside() const { return (m_AndCode & kOutsideBits) != 0; }

    std::vector<Float4> m_Positions;
    std::vector<ProjectedVertex> m_Projected;
    std::vector<std::uint8_t> m_VertexCodes;
    std::uint8_t* m_FaceFlags = nullptr; // 64-byte aligned, face capacity bytes
    std::vector<Float4> m_FaceNormals;
    std::vector<CMaterial*> m_MaterialList;
    const CRenderMesh::TexCoord* m_TexCoords0 = nullptr;
    const CRenderMesh::TexCoord* m_TexCoords1 = nullptr;
    // Colour and alpha words (0xAARRGGBB) of the draw, indexed by the mesh's attribute indices;
    // nothing of the game provides them.
    const std::uint32_t* m_ColourWords = nullptr;
    const std::uint32_t* m_AlphaWords = nullptr;
    std::uint32_t m_OrCode = 0;
    std::uint32_t m_AndCode = 0;
    std::uint32_t m_FaceCapacity = 0;
    std::uint32_t m_VertexCapacity = 0;
    std::uint32_t m_ThirdCount = 0;

private:
    struct AlignedFree {
        void operator()(std::uint8_t* p_Block) const { std::free(p_Block); }
    };

    void TransformPlain(const CCamera& p_Camera, const CTransform& p_Node, const CRenderMesh& p_Mesh,
                        std::uint32_t p_First, std::uint32_t p_Count);
    void ClassifyPlain(const CRenderMesh& p_Mesh, bool p_Inside);
    void ProjectPlain(const CCamera& p_Camera, std::uint32_t p_Count);
    void TransformSegments(VertexForm p_Form, const CCamera& p_Camera, const CObjectGroup& p_Group,
                           const CRenderMesh& p_Mesh);
    std::uint32_t Finish(VertexForm p_Form, const CCamera& p_Camera, const CRenderMesh& p_Mesh,
                         std::uint32_t p_Flags);

    std::unique_ptr<std::uint8_t, AlignedFree> m_FaceFlagBlock;
};

// The device joined to a rasteriser context and a material binder, without the draw routines.
class CRasterizer;
class CMaterialBinder;
class CRasterRenderer : public CRenderDevice {
public:
    CRasterRenderer(std::uint32_t p_VertexCapacity, std::uint32_t p_FaceCapacity)
        : CRenderDevice(p_VertexCapacity, p_FaceCapacity, 0) {}

    CRasterizer* m_Rasterizer = nullptr;
    CMaterialBinder* m_Binder = nullptr;
};
