// The vertex stage: the reference form's results, and every processor form against it.
#include "render3d/render_device.h"
#include "render3d/vertex_forms.h"

#include "framework/cpuinfo.h"
#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Tests CRenderDevice's vertex stage: TransformMesh and TransformMeshDirect transform positions,
// give each vertex a code and each face a flag, project vertices that are marked and not nearer
// than the near plane into m_Projected, and return the render flags with RENDER_INSIDE added when
// no vertex is outside. The Plain form is the reference; the forms in kForms are chosen through
// the global CCpuInfo::Features, which FormScope sets for one scope and restores. Edge-case tests
// pin where the forms differ on exact limits, zero products and points behind the eye, and a
// seeded random sweep checks they agree with Plain wherever rounding cannot flip a decision.
constexpr VertexForm kForms[] = {VertexForm::Cmov, VertexForm::Amd3DNow, VertexForm::Sse};
// Fill value for m_Projected: a record still holding it after a transform was not written.
constexpr float kSentinel = 12345.0f;

// Feature word each form's scope installs; every accelerated form includes CMOV, and Plain gets an
// empty word.
std::uint32_t FeaturesOf(VertexForm p_Form) {
    switch (p_Form) {
    case VertexForm::Sse:
        return CPU_FEATURE_SSE | CPU_FEATURE_CMOV;
    case VertexForm::Amd3DNow:
        return CPU_FEATURE_3DNOW | CPU_FEATURE_CMOV;
    case VertexForm::Cmov:
        return CPU_FEATURE_CMOV;
    default:
        return 0;
    }
}

const char* Name(VertexForm p_Form) {
    switch (p_Form) {
    case VertexForm::Sse:
        return "sse";
    case VertexForm::Amd3DNow:
        return "3dnow";
    case VertexForm::Cmov:
        return "cmov";
    default:
        return "plain";
    }
}

// Sets the feature word for one scope and restores it.
class FormScope {
public:
    // Saves the global feature word on construction and restores it in the destructor, so a form
    // chosen in one loop iteration or test does not leak into the next.
    explicit FormScope(VertexForm p_Form) : m_Saved(CCpuInfo::Features) {
        CCpuInfo::Features = FeaturesOf(p_Form);
    }
    ~FormScope() { CCpuInfo::Features = m_Saved; }

private:
    std::uint32_t m_Saved;
};

// A 640 x 480 camera centred on its viewport, at the origin looking along +z.
void SetUpCamera(CCamera& p_Camera) {
    p_Camera.SetViewport(CPixelRect(0, 0, 640, 480));
    p_Camera.SetCenter(320.0f, 240.0f);
    // The fixed-scene expectations compute with near 10 and far 1000, e.g. a depth of zero at z =
    // 10.
    p_Camera.SetNear(10.0f);
    p_Camera.SetFar(1000.0f);
}

// Counts come from the lists, three corners per face, and end markers are appended after the
// counted entries: 6 corners give 2 faces and 7 index entries.
CRenderMesh MakeMesh(const std::vector<CVector3>& p_Positions, const std::vector<std::uint16_t>& p_Corners) {
    CRenderMesh mesh;
    mesh.m_VertexCount = static_cast<std::uint32_t>(p_Positions.size());
    mesh.m_FaceCount = static_cast<std::uint32_t>(p_Corners.size() / 3);
    mesh.m_CornerCount = static_cast<std::uint32_t>(p_Corners.size());
    mesh.m_Positions = p_Positions;
    mesh.m_Positions.push_back(CRenderMesh::PositionEnd());
    mesh.m_CornerIndices = p_Corners;
    mesh.m_CornerIndices.push_back(CRenderMesh::CornerEnd);
    return mesh;
}

// Seeds every record, so a test can tell which vertices the stage projected.
void FillProjected(CRenderDevice& p_Device) {
    for (auto& record : p_Device.m_Projected)
        record = ProjectedVertex{kSentinel, kSentinel, kSentinel, kSentinel};
}

class DeviceTest : public ::testing::Test {
protected:
    DeviceTest() { SetUpCamera(camera); }
    CCamera camera;
    CTransform node;
    // Room for 2048 vertices and 2048 faces.
    CRenderDevice device{2048, 2048, 16};
};

