// Transform nodes: setters and getters relative to any node, re-parenting and the world cache.
#include "framework/transform.h"

#include <cmath>

CTransform* CTransform::Root = nullptr;

namespace {

// Use count of the root across every unit's CTransformRootInit. Zero-initialised before any
// constructor runs, so the first user of any unit creates the root.
std::uint32_t g_RootUseCount = 0;

// Degenerate scales collapse geometry for good; they become 1 instead.
float FixScale(float p_Scale) {
    // Only exactly zero and NaN are replaced: FixScale(0) is 1, while FixScale(-2) stays -2 and
    // infinities pass through.
    return (p_Scale == 0.0f || std::isnan(p_Scale)) ? 1.0f : p_Scale;
}

} // namespace

CTransformRootInit::CTransformRootInit() {
    // Only the constructor that finds the count at 0 creates the root.
    if (g_RootUseCount++ == 0) CTransform::Root = new CTransform(CTransform::RootTag{});
}

CTransformRootInit::~CTransformRootInit() {
    // The destructor that brings the count back to 0 frees the root.
    if (--g_RootUseCount == 0) {
        delete CTransform::Root;
        CTransform::Root = nullptr;
    }
}

// The root has no parent and a valid cache of default world values, so UpdateWorld never
// recomputes it and every setter returns early on it.
CTransform::CTransform(RootTag) : m_WorldValid(1) {}

CTransform::CTransform() {
    Attach(Root);
}

CTransform::CTransform(CTransform* p_Parent, const CVector3& p_Position, const CQuaternion& p_Rotation,
                       float p_Scale)
    : m_Rotation(p_Rotation), m_Position(p_Position), m_Scale(p_Scale) {
    // The scale is stored as given, without the 0/NaN check that SetScale applies.
    Attach(p_Parent);
}

CTransform::CTransform(const CTransform& p_Other) {
    // Linked under the root first so that operator= has a list to detach from.
    Attach(Root);
    *this = p_Other;
}

CTransform::~CTransform() {
    if (m_Parent == nullptr) return;
    // The children move while this node is still linked, since rebasing each one reads this node's
    // world values.
    ReparentChildren(m_Parent);
    Detach();
}

CTransform& CTransform::operator=(const CTransform& p_Other) {
    if (this == Root || this == &p_Other) return *this;
    Detach();
    if (&p_Other == Root) {
        Attach(Root);
        m_Rotation = CQuaternion();
        m_Position = CVector3();
        m_Scale = 1.0f;
    } else {
        Attach(p_Other.m_Parent);
        m_Rotation = p_Other.m_Rotation;
        m_Position = p_Other.m_Position;
        m_Scale = p_Other.m_Scale;
    }
    Invalidate();
    return *this;
}

void CTransform::SetPosition(const CTransform* p_Ref, const CVector3& p_Position) {
    if (m_Parent == nullptr) return;
    if (p_Ref == m_Parent) {
        m_Position = p_Position;
    } else {
        // R's frame to world is R's position plus R's rotation of (R's scale × p); for the root, p
        // is already a world point.
        CVector3 world = p_Position;
        if (p_Ref != Root)
            world =
                p_Ref->WorldPosition().Add(p_Ref->WorldRotation().Rotate(p_Position * p_Ref->WorldScale()));
        // Example: parent at world (10,0,0) with scale 2 and no rotation; world (14,0,0) gives
        // local (2,0,0).
        m_Position = m_Parent->WorldRotation().InverseRotate(world.Sub(m_Parent->WorldPosition())) /
                     m_Parent->WorldScale();
    }
    Invalidate();
}

CVector3 CTransform::GetPosition(const CTransform* p_Ref) const {
    if (p_Ref == this) return CVector3();
    if (p_Ref == m_Parent) return m_Position;
    if (p_Ref == Root) return WorldPosition();
    return p_Ref->WorldRotation().InverseRotate(WorldPosition().Sub(p_Ref->WorldPosition())) /
           p_Ref->WorldScale();
}

void CTransform::SetRotation(const CTransform* p_Ref, const CQuaternion& p_Rotation) {
    if (m_Parent == nullptr) return;
    // Conjugates stand for the inverses of unit quaternions: local = inverse(parent world) ×
    // target, where the target is q or R's world rotation × q.
    if (p_Ref == m_Parent)
        m_Rotation = p_Rotation;
    else if (p_Ref == Root)
        m_Rotation = m_Parent->WorldRotation().Conjugate() * p_Rotation;
    else
        m_Rotation = m_Parent->WorldRotation().Conjugate() * (p_Ref->WorldRotation() * p_Rotation);
    Invalidate();
}

CQuaternion CTransform::GetRotation(const CTransform* p_Ref) const {
    if (p_Ref == this) return CQuaternion();
    if (p_Ref == m_Parent) return m_Rotation;
    if (p_Ref == Root) return WorldRotation();
    return p_Ref->WorldRotation().Conjugate() * WorldRotation();
}

