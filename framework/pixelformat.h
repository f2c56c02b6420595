// CPixelFormat: the description of a pixel (flags, size, fourCC, channel masks), the table
// of named formats, and the conversion of an ARGB colour into a pixel value.
#pragma once

#include <cstdint>
#include <span>

#include "framework/cstring.h"

// Bits of CPixelFormat::m_Flags.
namespace PixelFlag {
inline constexpr std::uint32_t Rgb = 0x1;
inline constexpr std::uint32_t Yuv = 0x2;
inline constexpr std::uint32_t Alpha = 0x4;
inline constexpr std::uint32_t Depth = 0x8;
inline constexpr std::uint32_t Compressed = 0x10;
inline constexpr std::uint32_t FourCC = 0x20;
inline constexpr std::uint32_t Paletted = 0x40;
inline constexpr std::uint32_t Intensity = 0x80;
inline constexpr std::uint32_t Luminance = 0x100;
inline constexpr std::uint32_t Stencil = 0x200;
inline constexpr std::uint32_t Bump = 0x400;
inline constexpr std::uint32_t Integer = 0x800;
} // namespace PixelFlag

// Ids of the named formats; 143 to 147 are not used.
enum PixelFormatId : std::uint32_t {
    PIXFMT_UNKNOWN = 128,
    PIXFMT_PALETTE1 = 129,
    PIXFMT_PALETTE2 = 130,
    PIXFMT_PALETTE4 = 131,
    PIXFMT_PALETTE8 = 132,
    PIXFMT_PALETTE16 = 133,
    PIXFMT_R3G3B2 = 134,
    PIXFMT_B3G3R2 = 135,
    PIXFMT_R5G5B5 = 136,
    PIXFMT_B5G5R5 = 137,
    PIXFMT_R5G6B5 = 138,
    PIXFMT_B5G6R5 = 139,
    PIXFMT_A4R4G4B4 = 140,
    PIXFMT_R4G4B4A4 = 141,
    PIXFMT_A1R5G5B5 = 142,
    PIXFMT_R8G8B8 = 148,
    PIXFMT_B8G8R8 = 149,
    PIXFMT_X8R8G8B8 = 150,
    PIXFMT_X8B8G8R8 = 151,
    PIXFMT_R8G8B8X8 = 152,
    PIXFMT_B8G8R8X8 = 153,
    PIXFMT_A8R8G8B8 = 154,
    PIXFMT_A8B8G8R8 = 155,
    PIXFMT_R8G8B8A8 = 156,
    PIXFMT_B8G8R8A8 = 157,
    PIXFMT_L8 = 158,
    PIXFMT_A8L8 = 159,
    PIXFMT_L8A8 = 160,
    PIXFMT_D16 = 161,
    PIXFMT_D24 = 162,
    PIXFMT_D24X8 = 163,
    PIXFMT_X8D24 = 164,
    PIXFMT_D32 = 165,
    PIXFMT_Z16 = 166,
    PIXFMT_Z24 = 167,
    PIXFMT_Z32 = 168,
    PIXFMT_S8 = 169,
    PIXFMT_S16 = 170,
    PIXFMT_S24 = 171,
    PIXFMT_S32 = 172,
    PIXFMT_D15S1 = 173,
    PIXFMT_S1D15 = 174,
    PIXFMT_D24S8 = 175,
    PIXFMT_S8D24 = 176,
    PIXFMT_DXT1 = 177,
    PIXFMT_DXT2 = 178,
    PIXFMT_DXT3 = 179,
    PIXFMT_DXT4 = 180,
    PIXFMT_DXT5 = 181,
};

class CPixelFormat {
public:
    constexpr CPixelFormat() = default;
    // Note the order: bits per pixel first, although the flags come first in the record.
    constexpr CPixelFormat(std::uint32_t p_BitsPerPixel, std::uint32_t p_Flags, std::uint32_t p_FourCC,
                           std::uint32_t p_RedMask, std::uint32_t p_GreenMask, std::uint32_t p_BlueMask,
                           std::uint32_t p_AlphaMask)
        : m_Flags(p_Flags), m_BitsPerPixel(p_BitsPerPixel), m_FourCC(p_FourCC), m_RedMask(p_RedMask),
          m_GreenMask(p_GreenMask), m_BlueMask(p_BlueMask), m_AlphaMask(p_AlphaMask) {}

    void Clear() { *this = CPixelFormat(); }
    // Copies the named row of that id; an id that no row has leaves the record unchanged.
    CPixelFormat& SetById(PixelFormatId p_Id);
    bool operator==(const CPixelFormat& p_Other) const = default;
    // The table name of an equal row, else "unknown : " followed by the fields.
    CString GetDescription() const;

    std::uint32_t m_Flags = 0;
    std::uint32_t m_BitsPerPixel = 0;
    std::uint32_t m_FourCC = 0;  // first character in the lowest byte
    std::uint32_t m_RedMask = 0; // stencil bits for stencil formats
    std::uint32_t m_GreenMask = 0;
    std::uint32_t m_BlueMask = 0;  // luminance bits for luminance formats
    std::uint32_t m_AlphaMask = 0; // depth bits for depth formats
};

struct CPixelFormatEntry {
    PixelFormatId m_Id;
    const char* m_Name;
    CPixelFormat m_Format;
};

// The 49 named formats in their stored order (the order SetById and GetDescription search).
std::span<const CPixelFormatEntry> PixelFormatTable();

// Position of the mask's lowest set bit; 0 for a zero mask.
std::uint32_t MaskShift(std::uint32_t p_Mask);
// Width of the mask's lowest run of one bits; 0 for a zero mask.
std::uint32_t CountMaskBits(std::uint32_t p_Mask);
// The pixel value of the colour 0xAARRGGBB: paletted formats give the colour itself, RGB and
// alpha formats its channels cut to their masks, every other format 0.
std::uint32_t MakePixel(const CPixelFormat& p_Format, std::uint32_t p_Colour);
