// The framework's rectangle of pixel positions and its pixel position.
#pragma once

#include <cstdint>

// All four bounds are inclusive. The fields are kept in the order top, bottom, right, left;
// the constructor takes them as left, top, right, bottom.
struct CPixelRect {
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;
    std::int32_t left = 0;

    constexpr CPixelRect() = default;
    constexpr CPixelRect(std::int32_t p_Left, std::int32_t p_Top, std::int32_t p_Right, std::int32_t p_Bottom)
        : top(p_Top), bottom(p_Bottom), right(p_Right), left(p_Left) {}

    friend constexpr bool operator==(const CPixelRect&, const CPixelRect&) = default;
};

struct CPixelPoint {
    std::int32_t x = 0; // column
    std::int32_t y = 0; // row

    friend constexpr bool operator==(const CPixelPoint&, const CPixelPoint&) = default;
};
