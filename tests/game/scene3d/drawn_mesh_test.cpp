// Meshes from scene files drawn through the vertex stage and the draw stage into 16- and 32-bit
// surfaces, the rasteriser held to its portable family: every processor form of the vertex stage
// gives the plain form's pixels but for a few at the edges, and turning one bone of a skinned
// mesh moves only the vertices it owns.
#include "framework/cpuinfo.h"
#include "render3d/material_binder.h"
#include "render3d/mesh_renderer.h"
#include "render3d/render_mesh.h"
#include "media/scene/dbfile.h"
#include "tests/support/draw_fixture.h"
#include "tools/writers/db_writer.h"
#include "tools/demo/demo_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A name for the messages and the CPU feature mask that selects one form of the vertex stage.
struct Form {
    const char* name;
    std::uint32_t features;
};
// The plain form has no feature bits. The 3DNow! and SSE forms also set MMX.
constexpr Form kForms[] = {{"plain", 0},
                           {"CMOV", CPU_FEATURE_CMOV},
                           {"3DNow!", CPU_FEATURE_3DNOW | CPU_FEATURE_MMX},
                           {"SSE", CPU_FEATURE_SSE | CPU_FEATURE_MMX}};

// The mesh of a scene file, read back and built as the scenes build theirs.
CRenderMesh LoadMesh(const std::vector<std::uint8_t>& p_File, const char* p_Name) {
    CDbFile file;
    file.Load(p_File);
    CRenderMesh mesh;
    // The at() call throws if the file holds no mesh of that name. A failed Build fails the test
    // but still returns the mesh.
    EXPECT_TRUE(mesh.Build(file.m_Meshes.at(p_Name), CRenderMesh::OptionMaterialData));
    return mesh;
}

// Two 2 x 2 quads side by side at z = 6, facing the camera; the left one follows "left", the
// right one "right".
std::vector<std::uint8_t> TwoBoneStrip() {
    DbMeshRecord strip;
    strip.version = 8;
    strip.name = "strip";
    strip.materialNames = {"strip"};
    // The left quad starts at x0 = -2 and gets corners (-2, -1), (0, -1), (0, 1) and (-2, 1). The
    // right quad repeats them shifted 2 to the right.
    for (float x0 : {-2.0f, 0.0f})
        for (const auto& [dx, dy] : {std::pair{0.0f, -1.0f}, {2.0f, -1.0f}, {2.0f, 1.0f}, {0.0f, 1.0f}})
            strip.positions.emplace_back(x0 + dx, dy, 6.0f);
    // The corner order 0, 2, 1 and 0, 3, 2 splits each quad into two triangles. This gives the 4
    // faces and 12 corners counted below, with indices 4 to 7 for the right quad.
    for (std::uint16_t first : {0, 4})
        for (std::uint16_t corner : {0, 2, 1, 0, 3, 2})
            strip.cornerVertices.push_back(static_cast<std::uint16_t>(first + corner));
    strip.vertexCount = 8;
    strip.faceCount = 4;
    strip.cornerCount = 12;
    strip.faceSlots.assign(4, 0);
    // Every face lies in the plane z = 6 with its normal (0, 0, -1) pointing back toward the
    // camera.
    strip.facePlanes.assign(4, DbPlane{0, 0, -1, 6});
    strip.slotFaceCounts = {4};
    strip.boneNames = {"left", "right"};
    // The first four vertices belong to bone 0 ("left") and the last four to bone 1 ("right").
    strip.vertexBones = {0, 0, 0, 0, 1, 1, 1, 1};
    tools::DbFileWriter writer(11);
    writer.AddMesh("strip", strip);
    return writer.Bytes();
}

class DrawnMesh : public ::testing::TestWithParam<PixelFormatId> {
protected:
    CMaterialBinder binder;
    CCamera camera;
    CMaterial white;
    // The features are saved when the fixture is built, before any test changes them. TearDown
    // restores them even if an expectation failed midway.
    std::uint32_t savedFeatures = CCpuInfo::Features;

    void SetUp() override {
        camera.SetFov(CCamera::kDefaultFov, PortableContext::Width, PortableContext::Height, 4, 3);
        camera.SetViewport(CPixelRect(0, 0, PortableContext::Width - 1, PortableContext::Height - 1));
        camera.SetCenter(PortableContext::Width / 2.0f, PortableContext::Height / 2.0f);
        binder.SetUnlit();
        white.m_Colour = Color4{1, 1, 1, 1};
    }
    void TearDown() override { CCpuInfo::Features = savedFeatures; }

