// The face walk of the draw routines and the cutting of faces at the near and far planes, with
// the rasteriser's set-up slot replaced by a recorder of the polygons it is given.
#include "render3d/mesh_renderer.h"

#include "tests/support/draw_fixture.h"
#include "render3d/material_binder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

namespace {

// Prepare writes this into the u, v, r, g, b and a slots of every buffer vertex before a draw, so
// a slot still holding it was not written by the routine under test; x, y and w are not filled.
constexpr float kSentinel = -7.0f; // what a slot that the walk must not write holds
// PlaceFace codes a corner near when its z is below 2 and far when above 100, so a z of exactly 2
// counts as inside, as the second clip case requires.
constexpr float kNear = 2.0f, kFar = 100.0f;

// One face (corners 0, 1, 2) in camera space, with texture coordinates, colours and alphas that
// differ per corner, drawn by a renderer whose arrays the test fills as the vertex stage would.
class FaceWalk : public ::testing::Test {
protected:
    PortableContext target;
    CMaterialBinder binder;
    CMeshRenderer renderer;
    CCamera camera;
    CRenderMesh mesh;
    CMaterial glass;
    // Every corner has its own pair in both channels, and coords1 holds no zero, which the format
    // test relies on to see the second channel written.
    std::vector<CRenderMesh::TexCoord> coords0{{0.0f, 0.25f}, {1.0f, 0.5f}, {0.5f, 1.0f}};
    std::vector<CRenderMesh::TexCoord> coords1{{3.0f, 4.0f}, {5.0f, 6.0f}, {7.0f, 8.0f}};
    // Read through m_AttributeIndices rather than by corner, so corner 0 takes colours[2] and
    // alphas[2].
    std::uint32_t colours[3] = {0xFF102030, 0x80FF0003, 0x00406080};
    std::uint32_t alphas[3] = {0x11000000, 0x22000000, 0xFF000000};

    void SetUp() override {
        camera.SetViewport(CPixelRect(0, 0, 63, 47));
        camera.SetCenter(32.0f, 24.0f);
        camera.SetNear(kNear);
        camera.SetFar(kFar);
        binder.SetUnlit();
        renderer.m_Rasterizer = &target.context;
        renderer.m_Binder = &binder;
        glass.m_Colour = Color4{1.0f, 1.0f, 1.0f, 0.5f};
        mesh.m_VertexCount = 3;
        mesh.m_FaceCount = 1;
        mesh.m_SlotCount = 1;
        mesh.m_SlotFaceCounts = {1};
        mesh.m_CornerIndices = {0, 1, 2};
        // Permuted so that a walk reading colours by corner number instead of through these
        // indices fails the corner checks.
        mesh.m_AttributeIndices = {2, 0, 1};
        mesh.m_TexCoords = coords0;
        // From here the rasteriser's set-up slot records each polygon into Recorded() instead of
        // drawing it.
        target.InstallRecorder();
    }

    // The corners at these depths, spread around the view's centre; codes and projections as the
    // vertex stage gives them. p_Extra is or-ed into the face code.
    void PlaceFace(float p_Z0, float p_Z1, float p_Z2, std::uint8_t p_Extra = 0) {
        const CVector3 points[3] = {{-3.0f, -2.0f, p_Z0}, {5.0f, -1.0f, p_Z1}, {1.0f, 4.0f, p_Z2}};
        std::uint8_t face = p_Extra;
        for (int i = 0; i < 3; ++i) {
            const CVector3& p = points[i];
            renderer.m_Positions[i] = Float4{p.x, p.y, p.z, 0.0f};
            // For example, z 1 gives CLIP_NEAR, z 200 gives CLIP_FAR and z 8 gives 0.
            std::uint8_t code = p.z < kNear ? CLIP_NEAR : p.z > kFar ? CLIP_FAR : 0;
            // Each vertex is marked used; the face code gets only its corners' plane bits plus
            // p_Extra.
            renderer.m_VertexCodes[i] = code | kVertexUsed;
            face |= code;
            // Near corners are not projected; the clip tables name a corner as a Corner step only
            // when it was projected, so a stale projection is never expected.
            if (!(code & CLIP_NEAR)) CMeshRenderer::ProjectVertex(camera, renderer.m_Projected[i], p);
        }
        renderer.m_FaceFlags[0] = face;
    }

