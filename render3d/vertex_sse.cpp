// The SSE form of the vertex stage: one vertex per step with x, y and z in one register, one
// face per step, two projected vertices per step. Reciprocals are the processor's unrefined
// estimates, so results differ slightly between makers of processors. The control register is
// left as it is: nothing here depends on its rounding mode.
#include "render3d/vertex_forms.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace {

float EstimateReciprocal(float p_X) {
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(p_X)));
}

__m128 LoadPosition(const CVector3& p_Position) {
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p_Position.x)));
    return _mm_movelh_ps(xy, _mm_load_ss(&p_Position.z));
}

// (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x, 0 for finite lanes 3).
__m128 Cross(__m128 p_A, __m128 p_B) {
    const __m128 aYzx = _mm_shuffle_ps(p_A, p_A, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 bZxy = _mm_shuffle_ps(p_B, p_B, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 aZxy = _mm_shuffle_ps(p_A, p_A, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 bYzx = _mm_shuffle_ps(p_B, p_B, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_sub_ps(_mm_mul_ps(aYzx, bZxy), _mm_mul_ps(aZxy, bYzx));
}

// Sign bit of a.x n.x + a.y n.y + a.z n.z, summed in that order.
bool NegativeDot(__m128 p_A, __m128 p_N) {
    const __m128 prod = _mm_mul_ps(p_A, p_N);
    const __m128 sum = _mm_add_ss(_mm_add_ss(prod, _mm_shuffle_ps(prod, prod, _MM_SHUFFLE(1, 1, 1, 1))),
                                  _mm_shuffle_ps(prod, prod, _MM_SHUFFLE(2, 2, 2, 2)));
    return (_mm_movemask_ps(sum) & 1) != 0;
}

void Cull(const std::uint16_t* p_Corners, std::uint32_t p_Faces, const Float4* p_Positions,
          std::uint8_t* p_Codes, std::uint8_t* p_FaceFlags, Float4* p_Normals, bool p_Inside) {
    const float* base = &p_Positions[0].x;
    for (std::uint32_t f = 0; f < p_Faces; ++f) {
        const std::uint16_t* face = p_Corners + 3 * f;
        if (face[0] == CRenderMesh::CornerEnd) break;
        p_FaceFlags[f] = kFaceSkipped;
        const __m128 a = _mm_load_ps(base + 4 * face[0]);
        const __m128 n = Cross(_mm_sub_ps(_mm_load_ps(base + 4 * face[1]), a),
                               _mm_sub_ps(_mm_load_ps(base + 4 * face[2]), a));
        _mm_store_ps(&p_Normals[f].x, n);
        // Only a negative sign faces the eye: -0 is kept, +0 is not.
        if (!NegativeDot(a, n)) continue;
        std::uint8_t& c0 = p_Codes[face[0]];
        std::uint8_t& c1 = p_Codes[face[1]];
        std::uint8_t& c2 = p_Codes[face[2]];
        if (p_Inside) {
            p_FaceFlags[f] = 0;
            c0 = c1 = c2 = kVertexUsed;
            continue;
        }
        if (c0 & c1 & c2 & kOutsideBits) continue;
        c0 |= kVertexUsed;
        c1 |= kVertexUsed;
        c2 |= kVertexUsed;
        p_FaceFlags[f] = static_cast<std::uint8_t>(c0 | c1 | c2 | kVertexUsed);
    }
}

} // namespace

void VertexSse::BuildObjectToCamera(const CTransform& p_CameraNode, const CTransform& p_Node) {
    const RelativeParts<float> parts = ComputeRelativeParts<float>(p_CameraNode, p_Node);
    StoreObjectToCamera(parts, EstimateReciprocal(parts.cameraScale));
}

ClipCodes VertexSse::TransformVertices(const CCamera& p_Camera, const CTransform& p_Node,
                                       const CVector3* p_Positions, std::uint32_t p_First,
                                       std::uint32_t p_Count, Float4* p_Out, std::uint8_t* p_Codes) {
    VertexPathState& s = g_VertexPathState;
    if (!(s.word & 1u)) BuildObjectToCamera(p_Camera.Transform(), p_Node);
    CopyLimits(p_Camera);
    const float* m = s.matrix;
    const __m128 col0 = _mm_setr_ps(m[0], m[3], m[6], 0.0f);
    const __m128 col1 = _mm_setr_ps(m[1], m[4], m[7], 0.0f);
    const __m128 col2 = _mm_setr_ps(m[2], m[5], m[8], 0.0f);
    const __m128 t = _mm_setr_ps(s.translation[0], s.translation[1], s.translation[2], 0.0f);
    const __m128 lowSlopes = _mm_setr_ps(s.left, s.top, 0.0f, 0.0f);
    const __m128 highSlopes = _mm_setr_ps(s.right, s.bottom, 0.0f, 0.0f);
    const __m128 lowPlanes = _mm_setr_ps(0.0f, 0.0f, s.nearDistance, 0.0f);
    const __m128 highPlanes = _mm_setr_ps(0.0f, 0.0f, s.farDistance, 0.0f);
    // Lane 3 compares 0 with 0: never below, but equal, so the far test's mask drops it.
    std::uint32_t andCode = 0xFF, orCode = 0;
    for (std::uint32_t i = p_First; i < p_First + p_Count; ++i) {
        const __m128 p = LoadPosition(p_Positions[i]);
        __m128 v = _mm_mul_ps(col0, _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0)));
        v = _mm_add_ps(v, _mm_mul_ps(col1, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1))));
        v = _mm_add_ps(v, _mm_mul_ps(col2, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2))));
        v = _mm_add_ps(v, t);
        _mm_store_ps(&p_Out[i].x, v);
        const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
        // x < z left, y < z top, z < near; x >= z right, y >= z bottom, z >= far.
        const int below =
            _mm_movemask_ps(_mm_cmplt_ps(v, _mm_add_ps(_mm_mul_ps(z, lowSlopes), lowPlanes))) & 7;
        const int above =
            _mm_movemask_ps(_mm_cmpge_ps(v, _mm_add_ps(_mm_mul_ps(z, highSlopes), highPlanes))) & 7;
        const std::uint32_t code = static_cast<std::uint32_t>((below & 3) | ((below & 4) << 2) |
                                                              ((above & 3) << 2) | ((above & 4) << 3));
        p_Codes[i] = static_cast<std::uint8_t>(code);
        andCode &= code;
        orCode |= code;
    }
    return {andCode, orCode};
}