    // Draws with the vertex stage in the form and returns the pixels.
    template <typename DrawFunction>
    std::vector<std::uint32_t> Picture(const Form& p_Form, DrawFunction p_Draw) {
        // Each picture gets a fresh target, so pixels from one draw never carry into the next.
        PortableContext target(GetParam());
        CMeshRenderer renderer;
        renderer.m_Rasterizer = &target.context;
        renderer.m_Binder = &binder;
        // The form's features apply only during the draw and are restored before the pixels are
        // read. The pixels are collected row by row.
        CCpuInfo::Features = p_Form.features;
        p_Draw(renderer);
        CCpuInfo::Features = savedFeatures;
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < PortableContext::Height; ++y)
            for (int x = 0; x < PortableContext::Width; ++x)
                pixels.push_back(target.Pixel(x, y));
        return pixels;
    }

    // Both pictures come from the same target size, so the vectors have equal length.
    static int Differing(const std::vector<std::uint32_t>& p_A, const std::vector<std::uint32_t>& p_B) {
        int count = 0;
        for (std::size_t i = 0; i < p_A.size(); ++i)
            count += p_A[i] != p_B[i];
        return count;
    }
    // The background is left at 0, so any non-zero pixel is one the mesh drew.
    static int Lit(const std::vector<std::uint32_t>& p_Pixels) {
        int count = 0;
        for (std::uint32_t pixel : p_Pixels)
            count += pixel != 0;
        return count;
    }
};

TEST_P(DrawnMesh, EveryVertexFormDrawsTheCubeAsThePlainFormDoes) {
    CRenderMesh cube = LoadMesh(tools::DemoCubeScene(), "cube");
    ASSERT_NE(cube.m_Flags & CRenderMesh::FlagTexCoords, 0u);
    cube.m_Materials = {&white};
    // Turned to show three faces, 5 units ahead.
    CTransform node(CTransform::Root, CVector3(0.3f, -0.2f, 5.0f),
                    CQuaternion(CVector3(0.6f, 0.8f, 0.0f), 0.7f), 1.0f);
    const auto draw = [&](CMeshRenderer& p_Renderer) { p_Renderer.DrawInstance(camera, node, cube); };

    // The picture drawn by the plain form is the reference every other form is measured against.
    const std::vector<std::uint32_t> plain = Picture(kForms[0], draw);
    // A solid silhouette at 16 bits, outlines at 32 (no flat row there), away from the borders.
    EXPECT_GT(Lit(plain), GetParam() == PIXFMT_R5G6B5 ? 400 : 60);
    // The first and last pixels are the top-left and bottom-right corners, which the cube must not
    // reach.
    EXPECT_EQ(plain.front(), 0u);
    EXPECT_EQ(plain.back(), 0u);
    // The loop includes the plain form itself, so drawing it a second time must match too.
    for (const Form& form : kForms) {
        const std::vector<std::uint32_t> pixels = Picture(form, draw);
        EXPECT_LE(Differing(plain, pixels), 12) << form.name;
    }
}

// An 8 x 8 checker of two colours in the texel layout of the destination.
struct Checker {
    CTexture texture;
    std::uint32_t light, dark;

    explicit Checker(PixelFormatId p_Destination) {
        // The texture uses 16-bit 565 texels for a 565 destination and X8R8G8B8 texels otherwise.
        // The mask keeps only the colour bits, so the texels compare equal to the drawn pixels.
        const CPixelFormat format = Format(p_Destination == PIXFMT_R5G6B5 ? PIXFMT_R5G6B5 : PIXFMT_X8R8G8B8);
        texture.m_Image.Create(8, 8, format);
        light = MakePixel(format, 0xFFF0C040) & 0xFFFFFF;
        dark = MakePixel(format, 0xFF206090) & 0xFFFFFF;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The texture is 8 by 8 with squares of 2 by 2 texels. For example, x = 2, y = 0
                // gives (1 + 0) % 2 = 1, which is dark.
                const std::uint32_t texel = (x / 2 + y / 2) % 2 == 0 ? light : dark;
                if (format.m_BitsPerPixel == 16)
                    reinterpret_cast<std::uint16_t*>(texture.m_Image.m_Pixels)[y * 8 + x] =
                        static_cast<std::uint16_t>(texel);
                else
                    reinterpret_cast<std::uint32_t*>(texture.m_Image.m_Pixels)[y * 8 + x] = texel;
            }
    }
};

