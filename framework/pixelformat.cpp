// The named-format table, format descriptions and colour-to-pixel conversion.
#include "framework/pixelformat.h"

#include <array>
#include <bit>
#include <cstdio>
#include <string>

namespace {

// Packs four characters with the first in the lowest byte: FourCC('D','X','T','1') puts 'D' in
// bits 0 to 7 and '1' in bits 24 to 31.
constexpr std::uint32_t FourCC(char p_A, char p_B, char p_C, char p_D) {
    // The lower three bytes promote to int and fit; the fourth is widened to unsigned first, so a
    // byte of 0x80 or more is not shifted into an int's sign bit.
    return static_cast<std::uint8_t>(p_A) | static_cast<std::uint8_t>(p_B) << 8 |
           static_cast<std::uint8_t>(p_C) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(p_D)) << 24;
}

using F = CPixelFormat;
// Stored order matters: d24s8 and s8d24 come before s1d15 and d15s1.
constexpr std::array<CPixelFormatEntry, 49> kTable{{
    {PIXFMT_UNKNOWN, "unknown", F(0, 0, 0, 0, 0, 0, 0)},
    {PIXFMT_PALETTE1, "palette1", F(1, 0x40, 0, 0, 0, 0, 0)},
    {PIXFMT_PALETTE2, "palette2", F(2, 0x40, 0, 0, 0, 0, 0)},
    {PIXFMT_PALETTE4, "palette4", F(4, 0x40, 0, 0, 0, 0, 0)},
    {PIXFMT_PALETTE8, "palette8", F(8, 0x40, 0, 0, 0, 0, 0)},
    {PIXFMT_PALETTE16, "palette16", F(16, 0x40, 0, 0, 0, 0, 0)},
    {PIXFMT_R3G3B2, "r3g3b2", F(8, 0x1, 0, 0xe0, 0x1c, 0x3, 0)},
    {PIXFMT_B3G3R2, "b3g3r2", F(8, 0x1, 0, 0x3, 0x1c, 0xe0, 0)},
    {PIXFMT_R5G5B5, "r5g5b5", F(16, 0x1, 0, 0x7c00, 0x3e0, 0x1f, 0)},
    {PIXFMT_B5G5R5, "b5g5r5", F(16, 0x1, 0, 0x1f, 0x3e0, 0x7c00, 0)},
    {PIXFMT_R5G6B5, "r5g6b5", F(16, 0x1, 0, 0xf800, 0x7e0, 0x1f, 0)},
    {PIXFMT_B5G6R5, "b5g6r5", F(16, 0x1, 0, 0x1f, 0x7e0, 0xf800, 0)},
    {PIXFMT_A4R4G4B4, "a4r4g4b4", F(16, 0x5, 0, 0xf00, 0xf0, 0xf, 0xf000)},
    {PIXFMT_R4G4B4A4, "r4g4b4a4", F(16, 0x5, 0, 0xf000, 0xf00, 0xf0, 0xf)},
    {PIXFMT_A1R5G5B5, "a1r5g5b5", F(16, 0x5, 0, 0x7c00, 0x3e0, 0x1f, 0x8000)},
    {PIXFMT_R8G8B8, "r8g8b8", F(24, 0x1, 0, 0xff0000, 0xff00, 0xff, 0)},
    {PIXFMT_B8G8R8, "b8g8r8", F(24, 0x1, 0, 0xff, 0xff00, 0xff0000, 0)},
    {PIXFMT_X8R8G8B8, "x8r8g8b8", F(32, 0x1, 0, 0xff0000, 0xff00, 0xff, 0)},
    {PIXFMT_X8B8G8R8, "x8b8g8r8", F(32, 0x1, 0, 0xff, 0xff00, 0xff0000, 0)},
    {PIXFMT_R8G8B8X8, "r8g8b8x8", F(32, 0x1, 0, 0xff000000, 0xff0000, 0xff00, 0)},
    {PIXFMT_B8G8R8X8, "b8g8r8x8", F(32, 0x1, 0, 0xff00, 0xff0000, 0xff000000, 0)},
    {PIXFMT_A8R8G8B8, "a8r8g8b8", F(32, 0x5, 0, 0xff0000, 0xff00, 0xff, 0xff000000)},
    {PIXFMT_A8B8G8R8, "a8b8g8r8", F(32, 0x5, 0, 0xff, 0xff00, 0xff0000, 0xff000000)},
    {PIXFMT_R8G8B8A8, "r8g8b8a8", F(32, 0x5, 0, 0xff000000, 0xff0000, 0xff00, 0xff)},
    {PIXFMT_B8G8R8A8, "b8g8r8a8", F(32, 0x5, 0, 0xff00, 0xff0000, 0xff000000, 0xff)},
    {PIXFMT_L8, "l8", F(8, 0x100, 0, 0, 0, 0xff, 0)},
    {PIXFMT_A8L8, "a8l8", F(16, 0x104, 0, 0, 0, 0xff, 0xff00)},
    {PIXFMT_L8A8, "l8a8", F(16, 0x104, 0, 0, 0, 0xff00, 0xff)},
    {PIXFMT_D16, "d16", F(16, 0x8, 0, 0, 0, 0, 0xffff)},
    {PIXFMT_D24, "d24", F(24, 0x8, 0, 0, 0, 0, 0xffffff)},
    {PIXFMT_D24X8, "d24x8", F(32, 0x8, 0, 0, 0, 0, 0xffffff00)},
    {PIXFMT_X8D24, "x8d24", F(32, 0x8, 0, 0, 0, 0, 0xffffff)},
    {PIXFMT_D32, "d32", F(32, 0x8, 0, 0, 0, 0, 0xffffffff)},
    {PIXFMT_Z16, "z16", F(16, 0x808, 0, 0, 0, 0, 0xffff)},
    {PIXFMT_Z24, "z24", F(24, 0x808, 0, 0, 0, 0, 0xffffff)},
    {PIXFMT_Z32, "z32", F(32, 0x808, 0, 0, 0, 0, 0xffffffff)},
    {PIXFMT_S8, "s8", F(8, 0x200, 0, 0xff, 0, 0, 0)},
    {PIXFMT_S16, "s16", F(16, 0x200, 0, 0xffff, 0, 0, 0)},
    {PIXFMT_S24, "s24", F(24, 0x200, 0, 0xffffff, 0, 0, 0)},
    {PIXFMT_S32, "s32", F(32, 0x200, 0, 0xffffffff, 0, 0, 0)},
    {PIXFMT_D24S8, "d24s8", F(32, 0x208, 0, 0xff, 0, 0, 0xffffff00)},
    {PIXFMT_S8D24, "s8d24", F(32, 0x208, 0, 0xff000000, 0, 0, 0xffffff)},
    {PIXFMT_S1D15, "s1d15", F(16, 0x208, 0, 0x8000, 0, 0, 0x7fff)},
    {PIXFMT_D15S1, "d15s1", F(16, 0x208, 0, 0x1, 0, 0, 0xfffe)},
    {PIXFMT_DXT1, "dxt1", F(0, 0x20, FourCC('D', 'X', 'T', '1'), 0, 0, 0, 0)},
    {PIXFMT_DXT2, "dxt2", F(0, 0x20, FourCC('D', 'X', 'T', '2'), 0, 0, 0, 0)},
    {PIXFMT_DXT3, "dxt3", F(0, 0x20, FourCC('D', 'X', 'T', '3'), 0, 0, 0, 0)},
    {PIXFMT_DXT4, "dxt4", F(0, 0x20, FourCC('D', 'X', 'T', '4'), 0, 0, 0, 0)},
    {PIXFMT_DXT5, "dxt5", F(0, 0x20, FourCC('D', 'X', 'T', '5'), 0, 0, 0, 0)},
}};

