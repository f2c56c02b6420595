// The cube renderer: corner transform, near-plane clipping and the hand-over of each face to the
// warp routines.
#include "game/warp/warpcube.h"

#include "framework/bitmap.h"
#include "framework/camera.h"
#include "game/kernel/display.h"
#include "raster/span_state.h"
#include "media/warprender/warpcontext.h"

namespace {

// The cube's eight corners, each at ±10 on every axis, centred on the origin where the camera
// sits.
constexpr float Model[8][3] = {{-10, 10, 10},  {10, 10, 10},  {10, -10, 10},  {-10, -10, 10},
                               {-10, 10, -10}, {10, 10, -10}, {10, -10, -10}, {-10, -10, -10}};

// For each of the six faces, four indexes into Model in drawing order; face f's corners sit at
// m_Corners[f * 4 .. f * 4 + 3].
constexpr std::uint16_t Corners[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {3, 2, 6, 7},
                                         {4, 5, 1, 0}, {3, 7, 4, 0}, {6, 2, 1, 5}};

// Corner texture coordinates: 0 stands for g, 1 for h.
constexpr int TexPattern[6][4][2] = {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{1, 0}, {0, 0}, {0, 1}, {1, 1}},
                                     {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}},
                                     {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}};

// Passed to ChooseVariant for every face; Draw adds WARP_FLAG_BILINEAR when the display is smooth.
constexpr std::uint32_t ChooseFlags = 0x8020000A;

} // namespace

// Faces are taken to be 512 pixels wide until Build is called again.
CWarpCube::CWarpCube() {
    Build(512);
}

void CWarpCube::Build(std::int32_t p_FaceSize) {
    for (int i = 0; i < 8; ++i)
        m_ModelVertices[i] = {Model[i][0], Model[i][1], Model[i][2]};
    // Texture coordinates stay one 1/p_FaceSize in from each edge: with 512, g is about 0.00195
    // and h about 0.99805.
    const float g = 1.0f / static_cast<float>(p_FaceSize);
    const float h = 1.0f - g;
    for (int f = 0; f < FaceCount; ++f) {
        for (int k = 0; k < 4; ++k) {
            m_Corners[f * 4 + k] = Corners[f][k];
            m_TexCoords[f * 4 + k][0] = TexPattern[f][k][0] != 0 ? h : g;
            m_TexCoords[f * 4 + k][1] = TexPattern[f][k][1] != 0 ? h : g;
        }
    }
}

// Projects a corner at most once per Draw, since the FlagProjected bit is cleared when Draw
// rewrites m_Flags. It is reached only for corners not flagged near.
void CWarpCube::ProjectCorner(int p_Index, float p_Fx, float p_Fy, float p_Cx, float p_Cy) {
    if ((m_Flags[p_Index] & FlagProjected) != 0) return;
    const CVector3& c = m_CameraVertices[p_Index];
    const float w = 1.0f / c.z;
    m_Projected[p_Index] = {p_Fx * c.x * w + p_Cx, p_Fy * c.y * w + p_Cy, w};
    m_Flags[p_Index] |= FlagProjected;
}

