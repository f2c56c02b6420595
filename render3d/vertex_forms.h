// The processor forms of the vertex stage. Each form has the same five operations over the
// device's records; they share one state record for the process (the stage runs on the main
// thread only, one mesh at a time).
#pragma once

#include "render3d/render_device.h"

#include <cstdint>

struct VertexPathState {
    std::uint32_t word = 0; // bit 0: the matrix and translation are built for the current node
    float matrix[9] = {};   // row-major, rotation times relative scale
    float translation[3] = {};
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f, nearDistance = 0.0f, farDistance = 0.0f;
};

extern VertexPathState g_VertexPathState;

struct ClipCodes {
    std::uint32_t andCode;
    std::uint32_t orCode;
};

// Faces are read until the corner triple whose first index is the end marker, at most p_Faces.
#define KELMORA_VERTEX_FORM(ns)                                                                              \
    namespace ns {                                                                                           \
    void BuildObjectToCamera(const CTransform& p_CameraNode, const CTransform& p_Node);                      \
    ClipCodes TransformVertices(const CCamera& p_Camera, const CTransform& p_Node,                           \
                                const CVector3* p_Positions, std::uint32_t p_First, std::uint32_t p_Count,   \
                                Float4* p_Out, std::uint8_t* p_Codes);                                       \
    void CullFacesDeform(const std::uint16_t* p_Corners, std::uint32_t p_Faces, const Float4* p_Positions,   \
                         std::uint8_t* p_Codes, std::uint8_t* p_FaceFlags, Float4* p_Normals);               \
    void CullFacesDeformInside(const std::uint16_t* p_Corners, std::uint32_t p_Faces,                        \
                               const Float4* p_Positions, std::uint8_t* p_Codes, std::uint8_t* p_FaceFlags,  \
                               Float4* p_Normals);                                                           \
    void ProjectVertices(const CCamera& p_Camera, const Float4* p_Positions, const std::uint8_t* p_Codes,    \
                         std::uint32_t p_Count, ProjectedVertex* p_Out);                                     \
    }

KELMORA_VERTEX_FORM(VertexCmov)
KELMORA_VERTEX_FORM(Vertex3DNow)
KELMORA_VERTEX_FORM(VertexSse)

#undef KELMORA_VERTEX_FORM

// The node's world data brought up to date, then the camera-relative rotation q = conj(camera)
// x node (not normalised) and the camera-space offset of the node before scaling, in the
// precision of the form.
template <typename Real> struct RelativeParts {
    Real q[4];      // x, y, z, w
    Real offset[3]; // node position - camera position, turned into the camera's axes
    Real cameraScale;
    Real nodeScale;
};

template <typename Real>
RelativeParts<Real> ComputeRelativeParts(const CTransform& p_CameraNode, const CTransform& p_Node) {
    p_CameraNode.UpdateWorld();
    p_Node.UpdateWorld();
    const CQuaternion& c = p_CameraNode.WorldRotation();
    const CQuaternion& o = p_Node.WorldRotation();
    RelativeParts<Real> r;
    const Real cx = c.x, cy = c.y, cz = c.z, cw = c.w, ox = o.x, oy = o.y, oz = o.z, ow = o.w;
    r.q[3] = cw * ow + cx * ox + cy * oy + cz * oz;
    r.q[0] = cw * ox - cx * ow - cy * oz + cz * oy;
    r.q[1] = cw * oy - cy * ow - cz * ox + cx * oz;
    r.q[2] = cw * oz - cz * ow - cx * oy + cy * ox;
    const CVector3& pc = p_CameraNode.WorldPosition();
    const CVector3& pn = p_Node.WorldPosition();
    const Real d[3] = {Real(pn.x) - Real(pc.x), Real(pn.y) - Real(pc.y), Real(pn.z) - Real(pc.z)};
    // u = qw d + d x qv; k = qv . d; offset = qw u + k qv + u x qv.
    const Real u[3] = {cw * d[0] + (d[1] * cz - d[2] * cy), cw * d[1] + (d[2] * cx - d[0] * cz),
                       cw * d[2] + (d[0] * cy - d[1] * cx)};
    const Real k = cx * d[0] + cy * d[1] + cz * d[2];
    r.offset[0] = cw * u[0] + k * cx + (u[1] * cz - u[2] * cy);
    r.offset[1] = cw * u[1] + k * cy + (u[2] * cx - u[0] * cz);
    r.offset[2] = cw * u[2] + k * cz + (u[0] * cy - u[1] * cx);
    // A camera world scale of 0 stands for 1, as in the framework's relative transform, so that
    // every form gives the reference's records.
    const float cs = p_CameraNode.WorldScale();
    r.cameraScale = cs == 0.0f ? Real(1) : Real(cs);
    r.nodeScale = p_Node.WorldScale();
    return r;
}

// M = s R(q), t = offset x inv, stored as floats in the shared state.
template <typename Real> void StoreObjectToCamera(const RelativeParts<Real>& p_Parts, Real p_Inverse) {
    const Real x = p_Parts.q[0], y = p_Parts.q[1], z = p_Parts.q[2], w = p_Parts.q[3];
    const Real s = p_Parts.nodeScale * p_Inverse;
    const Real r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
                       2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                       2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
    VertexPathState& state = g_VertexPathState;
    for (int i = 0; i < 9; ++i)
        state.matrix[i] = static_cast<float>(s * r[i]);
    for (int i = 0; i < 3; ++i)
        state.translation[i] = static_cast<float>(p_Parts.offset[i] * p_Inverse);
    state.word |= 1u;
}

inline void CopyLimits(const CCamera& p_Camera) {
    VertexPathState& state = g_VertexPathState;
    state.left = p_Camera.LeftSlope();
    state.top = p_Camera.TopSlope();
    state.right = p_Camera.RightSlope();
    state.bottom = p_Camera.BottomSlope();
    state.nearDistance = p_Camera.Near();
    state.farDistance = p_Camera.Far();
}