    // Per draw, as the draw sequence sets them.
    void Prepare(CMaterial* p_Material) {
        // One material for the face's single sub-mesh, followed by a null entry.
        renderer.m_MaterialList = {p_Material, nullptr};
        renderer.m_TexCoords0 = mesh.m_TexCoords.data();
        renderer.m_TexCoords1 = coords1.data();
        renderer.m_ColourWords = colours;
        renderer.m_AlphaWords = alphas;
        // Re-filled before every draw, so two routines compared byte for byte see the same
        // untouched slots.
        for (RasterVertex& vertex : g_RasterVertices)
            vertex.u = vertex.v = vertex.r = vertex.g = vertex.b = vertex.a = kSentinel;
    }

    // Runs any face routine through a member pointer and returns a copy of what it recorded, so
    // two draws can be compared after both have run.
    std::vector<RecordedPolygon> Draw(void (CMeshRenderer::*p_Routine)(CCamera&, const CRenderMesh&),
                                      CMaterial* p_Material = nullptr) {
        Prepare(p_Material);
        Recorded().clear();
        (renderer.*p_Routine)(camera, mesh);
        return Recorded();
    }
};

// What the walk must write for one vertex of a clipped polygon: a corner of the face, or the
// point where the edge from corner a towards corner b meets a plane, interpolated from a.
struct Expected {
    enum Kind { Corner, Near, Far } kind;
    int a, b = 0;
};

struct Attributes {
    float x, y, w, u0, v0, u1, v1;
    Color4 colour, alpha;
};

class Clipping : public FaceWalk {
protected:
    // The attributes of corner k, or of the plane point of the step, by the stated arithmetic.
    Attributes Of(const Expected& p_Step, const std::uint32_t* p_Words, const std::uint32_t* p_Alphas) const {
        // Looks the word up through the mesh's attribute index for the corner, as the walk must,
        // then converts it to floats.
        const auto colour = [&](const std::uint32_t* p_Table, int p_Corner) {
            return CMeshRenderer::ColorToFloats(p_Table[mesh.m_AttributeIndices[p_Corner]]);
        };
        const int a = p_Step.a;
        if (p_Step.kind == Expected::Corner) {
            const ProjectedVertex& p = renderer.m_Projected[a];
            return {p.x,
                    p.y,
                    p.w,
                    coords0[a].u,
                    coords0[a].v,
                    coords1[a].u,
                    coords1[a].v,
                    colour(p_Words, a),
                    colour(p_Alphas, a)};
        }
        const int b = p_Step.b;
        const float plane = p_Step.kind == Expected::Near ? kNear : kFar;
        const Float4& pa = renderer.m_Positions[a];
        const Float4& pb = renderer.m_Positions[b];
        // The fraction of the way from a to b where z reaches the plane: for edge 2 to 0 of N I I,
        // (2 - 8) / (1 - 8) = 6/7; for edge 0 to 1, (2 - 1) / (4 - 1) = 1/3.
        const float t = (plane - pa.z) / (pb.z - pa.z);
        const auto lerp = [t](float p_A, float p_B) { return p_A + t * (p_B - p_A); };
        // A plane point lies at exactly the plane's depth, so w is 1/2 at the near plane and 1/100
        // at the far one, not an interpolation of the corners' w.
        const float w = 1.0f / plane;
        const auto mix = [&](Color4 p_A, Color4 p_B) {
            return Color4{lerp(p_A.r, p_B.r), lerp(p_A.g, p_B.g), lerp(p_A.b, p_B.b), lerp(p_A.a, p_B.a)};
        };
        // Projects the interpolated camera-space x and y with that w about the centre; the tests
        // compare with exact equality, so the walk must reach the same floats by the same steps.
        return {lerp(pa.x, pb.x) * camera.FocalX() * w + camera.CenterX(),
                lerp(pa.y, pb.y) * camera.FocalY() * w + camera.CenterY(),
                w,
                lerp(coords0[a].u, coords0[b].u),
                lerp(coords0[a].v, coords0[b].v),
                lerp(coords1[a].u, coords1[b].u),
                lerp(coords1[a].v, coords1[b].v),
                mix(colour(p_Words, a), colour(p_Words, b)),
                mix(colour(p_Alphas, a), colour(p_Alphas, b))};
    }
};

struct ClipCase {
    const char* what;
    float z0, z1, z2;
    std::vector<Expected> opaque;      // edges 2 to 0, 0 to 1, 1 to 2, from the edge's first corner
    std::vector<Expected> translucent; // cut at one plane, from the edge's inside corner
};

const ClipCase kClipCases[] = {
    {"N I I",
     1.0f,
     4.0f,
     8.0f,
     {{Expected::Near, 2, 0}, {Expected::Near, 0, 1}, {Expected::Corner, 1}, {Expected::Corner, 2}},
     {{Expected::Near, 2, 0}, {Expected::Near, 1, 0}, {Expected::Corner, 1}, {Expected::Corner, 2}}},
    {"a corner at the near distance is inside",
     2.0f,
     1.0f,
     4.0f,
     {{Expected::Corner, 0}, {Expected::Near, 0, 1}, {Expected::Near, 1, 2}, {Expected::Corner, 2}},
     {{Expected::Corner, 0}, {Expected::Near, 0, 1}, {Expected::Near, 2, 1}, {Expected::Corner, 2}}},
    {"N N F",
     1.0f,
     1.5f,
     200.0f,
     {{Expected::Far, 2, 0}, {Expected::Near, 2, 0}, {Expected::Near, 1, 2}, {Expected::Far, 1, 2}},
     {{Expected::Near, 2, 0}, {Expected::Near, 2, 1}, {Expected::Corner, 2}}},
    {"N F I",
     1.0f,
     200.0f,
     10.0f,
     {{Expected::Near, 2, 0},
      {Expected::Near, 0, 1},
      {Expected::Far, 0, 1},
      {Expected::Far, 1, 2},
      {Expected::Corner, 2}},
     // Cut at the near plane only: the far corner keeps its own projection.
     {{Expected::Near, 2, 0}, {Expected::Near, 1, 0}, {Expected::Corner, 1}, {Expected::Corner, 2}}},
    {"I I F",
     4.0f,
     8.0f,
     150.0f,
     {{Expected::Far, 2, 0}, {Expected::Corner, 0}, {Expected::Corner, 1}, {Expected::Far, 1, 2}},
     {{Expected::Far, 0, 2}, {Expected::Corner, 0}, {Expected::Corner, 1}, {Expected::Far, 1, 2}}},
};

TEST_F(Clipping, OpaqueFacesAreCutAtBothPlanesInWalkOrder) {
    for (const ClipCase& c : kClipCases) {
        // CLIP_LEFT is or-ed in, but the expectations ignore it: the walk must cut only at the
        // near and far planes, whatever side bits the face has.
        PlaceFace(c.z0, c.z1, c.z2, CLIP_LEFT);
        // DrawFacesCT1 writes the position, first-channel coordinates and colour; its alpha slot
        // must keep the sentinel.
        const std::vector<RecordedPolygon> drawn = Draw(&CMeshRenderer::DrawFacesCT1);
        ASSERT_EQ(drawn.size(), 1u) << c.what;
        const std::vector<RasterVertex>& vertices = drawn[0].vertices;
        ASSERT_EQ(vertices.size(), c.opaque.size()) << c.what;
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const Attributes e = Of(c.opaque[i], colours, alphas);
            const RasterVertex& v = vertices[i];
            const std::string at = std::string(c.what) + ", vertex " + std::to_string(i);
            EXPECT_EQ(v.x, e.x) << at;
            EXPECT_EQ(v.y, e.y) << at;
            EXPECT_EQ(v.w, e.w) << at;
            EXPECT_EQ(v.u, e.u0) << at;
            EXPECT_EQ(v.v, e.v0) << at;
            EXPECT_EQ(v.r, e.colour.r) << at;
            EXPECT_EQ(v.g, e.colour.g) << at;
            EXPECT_EQ(v.b, e.colour.b) << at;
            EXPECT_EQ(v.a, kSentinel) << at;
        }
    }
}

