/*
 * Tests CQuaternion, CMatrix3 and Slerp against exact cases and against each other, using values
 * from seeded generators so that every run sees the same numbers. Rotate, InverseRotate,
 * FromQuaternion and FromAxisAngle must agree with one another. Quaternions rebuilt from matrices
 * must match up to sign, and look-at frames must be proper rotations. The last test rebuilds
 * square roots and inverse square roots from the two fast tables and bounds their relative error.
 */
#include "framework/math3d.h"
#include "tests/framework/math_test_util.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <random>

namespace {

using namespace math_test;

// Passes when the columns are orthonormal (each column's dot product is 1 with itself and 0 with
// the others) and the triple product c0 × c1 · c2 is +1, which rules out a reflection.
void ExpectRotationMatrix(const CMatrix3& p_M) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const float d = p_M.m[0][i] * p_M.m[0][j] + p_M.m[1][i] * p_M.m[1][j] + p_M.m[2][i] * p_M.m[2][j];
            EXPECT_NEAR(d, i == j ? 1.0f : 0.0f, 1e-5f) << "columns " << i << ", " << j;
        }
    const CVector3 c0(p_M.m[0][0], p_M.m[1][0], p_M.m[2][0]);
    const CVector3 c1(p_M.m[0][1], p_M.m[1][1], p_M.m[2][1]);
    const CVector3 c2(p_M.m[0][2], p_M.m[1][2], p_M.m[2][2]);
    EXPECT_NEAR(Dot(Cross(c0, c1), c2), 1.0f, 1e-5f) << "determinant";
}

TEST(Quaternion, FromAxisAndAngle) {
    // For axis 3,0,4 and angle pi/2, the unit axis is 0.6,0,0.8 and the half angle is pi/4. The
    // vector part is therefore the axis times 0.7071, and w is 0.7071.
    struct Case {
        CVector3 axis;
        float angle;
        CQuaternion expected;
    } const cases[] = {
        {{0, 0, 0}, 1.0f, {0, 0, 0, 1}},
        {{0, 0, 2}, kPi, {0, 0, 1, 0}},             // the axis is normalised
        {{1e-7f, 0, 0}, 1.0f, {0, 0, 0, 1}},        // below 2^-23: identity
        {{1.1920929e-7f, 0, 0}, kPi, {1, 0, 0, 0}}, // exactly 2^-23 still counts
        {{3, 0, 4}, kPi / 2, {0.6f * 0.70710678f, 0, 0.8f * 0.70710678f, 0.70710678f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis.x << "," << c.axis.y << "," << c.axis.z);
        ExpectNear(CQuaternion(c.axis, c.angle), c.expected);
    }
}

TEST(Quaternion, RotationsAreRightHandedAndComposeRightToLeft) {
    // Quarter turns about z and about x. Right-handed means that z takes x to y and x takes y to
    // z.
    const CQuaternion aboutZ(CVector3(0, 0, 1), kPi / 2);
    const CQuaternion aboutX(CVector3(1, 0, 0), kPi / 2);
    ExpectNear(aboutZ.Rotate({1, 0, 0}), {0, 1, 0});
    ExpectNear(aboutX.Rotate({0, 1, 0}), {0, 0, 1});
    ExpectNear(CMatrix3::FromQuaternion(aboutZ).Transform({1, 0, 0}), {0, 1, 0});
    // aboutX * aboutZ turns about z first: x -> y -> z.
    ExpectNear((aboutX * aboutZ).Rotate({1, 0, 0}), {0, 0, 1});
    ExpectNear((aboutZ * aboutX).Rotate({1, 0, 0}), {0, 1, 0});
}

TEST(Quaternion, ProductRotateMatrixAndInverseAgreeOnRandomValues) {
    // The fixed seed keeps the 500 cases the same in every run. The tolerance is looser because
    // vector components reach 10.
    Random random(11);
    for (int n = 0; n < 500; ++n) {
        const CQuaternion q1 = random.UnitQuaternion();
        const CQuaternion q2 = random.UnitQuaternion();
        const CVector3 v = random.Vector(10.0f);
        ExpectNear((q1 * q2).Rotate(v), q1.Rotate(q2.Rotate(v)), 1e-4f);
        // ConjugateMultiply(q2) must rotate as q2 does and then undo q1.
        ExpectNear(q1.ConjugateMultiply(q2).Rotate(v), q1.InverseRotate(q2.Rotate(v)), 1e-4f);
        ExpectNear(q1.InverseRotate(q1.Rotate(v)), v, 1e-4f);
        ExpectNear(CMatrix3::FromQuaternion(q1).Transform(v), q1.Rotate(v), 1e-4f);
        // A rotation keeps length, so squared lengths of up to 300 must agree within 1e-3.
        EXPECT_NEAR(q1.Rotate(v).LengthSquared(), v.LengthSquared(), 1e-3f);
    }
}

TEST(Matrix, FromAxisAngleMatchesTheQuaternion) {
    Random random(12);
    for (int n = 0; n < 200; ++n) {
        const CVector3 axis = random.Vector(5.0f);
        const float angle = random.Uniform(-2 * kPi, 2 * kPi);
        const CMatrix3 a = CMatrix3::FromAxisAngle(axis, angle);
        const CMatrix3 b = CMatrix3::FromQuaternion(CQuaternion(axis, angle));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-5f);
    }
}

