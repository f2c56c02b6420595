/*
 * Checks the camera's focal lengths, depth constants, clip codes, projection round trip, sphere
 * and box visibility, cube-map faces, scene descriptions and copying, plus ReprojectRect and
 * ViewChangeRect. Most tests put a camera on a 640 by 480 viewport centred at 320, 240 through
 * SetScreen and compare it with worked tables. The randomized tests use fixed Random seeds and
 * check the camera against separate geometry. OutsideBits tests each half-space alone,
 * ExpectVerdictMatchesPoints holds a verdict against sampled points, and ShowsAt carries a screen
 * point from one camera into another through world space.
 */
#include "framework/camera.h"
#include "tests/framework/math_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace math_test;

// Short names for the clip bits; kOut is the verdict for a shape wholly outside.
constexpr std::uint32_t kNear = CCamera::kClipNear;
constexpr std::uint32_t kFar = CCamera::kClipFar;
constexpr std::uint32_t kLeft = CCamera::kClipLeft;
constexpr std::uint32_t kRight = CCamera::kClipRight;
constexpr std::uint32_t kTop = CCamera::kClipTop;
constexpr std::uint32_t kBottom = CCamera::kClipBottom;
constexpr std::uint32_t kOut = CCamera::kOutside;

// The default camera on a 640 x 480 screen with its centre in the middle.
void SetScreen(CCamera& p_Camera) {
    p_Camera.SetViewport(CPixelRect(0, 0, 639, 479));
    p_Camera.SetCenter(320, 240);
}

TEST(Camera, Defaults) {
    CCamera camera;
    // The focal length is half the width over the tangent of half the field of view: 320 /
    // tan(1.3264502829916935 / 2) is about 409.58.
    EXPECT_NEAR(camera.FocalX(), 409.58f, 0.01f);
    EXPECT_FLOAT_EQ(camera.FocalY(), camera.FocalX());
    EXPECT_FLOAT_EQ(camera.InverseFocalX(), 1.0f / camera.FocalX());
    EXPECT_EQ(camera.CenterX(), 0.0f);
    EXPECT_EQ(camera.Near(), 1.0f);
    EXPECT_EQ(camera.Far(), 32000.0f);
    // DepthScale is Far / (Far - Near) and DepthOffset is Near * Far / (Far - Near). With near 2
    // and far 102 they are 102/100 = 1.02 and 204/100 = 2.04.
    EXPECT_FLOAT_EQ(camera.DepthScale(), 32000.0f / 31999.0f);
    EXPECT_FLOAT_EQ(camera.DepthOffset(), 32000.0f / 31999.0f);
    EXPECT_FLOAT_EQ(camera.Fov(), 1.3264502829916935f);
    EXPECT_EQ(camera.ViewportWidth(), 640);
    EXPECT_EQ(camera.ViewportHeight(), 480);
    EXPECT_EQ(camera.AspectX(), 4);
    EXPECT_EQ(camera.AspectY(), 3);
    EXPECT_EQ(camera.Viewport(), CPixelRect());
    EXPECT_EQ(camera.ProjectionKind(), 1);
    EXPECT_TRUE(camera.Name().IsEmpty());
    EXPECT_EQ(camera.Transform().Parent(), CTransform::Root);

    // A near distance below 1 is not taken: Near stays 1.
    camera.SetNear(0.5f);
    EXPECT_EQ(camera.Near(), 1.0f);
    camera.SetNear(2.0f);
    camera.SetFar(102.0f);
    EXPECT_EQ(camera.Near(), 2.0f);
    EXPECT_FLOAT_EQ(camera.DepthScale(), 1.02f);
    EXPECT_FLOAT_EQ(camera.DepthOffset(), 2.04f);
}

