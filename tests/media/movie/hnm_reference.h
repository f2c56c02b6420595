// A slow HNM picture decoder written straight from the format's description, pixel by pixel and
// nibble by nibble, for differential tests of the real decoder. It refuses the same damaged
// input the real decoder refuses.
#pragma once

#include <cstdint>
#include <vector>

// Pixels as packed values of the format (0: 15 bits, 1: 16 bits, 2: 32 bits).
struct RefPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// True when the picture was decoded; false when it is refused (destination then unspecified).
bool RefDecodePicture(const std::vector<uint8_t>& p_Payload, int p_Format, const RefPicture& p_Reference,
                      RefPicture& p_Destination);

// The one-dimensional transform and the two passes in a chosen order, with no shortcuts.
void RefInverseDct(int32_t p_Block[64], bool p_ColumnsFirst);
// Order the format prescribes for a mask.
bool RefColumnsFirst(uint16_t p_Mask);
// Packed pixel of one sample triple (y, cb, cr: transformed values); false when out of range.
bool RefPixel(int p_Format, int32_t p_Y, int32_t p_Cb, int32_t p_Cr, uint32_t& p_Pixel);

// Pictures in the real decoder's byte layout.
std::vector<uint8_t> RefToBytes(const RefPicture& p_Picture, int p_Format);
RefPicture RefFromBytes(const std::vector<uint8_t>& p_Bytes, int p_Width, int p_Height, int p_Format);
