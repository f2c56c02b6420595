// The HNM frame reader: header, frames of tagged chunks, the two alternating pictures and the
// alpha-run compositing. Every size read from the file is checked before it is used.
#include "media/movie/hnm_framer.h"

#include "framework/bytereader.h"
#include "platform/file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>

// Shading tables indexed by alpha level and by one byte of the caller's 2-byte pixel. They are
// globals, so each framer that opens a 15-bit or 16-bit movie rebuilds them for its depth, and the
// last build is what every framer's compositing reads.
uint32_t HnmShadeHigh[32][256];
uint32_t HnmShadeLow[32][256];

namespace {

// A short read at end of file leaves gcount below the count, so the result is true only when all
// p_Count bytes arrived.
bool ReadExact(std::istream& p_Stream, uint8_t* p_Buffer, std::size_t p_Count) {
    p_Stream.read(reinterpret_cast<char*>(p_Buffer), static_cast<std::streamsize>(p_Count));
    return static_cast<std::size_t>(p_Stream.gcount()) == p_Count;
}

// Blends the caller's pixel toward the picture's by level / 32, four bytes at a time.
uint32_t Blend32(uint32_t p_Caller, uint32_t p_Source, int p_Level) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c = (p_Caller >> shift) & 0xFF, s = (p_Source >> shift) & 0xFF;
        const uint32_t v = (c * (256 - 8 * p_Level) + s * 8 * p_Level) >> 8;
        result |= std::min<uint32_t>(v, 255) << shift;
    }
    return result;
}

} // namespace

void HnmFramer::Reset() {
    m_CallerStream = false;
    m_Width = m_Height = m_FrameCount = 0;
    m_OwnedStream.reset();
    m_Stream = nullptr;
    m_FramesRead = 0;
    m_Callback = nullptr;
    m_FrameBuffer.clear();
    m_PictureA.clear();
    m_PictureB.clear();
    m_Reference = m_Destination = nullptr;
    m_AlphaBlock.clear();
    m_HasAlphaBlock = false;
    m_Composite = false;
    m_BytesPerPixel = 2;
    m_FramePeriod = 0.0f;
    m_RedBits = m_GreenBits = m_BlueBits = 5;
    m_AlphaBits = 0;
    m_RedMask = 0x7C00;
    m_GreenMask = 0x03E0;
    m_BlueMask = 0x001F;
    m_AlphaMask = 0;
    std::memset(m_Header, 0, sizeof m_Header);
}

// The caller's stream is only pointed to, not owned, so it must outlive every ReadFrame made
// through this framer.
bool HnmFramer::Open(std::istream& p_Stream, int p_Depth) {
    Reset();
    m_Stream = &p_Stream;
    m_CallerStream = true;
    return ReadHeader(p_Depth);
}

bool HnmFramer::OpenFile(const char* p_FileName, int p_Depth) {
    Reset();
    // Opened as it stands (a host path), as any data file: only a regular file, never waited on.
    auto file = platform::OpenHostFile(p_FileName, std::ios::in | std::ios::binary);
    if (!file) return false;
    m_OwnedStream = std::move(file);
    m_Stream = m_OwnedStream.get();
    m_CallerStream = false;
    return ReadHeader(p_Depth);
}

bool HnmFramer::SetChunkCallback(ChunkCallback p_Callback, uint32_t p_User) {
    m_Callback = p_Callback;
    m_CallbackUser = p_User;
    return true;
}