// Word i names flag bit i, from Rgb at bit 0 to Integer at bit 11; each ends in a space, so the
// words can be joined as they are.
constexpr const char* kFlagWords[] = {"rgb ",        "yuv ",     "alpha ",    "depth ",
                                      "compressed ", "fourcc ",  "paletted ", "intensity ",
                                      "luminance ",  "stencil ", "bump ",     "integer "};

// One channel of 8 bits placed into a mask: its highest bits are kept, never rounded.
std::uint32_t PlaceChannel(std::uint32_t p_Value8, std::uint32_t p_Mask) {
    if (p_Mask == 0) return 0;
    std::uint32_t bits = CountMaskBits(p_Mask);
    std::uint32_t shift = MaskShift(p_Mask);
    // Masks wider than 8 bits are outside the table; their channel goes to the mask's top.
    std::uint32_t value = bits <= 8 ? p_Value8 >> (8 - bits) : p_Value8 << (bits - 8);
    // With the r5g6b5 green mask 0x7e0, which has 6 bits at shift 5, the channel 0x80 becomes 0x80
    // >> 2 = 0x20 and then 0x400.
    return value << shift;
}

} // namespace

std::span<const CPixelFormatEntry> PixelFormatTable() {
    return kTable;
}

// The search is linear in stored order, and the first row with the id is copied whole: flags,
// size, fourCC and all four masks.
CPixelFormat& CPixelFormat::SetById(PixelFormatId p_Id) {
    for (const CPixelFormatEntry& entry : kTable) {
        if (entry.m_Id == p_Id) {
            *this = entry.m_Format;
            break;
        }
    }
    return *this;
}

