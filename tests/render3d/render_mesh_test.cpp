// The drawable mesh: bone binding and morph targets.
#include "render3d/render_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// A mesh of five vertices over two faces, following bones "hip", "knee" and "nowhere".
CRenderMesh Leg() {
    // Vertex count 5, yet m_Positions holds six entries: the sixth is the PositionEnd marker,
    // whose x the test checks with isnan. m_CornerIndices ends with CornerEnd in the same way.
    CRenderMesh mesh;
    mesh.m_VertexCount = 5;
    mesh.m_FaceCount = 2;
    mesh.m_CornerCount = 6;
    mesh.m_Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 2}, CRenderMesh::PositionEnd()};
    mesh.m_CornerIndices = {0, 1, 2, 2, 3, 4, CRenderMesh::CornerEnd};
    mesh.m_BoneNames = {"hip", "knee", "nowhere"};
    // Vertex 3 names "nowhere", which no object carries, and vertex 4 names index 7, past the
    // three names; the binding test expects both to land on object 0.
    mesh.m_VertexBones = {1, 0, 1, 2, 7};
    return mesh;
}

// Scales, then rotates, then adds the world position, so positions from before and after binding
// can be compared in world space.
CVector3 World(const CTransform& p_Node, const CVector3& p_Local) {
    return p_Node.WorldRotation().Rotate(p_Local * p_Node.WorldScale()).Add(p_Node.WorldPosition());
}

void ExpectNear(const CVector3& p_A, const CVector3& p_B) {
    EXPECT_NEAR(p_A.x, p_B.x, 1e-4f);
    EXPECT_NEAR(p_A.y, p_B.y, 1e-4f);
    EXPECT_NEAR(p_A.z, p_B.z, 1e-4f);
}

class BindTest : public ::testing::Test {
protected:
    BindTest() {
        Add("hip", &group.m_Root, {0, 5, 0}, CQuaternion(CVector3(0, 0, 1), 0.5f), 2.0f);
        // objects.front() is the hip, so the knee hangs under it. Elements of a std::list never
        // move on emplace_back, so the parent pointer stays valid.
        Add("knee", &objects.front().m_Node, {0, -3, 0}, CQuaternion(CVector3(1, 0, 0), 1.0f), 1.0f);
    }
    CSceneObject& Add(const char* p_Name, CTransform* p_Parent, const CVector3& p_Position,
                      const CQuaternion& p_Rotation, float p_Scale) {
        CSceneObject& object = objects.emplace_back(p_Parent, p_Position, p_Rotation, p_Scale);
        object.m_Name = p_Name;
        return object;
    }

    CObjectGroup group;
    std::list<CSceneObject>& objects = group.m_Objects;
    CTransform meshNode{CTransform::Root, {10, 0, 0}, CQuaternion(CVector3(0, 1, 0), 0.3f), 0.5f};
};

TEST_F(BindTest, VerticesKeepTheirWorldPositionsAndGroupByBone) {
    CRenderMesh mesh = Leg();
    std::vector<CVector3> world;
    for (std::uint32_t j = 0; j < 5; ++j)
        world.push_back(World(meshNode, mesh.m_Positions[j]));
    // World positions are recorded above, before this call rewrites the positions into bone space.
    mesh.BindToBones(meshNode, objects);

    // Unknown bone names and bones past the names go to object 0; then the vertices of each
    // object in vertex order: hip 1, 3, 4, then knee 0, 2.
    const std::vector<std::uint32_t> oldOrder = {1, 3, 4, 0, 2};
    // Old vertex to new vertex: 1→0, 3→1, 4→2, 0→3, 2→4. So the corners {0,1,2,2,3,4} become
    // {3,0,4,4,1,2}.
    EXPECT_EQ(mesh.m_VerticesPerBone, (std::vector<std::uint16_t>{3, 2}));
    EXPECT_EQ(mesh.m_VertexBones, (std::vector<std::uint8_t>{0, 0, 0, 1, 1}));
    EXPECT_EQ(mesh.m_CornerIndices, (std::vector<std::uint16_t>{3, 0, 4, 4, 1, 2, CRenderMesh::CornerEnd}));
    // The names are cleared, which is what makes the second binding below a no-op.
    EXPECT_TRUE(mesh.m_BoneNames.empty());
    ASSERT_EQ(mesh.m_Positions.size(), 6u);
    EXPECT_TRUE(std::isnan(mesh.m_Positions[5].x));
    for (std::uint32_t n = 0; n < 5; ++n) {
        // The first three new vertices belong to the hip (front), the last two to the knee (back).
        const CTransform& bone = (n < 3 ? objects.front() : objects.back()).m_Node;
        SCOPED_TRACE(n);
        ExpectNear(World(bone, mesh.m_Positions[n]), world[oldOrder[n]]);
    }

    // A second binding finds no bone names and changes nothing.
    const std::vector<CVector3> bound(mesh.m_Positions.begin(), mesh.m_Positions.end() - 1);
    // Moving the hip would change the positions if the second call rebound.
    objects.front().m_Node.SetPosition(CTransform::Root, {100, 100, 100});
    mesh.BindToBones(meshNode, objects);
    for (std::uint32_t n = 0; n < 5; ++n)
        EXPECT_EQ(mesh.m_Positions[n].x, bound[n].x);
}

