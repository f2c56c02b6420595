// Scene file (.db) writer.
#include "tools/writers/db_writer.h"

#include <bit>

namespace tools {

namespace {

// Values of the fields the reader drops: never what a real field of the sample would hold.
constexpr float kFiller = -7.5f;

// Appends little-endian values to a byte vector that it only references, so the vector must
// outlive the Out. Every record and table in this file is encoded through it.
class Out {
public:
    explicit Out(std::vector<std::uint8_t>& p_Bytes) : m_Bytes(p_Bytes) {}

    // The lowest byte comes first. For example, 0x11223344 is written as 44 33 22 11.
    void Word(std::uint32_t p_Value) {
        for (int shift = 0; shift < 32; shift += 8)
            m_Bytes.push_back(static_cast<std::uint8_t>(p_Value >> shift));
    }
    void Short(std::uint16_t p_Value) {
        m_Bytes.push_back(static_cast<std::uint8_t>(p_Value));
        m_Bytes.push_back(static_cast<std::uint8_t>(p_Value >> 8));
    }
    // Writes the float's bit pattern. For example, 1.0f becomes 00 00 80 3F.
    void Float(float p_Value) { Word(std::bit_cast<std::uint32_t>(p_Value)); }
    void Vec3(const CVector3& p_V) {
        Float(p_V.x);
        Float(p_V.y);
        Float(p_V.z);
    }
    void Vec4(const CQuaternion& p_Q) {
        Float(p_Q.x);
        Float(p_Q.y);
        Float(p_Q.z);
        Float(p_Q.w);
    }
    // Every byte of the text (inner zeros too), then the terminating zero, which n counts.
    void Text(const CString& p_Text) {
        const auto length = static_cast<std::uint32_t>(p_Text.Length());
        // For example, "ab" is written as 03 00 00 00 61 62 00.
        Word(length + 1);
        for (std::uint32_t i = 0; i < length; ++i)
            m_Bytes.push_back(static_cast<std::uint8_t>(p_Text.c_str()[i]));
        m_Bytes.push_back(0);
    }
    // The centre comes first, then each axis vector followed by its own half length. That makes 3
    // + 3 × 4 = 15 floats, or 60 bytes.
    void Box(const DbBox& p_Box) {
        Vec3(p_Box.centre);
        for (int axis = 0; axis < 3; ++axis) {
            Vec3(p_Box.axes[axis]);
            Float(p_Box.halfLengths[axis]);
        }
    }
    // Five floats, or 20 bytes, in a fixed order with no count.
    void Tcb(const DbTcbParams& p_Params) {
        Float(p_Params.tension);
        Float(p_Params.continuity);
        Float(p_Params.bias);
        Float(p_Params.easeTo);
        Float(p_Params.easeFrom);
    }

