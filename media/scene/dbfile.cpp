// Scene files (.db): the bounded reader, the record readers and CDbFile::Load.
#include "media/scene/dbfile.h"

#include "framework/exceptions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

// Arrays are copied straight into their storage, so the in-memory elements must be the stored
// little-endian layouts.
static_assert(std::endian::native == std::endian::little);
// ReadPlainArray copies count * sizeof(T) bytes straight into the vector, so each element type
// must be exactly as wide as its stored form: three floats of 12 bytes, two of 8, four of 16.
static_assert(sizeof(CVector3) == 12 && std::is_trivially_copyable_v<CVector3>);
static_assert(sizeof(DbUV) == 8 && std::is_trivially_copyable_v<DbUV>);
static_assert(sizeof(DbPlane) == 16 && std::is_trivially_copyable_v<DbPlane>);

namespace {

// Every refusal throws this one exception; Load catches it to record the offset and empty the
// tables before passing it on.
[[noreturn]] void Invalid() {
    throw Pelmar::CException(kDbFileInvalid);
}

// The smallest stored sizes, used to refuse a count before anything is allocated for it.
constexpr std::uint64_t kMinText = 4;
// A table entry needs at least its key's 4-byte length and then 4 more bytes, a record version
// word or a string length. A table count of 1000 therefore needs 8000 bytes left.
constexpr std::uint64_t kMinEntry = kMinText + 4; // a key, then a record or text of 4 bytes or more
// A morph target is at least a 4-byte name length, its word, a 4-byte positions count and five
// floats: 4 + 4 + 4 + 20 = 32 bytes.
constexpr std::uint64_t kMinMorphTarget = kMinText + 4 + 4 + 5 * 4;
// A note key is a 4-byte time followed by at least a 4-byte text length.
constexpr std::uint64_t kMinNoteKey = 4 + kMinText;

// The count is checked against the bytes left before the vector is sized, so a huge count in a
// short file throws without allocating. For example, 65536 CVector3 elements need 786432 bytes
// left. With a count of zero no copy is made.
template <class T> void ReadPlainArray(DbReader& p_Reader, std::vector<T>& p_Value) {
    const std::uint32_t count = p_Reader.Word();
    p_Reader.Require(count, sizeof(T));
    p_Value.assign(count, T{});
    if (count != 0) p_Reader.Bytes(p_Value.data(), std::size_t{count} * sizeof(T));
}

void ReadTcbParams(DbReader& p_Reader, DbTcbParams& p_Params) {
    DbRead_Float(p_Reader, p_Params.tension);
    DbRead_Float(p_Reader, p_Params.continuity);
    DbRead_Float(p_Reader, p_Params.bias);
    DbRead_Float(p_Reader, p_Params.easeTo);
    DbRead_Float(p_Reader, p_Params.easeFrom);
}

// Key arrays: the count, then each key in its layout; p_MinSize refuses a count the bytes left
// cannot hold.
template <class Key, class ReadKey>
void ReadKeys(DbReader& p_Reader, std::vector<Key>& p_Keys, std::uint64_t p_MinSize, ReadKey p_ReadKey) {
    // Each key's bytes vary, so only its smallest stored size is checked up front; the key
    // reader's own reads throw if the data ends partway.
    const std::uint32_t count = p_Reader.Word();
    p_Reader.Require(count, p_MinSize);
    // Keys start from their defaults and are filled in stored order by the supplied reader.
    p_Keys.assign(count, Key{});
    for (Key& key : p_Keys)
        p_ReadKey(key);
}

// A version of 0 leaves every field at its default. Reads follow the stored order exactly, so a
// field can only be added or moved where its version test places it. Fields that later versions
// dropped are read into the local vectors and then discarded.
void ReadMesh(DbReader& p_Reader, DbMeshRecord& p_Mesh) {
    DbRead_Int(p_Reader, p_Mesh.version);
    const std::uint32_t r = p_Mesh.version;
    if (r < 1) return;
    std::vector<std::uint16_t> dropShorts;
    std::vector<CVector3> dropVectors;
    std::vector<CVector3> faceNormals;
    DbRead_String(p_Reader, p_Mesh.name);
    DbRead_String(p_Reader, p_Mesh.secondName);
    DbRead_Box(p_Reader, p_Mesh.box);
    DbRead_Int(p_Reader, p_Mesh.vertexCount);
    DbRead_Int(p_Reader, p_Mesh.faceCount);
    DbRead_Int(p_Reader, p_Mesh.cornerCount);
    DbRead_Array(p_Reader, p_Mesh.materialNames);
    DbRead_Array(p_Reader, p_Mesh.positions);
    DbRead_Array(p_Reader, p_Mesh.unknownWords1);
    // Before version 8 an extra short array sits here. Version 5 has a second one further down,
    // which reuses the same discard vector.
    if (r < 8) DbRead_Array(p_Reader, dropShorts);
    DbRead_Array(p_Reader, p_Mesh.faceSlots);
    // Kept, not discarded: versions below 6 derive the face planes from these normals after all
    // reads.
    if (r < 6) DbRead_Array(p_Reader, faceNormals);
    DbRead_Array(p_Reader, p_Mesh.unknownWords2);
    DbRead_Array(p_Reader, p_Mesh.cornerVertices);
    DbRead_Array(p_Reader, p_Mesh.cornerColours);
    DbRead_Array(p_Reader, p_Mesh.cornerNormals);
    DbRead_Array(p_Reader, p_Mesh.texCoords);
    DbRead_Array(p_Reader, p_Mesh.texCoords2);
    DbRead_Array(p_Reader, p_Mesh.texCoords3);
    DbRead_Array(p_Reader, p_Mesh.unknownWords3);
    if (r < 6) DbRead_Array(p_Reader, dropVectors);
    if (r >= 4) {
        DbRead_Array(p_Reader, p_Mesh.unknownShorts);
        DbRead_Array(p_Reader, p_Mesh.slotFaceCounts);
        if (r < 6) {
            std::vector<std::uint32_t> dropWords;
            DbRead_Array(p_Reader, dropWords);
        }
        DbRead_Array(p_Reader, p_Mesh.boneNames);
        DbRead_Array(p_Reader, p_Mesh.vertexBones);
        DbRead_Array(p_Reader, p_Mesh.cornerShadingSlots);
        DbRead_Array(p_Reader, p_Mesh.slotShadingCounts);
        DbRead_Array(p_Reader, p_Mesh.shadingSlotVertices);
        DbRead_Array(p_Reader, p_Mesh.shadingSlotNormals);
        DbRead_Array(p_Reader, p_Mesh.shadingNormals);
    }
    if (r == 5) DbRead_Array(p_Reader, dropShorts);
    // From version 6 the planes are stored, so the derivation below runs only for record versions
    // 1 to 5.
    if (r >= 6) {
        DbRead_Array(p_Reader, p_Mesh.facePlanes);
        DbRead_Array(p_Reader, p_Mesh.edgePlanes);
        return;
    }
    // Older records store face normals: each face's plane passes through its first corner. A
    // file with fewer normals than faces, or a corner that is not there, yields fewer planes
    // (or d = 0) here; building a render mesh from such a record refuses it.
    const std::size_t planes = std::min<std::size_t>(faceNormals.size(), p_Mesh.faceCount);
    p_Mesh.facePlanes.assign(planes, DbPlane{});
    for (std::size_t f = 0; f < planes; ++f) {
        const CVector3& n = faceNormals[f];
        float d = 0.0f;
        const std::size_t corner = 3 * f;
        // The corner and the vertex it names are both range-checked; if either is out of range, d
        // stays 0 rather than reading outside the arrays.
        if (corner < p_Mesh.cornerVertices.size() && p_Mesh.cornerVertices[corner] < p_Mesh.positions.size())
            d = Dot(n, p_Mesh.positions[p_Mesh.cornerVertices[corner]]);
        p_Mesh.facePlanes[f] = DbPlane{n.x, n.y, n.z, d};
    }
}

// The stored order is name, type, mesh, parent, which is not the declaration order. Fields of
// later versions keep their defaults in older records.
void ReadNode(DbReader& p_Reader, DbNodeRecord& p_Node) {
    DbRead_Int(p_Reader, p_Node.version);
    const std::uint32_t r = p_Node.version;
    if (r < 1) return;
    DbRead_String(p_Reader, p_Node.name);
    DbRead_String(p_Reader, p_Node.typeName);
    DbRead_String(p_Reader, p_Node.meshName);
    DbRead_String(p_Reader, p_Node.parentName);
    DbRead_Vec4(p_Reader, p_Node.rotation);
    DbRead_Vec3(p_Reader, p_Node.position);
    DbRead_Float(p_Reader, p_Node.scale);
    if (r >= 7) DbRead_Int(p_Reader, p_Node.nodeWord);
    if (r >= 9) DbRead_Array(p_Reader, p_Node.unknownWords);
    if (r >= 10) {
        DbRead_Array(p_Reader, p_Node.unknownUVs);
        DbRead_Array(p_Reader, p_Node.unknownTexts);
        DbRead_Array(p_Reader, p_Node.unknownShorts);
    }
}

// The four other texts follow the texture name in sequence. Before version 4, secondValue keeps
// its default of 1.0.
void ReadMaterial(DbReader& p_Reader, DbMaterialRecord& p_Material) {
    DbRead_Int(p_Reader, p_Material.version);
    const std::uint32_t r = p_Material.version;
    if (r < 1) return;
    DbRead_String(p_Reader, p_Material.name);
    DbRead_String(p_Reader, p_Material.secondName);
    DbRead_String(p_Reader, p_Material.textureName);
    for (CString& text : p_Material.otherTexts)
        DbRead_String(p_Reader, text);
    DbRead_Int(p_Reader, p_Material.colourA);
    DbRead_Int(p_Reader, p_Material.colourB);
    DbRead_Int(p_Reader, p_Material.colourC);
    DbRead_Int(p_Reader, p_Material.colourD);
    DbRead_Float(p_Reader, p_Material.value);
    DbRead_Float(p_Reader, p_Material.transparency);
    DbRead_Int(p_Reader, p_Material.flags);
    if (r >= 4) DbRead_Float(p_Reader, p_Material.secondValue);
}

void ReadTrack(DbReader& p_Reader, DbTrackRecord& p_Track) {
    DbRead_Int(p_Reader, p_Track.version);
    const std::uint32_t tr = p_Track.version;
    if (tr < 1) return;
    // Before version 9 each TCB key carries one more value, directly after its own.
    const bool extra = tr < 9;
    DbRead_String(p_Reader, p_Track.name);
    DbRead_String(p_Reader, p_Track.secondName);
    DbRead_Int(p_Reader, p_Track.frameCount);
    // Minimum key sizes: time 4 + rotation 16 + incoming 16 + outgoing 16 + word 4 + params 20 =
    // 76, plus 16 for the extra quaternion before version 9 = 92.
    ReadKeys(p_Reader, p_Track.tcbRotations, (extra ? 92 : 76), [&](DbTcbRotationKey& p_Key) {
        DbRead_Int(p_Reader, p_Key.time);
        DbRead_Vec4(p_Reader, p_Key.rotation);
        // Read only to step over the old extra value; its contents are thrown away.
        CQuaternion dropped;
        if (extra) DbRead_Vec4(p_Reader, dropped);
        DbRead_Vec4(p_Reader, p_Key.incoming);
        DbRead_Vec4(p_Reader, p_Key.outgoing);
        DbRead_Int(p_Reader, p_Key.word);
        ReadTcbParams(p_Reader, p_Key.params);
    });
    // 4 + 12 + 20 = 36, or 48 with the extra vector.
    ReadKeys(p_Reader, p_Track.tcbScales, (extra ? 48 : 36), [&](DbTcbScaleKey& p_Key) {
        DbRead_Int(p_Reader, p_Key.time);
        DbRead_Vec3(p_Reader, p_Key.scale);
        CVector3 dropped;
        if (extra) DbRead_Vec3(p_Reader, dropped);
        ReadTcbParams(p_Reader, p_Key.params);
    });
    // 4 + 12 + 12 + 12 + 20 = 60, or 72 with the extra vector.
    ReadKeys(p_Reader, p_Track.tcbPositions, (extra ? 72 : 60), [&](DbTcbPositionKey& p_Key) {
        DbRead_Int(p_Reader, p_Key.time);
        DbRead_Vec3(p_Reader, p_Key.position);
        CVector3 dropped;
        if (extra) DbRead_Vec3(p_Reader, dropped);
        DbRead_Vec3(p_Reader, p_Key.incoming);
        DbRead_Vec3(p_Reader, p_Key.outgoing);
        ReadTcbParams(p_Reader, p_Key.params);
    });
    ReadKeys(p_Reader, p_Track.morphTargets, kMinMorphTarget, [&](DbMorphTarget& p_Target) {
        DbRead_String(p_Reader, p_Target.name);
        DbRead_Int(p_Reader, p_Target.word);
        DbRead_Array(p_Reader, p_Target.positions);
        // The five values have no count of their own; exactly five floats follow the positions.
        for (float& value : p_Target.values)
            DbRead_Float(p_Reader, value);
    });
    // Notes exist from record version 4, so older tracks keep an empty list.
    if (tr >= 4) {
        ReadKeys(p_Reader, p_Track.notes, kMinNoteKey, [&](DbNoteKey& p_Key) {
            DbRead_Int(p_Reader, p_Key.time);
            DbRead_String(p_Reader, p_Key.note);
        });
    }
    if (tr >= 11) {
        // Plain keys exist from version 11: a 4-byte time plus a 16-byte quaternion makes 20
        // bytes.
        ReadKeys(p_Reader, p_Track.rotations, 20, [&](DbRotationKey& p_Key) {
            DbRead_Int(p_Reader, p_Key.time);
            DbRead_Vec4(p_Reader, p_Key.rotation);
        });
        // Scale and position keys share one layout, a time then three floats (16 bytes), so one
        // reader serves both arrays.
        const auto readVector = [&](DbVectorKey& p_Key) {
            DbRead_Int(p_Reader, p_Key.time);
            DbRead_Vec3(p_Reader, p_Key.vector);
        };
        ReadKeys(p_Reader, p_Track.scales, 16, readVector);
        ReadKeys(p_Reader, p_Track.positionKeys, 16, readVector);
    }
}

// Cameras carry no record version, so every field is read every time. The struct's defaults matter
// only for entries created but never read.
void ReadCamera(DbReader& p_Reader, DbCameraRecord& p_Camera) {
    DbRead_String(p_Reader, p_Camera.name);
    DbRead_String(p_Reader, p_Camera.secondName);
    DbRead_Vec4(p_Reader, p_Camera.rotation);
    DbRead_Vec3(p_Reader, p_Camera.position);
    DbRead_Float(p_Reader, p_Camera.fov);
    DbRead_Float(p_Reader, p_Camera.nearDistance);
    DbRead_Float(p_Reader, p_Camera.farDistance);
    DbRead_Int(p_Reader, p_Camera.word);
}

void ReadPlacement(DbReader& p_Reader, DbPlacementRecord& p_Placement) {
    DbRead_String(p_Reader, p_Placement.name);
    DbRead_String(p_Reader, p_Placement.secondName);
    DbRead_Vec4(p_Reader, p_Placement.rotation);
    DbRead_Vec3(p_Reader, p_Placement.position);
    // Exactly nine words follow the position, with no count stored.
    for (std::uint32_t& word : p_Placement.words)
        DbRead_Int(p_Reader, word);
}

// A table: the count, then each entry's key and its record, read over the entry already under
// that key when the key repeats.
template <class Record, class ReadRecord>
void ReadTable(DbReader& p_Reader, std::map<CString, Record>& p_Table, ReadRecord p_ReadRecord) {
    // Each entry is checked at the kMinEntry minimum before anything is read, so a large count in
    // a short file fails here.
    const std::uint32_t count = p_Reader.Word();
    p_Reader.Require(count, kMinEntry);
    for (std::uint32_t i = 0; i < count; ++i) {
        CString key;
        DbRead_String(p_Reader, key);
        // operator[] either creates a default record or returns the one already under a repeated
        // key. In the repeated case, fields the later record's version does not store keep what
        // the earlier one set.
        p_ReadRecord(p_Reader, p_Table[key]);
    }
}

} // namespace

