// Scene file records with every field filled, for any record version, and the helpers that
// write a parsed file back.
#pragma once

#include "media/scene/dbfile.h"
#include "tools/writers/db_writer.h"

#include <cstdint>
#include <vector>

namespace db_fixture {

// A square of two faces over four vertices (z = 0, side 2, centred on the origin) in two
// material slots "red" and "blue", the vertices split between bones "boneA" and "boneB".
inline DbMeshRecord Square(std::uint32_t p_Version, const CString& p_Name = "square") {
    // Every count agrees with its lists (4 positions, 2 face slots, and 6 corners making the
    // triangles 0-1-2 and 0-2-3), and each field of unknown meaning gets its own small numbers, so
    // a field dropped or swapped between reader and writer changes the bytes.
    DbMeshRecord m;
    m.version = p_Version;
    m.name = p_Name;
    m.secondName = "second";
    m.box.centre = {0.5f, 0.25f, 0.0f};
    m.box.axes[0] = {1, 0, 0};
    m.box.axes[1] = {0, 1, 0};
    m.box.axes[2] = {0, 0, 1};
    // Half lengths 2, 3 and 6 give a half-diagonal of sqrt(4 + 9 + 36) = 7, the box radius the
    // tests expect on reading the record back from version 1 on.
    m.box.halfLengths[0] = 2.0f;
    m.box.halfLengths[1] = 3.0f;
    m.box.halfLengths[2] = 6.0f;
    m.vertexCount = 4;
    m.faceCount = 2;
    m.cornerCount = 6;
    m.materialNames = {"red", "blue"};
    m.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    m.unknownWords1 = {11, 12, 13, 14};
    m.faceSlots = {0, 1};
    m.unknownWords2 = {21, 22};
    m.cornerVertices = {0, 1, 2, 0, 2, 3};
    // One colour per corner; the colours differ in every byte but the top one.
    m.cornerColours = {0xFF102030, 0xFF112131, 0xFF122232, 0xFF132333, 0xFF142434, 0xFF152535};
    m.cornerNormals.assign(6, CVector3(0, 0, -1));
    m.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    m.texCoords2 = {{0.5f, 0.5f}};
    m.texCoords3 = {{0.25f, 0.75f}, {0.75f, 0.25f}};
    m.unknownWords3 = {31};
    m.unknownShorts = {41, 42};
    // One face in each material slot, as faceSlots assigns them.
    m.slotFaceCounts = {1, 1};
    m.boneNames = {"boneA", "boneB"};
    // Vertices 0 and 3 go to boneA, vertices 1 and 2 to boneB.
    m.vertexBones = {0, 1, 1, 0};
    m.cornerShadingSlots = {0, 1, 2, 0, 2, 3};
    // 3 + 3 = 6, matching cornerCount.
    m.slotShadingCounts = {3, 3};
    m.shadingSlotVertices = {0, 1, 2, 3};
    m.shadingSlotNormals = {0, 0, 0, 0};
    m.shadingNormals = {{0, 0, -1}};
    // Both faces have normal -z and d = 0, since the square lies in z = 0.
    m.facePlanes = {{0, 0, -1, 0.0f}, {0, 0, -1, 0.0f}};
    // One edge plane per corner, six in all.
    m.edgePlanes.assign(6, DbPlane{0.5f, 0.5f, 0.0f, 1.0f});
    return m;
}

inline DbNodeRecord Node(std::uint32_t p_Version, const CString& p_Name, const CString& p_Parent,
                         const CString& p_Mesh = "", const CString& p_Type = "object") {
    // Only the version and the names vary between calls. nodeWord 5 is the value the tests expect
    // to survive from record version 7 on, and it reads back as 0 before that.
    DbNodeRecord n;
    n.version = p_Version;
    n.name = p_Name;
    n.parentName = p_Parent;
    n.meshName = p_Mesh;
    n.typeName = p_Type;
    n.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    n.position = {1.0f, 2.0f, 3.0f};
    n.scale = 1.0f;
    n.nodeWord = 5;
    n.unknownWords = {7, 8};
    n.unknownUVs = {{0.1f, 0.2f}};
    n.unknownTexts = {"x", "yz"};
    n.unknownShorts = {9};
    return n;
}

inline DbMaterialRecord Material(std::uint32_t p_Version, const CString& p_Name,
                                 const CString& p_Texture = "") {
    // Only otherTexts[0] and [3] are set. secondValue 4.0 differs from the 1.0 that an older
    // record reads back, so the tests can tell whether a version carries it (from 4 on).
    DbMaterialRecord m;
    m.version = p_Version;
    m.name = p_Name;
    m.secondName = "mat2";
    m.textureName = p_Texture;
    m.otherTexts[0] = "t0";
    m.otherTexts[3] = "t3";
    m.colourA = 0x80FF4000;
    m.colourB = 0xFF336699;
    m.colourC = 0x01020304;
    m.colourD = 0x40506070;
    m.value = 2.5f;
    m.transparency = 0.25f;
    m.flags = 0x71000001;
    m.secondValue = 4.0f;
    return m;
}

inline DbTcbParams Tcb(float p_Base) {
    // Five parameters 0.1 apart starting at p_Base, so each call's set differs from the others.
    return {p_Base, p_Base + 0.1f, p_Base + 0.2f, p_Base + 0.3f, p_Base + 0.4f};
}

inline DbTrackRecord Track(std::uint32_t p_Version, const CString& p_Name, std::uint32_t p_Frames = 40) {
    // Two rotation keys (frames 0 and 10, the second a quarter turn about y) and two position
    // keys. The rotation words 77 and 78 are what the tests read back from record version 1 on.
    DbTrackRecord t;
    t.version = p_Version;
    t.name = p_Name;
    t.secondName = "track2";
    t.frameCount = p_Frames;
    t.tcbRotations = {{0, {0, 0, 0, 1}, {0.1f, 0, 0, 1}, {0, 0.1f, 0, 1}, 77, Tcb(1)},
                      {10, {0, 0.7071068f, 0, 0.7071068f}, {0, 0, 0.1f, 1}, {0.2f, 0, 0, 1}, 78, Tcb(2)}};
    t.tcbScales = {{0, {2, 3, 4}, Tcb(3)}};
    t.tcbPositions = {{0, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, Tcb(4)},
                      {20, {3, 2, 1}, {0, 0, 1}, {1, 0, 0}, Tcb(5)}};
    t.morphTargets = {{"target", 3, {{1, 2, 3}, {4, 5, 6}}, {1, 2, 3, 4, 5}}};
    t.notes = {{5, "note"}, {6, "other"}};
    t.rotations = {{1, {0, 0, 1, 0}}};
    t.scales = {{2, {5, 5, 5}}};
    t.positionKeys = {{3, {9, 8, 7}}};
    return t;
}

inline DbCameraRecord Camera(const CString& p_Name) {
    DbCameraRecord c;
    c.name = p_Name;
    c.secondName = "cam2";
    // An eighth of a turn about y: the sine and cosine of 22.5 degrees.
    c.rotation = {0, 0.3826834f, 0, 0.9238795f};
    c.position = {10, 20, -30};
    c.fov = 0.9f;
    c.nearDistance = 2.0f;
    c.farDistance = 900.0f;
    c.word = 3;
    return c;
}

inline DbPlacementRecord Placement(const CString& p_Name) {
    DbPlacementRecord p;
    p.name = p_Name;
    p.secondName = "place2";
    p.rotation = {0, 0, 0, 1};
    p.position = {4, 5, 6};
    // The nine words hold 100 to 108.
    for (std::uint32_t i = 0; i < 9; ++i)
        p.words[i] = 100 + i;
    return p;
}

// Writes a parsed file back, each table in key order.
inline std::vector<std::uint8_t> WriteBack(const CDbFile& p_File, std::uint32_t p_FirstWord = 0) {
    // The first word comes from the caller; tests that compare with FullWriter's bytes pass its
    // 0xCAFEF00D. Tables go out in the order below, whatever order they were read in, and a table
    // the reader did not keep, such as the obsolete one, is not written.
    tools::DbFileWriter writer(p_File.m_Version, p_FirstWord);
    for (const auto& [key, text] : p_File.m_Strings)
        writer.AddString(key, text);
    for (const auto& [key, mesh] : p_File.m_Meshes)
        writer.AddMesh(key, mesh);
    for (const auto& [key, node] : p_File.m_Nodes)
        writer.AddNode(key, node);
    for (const auto& [key, material] : p_File.m_Materials)
        writer.AddMaterial(key, material);
    for (const auto& [key, track] : p_File.m_Tracks)
        writer.AddTrack(key, track);
    for (const auto& [key, camera] : p_File.m_Cameras)
        writer.AddCamera(key, camera);
    for (const auto& [key, placement] : p_File.m_Placements)
        writer.AddPlacement(key, placement);
    return writer.Bytes();
}

inline CDbFile Parse(const std::vector<std::uint8_t>& p_Bytes) {
    CDbFile file;
    // A refusal from Load passes out of Parse uncaught; tests that expect one use LoadError
    // instead.
    file.Load(std::span<const std::uint8_t>(p_Bytes));
    return file;
}

// A file of the version holding one entry of every table, records of the given version.
inline tools::DbFileWriter FullWriter(std::uint32_t p_FileVersion, std::uint32_t p_RecordVersion) {
    // The node names the mesh by its key, and the track shares the node's key. 0xCAFEF00D is the
    // first word WriteBack must be given for a byte-for-byte match.
    tools::DbFileWriter writer(p_FileVersion, 0xCAFEF00D);
    writer.AddString("greeting", "bonjour");
    writer.AddMesh("square", Square(p_RecordVersion));
    writer.AddNode("root", Node(p_RecordVersion, "root", "", "square"));
    writer.AddMaterial("red", Material(p_RecordVersion, "red", "brick.tga"));
    writer.AddTrack("root", Track(p_RecordVersion, "root"));
    writer.AddCamera("Camera01", Camera("Camera01"));
    writer.AddPlacement("spot", Placement("spot"));
    return writer;
}

// The entries of all seven tables.
inline std::size_t TableEntries(const CDbFile& p_File) {
    // Zero means every table is empty, which a refused load must leave.
    return p_File.m_Strings.size() + p_File.m_Meshes.size() + p_File.m_Nodes.size() +
           p_File.m_Materials.size() + p_File.m_Tracks.size() + p_File.m_Cameras.size() +
           p_File.m_Placements.size();
}

} // namespace db_fixture
