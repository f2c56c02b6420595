// The CMOV and 3DNow! forms of the vertex stage, written portably. The CMOV form computes in
// double precision and rounds to float at each store, as the x87 unit left at 53 bits does; the
// 3DNow! form computes in float and takes its reciprocals from the 14-bit estimate.
#include "render3d/vertex_forms.h"

#include "raster/reciprocal_estimate.h"

#include <cmath>

namespace {

// How each form decides the bits that lie exactly on a limit, and how it sees a zero N . P0.
struct CmovRules {
    using Real = double;
    // Exact double division; the result is rounded to float only where it is stored.
    static Real Reciprocal(Real p_X) { return 1.0 / p_X; }
    static bool Right(Real p_X, Real p_Limit) { return p_X > p_Limit; }
    // Strict on the far limit: a z exactly at the far distance is inside here, but outside in the
    // 3DNow! form.
    static bool Far(Real p_Z, Real p_Far) { return p_Z > p_Far; }
    // A dot of +0 or -0 is not positive, so a face seen edge-on counts as facing the eye and is
    // kept.
    static bool Back(Real p_Dot) { return p_Dot > 0.0; }
};

struct K6Rules {
    using Real = float;
    // The 14-bit estimate feeds both the camera-scale inverse and every projected w, so this
    // form's results differ from the CMOV form in the low bits.
    static Real Reciprocal(Real p_X) { return ReciprocalEstimate14(p_X); }
    static bool Right(Real p_X, Real p_Limit) { return p_X > p_Limit; }
    static bool Far(Real p_Z, Real p_Far) { return p_Z >= p_Far; }
    // The sign bit decides: +0 turns away, -0 faces the eye.
    static bool Back(Real p_Dot) { return !std::signbit(p_Dot); }
};

// Widens the float world data to Real and builds the camera-relative parts. It then stores the
// matrix and translation scaled by the inverse camera scale; the store sets bit 0 of the shared
// word.
template <typename Rules> void Build(const CTransform& p_CameraNode, const CTransform& p_Node) {
    using Real = typename Rules::Real;
    const RelativeParts<Real> parts = ComputeRelativeParts<Real>(p_CameraNode, p_Node);
    StoreObjectToCamera(parts, Rules::Reciprocal(parts.cameraScale));
}

template <typename Rules>
ClipCodes Transform(const CCamera& p_Camera, const CTransform& p_Node, const CVector3* p_Positions,
                    std::uint32_t p_First, std::uint32_t p_Count, Float4* p_Out, std::uint8_t* p_Codes) {
    using Real = typename Rules::Real;
    VertexPathState& s = g_VertexPathState;
    // Once bit 0 is set, later calls reuse the stored matrix whatever node is passed; only
    // clearing that bit makes this rebuild.
    if (!(s.word & 1u)) Build<Rules>(p_Camera.Transform(), p_Node);
    // Unlike the matrix, the limits are copied on every call, so camera changes to slopes and
    // planes take effect at once.
    CopyLimits(p_Camera);
    const Real m0 = s.matrix[0], m1 = s.matrix[1], m2 = s.matrix[2], m3 = s.matrix[3], m4 = s.matrix[4],
               m5 = s.matrix[5], m6 = s.matrix[6], m7 = s.matrix[7], m8 = s.matrix[8];
    const Real tx = s.translation[0], ty = s.translation[1], tz = s.translation[2];
    const Real left = s.left, top = s.top, right = s.right, bottom = s.bottom, nearD = s.nearDistance,
               farD = s.farDistance;
    // andCode starts with every bit set, so a nonzero result means all vertices lie past one same
    // plane; a p_Count of 0 returns {0xFF, 0}.
    std::uint32_t andCode = 0xFF, orCode = 0;
    // Output and codes are written at the absolute index i, not i - p_First, so the arrays must
    // cover p_First + p_Count entries.
    for (std::uint32_t i = p_First; i < p_First + p_Count; ++i) {
        const Real px = p_Positions[i].x, py = p_Positions[i].y, pz = p_Positions[i].z;
        const Real x = m0 * px + m1 * py + m2 * pz + tx;
        const Real y = m3 * px + m4 * py + m5 * pz + ty;
        const Real z = m6 * px + m7 * py + m8 * pz + tz;
        Float4& out = p_Out[i];
        out.x = static_cast<float>(x);
        out.y = static_cast<float>(y);
        out.z = static_cast<float>(z);
        // Bits: 0x01 left, 0x02 top, 0x04 right, 0x08 bottom, 0x10 near, 0x20 far; each side plane
        // is a slope scaled by z. For example, x = -3, z = 2 and left = -1 give -3 < -2, which
        // sets 0x01.
        const std::uint32_t code = (x < z * left ? 0x01u : 0u) | (y < z * top ? 0x02u : 0u) |
                                   (Rules::Right(x, z * right) ? 0x04u : 0u) |
                                   (Rules::Right(y, z * bottom) ? 0x08u : 0u) | (z < nearD ? 0x10u : 0u) |
                                   (Rules::Far(z, farD) ? 0x20u : 0u);
        p_Codes[i] = static_cast<std::uint8_t>(code);
        andCode &= code;
        orCode |= code;
    }
    return {andCode, orCode};
}

template <typename Rules>
bool Normal(const std::uint16_t* p_Face, const Float4* p_Positions, Float4& p_Normal) {
    using Real = typename Rules::Real;
    const Float4& a = p_Positions[p_Face[0]];
    const Float4& b = p_Positions[p_Face[1]];
    const Float4& c = p_Positions[p_Face[2]];
    // Edges from corner a, widened to Real before subtracting, so the CMOV form takes the
    // differences in double.
    const Real e1x = Real(b.x) - a.x, e1y = Real(b.y) - a.y, e1z = Real(b.z) - a.z;
    const Real e2x = Real(c.x) - a.x, e2y = Real(c.y) - a.y, e2z = Real(c.z) - a.z;
    const Real nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
    p_Normal.x = static_cast<float>(nx);
    p_Normal.y = static_cast<float>(ny);
    p_Normal.z = static_cast<float>(nz);
    // The eye sits at the camera-space origin, so a itself is the view ray. The dot uses the
    // unrounded Real normal, not the stored floats.
    return Rules::Back(Real(a.x) * nx + Real(a.y) * ny + Real(a.z) * nz);
}

template <typename Rules>
void Cull(const std::uint16_t* p_Corners, std::uint32_t p_Faces, const Float4* p_Positions,
          std::uint8_t* p_Codes, std::uint8_t* p_FaceFlags, Float4* p_Normals, bool p_Inside) {
    for (std::uint32_t f = 0; f < p_Faces; ++f) {
        const std::uint16_t* face = p_Corners + 3 * f;
        // A triple that opens with the end marker ends the list early, even when p_Faces is
        // larger.
        if (face[0] == CRenderMesh::CornerEnd) break;
        // The face is marked skipped first, so faces turned away or wholly outside keep that mark.
        p_FaceFlags[f] = kFaceSkipped;
        if (Normal<Rules>(face, p_Positions, p_Normals[f])) continue;
        std::uint8_t& c0 = p_Codes[face[0]];
        std::uint8_t& c1 = p_Codes[face[1]];
        std::uint8_t& c2 = p_Codes[face[2]];
        if (p_Inside) {
            p_FaceFlags[f] = 0;
            // The inside form overwrites the codes and drops any outside bits the transform set.
            c0 = c1 = c2 = kVertexUsed;
            continue;
        }
        // All three corners sharing an outside bit puts the face past that plane; it stays skipped
        // and its corner codes stay untouched.
        if (c0 & c1 & c2 & kOutsideBits) continue;
        c0 |= kVertexUsed;
        c1 |= kVertexUsed;
        c2 |= kVertexUsed;
        // The face keeps the union of its corners' codes, which tells later stages which planes it
        // crosses.
        p_FaceFlags[f] = static_cast<std::uint8_t>(c0 | c1 | c2 | kVertexUsed);
    }
}

template <typename Rules>
void Project(const CCamera& p_Camera, const Float4* p_Positions, const std::uint8_t* p_Codes,
             std::uint32_t p_Count, ProjectedVertex* p_Out) {
    using Real = typename Rules::Real;
    const Real fx = p_Camera.FocalX(), fy = p_Camera.FocalY(), cx = p_Camera.CenterX(),
               cy = p_Camera.CenterY();
    const Real a = p_Camera.DepthScale();
    // Depth = a - b w = a (1 - near / z): z = near gives 0, and a = 1, near = 1, z = 4 give w =
    // 0.25 and depth 0.75.
    const Real b = Real(p_Camera.Near()) * a;
    for (std::uint32_t i = 0; i < p_Count; ++i) {
        // Only vertices with bit 0x80 set and the near bit 0x10 clear are projected, so 1/z is
        // never taken for points the transform marked in front of the near plane. Other records
        // keep their old contents.
        if ((p_Codes[i] & 0x90) != 0x80) continue;
        const Float4& p = p_Positions[i];
        const Real w = Rules::Reciprocal(p.z);
        p_Out[i] =
            ProjectedVertex{static_cast<float>(cx + fx * p.x * w), static_cast<float>(cy + fy * p.y * w),
                            static_cast<float>(a - b * w), static_cast<float>(w)};
    }
}

} // namespace

