// The draw sequence of a mesh: routine choice, material lists with per-instance copies, texture
// coordinates and the bind value.
#include "render3d/mesh_renderer.h"

#include <gtest/gtest.h>

namespace {

using Routine = CMeshRenderer::DrawRoutine;

// Exercises CMeshRenderer's draw path without a rasteriser: SelectDrawRoutine's mapping from
// render flags to a face routine, GenerateTexCoords taking the mesh's own coordinates, and the
// material list that DrawMesh, DrawInstance and BuildMaterialList build, one entry per sub-mesh
// slot plus a trailing null. Materials flagged FlagCopyPerInstance are copied into
// m_MaterialCopies, which keeps growing across draws without moving earlier copies. A draw whose
// mesh lies wholly outside the view leaves the previous list and copies in place. Quad supplies
// the two-face, three-slot mesh the last three tests use.
TEST(MeshRenderer, RoutineFollowsTheFlagsItKeysOn) {
    const struct {
        std::uint32_t flags;
        Routine routine;
    } cases[] = {{0, Routine::Faces},
                 {0x1, Routine::FacesT1},
                 {0x3, Routine::FacesT2},
                 {0x20000, Routine::FacesC},
                 {0x20001, Routine::FacesCT1},
                 {0x20003, Routine::FacesCT2},
                 {0x40000, Routine::FacesA},
                 {0x40001, Routine::FacesAT1},
                 {0x40003, Routine::FacesAT2},
                 {0x60000, Routine::FacesCA},
                 {0x60001, Routine::FacesCAT1},
                 {0x60003, Routine::FacesCAT2},
                 {0x2, Routine::Faces},
                 {0x201, Routine::Faces},
                 {0x20002, Routine::Faces},
                 // Bits outside 0x60eff (inside, transform, deformed, 0x100) change nothing.
                 {RENDER_TRANSFORM | RENDER_DEFORMED | RENDER_INSIDE | 0x100 | 0x1, Routine::FacesT1}};
    // Three bit groups decide: 0x1 picks the T1 forms and 0x3 the T2 forms, 0x20000 adds C and
    // 0x40000 adds A. Any other texture part gives plain Faces even with 0x20000 set, as 0x2,
    // 0x201 and 0x20002 show.
    for (const auto& c : cases)
        EXPECT_EQ(CMeshRenderer::SelectDrawRoutine(c.flags), c.routine) << std::hex << c.flags;
}

// Two triangles facing a camera at the origin, in two sub-meshes.
CRenderMesh Quad() {
    CRenderMesh mesh;
    mesh.m_VertexCount = 4;
    mesh.m_FaceCount = 2;
    mesh.m_CornerCount = 6;
    // Positions and corner indices each end with a marker entry after their counted entries.
    mesh.m_Positions = {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}, {10, 10, 0}, CRenderMesh::PositionEnd()};
    mesh.m_CornerIndices = {0, 1, 2, 2, 1, 3, CRenderMesh::CornerEnd};
    // One bone owns all four vertices.
    mesh.m_VerticesPerBone = {4};
    mesh.m_SlotCount = 3;
    // Slots hold 1, 0 and 1 faces: the empty middle slot still takes a place, so the material list
    // has three entries plus the trailing null.
    mesh.m_SlotFaceCounts = {1, 0, 1};
    // Six entries, one per corner, left at their defaults.
    mesh.m_TexCoords.resize(6);
    return mesh;
}

TEST(MeshRenderer, TexCoordsComeFromTheMeshOwnCoordinates) {
    CCamera camera;
    CMeshRenderer renderer;
    CRenderMesh mesh = Quad();
    // Without FlagTexCoords nothing is generated and the returned bits are 0.
    EXPECT_EQ(renderer.GenerateTexCoords(camera, *CTransform::Root, mesh, 0), 0u);
    EXPECT_EQ(renderer.m_TexCoords0, nullptr);
    mesh.m_Flags |= CRenderMesh::FlagTexCoords;
    // With the flag, m_TexCoords0 points straight at the mesh's own array and RENDER_TEX0 comes
    // back, which on its own selects the T1 routine.
    const std::uint32_t bits = renderer.GenerateTexCoords(camera, *CTransform::Root, mesh, 0);
    EXPECT_EQ(bits, RENDER_TEX0);
    EXPECT_EQ(renderer.m_TexCoords0, mesh.m_TexCoords.data());
    EXPECT_EQ(renderer.m_TexCoords1, nullptr);
    EXPECT_EQ(CMeshRenderer::SelectDrawRoutine(RENDER_TRANSFORM | RENDER_DEFORMED | RENDER_INSIDE | bits),
              Routine::FacesT1);
    // m_TexCoords0 is only set between GenerateTexCoords and EndMesh.
    renderer.EndMesh();
    EXPECT_EQ(renderer.m_TexCoords0, nullptr);
}

