// Cameras: focal lengths and frustum, clipping and visibility, projection, the cube camera and
// the reprojection of screen rectangles between two cameras.
#include "framework/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

// Truncation toward zero with the processor's answer, 0x80000000, out of range or for NaN.
std::int32_t TruncateToInt32(float p_Value) {
    // Negated so that NaN fails too. The bounds are the nearest floats outside the int32 range, so
    // every accepted value truncates into it: 3.9 gives 3, -3.9 gives -3, and 3e9 gives the
    // minimum.
    if (!(p_Value > -2147483904.0f && p_Value < 2147483648.0f))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(p_Value);
}

// 32-bit integer addition wrapping as the processor's does.
std::int32_t WrappingAdd(std::int32_t p_A, std::int32_t p_B) {
    // Unsigned addition wraps instead of overflowing, so the maximum plus 1 gives the minimum.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p_A) + static_cast<std::uint32_t>(p_B));
}

// One side plane of the visibility tests: d is the signed distance of the centre, reach how far
// the shape extends along the normal. Returns false when the shape is wholly outside.
bool TestSide(float p_Distance, float p_Reach, std::uint32_t p_Flag, std::uint32_t& p_Flags) {
    // The plane normals point out of the frustum, so a positive distance is outside. With reach 3,
    // distance 5 is wholly outside (false). Distances 2 and -2 cross the plane and set the flag.
    // Distance -5 is wholly inside and sets nothing.
    if (p_Distance > 0.0f) {
        if (p_Distance > p_Reach) return false;
        p_Flags |= p_Flag;
    } else if (-p_Distance < p_Reach) {
        p_Flags |= p_Flag;
    }
    return true;
}

// Edges are inclusive, so rectangles that share only an edge line do not miss.
bool Misses(const CPixelRect& p_A, const CPixelRect& p_B) {
    return p_A.bottom < p_B.top || p_B.bottom < p_A.top || p_B.right < p_A.left || p_A.right < p_B.left;
}

// Each edge is clamped to the bounds. Callers test Misses first, because rectangles that miss
// would come out inverted.
CPixelRect ClipTo(CPixelRect p_Rect, const CPixelRect& p_Bounds) {
    p_Rect.top = std::max(p_Rect.top, p_Bounds.top);
    p_Rect.bottom = std::min(p_Rect.bottom, p_Bounds.bottom);
    p_Rect.right = std::min(p_Rect.right, p_Bounds.right);
    p_Rect.left = std::max(p_Rect.left, p_Bounds.left);
    return p_Rect;
}

} // namespace

CCamera::CCamera() {
    SetFov(kDefaultFov, 640, 480, 4, 3);
}

// Every setter ends in UpdateFrustum, either directly or through UpdateFocal, which keeps the
// slopes, planes and depth terms in step with the inputs. A NaN also becomes 1.0.
void CCamera::SetNear(float p_Distance) {
    m_Near = p_Distance >= 1.0f ? p_Distance : 1.0f;
    UpdateFrustum();
}

void CCamera::SetFar(float p_Distance) {
    m_Far = p_Distance;
    UpdateFrustum();
}

void CCamera::SetCenter(float p_Cx, float p_Cy) {
    m_CenterX = p_Cx;
    m_CenterY = p_Cy;
    UpdateFrustum();
}

void CCamera::SetFov(float p_Fov, std::int32_t p_Width, std::int32_t p_Height, std::int32_t p_AspectX,
                     std::int32_t p_AspectY) {
    m_Fov = p_Fov;
    // With a width of -1, the height and both aspect values are ignored; ApplyCameraDesc relies on
    // this.
    if (p_Width != -1) {
        m_ViewportWidth = p_Width;
        m_ViewportHeight = p_Height;
        m_AspectX = p_AspectX;
        m_AspectY = p_AspectY;
    }
    UpdateFocal();
}

void CCamera::SetViewport(const CPixelRect& p_Viewport) {
    m_Viewport = p_Viewport;
    UpdateFocal();
}

void CCamera::UpdateFocal() {
    const float width = static_cast<float>(m_ViewportWidth);
    // Example: 90 degrees over 640 pixels gives 640 / (2 tan 45°) = 320. For 640 x 400 on a 4:3
    // display, FocalY is 320 x 1.6 / 1.333 = 384.
    m_FocalX = width / (2.0f * std::tan(m_Fov / 2.0f));
    // Pixel aspect: a 640 x 480 picture on a 4:3 display has square pixels.
    const float pictureAspect = width / static_cast<float>(m_ViewportHeight);
    const float displayAspect = static_cast<float>(m_AspectX) / static_cast<float>(m_AspectY);
    m_FocalY = m_FocalX * (pictureAspect / displayAspect);
    UpdateFrustum();
}