CString CPixelFormat::GetDescription() const {
    // A name is found only for a record equal in all seven fields, so a format that differs from a
    // row by one mask bit or by its size alone is described by its fields.
    for (const CPixelFormatEntry& entry : kTable) {
        if (entry.m_Format == *this) return CString(entry.m_Name);
    }
    std::string words;
    // Each set bit among the twelve known ones adds its word; bits above 11 add none but still
    // show in the hexadecimal flags.
    for (std::uint32_t bit = 0; bit < std::size(kFlagWords); ++bit) {
        if (m_Flags & (1u << bit)) words += kFlagWords[bit];
    }
    char buffer[256];
    const char* unknown = kTable[0].m_Name;
    // A fourCC format prints its code as four characters, lowest byte first, in place of the flag
    // words.
    if (m_Flags & PixelFlag::FourCC) {
        std::snprintf(buffer, sizeof buffer, "%s : bpp %d, fourCC %c%c%c%c, r %x, g %x, b %x, a %x", unknown,
                      static_cast<int>(m_BitsPerPixel), static_cast<char>(m_FourCC & 0xff),
                      static_cast<char>(m_FourCC >> 8 & 0xff), static_cast<char>(m_FourCC >> 16 & 0xff),
                      static_cast<char>(m_FourCC >> 24), m_RedMask, m_GreenMask, m_BlueMask, m_AlphaMask);
    } else {
        // For flags 0x5 the words are "rgb alpha ", giving "unknown : rgb alpha (5), bpp ..." with
        // the last word's space before the parenthesis.
        std::snprintf(buffer, sizeof buffer, "%s : %s(%x), bpp %d, r %x, g %x, b %x, a %x", unknown,
                      words.c_str(), m_Flags, static_cast<int>(m_BitsPerPixel), m_RedMask, m_GreenMask,
                      m_BlueMask, m_AlphaMask);
    }
    return CString(buffer);
}

std::uint32_t MaskShift(std::uint32_t p_Mask) {
    // std::countr_zero gives 32 for zero, which the test turns into 0; 0xf800 gives 11.
    return p_Mask == 0 ? 0 : static_cast<std::uint32_t>(std::countr_zero(p_Mask));
}

std::uint32_t CountMaskBits(std::uint32_t p_Mask) {
    // The mask is shifted down to its lowest set bit and the ones are counted from there: 0x7e0 >>
    // 5 is 0x3f, 6 bits. A mask with a gap, such as 0x505, counts only its lowest run, 1.
    return static_cast<std::uint32_t>(std::countr_one(p_Mask >> MaskShift(p_Mask)));
}

std::uint32_t MakePixel(const CPixelFormat& p_Format, std::uint32_t p_Colour) {
    // Paletted formats take the colour as an index, unchanged.
    if (p_Format.m_Flags & PixelFlag::Paletted) return p_Colour;
    // Depth, stencil, compressed and plain luminance rows fail this test and give 0; a8l8 and l8a8
    // pass it through their alpha flag, and their luminance mask, held in m_BlueMask, takes the
    // blue channel.
    if (!(p_Format.m_Flags & (PixelFlag::Rgb | PixelFlag::Alpha))) return 0;
    // Each channel is cut to its mask on its own and the results are OR-ed; a zero mask drops its
    // channel, so in r5g6b5 the colour 0xFF808080 becomes 0x8000 | 0x400 | 0x10 = 0x8410, with its
    // alpha dropped.
    return PlaceChannel(p_Colour >> 16 & 0xff, p_Format.m_RedMask) |
           PlaceChannel(p_Colour >> 8 & 0xff, p_Format.m_GreenMask) |
           PlaceChannel(p_Colour & 0xff, p_Format.m_BlueMask) |
           PlaceChannel(p_Colour >> 24, p_Format.m_AlphaMask);
}