bool HnmFramer::ReadHeader(int p_Depth) {
    // A header that cannot be read in full is refused rather than decoded from stale bytes.
    if (!ReadExact(*m_Stream, m_Header, sizeof m_Header)) return false;
    CByteReader header(m_Header, sizeof m_Header);
    // The width, height, frame count and period words sit at byte offsets 8, 10, 16 and 24 of the
    // header.
    m_Width = header.U16At(8);
    m_Height = header.U16At(10);
    m_FrameCount = header.U16At(16);
    // The period word is in units of 1/200 s, so a value of 20 gives 0.1.
    m_FramePeriod = static_cast<float>(header.U16At(24) / 200.0);
    bool created = false;
    // Only depths 15, 16 and 32 are accepted. The codec's Create refuses a size that is 0, over
    // 1024 or not a multiple of 8, so that check comes before any picture is allocated.
    switch (p_Depth) {
    case 15:
        m_BytesPerPixel = 2;
        m_RedBits = m_GreenBits = m_BlueBits = 5;
        m_RedMask = 0x7C00, m_GreenMask = 0x03E0, m_BlueMask = 0x001F;
        created = m_Codec.Create15(m_Height, m_Width);
        break;
    case 16:
        m_BytesPerPixel = 2;
        m_RedBits = m_BlueBits = 5;
        m_GreenBits = 6;
        m_RedMask = 0xF800, m_GreenMask = 0x07E0, m_BlueMask = 0x001F;
        created = m_Codec.Create16(m_Height, m_Width);
        break;
    case 32:
        m_BytesPerPixel = 4;
        m_RedBits = m_GreenBits = m_BlueBits = 8;
        m_RedMask = 0xFF0000, m_GreenMask = 0x00FF00, m_BlueMask = 0x0000FF;
        created = m_Codec.Create32(m_Height, m_Width);
        break;
    default:
        return false;
    }
    m_AlphaBits = 0;
    m_AlphaMask = 0;
    if (!created) return false;
    // This cannot overflow, since a created codec bounds each picture at 1024 * 1024 * 4 bytes.
    const std::size_t bytes = static_cast<std::size_t>(m_Width) * m_Height * m_BytesPerPixel;
    try {
        m_PictureA.assign(bytes, 0);
        m_PictureB.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        m_PictureA.clear();
        m_PictureB.clear();
        return false;
    }
    // Only 2-byte pixels composite through the shade tables; 4-byte pixels use Blend32.
    if (p_Depth != 32) BuildShadeTables(p_Depth);
    // Picture A starts as the zero-filled reference, so an inter picture read before any intra one
    // copies from black.
    m_Reference = m_PictureA.data();
    m_Destination = m_PictureB.data();
    return true;
}

// Reads p_Count bytes into the start of the frame buffer, growing it only as the data arrives,
// so a damaged size in a short file never allocates more than the file holds.
bool HnmFramer::ReadBytes(std::size_t p_Count) {
    // Parts are 1 MiB. Within one frame the buffer keeps the size of earlier chunks, and every
    // chunk is read into its start.
    constexpr std::size_t step = 1u << 20;
    std::size_t done = 0;
    while (done < p_Count) {
        const std::size_t part = std::min(step, p_Count - done);
        if (m_FrameBuffer.size() < done + part) m_FrameBuffer.resize(done + part);
        if (!ReadExact(*m_Stream, m_FrameBuffer.data() + done, part)) return false;
        done += part;
    }
    return true;
}

bool HnmFramer::ReadFrame(void* p_Destination, int p_Pitch) {
    if (m_Stream == nullptr || m_Reference == nullptr) return false;
    // The pitch is counted in pixels, not bytes; a negative one means rows packed at the picture
    // width.
    if (p_Pitch < 0) p_Pitch = m_Width;
    uint8_t word[4];
    if (!ReadExact(*m_Stream, word, 4)) return false;
    // The frame size includes its own 4-byte word, which is why position starts at 4 and a size
    // below 4 is refused.
    const uint64_t frameSize = CByteReader(word, sizeof word).U32();
    if (frameSize < 4 || frameSize > HnmMaxFrameBytes) return false;
    // The guard empties and releases the frame buffer on every return, so one large frame's memory
    // is not kept for the next.
    struct FreeBuffer {
        std::vector<uint8_t>& buffer;
        ~FreeBuffer() {
            buffer.clear();
            buffer.shrink_to_fit();
        }
    } freeBuffer{m_FrameBuffer};

    uint64_t position = 4;
    // Chunks must end exactly at the frame size; a chunk head or body that would run past it
    // refuses the frame.
    while (position != frameSize) {
        uint8_t head[8];
        if (frameSize - position < 8 || !ReadExact(*m_Stream, head, 8)) return false;
        const uint64_t size = CByteReader(head, sizeof head).U32();
        // A chunk's size counts its 8-byte head and is rounded up to a multiple of 4, and the low
        // 2 bits of head[7] give the trailing padding. For example, size 13 rounds to 16, 8 body
        // bytes are read, and padding 3 leaves a 5-byte payload.
        const uint64_t rounded = (size + 3) & ~uint64_t{3};
        const unsigned padding = head[7] & 3;
        if (size < 8 || rounded > frameSize - position || padding > rounded - 8) return false;
        if (!ReadBytes(rounded - 8)) return false;
        const std::size_t payloadLength = rounded - 8 - padding;
        const uint8_t* payload = m_FrameBuffer.data();
        // The picture is decoded from m_Reference into m_Destination, delivered, then the two are
        // swapped so the new picture is the next one's reference. A refused decode returns before
        // the swap.
        if (head[4] == 'I' && head[5] == 'X') {
            if (m_Codec.Decode(payload, payloadLength, m_Reference, m_Destination) != HNM_OK) return false;
            Deliver(static_cast<uint8_t*>(p_Destination), p_Pitch);
            m_AlphaBlock.clear();
            m_HasAlphaBlock = false;
            std::swap(m_Reference, m_Destination);
        } else if (head[4] == 'A' && head[5] == 'L') {
            if (!AlphaRunsValid(payload, payloadLength)) return false;
            m_AlphaBlock.assign(payload, payload + payloadLength);
            m_HasAlphaBlock = true;
        } else if (m_Callback != nullptr) {
            m_Callback(head + 4, payload, static_cast<int32_t>(payloadLength), m_CallbackUser);
        }
        position += rounded;
    }
    ++m_FramesRead;
    return true;
}

