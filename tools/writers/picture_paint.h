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

// A hue of its own for each index, bright and saturated (0xRRGGBB): successive indices lie a
// golden angle apart around the colour wheel.
std::uint32_t DistinctHue(int p_Index);
// One character of the built-in 8 x 16 font, its cell's top-left corner at (x, y), each of its
// pixels p_Scale x p_Scale.
void PaintGlyph(SprPicture& p, char p_Character, int x, int y, int p_Scale, std::uint32_t p_Colour);

} // namespace tools