void CCamera::UpdateFrustum() {
    // The slopes are x / z or y / z at the viewport edges, so the edge tests need no division.
    // With left 0, centre 320 and focal 320, the left slope is (0 - 320 - 1) / 320 = -1.003.
    m_InverseFocalX = 1.0f / m_FocalX;
    m_InverseFocalY = 1.0f / m_FocalY;
    // One pixel outside the viewport, so that edge pixels are never clipped away.
    m_LeftSlope = (static_cast<float>(m_Viewport.left) - m_CenterX - 1.0f) / m_FocalX;
    m_RightSlope = (static_cast<float>(m_Viewport.right) - m_CenterX + 1.0f) / m_FocalX;
    m_TopSlope = (static_cast<float>(m_Viewport.top) - m_CenterY - 1.0f) / m_FocalY;
    m_BottomSlope = (static_cast<float>(m_Viewport.bottom) - m_CenterY + 1.0f) / m_FocalY;
    // The normals are outward and unit length. A point on the edge ray x = z x slope has distance
    // 0 and a point inside has a negative distance, so distances can be compared directly with
    // radii.
    m_LeftPlane = CVector3(-1.0f, 0.0f, m_LeftSlope).Normalize();
    m_RightPlane = CVector3(1.0f, 0.0f, -m_RightSlope).Normalize();
    m_TopPlane = CVector3(0.0f, -1.0f, m_TopSlope).Normalize();
    m_BottomPlane = CVector3(0.0f, 1.0f, -m_BottomSlope).Normalize();
    // With these terms, scale - offset / z is 0 at near and 1 at far. Near 1 and far 32000 give a
    // scale of about 1.00003.
    m_DepthScale = m_Far / (m_Far - m_Near);
    m_DepthOffset = m_Near * m_DepthScale;
}

// Each axis sets at most one flag of its pair, and a point exactly on a plane is not flagged. With
// a left slope of -1.003, the point (-5, 0, 4) has -5 < -4.012, so it gets kClipLeft.
std::uint32_t CCamera::ClipCode(const CVector3& p_Point) const {
    std::uint32_t flags = 0;
    if (p_Point.z < m_Near)
        flags |= kClipNear;
    else if (p_Point.z > m_Far)
        flags |= kClipFar;
    if (p_Point.x < p_Point.z * m_LeftSlope)
        flags |= kClipLeft;
    else if (p_Point.x > p_Point.z * m_RightSlope)
        flags |= kClipRight;
    if (p_Point.y < p_Point.z * m_TopSlope)
        flags |= kClipTop;
    else if (p_Point.y > p_Point.z * m_BottomSlope)
        flags |= kClipBottom;
    return flags;
}

std::uint32_t CCamera::SphereVisibility(const CVector3& p_Center, float p_Radius) const {
    std::uint32_t flags = 0;
    const float z = p_Center.z;
    const auto testFar = [&] {
        if (z < m_Far) {
            if (z + p_Radius > m_Far) flags |= kClipFar;
            return true;
        }
        if (z - p_Radius > m_Far) return false;
        flags |= kClipFar;
        return true;
    };
    // A centre exactly at near takes the else branch. With near 1, a centre at z 0.5 with radius 1
    // reaches 1.5, straddles near and gets kClipNear. With radius 0.4 it reaches only 0.9 and is
    // outside.
    if (z > m_Near) {
        if (z - p_Radius <= m_Near) flags |= kClipNear;
        if (!testFar()) return kOutside;
    } else {
        if (!testFar() || z + p_Radius <= m_Near) return kOutside;
        flags |= kClipNear;
    }
    const float left = m_LeftPlane.x * p_Center.x + m_LeftPlane.z * z;
    const float right = m_RightPlane.x * p_Center.x + m_RightPlane.z * z;
    const float top = m_TopPlane.y * p_Center.y + m_TopPlane.z * z;
    const float bottom = m_BottomPlane.y * p_Center.y + m_BottomPlane.z * z;
    if (!TestSide(left, p_Radius, kClipLeft, flags) || !TestSide(right, p_Radius, kClipRight, flags) ||
        !TestSide(top, p_Radius, kClipTop, flags) || !TestSide(bottom, p_Radius, kClipBottom, flags))
        return kOutside;
    return flags;
}

