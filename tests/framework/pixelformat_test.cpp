// CPixelFormat: the named table, SetById, descriptions, MakePixel and the mask helpers.
#include "framework/pixelformat.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

CPixelFormat Named(PixelFormatId p_Id) {
    CPixelFormat format;
    return format.SetById(p_Id);
}

// Bit-by-bit reference: the mask's bits from its highest down take the channel's bits from
// bit 7 down, as far as both last.
std::uint32_t ReferenceChannel(std::uint32_t p_Value8, std::uint32_t p_Mask) {
    // A zero mask takes no bits. Otherwise, top becomes the mask's highest set bit.
    if (p_Mask == 0) return 0;
    int top = 31;
    while (!(p_Mask >> top & 1))
        --top;
    std::uint32_t out = 0;
    // Walks down while the mask bit stays set and the channel still has bits. 0x80 into 0x7e0 puts
    // source bits 7 to 2 (100000) at bits 10 to 5, giving 0x400. A gap in the mask stops the walk,
    // so 0x8001 receives only bit 15.
    for (int bit = top, source = 7; bit >= 0 && (p_Mask >> bit & 1) && source >= 0; --bit, --source) {
        out |= (p_Value8 >> source & 1u) << bit;
    }
    return out;
}

std::uint32_t ReferencePixel(const CPixelFormat& p_Format, std::uint32_t p_Colour) {
    // Paletted formats take the colour as given. Formats with neither the Rgb nor the Alpha flag
    // get 0. The rest take red, green and blue from bytes 2, 1 and 0, and alpha from the top byte.
    if (p_Format.m_Flags & PixelFlag::Paletted) return p_Colour;
    if (!(p_Format.m_Flags & (PixelFlag::Rgb | PixelFlag::Alpha))) return 0;
    return ReferenceChannel(p_Colour >> 16 & 0xff, p_Format.m_RedMask) |
           ReferenceChannel(p_Colour >> 8 & 0xff, p_Format.m_GreenMask) |
           ReferenceChannel(p_Colour & 0xff, p_Format.m_BlueMask) |
           ReferenceChannel(p_Colour >> 24, p_Format.m_AlphaMask);
}

} // namespace

TEST(PixelFormatTable, HasTheFortyNineRowsInStoredOrder) {
    auto table = PixelFormatTable();
    ASSERT_EQ(table.size(), 49u);
    std::set<std::uint32_t> ids;
    for (const CPixelFormatEntry& entry : table) {
        // Ids run from 128 to 181 with 143 to 147 absent: 54 - 5 = 49. Together with the set's
        // size, this shows that no id repeats.
        EXPECT_TRUE(entry.m_Id >= 128 && entry.m_Id <= 181 && (entry.m_Id < 143 || entry.m_Id > 147));
        ids.insert(entry.m_Id);
    }
    EXPECT_EQ(ids.size(), 49u);
    EXPECT_EQ(table[0].m_Id, PIXFMT_UNKNOWN);
    // The depth-stencil rows are stored 175, 176, 174, 173.
    EXPECT_EQ(table[40].m_Id, PIXFMT_D24S8);
    EXPECT_EQ(table[41].m_Id, PIXFMT_S8D24);
    EXPECT_EQ(table[42].m_Id, PIXFMT_S1D15);
    EXPECT_EQ(table[43].m_Id, PIXFMT_D15S1);
    EXPECT_EQ(table[48].m_Id, PIXFMT_DXT5);

    // Spot checks of fields against the published rows.
    EXPECT_EQ(Named(PIXFMT_R5G6B5), CPixelFormat(16, 0x1, 0, 0xf800, 0x7e0, 0x1f, 0));
    EXPECT_EQ(Named(PIXFMT_R4G4B4A4), CPixelFormat(16, 0x5, 0, 0xf000, 0xf00, 0xf0, 0xf));
    EXPECT_EQ(Named(PIXFMT_L8A8), CPixelFormat(16, 0x104, 0, 0, 0, 0xff00, 0xff));
    EXPECT_EQ(Named(PIXFMT_D15S1), CPixelFormat(16, 0x208, 0, 0x1, 0, 0, 0xfffe));
    EXPECT_EQ(Named(PIXFMT_DXT3).m_FourCC, 0x33545844u); // 'D' 'X' 'T' '3', first in the lowest byte
}

TEST(PixelFormatTable, EveryRowDescribesItselfByName) {
    for (const CPixelFormatEntry& entry : PixelFormatTable()) {
        // Every row must describe itself by exactly its own name, so no two rows can share one
        // format.
        EXPECT_EQ(Named(entry.m_Id).GetDescription(), entry.m_Name) << entry.m_Id;
    }
    CPixelFormat cleared = Named(PIXFMT_A8R8G8B8);
    cleared.Clear();
    EXPECT_EQ(cleared.GetDescription(), "unknown");
}

TEST(PixelFormat, SetByIdLeavesTheRecordForUnknownIds) {
    // 143 and 147 are the ends of the gap, while 127 and 182 lie just outside the range. Each must
    // leave the R5G6B5 record unchanged.
    for (std::uint32_t id : {143u, 147u, 127u, 182u, 200u}) {
        CPixelFormat format = Named(PIXFMT_R5G6B5);
        format.SetById(static_cast<PixelFormatId>(id));
        EXPECT_EQ(format, Named(PIXFMT_R5G6B5)) << id;
    }
}