// --- The bounded reader ----------------------------------------------------------------------

void DbReader::Require(std::uint64_t p_Count, std::uint64_t p_Size) const {
    // Both factors fit in 32 bits in every use, so the 64-bit product cannot wrap.
    if (p_Count * p_Size > Left()) Invalid();
}

// The underlying reader reports a shortfall as false; this turns it into the shared exception.
void DbReader::Bytes(void* p_Destination, std::size_t p_Bytes) {
    if (!m_Reader.Bytes(p_Destination, p_Bytes)) Invalid();
}

std::uint32_t DbReader::Word() {
    // The failure flag is checked after the read, so a value taken past the end is never returned.
    const std::uint32_t value = m_Reader.U32();
    if (m_Reader.Failed()) Invalid();
    return value;
}

float DbReader::Float() {
    // The bits are reinterpreted, not converted: the word 0x3F800000 yields 1.0f.
    return std::bit_cast<float>(Word());
}

// --- Primitives ------------------------------------------------------------------------------

void DbRead_Skip(DbReader& p_Reader) {
    // Consumes one word without keeping it; Load uses this for the word ahead of the file version.
    p_Reader.Word();
}

void DbRead_Int(DbReader& p_Reader, std::uint32_t& p_Value) {
    p_Value = p_Reader.Word();
}

