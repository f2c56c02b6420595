// The packed-integer operations of the K6-3D spans on one pixel's lane form: a 32-bit word of two
// 16-bit lanes (red and blue low, green high) or four bytes. The spans compute colours with these
// exactly as the two-pixel registers would, one pixel at a time.
#pragma once

#include <cstdint>

namespace k63d_lanes {

using Word = std::uint32_t;

constexpr Word Lane(Word p_Word, int p_Lane) {
    return (p_Word >> (16 * p_Lane)) & 0xFFFF;
}
constexpr Word Lanes(Word p_Low, Word p_High) {
    return (p_Low & 0xFFFF) | (p_High & 0xFFFF) << 16;
}
constexpr Word Byte(Word p_Word, int p_Byte) {
    return (p_Word >> (8 * p_Byte)) & 0xFF;
}

// Per 16-bit lane, unsigned saturating sum and difference.
constexpr Word AddW(Word a, Word b) {
    const auto sum = [](Word x, Word y) { return x + y > 0xFFFF ? Word{0xFFFF} : x + y; };
    return Lanes(sum(Lane(a, 0), Lane(b, 0)), sum(Lane(a, 1), Lane(b, 1)));
}
constexpr Word SubW(Word a, Word b) {
    const auto difference = [](Word x, Word y) { return x > y ? x - y : Word{0}; };
    return Lanes(difference(Lane(a, 0), Lane(b, 0)), difference(Lane(a, 1), Lane(b, 1)));
}
// Per byte, unsigned saturating sum and difference.
constexpr Word AddB(Word a, Word b) {
    Word result = 0;
    for (int i = 0; i < 4; ++i) {
        const Word sum = Byte(a, i) + Byte(b, i);
        result |= (sum > 0xFF ? Word{0xFF} : sum) << (8 * i);
    }
    return result;
}
constexpr Word SubB(Word a, Word b) {
    Word result = 0;
    for (int i = 0; i < 4; ++i)
        result |= (Byte(a, i) > Byte(b, i) ? Byte(a, i) - Byte(b, i) : Word{0}) << (8 * i);
    return result;
}
// Per lane, the low 16 bits of the product, and sums and differences modulo 2^16.
constexpr Word MulW(Word a, Word b) {
    return Lanes(Lane(a, 0) * Lane(b, 0), Lane(a, 1) * Lane(b, 1));
}
constexpr Word PlusW(Word a, Word b) {
    return Lanes(Lane(a, 0) + Lane(b, 0), Lane(a, 1) + Lane(b, 1));
}
constexpr Word MinusW(Word a, Word b) {
    return Lanes(Lane(a, 0) - Lane(b, 0), Lane(a, 1) - Lane(b, 1));
}
// Per lane shifts: logical right, arithmetic right, left.
constexpr Word ShrW(Word a, int n) {
    return Lanes(Lane(a, 0) >> n, Lane(a, 1) >> n);
}
constexpr Word SarW(Word a, int n) {
    const auto shift = [n](Word x) {
        return static_cast<Word>(static_cast<std::int32_t>(static_cast<std::int16_t>(x)) >> n);
    };
    return Lanes(shift(Lane(a, 0)), shift(Lane(a, 1)));
}
constexpr Word ShlW(Word a, int n) {
    return Lanes(Lane(a, 0) << n, Lane(a, 1) << n);
}
// Per lane signed saturating sum of 16-bit values.
constexpr std::uint16_t AddSignedSaturate(std::uint16_t a, std::uint16_t b) {
    const std::int32_t sum = std::int32_t{static_cast<std::int16_t>(a)} + static_cast<std::int16_t>(b);
    return static_cast<std::uint16_t>(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
}

// The green lane of X moved down, or-ed with the red-blue lane of Y: a 16-bit pixel.
constexpr Word Merge(Word x, Word y) {
    return (x >> 16) | (y & 0xFFFF);
}

// The lane form of a pixel under the layout's spread mask, and the same without the mask.
constexpr Word Spread(Word p_Pixel, Word p_Mask) {
    return (p_Pixel | p_Pixel << 16) & p_Mask;
}
constexpr Word Widen(Word p_Pixel) {
    return p_Pixel | p_Pixel << 16;
}

} // namespace k63d_lanes
