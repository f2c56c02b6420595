// An 8-bit texture and its palette block as every rasteriser family reads them: the 35 rows of
// 256 destination pixels (row 0 the colours, rows 3 to 34 the 32 shades) end where the texels
// begin, and that block is the palette surface bound with the texture.
#pragma once

#include "framework/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class CRasterTexture8 {
public:
    static constexpr std::size_t PaletteRows = 35;
    static constexpr std::size_t PaletteBytes = PaletteRows * 256 * 2; // 17920

    // A texture of p_Width x p_Height indices (powers of two) for destinations of p_Format, a 5-6-5
    // or 5-5-5 layout. Texels and palette start at zero. Throws std::invalid_argument for sides
    // that are not powers of two or a format the 15/16-bit spans do not draw into.
    CRasterTexture8(std::uint32_t p_Width, std::uint32_t p_Height, const CPixelFormat& p_Format);
    CRasterTexture8(const CRasterTexture8&) = delete;
    CRasterTexture8& operator=(const CRasterTexture8&) = delete;

    // Row 0 := the 256 colours (0xAARRGGBB) in the destination layout; row 3 + s := the same
    // pixels with each channel scaled by s/32 (floor), s = 0 to 31; rows 1 and 2 := 0.
    void SetColours(std::span<const std::uint32_t, 256> p_Argb);

    // Row-major indices, the pitch the width.
    std::uint8_t* Texels() { return m_Texture.m_Pixels; }
    CBitmap& Texture() { return m_Texture; }
    // 256 x 35 pixels of the destination format, ending at the first texel.
    CBitmap& Palette() { return m_Palette; }

private:
    std::unique_ptr<std::uint8_t[]> m_Block;
    CMemoryBitmap m_Texture;
    CMemoryBitmap m_Palette;
};