std::uint32_t CCamera::BoxVisibility(const NodePlacement& p_Placement, const OrientedBox& p_Box) const {
    const CMatrix3& m = p_Placement.matrix;
    const CVector3 c = m.Transform(p_Box.center).Add(p_Placement.translation);
    const CVector3 e[3] = {m.Transform(p_Box.axis[0] * p_Box.halfExtent[0]),
                           m.Transform(p_Box.axis[1] * p_Box.halfExtent[1]),
                           m.Transform(p_Box.axis[2] * p_Box.halfExtent[2])};

    std::uint32_t flags = 0;
    // g is the box's half depth: the sum of the sizes of the half-axes' z parts. Z parts of 2, -1
    // and 0 give g = 3.
    const float g = std::fabs(e[0].z) + std::fabs(e[1].z) + std::fabs(e[2].z);
    if (c.z > m_Near) {
        if (c.z - g <= m_Near) flags |= kClipNear;
        if (c.z >= m_Far) {
            if (c.z - g > m_Far) return kOutside;
            flags |= kClipFar;
        } else if (c.z + g > m_Far) {
            flags |= kClipFar;
        }
    } else {
        if (c.z + g <= m_Near) return kOutside;
        flags |= kClipNear;
    }

    const auto side = [&](const CVector3& p_Normal, std::uint32_t p_Flag) {
        // The box's reach along a normal is the sum of its half-axes' projections onto that
        // normal, just as g is for z.
        const float reach =
            std::fabs(Dot(p_Normal, e[0])) + std::fabs(Dot(p_Normal, e[1])) + std::fabs(Dot(p_Normal, e[2]));
        return TestSide(Dot(p_Normal, c), reach, p_Flag, flags);
    };
    if (!side(m_LeftPlane, kClipLeft) || !side(m_RightPlane, kClipRight) || !side(m_TopPlane, kClipTop) ||
        !side(m_BottomPlane, kClipBottom))
        return kOutside;
    return flags;
}

CVector3 CCamera::Project(const CVector3& p_Point) const {
    return {m_CenterX + m_FocalX * p_Point.x / p_Point.z, m_CenterY + m_FocalY * p_Point.y / p_Point.z,
            1.0f / p_Point.z};
}

CVector3 CCamera::Unproject(float p_X, float p_Y, float p_W) const {
    // f recovers z from w. With focal and centre both 320, w 0.5 and screen x 480 give z 2 and x =
    // 2 x 160 / 320 = 1. That is the point (1, 0, 2), which Project maps to x 480.
    const float f = 1.0f / p_W;
    return {f * (p_X - m_CenterX) / m_FocalX, f * (p_Y - m_CenterY) / m_FocalY, f};
}

void ApplyCameraDesc(const SceneCameraDesc& p_Desc, CCamera& p_Camera) {
    p_Camera.SetFov(p_Desc.fov, -1, 0, 0, 0);
    p_Camera.SetNear(p_Desc.nearDistance);
    p_Camera.SetFar(p_Desc.farDistance);
    p_Camera.m_Transform.SetRotation(CTransform::Root, p_Desc.rotation);
    p_Camera.m_Transform.SetPosition(CTransform::Root, p_Desc.position);
    p_Camera.m_Name = p_Desc.name;
}

CCubeCamera::CCubeCamera(std::uint32_t p_FaceSize) {
    struct Face {
        CVector3 direction;
        CVector3 up;
    };
    static constexpr Face kFaces[6] = {
        {{0, 0, 1}, {0, -1, 0}}, {{0, 0, -1}, {0, -1, 0}}, {{0, -1, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}},
    };
    for (int i = 0; i < 6; ++i)
        m_Faces[i] = CQuaternion(kFaces[i].direction, kFaces[i].up);

    const auto size = static_cast<std::int32_t>(p_FaceSize);
    // The size is halved in integers before the conversion, so a 255-pixel face gets centre 127,
    // not 127.5.
    const auto half = static_cast<float>(p_FaceSize / 2);
    m_Camera.SetCenter(half, half);
    m_Camera.SetViewport(CPixelRect(0, 0, size - 1, size - 1));
    // A hair over 90 degrees, so that neighbouring faces share their edge pixels.
    m_Camera.SetFov(std::numbers::pi_v<float> * 0.50124586f, size, size, size, size);
    m_Camera.SetNear(1.0f);
}

CCamera& CCubeCamera::SelectFace(std::int32_t p_Face) {
    // m_CurrentFace starts at -1, so the first valid face always sets the rotation. Asking again
    // for the current face skips the work.
    if (p_Face != m_CurrentFace && p_Face >= 0 && p_Face < 6) {
        m_Camera.Transform().SetRotation(CTransform::Root, m_Faces[p_Face]);
        m_CurrentFace = p_Face;
    }
    return m_Camera;
}

