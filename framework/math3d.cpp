// Out-of-line 3D math: constructors of rotations, Slerp and the fast square-root tables.
#include "framework/math3d.h"

#include <bit>
#include <cmath>

namespace {

// Used both as the shortest axis length the angle-axis constructor accepts and as the gap from 1
// below which Slerp interpolates linearly.
constexpr float kEpsilon = 1.1920929e-7f; // 2^-23

float Length(const CVector3& p_V) {
    return std::sqrt(p_V.LengthSquared());
}

} // namespace

// Multiplies by the reciprocal of the length rather than dividing each component. A zero vector
// gives non-finite components.
CVector3& CVector3::Normalize() {
    *this = *this * (1.0f / std::sqrt(LengthSquared()));
    return *this;
}

// Dividing the sine by the length normalises the axis in the same step. For example, axis (0, 0,
// 2) with angle pi gives s = 1 / 2 and the quaternion (0, 0, 1, 0). An axis shorter than kEpsilon
// leaves the members at their defaults, which are the identity.
CQuaternion::CQuaternion(const CVector3& p_Axis, float p_Angle) {
    const float length = Length(p_Axis);
    if (length >= kEpsilon) {
        const float s = std::sin(p_Angle * 0.5f) / length;
        x = s * p_Axis.x;
        y = s * p_Axis.y;
        z = s * p_Axis.z;
        w = std::cos(p_Angle * 0.5f);
    }
}

// From the trace when it is positive, else from the largest diagonal
// element, which keeps the square root away from zero.
CQuaternion::CQuaternion(const CMatrix3& p_Matrix) {
    const auto& m = p_Matrix.m;
    // For the identity matrix the trace is 3, which gives s = 2, w = 1 and x, y, z all 0.
    const float trace = m[1][1] + m[0][0] + m[2][2];
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        w = s / 2.0f;
        const float f = 0.5f / s;
        x = (m[2][1] - m[1][2]) * f;
        y = (m[0][2] - m[2][0]) * f;
        z = (m[1][0] - m[0][1]) * f;
        return;
    }
    // kNext makes (i, j, k) a cyclic order of the axes, so one formula serves every choice of i.
    // For example, diag(-1, -1, 1) has trace -1 and gives i = 2, s = sqrt(1 + 2 + 1) = 2, q[2] = 1
    // and f = 0.25, so the result is (0, 0, 1, 0), a half turn about z.
    static constexpr int kNext[3] = {1, 2, 0};
    int i = 0;
    if (m[1][1] > m[0][0]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    const int j = kNext[i];
    const int k = kNext[j];
    const float s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
    float q[3];
    q[i] = s / 2.0f;
    const float f = 0.5f / s;
    q[j] = (m[j][i] + m[i][j]) * f;
    q[k] = (m[k][i] + m[i][k]) * f;
    w = (m[k][j] - m[j][k]) * f;
    x = q[0];
    y = q[1];
    z = q[2];
}

// Builds the look-at matrix first and converts it through the matrix constructor.
CQuaternion::CQuaternion(const CVector3& p_Direction, const CVector3& p_Up)
    : CQuaternion(CMatrix3::FromLookAt(p_Direction, p_Up)) {}

CQuaternion Slerp(const CQuaternion& p_Q1, const CQuaternion& p_Q2, float p_T) {
    // c is the cosine of the angle between the two quaternions. A negative c means q2 lies the
    // long way round, so the code uses its absolute value and later negates q2's weight.
    float c = p_Q1.x * p_Q2.x + p_Q1.z * p_Q2.z + p_Q1.y * p_Q2.y + p_Q1.w * p_Q2.w;
    bool negate = false;
    if (c < 0.0f) {
        c = -c;
        negate = true;
    }
    float k1;
    float k2;
    // Near c = 1, sinA approaches zero, so linear weights replace the sine ratio. Away from it,
    // for example with c = 0 and t = 0.5, a = pi / 2 and both weights are sin(pi / 4), about
    // 0.707.
    if (1.0f - c > kEpsilon) {
        const float a = std::acos(c);
        const float sinA = std::sin(a);
        k1 = std::sin((1.0f - p_T) * a) / sinA;
        k2 = std::sin(p_T * a) / sinA;
    } else {
        k1 = 1.0f - p_T;
        k2 = p_T;
    }
    if (negate) k2 = -k2;
    return {k1 * p_Q1.x + k2 * p_Q2.x, k1 * p_Q1.y + k2 * p_Q2.y, k1 * p_Q1.z + k2 * p_Q2.z,
            k1 * p_Q1.w + k2 * p_Q2.w};
}