TEST(Quaternion, FromMatrixGivesBackPlusOrMinusQ) {
    Random random(13);
    for (int n = 0; n < 1000; ++n) {
        const CQuaternion q = random.UnitQuaternion();
        // A matrix fixes its quaternion only up to sign, so this uses ExpectSameRotation rather
        // than ExpectNear.
        ExpectSameRotation(CQuaternion(CMatrix3::FromQuaternion(q)), q, 2e-5f);
    }
    // Half turns have trace -1 and take the diagonal branch, once for each largest element.
    const CVector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 2, 3}, {-1, 1, 1}};
    // A half turn has trace 1 + 2cos(pi) = -1, which means w = 0, so the conversion cannot recover
    // the other parts from w.
    for (const CVector3& axis : axes) {
        const CQuaternion q(axis, kPi);
        const CMatrix3 m = CMatrix3::FromQuaternion(q);
        EXPECT_NEAR(m.m[0][0] + m.m[1][1] + m.m[2][2], -1.0f, 1e-5f);
        ExpectSameRotation(CQuaternion(m), q);
    }
}

TEST(Matrix, FromLookAt) {
    // Looking along +z with up -y gives the identity. This fixes the convention that the frame's
    // +y points away from up.
    const CMatrix3 identity = CMatrix3::FromLookAt({0, 0, 1}, {0, -1, 0});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_FLOAT_EQ(identity.m[i][j], i == j ? 1.0f : 0.0f);

    // Up parallel to the direction: the up vector's components rotated, (1, 0, 0), are used.
    const CMatrix3 fallback = CMatrix3::FromLookAt({0, 1, 0}, {0, 1, 0});
    ExpectRotationMatrix(fallback);
    ExpectNear(fallback.Transform({0, 0, 1}), {0, 1, 0});
    ExpectNear(fallback.Transform({0, 1, 0}), {-1, 0, 0}); // away from the substitute up

    Random random(14);
    for (int n = 0; n < 200; ++n) {
        const CVector3 direction = random.Vector(3.0f);
        const CVector3 up = random.Vector(3.0f);
        // Skips directions too short to normalise and up vectors nearly parallel to the direction.
        // Every remaining frame must be a rotation with +z along the direction and +x
        // perpendicular to up.
        if (direction.LengthSquared() < 0.01f || Cross(direction, up).LengthSquared() < 0.01f) continue;
        const CMatrix3 m = CMatrix3::FromLookAt(direction, up);
        ExpectRotationMatrix(m);
        CVector3 n3 = direction;
        ExpectNear(m.Transform({0, 0, 1}), n3.Normalize());
        EXPECT_LT(Dot(m.Transform({0, 1, 0}), up), 0.0f); // +y is screen-down
        EXPECT_NEAR(Dot(m.Transform({1, 0, 0}), up), 0.0f, 1e-5f);
        ExpectSameRotation(CQuaternion(direction, up), CQuaternion(m));
    }
}

