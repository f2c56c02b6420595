// Writers of HNM movies at the syntax level: an "IX" picture whose tree codes, vector words,
// spiral codes and coefficient tokens the caller states in decoding order, and the movie file
// with its header, frames and padded chunks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class HnmPictureWriter {
public:
    // Tree bits, the first one written being bit p_Count - 1 of p_Bits.
    void Code(uint32_t p_Bits, int p_Count);
    // A long vector word or a window word (they share one stream).
    void Word(uint16_t p_Word);
    void SpiralCode(int p_Code);
    // One raw 4-bit value of the coefficient stream.
    void Nibble(int p_Value);
    // One coefficient block of quantised values in zigzag order, each -128 .. 127, coded with
    // the shortest tokens this writer knows; the block ends with token 0 unless position 63
    // carries a value.
    void CoefficientBlock(const std::array<int, 64>& p_Zigzag);
    // Quality field: q for an inter picture, -q for an intra picture.
    std::vector<uint8_t> Finish(int32_t p_QualityField) const;

private:
    std::vector<uint32_t> m_Words;
    uint32_t m_Current = 0;
    int m_Used = 0;
    std::vector<uint16_t> m_Vectors;
    std::vector<int> m_Spiral;
    std::vector<uint8_t> m_Nibbles;
};

// Word formats: a long vector word from v (0 .. 127), h (0 .. 255) and s; a window word from the
// window index n (0 .. 4095), the isometry and s.
uint16_t HnmLongWord(int p_V, int p_H, int p_S);
uint16_t HnmWindowWord(int p_Index, int p_Isometry, int p_S);
// Code of a spiral displacement (both -31 .. 32), or -1.
int HnmSpiralCodeOf(int p_Dx, int p_Dy);
// Window indexes: reference window for dx, dy in -32 .. 31; current window for dx in -64 .. 63
// and dy in -25 .. 6; -1 outside.
int HnmReferenceWindowIndex(int p_Dx, int p_Dy);
int HnmCurrentWindowIndex(int p_Dx, int p_Dy);

struct HnmChunkData {
    char tag[2];
    std::vector<uint8_t> payload;
};

// One chunk as stored: size field (8 + payload), tag, padding count in byte 7, payload, padding
// to a multiple of 4.
std::vector<uint8_t> HnmChunkBytes(const HnmChunkData& p_Chunk);

class HnmFileWriter {
public:
    // Period in 1/200 s; the audio flag marks frames that carry audio chunks.
    HnmFileWriter(int p_Width, int p_Height, int p_Period, bool p_Audio = false);
    void AddFrame(const std::vector<HnmChunkData>& p_Chunks);
    // Header (frame count included) and every frame so far.
    std::vector<uint8_t> Bytes() const;
    bool Save(const std::string& p_Path) const;

private:
    int m_Width, m_Height, m_Period;
    bool m_Audio;
    int m_Frames = 0;
    std::vector<uint8_t> m_Body;
};

// Alpha runs for a width x height picture from one level (0 .. 31) per pixel: runs of at most
// 256 pixels that pass at most one row end.
std::vector<uint8_t> HnmAlphaRuns(const std::vector<uint8_t>& p_Levels, int p_Width, int p_Height);