void CTransform::Rotate(const CTransform* p_Ref, const CQuaternion& p_Turn) {
    if (m_Parent == nullptr) return;
    // Own axes turn last and parent axes first; the root takes the general branch, where its
    // identity rotation makes the turn one in world axes.
    if (p_Ref == this) {
        m_Rotation = m_Rotation * p_Turn;
    } else if (p_Ref == m_Parent) {
        m_Rotation = p_Turn * m_Rotation;
    } else {
        // Into R's axes, turn there, and back into the parent's axes.
        const CQuaternion& ref = p_Ref->WorldRotation();
        m_Rotation =
            m_Parent->WorldRotation().Conjugate() * (ref * (p_Turn * (ref.Conjugate() * WorldRotation())));
    }
    Invalidate();
}

void CTransform::SetScale(const CTransform* p_Ref, float p_Scale) {
    if (m_Parent == nullptr) return;
    if (p_Ref == m_Parent) {
        m_Scale = FixScale(p_Scale);
    } else {
        // Example via the root: parent world scale 2 and a wanted 6 give local 3; a wanted 0 gives
        // 0 / 2, which becomes 1.
        float world = p_Scale;
        if (p_Ref != Root) world = FixScale(p_Ref->WorldScale() * p_Scale);
        m_Scale = FixScale(world / m_Parent->WorldScale());
    }
    Invalidate();
}

void CTransform::SetParent(CTransform* p_NewParent, std::uint8_t p_KeepWorld) {
    if (m_Parent == nullptr || p_NewParent == this || p_NewParent == m_Parent) return;
    // Rebasing must come before the move, because it reads the old parent through m_Parent.
    if (p_KeepWorld != 0) RebaseOnto(p_NewParent);
    Detach();
    Attach(p_NewParent);
    Invalidate();
}

void CTransform::RebaseOnto(const CTransform* p_NewParent) {
    if (m_Parent == nullptr) return;
    // Example: old parent world scale 2 and local 3 give world 6; a new parent of world scale 4
    // makes the local 1.5.
    const float newScale = FixScale(p_NewParent->WorldScale());
    const CVector3 worldPosition = WorldPosition();
    const CQuaternion worldRotation = WorldRotation();
    m_Scale = FixScale(m_Parent->WorldScale() * m_Scale) / newScale;
    m_Position = p_NewParent->WorldRotation().InverseRotate(worldPosition.Sub(p_NewParent->WorldPosition())) /
                 newScale;
    // The cache is not cleared here; SetParent's Invalidate is what makes the world values follow
    // the new locals.
    m_Rotation = p_NewParent->WorldRotation().Conjugate() * worldRotation;
}

void CTransform::ReparentChildren(CTransform* p_NewParent) {
    CTransform* next = nullptr;
    for (CTransform* child = m_FirstChild; child != nullptr; child = next) {
        // Saved first, since SetParent unlinks the child and clears its m_Next.
        next = child->m_Next;
        child->SetParent(p_NewParent, 1);
    }
}

void CTransform::UpdateWorld() const {
    if (m_WorldValid != 0) return;
    // Children of the root copy their locals unchanged, with the scale unchecked; deeper nodes
    // compose with their parent, recursing up through invalid ancestors.
    if (m_Parent == nullptr || m_Parent == Root) {
        m_WorldRotation = m_Rotation;
        m_WorldPosition = m_Position;
        m_WorldScale = m_Scale;
    } else {
        const CTransform& parent = *m_Parent;
        parent.UpdateWorld();
        m_WorldRotation = parent.m_WorldRotation * m_Rotation;
        // Parent world (10,0,0), no rotation, scale 2, and local (1,0,0) give world (12,0,0).
        m_WorldPosition =
            parent.m_WorldPosition.Add(parent.m_WorldRotation.Rotate(m_Position * parent.m_WorldScale));
        m_WorldScale = FixScale(parent.m_WorldScale * m_Scale);
    }
    m_WorldValid = 1;
}

const CQuaternion& CTransform::WorldRotation() const {
    UpdateWorld();
    return m_WorldRotation;
}

const CVector3& CTransform::WorldPosition() const {
    UpdateWorld();
    return m_WorldPosition;
}

float CTransform::WorldScale() const {
    UpdateWorld();
    return m_WorldScale;
}

void CTransform::Attach(CTransform* p_Parent) {
    m_Parent = p_Parent;
    m_Previous = nullptr;
    // Pushes onto the front of the list without leaving any previous one, so callers Detach first.
    m_Next = p_Parent->m_FirstChild;
    if (m_Next != nullptr) m_Next->m_Previous = this;
    p_Parent->m_FirstChild = this;
}

void CTransform::Detach() {
    if (m_Parent == nullptr) return;
    // Without a previous sibling, the node is the head only if the parent still points to it, so a
    // second Detach changes nothing.
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else if (m_Parent->m_FirstChild == this)
        m_Parent->m_FirstChild = m_Next;
    if (m_Next != nullptr) m_Next->m_Previous = m_Previous;
    m_Previous = nullptr;
    m_Next = nullptr;
}

void CTransform::InvalidateSubtree(CTransform* p_First) {
    for (CTransform* node = p_First; node != nullptr; node = node->m_Next) {
        // Skipped together with its subtree: by the invariant, an invalid node's descendants are
        // already invalid.
        if (node->m_WorldValid == 0) continue;
        if (node->m_FirstChild != nullptr) InvalidateSubtree(node->m_FirstChild);
        node->m_WorldValid = 0;
    }
}

void CTransform::Invalidate() {
    if (m_WorldValid == 0) return;
    InvalidateSubtree(m_FirstChild);
    m_WorldValid = 0;
}
