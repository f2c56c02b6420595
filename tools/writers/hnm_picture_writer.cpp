// HNM syntax-level picture writer, coefficient token coder and movie container writer.
#include "tools/writers/hnm_picture_writer.h"

#include "media/movie/hnm_tables.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

// Appends the value little-endian, low byte first: 0x12345678 becomes the bytes 78 56 34 12.
void Put32(std::vector<uint8_t>& p_Out, uint32_t p_Value) {
    for (int i = 0; i < 4; ++i)
        p_Out.push_back(static_cast<uint8_t>(p_Value >> (8 * i)));
}
// Overwrites two bytes already present in p_Out, low byte first. The caller must have sized the
// vector past p_At + 1. Bits above 16 are dropped.
void Set16(std::vector<uint8_t>& p_Out, std::size_t p_At, uint32_t p_Value) {
    p_Out[p_At] = static_cast<uint8_t>(p_Value);
    p_Out[p_At + 1] = static_cast<uint8_t>(p_Value >> 8);
}

// Gives the two-bit code of a value that Small accepts: 1, 2 and -2 give 0, 1 and 2, and -1 falls
// through to 3.
int TwoBitCode(int p_Value) {
    return p_Value == 1 ? 0 : p_Value == 2 ? 1 : p_Value == -2 ? 2 : 3;
}
// Gives the four-bit code of a value that Medium accepts: 1 .. 8 give 0 .. 7 and -1 .. -8 give 15
// .. 8, so -3 gives 13.
int NibbleCode(int p_Value) {
    return p_Value > 0 ? p_Value - 1 : p_Value + 16;
}
bool Small(int p_Value) {
    return p_Value != 0 && std::abs(p_Value) <= 2;
}
bool Medium(int p_Value) {
    return p_Value != 0 && std::abs(p_Value) <= 8;
}

} // namespace

// Shifts the bits in most significant first and flushes each full 32-bit word. The partial word
// stays in m_Current and m_Used until Finish pads it.
void HnmPictureWriter::Code(uint32_t p_Bits, int p_Count) {
    for (int i = p_Count - 1; i >= 0; --i) {
        m_Current = m_Current << 1 | ((p_Bits >> i) & 1);
        if (++m_Used == 32) {
            m_Words.push_back(m_Current);
            m_Current = 0;
            m_Used = 0;
        }
    }
}

void HnmPictureWriter::Word(uint16_t p_Word) {
    m_Vectors.push_back(p_Word);
}
void HnmPictureWriter::SpiralCode(int p_Code) {
    m_Spiral.push_back(p_Code & 0xFFF);
}
void HnmPictureWriter::Nibble(int p_Value) {
    m_Nibbles.push_back(static_cast<uint8_t>(p_Value & 15));
}

// The DC value is clamped to a byte and written as two nibbles, high first. The AC tail is cut
// after its last nonzero value and covered by tokens tried in a fixed order, each moving k past
// what it codes. Example: after the DC come 0, 0, 1 and then zeros, so zeros = 2, v = 1 and the
// run of small values is only one long. The third branch writes nibble 4, k moves to 4, and the
// end token follows.
void HnmPictureWriter::CoefficientBlock(const std::array<int, 64>& p_Zigzag) {
    const int dc = std::clamp(p_Zigzag[0], -128, 127) & 0xFF;
    Nibble(dc >> 4);
    Nibble(dc & 15);
    // If every AC value is zero, last stops at 0, the loop is skipped and only the end token
    // follows the DC.
    int last = 63;
    while (last > 0 && p_Zigzag[last] == 0)
        --last;
    int k = 1;
    while (k <= last) {
        int zeros = 0;
        // This scan ends at last at the latest, since p_Zigzag[last] is nonzero whenever the loop
        // runs.
        while (p_Zigzag[k + zeros] == 0)
            ++zeros;
        const int v = p_Zigzag[k + zeros];
        // Length of the run of values of one class starting at position p, at most p_Max.
        auto runOf = [&](int p, bool (*fits)(int), int p_Max) {
            int n = 0;
            while (n < p_Max && p + n <= last && fits(p_Zigzag[p + n]))
                ++n;
            return n;
        };
        // Token 1 skips five zeros. Longer runs take it again until four or fewer zeros remain.
        if (zeros >= 5) {
            Nibble(1);
            k += 5;
        } else if (zeros > 0 && Small(v) && runOf(k + zeros, Small, 5) >= 2) {
            const int n = runOf(k + zeros, Small, 5);
            Nibble(8);
            Nibble((zeros - 1) << 2 | (n - 2));
            int codes[6] = {};
            for (int i = 0; i < n; ++i)
                codes[i] = TwoBitCode(p_Zigzag[k + zeros + i]);
            Nibble(codes[0] << 2 | codes[1]);
            if (n >= 3) Nibble(codes[2] << 2 | codes[3]);
            if (n == 5) Nibble(codes[4] << 2);
            k += zeros + n;
        } else if (zeros > 0 && zeros <= 3 && std::abs(v) == 1) {
            Nibble(2 * zeros + (v < 0 ? 1 : 0));
            k += zeros + 1;
        } else if (zeros > 0 && Medium(v)) {
            const int n = runOf(k + zeros, Medium, 4);
            Nibble(9);
            Nibble((zeros - 1) << 2 | (n - 1));
            for (int i = 0; i < n; ++i)
                Nibble(NibbleCode(p_Zigzag[k + zeros + i]));
            k += zeros + n;
        } else if (zeros > 0) {
            Nibble(14);
            k += 1;
        } else if (runOf(k, Small, 2) == 2) {
            Nibble(10);
            Nibble(TwoBitCode(p_Zigzag[k]) << 2 | TwoBitCode(p_Zigzag[k + 1]));
            k += 2;
        } else if (Medium(v)) {
            const int n = runOf(k, Medium, 3);
            Nibble(10 + n);
            for (int i = 0; i < n; ++i)
                Nibble(NibbleCode(p_Zigzag[k + i]));
            k += n;
        } else {
            const int b = std::clamp(v, -128, 127) & 0xFF;
            Nibble(15);
            Nibble(b >> 4);
            Nibble(b & 15);
            k += 1;
        }
    }
    // When last is 63 the loop ends with k at 64, so the block carries no end token.
    if (k < 64) Nibble(0);
}