void DbRead_Float(DbReader& p_Reader, float& p_Value) {
    p_Value = p_Reader.Float();
}

void DbRead_Vec3(DbReader& p_Reader, CVector3& p_Value) {
    p_Value.x = p_Reader.Float();
    p_Value.y = p_Reader.Float();
    p_Value.z = p_Reader.Float();
}

void DbRead_Vec4(DbReader& p_Reader, CQuaternion& p_Value) {
    p_Value.x = p_Reader.Float();
    p_Value.y = p_Reader.Float();
    p_Value.z = p_Reader.Float();
    p_Value.w = p_Reader.Float();
}

void DbRead_String(DbReader& p_Reader, CString& p_Value) {
    const std::uint32_t length = p_Reader.Word();
    // Each stored byte counts, so the length is checked against the bytes left before the buffer
    // is allocated.
    p_Reader.Require(length, 1);
    std::string bytes(length, '\0');
    if (length != 0) p_Reader.Bytes(bytes.data(), length);
    // The text ends at the first zero byte. A stored length of 5 with a zero at index 3 gives a
    // 3-byte text.
    bytes.resize(std::strlen(bytes.c_str()));
    p_Value = CString(bytes);
}

// The stored order is the centre, then each axis followed by its own half-length.
void DbRead_Box(DbReader& p_Reader, DbBox& p_Value) {
    DbRead_Vec3(p_Reader, p_Value.centre);
    for (int axis = 0; axis < 3; ++axis) {
        DbRead_Vec3(p_Reader, p_Value.axes[axis]);
        DbRead_Float(p_Reader, p_Value.halfLengths[axis]);
    }
    const float* h = p_Value.halfLengths;
    // The radius is the centre-to-corner distance: half-lengths 1, 2 and 2 give sqrt(9) = 3.
    p_Value.radius = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
}