TEST_P(DrawnMesh, EveryVertexFormDrawsTheTexturedCubeAsThePlainFormDoes) {
    Checker checker(GetParam());
    CMaterial painted = white;
    painted.m_Texture = &checker.texture;
    CRenderMesh cube = LoadMesh(tools::DemoCubeScene(), "cube");
    cube.m_Materials = {&painted};
    CTransform node(CTransform::Root, CVector3(0.3f, -0.2f, 5.0f),
                    CQuaternion(CVector3(0.6f, 0.8f, 0.0f), 0.7f), 1.0f);
    const auto draw = [&](CMeshRenderer& p_Renderer) { p_Renderer.DrawInstance(camera, node, cube); };

    const std::vector<std::uint32_t> plain = Picture(kForms[0], draw);
    int light = 0, dark = 0;
    for (std::uint32_t pixel : plain) {
        light += pixel == checker.light;
        dark += pixel == checker.dark;
    }
    EXPECT_GT(light, 150);
    EXPECT_GT(dark, 150);
    // Every lit pixel must be exactly one of the two texel colours, which only holds if the
    // rasteriser copies texels without blending them.
    EXPECT_EQ(light + dark, Lit(plain));
    for (const Form& form : kForms) {
        const std::vector<std::uint32_t> pixels = Picture(form, draw);
        EXPECT_LE(Differing(plain, pixels), 12) << form.name;
    }
}

TEST_P(DrawnMesh, TurningOneBoneMovesOnlyItsVertices) {
    CObjectGroup group;
    // Both bones start at the origin with no rotation. BindToBones matches them to the mesh's bone
    // names by these names.
    for (const char* name : {"left", "right"})
        group.m_Objects.emplace_back(&group.m_Root, CVector3(0, 0, 0), CQuaternion(), 1.0f).m_Name = name;
    CRenderMesh strip = LoadMesh(TwoBoneStrip(), "strip");
    strip.m_Materials = {&white};
    strip.BindToBones(*CTransform::Root, group.m_Objects);
    ASSERT_EQ(strip.m_VerticesPerBone, (std::vector<std::uint16_t>{4, 4}));

    std::vector<Float4> before, after;
    // Returns a drawing function that keeps a reference to the given vector. After each draw it
    // copies the renderer's first eight transformed positions into that vector.
    const auto draw = [&](std::vector<Float4>& p_Positions) {
        return [&](CMeshRenderer& p_Renderer) {
            p_Renderer.DrawMesh(camera, group, strip, RENDER_TRANSFORM | RENDER_DEFORMED, 0);
            p_Positions.assign(p_Renderer.m_Positions.begin(), p_Renderer.m_Positions.begin() + 8);
        };
    };
    for (const Form& form : kForms) {
        // The previous form left the right bone turned, so it is set back before the flat picture
        // is drawn.
        group.m_Objects.back().m_Node.SetRotation(CTransform::Root, CQuaternion());
        const std::vector<std::uint32_t> flat = Picture(form, draw(before));
        // A turn about the y axis moves points only in x and z, so those are the two coordinates
        // compared below.
        group.m_Objects.back().m_Node.SetRotation(CTransform::Root, CQuaternion(CVector3(0, 1, 0), 0.2f));
        const std::vector<std::uint32_t> turned = Picture(form, draw(after));
        EXPECT_GT(Lit(flat), 60) << form.name;
        for (int v = 0; v < 8; ++v) {
            const bool moved = before[v].x != after[v].x || before[v].z != after[v].z;
            EXPECT_EQ(moved, v >= 4) << form.name << ", vertex " << v;
        }
        // The left half of the picture, which only the left bone's quad covers, stays.
        int leftChanges = 0, rightChanges = 0;
        for (int y = 0; y < PortableContext::Height; ++y)
            for (int x = 0; x < PortableContext::Width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * PortableContext::Width + x);
                (x < PortableContext::Width / 2 - 1 ? leftChanges : rightChanges) += flat[i] != turned[i];
            }
        EXPECT_EQ(leftChanges, 0) << form.name;
        EXPECT_GT(rightChanges, 10) << form.name;
    }
}

// Every test runs once into a 16-bit 565 surface and once into a 32-bit X8R8G8B8 surface.
INSTANTIATE_TEST_SUITE_P(Destinations, DrawnMesh, ::testing::Values(PIXFMT_R5G6B5, PIXFMT_X8R8G8B8));

} // namespace
