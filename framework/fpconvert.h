// Float-to-integer conversion with the processor's meaning instead of undefined behaviour.
#pragma once

#include <cstdint>

// Truncates toward zero; NaN and values outside the int32 range give 0x80000000, as the
// x86 conversion instructions do.
inline std::int32_t TruncateToInt32(double p_Value) {
    if (!(p_Value > -2147483649.0 && p_Value < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(p_Value);
}

// Truncates toward zero to 64 bits and keeps the low 32 bits, as a 64-bit integer store followed
// by a 32-bit read does: NaN and values outside the int64 range give 0.
inline std::int32_t TruncateLow32(double p_Value) {
    if (!(p_Value > -9223372036854775808.0 && p_Value < 9223372036854775808.0)) return 0;
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(p_Value))));
}
