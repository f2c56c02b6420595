/*
 * Checks ComputeRelativeTransform, which fills a NodePlacement with node B's translation, matrix
 * and scale as seen from node A. It is tested first against a table of kinds and zero-scale nodes,
 * then against random transform trees. The table seeds the placement's scale with 99, so a field
 * left unwritten fails, and checks that the call returns the placement it was given. The random
 * test sends a point out through B's world transform and back through A's inverse.
 */
#include "framework/placement.h"
#include "tests/framework/math_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace math_test;

void ExpectMatrixNear(const CMatrix3& p_Actual, const CMatrix3& p_Expected, float p_Tolerance = 1e-5f) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(p_Actual.m[i][j], p_Expected.m[i][j], p_Tolerance) << "element " << i << j;
}

// Takes the matrix by copy and multiplies every element, so a factor of 0 gives the all-zero
// matrix that the zero-scale B case expects.
CMatrix3 Scaled(CMatrix3 p_M, float p_S) {
    for (auto& row : p_M.m)
        for (float& e : row)
            e *= p_S;
    return p_M;
}

TEST(RelativeTransform, KindsAndScaleFixUps) {
    const CQuaternion rotationA(CVector3(0, 1, 0), 0.6f);
    const CQuaternion rotationB(CVector3(1, 1, 0), -1.1f);
    CTransform a(CTransform::Root, {1, 2, 3}, rotationA, 2.0f);
    CTransform b(&a, {0, 0, 5}, rotationB, 2.0f);
    CTransform zeroScale(CTransform::Root, {4, 0, 0}, CQuaternion(), 0.0f); // only the constructor allows it
    // b hangs from a, so b's rotation relative to a is its own local rotation, which every a-to-b
    // case expects.
    const CMatrix3 relative = CMatrix3::FromQuaternion(rotationB);

    struct Case {
        const char* name;
        const CTransform* a;
        const CTransform* b;
        int kind;
        // For zero-scale B, {4,0,0} minus a's {1,2,3} is {3,-2,-3}, halved by a's scale to
        // {1.5,-1,-1.5} and turned back by a's rotation; for zero-scale A, a's {1,2,3} minus
        // {4,0,0} stays {-3,2,3}.
        CVector3 translation;
        CMatrix3 matrix;
        // B's world scale over A's, with a zero read as 1: a to zeroScale is 1 / 2 = 0.5 and
        // zeroScale to a is 2 / 1 = 2, while kinds 0 and 3 leave 1.
        float scale;
    } const cases[] = {
        {"same node", &a, &a, kRelativeFull, {}, CMatrix3(), 1.0f},
        {"child at scale 2", &a, &b, kRelativeFull, {0, 0, 5}, Scaled(relative, 2.0f), 2.0f},
        {"rotation only", &a, &b, kRelativeRotation, {}, relative, 1.0f},
        {"other kinds", &a, &b, 3, {}, CMatrix3(), 1.0f},
        {"kind 0", &a, &b, 0, {}, CMatrix3(), 1.0f},
        // B's zero scale collapses the matrix, while the scale field uses 1 for it: 1 / 2.
        {"zero-scale B", &a, &zeroScale, kRelativeFull, rotationA.InverseRotate({1.5f, -1, -1.5f}),
         Scaled(CMatrix3(), 0.0f), 0.5f},
        // A zero-scale A counts as scale 1 rather than dividing by zero.
        {"zero-scale A",
         &zeroScale,
         &a,
         kRelativeFull,
         {-3, 2, 3},
         Scaled(CMatrix3::FromQuaternion(rotationA), 2.0f),
         2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodePlacement placement;
        placement.scale = 99.0f;
        NodePlacement& result = ComputeRelativeTransform(placement, *c.a, *c.b, c.kind);
        EXPECT_EQ(&result, &placement);
        ExpectNear(placement.translation, c.translation, 1e-5f);
        ExpectMatrixNear(placement.matrix, c.matrix);
        EXPECT_FLOAT_EQ(placement.scale, c.scale);
    }
}

TEST(RelativeTransform, MapsPointsOfBIntoAsFrame) {
    Random random(51);
    std::vector<std::unique_ptr<CTransform>> nodes;
    for (int i = 0; i < 20; ++i) {
        CTransform* parent = nodes.empty() || random.Uniform(0, 1) < 0.3f
                                 ? CTransform::Root
                                 : nodes[static_cast<size_t>(random.Uniform(0, 0.999f) * nodes.size())].get();
        nodes.push_back(std::make_unique<CTransform>(parent, random.Vector(10), random.UnitQuaternion(),
                                                     random.Uniform(0.5f, 2.0f)));
    }
    for (int n = 0; n < 200; ++n) {
        const CTransform& a = *nodes[static_cast<size_t>(random.Uniform(0, 0.999f) * nodes.size())];
        const CTransform& b = *nodes[static_cast<size_t>(random.Uniform(0, 0.999f) * nodes.size())];
        NodePlacement placement;
        ComputeRelativeTransform(placement, a, b, kRelativeFull);
        const CVector3 q = random.Vector(5);
        const CVector3 world = b.WorldPosition().Add(b.WorldRotation().Rotate(q * b.WorldScale()));
        const CVector3 inA = a.WorldRotation().InverseRotate(world.Sub(a.WorldPosition())) / a.WorldScale();
        const CVector3 mapped = placement.matrix.Transform(q).Add(placement.translation);
        const float tolerance = 1e-4f * (1.0f + std::sqrt(inA.LengthSquared()));
        ExpectNear(mapped, inA, tolerance);
        EXPECT_NEAR(placement.scale, b.WorldScale() / a.WorldScale(), 1e-5f);
    }
}

} // namespace
