// Scene files (.db): the parsed file CDbFile with its seven keyed tables, the records they hold,
// and the bounded reader the whole file is parsed with once it is in memory.
//
// The format has two levels of versions: the file version (0 to 11) says which tables are
// present, and most records begin with a record version of their own that says which fields
// follow. Fields that later versions dropped are read from old files and thrown away; fields
// that old versions lack keep their defaults.
#pragma once

#include "framework/bytereader.h"
#include "framework/cstring.h"
#include "framework/math3d.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

// The text of the exception every refused scene file throws.
inline constexpr const char* kDbFileInvalid = "Load, invalid .db file";
inline constexpr std::uint32_t kDbFileMaxVersion = 11;

struct DbUV {
    float u = 0.0f;
    float v = 0.0f;
};

// A plane: unit normal (nx, ny, nz) and d = normal . (a point of the plane).
struct DbPlane {
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    float d = 0.0f;
};

// An oriented box; the radius, from the centre to a corner, is computed when it is read.
struct DbBox {
    CVector3 centre;
    float radius = 0.0f;
    CVector3 axes[3];
    float halfLengths[3] = {0.0f, 0.0f, 0.0f};
};

// A mesh as stored. Fields marked kept are stored but nothing in the game reads them.
struct DbMeshRecord {
    std::uint32_t version = 0;
    CString name;
    CString secondName; // kept
    DbBox box;          // kept
    std::uint32_t vertexCount = 0;
    std::uint32_t faceCount = 0;
    std::uint32_t cornerCount = 0;      // three per face
    std::vector<CString> materialNames; // one per material slot
    std::vector<CVector3> positions;
    std::vector<std::uint32_t> unknownWords1;       // kept
    std::vector<std::uint8_t> faceSlots;            // material slot of each face
    std::vector<std::uint32_t> unknownWords2;       // kept
    std::vector<std::uint16_t> cornerVertices;      // three per face, in face order
    std::vector<std::uint32_t> cornerColours;       // kept, 0xAARRGGBB
    std::vector<CVector3> cornerNormals;            // kept
    std::vector<DbUV> texCoords;                    // one pair per corner
    std::vector<DbUV> texCoords2;                   // kept
    std::vector<DbUV> texCoords3;                   // kept
    std::vector<std::uint32_t> unknownWords3;       // kept
    std::vector<std::uint16_t> unknownShorts;       // kept (record version 4 on)
    std::vector<std::uint16_t> slotFaceCounts;      // faces of each slot, stored slot after slot (4 on)
    std::vector<CString> boneNames;                 // scene nodes the vertices follow (4 on)
    std::vector<std::uint8_t> vertexBones;          // index into the bone names, per vertex (4 on)
    std::vector<std::uint16_t> cornerShadingSlots;  // kept (4 on)
    std::vector<std::uint16_t> slotShadingCounts;   // kept (4 on)
    std::vector<std::uint16_t> shadingSlotVertices; // kept (4 on)
    std::vector<std::uint16_t> shadingSlotNormals;  // kept (4 on)
    std::vector<CVector3> shadingNormals;           // kept (4 on)
    // One per face: stored from record version 6, derived from the stored face normals before
    // (one plane per stored normal, at most the face count).
    std::vector<DbPlane> facePlanes;
    std::vector<DbPlane> edgePlanes; // kept, three per face (6 on)
};

// One node of the scene hierarchy.
struct DbNodeRecord {
    std::uint32_t version = 0;
    CString name;
    CString meshName;   // key of the node's mesh, empty for none
    CString parentName; // empty for a node at the top
    CString typeName;   // "skeleton" marks a skeleton node
    CQuaternion rotation;
    CVector3 position;
    float scale = 1.0f;
    std::uint32_t nodeWord = 0;               // 1 also marks a skeleton node (record version 7 on)
    std::vector<std::uint32_t> unknownWords;  // kept (9 on)
    std::vector<DbUV> unknownUVs;             // kept (10 on)
    std::vector<CString> unknownTexts;        // kept (10 on)
    std::vector<std::uint16_t> unknownShorts; // kept (10 on)
};

struct DbMaterialRecord {
    std::uint32_t version = 0;
    CString name;
    CString secondName;    // kept
    CString textureName;   // texture file name, empty for none
    CString otherTexts[4]; // kept
    std::uint32_t colourA = 0;
    std::uint32_t colourB = 0; // the main colour
    std::uint32_t colourC = 0;
    std::uint32_t colourD = 0; // the transparency factors
    float value = 0.0f;
    float transparency = 0.0f; // 0 opaque to 1 clear
    std::uint32_t flags = 0;
    float secondValue = 1.0f; // stored from record version 4
};

struct DbTcbParams {
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
    float easeTo = 0.0f;
    float easeFrom = 0.0f;
};

struct DbTcbRotationKey {
    std::uint32_t time = 0;
    CQuaternion rotation;
    CQuaternion incoming;
    CQuaternion outgoing;
    std::uint32_t word = 0; // kept
    DbTcbParams params;
};

struct DbTcbScaleKey {
    std::uint32_t time = 0;
    CVector3 scale;
    DbTcbParams params;
};

