// Depth images (.zbf): a 36-byte header whose last two words are the width and height, then
// one 32-bit depth per pixel, the top row first, with no padding. The caller loads the file whole
// (SceneFile_ReadAll) and reads from its bytes.
#pragma once

#include "framework/bitmap.h"
#include "framework/pixelformat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t kZbfHeaderSize = 36;
using ZbfHeader = std::array<std::uint8_t, kZbfHeaderSize>;

// The format of every depth image, "d32", whatever its header holds.
CPixelFormat& ZbfFile_GetPixelFormat(CPixelFormat& p_Format);
// Copies the first 36 bytes of the file into the header; false, with the header cleared, when
// the file is shorter.
bool ZbfFile_ReadHeader(std::span<const std::uint8_t> p_File, ZbfHeader& p_Header);
// The header's width and height, taken as signed.
std::int32_t ZbfFile_GetWidth(const ZbfHeader& p_Header);
std::int32_t ZbfFile_GetHeight(const ZbfHeader& p_Header);
// Copies the rows into the locked bitmap's pixel memory, row r to bitmap row r, values as
// stored. True when all H rows of W values were stored. False, with nothing written, when W or
// H is 0 or less, when W x H x 4 bytes do not follow the header, or when the bitmap is not 32
// bits per pixel or has no pixels; a bitmap smaller than the image gets the part that fits and
// false.
bool ZbfFile_ReadRows(std::span<const std::uint8_t> p_File, const ZbfHeader& p_Header, CBitmap& p_Bitmap);
