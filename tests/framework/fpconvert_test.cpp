// The float-to-integer conversions with the processor's meaning for out-of-range values.
#include "framework/fpconvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FloatConversion, TruncationAndOutOfRangeValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // TruncateToInt32 truncates toward zero and gives INT32_MIN for values outside int32,
    // infinities and NaN. TruncateLow32 keeps the low 32 bits of the 64-bit truncation, so -(2^32
    // + 1) gives all ones, which is -1.
    const struct {
        double value;
        std::int32_t int32, low32;
    } cases[] = {
        {1.9, 1, 1},
        {-1.9, -1, -1},
        {2147483647.0, 2147483647, 2147483647},
        {-2147483648.0, INT32_MIN, INT32_MIN},
        {2147483648.0, INT32_MIN, INT32_MIN}, // low 32 bits of 2^31
        {4294967301.0, INT32_MIN, 5},         // 2^32 + 5
        {-4294967297.0, INT32_MIN, -1},       // -(2^32 + 1)
        {9.3e18, INT32_MIN, 0},               // beyond int64
        {1e30, INT32_MIN, 0},
        {-inf, INT32_MIN, 0},
        {inf, INT32_MIN, 0},
        {nan, INT32_MIN, 0},
    };
    // Values beyond int64 give 0 from TruncateLow32, which is the low half of INT64_MIN.
    for (const auto& c : cases) {
        EXPECT_EQ(TruncateToInt32(c.value), c.int32) << c.value;
        EXPECT_EQ(TruncateLow32(c.value), c.low32) << c.value;
    }
}
