// Transform nodes: the scene graph of local rigid transforms with uniform scale under one
// world root, with lazily recomputed world values.
#pragma once

#include "framework/math3d.h"

#include <cstdint>

// A point p of a node's own frame is, in its parent's frame, position + Rotate (rotation,
// scale x p). World values compose down from CTransform::Root and are cached; a node whose
// cache is invalid has an invalid cache in every descendant too.
//
// Every operation taking a reference node R accepts the parent (local values),
// CTransform::Root (world values) or any other node (values in that node's frame). R must not
// be null. No operation changes the root.
class CTransform {
public:
    // The world frame. Created by the first CTransformRootInit and freed by the last one.
    static CTransform* Root;

    // Identity, under the root.
    CTransform();
    CTransform(CTransform* p_Parent, const CVector3& p_Position, const CQuaternion& p_Rotation,
               float p_Scale);
    // Under the other node's parent with its local values (see operator=).
    CTransform(const CTransform& p_Other);
    // Hands the children to this node's parent, keeping their world transforms, then leaves it.
    ~CTransform();
    // Moves this node under the other's parent with the other's local values (under the root
    // with the identity when the other is the root); the children come along. Nothing happens
    // on the root or on self-assignment.
    CTransform& operator=(const CTransform& p_Other);

    void SetPosition(const CTransform* p_Ref, const CVector3& p_Position);
    CVector3 GetPosition(const CTransform* p_Ref) const;
    void SetRotation(const CTransform* p_Ref, const CQuaternion& p_Rotation);
    CQuaternion GetRotation(const CTransform* p_Ref) const;
    // Turns the node by q expressed in R's axes (about its own axes when R is this node).
    void Rotate(const CTransform* p_Ref, const CQuaternion& p_Turn);
    // A resulting scale (or any intermediate) of exactly 0 or NaN becomes 1; negative scales stay.
    void SetScale(const CTransform* p_Ref, float p_Scale);

    // Moves the node under a new parent. With keep world non-zero the world transform stays;
    // otherwise the local values stay and the node moves with its new parent. Nothing happens
    // on the root, onto itself or onto its current parent. The new parent must not be a
    // descendant of this node.
    void SetParent(CTransform* p_NewParent, std::uint8_t p_KeepWorld);
    // Rewrites the local values so that, once under the new parent, the world transform is the
    // same; SetParent completes the move.
    void RebaseOnto(const CTransform* p_NewParent);
    // SetParent (new parent, keep world) for every child.
    void ReparentChildren(CTransform* p_NewParent);

    // Brings the cached world values up to date (the parent's first).
    void UpdateWorld() const;

    const CQuaternion& LocalRotation() const { return m_Rotation; }
    const CVector3& LocalPosition() const { return m_Position; }
    float LocalScale() const { return m_Scale; }
    // The world values, brought up to date first.
    const CQuaternion& WorldRotation() const;
    const CVector3& WorldPosition() const;
    float WorldScale() const;
    bool IsWorldValid() const { return m_WorldValid != 0; }

    CTransform* Parent() const { return m_Parent; }
    CTransform* FirstChild() const { return m_FirstChild; }
    CTransform* NextSibling() const { return m_Next; }
    CTransform* PreviousSibling() const { return m_Previous; }

private:
    friend struct CTransformRootInit;
    struct RootTag {};
    explicit CTransform(RootTag);

    void Attach(CTransform* p_Parent);
    // Unlinks the node from its parent's children; the parent pointer stays.
    void Detach();
    // Clears the flags of the valid nodes of a sibling list and of their valid descendants.
    static void InvalidateSubtree(CTransform* p_First);
    // The last step of every setter.
    void Invalidate();

    CQuaternion m_Rotation;
    CVector3 m_Position;
    float m_Scale = 1.0f;
    mutable CQuaternion m_WorldRotation;
    mutable CVector3 m_WorldPosition;
    mutable float m_WorldScale = 1.0f;
    CTransform* m_Parent = nullptr;
    mutable std::uint8_t m_WorldValid = 0;
    CTransform* m_Previous = nullptr;
    CTransform* m_Next = nullptr;
    CTransform* m_FirstChild = nullptr;
};

// Counted start-up object: every unit that includes this header holds one, so the root
// exists before any of that unit's static nodes and outlives them.
struct CTransformRootInit {
    CTransformRootInit();
    ~CTransformRootInit();
    CTransformRootInit(const CTransformRootInit&) = delete;
    CTransformRootInit& operator=(const CTransformRootInit&) = delete;
};

static CTransformRootInit s_TransformRootInit;
