// The TGA reader: the header, the pixel format that matches the file's pixels, and the pixel
// rows (plain or run-length) copied as they are into a locked bitmap of that format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>

#include "framework/bitmap.h"

// The 18-byte file header; multi-byte fields are little-endian in the file.
struct CTgaHeader {
    std::uint8_t m_IdLength = 0;
    std::uint8_t m_ColourMapType = 0; // 0 none, 1 present
    std::uint8_t m_ImageType = 0;     // 1, 2 plain; 9, 10 run-length; others read no pixels
    std::uint16_t m_FirstEntry = 0;
    std::uint16_t m_ColourMapLength = 0;
    std::uint8_t m_ColourMapEntrySize = 0; // bits per colour-map entry
    std::uint16_t m_XOrigin = 0;
    std::uint16_t m_YOrigin = 0;
    std::uint16_t m_Width = 0;
    std::uint16_t m_Height = 0;
    std::uint8_t m_BitsPerPixel = 0;
    std::uint8_t m_Descriptor = 0; // bit 0x20: the first row in the file is the top row

    static constexpr std::uint8_t TopDown = 0x20;
};

// Images larger than this are refused rather than allocated.
inline constexpr std::size_t kTgaMaxImageBytes = std::size_t{64} << 20;

// Bytes of one file pixel: 1, 2, 2, 3, 4 for 8, 15, 16, 24, 32 bits; 0 for other sizes.
std::uint32_t TgaPixelBytes(std::uint8_t p_BitsPerPixel);

// Reads the header and skips the image ID and the colour map, leaving the stream at the first
// pixel. False when the file ends before that, when the bits per pixel are not 8, 15, 16, 24
// or 32, or when the image would take more than kTgaMaxImageBytes.
bool TgaReadHeader(std::istream& p_Stream, CTgaHeader& p_Header);
// The fewest bytes of pixel data that can fill the image the header announces: all its pixels
// for a plain image, a shortest packet per 128 pixels for a run-length one, 0 for other types.
// A caller compares it with what its file holds before it allocates the image.
std::uint64_t TgaLeastPixelDataBytes(const CTgaHeader& p_Header);
// "palette8", "palette16" (15/16 bits with a colour map), "r5g5b5", "r8g8b8", "a8r8g8b8";
// any other size gives the cleared format.
void TgaGetPixelFormat(const CTgaHeader& p_Header, CPixelFormat& p_Format);
// Reads the pixels into the locked bitmap, which must be at least the header's size with the
// bits per pixel of TgaGetPixelFormat. Returns true when the whole image was read. Refused
// without writing (false): an image type other than 1, 2, 9, 10, or a bitmap that does not fit.
// A stream that ends early leaves zero pixels where data is missing and returns false; a
// run-length packet that passes the end of the image is cut there.
bool TgaReadPixels(std::istream& p_Stream, const CTgaHeader& p_Header, CBitmap& p_Bitmap);
