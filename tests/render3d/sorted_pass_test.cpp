// The back-to-front pass over the deferred polygons, with the rasteriser's set-up slot replaced by
// a recorder that also tells whether a polygon was preceded by a bind.
#include "render3d/mesh_renderer.h"

#include "tests/support/draw_fixture.h"
#include "render3d/material_binder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class SortedPass : public ::testing::Test {
protected:
    PortableContext target;
    CMaterialBinder binder;
    CMeshRenderer renderer;
    CMaterial first, second;

    void SetUp() override {
        binder.SetUnlit();
        // The recorder is installed into this context, and the pass draws through it.
        renderer.m_Rasterizer = &target.context;
        renderer.m_Binder = &binder;
        first.m_Colour = second.m_Colour = Color4{1, 1, 1, 0.5f};
        first.m_TransparencyFactors = Color4{0.25f, 0, 0, 0}; // red factor 8
        second.m_TransparencyFactors = Color4{0.5f, 0, 0, 0}; // red factor 16
        // InstallRecorder swaps the rasteriser's set-up slot for the recorder, so Recorded() sees
        // each polygon the pass draws.
        target.InstallRecorder();
        // The -7 values mark fields the pass did not write; VerticesCarryWhatTheirFormatHolds
        // checks that u and a still hold them.
        for (RasterVertex& vertex : g_RasterVertices)
            vertex.u = vertex.v = vertex.r = vertex.g = vertex.b = vertex.a = -7.0f;
    }

    // A polygon of p_Count vertices whose x is p_Id.
    void Defer(CMaterial* p_Material, float p_Key, float p_Id, std::uint32_t p_Count = 3,
               const void* p_Data = nullptr) {
        DeferredPolygon polygon;
        polygon.material = p_Material;
        polygon.materialData = p_Data;
        polygon.key = p_Key;
        polygon.vertexCount = p_Count;
        // firstVertex is the offset of this polygon's vertices in m_ClipVertices, which this
        // helper appends right after, in deferral order.
        polygon.firstVertex = static_cast<std::uint32_t>(renderer.m_ClipVertices.size());
        renderer.m_DeferredPolygons.push_back(polygon);
        for (std::uint32_t i = 0; i < p_Count; ++i) {
            ClipVertex vertex;
            vertex.x = p_Id;
            vertex.y = static_cast<float>(i);
            vertex.w = 0.5f;
            renderer.m_ClipVertices.push_back(vertex);
        }
    }

    std::vector<float> DrawnIds() const {
        std::vector<float> ids;
        for (const RecordedPolygon& polygon : Recorded())
            ids.push_back(polygon.vertices.at(0).x);
        return ids;
    }
    std::vector<std::uint16_t> Factors() const {
        std::vector<std::uint16_t> factors;
        for (const RecordedPolygon& polygon : Recorded())
            factors.push_back(polygon.factorR);
        return factors;
    }
};

