// The render device: its arrays, the plain reference stage and the choice of processor form.
#include "render3d/render_device.h"

#include "framework/cpuinfo.h"
#include "framework/placement.h"
#include "platform/dispatch.h"
#include "render3d/vertex_forms.h"

#include <algorithm>
#include <new>

// Cleared by TransformMesh and TransformMeshDirect at every call, and again before each segment
// that a processor form transforms.
VertexPathState g_VertexPathState;

namespace {

// The rows are listed in the preference order that the header names; the plain row asks for no
// feature bits.
constexpr platform::FormRow<VertexForm> kVertexForms[] = {
    {"sse", CPU_FEATURE_SSE, VertexForm::Sse},
    {"3dnow", CPU_FEATURE_3DNOW, VertexForm::Amd3DNow},
    {"cmov", CPU_FEATURE_CMOV, VertexForm::Cmov},
    {"plain", 0, VertexForm::Plain},
};

} // namespace

VertexForm SelectVertexForm(std::uint32_t p_Features) {
    return platform::Pick(kVertexForms, p_Features).entry;
}

// The complement differs from the requested capacity in every bit, so Reserve sees a change for
// both arrays and builds them all, even for capacity 0.
CRenderDevice::CRenderDevice(std::uint32_t p_VertexCapacity, std::uint32_t p_FaceCapacity,
                             std::uint32_t p_ThirdCount)
    : m_ThirdCount(p_ThirdCount) {
    // Zero capacities differ from nothing stored: force the first build of every array.
    m_VertexCapacity = ~p_VertexCapacity;
    m_FaceCapacity = ~p_FaceCapacity;
    Reserve(p_VertexCapacity, p_FaceCapacity);
}

void CRenderDevice::Reserve(std::uint32_t p_VertexCapacity, std::uint32_t p_FaceCapacity) {
    if (p_VertexCapacity != m_VertexCapacity) {
        // assign replaces the contents, so any old positions, projections and codes are lost on a
        // resize.
        m_Positions.assign(p_VertexCapacity, Float4{});
        m_Projected.assign(p_VertexCapacity, ProjectedVertex{});
        m_VertexCodes.assign(p_VertexCapacity, 0);
    }
    if (p_FaceCapacity != m_FaceCapacity) {
        // Rounded up to whole 64-byte lines, as the aligned allocator wants.
        const std::size_t bytes = (static_cast<std::size_t>(p_FaceCapacity) + 64) & ~std::size_t{63};
        auto* block = static_cast<std::uint8_t*>(std::aligned_alloc(64, bytes));
        if (!block) throw std::bad_alloc();
        // Zeroing the block means every face flag starts at 0.
        std::fill_n(block, bytes, std::uint8_t{0});
        // reset frees the previous block through AlignedFree, which uses std::free to match
        // aligned_alloc.
        m_FaceFlagBlock.reset(block);
        m_FaceFlags = block;
        // Every normal starts as (0, 0, 1, 0).
        m_FaceNormals.assign(p_FaceCapacity, Float4{0.0f, 0.0f, 1.0f, 0.0f});
    }
    // Both capacities are stored unconditionally, which also replaces the complemented values the
    // constructor set.
    m_VertexCapacity = p_VertexCapacity;
    m_FaceCapacity = p_FaceCapacity;
}

void CRenderDevice::ReserveFor(const CRenderMesh& p_Mesh) {
    std::uint32_t vertices = m_VertexCapacity;
    std::uint32_t faces = m_FaceCapacity;
    // Capacities only grow, and only in steps of 2048. For example, 2048 vertices with capacity
    // 2048 stay as they are, 2049 become (1 + 1)·2048 = 4096, and 4096 against capacity 2048
    // become 6144.
    if (p_Mesh.m_VertexCount > vertices)
        vertices = (p_Mesh.m_VertexCount / kCapacityStep + 1) * kCapacityStep;
    if (p_Mesh.m_FaceCount > faces) faces = (p_Mesh.m_FaceCount / kCapacityStep + 1) * kCapacityStep;
    if (vertices != m_VertexCapacity || faces != m_FaceCapacity) Reserve(vertices, faces);
}