// Instantiates the five operations of a form with its rules; the two cull entries differ only in
// the inside flag.
#define KELMORA_DEFINE_FORM(ns, rules)                                                                       \
    void ns::BuildObjectToCamera(const CTransform& p_CameraNode, const CTransform& p_Node) {                 \
        Build<rules>(p_CameraNode, p_Node);                                                                  \
    }                                                                                                        \
    ClipCodes ns::TransformVertices(const CCamera& p_Camera, const CTransform& p_Node,                       \
                                    const CVector3* p_Positions, std::uint32_t p_First,                      \
                                    std::uint32_t p_Count, Float4* p_Out, std::uint8_t* p_Codes) {           \
        return Transform<rules>(p_Camera, p_Node, p_Positions, p_First, p_Count, p_Out, p_Codes);            \
    }                                                                                                        \
    void ns::CullFacesDeform(const std::uint16_t* p_Corners, std::uint32_t p_Faces,                          \
                             const Float4* p_Positions, std::uint8_t* p_Codes, std::uint8_t* p_FaceFlags,    \
                             Float4* p_Normals) {                                                            \
        Cull<rules>(p_Corners, p_Faces, p_Positions, p_Codes, p_FaceFlags, p_Normals, false);                \
    }                                                                                                        \
    void ns::CullFacesDeformInside(const std::uint16_t* p_Corners, std::uint32_t p_Faces,                    \
                                   const Float4* p_Positions, std::uint8_t* p_Codes,                         \
                                   std::uint8_t* p_FaceFlags, Float4* p_Normals) {                           \
        Cull<rules>(p_Corners, p_Faces, p_Positions, p_Codes, p_FaceFlags, p_Normals, true);                 \
    }                                                                                                        \
    void ns::ProjectVertices(const CCamera& p_Camera, const Float4* p_Positions,                             \
                             const std::uint8_t* p_Codes, std::uint32_t p_Count, ProjectedVertex* p_Out) {   \
        Project<rules>(p_Camera, p_Positions, p_Codes, p_Count, p_Out);                                      \
    }

KELMORA_DEFINE_FORM(VertexCmov, CmovRules)
KELMORA_DEFINE_FORM(Vertex3DNow, K6Rules)