    // Writes a 32-bit element count and then each element through p_WriteOne, so an empty vector
    // writes only the count 0. The overloads below fix the element size by type: 4 bytes per word,
    // 2 per short, 1 per byte, 8 per UV, 12 per vector and 16 per plane.
    template <class T, class WriteOne> void Array(const std::vector<T>& p_Values, WriteOne p_WriteOne) {
        Word(static_cast<std::uint32_t>(p_Values.size()));
        for (const T& value : p_Values)
            p_WriteOne(value);
    }
    void Array(const std::vector<std::uint32_t>& p_V) {
        Array(p_V, [&](std::uint32_t p_X) { Word(p_X); });
    }
    void Array(const std::vector<std::uint16_t>& p_V) {
        Array(p_V, [&](std::uint16_t p_X) { Short(p_X); });
    }
    void Array(const std::vector<std::uint8_t>& p_V) {
        Array(p_V, [&](std::uint8_t p_X) { m_Bytes.push_back(p_X); });
    }
    void Array(const std::vector<DbUV>& p_V) {
        Array(p_V, [&](const DbUV& p_X) {
            Float(p_X.u);
            Float(p_X.v);
        });
    }
    void Array(const std::vector<CVector3>& p_V) {
        Array(p_V, [&](const CVector3& p_X) { Vec3(p_X); });
    }
    void Array(const std::vector<DbPlane>& p_V) {
        Array(p_V, [&](const DbPlane& p_X) {
            Float(p_X.nx);
            Float(p_X.ny);
            Float(p_X.nz);
            Float(p_X.d);
        });
    }
    void Array(const std::vector<CString>& p_V) {
        Array(p_V, [&](const CString& p_X) { Text(p_X); });
    }

private:
    std::vector<std::uint8_t>& m_Bytes;
};

// The version word comes first, and version 0 ends the record there. The fields that follow are
// chosen by version, so the version must match the layout its reader expects.
void WriteMesh(Out& p_Out, const DbMeshRecord& p_Mesh) {
    const std::uint32_t r = p_Mesh.version;
    p_Out.Word(r);
    if (r < 1) return;
    // The filler arrays take their counts from positions and facePlanes, so their count words
    // match those arrays.
    const std::vector<std::uint16_t> fillerShorts(p_Mesh.positions.size(), 0xBEEF);
    const std::vector<CVector3> fillerVectors(p_Mesh.facePlanes.size(), CVector3(kFiller, kFiller, kFiller));
    std::vector<CVector3> faceNormals;
    for (const DbPlane& plane : p_Mesh.facePlanes)
        faceNormals.emplace_back(plane.nx, plane.ny, plane.nz);
    p_Out.Text(p_Mesh.name);
    p_Out.Text(p_Mesh.secondName);
    p_Out.Box(p_Mesh.box);
    p_Out.Word(p_Mesh.vertexCount);
    p_Out.Word(p_Mesh.faceCount);
    p_Out.Word(p_Mesh.cornerCount);
    p_Out.Array(p_Mesh.materialNames);
    p_Out.Array(p_Mesh.positions);
    p_Out.Array(p_Mesh.unknownWords1);
    // Versions below 8 carry one 0xBEEF short per position in a slot the reader drops.
    if (r < 8) p_Out.Array(fillerShorts);
    p_Out.Array(p_Mesh.faceSlots);
    // Versions below 6 store only face normals, built from each plane's nx, ny and nz with d left
    // out. Version 6 and later write the full planes at the end instead.
    if (r < 6) p_Out.Array(faceNormals);
    p_Out.Array(p_Mesh.unknownWords2);
    p_Out.Array(p_Mesh.cornerVertices);
    p_Out.Array(p_Mesh.cornerColours);
    p_Out.Array(p_Mesh.cornerNormals);
    p_Out.Array(p_Mesh.texCoords);
    p_Out.Array(p_Mesh.texCoords2);
    p_Out.Array(p_Mesh.texCoords3);
    p_Out.Array(p_Mesh.unknownWords3);
    if (r < 6) p_Out.Array(fillerVectors);
    if (r >= 4) {
        p_Out.Array(p_Mesh.unknownShorts);
        p_Out.Array(p_Mesh.slotFaceCounts);
        // Versions 4 and 5 carry a fixed two-word array here.
        if (r < 6) p_Out.Array(std::vector<std::uint32_t>{0xDEADBEEF, 0xFEEDFACE});
        p_Out.Array(p_Mesh.boneNames);
        p_Out.Array(p_Mesh.vertexBones);
        p_Out.Array(p_Mesh.cornerShadingSlots);
        p_Out.Array(p_Mesh.slotShadingCounts);
        p_Out.Array(p_Mesh.shadingSlotVertices);
        p_Out.Array(p_Mesh.shadingSlotNormals);
        p_Out.Array(p_Mesh.shadingNormals);
    }
    // Version 5 gets the per-position filler shorts a second time, after the shading arrays.
    if (r == 5) p_Out.Array(fillerShorts);
    if (r >= 6) {
        p_Out.Array(p_Mesh.facePlanes);
        p_Out.Array(p_Mesh.edgePlanes);
    }
}

// Version 0 ends the record after the version word. Version 7 adds nodeWord, version 9 adds a word
// array, and version 10 adds three more arrays.
void WriteNode(Out& p_Out, const DbNodeRecord& p_Node) {
    const std::uint32_t r = p_Node.version;
    p_Out.Word(r);
    if (r < 1) return;
    p_Out.Text(p_Node.name);
    p_Out.Text(p_Node.typeName);
    p_Out.Text(p_Node.meshName);
    p_Out.Text(p_Node.parentName);
    p_Out.Vec4(p_Node.rotation);
    p_Out.Vec3(p_Node.position);
    p_Out.Float(p_Node.scale);
    if (r >= 7) p_Out.Word(p_Node.nodeWord);
    if (r >= 9) p_Out.Array(p_Node.unknownWords);
    if (r >= 10) {
        p_Out.Array(p_Node.unknownUVs);
        p_Out.Array(p_Node.unknownTexts);
        p_Out.Array(p_Node.unknownShorts);
    }
}

void WriteMaterial(Out& p_Out, const DbMaterialRecord& p_Material) {
    const std::uint32_t r = p_Material.version;
    p_Out.Word(r);
    if (r < 1) return;
    p_Out.Text(p_Material.name);
    p_Out.Text(p_Material.secondName);
    p_Out.Text(p_Material.textureName);
    // These texts are written with no count, so their number must be known to whoever reads the
    // record.
    for (const CString& text : p_Material.otherTexts)
        p_Out.Text(text);
    p_Out.Word(p_Material.colourA);
    p_Out.Word(p_Material.colourB);
    p_Out.Word(p_Material.colourC);
    p_Out.Word(p_Material.colourD);
    p_Out.Float(p_Material.value);
    p_Out.Float(p_Material.transparency);
    p_Out.Word(p_Material.flags);
    if (r >= 4) p_Out.Float(p_Material.secondValue);
}

void WriteTrack(Out& p_Out, const DbTrackRecord& p_Track) {
    const std::uint32_t tr = p_Track.version;
    p_Out.Word(tr);
    if (tr < 1) return;
    // Versions below 9 hold one extra filler value after each TCB key's own rotation, scale or
    // position.
    const bool extra = tr < 9;
    p_Out.Text(p_Track.name);
    p_Out.Text(p_Track.secondName);
    p_Out.Word(p_Track.frameCount);
    // From version 9 on, a rotation key is 76 bytes: time 4, rotation 16, incoming 16, outgoing
    // 16, word 4 and TCB 20. Below version 9 the filler adds 16 bytes, making 92.
    p_Out.Array(p_Track.tcbRotations, [&](const DbTcbRotationKey& p_Key) {
        p_Out.Word(p_Key.time);
        p_Out.Vec4(p_Key.rotation);
        if (extra) p_Out.Vec4(CQuaternion(kFiller, kFiller, kFiller, kFiller));
        p_Out.Vec4(p_Key.incoming);
        p_Out.Vec4(p_Key.outgoing);
        p_Out.Word(p_Key.word);
        p_Out.Tcb(p_Key.params);
    });
    p_Out.Array(p_Track.tcbScales, [&](const DbTcbScaleKey& p_Key) {
        p_Out.Word(p_Key.time);
        p_Out.Vec3(p_Key.scale);
        if (extra) p_Out.Vec3(CVector3(kFiller, kFiller, kFiller));
        p_Out.Tcb(p_Key.params);
    });
    p_Out.Array(p_Track.tcbPositions, [&](const DbTcbPositionKey& p_Key) {
        p_Out.Word(p_Key.time);
        p_Out.Vec3(p_Key.position);
        if (extra) p_Out.Vec3(CVector3(kFiller, kFiller, kFiller));
        p_Out.Vec3(p_Key.incoming);
        p_Out.Vec3(p_Key.outgoing);
        p_Out.Tcb(p_Key.params);
    });
    p_Out.Array(p_Track.morphTargets, [&](const DbMorphTarget& p_Target) {
        p_Out.Text(p_Target.name);
        p_Out.Word(p_Target.word);
        p_Out.Array(p_Target.positions);
        // The values follow with no count of their own.
        for (float value : p_Target.values)
            p_Out.Float(value);
    });
    if (tr >= 4) {
        p_Out.Array(p_Track.notes, [&](const DbNoteKey& p_Key) {
            p_Out.Word(p_Key.time);
            p_Out.Text(p_Key.note);
        });
    }
    // Version 11 adds plain time-and-value keys. vectorKey is shared by scales and positionKeys,
    // which have the same layout.
    if (tr >= 11) {
        p_Out.Array(p_Track.rotations, [&](const DbRotationKey& p_Key) {
            p_Out.Word(p_Key.time);
            p_Out.Vec4(p_Key.rotation);
        });
        const auto vectorKey = [&](const DbVectorKey& p_Key) {
            p_Out.Word(p_Key.time);
            p_Out.Vec3(p_Key.vector);
        };
        p_Out.Array(p_Track.scales, vectorKey);
        p_Out.Array(p_Track.positionKeys, vectorKey);
    }
}

// Encodes one table entry into a buffer of its own: the key text, then the record. Because records
// are encoded when they are added, later changes to the caller's record do not reach the output.
template <class Write> std::vector<std::uint8_t> Entry(const CString& p_Key, Write p_Write) {
    std::vector<std::uint8_t> bytes;
    Out out(bytes);
    out.Text(p_Key);
    p_Write(out);
    return bytes;
}

// Writes the entry count and then the entries back to back. No entry carries a length, so a reader
// must parse each entry to find the next.
void AppendTable(std::vector<std::uint8_t>& p_Bytes,
                 const std::vector<std::vector<std::uint8_t>>& p_Entries) {
    Out(p_Bytes).Word(static_cast<std::uint32_t>(p_Entries.size()));
    for (const auto& entry : p_Entries)
        p_Bytes.insert(p_Bytes.end(), entry.begin(), entry.end());
}

} // namespace

// Entries keep the order of the calls, and duplicate keys are stored as given.
void DbFileWriter::AddString(const CString& p_Key, const CString& p_Text) {
    m_Strings.push_back(Entry(p_Key, [&](Out& p_Out) { p_Out.Text(p_Text); }));
}

void DbFileWriter::AddMesh(const CString& p_Key, const DbMeshRecord& p_Mesh) {
    m_Meshes.push_back(Entry(p_Key, [&](Out& p_Out) { WriteMesh(p_Out, p_Mesh); }));
}

void DbFileWriter::AddNode(const CString& p_Key, const DbNodeRecord& p_Node) {
    m_Nodes.push_back(Entry(p_Key, [&](Out& p_Out) { WriteNode(p_Out, p_Node); }));
}

void DbFileWriter::AddMaterial(const CString& p_Key, const DbMaterialRecord& p_Material) {
    m_Materials.push_back(Entry(p_Key, [&](Out& p_Out) { WriteMaterial(p_Out, p_Material); }));
}

void DbFileWriter::AddTrack(const CString& p_Key, const DbTrackRecord& p_Track) {
    m_Tracks.push_back(Entry(p_Key, [&](Out& p_Out) { WriteTrack(p_Out, p_Track); }));
}

// Cameras and placements, unlike meshes, nodes, materials and tracks, have no version word in
// their records.
void DbFileWriter::AddCamera(const CString& p_Key, const DbCameraRecord& p_Camera) {
    m_Cameras.push_back(Entry(p_Key, [&](Out& p_Out) {
        p_Out.Text(p_Camera.name);
        p_Out.Text(p_Camera.secondName);
        p_Out.Vec4(p_Camera.rotation);
        p_Out.Vec3(p_Camera.position);
        p_Out.Float(p_Camera.fov);
        p_Out.Float(p_Camera.nearDistance);
        p_Out.Float(p_Camera.farDistance);
        p_Out.Word(p_Camera.word);
    }));
}

void DbFileWriter::AddPlacement(const CString& p_Key, const DbPlacementRecord& p_Placement) {
    m_Placements.push_back(Entry(p_Key, [&](Out& p_Out) {
        p_Out.Text(p_Placement.name);
        p_Out.Text(p_Placement.secondName);
        p_Out.Vec4(p_Placement.rotation);
        p_Out.Vec3(p_Placement.position);
        // The words are written with no count.
        for (std::uint32_t word : p_Placement.words)
            p_Out.Word(word);
    }));
}

void DbFileWriter::AddObsolete(const CString& p_Key, const std::vector<std::uint32_t>& p_Words) {
    m_Obsolete.push_back(Entry(p_Key, [&](Out& p_Out) { p_Out.Array(p_Words); }));
}

// Writes the first word and the version, then tables in a fixed order. Version 1 adds strings,
// meshes, nodes, materials and tracks; version 2 adds cameras and placements; versions 3 through 8
// add the obsolete table. Version 0 yields only 8 bytes. Entries added to a table the version
// leaves out are dropped, and since Bytes changes nothing it can be called again.
std::vector<std::uint8_t> DbFileWriter::Bytes() const {
    std::vector<std::uint8_t> bytes;
    Out out(bytes);
    out.Word(m_FirstWord);
    out.Word(m_Version);
    if (m_Version >= 1)
        for (const Entries* table : {&m_Strings, &m_Meshes, &m_Nodes, &m_Materials, &m_Tracks})
            AppendTable(bytes, *table);
    if (m_Version >= 2) {
        AppendTable(bytes, m_Cameras);
        AppendTable(bytes, m_Placements);
    }
    // For example, at version 9 any obsolete entries are left out.
    if (m_Version >= 3 && m_Version <= 8) AppendTable(bytes, m_Obsolete);
    return bytes;
}

} // namespace tools