void DbRead_Array(DbReader& p_Reader, std::vector<std::uint32_t>& p_Value) {
    ReadPlainArray(p_Reader, p_Value);
}
void DbRead_Array(DbReader& p_Reader, std::vector<std::uint16_t>& p_Value) {
    ReadPlainArray(p_Reader, p_Value);
}
void DbRead_Array(DbReader& p_Reader, std::vector<std::uint8_t>& p_Value) {
    ReadPlainArray(p_Reader, p_Value);
}
void DbRead_Array(DbReader& p_Reader, std::vector<DbUV>& p_Value) {
    ReadPlainArray(p_Reader, p_Value);
}
void DbRead_Array(DbReader& p_Reader, std::vector<CVector3>& p_Value) {
    ReadPlainArray(p_Reader, p_Value);
}
void DbRead_Array(DbReader& p_Reader, std::vector<DbPlane>& p_Value) {
    ReadPlainArray(p_Reader, p_Value);
}

void DbRead_Array(DbReader& p_Reader, std::vector<CString>& p_Value) {
    const std::uint32_t count = p_Reader.Word();
    // Each string needs at least its 4-byte length, so a count of n requires 4n bytes left.
    p_Reader.Require(count, kMinText);
    p_Value.assign(count, CString());
    for (CString& text : p_Value)
        DbRead_String(p_Reader, text);
}

