// The reciprocal estimate of the older processor families' vector units: about 14 correct bits,
// never refined. Written in portable code so every machine gives the same bits.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// 1 / x with the mantissa cut to its 14 highest bits (relative error below 2^-14); 1 / 0 is an
// infinity of x's sign, as the hardware gives.
inline float ReciprocalEstimate14(float p_X) {
    const float exact = 1.0f / p_X;
    if (!std::isfinite(exact)) return exact;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(exact) & ~0x1FFu);
}