TEST(MeshRenderer, PerInstanceMaterialsAreCopiedPerSubMeshAndDraw) {
    CCamera camera;
    camera.SetViewport(CPixelRect(0, 0, 640, 480));
    camera.SetCenter(320, 240);
    CObjectGroup group;
    // One bone 100 units in front of a centred 640 x 480 camera, so the quad is on screen.
    CSceneObject& bone =
        group.m_Objects.emplace_back(&group.m_Root, CVector3(0, 0, 100), CQuaternion(), 1.0f);
    CMaterial shared;
    shared.m_Flags = CMaterial::FlagCopyPerInstance;
    shared.m_Value = 0.25f;
    CMaterial plain;
    CRenderMesh mesh = Quad();
    mesh.m_Flags |= CRenderMesh::FlagTexCoords;
    // Both flagged slots need a copy each; the null slot stays null.
    mesh.m_Materials = {&shared, nullptr, &shared};

    CMeshRenderer renderer;
    renderer.DrawMesh(camera, group, mesh, RENDER_TRANSFORM | RENDER_DEFORMED | 0x7, 5);
    ASSERT_EQ(renderer.m_MaterialList.size(), 4u);
    EXPECT_EQ(renderer.m_MaterialList[1], nullptr);
    EXPECT_EQ(renderer.m_MaterialList[3], nullptr);
    // The list holds copies rather than the shared material, one per slot, each carrying m_Value
    // 0.25.
    EXPECT_NE(renderer.m_MaterialList[0], &shared);
    EXPECT_NE(renderer.m_MaterialList[0], renderer.m_MaterialList[2]);
    EXPECT_EQ(renderer.m_MaterialList[2]->m_Value, 0.25f);
    EXPECT_EQ(renderer.m_MaterialCopies.size(), 2u);
    // The last argument was 5, yet m_BindValue reads 0 after the draw, and m_TexCoords0 has been
    // cleared again.
    EXPECT_EQ(renderer.m_BindValue, 0u);
    EXPECT_EQ(renderer.m_TexCoords0, nullptr);

    renderer.DrawMesh(camera, group, mesh, RENDER_TRANSFORM | RENDER_DEFORMED, 0);
    // A second draw copies again rather than reusing: two more copies, four in all.
    EXPECT_EQ(renderer.m_MaterialCopies.size(), 4u);
    const std::vector<CMaterial*> before = renderer.m_MaterialList;

    // Wholly left of the view: nothing is built, the previous list stays.
    bone.m_Node.SetPosition(CTransform::Root, CVector3(-5000, 0, 100));
    mesh.m_Materials = {&plain, &plain, &plain};
    renderer.DrawMesh(camera, group, mesh, RENDER_TRANSFORM | RENDER_DEFORMED, 9);
    EXPECT_TRUE(renderer.WhollyOutside());
    EXPECT_EQ(renderer.m_MaterialList, before);
    EXPECT_EQ(renderer.m_MaterialCopies.size(), 4u);
    EXPECT_EQ(renderer.m_BindValue, 0u);

    // The same through DrawInstance, placed by a node of its own.
    CTransform node(CTransform::Root, CVector3(0, 0, 100), CQuaternion(), 1.0f);
    // DrawInstance places the mesh by its own node instead of the group's bone; the unflagged
    // plain materials go into the list as they are.
    renderer.DrawInstance(camera, node, mesh);
    EXPECT_EQ(renderer.m_MaterialList, (std::vector<CMaterial*>{&plain, &plain, &plain, nullptr}));
    EXPECT_FALSE(renderer.WhollyOutside());
}

TEST(MeshRenderer, OverridesReplaceTheMeshMaterials) {
    CRenderMesh mesh = Quad();
    CMaterial own, flagged, other;
    flagged.m_Flags = CMaterial::FlagCopyPerInstance;
    mesh.m_Materials = {&own, &own, &own};
    CMeshRenderer renderer;

    // One override material: every sub-mesh shares its one copy.
    renderer.m_OverrideMaterial = &flagged;
    renderer.BuildMaterialList(mesh);
    ASSERT_EQ(renderer.m_MaterialCopies.size(), 1u);
    EXPECT_EQ(renderer.m_MaterialList,
              (std::vector<CMaterial*>{&renderer.m_MaterialCopies.front(), &renderer.m_MaterialCopies.front(),
                                       &renderer.m_MaterialCopies.front(), nullptr}));

    // An override table: its entries, each flagged one copied on its own; the copies made
    // before keep their addresses.
    CMaterial* const table[3] = {&flagged, &other, &flagged};
    const CMaterial* first = &renderer.m_MaterialCopies.front();
    renderer.m_OverrideMaterial = nullptr;
    renderer.m_OverrideMaterialTable = table;
    renderer.BuildMaterialList(mesh);
    ASSERT_EQ(renderer.m_MaterialCopies.size(), 3u);
    EXPECT_EQ(&renderer.m_MaterialCopies.front(), first);
    // An unflagged table entry goes in as is, and each flagged entry gets its own copy: the one
    // earlier copy plus two gives three.
    EXPECT_EQ(renderer.m_MaterialList[1], &other);
    EXPECT_NE(renderer.m_MaterialList[0], renderer.m_MaterialList[2]);
    EXPECT_EQ(renderer.m_MaterialList[3], nullptr);
}

} // namespace
