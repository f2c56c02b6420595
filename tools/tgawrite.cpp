// Writes a TGA test picture: a red/green gradient with a blue checkerboard of 8-pixel squares.
// Usage: tgawrite OUT.tga WIDTH HEIGHT [BITS] [--rle] [--top-down]
// BITS is 8 (grey, colour-mapped), 15, 16, 24 (the default) or 32.
#include "tools/writers/tga_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Prints the usage line and returns 2, so every argument error in main exits with that same code.
int Usage() {
    std::fprintf(stderr, "usage: tgawrite OUT.tga WIDTH HEIGHT [8|15|16|24|32] [--rle] [--top-down]\n");
    return 2;
}

// Accepts only a whole decimal string inside [p_Min, p_Max]. The end != p_Text test rejects an
// empty string, *end == '\0' rejects trailing text such as "24x", and a strtol overflow is clamped
// to LONG_MIN or LONG_MAX, which then fails the range test.
bool ParseNumber(const char* p_Text, long p_Min, long p_Max, long& p_Value) {
    char* end = nullptr;
    p_Value = std::strtol(p_Text, &end, 10);
    return end != p_Text && *end == '\0' && p_Value >= p_Min && p_Value <= p_Max;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    long width = 0, height = 0, bits = 24;
    // Both sides are limited to 1..4096, so the uint16_t casts below cannot truncate.
    if (!ParseNumber(argv[2], 1, 4096, width) || !ParseNumber(argv[3], 1, 4096, height)) return Usage();
    TgaImageSpec spec;
    bool runLength = false;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rle") == 0) {
            runLength = true;
        } else if (std::strcmp(argv[i], "--top-down") == 0) {
            spec.m_TopDown = true;
        } else if (!ParseNumber(argv[i], 8, 32, bits) ||
                   TgaPixelBytes(static_cast<std::uint8_t>(bits)) == 0) {
            // A number in 8..32 is still refused when TgaPixelBytes gives 0 for it. Each accepted
            // number overwrites bits, so the last one given wins.
            return Usage();
        }
    }
    spec.m_Width = static_cast<std::uint16_t>(width);
    spec.m_Height = static_cast<std::uint16_t>(height);
    spec.m_BitsPerPixel = static_cast<std::uint8_t>(bits);
    // Eight bits selects the colour-mapped type 1, or 9 with --rle. Every other depth selects
    // true-colour type 2, or 10 with --rle.
    spec.m_ImageType = bits == 8 ? (runLength ? 9 : 1) : (runLength ? 10 : 2);
    if (bits == 8) {
        spec.m_ColourMapType = 1;
        spec.m_ColourMapLength = 256;
        spec.m_ColourMapEntrySize = 24;
        // The map is a grey ramp. Entry i holds three bytes all equal to i, so an 8-bit pixel
        // value is its own grey level; 256 entries of 3 bytes make 768 bytes.
        for (int i = 0; i < 256; ++i)
            spec.m_ColourMap.insert(spec.m_ColourMap.end(), 3, static_cast<std::uint8_t>(i));
    }

    const unsigned pixelBytes = TgaPixelBytes(spec.m_BitsPerPixel);
    std::vector<std::uint8_t> pixels;
    for (long y = 0; y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            // The red channel runs from 0 in the first column to 255 in the last. For example, a
            // width of 3 gives 0, 127 and 255. A width of 1 takes the 0 branch, which avoids
            // dividing by zero.
            const unsigned red = width > 1 ? static_cast<unsigned>(x * 255 / (width - 1)) : 0;
            const unsigned green = height > 1 ? static_cast<unsigned>(y * 255 / (height - 1)) : 0;
            // Blue flips every 8 pixels in each direction. For example, (0,0) and (8,8) are 0,
            // while (8,0) is 255.
            const unsigned blue = ((x / 8 + y / 8) % 2) ? 255 : 0;
            std::uint32_t value = 0;
            if (pixelBytes == 1) {
                // The grey level is the plain average of the three channels. For example, 255, 0
                // and 255 give 170.
                value = (red + green + blue) / 3;
            } else if (pixelBytes == 2) {
                // Each channel keeps its top 5 bits, with red in bits 10-14 and the top bit left
                // 0. For example, red 255 becomes 31 << 10.
                value = (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
            } else {
                // The alpha byte is 0xFF. For 24 bits the loop below writes only the three low
                // bytes, so alpha is dropped.
                value = 0xFF000000u | red << 16 | green << 8 | blue;
            }
            // Bytes go out low byte first, so blue leads and red follows.
            for (unsigned b = 0; b < pixelBytes; ++b)
                pixels.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
        }
    }
    if (!TgaWriteFile(argv[1], spec, pixels)) {
        std::fprintf(stderr, "tgawrite: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
