// Scene objects kept from a scene file: a transform node with a name and a mesh, and the groups
// of them under one root node that the draw stage walks by bone.
#pragma once

#include "framework/cstring.h"
#include "framework/transform.h"

#include <cstdint>
#include <list>

class CRenderMesh;

struct CSceneObject {
    // A node under p_Parent with the local values; a scale of 0 or NaN stands for 1.
    CSceneObject(CTransform* p_Parent, const CVector3& p_Position, const CQuaternion& p_Rotation,
                 float p_Scale)
        : m_Node(p_Parent, p_Position, p_Rotation, 1.0f) {
        m_Node.SetScale(p_Parent, p_Scale);
    }
    CSceneObject(const CSceneObject&) = delete;
    CSceneObject& operator=(const CSceneObject&) = delete;

    CTransform m_Node;
    CString m_Name;
    std::uint32_t m_Word = 0;
    std::uint32_t m_NodeWord = 0; // 1 marks a skeleton node
    CRenderMesh* m_Mesh = nullptr;
};

// A root node (identity, under the world root) and its objects in build order. The list never
// moves its elements, so the addresses of objects and nodes hold for the group's lifetime.
class CObjectGroup {
public:
    CObjectGroup() = default;
    // The objects go last first, so no node hands children over to its parent on the way.
    ~CObjectGroup() {
        while (!m_Objects.empty())
            m_Objects.pop_back();
    }
    CObjectGroup(const CObjectGroup&) = delete;
    CObjectGroup& operator=(const CObjectGroup&) = delete;

    CTransform m_Root;
    std::list<CSceneObject> m_Objects;
};
