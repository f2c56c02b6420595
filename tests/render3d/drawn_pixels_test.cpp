// Meshes drawn through the whole draw stage into 16- and 32-bit surfaces by the portable
// rasteriser: a floor that runs behind the camera is cut where the near plane meets it, and a
// translucent pane is drawn over it by the sorted pass, after every opaque face.
#include "render3d/mesh_renderer.h"

#include "framework/cpuinfo.h"
#include "render3d/material_binder.h"
#include "tests/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr float kNear = 10.0f;
constexpr float kFloorY = 2.0f, kFloorFar = 40.0f;

// Two faces over the given corners, both facing a camera at the origin.
CRenderMesh Quad(std::initializer_list<CVector3> p_Corners, std::vector<std::uint16_t> p_Faces,
                 CMaterial* p_Material) {
    CRenderMesh mesh;
    mesh.m_Positions = p_Corners;
    mesh.m_VertexCount = static_cast<std::uint32_t>(mesh.m_Positions.size());
    mesh.m_Positions.push_back(CRenderMesh::PositionEnd());
    mesh.m_CornerIndices = std::move(p_Faces);
    mesh.m_FaceCount = static_cast<std::uint32_t>(mesh.m_CornerIndices.size() / 3);
    mesh.m_CornerCount = 3 * mesh.m_FaceCount;
    mesh.m_CornerIndices.push_back(CRenderMesh::CornerEnd);
    mesh.m_SlotCount = 1;
    mesh.m_SlotFaceCounts = {static_cast<std::uint16_t>(mesh.m_FaceCount)};
    mesh.m_Materials = {p_Material};
    return mesh;
}

class DrawnPixels : public ::testing::TestWithParam<PixelFormatId> {
protected:
    PortableContext target{GetParam()};
    CMaterialBinder binder;
    CMeshRenderer renderer;
    CCamera camera;
    std::uint32_t savedFeatures = CCpuInfo::Features;

    void SetUp() override {
        CCpuInfo::Features = 0; // the plain vertex stage
        camera.SetFov(CCamera::kDefaultFov, PortableContext::Width, PortableContext::Height, 4, 3);
        camera.SetViewport(CPixelRect(0, 0, PortableContext::Width - 1, PortableContext::Height - 1));
        camera.SetCenter(PortableContext::Width / 2.0f, PortableContext::Height / 2.0f);
        camera.SetNear(kNear);
        binder.SetUnlit();
        renderer.m_Rasterizer = &target.context;
        renderer.m_Binder = &binder;
    }
    void TearDown() override { CCpuInfo::Features = savedFeatures; }

    bool Deep() const { return GetParam() != PIXFMT_R5G6B5; }
    std::uint32_t Colour(std::uint32_t p_Argb) const {
        return MakePixel(target.destination.m_PixelFormat, p_Argb) & 0xFFFFFF;
    }
    // Screen row of the floor at a camera-space depth.
    float FloorRow(float p_Z) const { return camera.CenterY() + camera.FocalY() * kFloorY / p_Z; }
};

