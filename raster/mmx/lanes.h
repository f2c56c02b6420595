// The lane model of the 15/16-bit tuned spans, in plain C++: a pixel p spread into two 16-bit
// lanes {p & RB, p & G} (red and blue in the low lane, green alone in the high one) and the lane
// procedures that shade it. It is the reference the SSE2 forms are held to, lane for lane.
#pragma once

#include <cstdint>

namespace raster_lanes {

// Signed saturating addition of two 16-bit lanes.
inline std::uint16_t AddSaturated(std::uint16_t p_A, std::uint16_t p_B) {
    const std::int32_t sum = static_cast<std::int16_t>(p_A) + static_cast<std::int16_t>(p_B);
    return static_cast<std::uint16_t>(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
}

// Low 16 bits of the product of two lanes.
inline std::uint16_t MulLow(std::uint32_t p_A, std::uint32_t p_B) {
    return static_cast<std::uint16_t>((p_A & 0xFFFF) * (p_B & 0xFFFF));
}

} // namespace raster_lanes

// The scalar lane procedures, one pixel at a time.
struct RasterScalarLanes {
    // A 16-bit texel shaded by the intensity lane I (unsigned, s = I >> 10), p_Spread the layout's
    // lanes RB | G << 16. Green: (t & G) * s, low 16 bits, >> 5, masked. Red and blue: the word
    // (t & G) << 16 | (t & RB) shifted left by 5, each half times s (low 16 bits), the word shifted
    // right by 10 and its low half masked with RB; on 5-5-5 red thus loses its lowest bit.
    static std::uint16_t Shade(std::uint16_t p_Texel, std::uint16_t p_Intensity, std::uint32_t p_Spread) {
        const std::uint32_t rbMask = p_Spread & 0xFFFF, gMask = p_Spread >> 16;
        const std::uint32_t s = static_cast<std::uint32_t>(p_Intensity) >> 10;
        const std::uint32_t green = (raster_lanes::MulLow(p_Texel & gMask, s) >> 5) & gMask;
        const std::uint32_t word = (((p_Texel & gMask) << 16) | (p_Texel & rbMask)) << 5;
        const std::uint32_t multiplied =
            (std::uint32_t{raster_lanes::MulLow(word >> 16, s)} << 16) | raster_lanes::MulLow(word, s);
        const std::uint32_t redBlue = (multiplied >> 10) & rbMask;
        return static_cast<std::uint16_t>(green | redBlue);
    }
};
