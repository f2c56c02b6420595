// The demo's 3D data.
#include "tools/demo/demo_scene.h"

#include "tools/writers/db_writer.h"
#include "tools/writers/tga_writer.h"

#include <array>
#include <numbers>

namespace tools {

namespace {

// The cube's corners and its faces as quads of corner numbers, wound so that
// (b - a) x (c - a) points out of the cube.
constexpr float kCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// As a check of the winding, the first face is a=(-1,-1,-1), b=corner 3, c=corner 2. Then
// (b-a)x(c-a) = (0,2,0)x(2,2,0) = (0,0,-4), pointing out through z=-1.
constexpr std::uint16_t kQuads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                        {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};

// The eight positions are shared, but every triangle corner carries its own UV. A single vertex
// can therefore sit at different texture coordinates on its three faces.
DbMeshRecord CubeMesh() {
    DbMeshRecord mesh;
    mesh.version = 8;
    mesh.name = "cube";
    mesh.box.axes[0] = {1, 0, 0};
    mesh.box.axes[1] = {0, 1, 0};
    mesh.box.axes[2] = {0, 0, 1};
    mesh.box.halfLengths[0] = mesh.box.halfLengths[1] = mesh.box.halfLengths[2] = 1.0f;
    mesh.materialNames = {"cube"};
    for (const auto& corner : kCorners)
        mesh.positions.emplace_back(corner[0], corner[1], corner[2]);
    // Each quad maps onto the whole unit square, so every face shows the full texture.
    const DbUV quadUVs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& quad : kQuads) {
        // Two faces a quad: corners 0, 1, 2 and 0, 2, 3.
        for (const std::array<int, 3>& face : {std::array{0, 1, 2}, std::array{0, 2, 3}}) {
            for (int corner : face) {
                mesh.cornerVertices.push_back(quad[corner]);
                mesh.texCoords.push_back(quadUVs[corner]);
            }
            const CVector3& a = mesh.positions[quad[face[0]]];
            const CVector3& b = mesh.positions[quad[face[1]]];
            const CVector3& c = mesh.positions[quad[face[2]]];
            // The face's corner order fixes the normal's sign, so the two triangles of a quad keep
            // that quad's outward winding.
            CVector3 normal = Cross(b.Sub(a), c.Sub(a));
            normal.Normalize();
            // The plane distance is the normal dotted with a corner. For the z=-1 face,
            // (0,0,-1)·(-1,-1,-1) = 1.
            mesh.facePlanes.push_back({normal.x, normal.y, normal.z, Dot(normal, a)});
            // Every face uses slot 0, the one entry in materialNames.
            mesh.faceSlots.push_back(0);
        }
    }
    // These come to 8 vertices, 12 faces and 36 corners. slotFaceCounts then records all 12 faces
    // under slot 0.
    mesh.vertexCount = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.faceCount = static_cast<std::uint32_t>(mesh.facePlanes.size());
    mesh.cornerCount = static_cast<std::uint32_t>(mesh.cornerVertices.size());
    mesh.slotFaceCounts = {static_cast<std::uint16_t>(mesh.faceCount)};
    return mesh;
}

} // namespace

std::vector<std::uint8_t> DemoCubeScene() {
    DbFileWriter writer(11);
    writer.AddMesh("cube", CubeMesh());

    DbNodeRecord node;
    node.version = 7;
    node.name = "cube";
    node.typeName = "mesh";
    node.meshName = "cube";
    writer.AddNode("cube", node);

    DbMaterialRecord material;
    material.version = 4;
    material.name = "cube";
    material.textureName = "cube.tga";
    material.colourB = 0xFFFFFFFF;
    material.flags = 0x1;
    writer.AddMaterial("cube", material);

    DbTrackRecord track;
    track.version = 11;
    track.name = "cube";
    track.frameCount = 60;
    const CVector3 up(0, 1, 0);
    // The keys at frames 0, 20, 40 and 60 give angles 0, 2π/3, 4π/3 and 2π, so the last key
    // completes one turn about y.
    for (std::uint32_t frame : {0u, 20u, 40u, 60u})
        track.rotations.push_back(
            {frame, CQuaternion(up, std::numbers::pi_v<float> * 2.0f * float(frame) / 60.0f)});
    writer.AddTrack("cube", track);

    DbCameraRecord camera;
    camera.name = "Camera01";
    // The camera sits at z=-5, outside the cube's extent of 1, and the near distance of 1.5 is
    // short of the cube's nearest face at z=-1.
    camera.position = {0, 0, -5};
    camera.fov = 0.9f;
    camera.nearDistance = 1.5f;
    camera.farDistance = 1000.0f;
    writer.AddCamera("Camera01", camera);
    return writer.Bytes();
}

std::vector<std::uint8_t> DemoCubeTexture() {
    TgaImageSpec spec;
    spec.m_Width = spec.m_Height = 64;
    spec.m_BitsPerPixel = 24;
    // Rows are produced from y=0 downward, matching the top-down flag.
    spec.m_TopDown = true;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The checker cells are 8 × 8 pixels, giving 8 cells a side. A cell is light when its
            // column and row indices sum to an even number, e.g. x=9, y=3 gives 1+0, which is
            // dark.
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            // Three bytes go in per pixel, matching the 24 bits per pixel of the spec.
            pixels.insert(pixels.end(), {std::uint8_t(light ? 0x40 : 0x20), std::uint8_t(light ? 0xC0 : 0x60),
                                         std::uint8_t(light ? 0xF0 : 0x90)});
        }
    return TgaEncode(spec, pixels);
}

} // namespace tools
