/*
 * Checks the scene-graph node CTransform: parent and sibling links under the shared root, local
 * position, rotation and uniform scale, and a world cache that is filled when read and dropped by
 * setters. Each world result is compared with ReferenceWorld, a double-precision affine map
 * composed from the local values alone along the parent chain, so the cache and the setters are
 * checked against plain matrix products. RandomTree builds seeded trees whose scales can be
 * negative. The randomized tests apply setters relative to any reference node, reparent and
 * destroy nodes, then check every node's world values and which caches are still valid.
 */
#include "framework/transform.h"
#include "tests/framework/math_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace math_test;

// The affine world map of a node, composed in double precision from the local values alone
// (independent of the cache): world (p) = linear p + translation.
struct Affine {
    // Defaults to the identity map, which is what ReferenceWorld returns for the parentless root.
    double linear[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double translation[3] = {0, 0, 0};
};

// Recurses up to the root first, then composes: translation = parent translation + parent linear ×
// local position, and linear = parent linear × rotation matrix × local scale. For a parent at (10,
// 0, 0) with scale 2 and a child at local (2, 0, 0), the child's world translation is 10 + 2·2 =
// 14.
Affine ReferenceWorld(const CTransform& p_Node) {
    if (p_Node.Parent() == nullptr) return Affine();
    const Affine parent = ReferenceWorld(*p_Node.Parent());
    const CMatrix3 r = CMatrix3::FromQuaternion(p_Node.LocalRotation());
    const double s = p_Node.LocalScale();
    const double p[3] = {p_Node.LocalPosition().x, p_Node.LocalPosition().y, p_Node.LocalPosition().z};
    Affine world;
    for (int i = 0; i < 3; ++i) {
        // Starts from the parent's origin; the j loop then adds the parent's linear part applied
        // to the local position.
        world.translation[i] = parent.translation[i];
        for (int j = 0; j < 3; ++j) {
            world.translation[i] += parent.linear[i][j] * p[j];
            // Clears the identity default before accumulating; without it the diagonal would carry
            // an extra 1.
            world.linear[i][j] = 0;
            // The scale is a single number, so multiplying it into each term is the same as
            // scaling the rotation matrix.
            for (int k = 0; k < 3; ++k)
                world.linear[i][j] += parent.linear[i][k] * r.m[k][j] * s;
        }
    }
    return world;
}

// Reads the node's world values through the public getters and compares them with the reference.
// The rotation matrix is multiplied by the world scale, so a negative scale shows up as the sign
// it puts on the whole linear part.
void ExpectWorldMatchesReference(const CTransform& p_Node) {
    const Affine expected = ReferenceWorld(p_Node);
    const CVector3 position = p_Node.GetPosition(CTransform::Root);
    const CMatrix3 rotation = CMatrix3::FromQuaternion(p_Node.GetRotation(CTransform::Root));
    const float scale = p_Node.WorldScale();
    // The position tolerance grows with the distance from the origin: a translation of (10, −20,
    // 5) allows 1e-3 × 36 = 0.036.
    const double tolerance = 1e-3 * (1.0 + std::fabs(expected.translation[0]) +
                                     std::fabs(expected.translation[1]) + std::fabs(expected.translation[2]));
    EXPECT_NEAR(position.x, expected.translation[0], tolerance);
    EXPECT_NEAR(position.y, expected.translation[1], tolerance);
    EXPECT_NEAR(position.z, expected.translation[2], tolerance);
    // The tolerance of the linear part follows the size of the scale, with a floor of 1e-4 for
    // entries near zero.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(rotation.m[i][j] * scale, expected.linear[i][j], 1e-3 * std::fabs(scale) + 1e-4);
}

// Walks the parent chain upward from p_Node; a node counts as inside its own subtree, and a null
// p_Node gives false.
bool InSubtree(const CTransform* p_Node, const CTransform* p_Top) {
    for (; p_Node != nullptr; p_Node = p_Node->Parent())
        if (p_Node == p_Top) return true;
    return false;
}

// Returns the children in sibling order. For each child it also checks that the child points back
// at p_Node and that the forward and backward sibling links agree.
std::vector<const CTransform*> Children(const CTransform& p_Node) {
    std::vector<const CTransform*> children;
    for (const CTransform* c = p_Node.FirstChild(); c != nullptr; c = c->NextSibling()) {
        EXPECT_EQ(c->Parent(), &p_Node);
        EXPECT_EQ(c->NextSibling() == nullptr || c->NextSibling()->PreviousSibling() == c, true);
        children.push_back(c);
    }
    return children;
}

// A random tree of nodes under the root with random local values, scales of either sign.
class RandomTree {
public:
    // The first node goes under the root without drawing a chance. Each later one goes under the
    // root one time in five and otherwise under an earlier node, so the construction cannot build
    // a cycle.
    RandomTree(unsigned p_Seed, int p_Count) : m_Random(p_Seed) {
        for (int i = 0; i < p_Count; ++i) {
            CTransform* parent = i == 0 || Chance(0.2f) ? CTransform::Root : Pick();
            m_Nodes.push_back(std::make_unique<CTransform>(parent, m_Random.Vector(10.0f),
                                                           m_Random.UnitQuaternion(), Scale()));
        }
    }
    ~RandomTree() {
        while (!m_Nodes.empty())
            m_Nodes.pop_back(); // children first would be fine too: destruction hands them over
    }