// The formula of the rotation about a unit axis: c on the diagonal plus k n n^T, with the
// cross-product terms of s n arranged antisymmetrically off the diagonal.
CMatrix3 CMatrix3::FromAxisAngle(const CVector3& p_Axis, float p_Angle) {
    const CVector3 n = p_Axis / Length(p_Axis);
    const float c = std::cos(p_Angle);
    const float s = std::sin(p_Angle);
    const float k = 1.0f - c;
    CMatrix3 r;
    r.m[0][0] = c + k * n.x * n.x;
    r.m[0][1] = k * n.x * n.y - s * n.z;
    r.m[0][2] = k * n.x * n.z + s * n.y;
    r.m[1][0] = k * n.x * n.y + s * n.z;
    r.m[1][1] = c + k * n.y * n.y;
    r.m[1][2] = k * n.y * n.z - s * n.x;
    r.m[2][0] = k * n.x * n.z - s * n.y;
    r.m[2][1] = k * n.y * n.z + s * n.x;
    r.m[2][2] = c + k * n.z * n.z;
    return r;
}

// Correct only for a unit quaternion: no term divides by its norm.
CMatrix3 CMatrix3::FromQuaternion(const CQuaternion& p_Q) {
    const float x = p_Q.x, y = p_Q.y, z = p_Q.z, w = p_Q.w;
    CMatrix3 r;
    r.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    r.m[0][1] = 2.0f * (x * y - z * w);
    r.m[0][2] = 2.0f * (x * z + y * w);
    r.m[1][0] = 2.0f * (x * y + z * w);
    r.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    r.m[1][2] = 2.0f * (y * z - x * w);
    r.m[2][0] = 2.0f * (x * z - y * w);
    r.m[2][1] = 2.0f * (y * z + x * w);
    r.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return r;
}

CMatrix3 CMatrix3::FromLookAt(const CVector3& p_Direction, const CVector3& p_Up) {
    const CVector3 n = p_Direction / Length(p_Direction);
    CVector3 r = Cross(n, p_Up);
    // The cross product is near zero when up is nearly parallel to the direction, its squared
    // length below 0.00001; up's components rotated one place, (y, z, x), then give the side
    // vector instead.
    if (Dot(r, r) < 0.00001f) r = Cross(n, CVector3(p_Up.y, p_Up.z, p_Up.x));
    r = r / Length(r);
    // n x r completes the basis, and r, s and n are stored as the first, second and third columns
    // of the matrix.
    const CVector3 s = Cross(n, r);
    CMatrix3 result;
    const CVector3 columns[3] = {r, s, n};
    for (int c = 0; c < 3; ++c) {
        result.m[0][c] = columns[c].x;
        result.m[1][c] = columns[c].y;
        result.m[2][c] = columns[c].z;
    }
    return result;
}

// Slot 2048 + i holds the result for 1 + i / 2048 and slot i the result for 2 + i / 1024, matching
// the lookup index whose top bit is the lowest exponent bit.
std::uint16_t FastSqrtTable[4096];
std::uint16_t FastInvSqrtTable[4096];

void BuildFastSqrtTables() {
    // The shift by 7 keeps float bits 22 to 7, the 16 highest mantissa bits; the cast drops the
    // sign and exponent.
    const auto mantissa16 = [](float p_Value) {
        return static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(p_Value) >> 7);
    };
    for (std::uint32_t i = 0; i < 2048; ++i) {
        // 1.0f has exponent 127, whose lowest bit is 1, so [1, 2) fills the upper half of each
        // table and [2, 4) the lower half. Every square root of [1, 4) lies in [1, 2) and so
        // shares one exponent.
        const float f1 = std::bit_cast<float>(0x3F800000u | (i << 12)); // 1 + i / 2048
        const float f2 = std::bit_cast<float>(0x40000000u | (i << 12)); // 2 + i / 1024
        FastSqrtTable[2048 + i] = mantissa16(std::sqrt(f1));
        FastSqrtTable[i] = mantissa16(std::sqrt(f2));
        FastInvSqrtTable[2048 + i] = mantissa16(1.0f / std::sqrt(f1));
        FastInvSqrtTable[i] = mantissa16(1.0f / std::sqrt(f2));
    }
    // 1/sqrt(1) is the only result with the higher exponent; its mantissa 0 would read as 0.5.
    FastInvSqrtTable[2048] = 0xFFFF;
}

namespace {

// The tables live in this unit, so whoever reads them links this initialiser in too.
const bool g_FastSqrtTablesBuilt = (BuildFastSqrtTables(), true);

} // namespace
