// The unicorn race's demo data.
#include "tools/demo/licorne_scene.h"

#include "game/puzzles/licorne.h"
#include "media/scene/dbfile.h"
#include "tools/writers/db_writer.h"
#include "tools/writers/tga_writer.h"
#include "tools/writers/zbf_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tools {

namespace {

// Fitted to the screen table: the camera's tilt below the horizon, its height above the board, the
// grid's first column and row and its spacings, the focal length at 800 pixels.
constexpr float Tilt = 0.78482f;
// The board is the plane y = 0 and up is -y. The camera sits at y = -Height, and pillars rise from
// 0 to -height.
constexpr float Height = 161.898f;
// Node (c, r) lies at x = FirstX + c ColumnStep and z = FirstZ - r RowStep. Columns 0 to 10 span x
// from -39.98 to about 37.54, and rows 0 to 6 span z from 192.641 to 132.641.
constexpr float FirstX = -39.980f, ColumnStep = 7.75158f;
constexpr float FirstZ = 192.641f, RowStep = 10.0f;
// Focal length in pixels for an 800-wide picture. PixelRay scales it with the width, and
// LicorneCameraFov derives the angle from it.
constexpr float Focal800 = 1971.09f;

// The paths painted on the board are the race's links.
bool Opens(int p_Column, int p_Row, char p_Direction) {
    // Out-of-range nodes answer false, which lets Ground probe the neighbours c0 + 1 and r0 + 1 at
    // the board's edges. LinkTable[row][column] is a string of direction letters, and a link
    // exists if the letter appears in it.
    if (p_Column < 0 || p_Column > 10 || p_Row < 0 || p_Row > 6) return false;
    for (const char* c = licorne::LinkTable[p_Row][p_Column]; *c != '\0'; ++c)
        if (*c == p_Direction) return true;
    return false;
}

// Stone pillars at cell centres, where no path runs: (column, row) of the cell's top-left node.
struct Pillar {
    float column, row; // centre, in grid units
    float half;        // half side, in grid units
    float height;      // world units above the board
};
// Half-integer centres put each pillar inside a cell, between four nodes. A half of 0.22 keeps it
// clear of the paths, which lie within 0.1 of the grid lines.
constexpr Pillar Pillars[] = {
    {3.5f, 2.5f, 0.22f, 9.0f}, {6.5f, 4.5f, 0.22f, 9.0f}, {8.5f, 1.5f, 0.22f, 9.0f}};

// Held as r, g, b but written to the TGA pixels as b, g, r.
struct Rgb {
    std::uint8_t r, g, b;
};

// The ray through a pixel centre of a W-wide picture, in world axes (camera z = 1).
CVector3 PixelRay(int p_X, int p_Y, int p_Width, int p_Height) {
    // A width of 1024 gives a focal length of about 2523. dx and dy are the pixel's offsets from
    // the centre in focal units, and the ray (dx, dy, 1) is turned about x by Tilt, so the centre
    // ray is (0, sin Tilt, cos Tilt), pointing down towards +y. The ray is not normalised: its
    // camera z stays 1, so a distance t along it is the hit's depth on the camera axis.
    const float focal = Focal800 * static_cast<float>(p_Width) / 800.0f;
    const float dx = (static_cast<float>(p_X) + 0.5f - static_cast<float>(p_Width) * 0.5f) / focal;
    const float dy = (static_cast<float>(p_Y) + 0.5f - static_cast<float>(p_Height) * 0.5f) / focal;
    return {dx, dy * std::cos(Tilt) + std::sin(Tilt), -dy * std::sin(Tilt) + std::cos(Tilt)};
}

// The first hit of a ray with a pillar: its distance along the ray and the face's shade.
bool HitPillar(const CVector3& p_Origin, const CVector3& p_Ray, float& p_T, float& p_Shade) {
    // A slab test per pillar box: near and far narrow to the overlap of the three axis intervals,
    // and axis remembers which axis set near, which picks the face's shade.
    bool hit = false;
    for (const Pillar& pillar : Pillars) {
        const float cx = FirstX + pillar.column * ColumnStep, cz = FirstZ - pillar.row * RowStep;
        const float lo[3] = {cx - pillar.half * ColumnStep, -pillar.height, cz - pillar.half * RowStep};
        const float hi[3] = {cx + pillar.half * ColumnStep, 0.0f, cz + pillar.half * RowStep};
        const float o[3] = {p_Origin.x, p_Origin.y, p_Origin.z}, d[3] = {p_Ray.x, p_Ray.y, p_Ray.z};
        // near starts at 0, so boxes behind the origin are missed. If no t0 exceeds 0, the origin
        // is inside the box and axis stays -1, and that box is skipped too.
        float near = 0.0f, far = 1e30f;
        int axis = -1;
        bool miss = false;
        for (int k = 0; k < 3 && !miss; ++k) {
            // A ray parallel to an axis can only hit if the origin already lies within that slab.
            if (std::fabs(d[k]) < 1e-9f) {
                miss = o[k] < lo[k] || o[k] > hi[k];
                continue;
            }
            float t0 = (lo[k] - o[k]) / d[k], t1 = (hi[k] - o[k]) / d[k];
            if (t0 > t1) std::swap(t0, t1);
            if (t0 > near) {
                near = t0;
                axis = k;
            }
            far = std::min(far, t1);
            miss = near > far;
        }
        // Only a nearer box replaces an earlier hit. p_T's incoming value is not compared before
        // the first hit.
        if (miss || axis < 0 || (hit && near >= p_T)) continue;
        hit = true;
        p_T = near;
        // Tops (y) get a shade of 1.0, faces across z 0.8 and faces across x 0.6. For example,
        // pillar (3.5, 2.5) spans x -12.85 ± 1.71 and z 167.64 ± 2.2.
        p_Shade = axis == 1 ? 1.0f : axis == 2 ? 0.8f : 0.6f;
    }
    return hit;
}

// The board's colour at a point of the plane.
Rgb Ground(float p_X, float p_Z) {
    // u and v are grid coordinates (column, row). A point more than 0.6 of a cell outside the
    // board is grass.
    const float u = (p_X - FirstX) / ColumnStep, v = (FirstZ - p_Z) / RowStep;
    if (u < -0.6f || u > 10.6f || v < -0.6f || v > 6.6f) return {70, 120, 50}; // the grass around
    // Rounding finds the nearest node, and within 0.2 of it (0.04 squared) the node's disc is
    // drawn, red at (10, 6) and yellow at (0, 0). For example, u 3.4 and v 2.05 give node (3, 2)
    // at a squared distance of 0.1625, which is not a disc.
    const int c = static_cast<int>(std::lround(u)), r = static_cast<int>(std::lround(v));
    const float du = u - static_cast<float>(c), dv = v - static_cast<float>(r);
    if (c >= 0 && c <= 10 && r >= 0 && r <= 6 && du * du + dv * dv < 0.04f) {
        if (c == 10 && r == 6) return {200, 40, 40};
        if (c == 0 && r == 0) return {240, 200, 40};
        return {120, 90, 60};
    }
    // A path along a row between columns floor(u) and floor(u) + 1, or along a column.
    const int c0 = static_cast<int>(std::floor(u)), r0 = static_cast<int>(std::floor(v));
    // Continuing that example: |dv| is 0.05 < 0.1 and c0 is 3, so a path is drawn if node (3, 2)
    // opens right or node (4, 2) opens left. Checking both ends draws a link listed on either
    // side.
    if (std::fabs(dv) < 0.1f && (Opens(c0, r, 'R') || Opens(c0 + 1, r, 'L'))) return {150, 120, 80};
    if (std::fabs(du) < 0.1f && (Opens(c, r0, 'D') || Opens(c, r0 + 1, 'U'))) return {150, 120, 80};
    // Elsewhere, cells alternate in shade by the parity of their floor column plus floor row.
    const bool dark = ((c0 + r0) & 1) != 0;
    return dark ? Rgb{196, 176, 130} : Rgb{210, 190, 142};
}

// The picture and its depths at one size.
void Render(int p_Width, int p_Height, std::vector<std::uint8_t>* p_Pixels,
            std::vector<std::uint32_t>* p_Depths) {
    // One pass yields both outputs, so the TGA and the depth file of one size line up pixel for
    // pixel. Either pointer may be null to skip that output.
    const CVector3 origin = LicorneCameraPosition();
    for (int y = 0; y < p_Height; ++y)
        for (int x = 0; x < p_Width; ++x) {
            const CVector3 ray = PixelRay(x, y, p_Width, p_Height);
            Rgb colour{90, 140, 200}; // the sky
            float depth = 0.0f;       // 1 / camera distance; 0 is infinitely far
            // t starts far away so that any pillar hit is nearer; shade stays 1 when nothing is
            // hit.
            float t = 1e30f, shade = 1.0f;
            const bool pillar = HitPillar(origin, ray, t, shade);
            // The distance to the plane y = 0 along the ray is -origin.y / ray.y = Height / ray.y.
            // Rays with ray.y at or below 1e-6 never meet the plane and show sky at depth 0.
            const float ground = ray.y > 1e-6f ? -origin.y / ray.y : 1e30f;
            // A pillar shows only if it is nearer than the board along the same ray.
            if (pillar && t < ground) {
                colour = {static_cast<std::uint8_t>(150 * shade), static_cast<std::uint8_t>(140 * shade),
                          static_cast<std::uint8_t>(130 * shade)};
                depth = 1.0f / t;
            } else if (ground < 1e29f) {
                colour = Ground(origin.x + ray.x * ground, origin.z + ray.z * ground);
                depth = 1.0f / ground;
            }
            // The reserve of new beacons, in the 800 x 600 frame: below 540, from 345 to 515.
            const int rx = x * 800 / p_Width, ry = y * 600 / p_Height;
            if (ry > 545 && rx > 350 && rx < 510) colour = {60, 50, 90};
            // Three bytes per pixel, row after row from the top, matching m_TopDown in
            // LicorneBackground.
            if (p_Pixels != nullptr) p_Pixels->insert(p_Pixels->end(), {colour.b, colour.g, colour.r});
            if (p_Depths != nullptr) {
                std::uint32_t bits;
                static_assert(sizeof bits == sizeof depth);
                // The depth is stored as the float's raw bits.
                std::memcpy(&bits, &depth, sizeof bits);
                p_Depths->push_back(bits);
            }
        }
}

// Corner i takes x from bit 0, y from bit 1 and z from bit 2 of i: corner 5 (binary 101) is (high
// x, low y, high z).
DbMeshRecord BoxMesh(const char* p_Name, const char* p_Material, CVector3 p_Low, CVector3 p_High) {
    const float xs[2] = {p_Low.x, p_High.x}, ys[2] = {p_Low.y, p_High.y}, zs[2] = {p_Low.z, p_High.z};
    DbMeshRecord mesh;
    mesh.version = 8;
    mesh.name = p_Name;
    mesh.box.axes[0] = {1, 0, 0};
    mesh.box.axes[1] = {0, 1, 0};
    mesh.box.axes[2] = {0, 0, 1};
    mesh.box.halfLengths[0] = (p_High.x - p_Low.x) * 0.5f;
    mesh.box.halfLengths[1] = (p_High.y - p_Low.y) * 0.5f;
    mesh.box.halfLengths[2] = (p_High.z - p_Low.z) * 0.5f;
    mesh.materialNames = {p_Material};
    for (int i = 0; i < 8; ++i)
        mesh.positions.emplace_back(xs[i & 1], ys[(i >> 1) & 1], zs[(i >> 2) & 1]);
    // Each face's corners, wound so that (b - a) x (c - a) points out of the box.
    constexpr std::uint16_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const DbUV uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const CVector3 centre = p_Low.Add(p_High) * 0.5f;
    // Each quad splits into triangles (0, 1, 2) and (0, 2, 3) of its corners, giving 12 faces and
    // 36 corner entries.
    for (const auto& quad : quads)
        for (const std::array<int, 3>& face : {std::array{0, 1, 2}, std::array{0, 2, 3}}) {
            const CVector3& a = mesh.positions[quad[face[0]]];
            const CVector3& b = mesh.positions[quad[face[1]]];
            const CVector3& c = mesh.positions[quad[face[2]]];
            CVector3 normal = Cross(b.Sub(a), c.Sub(a));
            normal.Normalize();
            // The winding is checked against the centre: a triangle whose normal points inward is
            // reversed and its normal flipped, so every face plane faces out.
            const bool outward = Dot(normal, a.Sub(centre)) > 0.0f;
            const std::array<int, 3> order = outward ? face : std::array{face[0], face[2], face[1]};
            if (!outward) normal = normal * -1.0f;
            for (int corner : order) {
                mesh.cornerVertices.push_back(quad[corner]);
                mesh.texCoords.push_back(uvs[corner]);
            }
            // The plane is stored as the normal plus the offset n · a, taken at one of the
            // triangle's corners.
            mesh.facePlanes.push_back({normal.x, normal.y, normal.z, Dot(normal, a)});
            // All faces use material slot 0, so slotFaceCounts holds a single count, the face
            // total.
            mesh.faceSlots.push_back(0);
        }
    mesh.vertexCount = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.faceCount = static_cast<std::uint32_t>(mesh.facePlanes.size());
    mesh.cornerCount = static_cast<std::uint32_t>(mesh.cornerVertices.size());
    mesh.slotFaceCounts = {static_cast<std::uint16_t>(mesh.faceCount)};
    return mesh;
}

void AddMaterial(DbFileWriter& p_Writer, const char* p_Name, const char* p_Texture) {
    DbMaterialRecord material;
    material.version = 4;
    material.name = p_Name;
    material.textureName = p_Texture;
    material.colourB = 0xFFFFFFFF;
    material.flags = 0x1;
    p_Writer.AddMaterial(p_Name, material);
}

void AddNode(DbFileWriter& p_Writer, const char* p_Name, const char* p_Mesh, const CVector3& p_Position) {
    DbNodeRecord node;
    node.version = 7;
    node.name = p_Name;
    // An empty mesh name makes a dummy node, like DummyScene's markers. p_Mesh must not be null.
    node.typeName = p_Mesh[0] != '\0' ? "mesh" : "dummy";
    node.meshName = p_Mesh;
    node.position = p_Position;
    p_Writer.AddNode(p_Name, node);
}

// A runner: a body box and a head box in front of it (local -z, the way heading 0 faces).
std::vector<std::uint8_t> RunnerScene(const char* p_Body, const char* p_Head, const char* p_Material,
                                      const char* p_Texture, float p_Size) {
    // With up as -y, the body spans 0.8 to 2 sizes above the board and the head 1.8 to 3. The head
    // runs from z -2.6 to -1.2, overlapping the body's front at -1.6 and jutting ahead. Both nodes
    // sit at the origin, and the boxes carry the offsets.
    DbFileWriter writer(11);
    writer.AddMesh(p_Body, BoxMesh(p_Body, p_Material, {-p_Size, -2.0f * p_Size, -1.6f * p_Size},
                                   {p_Size, -0.8f * p_Size, 1.6f * p_Size}));
    writer.AddMesh(p_Head, BoxMesh(p_Head, p_Material, {-0.5f * p_Size, -3.0f * p_Size, -2.6f * p_Size},
                                   {0.5f * p_Size, -1.8f * p_Size, -1.2f * p_Size}));
    AddNode(writer, p_Body, p_Body, {});
    AddNode(writer, p_Head, p_Head, {});
    AddMaterial(writer, p_Material, p_Texture);
    return writer.Bytes();
}

// An animation: both nodes bob up and down p_Bobs times over its frames.
std::vector<std::uint8_t> RunnerAnimation(const char* p_Body, const char* p_Head, std::uint32_t p_Frames,
                                          int p_Bobs, float p_Amplitude) {
    DbFileWriter writer(11);
    for (const char* name : {p_Body, p_Head}) {
        DbTrackRecord track;
        track.version = 11;
        track.name = name;
        track.frameCount = p_Frames;
        // A key every max(1, frames / 8) frames: 20 frames are keyed at 0, 2, ..., 20, and 12, 10
        // and 8 frames at every frame. The last frame gets a key only when the step divides the
        // count, as it does for every count used here.
        for (std::uint32_t frame = 0; frame <= p_Frames; frame += std::max<std::uint32_t>(1, p_Frames / 8)) {
            // phase covers whole turns, so the offset is 0 at frame 0 and at the last frame.
            // Negative y lifts the node, and |sin| reaches the amplitude twice per turn.
            const float phase = 6.2831853f * static_cast<float>(p_Bobs) * static_cast<float>(frame) /
                                static_cast<float>(p_Frames);
            // Rotation keys stay at the identity; only the height moves.
            track.rotations.push_back({frame, CQuaternion()});
            track.positionKeys.push_back(
                {frame, CVector3(0.0f, -p_Amplitude * std::fabs(std::sin(phase)), 0.0f)});
        }
        writer.AddTrack(name, track);
    }
    return writer.Bytes();
}

// Four 1.6 x 2.4 boxes standing on the board, one per colour, at reserve slots 0 to 3 (row 7 of
// LicorneNodePoint).
std::vector<std::uint8_t> PionScene() {
    DbFileWriter writer(11);
    const char* names[4] = {"pion-bleu_80", "pion-jaune_80", "pion-rouge_80", "pion-vert_80"};
    const char* materials[4] = {"pion-bleu", "pion-jaune", "pion-rouge", "pion-vert"};
    const char* textures[4] = {"PL_Bleu.tga", "PL_Jaune.tga", "PL_Rouge.tga", "PL_Vert.tga"};
    for (int i = 0; i < 4; ++i) {
        writer.AddMesh(names[i], BoxMesh(names[i], materials[i], {-0.8f, -2.4f, -0.8f}, {0.8f, 0.0f, 0.8f}));
        AddNode(writer, names[i], names[i], LicorneNodePoint(i, 7));
        AddMaterial(writer, materials[i], textures[i]);
    }
    return writer.Bytes();
}

std::vector<std::uint8_t> DummyScene() {
    DbFileWriter writer(11);
    char name[32];
    int n = 1;
    // Node n = row * 11 + column + 1 in row-major order, so column 3, row 2 is pdp_26. %.2d pads
    // to two digits, up to pdp_77.
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 11; ++column, ++n) {
            std::snprintf(name, sizeof name, "pdp_%.2d", n);
            AddNode(writer, name, "", LicorneNodePoint(column, row));
        }
    // pdp-tiko01 to 04 mark the same reserve slots as the four pawns.
    for (n = 1; n <= 4; ++n) {
        std::snprintf(name, sizeof name, "pdp-tiko%.2d", n);
        AddNode(writer, name, "", LicorneNodePoint(n - 1, 7));
    }
    // The camera is built from Height, Tilt and Focal800, the same constants Render and PixelRay
    // use, so the 3D scene lines up with the prerendered background.
    DbCameraRecord camera;
    camera.name = "Camera01";
    camera.position = LicorneCameraPosition();
    camera.rotation = LicorneCameraRotation();
    camera.fov = LicorneCameraFov();
    camera.nearDistance = 1.5f;
    camera.farDistance = 5000.0f;
    writer.AddCamera("Camera01", camera);
    return writer.Bytes();
}