// p_Or is the OR of the face's corner flags. Without FlagNear the four corners go out as they are;
// otherwise the face is clipped.
void CWarpCube::WriteFace(int p_Face, std::int32_t p_Or, float p_Fx, float p_Fy, float p_Cx, float p_Cy) {
    const int base = p_Face * 4;
    auto writeCorner = [&](int k) {
        const int index = m_Corners[base + k];
        ProjectCorner(index, p_Fx, p_Fy, p_Cx, p_Cy);
        RasterVertex* out = RasterVertexBuffer_Next();
        if (out == nullptr) return;
        out->x = m_Projected[index].x;
        out->y = m_Projected[index].y;
        out->w = m_Projected[index].w;
        out->u = m_TexCoords[base + k][0];
        out->v = m_TexCoords[base + k][1];
    };
    if ((p_Or & FlagNear) == 0) {
        for (int k = 0; k < 4; ++k)
            writeCorner(k);
        return;
    }
    // One pass over the four edges against the plane z = NearZ, from corner 3 to corner 0 first.
    auto writeCrossing = [&](int a, int b) {
        const CVector3& pa = m_CameraVertices[m_Corners[base + a]];
        const CVector3& pb = m_CameraVertices[m_Corners[base + b]];
        // t runs from corner a, which is always the kept corner, toward corner b, which lies past
        // the plane. u and v follow the edge linearly in t.
        const float t = (NearZ - pa.z) / (pb.z - pa.z);
        const float x = pa.x + t * (pb.x - pa.x);
        const float y = pa.y + t * (pb.y - pa.y);
        RasterVertex* out = RasterVertexBuffer_Next();
        if (out == nullptr) return;
        out->x = p_Fx * x * 0.5f + p_Cx;
        out->y = p_Fy * y * 0.5f + p_Cy;
        out->w = 0.5f;
        out->u = m_TexCoords[base + a][0] + t * (m_TexCoords[base + b][0] - m_TexCoords[base + a][0]);
        out->v = m_TexCoords[base + a][1] + t * (m_TexCoords[base + b][1] - m_TexCoords[base + a][1]);
    };
    // For each edge previous→current: a kept corner is preceded by a crossing when it comes back
    // from the near side, and leaving it writes one crossing. A quad with one corner clipped gives
    // five vertices; with three clipped, it gives three.
    int previous = 3;
    for (int current = 0; current < 4; ++current) {
        const bool currentNear = (m_Flags[m_Corners[base + current]] & FlagNear) != 0;
        const bool previousNear = (m_Flags[m_Corners[base + previous]] & FlagNear) != 0;
        if (!currentNear) {
            if (previousNear) writeCrossing(current, previous);
            writeCorner(current);
        } else if (!previousNear) {
            writeCrossing(previous, current);
        }
        previous = current;
    }
}

void CWarpCube::Draw(const CCamera& p_Camera, CBitmap* const p_Faces[FaceCount]) {
    // The rotation is taken relative to the root node, so only the camera's orientation moves the
    // cube.
    const CMatrix3 m = CMatrix3::FromQuaternion(p_Camera.Transform().GetRotation(CTransform::Root));
    for (int i = 0; i < 8; ++i) {
        const CVector3& v = m_ModelVertices[i];
        CVector3& c = m_CameraVertices[i];
        // The model vertex is used as a row vector times m.
        c.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0];
        c.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1];
        c.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2];
        // Plain assignment resets every corner's flags for this frame, including FlagProjected.
        m_Flags[i] = c.z < NearZ ? FlagNear : 0;
    }
    const float fx = p_Camera.FocalX();
    const float fy = p_Camera.FocalY();
    const float cx = p_Camera.CenterX();
    const float cy = p_Camera.CenterY();
    const std::uint32_t flags = KelDisplay_IsSmooth() ? (ChooseFlags | WARP_FLAG_BILINEAR) : ChooseFlags;
    for (int f = 0; f < FaceCount; ++f) {
        CBitmap* face = p_Faces[f];
        // Faces without a bitmap, and every face when no context is set, are passed over without
        // locking anything.
        if (face == nullptr || m_Context == nullptr) continue;
        KelDisplay_LockSurfaceObject(*face);
        m_Context->SetTexture(face);
        m_Context->CheckTextureDepth();
        m_Context->ChooseVariant(flags);
        // all keeps the bits that every corner shares; any gathers the bits that at least one
        // corner has, which tells WriteFace whether to clip.
        std::int32_t all = 0xFF;
        std::int32_t any = 0;
        for (int k = 0; k < 4; ++k) {
            all &= m_Flags[m_Corners[f * 4 + k]];
            any |= m_Flags[m_Corners[f * 4 + k]];
        }
        // The face is dropped when all four corners share a flag within the low six bits.
        if ((all & 0x3F) == 0) {
            RasterVertexBuffer_Reset();
            WriteFace(f, any, fx, fy, cx, cy);
            // Fewer than three written vertices means nothing is rasterised. This happens when the
            // buffer refuses vertices, because a null slot drops that vertex.
            if (RasterVertexBuffer_Count() >= 3 && g_RasterSetup != nullptr) g_RasterSetup();
        }
        KelDisplay_UnlockSurfaceObject(*face);
    }
}
