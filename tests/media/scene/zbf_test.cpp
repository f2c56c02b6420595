// Depth images: header, rows into surfaces of either row order, and refused files.
#include "media/scene/zbffile.h"

#include "tools/writers/zbf_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace {

// The test expects the format this call fills in to describe itself as "d32", one 4-byte depth per
// pixel.
CPixelFormat D32() {
    CPixelFormat format;
    return ZbfFile_GetPixelFormat(format);
}

// The pitch counts pixels, because the whole offset is multiplied by 4. The signed ptrdiff_t lets
// a negative pitch reach rows that lie before m_Pixels.
std::uint32_t Depth(const CBitmap& p_Bitmap, int p_X, int p_Y) {
    std::uint32_t value;
    std::memcpy(&value, p_Bitmap.m_Pixels + (std::ptrdiff_t{p_Y} * p_Bitmap.m_Pitch + p_X) * 4, 4);
    return value;
}

// The depths are 0xFFF00000 plus the pixel index. The 307200 pixels stay below 0x100000, so no
// value wraps. The file is 1228800 bytes of depths plus a 36-byte header. Filling the 28 leading
// header bytes with 0xAB checks that reading ignores them.
TEST(ZbfTest, A640By480ImageReadsBackWhateverItsLeadingBytes) {
    std::vector<std::uint32_t> depths(640 * 480);
    std::iota(depths.begin(), depths.end(), 0xFFF00000u);
    std::array<std::uint8_t, 28> leading;
    leading.fill(0xAB);
    const auto file = tools::ZbfEncode(640, 480, depths, leading);
    ASSERT_EQ(file.size(), 1228836u);
    ZbfHeader header;
    ASSERT_TRUE(ZbfFile_ReadHeader(file, header));
    EXPECT_EQ(ZbfFile_GetWidth(header), 640);
    EXPECT_EQ(ZbfFile_GetHeight(header), 480);
    const CPixelFormat format = D32();
    EXPECT_EQ(format.GetDescription(), "d32");
    CMemorySurface surface(640, 480, format);
    CSoftwareLock lock(surface, CBitmap::WriteLock);
    ASSERT_TRUE(ZbfFile_ReadRows(file, header, surface));
    EXPECT_EQ(Depth(surface, 0, 0), 0xFFF00000u);
    EXPECT_EQ(Depth(surface, 639, 0), 0xFFF00000u + 639);
    EXPECT_EQ(Depth(surface, 5, 479), 0xFFF00000u + 479 * 640 + 5);
}

// With pitch −4 and pixels at memory + 4, row 0 fills indices 4 to 6 and row 1 fills indices 0 to
// 2. Indices 3 and 7 are padding and must stay 0.
TEST(ZbfTest, RowsFollowTheBitmapsPitchAndStayInsideIt) {
    const std::vector<std::uint32_t> depths = {1, 2, 3, 4, 5, 6};
    const auto file = tools::ZbfEncode(3, 2, depths);
    ZbfHeader header;
    ASSERT_TRUE(ZbfFile_ReadHeader(file, header));
    // Bottom-up rows: row 0 is the last in memory.
    std::vector<std::uint32_t> memory(8, 0);
    CMemoryBitmap upward;
    upward.Set(3, 2, D32(), 4, 0, 1);
    upward.m_Pitch = -4;
    upward.m_Pixels = reinterpret_cast<std::uint8_t*>(memory.data() + 4);
    ASSERT_TRUE(ZbfFile_ReadRows(file, header, upward));
    EXPECT_EQ(memory, (std::vector<std::uint32_t>{4, 5, 6, 0, 1, 2, 3, 0}));
    // The bitmap's pointer is cleared so that it no longer points into the vector.
    upward.m_Pixels = nullptr;
    // A smaller surface gets what fits, and the read says it was not whole.
    CMemorySurface small(2, 1, D32());
    CSoftwareLock lock(small, CBitmap::WriteLock);
    EXPECT_FALSE(ZbfFile_ReadRows(file, header, small));
    EXPECT_EQ(Depth(small, 0, 0), 1u);
    EXPECT_EQ(Depth(small, 1, 0), 2u);
}

// The refused cases are an empty or negative side, 3 × 2 with only 5 depths, and two sizes whose
// pixel count is 2³², which is 0 in 32 bits. The surface is zeroed first, so a first pixel still
// at 0 shows nothing was written.
TEST(ZbfTest, SizesThatTheDataCannotHoldAreRefused) {
    struct Case {
        std::int32_t width, height;
        std::size_t depths;
    };
    for (const Case& c : {Case{0, 2, 0}, Case{2, 0, 0}, Case{-3, 2, 6}, Case{2, -1, 2}, Case{3, 2, 5},
                          Case{0x40000000, 4, 16}, Case{65536, 65536, 16}}) {
        const auto file = tools::ZbfEncode(c.width, c.height, std::vector<std::uint32_t>(c.depths, 7));
        ZbfHeader header;
        ASSERT_TRUE(ZbfFile_ReadHeader(file, header));
        CMemorySurface surface(4, 4, D32());
        CSoftwareLock lock(surface, CBitmap::WriteLock);
        std::memset(surface.m_Pixels, 0, 64);
        EXPECT_FALSE(ZbfFile_ReadRows(file, header, surface)) << c.width << " x " << c.height;
        EXPECT_EQ(Depth(surface, 0, 0), 0u);
    }
    const auto file = tools::ZbfEncode(1, 1, std::vector<std::uint32_t>{9});
    ZbfHeader header;
    // 35 bytes is one short of the 36-byte header. After the refusal the header still reads a
    // width of 0.
    EXPECT_FALSE(ZbfFile_ReadHeader(std::span(file).first(35), header));
    EXPECT_EQ(ZbfFile_GetWidth(header), 0);
}

} // namespace
