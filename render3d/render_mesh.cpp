// The drawable mesh: bone binding and morph-target blending.
#include "render3d/render_mesh.h"

#include <algorithm>
#include <bit>
#include <cstddef>

// The returned x is the float whose bits are all set; y and z are 0.0f.
CVector3 CRenderMesh::PositionEnd() {
    return {std::bit_cast<float>(0xFFFFFFFFu), 0.0f, 0.0f};
}

// Rebuilds m_Positions, m_VertexBones and m_VerticesPerBone and remaps m_CornerIndices, so the
// drawing data that follows uses the bone grouping made here.
void CRenderMesh::BindToBones(const CTransform& p_MeshNode, const std::list<CSceneObject>& p_Objects) {
    if (p_Objects.empty() || m_VertexBones.empty() || m_BoneNames.empty()) return;
    // Object numbers are bytes: only the first 256 objects can be bones.
    constexpr std::size_t kMaxBones = 256;
    std::vector<const CSceneObject*> bones;
    for (const CSceneObject& object : p_Objects) {
        if (bones.size() == kMaxBones) break;
        bones.push_back(&object);
    }
    // Maps each bone-name slot to the index of the first object, among the first 256, that bears
    // that name; names with no match stay 0. Objects [root, arm, hip] and names {hip, arm} give
    // {2, 1}.
    std::vector<std::uint8_t> boneOfName(m_BoneNames.size(), 0);
    for (std::size_t b = 0; b < m_BoneNames.size(); ++b) {
        const auto match = std::find_if(bones.begin(), bones.end(), [&](const CSceneObject* p_Object) {
            return p_Object->m_Name == m_BoneNames[b];
        });
        if (match != bones.end()) boneOfName[b] = static_cast<std::uint8_t>(match - bones.begin());
    }

    const std::size_t count =
        std::min<std::size_t>({m_VertexCount, m_VertexBones.size(), m_Positions.size()});
    const CQuaternion& meshRotation = p_MeshNode.WorldRotation();
    const CVector3& meshPosition = p_MeshNode.WorldPosition();
    const float meshScale = p_MeshNode.WorldScale();
    for (std::size_t j = 0; j < count; ++j) {
        // The stored vertex bone indexes the bone names and is replaced by an object index; with
        // the map above, 1 becomes 1, and 5, past the names, becomes 0.
        const std::uint8_t bone = m_VertexBones[j] < boneOfName.size() ? boneOfName[m_VertexBones[j]] : 0;
        m_VertexBones[j] = bone;
        const CTransform& node = bones[bone]->m_Node;
        // Mesh-local to world: scale, rotate, then translate by the mesh node; the next steps undo
        // the same operations for the bone's node in reverse order.
        const CVector3 world = meshRotation.Rotate(m_Positions[j] * meshScale).Add(meshPosition);
        // A world scale can still underflow to 0 through its parents.
        const float boneScale = node.WorldScale() == 0.0f ? 1.0f : node.WorldScale();
        m_Positions[j] = node.WorldRotation().InverseRotate(world.Sub(node.WorldPosition())) / boneScale;
    }

    std::vector<std::uint16_t> newIndex(count, 0);
    std::vector<CVector3> positions;
    std::vector<std::uint8_t> vertexBones;
    positions.reserve(count + 1);
    vertexBones.reserve(count);
    m_VerticesPerBone.assign(p_Objects.size(), 0);
    // Buckets vertices by object index and keeps their old order inside a bucket: vertex bones {1,
    // 0, 1} give the order 1, 0, 2, newIndex {1, 0, 2} and m_VerticesPerBone starting {1, 2}.
    for (std::size_t k = 0; k < bones.size(); ++k) {
        for (std::size_t j = 0; j < count; ++j) {
            if (m_VertexBones[j] != k) continue;
            newIndex[j] = static_cast<std::uint16_t>(positions.size());
            positions.push_back(m_Positions[j]);
            vertexBones.push_back(m_VertexBones[j]);
            ++m_VerticesPerBone[k];
        }
    }
    // The end marker follows the regrouped vertices, whose total is count.
    positions.push_back(PositionEnd());
    for (std::uint16_t& corner : m_CornerIndices)
        if (corner != CornerEnd && corner < count) corner = newIndex[corner];
    m_Positions = std::move(positions);
    m_VertexBones = std::move(vertexBones);
    m_BoneNames.clear();
}

std::uint32_t CRenderMesh::SetPositions(const std::vector<CVector3>& p_Targets) {
    const std::size_t n = std::min<std::size_t>({m_VertexCount, p_Targets.size(), m_Positions.size()});
    std::copy_n(p_Targets.begin(), n, m_Positions.begin());
    // Twelve bytes per copied position: 100 copies report 1200.
    return static_cast<std::uint32_t>(12 * n);
}

void CRenderMesh::BlendPositions(const std::vector<CVector3>& p_Targets, float p_Weight) {
    const std::size_t n = std::min<std::size_t>({m_VertexCount, p_Targets.size(), m_Positions.size()});
    for (std::size_t j = 0; j < n; ++j) {
        CVector3& p = m_Positions[j];
        const CVector3& t = p_Targets[j];
        // Linear step toward the target: weight 0 keeps p, weight 1 reaches t, and 0.25 moves x
        // from 0 toward 8 to 2. Weights outside 0..1 overshoot or step away.
        p.Set(p.x + p_Weight * (t.x - p.x), p.y + p_Weight * (t.y - p.y), p.z + p_Weight * (t.z - p.z));
    }
}