void VertexSse::CullFacesDeform(const std::uint16_t* p_Corners, std::uint32_t p_Faces,
                                const Float4* p_Positions, std::uint8_t* p_Codes, std::uint8_t* p_FaceFlags,
                                Float4* p_Normals) {
    Cull(p_Corners, p_Faces, p_Positions, p_Codes, p_FaceFlags, p_Normals, false);
}

void VertexSse::CullFacesDeformInside(const std::uint16_t* p_Corners, std::uint32_t p_Faces,
                                      const Float4* p_Positions, std::uint8_t* p_Codes,
                                      std::uint8_t* p_FaceFlags, Float4* p_Normals) {
    Cull(p_Corners, p_Faces, p_Positions, p_Codes, p_FaceFlags, p_Normals, true);
}

// Pairs of vertices: when either of a pair is to be projected both are. An odd count takes the
// record one past the last vertex along; the device's arrays always have room for it.
void VertexSse::ProjectVertices(const CCamera& p_Camera, const Float4* p_Positions,
                                const std::uint8_t* p_Codes, std::uint32_t p_Count, ProjectedVertex* p_Out) {
    const __m128 focal =
        _mm_setr_ps(p_Camera.FocalX(), p_Camera.FocalY(), p_Camera.FocalX(), p_Camera.FocalY());
    const __m128 centre =
        _mm_setr_ps(p_Camera.CenterX(), p_Camera.CenterY(), p_Camera.CenterX(), p_Camera.CenterY());
    const __m128 a = _mm_set1_ps(p_Camera.DepthScale());
    const __m128 b = _mm_set1_ps(p_Camera.Near() * p_Camera.DepthScale());
    const std::uint32_t pairs = (p_Count + 1) / 2;
    for (std::uint32_t k = 0; k < pairs; ++k) {
        const std::uint32_t i = 2 * k;
        if ((p_Codes[i] & 0x90) != 0x80 && (p_Codes[i + 1] & 0x90) != 0x80) continue;
        const __m128 p0 = _mm_load_ps(&p_Positions[i].x);
        const __m128 p1 = _mm_load_ps(&p_Positions[i + 1].x);
        const __m128 xy = _mm_movelh_ps(p0, p1);                           // x0 y0 x1 y1
        const __m128 zz = _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 2, 2, 2)); // z0 z0 z1 z1
        const __m128 w = _mm_rcp_ps(zz);
        const __m128 screen = _mm_add_ps(centre, _mm_mul_ps(_mm_mul_ps(focal, xy), w));
        const __m128 depth = _mm_sub_ps(a, _mm_mul_ps(b, w));
        const __m128 dw0 = _mm_unpacklo_ps(depth, w); // d0 w0 d0 w0
        const __m128 dw1 = _mm_unpackhi_ps(depth, w); // d1 w1 d1 w1
        _mm_store_ps(&p_Out[i].x, _mm_movelh_ps(screen, dw0));
        _mm_store_ps(&p_Out[i + 1].x, _mm_movehl_ps(dw1, screen));
    }
}