namespace {

// The vertices and faces the mesh's arrays really hold, whatever its counts say.
std::uint32_t VertexCount(const CRenderMesh& p_Mesh) {
    // Clamped to the positions array, so a count larger than the data never indexes past it.
    return static_cast<std::uint32_t>(std::min<std::size_t>(p_Mesh.m_VertexCount, p_Mesh.m_Positions.size()));
}
std::uint32_t FaceCount(const CRenderMesh& p_Mesh) {
    // Three corner indices make one face; a trailing partial triple is ignored.
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(p_Mesh.m_FaceCount, p_Mesh.m_CornerIndices.size() / 3));
}

// The bits match CLIP_NEAR, CLIP_FAR, CLIP_LEFT, CLIP_RIGHT, CLIP_TOP and CLIP_BOTTOM. The
// else-branches keep near and far, left and right, and top and bottom apart, and equality with a
// bound counts as inside.
std::uint8_t PlainCode(const CCamera& p_Camera, float p_X, float p_Y, float p_Z) {
    std::uint8_t code = 0;
    if (p_Z < p_Camera.Near())
        code |= 0x10;
    else if (p_Z > p_Camera.Far())
        code |= 0x20;
    if (p_X < p_Z * p_Camera.LeftSlope())
        code |= 0x01;
    else if (p_X > p_Z * p_Camera.RightSlope())
        code |= 0x04;
    if (p_Y < p_Z * p_Camera.TopSlope())
        code |= 0x02;
    else if (p_Y > p_Z * p_Camera.BottomSlope())
        code |= 0x08;
    return code;
}

} // namespace

// The caller must preset m_AndCode to all ones and m_OrCode to zero, because each vertex only
// narrows the AND and widens the OR.
void CRenderDevice::TransformPlain(const CCamera& p_Camera, const CTransform& p_Node,
                                   const CRenderMesh& p_Mesh, std::uint32_t p_First, std::uint32_t p_Count) {
    NodePlacement placement;
    ComputeRelativeTransform(placement, p_Camera.Transform(), p_Node, kRelativeFull);
    for (std::uint32_t i = p_First; i < p_First + p_Count; ++i) {
        const CVector3 p = placement.matrix.Transform(p_Mesh.m_Positions[i]).Add(placement.translation);
        Float4& out = m_Positions[i];
        out.x = p.x;
        out.y = p.y;
        out.z = p.z;
        const std::uint8_t code = PlainCode(p_Camera, p.x, p.y, p.z);
        m_VertexCodes[i] = code;
        m_AndCode &= code;
        m_OrCode |= code;
    }
}

// The normal is the unnormalised cross product of two edges. A face counts as back-facing when its
// first corner, seen from the camera, has a non-negative dot with that normal, so edge-on faces
// are dropped.
void CRenderDevice::ClassifyPlain(const CRenderMesh& p_Mesh, bool p_Inside) {
    const std::uint32_t faces = FaceCount(p_Mesh);
    const std::uint16_t* corners = p_Mesh.m_CornerIndices.data();
    for (std::uint32_t f = 0; f < faces; ++f) {
        const std::uint16_t i0 = corners[3 * f], i1 = corners[3 * f + 1], i2 = corners[3 * f + 2];
        const CVector3 p0{m_Positions[i0].x, m_Positions[i0].y, m_Positions[i0].z};
        const CVector3 p1{m_Positions[i1].x, m_Positions[i1].y, m_Positions[i1].z};
        const CVector3 p2{m_Positions[i2].x, m_Positions[i2].y, m_Positions[i2].z};
        const CVector3 a = p1.Sub(p0), b = p2.Sub(p0);
        const CVector3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        m_FaceNormals[f] = Float4{n.x, n.y, n.z, 0.0f};
        const bool back = p0.x * n.x + p0.y * n.y + p0.z * n.z >= 0.0f;
        std::uint8_t& c0 = m_VertexCodes[i0];
        std::uint8_t& c1 = m_VertexCodes[i1];
        std::uint8_t& c2 = m_VertexCodes[i2];
        // On the inside path, the codes of a visible face's corners are set to kVertexUsed alone;
        // corners of back faces keep their transform codes.
        if (p_Inside) {
            if (back) {
                m_FaceFlags[f] = kFaceSkipped;
                continue;
            }
            m_FaceFlags[f] = 0;
            c0 = c1 = c2 = kVertexUsed;
            continue;
        }
        // A face is skipped when all three corners share an outside bit. For example, codes 0x01,
        // 0x05 and 0x11 AND to 0x01, all left of the view.
        if (back || (c0 & c1 & c2 & kOutsideBits)) {
            m_FaceFlags[f] = kFaceSkipped;
            continue;
        }
        // The OR may carry kVertexUsed from an earlier face that shares a corner.
        m_FaceFlags[f] = static_cast<std::uint8_t>(c0 | c1 | c2);
        c0 |= kVertexUsed;
        c1 |= kVertexUsed;
        c2 |= kVertexUsed;
    }
}