TEST(RenderDevice, CapacitiesGrowToTheNextStepStrictlyAboveAndRebuild) {
    struct Case {
        std::uint32_t capacity, vertices, faces, wantVertices, wantFaces;
    };
    // Growth happens only when a count exceeds the capacity, and then to the next multiple of 2048
    // strictly above the count: 2049 vertices give 4096, 4096 give 6144, and 1 vertex on 0
    // capacity gives 2048. Counts at or below capacity, such as 10 faces or 2048 vertices, change
    // nothing, and 0 faces on 0 capacity stay 0.
    const Case cases[] = {{2048, 2049, 10, 4096, 2048},
                          {2048, 4096, 4096, 6144, 6144},
                          {2048, 2048, 2048, 2048, 2048},
                          {0, 1, 0, 2048, 0}};
    for (const Case& c : cases) {
        CRenderDevice device(c.capacity, c.capacity, 0);
        CRenderMesh mesh;
        mesh.m_VertexCount = c.vertices;
        mesh.m_FaceCount = c.faces;
        // Poisons the first code so a rebuilt array can be told from a kept one.
        if (!device.m_VertexCodes.empty()) device.m_VertexCodes[0] = 0x55;
        device.ReserveFor(mesh);
        EXPECT_EQ(device.m_VertexCapacity, c.wantVertices) << c.vertices;
        EXPECT_EQ(device.m_FaceCapacity, c.wantFaces) << c.faces;
        EXPECT_EQ(device.m_Positions.size(), c.wantVertices);
        EXPECT_EQ(device.m_VertexCodes.size(), c.wantVertices);
        EXPECT_EQ(device.m_FaceNormals.size(), c.wantFaces);
        // The face flag array is 64-byte aligned at any size, zero included.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(device.m_FaceFlags) % 64, 0u);
        // A rebuilt array does not keep its contents.
        if (c.wantVertices != c.capacity) {
            // Rebuilt arrays start over: codes at 0, face normals with z = 1.
            EXPECT_EQ(device.m_VertexCodes[0], 0);
        }
        if (c.wantFaces != c.capacity) {
            EXPECT_EQ(device.m_FaceNormals[0].z, 1.0f);
        }
    }
}

TEST(RenderDevice, FormFollowsTheFeatureWordAndTheNamedProcessors) {
    // The word is read in priority order, SSE over 3DNow over CMOV; MMX or TSC alone select
    // nothing but Plain.
    EXPECT_EQ(SelectVertexForm(CPU_FEATURE_SSE | CPU_FEATURE_3DNOW | CPU_FEATURE_CMOV), VertexForm::Sse);
    EXPECT_EQ(SelectVertexForm(CPU_FEATURE_3DNOW | CPU_FEATURE_CMOV), VertexForm::Amd3DNow);
    EXPECT_EQ(SelectVertexForm(CPU_FEATURE_CMOV | CPU_FEATURE_MMX), VertexForm::Cmov);
    EXPECT_EQ(SelectVertexForm(CPU_FEATURE_MMX | CPU_FEATURE_TSC), VertexForm::Plain);
    const struct {
        const char* name;
        VertexForm form;
    } profiles[] = {{"pentium", VertexForm::Plain},
                    {"pentium2", VertexForm::Cmov},
                    {"k6-3", VertexForm::Amd3DNow},
                    {"pentium3", VertexForm::Sse}};
    for (const auto& p : profiles) {
        bool found = false;
        // Each named profile must exist in platform::CpuProfiles; its answers go through
        // CCpuInfo::Identify to give the feature word.
        for (const auto& profile : platform::CpuProfiles())
            if (std::strcmp(profile.name, p.name) == 0) {
                found = true;
                EXPECT_EQ(SelectVertexForm(CCpuInfo::Identify(profile.answers).Features), p.form) << p.name;
            }
        EXPECT_TRUE(found) << p.name;
    }
}

// A front face at depth z (counter-clockwise as seen: visible), spanning x0..x0+20.
std::vector<CVector3> Triangle(float p_X0, float p_Z) {
    return {{p_X0, 0, p_Z}, {p_X0, 20, p_Z}, {p_X0 + 20, 0, p_Z}};
}

