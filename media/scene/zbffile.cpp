// Depth images (.zbf): header and rows.
#include "media/scene/zbffile.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads four bytes at the offset, least significant first. For example, bytes 64, 1, 0, 0 read as
// 320.
std::int32_t HeaderWord(const ZbfHeader& p_Header, std::size_t p_Offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t{p_Header[p_Offset + i]} << (8 * i);
    return static_cast<std::int32_t>(value);
}

} // namespace

CPixelFormat& ZbfFile_GetPixelFormat(CPixelFormat& p_Format) {
    return p_Format.SetById(PIXFMT_D32);
}

bool ZbfFile_ReadHeader(std::span<const std::uint8_t> p_File, ZbfHeader& p_Header) {
    p_Header.fill(0);
    if (p_File.size() < kZbfHeaderSize) return false;
    std::copy_n(p_File.begin(), kZbfHeaderSize, p_Header.begin());
    return true;
}

std::int32_t ZbfFile_GetWidth(const ZbfHeader& p_Header) {
    return HeaderWord(p_Header, 28);
}

std::int32_t ZbfFile_GetHeight(const ZbfHeader& p_Header) {
    return HeaderWord(p_Header, 32);
}

bool ZbfFile_ReadRows(std::span<const std::uint8_t> p_File, const ZbfHeader& p_Header, CBitmap& p_Bitmap) {
    const std::int32_t width = ZbfFile_GetWidth(p_Header);
    const std::int32_t height = ZbfFile_GetHeight(p_Header);
    if (width <= 0 || height <= 0) return false;
    // Computed in 64 bits, so W x 4 x H cannot overflow before the size check.
    const std::uint64_t rowBytes = std::uint64_t(width) * 4;
    if (p_File.size() < kZbfHeaderSize || rowBytes * std::uint64_t(height) > p_File.size() - kZbfHeaderSize)
        return false;
    if (p_Bitmap.m_PixelFormat.m_BitsPerPixel != 32 || p_Bitmap.m_Pixels == nullptr) return false;
    // Rows and row bytes are clipped to the bitmap, so a smaller bitmap receives the top-left part
    // of the image.
    const std::uint32_t rows = std::min<std::uint32_t>(std::uint32_t(height), p_Bitmap.m_Height);
    const std::uint64_t copy = std::min<std::uint64_t>(rowBytes, std::uint64_t(p_Bitmap.m_Width) * 4);
    // The bitmap's pitch is counted in 4-byte units.
    const std::ptrdiff_t pitchBytes = std::ptrdiff_t{p_Bitmap.m_Pitch} * 4;
    // File row r starts r x W x 4 bytes after the header, because rows carry no padding.
    for (std::uint32_t r = 0; r < rows; ++r)
        std::memcpy(p_Bitmap.m_Pixels + std::ptrdiff_t(r) * pitchBytes,
                    p_File.data() + kZbfHeaderSize + r * rowBytes, static_cast<std::size_t>(copy));
    return rows == std::uint32_t(height) && copy == rowBytes;
}