TEST_F(Clipping, PlainAlphaAndSecondChannelMembersDrawWhatTheirCounterpartsDraw) {
    using Routine = void (CMeshRenderer::*)(CCamera&, const CRenderMesh&);
    const struct {
        Routine member, counterpart;
    } pairs[] = {{&CMeshRenderer::DrawFacesA, &CMeshRenderer::DrawFaces},
                 {&CMeshRenderer::DrawFacesT2, &CMeshRenderer::DrawFacesT1},
                 {&CMeshRenderer::DrawFacesAT2, &CMeshRenderer::DrawFacesT1},
                 {&CMeshRenderer::DrawFacesCA, &CMeshRenderer::DrawFacesC},
                 {&CMeshRenderer::DrawFacesCAT2, &CMeshRenderer::DrawFacesCT1}};
    // One face that needs no cut and one cut at both planes, so each pair must agree on clipped
    // output as well.
    const float depths[][3] = {{4.0f, 8.0f, 6.0f}, {1.0f, 200.0f, 10.0f}};
    for (const auto& z : depths) {
        PlaceFace(z[0], z[1], z[2]);
        for (const auto& pair : pairs) {
            const std::vector<RecordedPolygon> a = Draw(pair.member);
            const std::vector<RecordedPolygon> b = Draw(pair.counterpart);
            ASSERT_EQ(a.size(), 1u);
            ASSERT_EQ(b.size(), 1u);
            ASSERT_EQ(a[0].vertices.size(), b[0].vertices.size());
            // A byte comparison also covers the sentinel slots, so the alpha and second-channel
            // members must leave untouched exactly the slots that their counterparts leave
            // untouched.
            EXPECT_EQ(std::memcmp(a[0].vertices.data(), b[0].vertices.data(),
                                  a[0].vertices.size() * sizeof(RasterVertex)),
                      0);
        }
    }
    // The plain member writes positions only, clipped or not: the other slots keep the buffer's.
    for (const auto& z : depths) {
        // Plain DrawFaces must leave every attribute slot at the sentinel, both for the uncut face
        // and for the face cut at both planes.
        PlaceFace(z[0], z[1], z[2]);
        const std::vector<RecordedPolygon> drawn = Draw(&CMeshRenderer::DrawFaces);
        ASSERT_EQ(drawn.size(), 1u);
        for (const RasterVertex& v : drawn[0].vertices) {
            EXPECT_EQ(v.u, kSentinel);
            EXPECT_EQ(v.v, kSentinel);
            EXPECT_EQ(v.r, kSentinel);
            EXPECT_EQ(v.b, kSentinel);
            EXPECT_EQ(v.a, kSentinel);
        }
    }
}