    // Each call draws one value, so adding or removing a call shifts every later draw of the
    // seeded sequence.
    bool Chance(float p_P) { return m_Random.Uniform(0.0f, 1.0f) < p_P; }
    // The magnitude lies between 0.5 and 2 and is negated with probability 0.15, so this never
    // yields a zero scale.
    float Scale() { return m_Random.Uniform(0.5f, 2.0f) * (Chance(0.15f) ? -1.0f : 1.0f); }
    // Scaling by 0.9999 keeps the truncated index below the size: with 30 nodes the largest index
    // is 29. Needs at least one node.
    CTransform* Pick() {
        return m_Nodes[static_cast<size_t>(m_Random.Uniform(0.0f, 0.9999f) * m_Nodes.size())].get();
    }
    // Returns the root one time in five and otherwise any tree node, which may be the very node
    // being edited.
    CTransform* PickReference() {
        const float r = m_Random.Uniform(0.0f, 1.0f);
        return r < 0.2f ? CTransform::Root : Pick();
    }
    // Exposed so tests can draw further values from the same seeded sequence and erase nodes
    // directly.
    Random& Values() { return m_Random; }
    std::vector<std::unique_ptr<CTransform>>& Nodes() { return m_Nodes; }

private:
    Random m_Random;
    std::vector<std::unique_ptr<CTransform>> m_Nodes;
};

// A default node becomes the root's first child with an invalid world cache, and the first
// WorldScale read fills it.
TEST(Transform, DefaultNodeAndRoot) {
    ASSERT_NE(CTransform::Root, nullptr);
    CTransform node;
    EXPECT_EQ(node.Parent(), CTransform::Root);
    EXPECT_EQ(CTransform::Root->FirstChild(), &node);
    EXPECT_FALSE(node.IsWorldValid());
    EXPECT_EQ(node.WorldScale(), 1.0f);
    EXPECT_TRUE(node.IsWorldValid());

    // The root cannot be changed by any setter or by assignment.
    CTransform& root = *CTransform::Root;
    root.SetPosition(CTransform::Root, {1, 2, 3});
    root.SetRotation(CTransform::Root, CQuaternion(CVector3(0, 1, 0), 1.0f));
    root.Rotate(&root, CQuaternion(CVector3(0, 1, 0), 1.0f));
    root.SetScale(CTransform::Root, 5.0f);
    root.SetParent(&node, 1);
    root = node;
    EXPECT_EQ(root.Parent(), nullptr);
    ExpectNear(root.LocalPosition(), {0, 0, 0});
    ExpectNear(root.LocalRotation(), CQuaternion());
    EXPECT_EQ(root.LocalScale(), 1.0f);
    EXPECT_TRUE(root.IsWorldValid());

    // A further use of the counted initialiser keeps the same root alive.
    { CTransformRootInit extra; }
    EXPECT_EQ(CTransform::Root, &root);
}

// With the root as reference, world and local values coincide for a child of the root.
TEST(Transform, SetAndGetAgainstRootAndParent) {
    CTransform child;
    child.SetPosition(CTransform::Root, {1, 2, 3});
    ExpectNear(child.GetPosition(CTransform::Root), {1, 2, 3});
    ExpectNear(child.LocalPosition(), {1, 2, 3});

    CTransform parent(CTransform::Root, {10, 0, 0}, CQuaternion(), 2.0f);
    CTransform grandchild(&parent, {}, CQuaternion(), 1.0f);
    // The parent sits at x = 10 with scale 2, so world x = 14 needs local x = (14 − 10) / 2 = 2.
    grandchild.SetPosition(CTransform::Root, {14, 0, 0});
    ExpectNear(grandchild.LocalPosition(), {2, 0, 0});
    ExpectNear(grandchild.GetPosition(&parent), {2, 0, 0});
    // Relative to itself, a node is at the origin with identity rotation.
    ExpectNear(grandchild.GetPosition(&grandchild), {0, 0, 0});
    ExpectNear(grandchild.GetRotation(&grandchild), CQuaternion());
}

TEST(Transform, SetScaleReplacesZeroAndNaNButKeepsNegative) {
    CTransform unit(CTransform::Root, {}, CQuaternion(), 1.0f);
    CTransform node(&unit, {}, CQuaternion(), 3.0f);
    CTransform reference(CTransform::Root, {}, CQuaternion(), 0.5f);
    // Zero and NaN become a local scale of 1 even against the 0.5 reference, where a relative 1
    // would have meant local 0.5. A relative 4 against that reference gives world 2, which is
    // local 2 under the unit-scale parent.
    struct Case {
        const CTransform* ref;
        float scale;
        float expectedLocal;
    } const cases[] = {
        {CTransform::Root, 0.0f, 1.0f},
        {CTransform::Root, NAN, 1.0f},
        {CTransform::Root, -2.0f, -2.0f},
        {&unit, 0.0f, 1.0f},
        {&unit, NAN, 1.0f},
        {&unit, -2.0f, -2.0f},
        {&reference, 0.0f, 1.0f},
        {&reference, 4.0f, 2.0f},
        {&reference, -4.0f, -2.0f},
    };
    // The same node is reused, so each case overwrites the scale set by the previous one.
    for (const Case& c : cases) {
        node.SetScale(c.ref, c.scale);
        EXPECT_EQ(node.LocalScale(), c.expectedLocal) << "scale " << c.scale;
    }
}

TEST(Transform, SetParentKeepsWorldOrLocalValues) {
    CTransform a(CTransform::Root, {1, 0, 0}, CQuaternion(CVector3(0, 0, 1), 0.3f), 1.0f);
    CTransform b(CTransform::Root, {0, 5, 0}, CQuaternion(CVector3(1, 0, 0), 1.1f), 3.0f);
    CTransform node(&a, {2, 3, 4}, CQuaternion(CVector3(0, 1, 0), 0.7f), 0.5f);

    const CVector3 world = node.GetPosition(CTransform::Root);
    const CQuaternion worldRotation = node.GetRotation(CTransform::Root);
    const float worldScale = node.WorldScale();
    // Flag 1 keeps the world position, rotation and scale, so the local values are recomputed
    // under b.
    node.SetParent(&b, 1);
    EXPECT_EQ(node.Parent(), &b);
    EXPECT_EQ(b.FirstChild(), &node);
    EXPECT_EQ(a.FirstChild(), nullptr);
    ExpectNear(node.GetPosition(CTransform::Root), world, 1e-4f);
    ExpectSameRotation(node.GetRotation(CTransform::Root), worldRotation);
    EXPECT_NEAR(node.WorldScale(), worldScale, 1e-6f);

    const CVector3 local = node.LocalPosition();
    // Flag 0 keeps the local values instead, so the world values follow the new parent.
    node.SetParent(&a, 0);
    ExpectNear(node.LocalPosition(), local);
    ExpectWorldMatchesReference(node);

    // No-ops: onto itself and onto its current parent.
    node.SetParent(&node, 1);
    node.SetParent(&a, 1);
    EXPECT_EQ(node.Parent(), &a);
    ExpectNear(node.LocalPosition(), local);
}

TEST(Transform, AssignmentAndCopyTakeTheOthersPlaceAndLocalValues) {
    CTransform parent(CTransform::Root, {1, 2, 3}, CQuaternion(CVector3(0, 0, 1), 0.5f), 2.0f);
    CTransform other(&parent, {4, 5, 6}, CQuaternion(CVector3(1, 0, 0), 0.25f), 0.5f);
    CTransform copy(other);
    EXPECT_EQ(copy.Parent(), &parent);
    ExpectNear(copy.LocalPosition(), other.LocalPosition());
    ExpectNear(copy.LocalRotation(), other.LocalRotation());
    EXPECT_EQ(copy.LocalScale(), 0.5f);
    ExpectNear(copy.GetPosition(CTransform::Root), other.GetPosition(CTransform::Root));

    CTransform child(&copy, {1, 0, 0}, CQuaternion(), 1.0f);
    // Fills the child's cache so that the invalidation caused by the assignment below can be seen.
    child.GetPosition(CTransform::Root);
    // Assigning from the parentless root leaves copy under the root, with identity local values.
    // Its children stay attached and their caches are dropped.
    copy = *CTransform::Root;
    EXPECT_EQ(copy.Parent(), CTransform::Root);
    ExpectNear(copy.LocalPosition(), {0, 0, 0});
    EXPECT_EQ(child.Parent(), &copy); // the children come along
    EXPECT_FALSE(child.IsWorldValid());
    // With copy now at the identity under the root, the child's world position is just its local
    // (1, 0, 0).
    ExpectNear(child.GetPosition(CTransform::Root), {1, 0, 0});
}

TEST(Transform, RandomTreesComposeLikeMatrices) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
        RandomTree tree(seed, 40);
        for (const auto& node : tree.Nodes())
            ExpectWorldMatchesReference(*node);
    }
}

