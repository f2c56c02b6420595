// The demo's talking head.
#include "tools/demo/demo_character.h"

#include "tools/writers/db_writer.h"
#include "tools/writers/tga_writer.h"

#include <array>
#include <cmath>
#include <numbers>

namespace tools {

namespace {

constexpr int kSide = kDemoHeadGrid + 1; // vertices a side
constexpr float kHalfWidth = 1.0f;
constexpr float kHalfHeight = 1.25f;

CVector3 GridPosition(int p_Column, int p_Row) {
    const float x = -kHalfWidth + 2.0f * kHalfWidth * float(p_Column) / float(kDemoHeadGrid);
    const float y = -kHalfHeight + 2.0f * kHalfHeight * float(p_Row) / float(kDemoHeadGrid);
    const float r2 = (x * x) / (kHalfWidth * kHalfWidth) + (y * y) / (kHalfHeight * kHalfHeight);
    // The face bulges toward the cameras, which look along +z from the negative side.
    return {x, y, -0.5f * (1.0f - 0.5f * r2)};
}

// The mouth: the middle three columns of rows 1 and 2 (y grows upward through the rows), the
// lower and the upper lip. The texture between them is the inside of the mouth: closed, the lips
// meet halfway and hide it but for a line; each shape parts them by its own gap.
bool IsMouth(int p_Column, int p_Row) {
    return p_Column >= 3 && p_Column <= 5 && (p_Row == 1 || p_Row == 2);
}
constexpr float kMouthMiddle = -kHalfHeight + 2.0f * kHalfHeight * 1.5f / float(kDemoHeadGrid);
constexpr float kClosedGap = 0.02f;
bool IsBrow(int p_Column, int p_Row) {
    return p_Row == 6 && p_Column >= 1 && p_Column <= 7;
}

std::vector<CVector3> Shape(float p_Widen, float p_Gap, float p_Round, float p_Brow);

DbMeshRecord HeadMesh(const std::string& p_Code) {
    DbMeshRecord mesh;
    mesh.version = 8;
    mesh.name = CString(p_Code + "-base");
    mesh.box.axes[0] = {1, 0, 0};
    mesh.box.axes[1] = {0, 1, 0};
    mesh.box.axes[2] = {0, 0, 1};
    mesh.box.halfLengths[0] = kHalfWidth;
    mesh.box.halfLengths[1] = kHalfHeight;
    mesh.box.halfLengths[2] = 0.5f;
    mesh.materialNames = {CString(p_Code + "-face")};
    mesh.positions = Shape(0, 0, 0, 0);
    for (int row = 0; row < kDemoHeadGrid; ++row)
        for (int column = 0; column < kDemoHeadGrid; ++column) {
            // Corners a, b, c, d wound so that (b - a) x (c - a) faces the cameras.
            const int quad[4][2] = {
                {column, row}, {column, row + 1}, {column + 1, row + 1}, {column + 1, row}};
            for (const auto& face : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
                for (int corner : face) {
                    const int c = quad[corner][0];
                    const int r = quad[corner][1];
                    mesh.cornerVertices.push_back(static_cast<std::uint16_t>(r * kSide + c));
                    // Texture rows run top down, grid rows bottom up.
                    mesh.texCoords.push_back(
                        {float(c) / float(kDemoHeadGrid), 1.0f - float(r) / float(kDemoHeadGrid)});
                }
                const CVector3& a = mesh.positions[std::size_t(quad[face[0]][1] * kSide + quad[face[0]][0])];
                const CVector3& b = mesh.positions[std::size_t(quad[face[1]][1] * kSide + quad[face[1]][0])];
                const CVector3& c = mesh.positions[std::size_t(quad[face[2]][1] * kSide + quad[face[2]][0])];
                CVector3 normal = Cross(b.Sub(a), c.Sub(a));
                normal.Normalize();
                mesh.facePlanes.push_back({normal.x, normal.y, normal.z, Dot(normal, a)});
                mesh.faceSlots.push_back(0);
            }
        }
    mesh.vertexCount = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.faceCount = static_cast<std::uint32_t>(mesh.facePlanes.size());
    mesh.cornerCount = static_cast<std::uint32_t>(mesh.cornerVertices.size());
    mesh.slotFaceCounts = {static_cast<std::uint16_t>(mesh.faceCount)};
    return mesh;
}

// A shape of the head: the mouth widened by p_Widen (a share of its width), its lips parted by
// p_Gap (the jaw takes the lower lip down more than the upper lip rises) and pushed forward by
// p_Round; each brow vertex moved by p_Brow in y.
std::vector<CVector3> Shape(float p_Widen, float p_Gap, float p_Round, float p_Brow) {
    std::vector<CVector3> positions;
    for (int row = 0; row < kSide; ++row)
        for (int column = 0; column < kSide; ++column) {
            CVector3 p = GridPosition(column, row);
            if (IsMouth(column, row)) {
                p.x *= 1.0f + p_Widen;
                const float gap = kClosedGap + p_Gap;
                p.y = row == 1 ? kMouthMiddle - 0.65f * gap : kMouthMiddle + 0.35f * gap;
                p.z -= p_Round;
            }
            if (IsBrow(column, row)) p.y += p_Brow;
            positions.push_back(p);
        }
    return positions;
}

DbMorphTarget Target(const std::string& p_Name, std::vector<CVector3> p_Positions) {
    DbMorphTarget target;
    target.name = CString(p_Name);
    target.positions = std::move(p_Positions);
    return target;
}

using Pixel = std::array<std::uint8_t, 3>; // blue, green, red

enum class Eyes { Open, HalfClosed, Closed, Right, Left };

// A 64 x 64 face: skin, lips around the dark inside of the mouth (texels 24 to 39 across, 48 to
// 55 down: between the lip vertices), and two eyes drawn as the state says.
std::vector<std::uint8_t> FaceImage(Eyes p_Eyes) {
    constexpr int kSize = 64;
    const Pixel skin{120, 170, 230}, lid{90, 130, 190}, white{250, 250, 250}, pupil{60, 30, 20},
        lips{50, 50, 170}, inside{16, 8, 40};
    std::vector<Pixel> pixels(kSize * kSize, skin);
    auto put = [&](int x, int y, const Pixel& p) {
        if (x >= 0 && x < kSize && y >= 0 && y < kSize) pixels[std::size_t(y * kSize + x)] = p;
    };
    for (int x = 22; x < 42; ++x)
        for (int y : {46, 47, 56, 57})
            put(x, y, lips);
    for (int x = 24; x < 40; ++x)
        for (int y = 48; y < 56; ++y)
            put(x, y, inside);
    for (int eyeX : {20, 44}) {
        for (int y = 18; y < 26; ++y)
            for (int x = eyeX - 6; x < eyeX + 6; ++x) {
                const bool lidDown = (p_Eyes == Eyes::HalfClosed && y < 22) || p_Eyes == Eyes::Closed;
                put(x, y, lidDown ? lid : white);
            }
        if (p_Eyes == Eyes::Closed) continue;
        const int shift = p_Eyes == Eyes::Right ? 3 : p_Eyes == Eyes::Left ? -3 : 0;
        for (int y = p_Eyes == Eyes::HalfClosed ? 22 : 20; y < 24; ++y)
            for (int x = eyeX - 2 + shift; x < eyeX + 2 + shift; ++x)
                put(x, y, pupil);
    }
    TgaImageSpec spec;
    spec.m_Width = spec.m_Height = kSize;
    spec.m_BitsPerPixel = 24;
    spec.m_TopDown = true;
    std::vector<std::uint8_t> bytes;
    for (const Pixel& p : pixels)
        bytes.insert(bytes.end(), p.begin(), p.end());
    return TgaEncode(spec, bytes);
}

DbTcbRotationKey NodKey(std::uint32_t p_Frame, float p_Angle) {
    DbTcbRotationKey key;
    key.time = p_Frame;
    key.rotation = CQuaternion(CVector3(1, 0, 0), p_Angle);
    key.incoming = key.outgoing = key.rotation;
    return key;
}

} // namespace

std::uint32_t DemoHeadVertexCount() {
    return kSide * kSide;
}

bool DemoHeadIsMouthVertex(std::uint32_t p_Vertex) {
    return IsMouth(int(p_Vertex % kSide), int(p_Vertex / kSide));
}

std::vector<DemoCharacterFile> DemoCharacter(const std::string& p_Code) {
    DbFileWriter writer(11);
    writer.AddMesh(CString(p_Code + "-base"), HeadMesh(p_Code));

    DbNodeRecord neck;
    neck.version = 7;
    neck.name = "neck";
    neck.typeName = "object";
    neck.position = {0.0f, -1.5f, 0.0f};
    writer.AddNode("neck", neck);
    DbNodeRecord head;
    head.version = 7;
    head.name = CString(p_Code + "-base");
    head.parentName = "neck";
    head.meshName = head.name;
    head.typeName = "mesh";
    head.position = {0.0f, 1.5f, 0.0f};
    writer.AddNode(head.name, head);

    DbMaterialRecord material;
    material.version = 4;
    material.name = CString(p_Code + "-face");
    material.textureName = CString(p_Code + ".tga");
    material.colourB = 0xFFFFFFFF;
    material.flags = 0x1;
    writer.AddMaterial(material.name, material);

    // The nod: the head tips forward and back over 40 frames.
    DbTrackRecord nod;
    nod.version = 11;
    nod.name = "neck";
    nod.frameCount = 40;
    nod.tcbRotations = {NodKey(0, 0.0f), NodKey(20, 0.3f), NodKey(40, 0.0f)};
    writer.AddTrack("neck", nod);

    DbTrackRecord morphing;
    morphing.version = 11;
    morphing.name = "morphing";
    morphing.frameCount = 40;
    const std::string c = p_Code;
    // Shapes far enough apart to be told at a glance: the vowels open the mouth wide ("-a"),
    // wide and flat ("-e", "-i") or round ("-o"); the hiss "-s" is a wide slit; "-w" a small
    // round one; "-n" and "-p" nearly or quite closed.
    morphing.morphTargets = {
        Target(c + "-base", Shape(0, 0, 0, 0)),          Target(c + "-s", Shape(0.35f, 0.07f, 0, 0)),
        Target(c + "-i", Shape(0.4f, 0.15f, 0, 0)),      Target(c + "-a", Shape(0.05f, 0.5f, 0.1f, 0)),
        Target(c + "-e", Shape(0.3f, 0.3f, 0, 0)),       Target(c + "-o", Shape(-0.3f, 0.38f, 0.2f, 0)),
        Target(c + "-w", Shape(-0.4f, 0.12f, 0.25f, 0)), Target(c + "-n", Shape(0, 0.04f, 0, 0)),
        Target(c + "-p", Shape(-0.1f, 0, 0.05f, 0)),     Target(c + "-h1", Shape(0, 0, 0, 0.15f)),
        Target(c + "-h2", Shape(0, 0, 0, -0.12f))};
    writer.AddTrack("morphing", morphing);

    // The head is built with y up, and the screen's rows grow with y: each camera is rolled by
    // half a turn about its line of sight so that the head stands upright on screen.
    const CQuaternion roll(CVector3(0, 0, 1), std::numbers::pi_v<float>);
    DbCameraRecord front;
    front.name = CString(p_Code + "-c1");
    front.rotation = roll;
    front.position = {0.0f, 0.0f, -5.0f};
    front.fov = 0.9f;
    front.nearDistance = 1.5f;
    front.farDistance = 1000.0f;
    writer.AddCamera(front.name, front);
    DbCameraRecord side = front;
    side.name = CString(p_Code + "-c2");
    side.position = {2.5f, 0.0f, -4.330127f};
    side.rotation = CQuaternion(CVector3(0, 1, 0), -std::numbers::pi_v<float> / 6.0f) * roll;
    writer.AddCamera(side.name, side);

    std::vector<DemoCharacterFile> files;
    files.push_back({"mesh\\" + c + "s1.db", writer.Bytes()});
    const std::pair<const char*, Eyes> eyes[] = {{".tga", Eyes::Open},
                                                 {"yf.tga", Eyes::HalfClosed},
                                                 {"ymf.tga", Eyes::Closed},
                                                 {"yd.tga", Eyes::Right},
                                                 {"yg.tga", Eyes::Left}};
    for (const auto& [suffix, state] : eyes)
        files.push_back({"map\\Stand1\\" + c + suffix, FaceImage(state)});
    return files;
}

} // namespace tools