TEST_F(Clipping, TranslucentFacesAreCutAtOnePlaneIntoDeferredPolygons) {
    for (const ClipCase& c : kClipCases) {
        PlaceFace(c.z0, c.z1, c.z2, CLIP_TOP);
        renderer.m_DeferredPolygons.clear();
        // Two vertices standing for an earlier face: the new polygon must be appended after them
        // and record firstVertex 2.
        renderer.m_ClipVertices.assign(2, ClipVertex{}); // an earlier face's
        // The bind value must come through as the polygon's tag.
        renderer.m_BindValue = 0x5EED;
        // A translucent face never reaches the set-up slot; it is only deferred.
        EXPECT_TRUE(Draw(&CMeshRenderer::DrawFacesCAT2, &glass).empty()) << c.what;
        ASSERT_EQ(renderer.m_DeferredPolygons.size(), 1u) << c.what;
        const DeferredPolygon& polygon = renderer.m_DeferredPolygons[0];
        EXPECT_EQ(polygon.clipCode, renderer.m_FaceFlags[0]) << c.what;
        // 0xF is the format that the member table below gives DrawFacesCAT2: colour, alpha and
        // both channels.
        EXPECT_EQ(polygon.vertexFormat, 0xFu) << c.what;
        EXPECT_EQ(polygon.firstVertex, 2u) << c.what;
        EXPECT_EQ(polygon.material, &glass) << c.what;
        EXPECT_EQ(polygon.tag, 0x5EEDu) << c.what;
        ASSERT_EQ(polygon.vertexCount, c.translucent.size()) << c.what;
        ASSERT_EQ(renderer.m_ClipVertices.size(), 2 + c.translucent.size()) << c.what;
        float sum = 0.0f;
        for (std::size_t i = 0; i < c.translucent.size(); ++i) {
            const Expected& step = c.translucent[i];
            const Attributes e = Of(step, colours, alphas);
            const ClipVertex& v = renderer.m_ClipVertices[2 + i];
            const std::string at = std::string(c.what) + ", vertex " + std::to_string(i);
            EXPECT_EQ(v.x, e.x) << at;
            EXPECT_EQ(v.y, e.y) << at;
            EXPECT_EQ(v.w, e.w) << at;
            // A corner keeps its projection's depth; a plane point's depth comes from its w, so on
            // the near plane w = 1/2 gives DepthScale - DepthScale = 0, and on the far plane w =
            // 1/100 gives 0.98 DepthScale.
            const float depth = step.kind == Expected::Corner
                                    ? renderer.m_Projected[step.a].depth
                                    : camera.DepthScale() - e.w * (kNear * camera.DepthScale());
            EXPECT_EQ(v.z, depth) << at;
            EXPECT_EQ(v.u0, e.u0) << at;
            EXPECT_EQ(v.v0, e.v0) << at;
            EXPECT_EQ(v.u1, e.u1) << at;
            EXPECT_EQ(v.v1, e.v1) << at;
            EXPECT_EQ(v.colour, ColourWord(e.colour)) << at;
            EXPECT_EQ(v.alpha, ColourWord(e.alpha)) << at;
            if (step.kind == Expected::Corner) {
                // A corner's word must come back unchanged, read through the attribute index.
                EXPECT_EQ(v.colour, colours[mesh.m_AttributeIndices[step.a]]) << at;
            }
            // The key is the mean of the vertices' w, summed in vertex order; for cut faces the
            // sum is divided by the count, unlike the uncut case below.
            sum += v.w;
        }
        EXPECT_EQ(polygon.key, sum / static_cast<float>(polygon.vertexCount)) << c.what;
    }
    // The far corner of a face cut at the near plane keeps a depth beyond 1.
    PlaceFace(1.0f, 200.0f, 10.0f);
    // Cleared so that index 2 is this face's third vertex, corner 1, the one at z 200, which is
    // not cut because only the near plane is used.
    renderer.m_ClipVertices.clear();
    Draw(&CMeshRenderer::DrawFaces, &glass);
    EXPECT_GT(renderer.m_ClipVertices.at(2).z, 1.0f);
}