// One setter on a random node relative to a random reference, checked by reading back.
void RandomEdit(RandomTree& tree, int n) {
    CTransform* node = tree.Pick();
    CTransform* ref = tree.PickReference();
    if (InSubtree(ref, node) && ref != node) return; // values relative to a descendant move with the node
    SCOPED_TRACE(testing::Message() << "step " << n);
    // The step number picks the setter, so every fourth step repeats the same kind of edit.
    switch (n % 4) {
    case 0: {
        const CVector3 v = tree.Values().Vector(20.0f);
        node->SetPosition(ref, v);
        // Relative to itself, the node reads back the origin whatever was set, since its frame
        // moves with it.
        ExpectNear(node->GetPosition(ref), ref == node ? CVector3() : v, 2e-3f);
        break;
    }
    case 1: {
        const CQuaternion q = tree.Values().UnitQuaternion();
        node->SetRotation(ref, q);
        // Relative to itself, the rotation reads back as identity, so only other references are
        // compared.
        if (ref != node) ExpectSameRotation(node->GetRotation(ref), q, 1e-4f);
        break;
    }
    case 2: {
        const float s = tree.Scale();
        // Evaluated before the call, so for ref == node the old world scale is used: a world scale
        // of 2 with s = −1.5 expects −3.
        const float expected = (ref == node ? node->WorldScale() : ref->WorldScale()) * s;
        node->SetScale(ref, s);
        EXPECT_NEAR(node->WorldScale(), expected, 1e-4f * std::fabs(expected));
        break;
    }
    case 3: {
        const CQuaternion q = tree.Values().UnitQuaternion();
        const CQuaternion before = node->GetRotation(CTransform::Root);
        // Both rotations are read before Rotate, because with ref == node the call changes them.
        const CQuaternion refRotation = ref->GetRotation(CTransform::Root);
        node->Rotate(ref, q);
        // Against another reference, q is expressed in ref's axes: it is conjugated by ref's world
        // rotation and applied on the left of the old world rotation. Against the node itself, q
        // is applied on the right, in the node's own axes.
        const CQuaternion expected =
            ref == node ? before * q : refRotation * (q * (refRotation.Conjugate() * before));
        ExpectSameRotation(node->GetRotation(CTransform::Root), expected, 1e-4f);
        break;
    }
    }
    // Checks the full chain composition as well, not only the value just set.
    ExpectWorldMatchesReference(*node);
}

