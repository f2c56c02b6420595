// Tolerant comparisons and seeded random values for the tests of the 3D math and its users.
#pragma once

#include "framework/math3d.h"

#include <gtest/gtest.h>

#include <numbers>
#include <random>

namespace math_test {

constexpr float kPi = std::numbers::pi_v<float>;

// Uses an absolute tolerance per component, each checked on its own, so a failure names the
// component that is off.
inline void ExpectNear(const CVector3& p_Actual, const CVector3& p_Expected, float p_Tolerance = 1e-5f) {
    EXPECT_NEAR(p_Actual.x, p_Expected.x, p_Tolerance);
    EXPECT_NEAR(p_Actual.y, p_Expected.y, p_Tolerance);
    EXPECT_NEAR(p_Actual.z, p_Expected.z, p_Tolerance);
}

inline void ExpectNear(const CQuaternion& p_Actual, const CQuaternion& p_Expected,
                       float p_Tolerance = 1e-5f) {
    EXPECT_NEAR(p_Actual.x, p_Expected.x, p_Tolerance);
    EXPECT_NEAR(p_Actual.y, p_Expected.y, p_Tolerance);
    EXPECT_NEAR(p_Actual.z, p_Expected.z, p_Tolerance);
    EXPECT_NEAR(p_Actual.w, p_Expected.w, p_Tolerance);
}

// q and -q are the same rotation.
inline void ExpectSameRotation(const CQuaternion& p_Actual, const CQuaternion& p_Expected,
                               float p_Tolerance = 1e-5f) {
    // A negative four-dimensional dot product puts the two in opposite hemispheres. Negating
    // p_Actual then brings it next to p_Expected whenever both are the same rotation.
    const float sign = p_Actual.x * p_Expected.x + p_Actual.y * p_Expected.y + p_Actual.z * p_Expected.z +
                                   p_Actual.w * p_Expected.w <
                               0.0f
                           ? -1.0f
                           : 1.0f;
    ExpectNear(CQuaternion(sign * p_Actual.x, sign * p_Actual.y, sign * p_Actual.z, sign * p_Actual.w),
               p_Expected, p_Tolerance);
}

class Random {
public:
    // std::mt19937 yields the same sequence for the same seed, so each random test repeats
    // exactly.
    explicit Random(unsigned p_Seed) : m_Engine(p_Seed) {}
    // Each call draws from [p_Low, p_High) with a fresh distribution over the shared engine.
    float Uniform(float p_Low, float p_High) {
        return std::uniform_real_distribution<float>(p_Low, p_High)(m_Engine);
    }
    CVector3 Vector(float p_Range) {
        return {Uniform(-p_Range, p_Range), Uniform(-p_Range, p_Range), Uniform(-p_Range, p_Range)};
    }
    // Rejects axes shorter than 0.1. The axis-angle constructor normalises the axis, so the result
    // is a unit quaternion with an angle in [-pi, pi).
    CQuaternion UnitQuaternion() {
        CVector3 axis;
        do
            axis = Vector(1.0f);
        while (axis.LengthSquared() < 0.01f);
        return CQuaternion(axis, Uniform(-kPi, kPi));
    }

private:
    std::mt19937 m_Engine;
};

} // namespace math_test
