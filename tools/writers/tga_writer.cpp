// TGA writer: header, run-length encoder and whole files.
#include "tools/writers/tga_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

void PutWord(std::vector<std::uint8_t>& p_Out, std::uint16_t p_Value) {
    p_Out.push_back(static_cast<std::uint8_t>(p_Value));
    p_Out.push_back(static_cast<std::uint8_t>(p_Value >> 8));
}

} // namespace


std::vector<std::uint8_t> TgaEncodeHeader(const TgaImageSpec& p_Spec) {
    std::vector<std::uint8_t> out;
    // The ID-length byte holds at most 255, so a longer ID is cut to its first 255 bytes.
    const std::size_t idLength = std::min<std::size_t>(p_Spec.m_ImageId.size(), 255);
    out.push_back(static_cast<std::uint8_t>(idLength));
    out.push_back(p_Spec.m_ColourMapType);
    out.push_back(p_Spec.m_ImageType);
    // The first colour-map index and both origins are always 0.
    PutWord(out, 0); // first colour-map entry
    PutWord(out, p_Spec.m_ColourMapLength);
    out.push_back(p_Spec.m_ColourMapEntrySize);
    PutWord(out, 0); // x origin
    PutWord(out, 0); // y origin
    PutWord(out, p_Spec.m_Width);
    PutWord(out, p_Spec.m_Height);
    out.push_back(p_Spec.m_BitsPerPixel);
    // Only the top-down bit is set; the descriptor's alpha-bit count stays 0.
    out.push_back(p_Spec.m_TopDown ? 0x20 : 0x00);
    out.insert(out.end(), p_Spec.m_ImageId.begin(),
               p_Spec.m_ImageId.begin() + static_cast<std::ptrdiff_t>(idLength));
    // The colour map is written as given, without checking it against its length or entry size.
    out.insert(out.end(), p_Spec.m_ColourMap.begin(), p_Spec.m_ColourMap.end());
    return out;
}

std::vector<std::uint8_t> TgaEncodeRunLength(std::span<const std::uint8_t> p_Pixels, unsigned p_PixelBytes) {
    std::vector<std::uint8_t> out;
    // Zero bytes per pixel gives no packets and avoids dividing by zero.
    if (p_PixelBytes == 0) return out;
    // Trailing bytes that do not fill a whole pixel are ignored.
    const std::size_t count = p_Pixels.size() / p_PixelBytes;
    auto same = [&](std::size_t p_A, std::size_t p_B) {
        return std::memcmp(&p_Pixels[p_A * p_PixelBytes], &p_Pixels[p_B * p_PixelBytes], p_PixelBytes) == 0;
    };
    std::size_t i = 0;
    while (i < count) {
        std::size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2) {
            // The run header is 0x80 | (run - 1), so a 128-pixel run gives 0xFF.
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), &p_Pixels[i * p_PixelBytes], &p_Pixels[i * p_PixelBytes] + p_PixelBytes);
            i += run;
            continue;
        }
        // Literal pixels up to the next pair of equal pixels.
        std::size_t literal = 1;
        // A literal stops before a pair of equal pixels: A B C C gives the literal header 1 with A
        // B, then 0x81 with C.
        while (i + literal < count && literal < 128 &&
               !(i + literal + 1 < count && same(i + literal, i + literal + 1))) {
            ++literal;
        }
        out.push_back(static_cast<std::uint8_t>(literal - 1));
        out.insert(out.end(), &p_Pixels[i * p_PixelBytes],
                   &p_Pixels[i * p_PixelBytes] + literal * p_PixelBytes);
        i += literal;
    }
    return out;
}

std::vector<std::uint8_t> TgaEncode(const TgaImageSpec& p_Spec, std::span<const std::uint8_t> p_Pixels) {
    // TgaPixelBytes turns the bit depth into bytes per pixel for both row copying and the encoder.
    const unsigned pixelBytes = TgaPixelBytes(p_Spec.m_BitsPerPixel);
    const std::size_t rowBytes = static_cast<std::size_t>(p_Spec.m_Width) * pixelBytes;
    std::vector<std::uint8_t> rows;
    rows.reserve(rowBytes * p_Spec.m_Height);
    for (std::size_t y = 0; y < p_Spec.m_Height; ++y) {
        // Input is top row first, so a bottom-up file's first row comes from the last input row.
        const std::size_t source = p_Spec.m_TopDown ? y : p_Spec.m_Height - 1 - y;
        // Clamping to the input size lets missing rows come out as all zeros.
        const std::size_t begin = std::min(source * rowBytes, p_Pixels.size());
        const std::size_t end = std::min(begin + rowBytes, p_Pixels.size());
        rows.insert(rows.end(), p_Pixels.begin() + static_cast<std::ptrdiff_t>(begin),
                    p_Pixels.begin() + static_cast<std::ptrdiff_t>(end));
        rows.resize(rows.size() + rowBytes - (end - begin), 0); // short input rows are padded with zeros
    }
    std::vector<std::uint8_t> out = TgaEncodeHeader(p_Spec);
    // Only types 9 and 10 are run-length encoded; any other type is written as raw rows.
    if (p_Spec.m_ImageType == 9 || p_Spec.m_ImageType == 10) {
        const std::vector<std::uint8_t> packets = TgaEncodeRunLength(rows, pixelBytes);
        out.insert(out.end(), packets.begin(), packets.end());
    } else {
        out.insert(out.end(), rows.begin(), rows.end());
    }
    return out;
}

bool TgaWriteFile(const std::string& p_Path, const TgaImageSpec& p_Spec,
                  std::span<const std::uint8_t> p_Pixels) {
    const std::vector<std::uint8_t> bytes = TgaEncode(p_Spec, p_Pixels);
    std::ofstream file(p_Path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The flush result is false when the file could not be opened or written.
    return static_cast<bool>(file.flush());
}
