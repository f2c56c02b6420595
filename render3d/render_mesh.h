// The drawable mesh: positions and corner indices with end markers, texture coordinates, the
// faces of each material slot with its material, and the bindings of vertices to bone nodes.
#pragma once

#include "framework/cstring.h"
#include "framework/math3d.h"
#include "render3d/material.h"
#include "render3d/scene_object.h"

#include <cstdint>
#include <list>
#include <vector>

struct DbMeshRecord;

class CRenderMesh {
public:
    static constexpr std::uint32_t FlagMaterialData = 0x2; // built with option 0x2
    static constexpr std::uint32_t FlagTexCoords = 0x100;  // the mesh has texture coordinates
    static constexpr std::uint32_t OptionMaterialData = 0x2;
    static constexpr std::uint16_t CornerEnd = 0xFFFF;

    struct TexCoord {
        float u = 0.0f;
        float v = 0.0f;
    };

    // The position after the last vertex: x with every bit set, y = z = 0.
    static CVector3 PositionEnd();

    // Fills the mesh from a scene file's record; option 0x2 adds the material data (texture
    // coordinates, bones, faces per material slot). False, with a log line and the mesh left
    // empty, when the record's arrays disagree with its counts. Built beside the file records
    // (scene3d), which this library never sees.
    bool Build(const DbMeshRecord& p_Record, std::uint32_t p_Options);

    // Expresses every vertex in the frame of its bone's node and groups the vertices by bone:
    // the k-th of the objects owns the next m_VerticesPerBone[k] vertices. A bone name that no
    // object among the first 256 bears, and a vertex bone past the bone names, bind to object
    // 0; objects from the 256th on own no vertices. Does nothing without objects, vertex bones
    // or bone names, so a second call changes nothing.
    void BindToBones(const CTransform& p_MeshNode, const std::list<CSceneObject>& p_Objects);

    // Copies min(V, target count) target positions over the first positions; returns the bytes
    // copied (12 per position).
    std::uint32_t SetPositions(const std::vector<CVector3>& p_Targets);
    // Moves each of the first min(V, target count) positions toward its target by the weight.
    void BlendPositions(const std::vector<CVector3>& p_Targets, float p_Weight);

    CString m_Name;
    std::uint32_t m_Flags = 0;
    std::uint32_t m_VertexCount = 0;
    std::uint32_t m_FaceCount = 0;
    std::uint32_t m_CornerCount = 0;
    std::uint32_t m_SlotCount = 0;                 // entries of m_SlotFaceCounts: the sub-meshes drawn
    std::vector<CVector3> m_Positions;             // V, then PositionEnd()
    std::vector<std::uint8_t> m_VertexBones;       // per vertex
    std::vector<std::uint16_t> m_SlotFaceCounts;   // faces of each slot, stored slot after slot
    std::vector<std::uint16_t> m_CornerIndices;    // three per face, then CornerEnd
    std::vector<TexCoord> m_TexCoords;             // one pair per corner
    std::vector<CString> m_BoneNames;              // emptied by BindToBones
    std::vector<std::uint16_t> m_VerticesPerBone;  // one per scene object, filled by BindToBones
    std::vector<CMaterial*> m_Materials;           // one per material name of the record, or null
    std::vector<std::uint16_t> m_AttributeIndices; // three per face into colour and alpha words; none loaded
};