TEST_F(FaceWalk, RecordsOfTranslucentFacesKeepTheDefaultsOfWhatTheyDoNotCarry) {
    const struct {
        void (CMeshRenderer::*routine)(CCamera&, const CRenderMesh&);
        // The bits follow the table: 0x1 colour, 0x2 alpha, 0x4 first channel; the T2 members add
        // 0x8 to 0x4.
        std::uint32_t format;
    } members[] = {{&CMeshRenderer::DrawFaces, 0x0},    {&CMeshRenderer::DrawFacesC, 0x1},
                   {&CMeshRenderer::DrawFacesA, 0x2},   {&CMeshRenderer::DrawFacesCA, 0x3},
                   {&CMeshRenderer::DrawFacesT1, 0x4},  {&CMeshRenderer::DrawFacesCT1, 0x5},
                   {&CMeshRenderer::DrawFacesAT1, 0x6}, {&CMeshRenderer::DrawFacesCAT1, 0x7},
                   {&CMeshRenderer::DrawFacesT2, 0xC},  {&CMeshRenderer::DrawFacesCT2, 0xD},
                   {&CMeshRenderer::DrawFacesAT2, 0xE}, {&CMeshRenderer::DrawFacesCAT2, 0xF}};
    for (const float nearZ : {10.0f, 1.0f}) { // unclipped, then cut at the near plane
        PlaceFace(nearZ, 4.0f, 8.0f);
        for (const auto& m : members) {
            renderer.m_DeferredPolygons.clear();
            renderer.m_ClipVertices.clear();
            Draw(m.routine, &glass);
            ASSERT_EQ(renderer.m_DeferredPolygons.size(), 1u);
            EXPECT_EQ(renderer.m_DeferredPolygons[0].vertexFormat, m.format);
            for (std::size_t i = 0; i < renderer.m_ClipVertices.size(); ++i) {
                const ClipVertex& v = renderer.m_ClipVertices[i];
                const std::string at = "format " + std::to_string(m.format) + ", vertex " + std::to_string(i);
                // Slots that the format does not carry keep the record's defaults: a white colour
                // word, zero alpha and zero coordinates.
                if (!(m.format & POLY_COLOR)) {
                    EXPECT_EQ(v.colour, 0xFFFFFFFFu) << at;
                }
                if (!(m.format & POLY_ALPHA)) {
                    EXPECT_EQ(v.alpha, 0u) << at;
                }
                if (!(m.format & POLY_UV0)) {
                    EXPECT_EQ(v.u0 + v.v0, 0.0f) << at;
                }
                if (!(m.format & POLY_UV1)) {
                    EXPECT_EQ(v.u1 + v.v1, 0.0f) << at;
                }
                // coords1 holds no zeros, and cut points lie between its values, so a zero here
                // means the second channel was not written.
                if (m.format & POLY_UV1) {
                    EXPECT_NE(v.u1, 0.0f) << at;
                }
            }
        }
    }
}

