// Depth image (.zbf) writer.
#include "tools/writers/zbf_writer.h"

namespace tools {

namespace {

// Appends the value as four bytes, lowest first: 0x01020304 becomes 04 03 02 01.
void PutWord(std::vector<std::uint8_t>& p_Bytes, std::uint32_t p_Value) {
    for (int shift = 0; shift < 32; shift += 8)
        p_Bytes.push_back(static_cast<std::uint8_t>(p_Value >> shift));
}

} // namespace

std::vector<std::uint8_t> ZbfEncode(std::int32_t p_Width, std::int32_t p_Height,
                                    std::span<const std::uint32_t> p_Depths,
                                    const std::array<std::uint8_t, 28>& p_Leading) {
    // The 28 leading bytes come first, then width at offset 28, height at 32 and one four-byte
    // word per depth from 36; the reserve covers exactly that size.
    std::vector<std::uint8_t> bytes(p_Leading.begin(), p_Leading.end());
    bytes.reserve(36 + 4 * p_Depths.size());
    // The cast keeps the bits, so a negative width such as -1 is written as FF FF FF FF.
    PutWord(bytes, static_cast<std::uint32_t>(p_Width));
    PutWord(bytes, static_cast<std::uint32_t>(p_Height));
    for (std::uint32_t depth : p_Depths)
        PutWord(bytes, depth);
    return bytes;
}

} // namespace tools