TEST_F(DeviceTest, PlainMeshWhollyLeftIsGivenUp) {
    FormScope form(VertexForm::Plain);
    FillProjected(device);
    // Poisoned so an unchanged flag shows classification was skipped.
    device.m_FaceFlags[0] = 0x33;
    // At z = 100 the triangle spans x -500 to -480, far left of the view, so every vertex carries
    // the same single outside bit and their AND is 0x01.
    CRenderMesh mesh = MakeMesh(Triangle(-500, 100), {0, 1, 2});
    const std::uint32_t flags = device.TransformMesh(camera, node, mesh, RENDER_TRANSFORM | RENDER_DEFORMED);
    EXPECT_EQ(device.m_AndCode & kOutsideBits, 0x01u);
    EXPECT_TRUE(device.WhollyOutside());
    // The returned flags equal the input: no RENDER_INSIDE.
    EXPECT_EQ(flags, RENDER_TRANSFORM | RENDER_DEFORMED);
    EXPECT_EQ(device.m_FaceFlags[0], 0x33); // not classified
    EXPECT_EQ(device.m_Projected[0].x, kSentinel);
}

TEST_F(DeviceTest, PlainMeshWhollyInsideMarksExactly) {
    FormScope form(VertexForm::Plain);
    CRenderMesh mesh = MakeMesh(Triangle(0, 100), {0, 1, 2});
    const std::uint32_t flags = device.TransformMesh(camera, node, mesh, RENDER_TRANSFORM);
    // An OR code of 0 means no vertex is outside any limit, so RENDER_INSIDE is added and all
    // three vertices carry 0x80.
    EXPECT_EQ(device.m_OrCode, 0u);
    EXPECT_EQ(flags, RENDER_TRANSFORM | RENDER_INSIDE);
    EXPECT_EQ(device.m_FaceFlags[0], 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(device.m_VertexCodes[i], 0x80);
    // Vertex 2 is (20, 0, 100): w = 1 / z = 0.01, x = CenterX + FocalX * 20 * 0.01, y stays
    // CenterY since y is 0, and depth = DepthScale * (1 - Near * w), DepthScale * 0.9 with near
    // 10.
    const ProjectedVertex& p = device.m_Projected[2];
    EXPECT_FLOAT_EQ(p.w, 0.01f);
    EXPECT_FLOAT_EQ(p.x, camera.CenterX() + camera.FocalX() * 20.0f * 0.01f);
    EXPECT_FLOAT_EQ(p.y, camera.CenterY());
    EXPECT_FLOAT_EQ(p.depth, camera.DepthScale() - camera.Near() * camera.DepthScale() * 0.01f);
}

TEST_F(DeviceTest, PlainNearPlaneAndBackFaces) {
    FormScope form(VertexForm::Plain);
    FillProjected(device);
    // Face 0 crosses the near plane (vertex 0 nearer, vertex 1 exactly at it); face 1 turns its
    // back and alone uses vertex 5.
    CRenderMesh mesh = MakeMesh({{0, 0, 5}, {0, 5, 10}, {5, 0, 50}, {0, 0, 60}, {10, 0, 60}, {0, 10, 60}},
                                {0, 1, 2, 3, 4, 5});
    device.TransformMesh(camera, node, mesh, RENDER_TRANSFORM);
    // Vertex 0 at z = 5 is nearer than near 10 and adds 0x10 to its mark; the face using it gets
    // 0x10 and vertex 0 stays unprojected.
    EXPECT_EQ(device.m_VertexCodes[0], 0x90);
    EXPECT_EQ(device.m_VertexCodes[1], 0x80); // z = near sets no bit
    EXPECT_EQ(device.m_FaceFlags[0], 0x10);
    EXPECT_EQ(device.m_Projected[0].x, kSentinel);
    // Vertex 1 at exactly z = 10 is projected, with depth DepthScale * (1 - 10 / 10) = 0.
    EXPECT_FLOAT_EQ(device.m_Projected[1].depth, 0.0f);
    // Face 1 winds opposite to Triangle, so it is flagged 0x40 with a normal w of 0, and vertex 5,
    // used by no other face, is neither marked nor projected.
    EXPECT_EQ(device.m_FaceFlags[1], 0x40);
    EXPECT_EQ(device.m_VertexCodes[5], 0x00);
    EXPECT_EQ(device.m_Projected[5].x, kSentinel);
    EXPECT_EQ(device.m_FaceNormals[1].w, 0.0f);
}

TEST_F(DeviceTest, PointBehindTheEyeOnTheAxis) {
    CRenderMesh mesh = MakeMesh({{0, 0, -5}, {0, 0, 100}, {1, 0, 100}}, {0, 1, 2});
    {
        FormScope form(VertexForm::Plain);
        device.TransformMesh(camera, node, mesh, RENDER_TRANSFORM);
        EXPECT_EQ(device.m_VertexCodes[0] & 0x7F, 0x13);
    }
    // The reference gives 0x13 in the low seven bits for a point on the axis behind the eye; every
    // accelerated form gives 0x1F, adding the 0x0C pair, which the random sweep tolerates behind
    // the near plane.
    for (VertexForm f : kForms) {
        FormScope form(f);
        device.TransformMesh(camera, node, mesh, RENDER_TRANSFORM);
        EXPECT_EQ(device.m_VertexCodes[0] & 0x7F, 0x1F) << Name(f);
    }
}

// Pins each form's decision on the exact limits with an identity matrix set in the shared state.
TEST_F(DeviceTest, FormsDecideTheLimitsTheirOwnWay) {
    const float right = camera.RightSlope(), bottom = camera.BottomSlope();
    // At z = 1 the limits are the slopes themselves, exact in every precision (and nearer than near).
    const float z = 1.0f;
    const std::vector<CVector3> points = {{z * right, 0, z}, {0, z * bottom, z}, {0, 0, camera.Far()}};
    struct Case {
        VertexForm form;
        std::uint8_t codes[3];
    };
    // The two points at z = 1 set 0x10, being nearer than near. Cmov counts both slope limits and
    // the far point as inside; 3DNow flags the point at far with 0x20; SSE does too and also sets
    // 0x04 and 0x08 for the points on the right and bottom limits.
    const Case cases[] = {{VertexForm::Cmov, {0x10, 0x10, 0x00}},
                          {VertexForm::Amd3DNow, {0x10, 0x10, 0x20}},
                          {VertexForm::Sse, {0x14, 0x18, 0x20}}};
    for (const Case& c : cases) {
        // The shared path state is reset and an identity matrix written into it directly, since
        // the forms are called here without TransformMesh.
        g_VertexPathState = VertexPathState{};
        g_VertexPathState.word = 1;
        g_VertexPathState.matrix[0] = g_VertexPathState.matrix[4] = g_VertexPathState.matrix[8] = 1.0f;
        std::vector<Float4> out(4);
        // Four slots poisoned with 0xEE for three points.
        std::vector<std::uint8_t> codes(4, 0xEE);
        auto transform = c.form == VertexForm::Cmov       ? VertexCmov::TransformVertices
                         : c.form == VertexForm::Amd3DNow ? Vertex3DNow::TransformVertices
                                                          : VertexSse::TransformVertices;
        // Calls the chosen form's transform directly on the three points from index 0.
        const ClipCodes result = transform(camera, node, points.data(), 0, 3, out.data(), codes.data());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(codes[i], c.codes[i]) << Name(c.form) << " point " << i;
        EXPECT_EQ(result.orCode, std::uint32_t(c.codes[0] | c.codes[1] | c.codes[2])) << Name(c.form);
        // The identity matrix leaves z exactly at Far in every form.
        EXPECT_EQ(out[2].z, camera.Far());
    }
}

// Collinear corners give N = 0; the sign of N . P0 is +0 on the positive side, -0 on the negative.
TEST_F(DeviceTest, FormsDecideAZeroProductTheirOwnWay) {
    using Cull =
        void (*)(const std::uint16_t*, std::uint32_t, const Float4*, std::uint8_t*, std::uint8_t*, Float4*);
    const struct {
        const char* name;
        Cull cull;
        bool plusZeroVisible, minusZeroVisible;
    } cases[] = {{"cmov", VertexCmov::CullFacesDeform, true, true},
                 {"3dnow", Vertex3DNow::CullFacesDeform, false, true},
                 {"sse", VertexSse::CullFacesDeform, false, true}};
    // Face 0 takes the three points on the positive diagonal and face 1 their negatives; both are
    // collinear, so each normal is zero and the sign of the zero product decides.
    const std::uint16_t corners[] = {0, 1, 2, 3, 4, 5, CRenderMesh::CornerEnd};
    alignas(16) const Float4 positions[6] = {{1, 1, 1, 0},    {2, 2, 2, 0},    {3, 3, 3, 0},
                                             {-1, -1, -1, 0}, {-2, -2, -2, 0}, {-3, -3, -3, 0}};
    for (const auto& c : cases) {
        std::uint8_t codes[8] = {};
        // Aligned like the device's m_FaceFlags.
        alignas(64) std::uint8_t flags[8] = {};
        alignas(16) Float4 normals[2];
        c.cull(corners, 2, positions, codes, flags, normals);
        // Cmov counts both zeros as visible (0x80); 3DNow and SSE count +0 as turned away (0x40)
        // and -0 as visible.
        EXPECT_EQ(flags[0], c.plusZeroVisible ? 0x80 : 0x40) << c.name;
        EXPECT_EQ(flags[1], c.minusZeroVisible ? 0x80 : 0x40) << c.name;
    }
    // The reference counts both as turned away.
    FormScope form(VertexForm::Plain);
    CRenderMesh mesh = MakeMesh({{1, 1, 100}, {2, 2, 200}, {3, 3, 300}}, {0, 1, 2});
    device.TransformMesh(camera, node, mesh, RENDER_TRANSFORM);
    EXPECT_EQ(device.m_FaceFlags[0], 0x40);
}

TEST_F(DeviceTest, SseProjectsOnePastAnOddCount) {
    FormScope form(VertexForm::Sse);
    FillProjected(device);
    CRenderMesh mesh = MakeMesh(Triangle(0, 100), {0, 1, 2});
    device.TransformMesh(camera, node, mesh, RENDER_TRANSFORM);
    // Three vertices, yet record 3 is written as well and record 4 keeps the sentinel, so
    // m_Projected needs one spare record past an odd count.
    EXPECT_NE(device.m_Projected[3].x, kSentinel);
    EXPECT_EQ(device.m_Projected[4].x, kSentinel);
}

// Three bones, the middle one owning no vertex: the third starts where the first stopped.
TEST_F(DeviceTest, SegmentsSkipEmptyBonesInEveryForm) {
    CObjectGroup group;
    group.m_Objects.emplace_back(&group.m_Root, CVector3(0, 0, 100), CQuaternion(), 1.0f);
    group.m_Objects.emplace_back(&group.m_Root, CVector3(50, 0, 100), CQuaternion(), 1.0f);
    group.m_Objects.emplace_back(&group.m_Root, CVector3(0, 30, 200), CQuaternion(), 2.0f);
    CRenderMesh mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 2, 1, 1, 2, 3});
    // Bone 0 owns vertices 0 and 1, bone 1 none, bone 2 vertices 2 and 3.
    mesh.m_VerticesPerBone = {2, 0, 2};
    for (VertexForm f : {VertexForm::Plain, VertexForm::Cmov, VertexForm::Amd3DNow, VertexForm::Sse}) {
        FormScope form(f);
        device.TransformMeshDirect(camera, group, mesh, RENDER_TRANSFORM);
        EXPECT_NEAR(device.m_Positions[1].x, 1.0f, 1e-3f) << Name(f);
        // Vertex 2, (0, 1, 0), under bone 2 with scale 2 and offset (0, 30, 200) lands at y = 32;
        // taken by the empty middle bone it would sit at x = 50, y = 1.
        EXPECT_NEAR(device.m_Positions[2].y, 32.0f, 1e-2f) << Name(f);
        // Vertex 3, (1, 1, 0), scaled by 2 gives x = 2 and stays at z = 200.
        EXPECT_NEAR(device.m_Positions[3].x, 2.0f, 1e-3f) << Name(f);
        EXPECT_NEAR(device.m_Positions[3].z, 200.0f, 0.1f) << Name(f);
        // Turning the first bone moves its vertices only.
        const Float4 before = device.m_Positions[3];
        // The turn must move vertex 1 off y = 0 while vertex 3 stays bit for bit where it was.
        group.m_Objects.front().m_Node.Rotate(&group.m_Objects.front().m_Node,
                                              CQuaternion(CVector3(0, 0, 1), 1.0f));
        device.TransformMeshDirect(camera, group, mesh, RENDER_TRANSFORM);
        EXPECT_NE(device.m_Positions[1].y, 0.0f) << Name(f);
        EXPECT_EQ(device.m_Positions[3].x, before.x) << Name(f);
        EXPECT_EQ(device.m_Positions[3].y, before.y) << Name(f);
        // Restores bone 0 so the next form starts from the same scene.
        group.m_Objects.front().m_Node.SetRotation(&group.m_Root, CQuaternion());
        // No vertex owned at all: the AND code stays full and nothing is drawn.
        CRenderMesh none = mesh;
        none.m_VerticesPerBone = {0, 0, 0};
        // With no vertex owned, the AND over no codes keeps its all-ones start, so the mesh counts
        // as wholly outside.
        device.TransformMeshDirect(camera, group, none, RENDER_TRANSFORM);
        EXPECT_EQ(device.m_AndCode, 0xFFFFFFFFu) << Name(f);
        EXPECT_TRUE(device.WhollyOutside());
    }
}