TEST(PixelFormat, EqualityComparesAllSevenFields) {
    const CPixelFormat base(16, 0x1, 0, 0xf800, 0x7e0, 0x1f, 0);
    // Each entry differs from base in exactly one of the seven fields.
    const CPixelFormat changed[] = {
        CPixelFormat(16, 0x5, 0, 0xf800, 0x7e0, 0x1f, 0), CPixelFormat(15, 0x1, 0, 0xf800, 0x7e0, 0x1f, 0),
        CPixelFormat(16, 0x1, 1, 0xf800, 0x7e0, 0x1f, 0), CPixelFormat(16, 0x1, 0, 0xf000, 0x7e0, 0x1f, 0),
        CPixelFormat(16, 0x1, 0, 0xf800, 0x7e1, 0x1f, 0), CPixelFormat(16, 0x1, 0, 0xf800, 0x7e0, 0x1e, 0),
        CPixelFormat(16, 0x1, 0, 0xf800, 0x7e0, 0x1f, 1),
    };
    for (const CPixelFormat& other : changed)
        EXPECT_FALSE(base == other) << other.GetDescription().c_str();
    EXPECT_TRUE(base == CPixelFormat(base));
}

TEST(PixelFormat, DescriptionOfFormatsOutsideTheTable) {
    struct Case {
        CPixelFormat format;
        const char* text;
    };
    // A format outside the table prints "unknown :", the named flags, the flag value in hex in
    // parentheses, then bpp and the four masks in hex. The unnamed bit 0x1000 leaves the name list
    // empty.
    const Case cases[] = {
        {CPixelFormat(16, 0x5, 0, 0x7c00, 0x3e0, 0x1f, 0),
         "unknown : rgb alpha (5), bpp 16, r 7c00, g 3e0, b 1f, a 0"},
        {CPixelFormat(0, 0x20, 0x31545844, 1, 2, 3, 4), "unknown : bpp 0, fourCC DXT1, r 1, g 2, b 3, a 4"},
        {CPixelFormat(8, 0x1fdf, 0, 0, 0, 0, 0),
         "unknown : rgb yuv alpha depth compressed paletted intensity luminance stencil bump integer "
         "(1fdf), bpp 8, r 0, g 0, b 0, a 0"},
        {CPixelFormat(32, 0x1000, 0, 0xff, 0, 0, 0), "unknown : (1000), bpp 32, r ff, g 0, b 0, a 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.format.GetDescription(), c.text);
    // The fourcc flag picks the fourCC form whatever else is set.
    EXPECT_EQ(CPixelFormat(8, 0x1fff, 0x41424344, 0, 0, 0, 0).GetDescription(),
              "unknown : bpp 8, fourCC DCBA, r 0, g 0, b 0, a 0");
}

TEST(PixelFormat, MaskHelpers) {
    struct Case {
        std::uint32_t mask, shift, bits;
    };
    // MaskShift is the index of the lowest set bit. CountMaskBits counts the run of set bits from
    // there, so 0x0f0f counts 4 and 0x8001 counts 1. A zero mask gives 0 for both.
    const Case cases[] = {{0x7e0, 5, 6},       {0x1f, 0, 5},        {0, 0, 0},
                          {0xf800, 11, 5},     {0x0f0f, 0, 4},      {0x80000000, 31, 1},
                          {0xffffffff, 0, 32}, {0xffffff00, 8, 24}, {0x8001, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(MaskShift(c.mask), c.shift) << std::hex << c.mask;
        EXPECT_EQ(CountMaskBits(c.mask), c.bits) << std::hex << c.mask;
    }
}

TEST(PixelFormat, MakePixelExamples) {
    EXPECT_EQ(MakePixel(Named(PIXFMT_R5G6B5), 0xFFFF8040), 0xFC08u);
    EXPECT_EQ(MakePixel(Named(PIXFMT_A1R5G5B5), 0x80FF0000), 0xFC00u);
    EXPECT_EQ(MakePixel(Named(PIXFMT_X8R8G8B8), 0x80FF0000), 0x00FF0000u);
    EXPECT_EQ(MakePixel(Named(PIXFMT_PALETTE8), 0x12345678), 0x12345678u);
    EXPECT_EQ(MakePixel(Named(PIXFMT_Z16), 0xFFFFFFFF), 0u);
    // R8G8B8A8 moves alpha to the low byte: 0x11223344 becomes 0x22334411.
    EXPECT_EQ(MakePixel(Named(PIXFMT_R8G8B8A8), 0x11223344), 0x22334411u);
    EXPECT_EQ(MakePixel(Named(PIXFMT_B3G3R2), 0xFFFFFFFF), 0xFFu);
    EXPECT_EQ(MakePixel(Named(PIXFMT_A8L8), 0x80FFFFFF), 0x80FFu); // alpha flag: blue mask holds luminance
}

TEST(PixelFormat, MakePixelMatchesABitByBitReferenceOverEveryFormat) {
    // Zero, all ones and mixed bytes whose high and low bits differ, so every format's per-channel
    // truncation is compared with the reference.
    const std::uint32_t colours[] = {0x00000000, 0xFFFFFFFF, 0x80FF8040, 0x7F00FF01, 0x12345678, 0xA5C3E10F};
    for (const CPixelFormatEntry& entry : PixelFormatTable()) {
        for (std::uint32_t colour : colours) {
            EXPECT_EQ(MakePixel(entry.m_Format, colour), ReferencePixel(entry.m_Format, colour))
                << entry.m_Name << " " << std::hex << colour;
        }
    }
}
