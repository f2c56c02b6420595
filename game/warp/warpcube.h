// The cube panorama renderer: the six faces of a view, seen from the cube's centre through the
// warp camera's rotation, clipped against the near plane and drawn through the warp routines.
#pragma once

#include <cstdint>

#include "framework/math3d.h"

class CBitmap;
class CCamera;
class CWarpContext;

class CWarpCube {
public:
    static constexpr int FaceCount = 6;
    // Corners nearer than this are clipped.
    static constexpr float NearZ = 2.0f;
    // Corner flags.
    static constexpr std::int32_t FlagNear = 0x10;
    static constexpr std::int32_t FlagProjected = 0x80;

    // Built for 512-texel faces whatever the panoramas' resolution: texture coordinates are always
    // inset by 1/512 of a face.
    CWarpCube();

    // Model vertices, texture coordinates for g = 1 / face size, and corner indices.
    void Build(std::int32_t p_FaceSize);
    // Draws the six faces (in face order: front, back, up, down, left, right) for the camera's
    // rotation. The caller has bound the destination, the clip rectangle and no z-buffer to the
    // context and called Begin. Each face is locked around its own draw.
    void Draw(const CCamera& p_Camera, CBitmap* const p_Faces[FaceCount]);

    CWarpContext* m_Context = nullptr;

    // The state of the last draw, kept for the corners shared by several faces.
    struct Projected {
        float x, y, w;
    };
    std::int32_t VertexFlags(int p_Index) const { return m_Flags[p_Index]; }
    float TexU(int p_Face, int p_Corner) const { return m_TexCoords[p_Face * 4 + p_Corner][0]; }
    float TexV(int p_Face, int p_Corner) const { return m_TexCoords[p_Face * 4 + p_Corner][1]; }

private:
    void ProjectCorner(int p_Index, float p_Fx, float p_Fy, float p_Cx, float p_Cy);
    void WriteFace(int p_Face, std::int32_t p_Or, float p_Fx, float p_Fy, float p_Cx, float p_Cy);

    CVector3 m_ModelVertices[8];
    CVector3 m_CameraVertices[8];
    Projected m_Projected[8] = {};
    std::int32_t m_Flags[8] = {};
    float m_TexCoords[24][2] = {};
    std::uint16_t m_Corners[24] = {};
};