TEST(Camera, FocalLengthsFollowFovAndPixelAspect) {
    // FocalY is FocalX times width * aspectY / (height * aspectX). For 640 by 400 on 4:3 that is
    // 320 * 1920 / 1600 = 384. For 640 by 480 on 16:9 it is 320 * 5760 / 7680 = 240.
    struct Case {
        float fov;
        int width, height, aspectX, aspectY;
        float fx, fy;
    } const cases[] = {
        {1.3264502829916935f, 640, 480, 4, 3, 409.58f, 409.58f},
        {1.3264502829916935f, 800, 600, 4, 3, 511.97f, 511.97f},
        {1.5707963f, 640, 400, 4, 3, 320.0f, 384.0f}, // 16:10 picture on a 4:3 display
        {1.5707963f, 640, 480, 16, 9, 320.0f, 240.0f},
    };
    for (const Case& c : cases) {
        CCamera camera;
        camera.SetFov(c.fov, c.width, c.height, c.aspectX, c.aspectY);
        EXPECT_NEAR(camera.FocalX(), c.fx, 0.01f) << c.width << "x" << c.height;
        EXPECT_NEAR(camera.FocalY(), c.fy, 0.01f) << c.width << "x" << c.height;
    }
    CCamera camera;
    camera.SetFov(1.5707963f, 800, 600, 4, 3);
    // A negative width and zero aspects keep the previous 800-wide viewport, but the new field of
    // view still applies, so FocalX becomes 511.97.
    camera.SetFov(1.3264502829916935f, -1, 0, 0, 0);
    EXPECT_EQ(camera.ViewportWidth(), 800);
    EXPECT_NEAR(camera.FocalX(), 511.97f, 0.01f);
}

TEST(Camera, ClipCodes) {
    CCamera camera;
    SetScreen(camera);
    camera.SetFar(1000.0f);
    const float fx = camera.FocalX();
    struct Case {
        CVector3 point;
        std::uint32_t expected;
    } const cases[] = {
        {{0, 0, 10}, 0},
        {{-10000, 0, 10}, kLeft},
        {{10000, 0, 10}, kRight},
        {{0, -10000, 10}, kTop},
        {{0, 10000, 10}, kBottom},
        {{0, 0, 0.5f}, kNear},
        {{0, 0, 1.0f}, 0}, // on the near plane is inside
        {{0, 0, 0.999f}, kNear},
        {{0, 0, 1000.0f}, 0},
        {{0, 0, 1000.1f}, kFar},
        {{10000, 10000, 0.5f}, kNear | kRight | kBottom},
        {{-1e6f, -1e6f, 2000}, kFar | kLeft | kTop},
        {{0, 0, -5}, kNear | kLeft | kTop}, // behind the eye the side planes cross
        // The frustum reaches one pixel beyond the edge pixels 0 and 639.
        {{(639.0f - 320.0f) / fx, 0, 1}, 0},
        {{(640.5f - 320.0f) / fx, 0, 1}, kRight},
        {{(-0.5f - 320.0f) / fx, 0, 1}, 0},
        {{(-1.5f - 320.0f) / fx, 0, 1}, kLeft},
    };
    for (const Case& c : cases)
        EXPECT_EQ(camera.ClipCode(c.point), c.expected)
            << c.point.x << ", " << c.point.y << ", " << c.point.z;
}

TEST(Camera, ProjectAndUnproject) {
    CCamera camera;
    SetScreen(camera);
    // Project's third value is 1/z, so depth 10 gives 0.1, and Unproject takes that same
    // reciprocal.
    ExpectNear(camera.Project({0, 0, 10}), {320, 240, 0.1f});
    ExpectNear(camera.Project({10, -5, 10}), {320 + camera.FocalX(), 240 - camera.FocalY() / 2, 0.1f}, 1e-3f);
    ExpectNear(camera.Unproject(320 + camera.FocalX(), 240, 1), {1, 0, 1});

    Random random(61);
    for (int n = 0; n < 200; ++n) {
        CCamera c;
        const int width = static_cast<int>(random.Uniform(64, 1024));
        const int height = static_cast<int>(random.Uniform(64, 1024));
        c.SetFov(random.Uniform(0.3f, 2.5f), width, height, 4, 3);
        c.SetCenter(random.Uniform(0, static_cast<float>(width)),
                    random.Uniform(0, static_cast<float>(height)));
        const CVector3 p(random.Uniform(-100, 100), random.Uniform(-100, 100), random.Uniform(1, 1000));
        const CVector3 s = c.Project(p);
        // The allowed error grows with the point's distance from the eye.
        ExpectNear(c.Unproject(s.x, s.y, s.z), p, 1e-4f * (1.0f + std::sqrt(p.LengthSquared())));
    }
}