TEST_F(FaceWalk, UnclippedTranslucentKeyIsTheSumTimesTheFloatNearestAThird) {
    // The projected w values are overwritten below, so only 0.1, 0.2 and 0.3 feed the key.
    PlaceFace(10.0f, 5.0f, 10.0f / 3.0f);
    const float w[3] = {0.1f, 0.2f, 0.3f};
    for (int i = 0; i < 3; ++i)
        renderer.m_Projected[i].w = w[i];
    Draw(&CMeshRenderer::DrawFacesCT1, &glass);
    ASSERT_EQ(renderer.m_DeferredPolygons.size(), 1u);
    const DeferredPolygon& polygon = renderer.m_DeferredPolygons[0];
    // Summed in the walk's order, since the comparison is exact.
    const float sum = (w[0] + w[1]) + w[2];
    EXPECT_EQ(polygon.key, sum * std::bit_cast<float>(0x3EAAAAABu));
    // For this sum, multiplying by the rounded third and dividing by three differ, so the check
    // tells the two methods apart.
    EXPECT_NE(polygon.key, sum / 3.0f);
    EXPECT_EQ(polygon.vertexCount, 3u);
    EXPECT_EQ(polygon.firstVertex, 0u);
    ASSERT_EQ(renderer.m_ClipVertices.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(renderer.m_ClipVertices[i].colour, colours[mesh.m_AttributeIndices[i]]);
        EXPECT_EQ(renderer.m_ClipVertices[i].u0, coords0[i].u);
        EXPECT_EQ(renderer.m_ClipVertices[i].z, renderer.m_Projected[i].depth);
    }
}