// An 8 x 8 picture of one colour, written in B, G, R byte order.
std::vector<std::uint8_t> SolidTexture(std::uint8_t p_R, std::uint8_t p_G, std::uint8_t p_B) {
    TgaImageSpec spec;
    spec.m_Width = spec.m_Height = 8;
    spec.m_BitsPerPixel = 24;
    spec.m_TopDown = true;
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 64; ++i)
        pixels.insert(pixels.end(), {p_B, p_G, p_R});
    return TgaEncode(spec, pixels);
}

} // namespace

// Row 7 is the reserve: slots start 4.5 columns in, are 0.65 column apart, and lie one row beyond
// row 6. Slot 0 is at x about -5.10 and slot 3 at about 10.02, both at z 122.641.
CVector3 LicorneNodePoint(int p_Column, int p_Row) {
    if (p_Row == 7) // on the reserve, before the board's front edge
        return {FirstX + (4.5f + 0.65f * static_cast<float>(p_Column)) * ColumnStep, 0.0f,
                FirstZ - 7.0f * RowStep};
    return {FirstX + static_cast<float>(p_Column) * ColumnStep, 0.0f,
            FirstZ - static_cast<float>(p_Row) * RowStep};
}

// At x 0, z 0, Height above the board, since up is -y.
CVector3 LicorneCameraPosition() {
    return {0.0f, -Height, 0.0f};
}