// --- CDbFile ---------------------------------------------------------------------------------

void CDbFile::Clear() {
    // m_Version and m_RefusedAt are left alone; Load sets both itself.
    m_Strings.clear();
    m_Meshes.clear();
    m_Nodes.clear();
    m_Materials.clear();
    m_Tracks.clear();
    m_Cameras.clear();
    m_Placements.clear();
}

void CDbFile::Load(std::span<const std::uint8_t> p_Data) {
    // Earlier contents are dropped first, so a table absent from this file's version stays empty.
    Clear();
    m_RefusedAt = 0;
    DbReader reader(p_Data);
    try {
        DbRead_Skip(reader);
        DbRead_Int(reader, m_Version);
        // A version above the newest known one is refused before any table is read.
        if (m_Version > kDbFileMaxVersion) Invalid();
        if (m_Version >= 1) {
            // The tables must be read in this fixed order, since each starts where the previous
            // one ended.
            ReadTable(reader, m_Strings,
                      [](DbReader& p_Reader, CString& p_Text) { DbRead_String(p_Reader, p_Text); });
            ReadTable(reader, m_Meshes, ReadMesh);
            ReadTable(reader, m_Nodes, ReadNode);
            ReadTable(reader, m_Materials, ReadMaterial);
            ReadTable(reader, m_Tracks, ReadTrack);
        }
        if (m_Version >= 2) {
            ReadTable(reader, m_Cameras, ReadCamera);
            ReadTable(reader, m_Placements, ReadPlacement);
        }
        // Versions 3 to 8 store one more table of word arrays. It is read into a local map only to
        // step over it.
        if (m_Version >= 3 && m_Version <= 8) {
            std::map<CString, std::vector<std::uint32_t>> obsolete;
            ReadTable(reader, obsolete, [](DbReader& p_Reader, std::vector<std::uint32_t>& p_Words) {
                DbRead_Array(p_Reader, p_Words);
            });
        }
    } catch (const Pelmar::CException&) {
        // The reader's position at the throw is kept for the caller. The tables are then emptied,
        // and the same exception is rethrown, so a refused file never leaves a partial scene
        // behind.
        m_RefusedAt = reader.Offset();
        Clear();
        throw;
    }
}