void HnmFramer::Deliver(uint8_t* p_Destination, int p_Pitch) {
    // With no destination the picture is still decoded and swapped, only not copied out.
    if (p_Destination == nullptr) return;
    if (m_Composite && m_HasAlphaBlock) {
        AlphaBlit(m_Destination, p_Destination, m_AlphaBlock.data(), m_AlphaBlock.size(), m_Width, m_Height,
                  p_Pitch);
        return;
    }
    const std::size_t row = static_cast<std::size_t>(m_Width) * m_BytesPerPixel;
    if (p_Pitch == m_Width) {
        std::memcpy(p_Destination, m_Destination, row * m_Height);
        return;
    }
    for (int y = 0; y < m_Height; ++y)
        std::memcpy(p_Destination + static_cast<std::ptrdiff_t>(y) * p_Pitch * m_BytesPerPixel,
                    m_Destination + y * row, row);
}

// Runs must cover the picture exactly, with levels 0 to 31, none passing more than one row end.
bool HnmFramer::AlphaRunsValid(const uint8_t* p_Runs, std::size_t p_Bytes) const {
    if (p_Bytes % 2 != 0) return false;
    const uint64_t total = static_cast<uint64_t>(m_Width) * m_Height;
    uint64_t position = 0;
    for (std::size_t i = 0; i < p_Bytes; i += 2) {
        const uint64_t length = p_Runs[i] + 1u;
        if (p_Runs[i + 1] > 31 || position + length > total) return false;
        if (position % m_Width + length > 2 * static_cast<uint64_t>(m_Width)) return false;
        position += length;
    }
    return position == total;
}