// Lays out a 24-byte header: the quality field, then five little-endian offsets (tree words,
// vector words, spiral codes, coefficient nibbles, end). The four streams follow in that order, so
// the first offset is always 24.
std::vector<uint8_t> HnmPictureWriter::Finish(int32_t p_QualityField) const {
    std::vector<uint8_t> out(24, 0);
    auto setOffset = [&](int p_Field, std::size_t p_Value) {
        for (int i = 0; i < 4; ++i)
            out[4 + 4 * p_Field + i] = static_cast<uint8_t>(p_Value >> (8 * i));
    };
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(static_cast<uint32_t>(p_QualityField) >> (8 * i));
    setOffset(0, out.size());
    for (uint32_t w : m_Words)
        Put32(out, w);
    // The partial word is shifted to the top so its first bit is the most significant, with zeros
    // after it.
    if (m_Used > 0) Put32(out, m_Current << (32 - m_Used));
    setOffset(1, out.size());
    for (uint16_t w : m_Vectors) {
        out.push_back(static_cast<uint8_t>(w));
        out.push_back(static_cast<uint8_t>(w >> 8));
    }
    setOffset(2, out.size());
    // Two 12-bit codes share three bytes, the first in the low 12 bits. An odd count is padded
    // with a zero code.
    for (std::size_t i = 0; i < m_Spiral.size(); i += 2) {
        const uint32_t second = i + 1 < m_Spiral.size() ? static_cast<uint32_t>(m_Spiral[i + 1]) : 0;
        const uint32_t v = static_cast<uint32_t>(m_Spiral[i]) | second << 12;
        for (int b = 0; b < 3; ++b)
            out.push_back(static_cast<uint8_t>(v >> (8 * b)));
    }
    setOffset(3, out.size());
    // Packs two nibbles a byte, the earlier one in the low half.
    for (std::size_t i = 0; i < m_Nibbles.size(); i += 2) {
        const uint8_t high = i + 1 < m_Nibbles.size() ? m_Nibbles[i + 1] : 0;
        out.push_back(static_cast<uint8_t>(m_Nibbles[i] | high << 4));
    }
    setOffset(4, out.size());
    return out;
}

// Bits 0 .. 6 hold v, bits 7 .. 14 hold h, and bit 15 holds s.
uint16_t HnmLongWord(int p_V, int p_H, int p_S) {
    return static_cast<uint16_t>((p_V & 0x7F) | (p_H & 0xFF) << 7 | (p_S & 1) << 15);
}
// Bits 0 .. 11 hold the index, bits 12 .. 14 the isometry, and bit 15 holds s.
uint16_t HnmWindowWord(int p_Index, int p_Isometry, int p_S) {
    return static_cast<uint16_t>((p_Index & 0xFFF) | (p_Isometry & 7) << 12 | (p_S & 1) << 15);
}