// Four faces in three sub-meshes: an opaque one with a rejected face and a face with side bits
// only, a translucent one, and an empty one whose material is textured.
TEST_F(FaceWalk, SubMeshesBindInOrderAndEveryFaceMovesTheCursors) {
    const CVector3 points[4] = {{-3, -2, 10}, {5, -1, 10}, {1, 4, 10}, {40, 0, 10}};
    for (int i = 0; i < 4; ++i) {
        renderer.m_Positions[i] = Float4{points[i].x, points[i].y, points[i].z, 0.0f};
        renderer.m_VertexCodes[i] = kVertexUsed;
        CMeshRenderer::ProjectVertex(camera, renderer.m_Projected[i], points[i]);
    }
    mesh.m_VertexCount = 4;
    mesh.m_FaceCount = 4;
    mesh.m_SlotCount = 3;
    // Sub-mesh 0 holds faces 0 and 1, sub-mesh 1 holds faces 2 and 3, and sub-mesh 2 holds none,
    // yet its material is still bound and released.
    mesh.m_SlotFaceCounts = {2, 2, 0};
    mesh.m_CornerIndices = {0, 1, 2, 2, 1, 0, 1, 3, 2, 0, 1, 2};
    mesh.m_TexCoords.assign(12, CRenderMesh::TexCoord{0.5f, 0.5f});
    // Coordinates run per face corner, twelve in all; entry 3 is face 1's first corner, checked as
    // the first recorded vertex's u.
    mesh.m_TexCoords[3] = {0.125f, 0.75f};
    // Face 1 has side bits but no plane bits, so it is drawn without a cut; faces 0 and 3 are
    // rejected and skipped.
    const std::uint8_t faceCodes[4] = {CLIP_REJECT, CLIP_RIGHT | CLIP_TOP | kVertexUsed, 0, CLIP_REJECT};
    std::memcpy(renderer.m_FaceFlags, faceCodes, 4);

    PortableContext spare;
    std::vector<std::uint8_t> palette(17920);
    CTexture texture;
    texture.m_Image.Create(8, 8, Format(PIXFMT_PALETTE8));
    UsePaletteBlock(texture.m_Image.m_Palette, palette);
    CMaterial painted;
    painted.m_Colour = Color4{1, 1, 1, 1};
    painted.m_Texture = &texture;
    // A texture left bound by an earlier bind: the empty sub-mesh's Unbind must take it away.
    target.context.SetTexture(&texture.m_Image);
    target.InstallRecorder();

    CMaterial red;
    red.m_Colour = Color4{1, 0, 0, 1};
    Prepare(&red);
    // Red for sub-mesh 0, glass for the translucent sub-mesh 1 and painted for the empty sub-mesh
    // 2.
    renderer.m_MaterialList = {&red, &glass, &painted, nullptr};
    renderer.DrawFacesT1(camera, mesh);

    // Face 0 rejected; face 1 drawn unclipped with its own coordinates, in red.
    ASSERT_EQ(Recorded().size(), 1u);
    const RecordedPolygon& drawn = Recorded()[0];
    ASSERT_EQ(drawn.vertices.size(), 3u);
    EXPECT_EQ(drawn.flatColor, 0xF800u);
    // Face 1 lists corners 2, 1, 0, so the recorded order runs from corner 2 to corner 0.
    EXPECT_EQ(drawn.vertices[0].x, renderer.m_Projected[2].x);
    EXPECT_EQ(drawn.vertices[0].u, 0.125f);
    EXPECT_EQ(drawn.vertices[2].w, renderer.m_Projected[0].w);
    // Face 2 kept for the sorted pass, face 3 rejected.
    ASSERT_EQ(renderer.m_DeferredPolygons.size(), 1u);
    // Face 2 uses corners 1, 3, 2, so the deferred face's second clip vertex is corner 3's
    // projection.
    EXPECT_EQ(renderer.m_ClipVertices.at(1).x, renderer.m_Projected[3].x);
    // The translucent sub-mesh left the selection alone; the empty one bound and released.
    EXPECT_EQ(texture.m_Image.m_Flags & CBitmap::LockBits, 0u);
    EXPECT_EQ(target.context.CapsMask() & (RASTER_TEXTURE | RASTER_TEXEL8), 0u);
    // The cursors stop past the last face.
    EXPECT_EQ(renderer.m_IndexCursor, mesh.m_CornerIndices.data() + 12);
    EXPECT_EQ(renderer.m_FaceCodeCursor, renderer.m_FaceFlags + 4);
    EXPECT_EQ(renderer.m_TexCoords0, mesh.m_TexCoords.data() + 12);
}