bool SpheresOverlap(const CVector3& p_Center1, float p_Radius1, const CVector3& p_Center2, float p_Radius2) {
    // Comparing squares avoids a square root, and the strict test rejects touching spheres. Radii
    // 1 and 2 with centres 3 apart give 9 - 9 = 0, so the result is false.
    const float reach = p_Radius1 + p_Radius2;
    const CVector3 d = p_Center1.Sub(p_Center2);
    return reach * reach - d.LengthSquared() > 0.0f;
}

CPixelRect ReprojectRect(const CCamera& p_A, const CCamera& p_B, const CPixelRect& p_Rect) {
    NodePlacement placement;
    ComputeRelativeTransform(placement, p_A.Transform(), p_B.Transform(), kRelativeFull);

    // Corners run left-top, right-top, right-bottom, left-bottom, so (i + 1) % 4 and (i + 3) % 4
    // are the corners that share an edge with corner i.
    const float xs[4] = {static_cast<float>(p_Rect.left), static_cast<float>(p_Rect.right),
                         static_cast<float>(p_Rect.right), static_cast<float>(p_Rect.left)};
    const float ys[4] = {static_cast<float>(p_Rect.top), static_cast<float>(p_Rect.top),
                         static_cast<float>(p_Rect.bottom), static_cast<float>(p_Rect.bottom)};
    CVector3 corners[4];
    bool behind[4];

    // The bounds start inverted so that the first projected point sets all four.
    std::int32_t minX = std::numeric_limits<std::int32_t>::max();
    std::int32_t minY = minX;
    std::int32_t maxX = -minX;
    std::int32_t maxY = -minX;
    const auto extend = [&](const CVector3& p_Point) {
        const CVector3 screen = p_A.Project(p_Point);
        const std::int32_t x = TruncateToInt32(screen.x);
        const std::int32_t y = TruncateToInt32(screen.y);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };

    // Each corner 10000 units deep in B's view, in A's camera space.
    bool anyInFront = false;
    for (int i = 0; i < 4; ++i) {
        // w 0.0001 unprojects to z 10000. A corner short of A's near plane, including one behind
        // A, is not projected here; it is left for the edge pass.
        corners[i] =
            placement.matrix.Transform(p_B.Unproject(xs[i], ys[i], 0.0001f)).Add(placement.translation);
        behind[i] = (p_A.ClipCode(corners[i]) & CCamera::kClipNear) != 0;
        if (!behind[i]) {
            extend(corners[i]);
            anyInFront = true;
        }
    }
    if (!anyInFront) return CPixelRect();

    // An edge that crosses A's near plane contributes the point where it crosses.
    for (int i = 0; i < 4; ++i) {
        if (!behind[i]) continue;
        const int neighbours[2] = {(i + 1) % 4, (i + 3) % 4};
        for (const int n : neighbours) {
            if (behind[n]) continue;
            const CVector3& from = corners[n];
            // Example: a front corner at z 5, a behind corner at z -3 and near 1 give t = (1 - 5)
            // / (-3 - 5) = 0.5, the edge's midpoint. Its z is then set to near exactly rather than
            // left to rounding.
            const float t = (p_A.Near() - from.z) / (corners[i].z - from.z);
            CVector3 crossing = from.Add(corners[i].Sub(from) * t);
            crossing.z = p_A.Near();
            extend(crossing);
        }
    }
    // One pixel of padding is added on each side, so 10..20 becomes 9..21.
    return CPixelRect(WrappingAdd(minX, -1), WrappingAdd(minY, -1), WrappingAdd(maxX, 1),
                      WrappingAdd(maxY, 1));
}

CClipRect ViewChangeRect(const CCamera& p_P, const CCamera& p_Q) {
    CClipRect result;
    // ReprojectRect's all-zero answer means nothing was in front, not the pixel (0, 0): a real
    // answer is grown by a pixel on each side, so it never has left == right.
    const CPixelRect seen = ReprojectRect(p_Q, p_P, p_P.Viewport());
    // P's viewport is first mapped into Q's screen. If none of it lands on Q's viewport, Q sees
    // none of P's view.
    if (seen == CPixelRect() || Misses(seen, p_Q.Viewport())) return result;
    // The part inside Q's viewport is mapped back into P's screen and then clipped to P's
    // viewport.
    const CPixelRect back = ReprojectRect(p_P, p_Q, ClipTo(seen, p_Q.Viewport()));
    if (back == CPixelRect() || Misses(back, p_P.Viewport())) return result;
    result.Assign(ClipTo(back, p_P.Viewport()));
    result.valid = 1;
    return result;
}
