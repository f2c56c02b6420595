// Pinhole cameras, the six-face cube camera, and the screen geometry between two views.
//
// Camera space: the camera looks along its local +z, +x goes right and +y down the screen. A
// point (x, y, z) with z > 0 shows at (cx + fx x / z, cy + fy y / z).
#pragma once

#include "framework/math3d.h"
#include "framework/pixelrect.h"
#include "framework/placement.h"
#include "framework/transform.h"

#include "framework/cstring.h"
#include <cstdint>

// A rectangle with a flag saying whether it holds anything.
struct CClipRect : CPixelRect {
    std::uint8_t valid = 0;

    void Assign(const CPixelRect& p_Rect) { static_cast<CPixelRect&>(*this) = p_Rect; }
    void AssignValid(const CClipRect& p_Rect) { *this = p_Rect; }
};

// The camera record of a 3D scene file, in world values.
struct SceneCameraDesc {
    CString name;
    CQuaternion rotation;
    CVector3 position;
    float fov = 0.0f; // radians
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
};

class CCamera {
public:
    // Flags of ClipCode, SphereVisibility and BoxVisibility; 0 is wholly inside.
    static constexpr std::uint32_t kClipLeft = 1;
    static constexpr std::uint32_t kClipTop = 2;
    static constexpr std::uint32_t kClipRight = 4;
    static constexpr std::uint32_t kClipBottom = 8;
    static constexpr std::uint32_t kClipNear = 16;
    static constexpr std::uint32_t kClipFar = 32;
    static constexpr std::uint32_t kOutside = 64; // wholly outside (visibility tests only)

    static constexpr float kDefaultFov = 1.3264502829916935f; // 76 degrees
    static constexpr std::int32_t kPerspective = 1;

    // Near 1, far 32000, a 76-degree field of view over 640 x 480 on a 4:3 display, the node
    // under the root. The viewport and the centre stay 0 until the owner sets them.
    CCamera();

    // Below 1.0 the near distance is 1.0.
    void SetNear(float p_Distance);
    void SetFar(float p_Distance);
    void SetCenter(float p_Cx, float p_Cy);
    // A width of -1 keeps the viewport size and the aspect.
    void SetFov(float p_Fov, std::int32_t p_Width, std::int32_t p_Height, std::int32_t p_AspectX,
                std::int32_t p_AspectY);
    void SetViewport(const CPixelRect& p_Viewport);

    // Camera-space point to clip flags: near or far, left or right, top or bottom.
    std::uint32_t ClipCode(const CVector3& p_Point) const;
    // kOutside when the sphere (camera space) is wholly outside, else the planes it crosses.
    std::uint32_t SphereVisibility(const CVector3& p_Center, float p_Radius) const;
    // As SphereVisibility for a box placed into camera space by the placement.
    std::uint32_t BoxVisibility(const NodePlacement& p_Placement, const OrientedBox& p_Box) const;

    // (screen x, screen y, 1 / z); z must be in front of the near plane.
    CVector3 Project(const CVector3& p_Point) const;
    // The inverse of Project for its third value w; w = 1 gives the pixel's direction at z = 1.
    CVector3 Unproject(float p_X, float p_Y, float p_W) const;

    float FocalX() const { return m_FocalX; }
    float FocalY() const { return m_FocalY; }
    float CenterX() const { return m_CenterX; }
    float CenterY() const { return m_CenterY; }
    float InverseFocalX() const { return m_InverseFocalX; }
    float Near() const { return m_Near; }
    float Far() const { return m_Far; }
    float LeftSlope() const { return m_LeftSlope; }
    float TopSlope() const { return m_TopSlope; }
    float RightSlope() const { return m_RightSlope; }
    float BottomSlope() const { return m_BottomSlope; }
    float DepthScale() const { return m_DepthScale; }   // far / (far - near)
    float DepthOffset() const { return m_DepthOffset; } // near x far / (far - near)
    CTransform& Transform() { return m_Transform; }
    const CTransform& Transform() const { return m_Transform; }
    float Fov() const { return m_Fov; }
    std::int32_t ViewportWidth() const { return m_ViewportWidth; }
    std::int32_t ViewportHeight() const { return m_ViewportHeight; }
    std::int32_t AspectX() const { return m_AspectX; }
    std::int32_t AspectY() const { return m_AspectY; }
    const CPixelRect& Viewport() const { return m_Viewport; }
    std::int32_t ProjectionKind() const { return m_ProjectionKind; }
    const CString& Name() const { return m_Name; }

private:
    friend void ApplyCameraDesc(const SceneCameraDesc& p_Desc, CCamera& p_Camera);

    void UpdateFocal();
    void UpdateFrustum();

    float m_FocalX = 0.0f;
    float m_FocalY = 0.0f;
    float m_CenterX = 0.0f;
    float m_CenterY = 0.0f;
    float m_InverseFocalX = 0.0f;
    float m_InverseFocalY = 0.0f;
    float m_Near = 1.0f;
    float m_Far = 32000.0f;
    float m_LeftSlope = 0.0f;
    float m_TopSlope = 0.0f;
    float m_RightSlope = 0.0f;
    float m_BottomSlope = 0.0f;
    CVector3 m_LeftPlane;
    CVector3 m_RightPlane;
    CVector3 m_TopPlane;
    CVector3 m_BottomPlane;
    float m_DepthScale = 0.0f;
    float m_DepthOffset = 0.0f;
    CTransform m_Transform;
    float m_Fov = kDefaultFov;
    std::int32_t m_ViewportWidth = 640;
    std::int32_t m_ViewportHeight = 480;
    std::int32_t m_AspectX = 4;
    std::int32_t m_AspectY = 3;
    CPixelRect m_Viewport;
    std::int32_t m_ProjectionKind = kPerspective;
    CString m_Name;
};

// Sets the camera from a scene file's camera: field of view (viewport and aspect kept), near,
// far, world rotation and position, name.
void ApplyCameraDesc(const SceneCameraDesc& p_Desc, CCamera& p_Camera);

// A camera turned towards one of the six faces of a cube panorama of a x a pixels.
class CCubeCamera {
public:
    explicit CCubeCamera(std::uint32_t p_FaceSize);

    // Turns the camera to face 0..5 (when it is not already there) and returns it; another
    // index leaves the camera as it is.
    CCamera& SelectFace(std::int32_t p_Face);

    const CQuaternion& FaceRotation(std::int32_t p_Face) const { return m_Faces[p_Face]; }
    CCamera& Camera() { return m_Camera; }
    std::int32_t CurrentFace() const { return m_CurrentFace; }

private:
    CQuaternion m_Faces[6];
    CCamera m_Camera;
    std::int32_t m_CurrentFace = -1;
};

// True when the spheres overlap; touching spheres do not.
bool SpheresOverlap(const CVector3& p_Center1, float p_Radius1, const CVector3& p_Center2, float p_Radius2);

// The rectangle of A's screen that covers what B shows inside the rectangle of B's screen
// (all 0 when none of it lies in front of A).
CPixelRect ReprojectRect(const CCamera& p_A, const CCamera& p_B, const CPixelRect& p_Rect);

// The part of P's viewport that Q also sees, in P's screen; invalid (all 0) when there is none.
CClipRect ViewChangeRect(const CCamera& p_P, const CCamera& p_Q);