void CRenderDevice::ProjectPlain(const CCamera& p_Camera, std::uint32_t p_Count) {
    const float a = p_Camera.DepthScale();
    const float b = p_Camera.Near() * a;
    for (std::uint32_t i = 0; i < p_Count; ++i) {
        // Only corners that are used and not nearer than the near plane are projected. For
        // example, 0x81 is projected, while 0x90 and 0x01 are skipped and keep their old projected
        // values.
        if ((m_VertexCodes[i] & 0x90) != 0x80) continue;
        const Float4& p = m_Positions[i];
        const float w = 1.0f / p.z;
        m_Projected[i] = ProjectedVertex{p_Camera.CenterX() + p_Camera.FocalX() * p.x * w,
                                         p_Camera.CenterY() + p_Camera.FocalY() * p.y * w, a - b * w, w};
    }
}

namespace {

ClipCodes RunTransform(VertexForm p_Form, const CCamera& p_Camera, const CTransform& p_Node,
                       const CRenderMesh& p_Mesh, std::uint32_t p_First, std::uint32_t p_Count, Float4* p_Out,
                       std::uint8_t* p_Codes) {
    const CVector3* positions = p_Mesh.m_Positions.data();
    switch (p_Form) {
    case VertexForm::Sse:
        return VertexSse::TransformVertices(p_Camera, p_Node, positions, p_First, p_Count, p_Out, p_Codes);
    case VertexForm::Amd3DNow:
        return Vertex3DNow::TransformVertices(p_Camera, p_Node, positions, p_First, p_Count, p_Out, p_Codes);
    // The default case covers Cmov; the callers shown send Plain down their own path and never
    // here.
    default:
        return VertexCmov::TransformVertices(p_Camera, p_Node, positions, p_First, p_Count, p_Out, p_Codes);
    }
}

} // namespace

std::uint32_t CRenderDevice::TransformMesh(CCamera& p_Camera, const CTransform& p_Node,
                                           const CRenderMesh& p_Mesh, std::uint32_t p_Flags) {
    // ReserveFor runs first, so the arrays hold at least the mesh's vertex and face counts before
    // any index is written.
    ReserveFor(p_Mesh);
    // Chosen at every call: a test or the start-up may change the feature word at any time.
    const VertexForm form = SelectVertexForm(CCpuInfo::Features);
    g_VertexPathState.word = 0;
    // Without RENDER_TRANSFORM the flags come back unchanged, and positions, codes and the AND and
    // OR codes stay as the previous draw left them.
    if (!(p_Flags & RENDER_TRANSFORM)) return p_Flags;
    const std::uint32_t count = VertexCount(p_Mesh);
    // All ones and zero are the identities of AND and OR, so an empty mesh leaves AND at all ones,
    // which counts as wholly outside.
    m_AndCode = 0xFFFFFFFFu;
    m_OrCode = 0;
    if (form == VertexForm::Plain) {
        TransformPlain(p_Camera, p_Node, p_Mesh, 0, count);
    } else {
        const ClipCodes codes =
            RunTransform(form, p_Camera, p_Node, p_Mesh, 0, count, m_Positions.data(), m_VertexCodes.data());
        m_AndCode = codes.andCode;
        m_OrCode = codes.orCode;
    }
    return Finish(form, p_Camera, p_Mesh, p_Flags);
}

// The runs follow the group's objects in order and stop when either list ends. Vertices beyond the
// last run are not transformed.
void CRenderDevice::TransformSegments(VertexForm p_Form, const CCamera& p_Camera, const CObjectGroup& p_Group,
                                      const CRenderMesh& p_Mesh) {
    m_AndCode = 0xFFFFFFFFu;
    m_OrCode = 0;
    const std::uint32_t vertices = VertexCount(p_Mesh);
    std::uint32_t first = 0;
    std::size_t k = 0;
    for (const CSceneObject& object : p_Group.m_Objects) {
        if (k >= p_Mesh.m_VerticesPerBone.size()) break;
        // A run past the mesh's vertices is cut at its end.
        const std::uint32_t n = std::min<std::uint32_t>(p_Mesh.m_VerticesPerBone[k++], vertices - first);
        if (n == 0) continue;
        if (p_Form == VertexForm::Plain) {
            TransformPlain(p_Camera, object.m_Node, p_Mesh, first, n);
        } else {
            g_VertexPathState.word = 0;
            const ClipCodes codes = RunTransform(p_Form, p_Camera, object.m_Node, p_Mesh, first, n,
                                                 m_Positions.data(), m_VertexCodes.data());
            // Each processor segment returns its own codes, which are folded here; the plain path
            // folds them inside TransformPlain.
            m_AndCode &= codes.andCode;
            m_OrCode |= codes.orCode;
        }
        first += n;
    }
}