TEST_F(BindTest, OnlyTheFirst256ObjectsCanBeBones) {
    for (int i = 2; i < 300; ++i)
        Add(("bone" + std::to_string(i)).c_str(), &group.m_Root, {0, 0, 0}, CQuaternion(), 1.0f);
    CRenderMesh mesh = Leg();
    mesh.m_BoneNames = {"bone255", "bone256", "knee"};
    mesh.BindToBones(meshNode, objects);
    ASSERT_EQ(mesh.m_VerticesPerBone.size(), 300u);
    // Vertices 0 and 2 name bone256 (an object past 255), vertex 1 bone255, 3 the knee, 4 none.
    EXPECT_EQ(mesh.m_VerticesPerBone[0], 3u);
    EXPECT_EQ(mesh.m_VerticesPerBone[1], 1u);
    EXPECT_EQ(mesh.m_VerticesPerBone[255], 1u);
    for (std::size_t k = 256; k < 300; ++k)
        EXPECT_EQ(mesh.m_VerticesPerBone[k], 0u) << k;
}

TEST_F(BindTest, NothingToBindLeavesTheMeshAlone) {
    // The three cases are: no objects at all, no vertex bones, and no bone names.
    for (int missing = 0; missing < 3; ++missing) {
        CRenderMesh mesh = Leg();
        std::list<CSceneObject> none;
        if (missing == 1) mesh.m_VertexBones.clear();
        if (missing == 2) mesh.m_BoneNames.clear();
        mesh.BindToBones(meshNode, missing == 0 ? none : objects);
        EXPECT_EQ(mesh.m_Positions[4].x, 2.0f) << missing;
        EXPECT_TRUE(mesh.m_VerticesPerBone.empty()) << missing;
    }
}

TEST(RenderMeshTest, MorphTargetsReplaceAndBlendTheFirstPositions) {
    CRenderMesh mesh = Leg();
    // 24 for two positions and 60 for nine: the mesh has five vertices, so at most five positions
    // are written, 12 per position.
    EXPECT_EQ(mesh.SetPositions({{9, 9, 9}, {8, 8, 8}}), 24u);
    EXPECT_EQ(mesh.m_Positions[1].x, 8.0f);
    EXPECT_EQ(mesh.m_Positions[2].y, 1.0f);
    EXPECT_EQ(mesh.SetPositions(std::vector<CVector3>(9, CVector3(1, 1, 1))), 60u);
    EXPECT_TRUE(std::isnan(mesh.m_Positions[5].x)) << "the end marker stays";
    // Position 0 is (1,1,1); at a weight of 0.25 toward (3,-1,1), x = 1+0.25·2 = 1.5 and y =
    // 1+0.25·(-2) = 0.5. Position 2 gets no target and keeps 1.
    mesh.BlendPositions({{3, -1, 1}, {1, 1, 1}}, 0.25f);
    EXPECT_EQ(mesh.m_Positions[0].x, 1.5f);
    EXPECT_EQ(mesh.m_Positions[0].y, 0.5f);
    EXPECT_EQ(mesh.m_Positions[1].x, 1.0f);
    EXPECT_EQ(mesh.m_Positions[2].x, 1.0f);
}

} // namespace
