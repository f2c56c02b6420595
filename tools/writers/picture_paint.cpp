// The painting helpers that need more than a line: distinct hues and the built-in font's glyphs.
#include "tools/writers/picture_paint.h"

#include "framework/draw2d.h"

#include <cmath>

namespace tools {

// Multiplies the index by the golden ratio's fraction and keeps the fractional part, scaled to six
// hue sectors of [0, 6). Index 0 gives hue 0, sector 0: r 230, g 46, b 46. Index 1 gives hue
// 3.708, sector 3, f 0.708: r 46, g 230 - 184 x 0.708 ≈ 100, b 230.
std::uint32_t DistinctHue(int p_Index) {
    const double hue = std::fmod(p_Index * 0.6180339887, 1.0) * 6.0;
    const int sector = static_cast<int>(hue);
    const double f = hue - sector;
    // Each channel stays between 46 and 230. In every sector one channel sits at Value, one at
    // Low, and one moves between them by f.
    constexpr double Value = 230.0, Low = 230.0 * 0.2;
    const double falling = Value - (Value - Low) * f, rising = Low + (Value - Low) * f;
    double r = Value, g = rising, b = Low;
    switch (sector) {
    case 1:
        r = falling, g = Value, b = Low;
        break;
    case 2:
        r = Low, g = Value, b = rising;
        break;
    case 3:
        r = Low, g = falling, b = Value;
        break;
    case 4:
        r = rising, g = Low, b = Value;
        break;
    case 5:
        r = Value, g = Low, b = falling;
        break;
    default:
        break;
    }
    return std::uint32_t(std::lround(r)) << 16 | std::uint32_t(std::lround(g)) << 8 |
           std::uint32_t(std::lround(b));
}

// Each glyph row is one byte whose high bit is the leftmost pixel. Only set bits are painted, so
// the background shows through. Points falling outside the picture are dropped by PutPixel.
void PaintGlyph(SprPicture& p, char p_Character, int x, int y, int p_Scale, std::uint32_t p_Colour) {
    // Converting to unsigned keeps characters above 127 from giving a negative table index.
    const auto code = static_cast<std::uint8_t>(p_Character);
    for (int row = 0; row < CBuiltinFont::Height; ++row) {
        const std::uint8_t bits = BuiltinFont.m_Glyphs[code * CBuiltinFont::Height + row];
        for (int bit = 0; bit < 8; ++bit)
            if (bits & (0x80 >> bit))
                for (int dy = 0; dy < p_Scale; ++dy)
                    for (int dx = 0; dx < p_Scale; ++dx)
                        PutPixel(p, x + bit * p_Scale + dx, y + row * p_Scale + dy, p_Colour);
    }
}

} // namespace tools