// The sign the rotation needs is not assumed. -Tilt is tried first and replaced by +Tilt if it
// turns +z upward, so the result turns +z down towards the board, as PixelRay's centre ray does.
CQuaternion LicorneCameraRotation() {
    // The camera's z axis tilted down towards +y: (0, sin t, cos t).
    CQuaternion rotation(CVector3(1.0f, 0.0f, 0.0f), -Tilt);
    if (rotation.Rotate(CVector3(0.0f, 0.0f, 1.0f)).y < 0.0f)
        rotation = CQuaternion(CVector3(1.0f, 0.0f, 0.0f), Tilt);
    return rotation;
}

// Horizontal field of view in radians: half of 800 pixels over the focal length gives 2 atan(400 /
// 1971.09), about 0.400 (22.9 degrees).
float LicorneCameraFov() {
    return 2.0f * std::atan(400.0f / Focal800);
}

// Only views with id 19 get the zone, at heading pi / 2 with half-width 0.15. If there is no view
// 19, nothing is added.
void AddLicorneZone(PuzzleWorld& p_Garden) {
    for (PuzzleView& view : p_Garden.views)
        if (view.id == 19) view.zones.push_back({3, 0, LicorneZoneName, {1.5707964f, 0.0f}, 0.15f});
}

std::vector<std::uint8_t> LicorneBackground(int p_Width, int p_Height) {
    TgaImageSpec spec;
    spec.m_Width = static_cast<std::uint16_t>(p_Width);
    spec.m_Height = static_cast<std::uint16_t>(p_Height);
    spec.m_BitsPerPixel = 24;
    spec.m_TopDown = true;
    std::vector<std::uint8_t> pixels;
    // Three bytes per pixel, filled by Render.
    pixels.reserve(static_cast<std::size_t>(p_Width) * static_cast<std::size_t>(p_Height) * 3);
    Render(p_Width, p_Height, &pixels, nullptr);
    return TgaEncode(spec, pixels);
}

