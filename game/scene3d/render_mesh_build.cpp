// CRenderMesh::Build: a render mesh from a scene file's mesh record, refused when the record's
// arrays disagree with its counts (the draw stage trusts them without checking).
#include "game/kernel/error.h"
#include "render3d/render_mesh.h"
#include "media/scene/dbfile.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {

// Why a record cannot be drawn, or null when it can.
const char* CheckRecord(const DbMeshRecord& p_Record, std::uint32_t p_Options) {
    // The counts are widened to 64 bits so that 3 * faces and the summed slot counts below cannot
    // wrap.
    const std::uint64_t vertices = p_Record.vertexCount;
    const std::uint64_t faces = p_Record.faceCount;
    // Corner indices are read as 16-bit values, so a larger vertex count could not all be
    // addressed.
    if (vertices > 0xFFFF) return "plus de 65535 sommets";
    if (p_Record.positions.size() != vertices) return "positions";
    // Each face has exactly three corners: 4 faces need a corner count of 12 and 12 corner
    // entries.
    if (p_Record.cornerCount != 3 * faces || p_Record.cornerVertices.size() != p_Record.cornerCount)
        return "nombre de coins";
    // An index equal to the vertex count or above would read past the positions.
    if (std::any_of(p_Record.cornerVertices.begin(), p_Record.cornerVertices.end(),
                    [&](std::uint16_t p_Vertex) { return p_Vertex >= vertices; }))
        return "indice de sommet";
    // Only records before version 6 need face planes, at least one per face.
    if (p_Record.version < 6 && p_Record.facePlanes.size() < faces) return "normales de faces";
    // Without material data Build copies none of the remaining arrays, so they are not checked.
    if ((p_Options & CRenderMesh::OptionMaterialData) == 0) return nullptr;
    if (!p_Record.texCoords.empty() && p_Record.texCoords.size() != p_Record.cornerCount)
        return "coordonnees de texture";
    if (!p_Record.vertexBones.empty() && p_Record.vertexBones.size() != vertices) return "os des sommets";
    const std::uint64_t slotFaces =
        std::accumulate(p_Record.slotFaceCounts.begin(), p_Record.slotFaceCounts.end(), std::uint64_t{0});
    // The slot counts may cover fewer faces than the mesh has but not more: 10 faces with slots of
    // 6 and 5 are refused.
    if (slotFaces > faces) return "faces par materiau";
    return nullptr;
}

} // namespace

bool CRenderMesh::Build(const DbMeshRecord& p_Record, std::uint32_t p_Options) {
    if (const char* fault = CheckRecord(p_Record, p_Options)) {
        KelError_Log("CRenderMesh::Build() : le mesh %s est incoherent (%s).", p_Record.name.c_str(), fault);
        return false;
    }
    m_Name = p_Record.name;
    m_Flags = 0;
    m_VertexCount = p_Record.vertexCount;
    m_FaceCount = p_Record.faceCount;
    m_CornerCount = p_Record.cornerCount;
    m_SlotCount = 0;
    m_Positions = p_Record.positions;
    // The end marker follows the real entries, so the array holds m_VertexCount + 1 positions; the
    // corner list below likewise holds m_CornerCount + 1 indices.
    m_Positions.push_back(PositionEnd());
    m_CornerIndices = p_Record.cornerVertices;
    m_CornerIndices.push_back(CornerEnd);
    if (p_Options & OptionMaterialData) {
        m_Flags |= FlagMaterialData;
        m_TexCoords.clear();
        for (const DbUV& uv : p_Record.texCoords)
            m_TexCoords.push_back({uv.u, uv.v});
        if (!m_TexCoords.empty()) m_Flags |= FlagTexCoords;
        m_BoneNames = p_Record.boneNames;
        m_VertexBones = p_Record.vertexBones;
        if (!p_Record.slotFaceCounts.empty()) {
            m_SlotFaceCounts = p_Record.slotFaceCounts;
        } else {
            // Faces whose slot byte names no material slot are counted in none.
            m_SlotFaceCounts.assign(p_Record.materialNames.size(), 0);
            // Only faces that have both a face number and a slot byte are counted: two material
            // names and slot bytes {0, 1, 1, 5} give counts {1, 2}.
            const std::size_t faces = std::min<std::size_t>(p_Record.faceCount, p_Record.faceSlots.size());
            for (std::size_t f = 0; f < faces; ++f)
                if (p_Record.faceSlots[f] < m_SlotFaceCounts.size())
                    ++m_SlotFaceCounts[p_Record.faceSlots[f]];
        }
    }
    // The slot count always follows the length of the count list.
    m_SlotCount = static_cast<std::uint32_t>(m_SlotFaceCounts.size());
    return true;
}
