// Depth image (.zbf) writer for fixtures and the demo.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tools {

// The 28 leading bytes, the width and height as given, then the depths as given (the top row
// first); a mismatch between the size and the depths is written as it is, for tests.
std::vector<std::uint8_t> ZbfEncode(std::int32_t p_Width, std::int32_t p_Height,
                                    std::span<const std::uint32_t> p_Depths,
                                    const std::array<std::uint8_t, 28>& p_Leading = {});

} // namespace tools
