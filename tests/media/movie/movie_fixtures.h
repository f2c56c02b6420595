// Movies for the stream and cinematics tests: flat colours, one per frame, coded by the
// project's encoder.
#pragma once

#include "tools/writers/hnm_encoder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// A movie whose frame i is the flat colour p_Colours[i] (0x00RRGGBB); period in 1/200 s.
inline std::string FlatMovie(int p_Width, int p_Height, const std::vector<std::uint32_t>& p_Colours,
                             int p_Period = 13) {
    std::vector<HnmMovieFrame> frames;
    for (const std::uint32_t colour : p_Colours)
        frames.push_back(
            {std::vector<std::uint32_t>(static_cast<std::size_t>(p_Width) * p_Height, colour), {}});
    const std::vector<std::uint8_t> bytes = HnmEncodeMovie(p_Width, p_Height, p_Period, frames);
    return std::string(bytes.begin(), bytes.end());
}

// Each channel of the pixel within the tolerance of the colour's (the coding is lossy).
inline bool Near(std::uint32_t p_Pixel, std::uint32_t p_Colour, int p_Tolerance = 6) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(p_Pixel >> shift & 0xFF) - static_cast<int>(p_Colour >> shift & 0xFF)) >
            p_Tolerance)
            return false;
    return true;
}
