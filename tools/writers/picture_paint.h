// Small painting helpers over sprite pictures, shared by the procedural art writers.
#pragma once

#include "tools/writers/sprite_writer.h"

#include <cstdint>

namespace tools {

// A w x h picture filled with one 0xAARRGGBB colour (0: transparent).
inline SprPicture BlankPicture(int p_Width, int p_Height, std::uint32_t p_Colour = 0) {
    SprPicture p;
    p.Width = p_Width;
    p.Height = p_Height;
    p.Pixels.assign(std::size_t(p_Width) * std::size_t(p_Height), p_Colour);
    return p;
}

// One pixel; points outside the picture are ignored.
inline void PutPixel(SprPicture& p, int x, int y, std::uint32_t p_Colour) {
    if (x >= 0 && y >= 0 && x < p.Width && y < p.Height) p.Pixels[std::size_t(y) * p.Width + x] = p_Colour;
}

} // namespace tools