TEST_F(DeviceTest, CameraScaleZeroCountsAsOne) {
    CRenderMesh mesh = MakeMesh(Triangle(3, 100), {0, 1, 2});
    CTransform scaled(CTransform::Root, CVector3(), CQuaternion(), 0.0f);
    ASSERT_EQ(scaled.WorldScale(), 0.0f);
    for (VertexForm f : {VertexForm::Plain, VertexForm::Cmov, VertexForm::Amd3DNow, VertexForm::Sse}) {
        FormScope form(f);
        // A camera node of scale 0 is treated as scale 1 in every form: vertex 2 of Triangle(3,
        // 100) is (23, 0, 100) and must come out there.
        camera.Transform() = scaled;
        ASSERT_EQ(camera.Transform().WorldScale(), 0.0f);
        device.TransformMesh(camera, node, mesh, RENDER_TRANSFORM);
        EXPECT_NEAR(device.m_Positions[2].x, 23.0f, 0.02f) << Name(f);
        EXPECT_NEAR(device.m_Positions[2].z, 100.0f, 0.1f) << Name(f);
    }
}

// Random meshes and cameras through every form against the reference.
struct Snapshot {
    std::vector<Float4> positions;
    std::vector<ProjectedVertex> projected;
    std::vector<std::uint8_t> codes, flags;
    std::uint32_t andCode, orCode, renderFlags;
};

