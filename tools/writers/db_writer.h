// Scene file (.db) writer for fixtures and the demo: any file version from 0 to 11 and any
// record version, each record written with exactly the fields its own version carries.
#pragma once

#include "media/scene/dbfile.h"

#include <cstdint>
#include <vector>

namespace tools {

// Entries are written in the order they are added, so a key may be written twice. Fields that
// a version stores but the reader drops (and the face normals of meshes below record version
// 6, taken from the face planes' normals) are written with filler values of their own, so a
// reader that took them for real fields would read wrong values.
class DbFileWriter {
public:
    explicit DbFileWriter(std::uint32_t p_Version, std::uint32_t p_FirstWord = 0)
        : m_Version(p_Version), m_FirstWord(p_FirstWord) {}

    void AddString(const CString& p_Key, const CString& p_Text);
    void AddMesh(const CString& p_Key, const DbMeshRecord& p_Mesh);
    void AddNode(const CString& p_Key, const DbNodeRecord& p_Node);
    void AddMaterial(const CString& p_Key, const DbMaterialRecord& p_Material);
    void AddTrack(const CString& p_Key, const DbTrackRecord& p_Track);
    void AddCamera(const CString& p_Key, const DbCameraRecord& p_Camera);
    void AddPlacement(const CString& p_Key, const DbPlacementRecord& p_Placement);
    // The table that file versions 3 to 8 carry after the placements.
    void AddObsolete(const CString& p_Key, const std::vector<std::uint32_t>& p_Words);

    // The whole file; the tables its version does not carry are left out.
    std::vector<std::uint8_t> Bytes() const;

private:
    using Entries = std::vector<std::vector<std::uint8_t>>;

    std::uint32_t m_Version;
    std::uint32_t m_FirstWord;
    Entries m_Strings, m_Meshes, m_Nodes, m_Materials, m_Tracks, m_Cameras, m_Placements, m_Obsolete;
};

} // namespace tools