TEST(Camera, SphereVisibility) {
    CCamera camera;
    SetScreen(camera);
    camera.SetFar(100.0f);
    // left and top are the frustum's left and top edges at depth 10, so spheres centred there
    // straddle those planes.
    const float left = camera.LeftSlope() * 10;
    const float top = camera.TopSlope() * 10;
    // A bit marks each plane the sphere straddles, and kOut replaces them when the sphere lies
    // wholly beyond one plane. With far 100 and radius 0.5, centre 99.8 reaches 100.3 and gets
    // kFar, while centre 100.6 starts at 100.1 and is out. Centre 1.4 starts at 0.9 and gets
    // kNear.
    struct Case {
        CVector3 center;
        float radius;
        std::uint32_t expected;
    } const cases[] = {
        {{0, 0, 10}, 1, 0},
        {{0, 0, 1}, 0.5f, kNear}, // centred on the near plane
        {{0, 0, 0}, 0.5f, kOut},  // near - 1
        {{0, 0, 1.4f}, 0.5f, kNear},
        {{0, 0, 1.6f}, 0.5f, 0},
        {{0, 0, 99.8f}, 0.5f, kFar},
        {{0, 0, 100.4f}, 0.5f, kFar},
        {{0, 0, 100.6f}, 0.5f, kOut},
        {{-1000, 0, 10}, 1, kOut},
        {{0, 1000, 10}, 1, kOut},
        {{left, 0, 10}, 1, kLeft},
        {{left, top, 10}, 1, kLeft | kTop},
        {{0, 0, 5}, 10, kNear | kLeft | kRight | kTop | kBottom},
        {{0, 0, 0.8f}, 200, kNear | kFar | kLeft | kRight | kTop | kBottom},
    };
    for (const Case& c : cases)
        EXPECT_EQ(camera.SphereVisibility(c.center, c.radius), c.expected)
            << c.center.x << ", " << c.center.y << ", " << c.center.z << " r " << c.radius;
}

// Every half-space a point lies outside of, tested independently (ClipCode reports only one
// of left and right, and behind the eye a point can be outside both).
std::uint32_t OutsideBits(const CCamera& p_Camera, const CVector3& p_P) {
    std::uint32_t bits = 0;
    bits |= p_P.z < p_Camera.Near() ? kNear : 0;
    bits |= p_P.z > p_Camera.Far() ? kFar : 0;
    // The side planes pass through the eye, so each bound is the plane's slope times the point's
    // own z.
    bits |= p_P.x < p_P.z * p_Camera.LeftSlope() ? kLeft : 0;
    bits |= p_P.x > p_P.z * p_Camera.RightSlope() ? kRight : 0;
    bits |= p_P.y < p_P.z * p_Camera.TopSlope() ? kTop : 0;
    bits |= p_P.y > p_P.z * p_Camera.BottomSlope() ? kBottom : 0;
    return bits;
}

// Sampled points of a shape: all inside when the test says inside, and all outside one common
// plane when it says wholly outside.
void ExpectVerdictMatchesPoints(std::uint32_t p_Verdict, const std::vector<CVector3>& p_Points,
                                const CCamera& p_Camera) {
    // any collects the planes some point is outside; all keeps those every point is outside. A
    // clean verdict needs any to be 0, and an outside verdict needs all to be non-zero. Partial
    // verdicts are not checked.
    std::uint32_t any = 0;
    std::uint32_t all = ~0u;
    for (const CVector3& p : p_Points) {
        any |= OutsideBits(p_Camera, p);
        all &= OutsideBits(p_Camera, p);
    }
    if (p_Verdict == 0) {
        EXPECT_EQ(any, 0u);
    } else if (p_Verdict == CCamera::kOutside) {
        EXPECT_NE(all, 0u);
    }
}