Snapshot RunStage(VertexForm p_Form, CRenderDevice& p_Device, CCamera& p_Camera, const CTransform& p_Node,
                  const CRenderMesh& p_Mesh) {
    FormScope form(p_Form);
    // Reseeded before each run so a record written by one form cannot pass for another's.
    FillProjected(p_Device);
    Snapshot s;
    s.renderFlags = p_Device.TransformMesh(p_Camera, p_Node, p_Mesh, RENDER_TRANSFORM | RENDER_DEFORMED);
    // Only the mesh's own vertices and faces are copied, since the device arrays are larger and
    // the next form's run reuses them.
    s.positions.assign(p_Device.m_Positions.begin(), p_Device.m_Positions.begin() + p_Mesh.m_VertexCount);
    s.projected.assign(p_Device.m_Projected.begin(), p_Device.m_Projected.begin() + p_Mesh.m_VertexCount);
    s.codes.assign(p_Device.m_VertexCodes.begin(), p_Device.m_VertexCodes.begin() + p_Mesh.m_VertexCount);
    s.flags.assign(p_Device.m_FaceFlags, p_Device.m_FaceFlags + p_Mesh.m_FaceCount);
    s.andCode = p_Device.m_AndCode;
    s.orCode = p_Device.m_OrCode;
    return s;
}