std::uint32_t CRenderDevice::TransformMeshDirect(CCamera& p_Camera, const CObjectGroup& p_Group,
                                                 const CRenderMesh& p_Mesh, std::uint32_t p_Flags) {
    ReserveFor(p_Mesh);
    const VertexForm form = SelectVertexForm(CCpuInfo::Features);
    g_VertexPathState.word = 0;
    if (!(p_Flags & RENDER_TRANSFORM)) return p_Flags;
    TransformSegments(form, p_Camera, p_Group, p_Mesh);
    return Finish(form, p_Camera, p_Mesh, p_Flags);
}

std::uint32_t CRenderDevice::Finish(VertexForm p_Form, const CCamera& p_Camera, const CRenderMesh& p_Mesh,
                                    std::uint32_t p_Flags) {
    // A mesh that is wholly outside returns before any face is classified or projected.
    if (WhollyOutside()) return p_Flags;
    // An OR of zero means no vertex lies past any plane, so the faces need no clipping.
    if (m_OrCode == 0) p_Flags |= RENDER_INSIDE;
    const bool inside = (p_Flags & RENDER_INSIDE) != 0;
    const std::uint16_t* corners = p_Mesh.m_CornerIndices.data();
    const std::uint32_t faces = FaceCount(p_Mesh);
    const std::uint32_t count = VertexCount(p_Mesh);
    Float4* positions = m_Positions.data();
    std::uint8_t* codes = m_VertexCodes.data();
    switch (p_Form) {
    case VertexForm::Plain:
        ClassifyPlain(p_Mesh, inside);
        ProjectPlain(p_Camera, count);
        break;
    case VertexForm::Cmov:
        (inside ? VertexCmov::CullFacesDeformInside : VertexCmov::CullFacesDeform)(
            corners, faces, positions, codes, m_FaceFlags, m_FaceNormals.data());
        // Projection follows culling, because culling marks kVertexUsed on the corners that
        // projection selects.
        VertexCmov::ProjectVertices(p_Camera, positions, codes, count, m_Projected.data());
        break;
    case VertexForm::Amd3DNow:
        (inside ? Vertex3DNow::CullFacesDeformInside : Vertex3DNow::CullFacesDeform)(
            corners, faces, positions, codes, m_FaceFlags, m_FaceNormals.data());
        Vertex3DNow::ProjectVertices(p_Camera, positions, codes, count, m_Projected.data());
        break;
    case VertexForm::Sse:
        (inside ? VertexSse::CullFacesDeformInside : VertexSse::CullFacesDeform)(
            corners, faces, positions, codes, m_FaceFlags, m_FaceNormals.data());
        VertexSse::ProjectVertices(p_Camera, positions, codes, count, m_Projected.data());
        break;
    }
    return p_Flags;
}

std::uint32_t CRenderDevice::GenerateTexCoords(const CCamera&, const CTransform&, const CRenderMesh& p_Mesh,
                                               std::uint32_t) {
    // Both the mesh flag and a non-empty coordinate array are required. The camera, node and flags
    // are ignored, and channel 1 is always cleared.
    const bool own = (p_Mesh.m_Flags & CRenderMesh::FlagTexCoords) != 0 && !p_Mesh.m_TexCoords.empty();
    m_TexCoords0 = own ? p_Mesh.m_TexCoords.data() : nullptr;
    m_TexCoords1 = nullptr;
    return own ? RENDER_TEX0 : 0;
}

void CRenderDevice::EndMesh() {
    // Only the per-draw attribute pointers are cleared; positions, codes and the material list
    // stay until the next draw overwrites them.
    m_TexCoords0 = nullptr;
    m_TexCoords1 = nullptr;
    m_ColourWords = nullptr;
    m_AlphaWords = nullptr;
}
