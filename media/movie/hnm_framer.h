// HnmFramer: reads an HNM movie frame by frame from an input stream, decodes its pictures into
// 15-, 16- or 32-bit pixels and copies or composites each one into the caller's buffer.
#pragma once

#include "media/movie/hnm_codec.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

inline constexpr int HNMFRAMER_LIBVERSION = 112001;

// The most bytes a frame may say it holds, its size word included: four times the largest picture
// the codec serves, whole in 32 bits. A frame is read whole, so a larger size is damage, refused
// before any of the frame is read.
inline constexpr uint64_t HnmMaxFrameBytes = 4 * uint64_t{HnmMaxWidth} * HnmMaxHeight * 4;

// Process-wide shading tables of the 15- and 16-bit compositing: 32 levels x 256 byte values,
// rebuilt by every open at depth 15 or 16 for that depth.
extern uint32_t HnmShadeHigh[32][256];
extern uint32_t HnmShadeLow[32][256];

class HnmFramer {
public:
    // Arguments: the chunk's 4 tag bytes, its payload, the payload length, the user value.
    using ChunkCallback = void (*)(const uint8_t* p_Tag, const uint8_t* p_Payload, int32_t p_Length,
                                   uint32_t p_User);

    static bool CheckVersion(int p_Version) { return p_Version == HNMFRAMER_LIBVERSION; }

    HnmFramer() { Reset(); }
    // Releases the codec state only; the owner closes the reader first.
    ~HnmFramer() = default;
    HnmFramer(const HnmFramer&) = delete;
    HnmFramer& operator=(const HnmFramer&) = delete;

    // Clears everything but the codec state and the callback's user value; frees nothing.
    void Reset();
    // Reads from the caller's stream, positioned at the start of the file. False for a depth
    // other than 15, 16 or 32, a header that cannot be read or describes a picture size the
    // codec refuses, or pictures that cannot be allocated.
    bool Open(std::istream& p_Stream, int p_Depth);
    bool OpenFile(const char* p_FileName, int p_Depth);
    // Set after the open: every open clears it.
    bool SetChunkCallback(ChunkCallback p_Callback, uint32_t p_User);
    // Reads and decodes the next frame into p_Destination (pitch in pixels; negative means the
    // width). False on a frame size under 4 or past HnmMaxFrameBytes (nothing more of the frame is
    // read), a short read, a chunk that does not fit its frame, a bad
    // alpha run list or a picture the codec refuses; the frames-read count then stays as it was,
    // and chunks handled before the failure keep their effect.
    bool ReadFrame(void* p_Destination, int p_Pitch);
    void Close();

    static void BuildShadeTables(int p_Depth);
    // Composites p_Source (contiguous, width pixels per row) over p_Destination through a run
    // list already checked against width x height.
    void AlphaBlit(const uint8_t* p_Source, uint8_t* p_Destination, const uint8_t* p_Runs,
                   std::size_t p_RunBytes, int p_Width, int p_Height, int p_Pitch) const;

    HnmCodec m_Codec;
    int m_Width, m_Height, m_FrameCount;
    int m_FramesRead;
    int m_BytesPerPixel;
    float m_FramePeriod;
    int m_RedBits, m_GreenBits, m_BlueBits, m_AlphaBits;
    uint32_t m_RedMask, m_GreenMask, m_BlueMask, m_AlphaMask;
    uint32_t m_CallbackUser = 0;
    ChunkCallback m_Callback;
    std::unique_ptr<std::istream> m_OwnedStream;
    std::istream* m_Stream;
    uint8_t m_Header[64];
    std::vector<uint8_t> m_FrameBuffer, m_PictureA, m_PictureB;
    uint8_t* m_Reference;
    uint8_t* m_Destination;
    bool m_CallerStream;
    std::vector<uint8_t> m_AlphaBlock;
    bool m_HasAlphaBlock;
    // When set, a picture that has an alpha block is composited instead of copied. The owner
    // writes it after each open, since a reset clears it.
    bool m_Composite;

private:
    bool ReadHeader(int p_Depth);
    bool ReadBytes(std::size_t p_Count);
    bool AlphaRunsValid(const uint8_t* p_Runs, std::size_t p_Bytes) const;
    void Deliver(uint8_t* p_Destination, int p_Pitch);
};
