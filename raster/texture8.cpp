// The 8-bit texture builder.
#include "raster/texture8.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace {

CPixelFormat Named(PixelFormatId p_Id) {
    CPixelFormat format;
    format.SetById(p_Id);
    return format;
}

} // namespace

// Palette and texels share one allocation, palette first, so the palette surface ends exactly at
// the first texel. A 256 x 256 texture takes 17920 + 65536 bytes. A side of 0 fails the
// power-of-two test.
CRasterTexture8::CRasterTexture8(std::uint32_t p_Width, std::uint32_t p_Height,
                                 const CPixelFormat& p_Format) {
    if (!std::has_single_bit(p_Width) || !std::has_single_bit(p_Height) || p_Width > 4096 || p_Height > 4096)
        throw std::invalid_argument("CRasterTexture8: sides must be powers of two up to 4096");
    if (!(p_Format == Named(PIXFMT_R5G6B5) || p_Format == Named(PIXFMT_R5G5B5)))
        throw std::invalid_argument("CRasterTexture8: the palette is for 5-6-5 or 5-5-5 destinations");
    const std::size_t texels = std::size_t{p_Width} * p_Height;
    m_Block = std::make_unique<std::uint8_t[]>(PaletteBytes + texels);
    std::memset(m_Block.get(), 0, PaletteBytes + texels);
    m_Palette.Set(256, PaletteRows, p_Format, 256, 0, 1);
    // Both bitmaps point into m_Block, which owns the bytes.
    m_Palette.m_Pixels = m_Block.get();
    m_Texture.Set(p_Width, p_Height, Named(PIXFMT_PALETTE8), static_cast<std::int32_t>(p_Width), 0, 1);
    m_Texture.m_Pixels = m_Block.get() + PaletteBytes;
}

void CRasterTexture8::SetColours(std::span<const std::uint32_t, 256> p_Argb) {
    const CPixelFormat& format = m_Palette.m_PixelFormat;
    auto* rows = reinterpret_cast<std::uint16_t*>(m_Palette.m_Pixels);
    const std::uint32_t masks[] = {format.m_RedMask, format.m_GreenMask, format.m_BlueMask};
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint32_t pixel = MakePixel(format, p_Argb[i]);
        rows[i] = static_cast<std::uint16_t>(pixel);
        rows[256 + i] = rows[512 + i] = 0;
        // Each channel is isolated, multiplied by s and shifted down by 5, then masked again to
        // drop bits that slid into the channel below. For example, full 5-6-5 green 0x07E0 at s =
        // 16 gives 0x03E0, which is level 31 of 63.
        for (std::uint32_t s = 0; s < 32; ++s) {
            std::uint32_t shaded = 0;
            for (std::uint32_t mask : masks)
                shaded |= (((pixel & mask) * s) >> 5) & mask;
            rows[(3 + s) * 256 + i] = static_cast<std::uint16_t>(shaded);
        }
    }
}