std::vector<std::uint8_t> LicorneBackgroundDepth(int p_Width, int p_Height) {
    std::vector<std::uint32_t> depths;
    // One 32-bit word per pixel.
    depths.reserve(static_cast<std::size_t>(p_Width) * static_cast<std::size_t>(p_Height));
    Render(p_Width, p_Height, nullptr, &depths);
    return ZbfEncode(p_Width, p_Height, depths);
}

// Each animation file names the same two nodes as its runner's scene, so each track drives the
// matching node.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>>
LicorneRaceFiles(const std::vector<int>& p_Widths) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    files.emplace_back("mesh/PL_Licorne.DB",
                       RunnerScene("licorne", "licorne-tete", "licorne", "PL_Licorne.tga", 1.0f));
    files.emplace_back("mesh/PL_LiP.DB", RunnerAnimation("licorne", "licorne-tete", 20, 1, 0.2f));
    files.emplace_back("mesh/PL_LiG.DB", RunnerAnimation("licorne", "licorne-tete", 12, 2, 0.8f));
    files.emplace_back("mesh/PL_LiP-G.DB", RunnerAnimation("licorne", "licorne-tete", 8, 1, 0.5f));
    files.emplace_back("mesh/PL_LIG-P.DB", RunnerAnimation("licorne", "licorne-tete", 8, 1, 0.5f));
    files.emplace_back("mesh/PL_Tribete.DB",
                       RunnerScene("tribete", "tribete-tete", "tribete", "PL_Tribete.tga", 1.2f));
    files.emplace_back("mesh/PL_TrC.DB", RunnerAnimation("tribete", "tribete-tete", 12, 2, 0.8f));
    files.emplace_back("mesh/PL_TrS.DB", RunnerAnimation("tribete", "tribete-tete", 20, 1, 3.0f));
    files.emplace_back("mesh/PL_TrR.DB", RunnerAnimation("tribete", "tribete-tete", 10, 1, 0.3f));
    files.emplace_back("mesh/PL_Balises.db", PionScene());
    files.emplace_back("mesh/PL_Dum&Cam.DB", DummyScene());
    files.emplace_back("map/PL_Licorne.tga", SolidTexture(245, 245, 250));
    files.emplace_back("map/PL_Tribete.tga", SolidTexture(90, 30, 110));
    files.emplace_back("map/PL_Bleu.tga", SolidTexture(40, 80, 230));
    files.emplace_back("map/PL_Jaune.tga", SolidTexture(240, 220, 40));
    files.emplace_back("map/PL_Rouge.tga", SolidTexture(220, 40, 40));
    files.emplace_back("map/PL_Vert.tga", SolidTexture(40, 200, 60));
    for (int width : p_Widths) {
        // Each background is 4:3: 1024 gives 768 and 800 gives 600. The picture and its depths are
        // rendered in two separate passes over the same scene.
        const int height = width * 3 / 4;
        files.emplace_back("map/PL_Fond" + std::to_string(width) + ".tga", LicorneBackground(width, height));
        files.emplace_back("map/PL_Fond" + std::to_string(width) + ".zbf",
                           LicorneBackgroundDepth(width, height));
    }
    return files;
}

} // namespace tools