TEST(Camera, VisibilityVerdictsAgreeWithClipCodesOfTheShape) {
    CCamera camera;
    SetScreen(camera);
    camera.SetFar(200.0f);
    Random random(62);
    int verdicts[3] = {0, 0, 0};
    // 2000 random spheres, some partly behind the eye. Each is sampled at up to 200 surface
    // points; near-zero directions are skipped before normalizing.
    for (int n = 0; n < 2000; ++n) {
        const CVector3 center(random.Uniform(-150, 150), random.Uniform(-150, 150), random.Uniform(-20, 250));
        const float radius = random.Uniform(0.5f, 30);
        std::vector<CVector3> points;
        for (int k = 0; k < 200; ++k) {
            CVector3 d = random.Vector(1);
            if (d.LengthSquared() < 1e-4f) continue;
            points.push_back(center.Add(d.Normalize() * radius));
        }
        const std::uint32_t sphere = camera.SphereVisibility(center, radius);
        ExpectVerdictMatchesPoints(sphere, points, camera);

        // A box in a random node, seen through the relative transform.
        CTransform node(CTransform::Root, random.Vector(100), random.UnitQuaternion(),
                        random.Uniform(0.5f, 2));
        // The camera's rotation changes every round. ComputeRelativeTransform then gives the
        // node's placement in camera space, and the corners are mapped with the same placement
        // that BoxVisibility receives.
        camera.Transform().SetRotation(CTransform::Root, random.UnitQuaternion());
        NodePlacement placement;
        ComputeRelativeTransform(placement, camera.Transform(), node, kRelativeFull);
        OrientedBox box;
        box.center = random.Vector(20);
        const CMatrix3 axes = CMatrix3::FromQuaternion(random.UnitQuaternion());
        for (int i = 0; i < 3; ++i) {
            // The box axes are the columns of a rotation matrix, so they stay orthonormal.
            box.axis[i] = CVector3(axes.m[0][i], axes.m[1][i], axes.m[2][i]);
            box.halfExtent[i] = random.Uniform(0.5f, 20);
        }
        points.clear();
        for (int corner = 0; corner < 8; ++corner) {
            CVector3 p = box.center;
            for (int i = 0; i < 3; ++i)
                p = p.Add(box.axis[i] * (((corner >> i) & 1) ? box.halfExtent[i] : -box.halfExtent[i]));
            points.push_back(placement.matrix.Transform(p).Add(placement.translation));
        }
        const std::uint32_t boxVerdict = camera.BoxVisibility(placement, box);
        ExpectVerdictMatchesPoints(boxVerdict, points, camera);
        // Only the sphere verdicts are counted: clean, wholly outside, or partial.
        ++verdicts[sphere == 0 ? 0 : sphere == kOut ? 1 : 2];
    }
    // The sample covers every kind of verdict.
    EXPECT_GT(verdicts[0], 20);
    EXPECT_GT(verdicts[1], 20);
    EXPECT_GT(verdicts[2], 20);
}

