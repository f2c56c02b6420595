// TGA writer for fixtures, demo data and the tgawrite tool: plain and run-length images of
// 8, 15, 16, 24 or 32 bits, in either row order, with an optional image ID and colour map.
#pragma once

#include "framework/tga.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TgaImageSpec {
    std::uint16_t m_Width = 0;
    std::uint16_t m_Height = 0;
    std::uint8_t m_BitsPerPixel = 24;
    std::uint8_t m_ImageType = 2; // 1, 2 plain; 9, 10 run-length (any other value is written as is)
    bool m_TopDown = false;       // descriptor bit 0x20: the first row in the file is the top row
    std::vector<std::uint8_t> m_ImageId;
    std::uint8_t m_ColourMapType = 0;
    std::uint16_t m_ColourMapLength = 0;
    std::uint8_t m_ColourMapEntrySize = 0;
    std::vector<std::uint8_t> m_ColourMap; // written as given after the image ID
};


// The 18-byte header, the image ID and the colour map.
std::vector<std::uint8_t> TgaEncodeHeader(const TgaImageSpec& p_Spec);

// Run-length packets over pixels of p_PixelBytes bytes: runs of two or more equal pixels
// become run packets, the rest literal packets, at most 128 pixels each. Packets run on
// across rows.
std::vector<std::uint8_t> TgaEncodeRunLength(std::span<const std::uint8_t> p_Pixels, unsigned p_PixelBytes);

// A whole file. p_Pixels holds the rows top row first, each pixel in the file's byte order
// (24 bits: blue, green, red; 32 bits: blue, green, red, alpha; 15/16 bits: a little-endian
// word). Rows are stored bottom row first unless m_TopDown is set.
std::vector<std::uint8_t> TgaEncode(const TgaImageSpec& p_Spec, std::span<const std::uint8_t> p_Pixels);

// Writes TgaEncode's bytes to a file; false when it cannot be written.
bool TgaWriteFile(const std::string& p_Path, const TgaImageSpec& p_Spec,
                  std::span<const std::uint8_t> p_Pixels);