TEST_F(SortedPass, AnEmptyListBindsNothing) {
    // These sentinel values must come through untouched: an empty list must not bind or release
    // anything.
    g_RasterTransFactorR = 5;
    const std::uint32_t caps = g_RasterCaps, flat = g_RasterFlatColor;
    renderer.DrawSortedPolygons();
    EXPECT_EQ(g_RasterTransFactorR, 5);
    EXPECT_EQ(g_RasterCaps, caps);
    EXPECT_EQ(g_RasterFlatColor, flat);
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(SortedPass, FarthestFirstAndEqualKeysInTheOrderKept) {
    Defer(&first, 0.5f, 0);
    Defer(&first, 0.2f, 1);
    Defer(&first, 0.5f, 2);
    Defer(&first, 0.1f, 3);
    // The expected order puts the NaN key first, then ascending keys 0.1, 0.2, 0.5. The three 0.5
    // keys keep their deferral order 0, 2, 5, which is a stable sort.
    Defer(&first, NAN, 4);
    Defer(&first, 0.5f, 5);
    renderer.DrawSortedPolygons();
    EXPECT_EQ(DrawnIds(), (std::vector<float>{4, 3, 1, 0, 2, 5}));
    // One material throughout: bound once, before the first polygon.
    EXPECT_EQ(Factors(), (std::vector<std::uint16_t>{8, kNoBindMark, kNoBindMark, kNoBindMark, kNoBindMark,
                                                     kNoBindMark}));
    // The lists are kept: a second pass draws them again.
    ASSERT_EQ(renderer.m_DeferredPolygons.size(), 6u);
    renderer.DrawSortedPolygons();
    // Six polygons per pass, drawn twice.
    EXPECT_EQ(Recorded().size(), 12u);
}

TEST_F(SortedPass, EveryChangeOfMaterialOrDataRebinds) {
    const int data = 0;
    Defer(&first, 0.1f, 0);
    Defer(&second, 0.2f, 1);
    Defer(&first, 0.3f, 2);
    // Same material as before, but a different data pointer, so the test expects a rebind (factor
    // 8 again).
    Defer(&first, 0.4f, 3, 3, &data);
    Defer(&second, 0.5f, 4, 2); // bound, not drawn
    Defer(&second, 0.6f, 5);
    Defer(&second, 0.7f, 6);
    renderer.DrawSortedPolygons();
    EXPECT_EQ(DrawnIds(), (std::vector<float>{0, 1, 2, 3, 5, 6}));
    // Polygon 4 binds the second material but is not drawn. Polygon 5 shares that material and
    // causes no bind of its own, yet it is the first drawn after that bind, so it records 16;
    // polygon 6 records kNoBindMark.
    EXPECT_EQ(Factors(), (std::vector<std::uint16_t>{8, 16, 8, 8, 16, kNoBindMark}));
}

TEST_F(SortedPass, VerticesCarryWhatTheirFormatHolds) {
    CTexture texture;
    texture.m_Image.Create(8, 8, Format(PIXFMT_R5G6B5));
    CMaterial painted = first;
    painted.m_Texture = &texture;

    Defer(&first, 0.1f, 0);
    Defer(&first, 0.2f, 1);
    Defer(&painted, 0.3f, 2); // drawn last, in white outlines
    DeferredPolygon& coloured = renderer.m_DeferredPolygons[0];
    // The first polygon's format carries colour, alpha and UV1 but not UV0; the test expects its u
    // and a to keep their -7.
    coloured.vertexFormat = POLY_COLOR | POLY_ALPHA | POLY_UV1;
    renderer.m_DeferredPolygons[1].vertexFormat = POLY_UV0;
    for (int i = 0; i < 3; ++i) {
        // The test reads this colour as r = 3, g = 0, b = 128 in units of 1/255.
        renderer.m_ClipVertices[i].colour = 0x00030080;
        renderer.m_ClipVertices[i].alpha = 0xFFFFFFFF;
        renderer.m_ClipVertices[3 + i].u0 = 0.25f * static_cast<float>(i);
        renderer.m_ClipVertices[3 + i].v0 = 2.0f;
    }
    renderer.DrawSortedPolygons();

    ASSERT_EQ(Recorded().size(), 2u);
    for (const RasterVertex& v : Recorded()[0].vertices) {
        // Divided by 255: for 3 the product by the float nearest 1/255 is one unit off.
        EXPECT_EQ(v.r, 3.0f / 255.0f);
        EXPECT_NE(v.r, CMeshRenderer::ColorToFloats(0x00030000).r);
        EXPECT_EQ(v.g, 0.0f);
        EXPECT_EQ(v.b, 128.0f / 255.0f);
        EXPECT_EQ(v.u, -7.0f);
        EXPECT_EQ(v.a, -7.0f);
    }
    // Vertex 2 of the UV0 polygon has u0 = 0.25·2 = 0.5, v0 = 2 and y = 2 from Defer, and keeps w
    // = 0.5.
    EXPECT_EQ(Recorded()[1].vertices[2].u, 0.5f);
    EXPECT_EQ(Recorded()[1].vertices[2].v, 2.0f);
    EXPECT_EQ(Recorded()[1].vertices[2].y, 2.0f);
    EXPECT_EQ(Recorded()[1].vertices[2].w, 0.5f);
    // The last material is released at the end.
    EXPECT_EQ(texture.m_Image.m_Flags & CBitmap::LockBits, 0u);
    EXPECT_EQ(target.context.CapsMask() & RASTER_TEXTURE, 0u);
}

TEST_F(SortedPass, TheFaceClipByteKeepsTheSixPlaneBits) {
    Defer(&first, 0.1f, 0);
    renderer.m_DeferredPolygons[0].clipCode = 0xD5;
    renderer.DrawSortedPolygons();
    // Only the low six bits survive: 0xD5 & 0x3F = 0x15.
    EXPECT_EQ(target.context.FaceClip(), 0x15u);
}

} // namespace
