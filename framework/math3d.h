// Single-precision 3D values: vectors, rotation quaternions, 3 x 3 rotation matrices, and the
// lookup tables of the fast square root and inverse square root.
//
// Conventions: right-handed coordinates, angles in radians, matrices act on column vectors
// (v' = M v, stored row by row), quaternions are (x, y, z, w) and q1 * q2 applies q2 first.
// Nothing normalises its inputs unless it says so. Several of these small functions are
// repeated inside hot loops elsewhere, so their arithmetic order is part of their contract.
#pragma once

#include <cstdint>

struct CVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr CVector3() = default;
    constexpr CVector3(float p_X, float p_Y, float p_Z) : x(p_X), y(p_Y), z(p_Z) {}

    void Set(float p_X, float p_Y, float p_Z) {
        x = p_X;
        y = p_Y;
        z = p_Z;
    }
    CVector3 operator*(float p_S) const { return {p_S * x, p_S * y, p_S * z}; }
    // Multiplies by 1 / s, as the callers' hot loops do.
    CVector3 operator/(float p_S) const { return *this * (1.0f / p_S); }
    CVector3 Add(const CVector3& p_Other) const { return {x + p_Other.x, y + p_Other.y, z + p_Other.z}; }
    CVector3 Sub(const CVector3& p_Other) const { return {x - p_Other.x, y - p_Other.y, z - p_Other.z}; }
    float LengthSquared() const { return x * x + y * y + z * z; }
    // Scales to unit length in place; the vector must not be zero.
    CVector3& Normalize();
};

inline float Dot(const CVector3& p_A, const CVector3& p_B) {
    return p_A.x * p_B.x + p_A.y * p_B.y + p_A.z * p_B.z;
}

inline CVector3 Cross(const CVector3& p_A, const CVector3& p_B) {
    return {p_A.y * p_B.z - p_A.z * p_B.y, p_A.z * p_B.x - p_A.x * p_B.z, p_A.x * p_B.y - p_A.y * p_B.x};
}

struct CMatrix3;

struct CQuaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // The identity rotation.
    constexpr CQuaternion() = default;
    constexpr CQuaternion(float p_X, float p_Y, float p_Z, float p_W) : x(p_X), y(p_Y), z(p_Z), w(p_W) {}
    // Rotation by the angle about the axis (normalised here); the identity when the axis is
    // shorter than 2^-23.
    CQuaternion(const CVector3& p_Axis, float p_Angle);
    // The rotation of a rotation matrix.
    explicit CQuaternion(const CMatrix3& p_Matrix);
    // The rotation of CMatrix3::FromLookAt (direction, up).
    CQuaternion(const CVector3& p_Direction, const CVector3& p_Up);

    void Set(float p_X, float p_Y, float p_Z, float p_W) {
        x = p_X;
        y = p_Y;
        z = p_Z;
        w = p_W;
    }
    CQuaternion Conjugate() const { return {-x, -y, -z, w}; }

    // Hamilton product: this x q2 (q2 applied first).
    CQuaternion operator*(const CQuaternion& p_Q2) const {
        const CQuaternion& b = p_Q2;
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    // conjugate (this) x q2.
    CQuaternion ConjugateMultiply(const CQuaternion& p_Q2) const { return Conjugate() * p_Q2; }

    // v turned by this quaternion (q v q*).
    CVector3 Rotate(const CVector3& p_V) const { return RotateBy(x, y, z, w, p_V); }
    // v turned by the conjugate (q* v q).
    CVector3 InverseRotate(const CVector3& p_V) const { return RotateBy(-x, -y, -z, w, p_V); }

private:
    // With u = (ux, uy, uz) and t = w v + u x v: u (u . v) + w t + u x t.
    static CVector3 RotateBy(float p_Ux, float p_Uy, float p_Uz, float p_W, const CVector3& p_V) {
        const CVector3 u(p_Ux, p_Uy, p_Uz);
        const float d = Dot(u, p_V);
        const CVector3 uv = Cross(u, p_V);
        const CVector3 t(p_W * p_V.x + uv.x, p_W * p_V.y + uv.y, p_W * p_V.z + uv.z);
        const CVector3 ut = Cross(u, t);
        return {u.x * d + p_W * t.x + ut.x, u.y * d + p_W * t.y + ut.y, u.z * d + p_W * t.z + ut.z};
    }
};

// Spherical interpolation from q1 (t = 0) to q2 (t = 1) the shorter way round; the result is
// not renormalised.
CQuaternion Slerp(const CQuaternion& p_Q1, const CQuaternion& p_Q2, float p_T);

struct CMatrix3 {
    float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

    // Rotation by the angle about the axis (normalised here; it must not be zero).
    static CMatrix3 FromAxisAngle(const CVector3& p_Axis, float p_Angle);
    // The rotation matrix of a unit quaternion.
    static CMatrix3 FromQuaternion(const CQuaternion& p_Q);
    // The rotation whose local +z is the direction and whose local +y points away from the up
    // vector (a camera's screen-down); when up is nearly parallel to the direction its
    // components rotated one place are used instead. The direction must not be zero.
    static CMatrix3 FromLookAt(const CVector3& p_Direction, const CVector3& p_Up);

    CVector3 Transform(const CVector3& p_V) const {
        return {m[0][0] * p_V.x + m[0][1] * p_V.y + m[0][2] * p_V.z,
                m[1][0] * p_V.x + m[1][1] * p_V.y + m[1][2] * p_V.z,
                m[2][0] * p_V.x + m[2][1] * p_V.y + m[2][2] * p_V.z};
    }
};

// The 16 highest mantissa bits of sqrt and 1/sqrt over the two exponents of [1, 4). A float x
// is looked up at (bits of x >> 12) & 0xFFF (lowest exponent bit, then the 11 highest mantissa
// bits) and the result rebuilt as exponent | (entry << 7), where the exponent field is
// ((bits + 0x3F800000) >> 1) & 0x7F800000 for the square root (0 for x = 0) and
// (0x5F000000 - ((bits >> 23) << 22)) & 0xFF800000 for the inverse square root.
// Both are filled before main by a static initialiser of this unit.
extern std::uint16_t FastSqrtTable[4096];
extern std::uint16_t FastInvSqrtTable[4096];

// Fills both tables; idempotent.
void BuildFastSqrtTables();