TEST_F(FaceWalk, DrawDispatchesByTheFlagsAndClearsTheBindValue) {
    PlaceFace(4.0f, 8.0f, 6.0f);
    CMaterial white;
    white.m_Colour = Color4{1, 1, 1, 1};
    const struct {
        std::uint32_t flags;
        bool uv, colour;
    } cases[] = {{0x1, true, false},    {0x100001, true, false},
                 {0x2, false, false},   {0x20002, false, false},
                 {0x201, false, false}, {0x401, false, false},
                 {0x801, false, false}, {0x20000, false, true},
                 {0x60003, true, true}, {RENDER_TRANSFORM | RENDER_INSIDE | 0x40001, true, false}};
    // Each case states whether the routine that Draw picks for the flags writes coordinates and
    // colour: 0x1 writes coordinates only, 0x20000 colour only and 0x60003 both.
    for (const auto& c : cases) {
        Prepare(&white);
        Recorded().clear();
        renderer.m_BindValue = 77;
        renderer.Draw(camera, mesh, c.flags);
        EXPECT_EQ(renderer.m_BindValue, 0u);
        ASSERT_EQ(Recorded().size(), 1u) << std::hex << c.flags;
        const RasterVertex& v = Recorded()[0].vertices[1];
        EXPECT_EQ(v.u != kSentinel, c.uv) << std::hex << c.flags;
        EXPECT_EQ(v.r != kSentinel, c.colour) << std::hex << c.flags;
    }
}

TEST_F(FaceWalk, MissingMaterialsBindWhiteAndMissingArraysDrawNothing) {
    PlaceFace(4.0f, 8.0f, 6.0f);
    Prepare(nullptr);
    // With no entry for the sub-mesh, the face still draws, bound as white.
    renderer.m_MaterialList.clear(); // shorter than the sub-meshes
    renderer.DrawFaces(camera, mesh);
    ASSERT_EQ(Recorded().size(), 1u);
    EXPECT_EQ(Recorded()[0].flatColor, 0xFFFFu);

    Prepare(nullptr);
    Recorded().clear();
    // The missing inputs accumulate: DrawFacesC runs without colour words, DrawFacesA also without
    // attribute indices and DrawFacesT1 also without coordinates, and none of them may record a
    // polygon.
    renderer.m_ColourWords = nullptr;
    renderer.DrawFacesC(camera, mesh);
    mesh.m_AttributeIndices.clear();
    renderer.DrawFacesA(camera, mesh);
    renderer.m_TexCoords0 = nullptr;
    renderer.DrawFacesT1(camera, mesh);
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(FaceWalk, FlushDrawsFromThreeGatheredVertices) {
    RasterVertexBuffer_Reset();
    CRasterizer::PushPosition(RasterPosition{1, 2, 0.5f, 0.25f});
    CRasterizer::PushPosition(RasterPosition{3, 4, 0.5f, 0.25f});
    // Two gathered vertices are too few: nothing is drawn, and both stay for the next push.
    CRasterizer::FlushPolygon();
    EXPECT_TRUE(Recorded().empty());
    EXPECT_EQ(RasterVertexBuffer_Count(), 2);
    CRasterizer::PushPosition(RasterPosition{5, 6, 0.5f, 0.125f});
    CRasterizer::FlushPolygon();
    ASSERT_EQ(Recorded().size(), 1u);
    EXPECT_EQ(Recorded()[0].vertices[2].x, 5.0f);
    EXPECT_EQ(Recorded()[0].vertices[2].w, 0.125f);
    // Flushing does not empty the buffer; the three vertices remain.
    EXPECT_EQ(RasterVertexBuffer_Count(), 3);
}

} // namespace