TEST(Slerp, EndsMiddleAndShorterWay) {
    const CQuaternion q1(CVector3(0, 0, 1), 0.2f);
    const CQuaternion q2(CVector3(0, 0, 1), 1.4f);
    ExpectNear(Slerp(q1, q2, 0.0f), q1);
    ExpectNear(Slerp(q1, q2, 1.0f), q2);
    // Angles about one axis interpolate linearly: 0.2 + 0.5 × 1.2 = 0.8, and 0.2 + 0.25 × 1.2 =
    // 0.5.
    ExpectNear(Slerp(q1, q2, 0.5f), CQuaternion(CVector3(0, 0, 1), 0.8f));
    ExpectNear(Slerp(q1, q2, 0.25f), CQuaternion(CVector3(0, 0, 1), 0.5f));

    // -q2 is the same rotation as q2: the interpolation still goes the short way, towards q2.
    const CQuaternion minusQ2(-q2.x, -q2.y, -q2.z, -q2.w);
    ExpectSameRotation(Slerp(q1, minusQ2, 0.5f), CQuaternion(CVector3(0, 0, 1), 0.8f));

    const CQuaternion q(0.1f, 0.7f, -0.1f, 0.7f);
    // Going the short way from q to -q means flipping -q back to q, so the midpoint is q itself.
    ExpectNear(Slerp(q, CQuaternion(-q.x, -q.y, -q.z, -q.w), 0.5f), q);

    // Nearly equal rotations blend linearly and nothing is renormalised.
    const CQuaternion twice(0, 0, 0, 2);
    ExpectNear(Slerp(twice, twice, 0.3f), twice);
}

// Rebuilds a result from a table as the render pipeline does.
float LookUp(const std::uint16_t* p_Table, float p_X, bool p_Inverse) {
    // The index is bits 12 to 23: the top 11 mantissa bits plus the exponent's lowest bit. Odd and
    // even exponents therefore use different halves of the table.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(p_X);
    const std::uint32_t entry = p_Table[(bits >> 12) & 0xFFF];
    // For the root, (bits + 0x3F800000) >> 1 halves the biased exponent about 127. For the
    // inverse, subtracting the exponent shifted by 22 from 0x5F000000 negates and halves it. With
    // x = 1.0 these give 0x3F800000 (1.0) and 0x3F000000 (0.5).
    const std::uint32_t exponent = p_Inverse ? (0x5F000000u - ((bits >> 23) << 22)) & 0xFF800000u
                                             : ((bits + 0x3F800000u) >> 1) & 0x7F800000u;
    // The 16-bit entry fills mantissa bits 7 to 22, so the result's lowest 7 bits are always 0.
    return std::bit_cast<float>(exponent | (entry << 7));
}

TEST(FastSqrtTables, SpecialEntriesAndLookUpAccuracy) {
    // 1.0 indexes entry 2048, because 0x3F800000 >> 12 & 0xFFF = 0x800. A zero entry makes the
    // root exactly 1. The entry 0xFFFF under exponent 0.5 gives 0x3F7FFF80, just under 1, for the
    // inverse root.
    EXPECT_EQ(FastSqrtTable[2048], 0u);
    EXPECT_EQ(FastInvSqrtTable[2048], 0xFFFFu);
    EXPECT_FLOAT_EQ(LookUp(FastSqrtTable, 1.0f, false), 1.0f);
    EXPECT_FLOAT_EQ(LookUp(FastSqrtTable, 4.0f, false), 2.0f);
    EXPECT_NEAR(LookUp(FastInvSqrtTable, 1.0f, true), 1.0f, 1e-4f);
    EXPECT_NEAR(LookUp(FastInvSqrtTable, 0.25f, true), 2.0f, 2e-4f);

    Random random(15);
    for (int n = 0; n < 20000; ++n) {
        // Mantissas from 1 to 2 are scaled by 2^-59 to 2^59, since the exponent is truncated
        // toward zero. This covers both exponent parities.
        const float x = std::ldexp(random.Uniform(1.0f, 2.0f), static_cast<int>(random.Uniform(-60, 60)));
        // The index drops the 12 lowest mantissa bits: relative error below 2^-12 plus rounding.
        EXPECT_NEAR(LookUp(FastSqrtTable, x, false) / std::sqrt(x), 1.0f, 3e-4f) << x;
        EXPECT_NEAR(LookUp(FastInvSqrtTable, x, true) * std::sqrt(x), 1.0f, 3e-4f) << x;
        // On the table's own points only the 7 lowest result bits are lost.
        const float onGrid = std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) & ~0xFFFu);
        EXPECT_NEAR(LookUp(FastSqrtTable, onGrid, false) / std::sqrt(onGrid), 1.0f, 2e-5f) << onGrid;
        EXPECT_NEAR(LookUp(FastInvSqrtTable, onGrid, true) * std::sqrt(onGrid), 1.0f, 2e-5f) << onGrid;
    }
}

} // namespace