TEST(Transform, SettersRoundTripAgainstAnyReference) {
    // Nothing renormalises, so rounding compounds over long chains of edits: a fresh tree
    // every few dozen steps keeps the comparison about the formulas.
    for (unsigned seed = 21; seed <= 30; ++seed) {
        RandomTree tree(seed, 30);
        for (int n = 0; n < 40; ++n)
            RandomEdit(tree, n);
        for (const auto& node : tree.Nodes())
            ExpectWorldMatchesReference(*node);
    }
}

TEST(Transform, SetterInvalidatesOnlyItsSubtree) {
    for (unsigned seed = 31; seed <= 35; ++seed) {
        RandomTree tree(seed, 40);
        for (int n = 0; n < 25; ++n) {
            // Fills every cache first, so any invalid cache afterwards marks exactly what the
            // setter touched.
            for (const auto& node : tree.Nodes())
                node->UpdateWorld();
            CTransform* target = tree.Pick();
            CTransform* ref = tree.PickReference();
            switch (n % 5) {
            case 0:
                target->SetPosition(ref, tree.Values().Vector(5.0f));
                break;
            case 1:
                target->SetRotation(ref, tree.Values().UnitQuaternion());
                break;
            case 2:
                target->Rotate(ref, tree.Values().UnitQuaternion());
                break;
            case 3:
                target->SetScale(ref, tree.Scale());
                break;
            case 4: {
                CTransform* newParent = tree.PickReference();
                // A new parent inside the target's subtree would close a cycle, and the current
                // parent would be a no-op. Such steps skip the checks below.
                if (InSubtree(newParent, target) || newParent == target->Parent()) continue;
                // Case 4 falls on n = 4, 9, 14, 19, 24, so the keep flag alternates 0, 1, 0, 1, 0.
                target->SetParent(newParent, static_cast<std::uint8_t>(n & 1));
                break;
            }
            }
            // Exactly the target and its descendants are expected to be invalid, whatever
            // reference was used.
            for (const auto& node : tree.Nodes())
                EXPECT_EQ(node->IsWorldValid(), !InSubtree(node.get(), target));
            for (const auto& node : tree.Nodes())
                ExpectWorldMatchesReference(*node);
        }
    }
}