int HnmSpiralCodeOf(int p_Dx, int p_Dy) {
    // A 64 x 64 grid of displacements, offset by 31, is filled once on the first call from the
    // spiral order.
    static const std::array<int16_t, 4096> inverse = [] {
        std::array<int16_t, 4096> t{};
        for (int n = 0; n < 4096; ++n)
            t[(HnmSpiral[n].dy + 31) * 64 + HnmSpiral[n].dx + 31] = static_cast<int16_t>(n);
        return t;
    }();
    if (p_Dx < -31 || p_Dx > 32 || p_Dy < -31 || p_Dy > 32) return -1;
    return inverse[(p_Dy + 31) * 64 + p_Dx + 31];
}
int HnmReferenceWindowIndex(int p_Dx, int p_Dy) {
    if (p_Dx < -32 || p_Dx > 31 || p_Dy < -32 || p_Dy > 31) return -1;
    // Indexes row by row from the far corner: dx = dy = 31 gives 0, dx = dy = 0 gives 2015, and dx
    // = dy = -32 gives 4095.
    return (31 - p_Dy) * 64 + (31 - p_Dx);
}
int HnmCurrentWindowIndex(int p_Dx, int p_Dy) {
    if (p_Dx < -64 || p_Dx > 63 || p_Dy < -25 || p_Dy > 6) return -1;
    // Uses 32 rows of 128: dx = 63, dy = 6 gives 0, and dx = -64, dy = -25 gives 4095.
    return (6 - p_Dy) * 128 + (63 - p_Dx);
}

std::vector<uint8_t> HnmChunkBytes(const HnmChunkData& p_Chunk) {
    // The size field counts the 8-byte header and the payload but not the padding. A 5-byte
    // payload gives size 13, padding 3 and 16 bytes in all.
    const std::size_t size = 8 + p_Chunk.payload.size();
    const std::size_t padding = (4 - size % 4) % 4;
    std::vector<uint8_t> out;
    Put32(out, static_cast<uint32_t>(size));
    out.push_back(static_cast<uint8_t>(p_Chunk.tag[0]));
    out.push_back(static_cast<uint8_t>(p_Chunk.tag[1]));
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(padding));
    out.insert(out.end(), p_Chunk.payload.begin(), p_Chunk.payload.end());
    out.insert(out.end(), padding, 0);
    return out;
}

HnmFileWriter::HnmFileWriter(int p_Width, int p_Height, int p_Period, bool p_Audio)
    : m_Width(p_Width), m_Height(p_Height), m_Period(p_Period), m_Audio(p_Audio) {}

void HnmFileWriter::AddFrame(const std::vector<HnmChunkData>& p_Chunks) {
    // The first four bytes reserve the frame's size, patched once the chunks are in. The size
    // counts those four bytes, so a frame with no chunks has size 4.
    std::vector<uint8_t> frame(4, 0);
    for (const HnmChunkData& chunk : p_Chunks) {
        const std::vector<uint8_t> bytes = HnmChunkBytes(chunk);
        frame.insert(frame.end(), bytes.begin(), bytes.end());
    }
    const auto size = static_cast<uint32_t>(frame.size());
    for (int i = 0; i < 4; ++i)
        frame[i] = static_cast<uint8_t>(size >> (8 * i));
    m_Body.insert(m_Body.end(), frame.begin(), frame.end());
    ++m_Frames;
}

std::vector<uint8_t> HnmFileWriter::Bytes() const {
    // Builds a 64-byte header of zeros except the audio flag in byte 6 and 16-bit little-endian
    // width, height, frame count and period at offsets 8, 10, 16 and 24. Values above 16 bits are
    // truncated.
    std::vector<uint8_t> out(64 + m_Body.size(), 0);
    std::copy(m_Body.begin(), m_Body.end(), out.begin() + 64);
    out[6] = m_Audio ? 1 : 0;
    Set16(out, 8, static_cast<uint32_t>(m_Width));
    Set16(out, 10, static_cast<uint32_t>(m_Height));
    Set16(out, 16, static_cast<uint32_t>(m_Frames));
    Set16(out, 24, static_cast<uint32_t>(m_Period));
    return out;
}

bool HnmFileWriter::Save(const std::string& p_Path) const {
    const std::vector<uint8_t> bytes = Bytes();
    std::ofstream file(p_Path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that failed to open also fails the write, so both cases return false.
    return static_cast<bool>(file);
}

// Each run is a pair of bytes: the length less one, then the level clamped to 31. p_Levels must
// hold width x height levels.
std::vector<uint8_t> HnmAlphaRuns(const std::vector<uint8_t>& p_Levels, int p_Width, int p_Height) {
    std::vector<uint8_t> runs;
    const std::size_t total = static_cast<std::size_t>(p_Width) * p_Height;
    std::size_t pos = 0;
    while (pos < total) {
        const uint8_t level = std::min<uint8_t>(p_Levels[pos], 31);
        // At most 256 pixels, and no further than the end of the next row.
        const std::size_t limit = std::min<std::size_t>({256, total - pos, 2 * p_Width - pos % p_Width});
        std::size_t n = 1;
        while (n < limit && std::min<uint8_t>(p_Levels[pos + n], 31) == level)
            ++n;
        runs.push_back(static_cast<uint8_t>(n - 1));
        runs.push_back(level);
        pos += n;
    }
    return runs;
}