// Absolute difference within p_Scale * p_Relative, a bound set by a magnitude the caller picks
// rather than by either value.
bool Close(float p_A, float p_B, float p_Scale, float p_Relative) {
    return std::fabs(p_A - p_B) <= p_Scale * p_Relative;
}

TEST(RenderDeviceForms, AgreeWithTheReferenceOverRandomMeshes) {
    // Fixed seed, so every run sees the same 1500 scenes.
    std::mt19937 rng(40);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    CRenderDevice device(2048, 2048, 16);
    std::uint64_t compared = 0, projectedCompared = 0;
    for (int round = 0; round < 1500; ++round) {
        CCamera camera;
        SetUpCamera(camera);
        // Near falls in 1 to 41 and far in 100 to 700, since unit gives -1 to 1.
        camera.SetNear(1.0f + 20.0f * (unit(rng) + 1.0f));
        camera.SetFar(400.0f + 300.0f * unit(rng));
        camera.Transform().SetPosition(CTransform::Root,
                                       CVector3(50 * unit(rng), 50 * unit(rng), 50 * unit(rng)));
        camera.Transform().SetRotation(
            CTransform::Root, CQuaternion(CVector3(unit(rng), unit(rng), unit(rng)), 0.5f * unit(rng)));
        // Node scale ranges 0.1 to 1.9.
        CTransform node(CTransform::Root, CVector3(50 * unit(rng), 50 * unit(rng), 200 + 150 * unit(rng)),
                        CQuaternion(CVector3(unit(rng), unit(rng), unit(rng)), 3.0f * unit(rng)),
                        1.0f + 0.9f * unit(rng));
        const int vertexCount = 3 + static_cast<int>(rng() % 60);
        std::vector<CVector3> positions;
        for (int i = 0; i < vertexCount; ++i)
            positions.push_back({150 * unit(rng), 150 * unit(rng), 150 * unit(rng)});
        std::vector<std::uint16_t> corners;
        // As many faces as vertices, with corners drawn at random, so repeated and collinear
        // corners occur.
        for (int f = 0; f < vertexCount; ++f)
            for (int k = 0; k < 3; ++k)
                corners.push_back(static_cast<std::uint16_t>(rng() % vertexCount));
        const CRenderMesh mesh = MakeMesh(positions, corners);

        const Snapshot plain = RunStage(VertexForm::Plain, device, camera, node, mesh);
        // Vertices away from every limit, in front of the near plane, where the forms must agree.
        std::vector<bool> clear(vertexCount);
        for (int i = 0; i < vertexCount; ++i) {
            const Float4& p = plain.positions[i];
            // The margin grows with the vertex's size: (10, 0, 100) gives 1e-2 * 111 = 1.11. A
            // clear vertex lies beyond it from the near and far planes and from each of the four
            // slope limits, where rounding differences between forms cannot change its code.
            const float margin = 1e-2f * (1.0f + std::fabs(p.z) + std::fabs(p.x) + std::fabs(p.y));
            clear[i] = p.z > camera.Near() + margin && std::fabs(p.z - camera.Far()) > margin &&
                       std::fabs(p.x - p.z * camera.LeftSlope()) > margin &&
                       std::fabs(p.x - p.z * camera.RightSlope()) > margin &&
                       std::fabs(p.y - p.z * camera.TopSlope()) > margin &&
                       std::fabs(p.y - p.z * camera.BottomSlope()) > margin;
        }
        std::vector<bool> faceClear(mesh.m_FaceCount), vertexSettled(clear);
        for (std::uint32_t f = 0; f < mesh.m_FaceCount; ++f) {
            const std::uint16_t* c = &corners[3 * f];
            const Float4 &a = plain.positions[c[0]], &b = plain.positions[c[1]], &d = plain.positions[c[2]];
            const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {d.x - a.x, d.y - a.y, d.z - a.z};
            const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
            // N . A, the cross product of the two edges dotted with the first corner, decides
            // which way the face turns from the origin.
            const float dot = a.x * n[0] + a.y * n[1] + a.z * n[2];
            // size bounds |N . A| from above, so the face counts as decided only when the product
            // reaches 1e-3 of its largest possible size.
            const float size = (std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z)) *
                               (std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]));
            faceClear[f] = clear[c[0]] && clear[c[1]] && clear[c[2]] && std::fabs(dot) > 1e-3f * size;
            // A face that is not clear unsettles each of its corners, since a corner's mark
            // depends on every face that uses it.
            if (!faceClear[f])
                for (int k = 0; k < 3; ++k)
                    vertexSettled[c[k]] = false;
        }
        for (VertexForm f : kForms) {
            // Each form runs on the same device, camera, node and mesh as the reference.
            const Snapshot form = RunStage(f, device, camera, node, mesh);
            SCOPED_TRACE(::testing::Message() << Name(f) << " round " << round);
            // Whether RENDER_INSIDE is added must match in every round.
            EXPECT_EQ(form.renderFlags & RENDER_INSIDE, plain.renderFlags & RENDER_INSIDE);
            for (int i = 0; i < vertexCount; ++i) {
                const Float4 &p = plain.positions[i], &q = form.positions[i];
                const float scale = 1.0f + std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z);
                // Positions must agree for every vertex, clear or not, within 1e-3 of 1 + |x| +
                // |y| + |z|.
                ASSERT_TRUE(Close(q.x, p.x, scale, 1e-3f) && Close(q.y, p.y, scale, 1e-3f) &&
                            Close(q.z, p.z, scale, 1e-3f))
                    << "vertex " << i;
                if (clear[i]) {
                    // Clear vertices agree on the low seven bits; the 0x80 mark is compared only
                    // for settled vertices of a mesh not wholly outside.
                    ASSERT_EQ(form.codes[i] & 0x7F, plain.codes[i] & 0x7F) << "vertex " << i;
                    // The mark agrees where every face using the vertex is decided alike.
                    if (vertexSettled[i] && !(plain.andCode & kOutsideBits)) {
                        ASSERT_EQ(form.codes[i], plain.codes[i]) << "vertex " << i;
                    }
                    ++compared;
                } else if (p.z < camera.Near() - 1e-2f * scale) {
                    // Behind the near plane the forms may set both bits of a pair.
                    ASSERT_EQ(form.codes[i] & plain.codes[i] & 0x7F, plain.codes[i] & 0x7F) << "vertex " << i;
                }
                // Projected by the reference means marked, not nearer than near, and with its
                // record written.
                const bool projectedByPlain =
                    (plain.codes[i] & 0x90) == 0x80 && plain.projected[i].x != kSentinel;
                if (vertexSettled[i] && projectedByPlain && !(plain.andCode & kOutsideBits)) {
                    const ProjectedVertex &r = plain.projected[i], &s = form.projected[i];
                    const float w = r.w;
                    const float termX = std::fabs(camera.CenterX()) + std::fabs(camera.FocalX() * p.x * w);
                    const float termY = std::fabs(camera.CenterY()) + std::fabs(camera.FocalY() * p.y * w);
                    const float termD = camera.DepthScale() * (1.0f + camera.Near() * w);
                    // The SSE estimates (1 / scale and 1 / z, up to 1.5 x 2^-12 each) both reach w
                    // and the depth; on screen x and y the scale's cancels.
                    const float depthTolerance = f == VertexForm::Sse ? 1.0f / 1024 : 1.0f / 4096;
                    // x and y are measured against their own terms, CenterX plus FocalX * x * w in
                    // size, so an error in w is weighed by how far it moves the screen point.
                    ASSERT_TRUE(Close(s.x, r.x, termX, 1.0f / 4096) && Close(s.y, r.y, termY, 1.0f / 4096) &&
                                Close(s.depth, r.depth, termD, depthTolerance) &&
                                Close(s.w, r.w, w, depthTolerance))
                        << "vertex " << i << ": " << s.x << "," << s.y << "," << s.depth << "," << s.w
                        << " against " << r.x << "," << r.y << "," << r.depth << "," << r.w;
                    ++projectedCompared;
                }
            }
            // The reference skips face classification for a wholly outside mesh, so the face flags
            // hold leftovers there.
            if (plain.andCode & kOutsideBits) continue;
            for (std::uint32_t face = 0; face < mesh.m_FaceCount; ++face) {
                if (faceClear[face]) {
                    // Only faces whose corners are clear and whose product is decided are
                    // compared, on the low seven bits.
                    ASSERT_EQ(form.flags[face] & 0x7F, plain.flags[face] & 0x7F) << "face " << face;
                }
            }
        }
    }
    // The random scenes do exercise the comparisons.
    EXPECT_GT(compared, 10000u);
    // Floors on both counts keep a sweep that filters nearly everything out from passing
    // unnoticed.
    EXPECT_GT(projectedCompared, 5000u);
}

} // namespace