namespace {

// Walks the runs over the picture, splitting a run at a row end, and blends each piece with
// Blend(caller's pixel, picture's pixel, level).
template <typename Pixel, typename BlendFunction>
void WalkRuns(const uint8_t* p_Source, uint8_t* p_Destination, const uint8_t* p_Runs, std::size_t p_RunBytes,
              int p_Width, int p_Height, int p_Pitch, BlendFunction p_Blend) {
    constexpr std::ptrdiff_t bpp = sizeof(Pixel);
    int x = 0, y = 0;
    for (std::size_t i = 0; i + 1 < p_RunBytes && y < p_Height; i += 2) {
        int remaining = p_Runs[i] + 1;
        const int level = p_Runs[i + 1];
        while (remaining > 0 && y < p_Height) {
            const int n = std::min(remaining, p_Width - x);
            const uint8_t* src = p_Source + (static_cast<std::ptrdiff_t>(y) * p_Width + x) * bpp;
            uint8_t* dst = p_Destination + (static_cast<std::ptrdiff_t>(y) * p_Pitch + x) * bpp;
            if (level == 31) {
                std::memcpy(dst, src, static_cast<std::size_t>(n) * bpp);
            } else if (level != 0) {
                for (int k = 0; k < n; ++k) {
                    Pixel source, caller;
                    std::memcpy(&source, src + k * bpp, bpp);
                    std::memcpy(&caller, dst + k * bpp, bpp);
                    const Pixel v = p_Blend(caller, source, level);
                    std::memcpy(dst + k * bpp, &v, bpp);
                }
            }
            remaining -= n;
            x += n;
            if (x == p_Width) {
                x = 0;
                ++y;
            }
        }
    }
}

// 15 and 16 bits: the picture's pixel plus the caller's scaled through the shading tables,
// added as 16-bit words without saturation.
void HnmFramer_AlphaBlit16(const uint8_t* p_Source, uint8_t* p_Destination, const uint8_t* p_Runs,
                           std::size_t p_RunBytes, int p_Width, int p_Height, int p_Pitch) {
    WalkRuns<uint16_t>(p_Source, p_Destination, p_Runs, p_RunBytes, p_Width, p_Height, p_Pitch,
                       [](uint16_t caller, uint16_t source, int level) {
                           // The caller's pixel is scaled by about (31 - level) / 32, one byte at
                           // a time through the two tables, and the picture's pixel is added.
                           return static_cast<uint16_t>(source + HnmShadeHigh[level][caller >> 8] +
                                                        HnmShadeLow[level][caller & 0xFF]);
                       });
}

void HnmFramer_AlphaBlit32(const uint8_t* p_Source, uint8_t* p_Destination, const uint8_t* p_Runs,
                           std::size_t p_RunBytes, int p_Width, int p_Height, int p_Pitch) {
    WalkRuns<uint32_t>(p_Source, p_Destination, p_Runs, p_RunBytes, p_Width, p_Height, p_Pitch, &Blend32);
}

} // namespace

void HnmFramer::AlphaBlit(const uint8_t* p_Source, uint8_t* p_Destination, const uint8_t* p_Runs,
                          std::size_t p_RunBytes, int p_Width, int p_Height, int p_Pitch) const {
    if (m_BytesPerPixel == 2)
        HnmFramer_AlphaBlit16(p_Source, p_Destination, p_Runs, p_RunBytes, p_Width, p_Height, p_Pitch);
    else
        HnmFramer_AlphaBlit32(p_Source, p_Destination, p_Runs, p_RunBytes, p_Width, p_Height, p_Pitch);
}

void HnmFramer::BuildShadeTables(int p_Depth) {
    for (int level = 0; level < 32; ++level) {
        // k is the weight left to the caller's pixel, from 31 at level 0 down to 0 at level 31.
        const uint32_t k = 31 - level;
        for (uint32_t j = 0; j < 256; ++j) {
            uint32_t red, g;
            // For 16 bits, the high byte holds 5 red bits and the top 3 of 6 green bits. Its green
            // is scaled by k / 16 and then halved with rounding up; the low byte's 3 green bits
            // and 5 blue bits truncate. For example, at level 0 with j = 0xFF: red = 31 * 31 >> 5
            // = 30, g = 56 * 31 >> 4 = 108, which halves to 54.
            if (p_Depth == 16) {
                red = (j >> 3) * k >> 5;
                g = ((j & 7) << 3) * k >> 4;
                g = std::min<uint32_t>((g >> 1) + (g & 1), 63);
                HnmShadeHigh[level][j] = red << 11 | g << 5;
            } else {
                // For 15 bits, bit 7 of the high byte is dropped; bits 6 to 2 are red and bits 1
                // to 0 are the top of the green.
                red = ((j & 0x7C) >> 2) * k >> 5;
                g = ((j & 3) << 3) * k >> 4;
                g = std::min<uint32_t>((g >> 1) + (g & 1), 31);
                HnmShadeHigh[level][j] = red << 10 | g << 5;
            }
            const uint32_t lowGreen = (j >> 5) * k >> 5;
            const uint32_t blue = (j & 31) * k >> 5;
            HnmShadeLow[level][j] = lowGreen << 5 | blue;
        }
    }
}

// After Close the reference pointer is null, so ReadFrame returns false until Open or OpenFile is
// called again.
void HnmFramer::Close() {
    m_OwnedStream.reset();
    m_Codec.Release();
    m_PictureB.clear();
    m_PictureB.shrink_to_fit();
    m_PictureA.clear();
    m_PictureA.shrink_to_fit();
    m_Reference = m_Destination = nullptr;
}