TEST(Transform, RotateAboutOwnAxesIsUndoneByTheConjugate) {
    CTransform node(CTransform::Root, {}, CQuaternion(CVector3(1, 2, 3), 0.4f), 1.0f);
    const CQuaternion before = node.LocalRotation();
    const CQuaternion q(CVector3(0, 1, 1), 1.2f);
    // Both rotations are taken in the node's own axes, so the conjugate undoes the first.
    node.Rotate(&node, q);
    node.Rotate(&node, q.Conjugate());
    ExpectNear(node.LocalRotation(), before);
}

TEST(Transform, InvalidationSkipsTheAlreadyInvalidPart) {
    CTransform top;
    CTransform middle(&top, {1, 0, 0}, CQuaternion(), 1.0f);
    CTransform leaf(&middle, {1, 0, 0}, CQuaternion(), 1.0f);
    // Only top's cache is filled and middle's stays invalid: updating a node does not fill its
    // children.
    top.UpdateWorld();
    EXPECT_TRUE(top.IsWorldValid());
    EXPECT_FALSE(middle.IsWorldValid());
    top.SetPosition(CTransform::Root, {5, 0, 0});
    // Reading the leaf fills the chain: 5 + 1 + 1 = 7.
    ExpectNear(leaf.GetPosition(CTransform::Root), {7, 0, 0});
    // A second move of top must still reach the leaf, whose cache the read above filled: 6 + 1 + 1
    // = 8.
    top.SetPosition(CTransform::Root, {6, 0, 0});
    EXPECT_FALSE(leaf.IsWorldValid());
    ExpectNear(leaf.GetPosition(CTransform::Root), {8, 0, 0});
}

TEST(Transform, DestroyingANodeHandsItsChildrenToItsParentKeepingWorldValues) {
    for (unsigned seed = 41; seed <= 45; ++seed) {
        RandomTree tree(seed, 30);
        auto& nodes = tree.Nodes();
        for (int n = 0; n < 10; ++n) {
            // Uses the same scaling as Pick, so the index stays below the size as it shrinks.
            const size_t victimIndex =
                static_cast<size_t>(tree.Values().Uniform(0.0f, 0.9999f) * nodes.size());
            CTransform* victim = nodes[victimIndex].get();
            // Read before the erase, since the erase destroys the victim.
            CTransform* parent = victim->Parent();
            struct Saved {
                const CTransform* node;
                CVector3 position;
                CQuaternion rotation;
                float scale;
            };
            // The world values of every other node are saved before the destruction and expected
            // back within tolerance afterwards.
            std::vector<Saved> saved;
            for (const auto& node : nodes)
                if (node.get() != victim)
                    saved.push_back({node.get(), node->GetPosition(CTransform::Root),
                                     node->GetRotation(CTransform::Root), node->WorldScale()});
            const std::vector<const CTransform*> children = Children(*victim);

            // Erasing destroys the node through its unique_ptr. Its former children must then
            // appear in its parent's child list.
            nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(victimIndex));

            // Children also rechecks the parent's sibling links after the removal.
            const std::vector<const CTransform*> siblings = Children(*parent);
            for (const CTransform* child : children) {
                EXPECT_EQ(child->Parent(), parent);
                EXPECT_NE(std::find(siblings.begin(), siblings.end(), child), siblings.end());
            }
            EXPECT_EQ(std::find(siblings.begin(), siblings.end(), victim), siblings.end());
            for (const Saved& s : saved) {
                ExpectNear(s.node->GetPosition(CTransform::Root), s.position, 2e-3f);
                ExpectSameRotation(s.node->GetRotation(CTransform::Root), s.rotation, 1e-4f);
                EXPECT_NEAR(s.node->WorldScale(), s.scale, 1e-4f * std::fabs(s.scale));
            }
        }
    }
}

} // namespace
