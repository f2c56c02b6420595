// Constant tables of the HNM video codec: zigzag order, base quantisation tables, transform
// scale factors and the colour-difference look-ups shared by every decoding state.
#pragma once

#include <array>
#include <cstdint>

// Zigzag position k -> natural (row-major) position.
inline constexpr std::array<uint8_t, 64> HnmZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Base luminance and chrominance quantisation tables, natural order.
inline constexpr std::array<uint8_t, 64> HnmLumaQuant = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};
inline constexpr std::array<uint8_t, 64> HnmChromaQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// round(16384 * a(r) * a(c)), a(0) = 1, a(k) = sqrt(2) * cos(k * pi / 16); natural order.
inline constexpr std::array<int32_t, 64> HnmScaleFactors = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  22725, 31521, 29692, 26722, 22725,
    17855, 12299, 6270,  21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,  19266, 26722,
    25172, 22654, 19266, 15137, 10426, 5315,  16384, 22725, 21407, 19266, 16384, 12873, 8867,
    4520,  12873, 17855, 16819, 15137, 12873, 10114, 6967,  3552,  8867,  12299, 11585, 10426,
    8867,  6967,  4799,  2446,  4520,  6270,  5906,  5315,  4520,  3552,  2446,  1247};

// The colour-difference tables cover indexes -256 .. 511; anything outside is refused.
inline constexpr int HnmColourIndexMin = -256;
inline constexpr int HnmColourIndexMax = 511;

namespace hnm_detail {
template <typename F> constexpr std::array<int32_t, 768> MakeColourTable(F f) {
    std::array<int32_t, 768> t{};
    for (int v = HnmColourIndexMin; v <= HnmColourIndexMax; ++v)
        t[v - HnmColourIndexMin] = f(v);
    return t;
}
} // namespace hnm_detail

// 1.6 v and v / 3, both rounded toward zero, stored from v = -256.
inline constexpr std::array<int32_t, 768> HnmCrTableData =
    hnm_detail::MakeColourTable([](int v) { return (16 * v + 8) / 10; });
inline constexpr std::array<int32_t, 768> HnmThirdTableData =
    hnm_detail::MakeColourTable([](int v) { return v / 3; });

// Indexed by v from -256 to 511.
inline constexpr int32_t HnmCrTable(int v) {
    return HnmCrTableData[v - HnmColourIndexMin];
}
inline constexpr int32_t HnmThirdTable(int v) {
    return HnmThirdTableData[v - HnmColourIndexMin];
}

// Mask bits of a natural position: bit column | bit 8 + row.
inline constexpr uint16_t HnmMaskBits(int natural) {
    return static_cast<uint16_t>((1u << (natural & 7)) | (1u << (8 + (natural >> 3))));
}

// The spiral of short displacements: every (dx, dy) with both in -31 .. 32 exactly once, small
// codes first. Filled from entry 4095 downwards, ring by ring from the outside in.
struct HnmVector {
    int8_t dx, dy;
};
namespace hnm_detail {
constexpr std::array<HnmVector, 4096> MakeSpiral() {
    std::array<HnmVector, 4096> s{};
    int n = 4095, x = 32, y = 32;
    for (int side = 63; side >= 1; side -= 2) {
        const int steps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        for (const auto& step : steps) {
            for (int i = 0; i < side; ++i) {
                s[n--] = HnmVector{static_cast<int8_t>(x), static_cast<int8_t>(y)};
                x += step[0];
                y += step[1];
            }
        }
        --x;
        --y;
    }
    return s;
}
} // namespace hnm_detail
inline constexpr std::array<HnmVector, 4096> HnmSpiral = hnm_detail::MakeSpiral();