struct DbTcbPositionKey {
    std::uint32_t time = 0;
    CVector3 position;
    CVector3 incoming;
    CVector3 outgoing;
    DbTcbParams params;
};

struct DbMorphTarget {
    CString name;
    std::uint32_t word = 0; // kept
    std::vector<CVector3> positions;
    float values[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // kept
};

struct DbNoteKey {
    std::uint32_t time = 0;
    CString note;
};

struct DbRotationKey {
    std::uint32_t time = 0;
    CQuaternion rotation;
};

struct DbVectorKey {
    std::uint32_t time = 0;
    CVector3 vector;
};

// The animation of one node, which bears its name. Times are whole frame numbers.
struct DbTrackRecord {
    std::uint32_t version = 0;
    CString name;
    std::uint32_t frameCount = 0;
    CString secondName; // kept
    std::vector<DbTcbRotationKey> tcbRotations;
    std::vector<DbTcbScaleKey> tcbScales;
    std::vector<DbTcbPositionKey> tcbPositions;
    std::vector<DbMorphTarget> morphTargets;
    std::vector<DbNoteKey> notes;          // record version 4 on
    std::vector<DbRotationKey> rotations;  // 11 on
    std::vector<DbVectorKey> scales;       // 11 on
    std::vector<DbVectorKey> positionKeys; // 11 on
};

// A camera in world values. One created empty (a name the file lacks) has the defaults of a
// framework camera for its field of view, near and far distances.
struct DbCameraRecord {
    CString name;
    CString secondName; // kept
    CQuaternion rotation;
    CVector3 position;
    float fov = 1.3264502829916935f; // radians
    float nearDistance = 1.0f;
    float farDistance = 32000.0f;
    std::uint32_t word = 1; // kept
};

// Kept as read; nothing in the game uses it.
struct DbPlacementRecord {
    CString name;
    CString secondName;
    CQuaternion rotation;
    CVector3 position;
    std::uint32_t words[9] = {};
};

// The shared bounded reader over a whole file in memory, throwing the invalid-file exception
// rather than read past the end.
class DbReader {
public:
    explicit DbReader(std::span<const std::uint8_t> p_Data) : m_Reader(p_Data) {}

    std::size_t Left() const { return m_Reader.Remaining(); }
    std::size_t Offset() const { return m_Reader.Position(); }
    std::uint32_t Word();
    float Float();
    // Copies p_Bytes bytes, or throws when fewer are left.
    void Bytes(void* p_Destination, std::size_t p_Bytes);
    // Throws unless p_Count elements of at least p_Size bytes each can still follow; the product
    // is taken in 64 bits.
    void Require(std::uint64_t p_Count, std::uint64_t p_Size) const;

private:
    CByteReader m_Reader;
};

// The stream primitives: each reads one stored value into the destination.
void DbRead_Skip(DbReader& p_Reader);
void DbRead_Int(DbReader& p_Reader, std::uint32_t& p_Value);
void DbRead_Float(DbReader& p_Reader, float& p_Value);
void DbRead_Vec3(DbReader& p_Reader, CVector3& p_Value);
void DbRead_Vec4(DbReader& p_Reader, CQuaternion& p_Value);
// The bytes up to the first zero among the n stored, or all n.
void DbRead_String(DbReader& p_Reader, CString& p_Value);
void DbRead_Box(DbReader& p_Reader, DbBox& p_Value);
// Arrays: the count, then the elements in one copy; the destination's contents are replaced.
void DbRead_Array(DbReader& p_Reader, std::vector<std::uint32_t>& p_Value);
void DbRead_Array(DbReader& p_Reader, std::vector<std::uint16_t>& p_Value);
void DbRead_Array(DbReader& p_Reader, std::vector<std::uint8_t>& p_Value);
void DbRead_Array(DbReader& p_Reader, std::vector<DbUV>& p_Value);
void DbRead_Array(DbReader& p_Reader, std::vector<CVector3>& p_Value);
void DbRead_Array(DbReader& p_Reader, std::vector<DbPlane>& p_Value);
void DbRead_Array(DbReader& p_Reader, std::vector<CString>& p_Value);

class CDbFile {
public:
    // Empties the tables and reads the file from p_Data. A version above 11, a file that ends
    // early or a count or length beyond the bytes left throws Pelmar::CException with
    // kDbFileInvalid; the tables are then empty. Nothing is allocated beyond what the bytes
    // can hold. m_RefusedAt then holds the offset of the value that was refused.
    void Load(std::span<const std::uint8_t> p_Data);
    // Empties the seven tables; the version stays.
    void Clear();

    std::uint32_t m_Version = 0;
    std::size_t m_RefusedAt = 0;
    std::map<CString, CString> m_Strings;
    std::map<CString, DbMeshRecord> m_Meshes;
    std::map<CString, DbNodeRecord> m_Nodes;
    std::map<CString, DbMaterialRecord> m_Materials;
    std::map<CString, DbTrackRecord> m_Tracks;
    std::map<CString, DbCameraRecord> m_Cameras;
    std::map<CString, DbPlacementRecord> m_Placements;
};
