// Float-to-integer conversion with the processor's meaning instead of undefined behaviour.
#pragma once

#include <cstdint>

// Truncates toward zero; NaN and values outside the int32 range give 0x80000000, as the
// x86 conversion instructions do.
inline std::int32_t TruncateToInt32(double p_Value) {
    if (!(p_Value > -2147483649.0 && p_Value < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(p_Value);
}