TEST(Camera, BoxVisibility) {
    CCamera camera;
    SetScreen(camera);
    camera.SetFar(100.0f);
    const NodePlacement identity;
    NodePlacement turned; // a quarter turn about y: the box's x axis becomes camera +z, its z camera -x
    turned.matrix = CMatrix3::FromQuaternion(CQuaternion(CVector3(0, 1, 0), -1.5707963f));
    // Worked cases: centre 0.98 with half size 0.05 spans 0.93 to 1.03 and crosses near. The
    // turned box with half 9.5 along its z spans camera x from -9.5 to 9.5 at depth 10. That is
    // wider than the view's half width there, about 10 * 320 / 409.58 = 7.8, so it crosses left
    // and right.
    struct Case {
        const NodePlacement* placement;
        CVector3 center;
        CVector3 half;
        std::uint32_t expected;
    } const cases[] = {
        {&identity, {0, 0, 10}, {1, 1, 1}, 0},
        {&identity, {0, 0, 0.5f}, {0.2f, 0.2f, 0.2f}, kOut},
        {&identity, {0, 0, 1.02f}, {0.05f, 0.05f, 0.05f}, kNear},
        {&identity, {0, 0, 0.98f}, {0.05f, 0.05f, 0.05f}, kNear},
        {&identity, {0, 0, 1.1f}, {0.5f, 0.5f, 0.5f}, kNear | kLeft | kRight | kTop | kBottom},
        {&identity, {0, 0, 99.6f}, {0.5f, 0.5f, 0.5f}, kFar},
        {&identity, {0, 0, 100.6f}, {0.5f, 0.5f, 0.5f}, kOut},
        {&identity, {0, 0, 100.4f}, {0.5f, 0.5f, 0.5f}, kFar},
        {&identity, {-1000, 0, 10}, {1, 1, 1}, kOut},
        {&identity, {camera.LeftSlope() * 10, 0, 10}, {1, 1, 1}, kLeft},
        // Long along its own x, which the placement turns into depth.
        {&turned, {10, 0, 0}, {5, 0.1f, 0.1f}, 0},
        {&turned, {10, 0, 0}, {9.5f, 0.1f, 0.1f}, kNear},
        {&turned, {10, 0, 0}, {0.1f, 0.1f, 9.5f}, kLeft | kRight},
    };
    for (const Case& c : cases) {
        OrientedBox box;
        box.center = c.center;
        box.axis[0] = {1, 0, 0};
        box.axis[1] = {0, 1, 0};
        box.axis[2] = {0, 0, 1};
        box.halfExtent[0] = c.half.x;
        box.halfExtent[1] = c.half.y;
        box.halfExtent[2] = c.half.z;
        EXPECT_EQ(camera.BoxVisibility(*c.placement, box), c.expected)
            << c.center.x << ", " << c.center.y << ", " << c.center.z;
    }
}