TEST_P(DrawnPixels, AnOpaqueFloorIsCutWhereTheNearPlaneMeetsIt) {
    CMaterial floor;
    floor.m_Colour = Color4{1, 1, 1, 1};
    CMaterial pane;
    pane.m_Colour = Color4{0, 1, 0, 0.5f};
    // From under the camera (z = 0, behind the near plane) to 40 ahead; 20 wide.
    const CRenderMesh floorMesh =
        Quad({{-10, kFloorY, 0}, {10, kFloorY, 0}, {10, kFloorY, kFloorFar}, {-10, kFloorY, kFloorFar}},
             {0, 1, 2, 0, 2, 3}, &floor);
    // A pane standing on the floor's far half.
    const CRenderMesh paneMesh =
        Quad({{-2, -1, 20}, {2, -1, 20}, {2, 3, 20}, {-2, 3, 20}}, {0, 2, 1, 0, 3, 2}, &pane);
    CTransform node(CTransform::Root, CVector3(0, 0, 0), CQuaternion(), 1.0f);

    renderer.DrawInstance(camera, node, floorMesh);
    renderer.DrawInstance(camera, node, paneMesh);
    ASSERT_EQ(renderer.m_DeferredPolygons.size(), 2u);

    const float nearRow = FloorRow(kNear), farRow = FloorRow(kFloorFar);
    const std::uint32_t white = Colour(0xFFFFFFFF), green = Colour(0x7F00FF00);
    // Columns that the floor covers from its far edge down to the cut.
    for (int x : {23, 32, 41}) {
        for (int y = 0; y < PortableContext::Height; ++y) {
            const std::uint32_t pixel = target.Pixel(x, y);
            const std::string at = std::to_string(x) + ", " + std::to_string(y);
            if (!Deep()) {
                // Inside when the pixel's centre lies below the far edge and at or above the cut.
                EXPECT_EQ(pixel, y + 0.5f > farRow && y + 0.5f <= nearRow ? white : 0) << at;
            } else if (y >= static_cast<int>(nearRow)) {
                // No flat row at 32 bits: outlines, the cut being the lowest of them.
                EXPECT_EQ(pixel, y == static_cast<int>(nearRow) ? white : 0) << at;
            }
        }
    }

    // The pane, translucent, was kept; the sorted pass draws it over the floor in its own colour
    // (flat: there is no flat variable-transparency row), or outlines it at 32 bits.
    const float paneLeft = camera.CenterX() - 2 * camera.FocalX() / 20;
    const float paneTop = camera.CenterY() - camera.FocalY() / 20;
    const int inside = static_cast<int>(paneLeft) + 2, overFloor = static_cast<int>(farRow) + 2;
    const int outline = static_cast<int>(paneLeft), below = static_cast<int>(paneTop) + 2;
    if (!Deep()) {
        ASSERT_EQ(target.Pixel(inside, overFloor), white);
        renderer.DrawSortedPolygons();
        EXPECT_EQ(target.Pixel(inside, overFloor), green);
        EXPECT_EQ(target.Pixel(inside, below), green);
        EXPECT_EQ(target.Pixel(outline - 1, below), 0u);
    } else {
        ASSERT_EQ(target.Pixel(outline, below), 0u);
        renderer.DrawSortedPolygons();
        EXPECT_EQ(target.Pixel(outline, below), white);
        EXPECT_EQ(target.Pixel(outline + 6, below), 0u); // inside, off the diagonal
    }
}

TEST_P(DrawnPixels, AMeshDrawnTwiceIsDeferredTwice) {
    CMaterial pane;
    pane.m_Colour = Color4{0, 1, 0, 0.5f};
    pane.m_Flags = CMaterial::FlagCopyPerInstance;
    const CRenderMesh paneMesh =
        Quad({{-2, -1, 20}, {2, -1, 20}, {2, 3, 20}, {-2, 3, 20}}, {0, 2, 1, 0, 3, 2}, &pane);
    CTransform node(CTransform::Root, CVector3(0, 0, 0), CQuaternion(), 1.0f);
    renderer.DrawInstance(camera, node, paneMesh);
    node.SetPosition(CTransform::Root, CVector3(1, 0, -5));
    renderer.DrawInstance(camera, node, paneMesh);
    ASSERT_EQ(renderer.m_DeferredPolygons.size(), 4u);
    EXPECT_EQ(renderer.m_ClipVertices.size(), 12u);
    // Each draw deferred its faces with its own copy of the material.
    ASSERT_EQ(renderer.m_MaterialCopies.size(), 2u);
    EXPECT_EQ(renderer.m_DeferredPolygons[0].material, renderer.m_DeferredPolygons[1].material);
    EXPECT_NE(renderer.m_DeferredPolygons[1].material, renderer.m_DeferredPolygons[2].material);
    // The nearer second pane is drawn last.
    renderer.DrawSortedPolygons();
    EXPECT_EQ(renderer.m_SortList.back()->material, &renderer.m_MaterialCopies.back());
}

INSTANTIATE_TEST_SUITE_P(Destinations, DrawnPixels, ::testing::Values(PIXFMT_R5G6B5, PIXFMT_X8R8G8B8));

} // namespace