TEST(CubeCamera, FacesAndSelection) {
    // A 512 cube: centre 256, 256, a 0 to 511 viewport, equal focal lengths, and a field of view a
    // little wider than the quarter turn 1.5707963.
    CCubeCamera cube(512);
    struct Face {
        CVector3 direction;
        CVector3 up;
    } const faces[6] = {
        {{0, 0, 1}, {0, -1, 0}}, {{0, 0, -1}, {0, -1, 0}}, {{0, -1, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const CQuaternion& q = cube.FaceRotation(i);
        // Each face rotation takes camera +z to the face direction, camera +y to minus up and
        // camera +x to direction cross up.
        ExpectNear(q.Rotate({0, 0, 1}), faces[i].direction);
        ExpectNear(q.Rotate({0, 1, 0}), faces[i].up * -1.0f); // screen-down is away from up
        ExpectNear(q.Rotate({1, 0, 0}), Cross(faces[i].direction, faces[i].up));
    }

    CCamera& camera = cube.Camera();
    // CurrentFace starts at -1, so selecting face 0 still applies its rotation.
    EXPECT_EQ(cube.CurrentFace(), -1);
    EXPECT_EQ(camera.CenterX(), 256.0f);
    EXPECT_EQ(camera.CenterY(), 256.0f);
    EXPECT_EQ(camera.Viewport(), CPixelRect(0, 0, 511, 511));
    EXPECT_NEAR(camera.Fov(), 1.5747104f, 1e-6f);
    EXPECT_EQ(camera.FocalX(), camera.FocalY());
    EXPECT_EQ(camera.Near(), 1.0f);

    camera.Transform().SetRotation(CTransform::Root, CQuaternion(CVector3(1, 0, 0), 0.3f));
    // SelectFace returns the cube's own camera and replaces its rotation relative to Root with the
    // face rotation; face 0's is the identity.
    EXPECT_EQ(&cube.SelectFace(0), &camera);
    ExpectNear(camera.Transform().GetRotation(CTransform::Root), CQuaternion());
    cube.SelectFace(3);
    ExpectNear(camera.Transform().GetRotation(CTransform::Root), cube.FaceRotation(3));

    // Selecting the current face again leaves the camera alone; so does a bad index.
    const CQuaternion moved(CVector3(0, 0, 1), 0.2f);
    camera.Transform().SetRotation(CTransform::Root, moved);
    cube.SelectFace(3);
    cube.SelectFace(6);
    cube.SelectFace(-1);
    EXPECT_EQ(cube.CurrentFace(), 3);
    ExpectNear(camera.Transform().GetRotation(CTransform::Root), moved);
}

TEST(CubeCamera, SixFacesSeeEveryDirection) {
    CCubeCamera cube(256);
    Random random(63);
    for (int n = 0; n < 2000; ++n) {
        // Each direction is scaled to length 100, past the near plane, and brought into each
        // face's view by the inverse face rotation. At least one face must give clip code 0.
        CVector3 d = random.Vector(1);
        if (d.LengthSquared() < 1e-4f) continue;
        d = d.Normalize() * 100.0f;
        int seen = 0;
        for (int face = 0; face < 6; ++face)
            if (cube.Camera().ClipCode(cube.FaceRotation(face).InverseRotate(d)) == 0) ++seen;
        EXPECT_GE(seen, 1) << d.x << ", " << d.y << ", " << d.z;
    }
}

TEST(Camera, SpheresOverlap) {
    // Overlap is strict: centres 2 apart with radii 1 and 1 only touch, so they do not overlap. A
    // zero-radius sphere at the centre does overlap.
    struct Case {
        CVector3 center;
        float radius;
        bool expected;
    } const cases[] = {
        {{2, 0, 0}, 1, false},                                                      // touching
        {{1.9f, 0, 0}, 1, true}, {{3, 0, 0}, 1, false}, {{0, 0.5f, 0}, 0.1f, true}, // inside
        {{0, 0, 0}, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpheresOverlap({0, 0, 0}, 1, c.center, c.radius), c.expected)
            << c.center.x << " " << c.radius;
}

TEST(Camera, ApplyCameraDescAndCopy) {
    // The camera hangs under a moved, turned and scaled holder. ApplyCameraDesc must still land it
    // at the description's position and rotation relative to Root.
    CTransform holder(CTransform::Root, {50, 0, 0}, CQuaternion(CVector3(0, 1, 0), 1.0f), 2.0f);
    CCamera camera;
    camera.SetFov(1.0f, 800, 600, 4, 3);
    camera.Transform().SetParent(&holder, 0);
    SceneCameraDesc desc;
    desc.name = "camera01";
    desc.rotation = CQuaternion(CVector3(1, 1, 0), 0.4f);
    desc.position = {1, 2, 3};
    desc.fov = 1.3264502829916935f;
    desc.nearDistance = 0.5f;
    desc.farDistance = 5000.0f;
    ApplyCameraDesc(desc, camera);
    // The 800-wide viewport from SetFov is kept, so FocalX is 400 / tan(fov / 2), about 511.97,
    // and near 0.5 is raised to 1.
    EXPECT_EQ(camera.Fov(), desc.fov);
    EXPECT_EQ(camera.ViewportWidth(), 800);
    EXPECT_NEAR(camera.FocalX(), 511.97f, 0.01f);
    EXPECT_EQ(camera.Near(), 1.0f);
    EXPECT_EQ(camera.Far(), 5000.0f);
    ExpectNear(camera.Transform().GetPosition(CTransform::Root), desc.position, 1e-4f);
    ExpectSameRotation(camera.Transform().GetRotation(CTransform::Root), desc.rotation);
    EXPECT_TRUE(camera.Name() == "camera01");

    // A copy gets its own transform with the same parent, so it keeps the world position, name and
    // focal length.
    const CCamera copy(camera);
    EXPECT_NE(&copy.Transform(), &camera.Transform());
    EXPECT_EQ(copy.Transform().Parent(), &holder);
    ExpectNear(copy.Transform().GetPosition(CTransform::Root), desc.position, 1e-4f);
    EXPECT_TRUE(copy.Name() == "camera01");
    EXPECT_EQ(copy.FocalX(), camera.FocalX());
}

// Where point (x, y) of B's screen, deep in B's view, shows on A's screen; false behind A.
bool ShowsAt(const CCamera& p_A, const CCamera& p_B, float p_X, float p_Y, CVector3& p_Screen) {
    // The point is unprojected at 1/z = 0.0001, which is depth 10000. It is carried through B's
    // world rotation and position, then back through A's inverse.
    const CVector3 world = p_B.Transform().WorldPosition().Add(
        p_B.Transform().WorldRotation().Rotate(p_B.Unproject(p_X, p_Y, 0.0001f)));
    const CVector3 inA =
        p_A.Transform().WorldRotation().InverseRotate(world.Sub(p_A.Transform().WorldPosition()));
    if (inA.z < p_A.Near()) return false;
    p_Screen = p_A.Project(inA);
    return true;
}

TEST(ReprojectRect, OntoItselfGrowsByAboutAPixel) {
    CCamera camera;
    SetScreen(camera);
    camera.Transform().SetRotation(CTransform::Root, CQuaternion(CVector3(0.3f, 1, 0), 0.8f));
    camera.Transform().SetPosition(CTransform::Root, {100, -20, 7});
    const CPixelRect rects[] = {CPixelRect(0, 0, 639, 479), CPixelRect(100, 50, 300, 200),
                                CPixelRect(320, 240, 320, 240), CPixelRect(10, 400, 630, 470)};
    for (const CPixelRect& r : rects) {
        // Through the same camera, left and top grow by 1 or 2 pixels, right and bottom by 0 or 1,
        // and the rectangle never shrinks.
        const CPixelRect out = ReprojectRect(camera, camera, r);
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        EXPECT_GE(out.left, r.left - 2);
        EXPECT_LE(out.left, r.left - 1);
        EXPECT_GE(out.top, r.top - 2);
        EXPECT_LE(out.top, r.top - 1);
        EXPECT_GE(out.right, r.right);
        EXPECT_LE(out.right, r.right + 1);
        EXPECT_GE(out.bottom, r.bottom);
        EXPECT_LE(out.bottom, r.bottom + 1);
    }
}

TEST(ReprojectRect, CoversWhatTheOtherCameraShows) {
    Random random(64);
    int crossingNear = 0;
    for (int n = 0; n < 300; ++n) {
        CCamera a;
        CCamera b;
        SetScreen(a);
        SetScreen(b);
        // Each round turns B up to 2 radians from A, moves it by up to 50 and picks a random
        // rectangle on the screen.
        b.SetFov(random.Uniform(0.5f, 2.0f), 640, 480, 4, 3);
        a.Transform().SetRotation(CTransform::Root, random.UnitQuaternion());
        b.Transform().SetRotation(CTransform::Root,
                                  a.Transform().LocalRotation() *
                                      CQuaternion(random.Vector(1), random.Uniform(0, 2.0f)));
        b.Transform().SetPosition(CTransform::Root, random.Vector(50));
        CPixelRect r(static_cast<int>(random.Uniform(0, 300)), static_cast<int>(random.Uniform(0, 200)), 0,
                     0);
        r.right = r.left + static_cast<int>(random.Uniform(0, 339));
        r.bottom = r.top + static_cast<int>(random.Uniform(0, 279));

        const CPixelRect out = ReprojectRect(a, b, r);
        int inFront = 0;
        int behind = 0;
        // A 17 by 17 grid of points spans the rectangle; every point that shows in front of A must
        // lie inside the result.
        for (int i = 0; i <= 16; ++i)
            for (int j = 0; j <= 16; ++j) {
                const float x = r.left + (r.right - r.left) * i / 16.0f;
                const float y = r.top + (r.bottom - r.top) * j / 16.0f;
                CVector3 s;
                if (!ShowsAt(a, b, x, y, s)) {
                    ++behind;
                    continue;
                }
                ++inFront;
                // Just in front of A's near plane the two float paths part by a little.
                const float slack = 1e-3f * (std::fabs(s.x) + std::fabs(s.y));
                EXPECT_GE(s.x, out.left - slack);
                EXPECT_LE(s.x, out.right + slack);
                EXPECT_GE(s.y, out.top - slack);
                EXPECT_LE(s.y, out.bottom + slack);
            }
        // An all-zero result with nothing in front is the empty answer. A round with points both
        // in front of A and behind it counts as a near-plane crossing.
        if (inFront == 0 && out == CPixelRect()) continue;
        if (inFront > 0 && behind > 0) ++crossingNear;
    }
    EXPECT_GT(crossingNear, 10); // the near-plane crossings were exercised
}

TEST(ReprojectRect, NothingInFrontGivesAllZero) {
    CCamera a;
    CCamera b;
    SetScreen(a);
    SetScreen(b);
    // Half a turn about y makes B look the opposite way, so none of its view lies in front of A.
    b.Transform().SetRotation(CTransform::Root, CQuaternion(CVector3(0, 1, 0), 3.14159265f));
    EXPECT_EQ(ReprojectRect(a, b, CPixelRect(0, 0, 639, 479)), CPixelRect());
}

TEST(ViewChangeRect, CommonPartOfTwoViews) {
    CCamera p;
    CCamera q;
    SetScreen(p);
    SetScreen(q);
    CClipRect same = ViewChangeRect(p, q);
    EXPECT_EQ(same.valid, 1);
    EXPECT_EQ(static_cast<const CPixelRect&>(same), p.Viewport());

    // Q turned right: P's left part is out of Q's view.
    q.Transform().SetRotation(CTransform::Root, CQuaternion(CVector3(0, 1, 0), 0.3f));
    const CClipRect turned = ViewChangeRect(p, q);
    EXPECT_EQ(turned.valid, 1);
    // With fx about 409.58, P's half angle atan(320 / fx) is about 0.663, so Q's left edge lies
    // 0.3 - 0.663 = -0.363 rad from P's axis. That gives 320 + 409.58 * tan(-0.363), about 164.
    const int expectedLeft =
        static_cast<int>(320 + p.FocalX() * std::tan(0.3f - std::atan(320 / p.FocalX())));
    EXPECT_NEAR(turned.left, expectedLeft, 3);
    EXPECT_EQ(turned.right, 639);
    EXPECT_EQ(turned.top, 0);
    EXPECT_EQ(turned.bottom, 479);

    // Back to back nothing is shared, although ReprojectRect's empty answer reads like the
    // pixel (0, 0), which lies in both viewports.
    q.Transform().SetRotation(CTransform::Root, CQuaternion(CVector3(0, 1, 0), 3.14159265f));
    const CClipRect opposite = ViewChangeRect(p, q);
    EXPECT_EQ(opposite.valid, 0);
    EXPECT_EQ(static_cast<const CPixelRect&>(opposite), CPixelRect());

    // AssignValid copies a clip rectangle together with its valid flag. Assign of a plain
    // rectangle marks the result valid.
    CClipRect copy;
    copy.AssignValid(turned);
    EXPECT_EQ(copy.valid, 1);
    EXPECT_EQ(copy.left, turned.left);
    copy.Assign(CPixelRect(1, 2, 3, 4));
    EXPECT_EQ(copy.valid, 1);
    EXPECT_EQ(static_cast<const CPixelRect&>(copy), CPixelRect(1, 2, 3, 4));
}

} // namespace
