// TGA header, pixel format choice and pixel reading, with every length checked.
#include "framework/tga.h"

#include "framework/bytereader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

bool Skip(std::istream& p_Stream, std::size_t p_Bytes) {
    if (p_Bytes == 0) return true;
    p_Stream.ignore(static_cast<std::streamsize>(p_Bytes));
    return static_cast<std::size_t>(p_Stream.gcount()) == p_Bytes;
}

// Reads up to p_Bytes; returns how many arrived.
std::size_t ReadSome(std::istream& p_Stream, std::uint8_t* p_Buffer, std::size_t p_Bytes) {
    if (p_Bytes == 0) return 0;
    p_Stream.read(reinterpret_cast<char*>(p_Buffer), static_cast<std::streamsize>(p_Bytes));
    return static_cast<std::size_t>(p_Stream.gcount());
}

// The rows of the bitmap in file order, filled pixel by pixel: a packet may run on from the end
// of one row into the next.
class RowFiller {
public:
    RowFiller(std::uint8_t* p_FirstRow, std::int64_t p_Step, std::size_t p_RowBytes, std::uint32_t p_Rows)
        : m_Row(p_FirstRow), m_Step(p_Step), m_RowBytes(p_RowBytes), m_RowsLeft(p_Rows) {}

    bool Full() const { return m_RowsLeft == 0; }
    // The room left in the current row, in bytes, and where it starts.
    std::size_t RowRoom() const { return m_RowBytes - m_At; }
    std::uint8_t* Here() const { return m_Row + m_At; }
    // Moves on by bytes just written, to the next row at the end of this one.
    void Advance(std::size_t p_Bytes) {
        m_At += p_Bytes;
        if (m_At < m_RowBytes) return;
        m_At = 0;
        m_Row += m_Step;
        --m_RowsLeft;
    }
    // Zeros what is left of the image, from the position on.
    void ClearRest() {
        if (Full()) return;
        std::memset(m_Row + m_At, 0, m_RowBytes - m_At);
        for (std::uint32_t y = 1; y < m_RowsLeft; ++y)
            std::memset(m_Row + static_cast<std::int64_t>(y) * m_Step, 0, m_RowBytes);
        m_RowsLeft = 0;
    }

private:
    std::uint8_t* m_Row;
    std::int64_t m_Step;
    std::size_t m_RowBytes;
    std::size_t m_At = 0;
    std::uint32_t m_RowsLeft;
};

// Fills the rows from run-length packets, straight into the bitmap. False when the data ends
// early; what is missing is zero. A packet that passes the end of the image is cut there.
bool DecodeRunLength(std::istream& p_Stream, RowFiller& p_Rows, std::uint32_t p_PixelBytes) {
    std::array<std::uint8_t, 4> pixel{};
    while (!p_Rows.Full()) {
        const int packet = p_Stream.get();
        if (packet == std::char_traits<char>::eof()) {
            p_Rows.ClearRest();
            return false;
        }
        std::size_t count = (static_cast<std::size_t>(packet) & 0x7F) + 1;
        if (packet & 0x80) {
            if (ReadSome(p_Stream, pixel.data(), p_PixelBytes) != p_PixelBytes) {
                p_Rows.ClearRest();
                return false;
            }
            for (; count > 0 && !p_Rows.Full(); --count) {
                std::memcpy(p_Rows.Here(), pixel.data(), p_PixelBytes);
                p_Rows.Advance(p_PixelBytes);
            }
            continue;
        }
        while (count > 0 && !p_Rows.Full()) {
            const std::size_t pixels = std::min(count, p_Rows.RowRoom() / p_PixelBytes);
            const std::size_t bytes = pixels * p_PixelBytes;
            const std::size_t got = ReadSome(p_Stream, p_Rows.Here(), bytes);
            if (got != bytes) {
                // A partly read pixel would mix file bytes and zeros: it is cleared with the rest.
                p_Rows.Advance(got - got % p_PixelBytes);
                p_Rows.ClearRest();
                return false;
            }
            p_Rows.Advance(bytes);
            count -= pixels;
        }
    }
    return true;
}

} // namespace

std::uint32_t TgaPixelBytes(std::uint8_t p_BitsPerPixel) {
    switch (p_BitsPerPixel) {
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

bool TgaReadHeader(std::istream& p_Stream, CTgaHeader& p_Header) {
    std::array<std::uint8_t, 18> bytes{};
    if (ReadSome(p_Stream, bytes.data(), bytes.size()) != bytes.size()) return false;
    CByteReader fields(bytes);
    p_Header.m_IdLength = bytes[0];
    p_Header.m_ColourMapType = bytes[1];
    p_Header.m_ImageType = bytes[2];
    p_Header.m_FirstEntry = fields.U16At(3);
    p_Header.m_ColourMapLength = fields.U16At(5);
    p_Header.m_ColourMapEntrySize = bytes[7];
    p_Header.m_XOrigin = fields.U16At(8);
    p_Header.m_YOrigin = fields.U16At(10);
    p_Header.m_Width = fields.U16At(12);
    p_Header.m_Height = fields.U16At(14);
    p_Header.m_BitsPerPixel = bytes[16];
    p_Header.m_Descriptor = bytes[17];

    if (!Skip(p_Stream, p_Header.m_IdLength)) return false;
    if (p_Header.m_ColourMapType == 1) {
        const std::size_t entryBytes = (static_cast<std::size_t>(p_Header.m_ColourMapEntrySize) + 7) / 8;
        if (!Skip(p_Stream, p_Header.m_ColourMapLength * entryBytes)) return false;
    }
    const std::uint32_t pixelBytes = TgaPixelBytes(p_Header.m_BitsPerPixel);
    if (pixelBytes == 0) return false;
    return static_cast<std::size_t>(p_Header.m_Width) * p_Header.m_Height * pixelBytes <= kTgaMaxImageBytes;
}

std::uint64_t TgaLeastPixelDataBytes(const CTgaHeader& p_Header) {
    const std::uint64_t pixelBytes = TgaPixelBytes(p_Header.m_BitsPerPixel);
    const std::uint64_t pixels = std::uint64_t{p_Header.m_Width} * p_Header.m_Height;
    switch (p_Header.m_ImageType) {
    case 1:
    case 2:
        return pixels * pixelBytes;
    case 9:
    case 10:
        // Each packet covers at most 128 pixels with a packet byte and at least one pixel.
        return (pixels + 127) / 128 * (1 + pixelBytes);
    default:
        return 0;
    }
}

void TgaGetPixelFormat(const CTgaHeader& p_Header, CPixelFormat& p_Format) {
    switch (p_Header.m_BitsPerPixel) {
    case 8:
        p_Format.SetById(PIXFMT_PALETTE8);
        break;
    case 15:
    case 16:
        p_Format.SetById(p_Header.m_ColourMapType != 0 ? PIXFMT_PALETTE16 : PIXFMT_R5G5B5);
        break;
    case 24:
        p_Format.SetById(PIXFMT_R8G8B8);
        break;
    case 32:
        p_Format.SetById(PIXFMT_A8R8G8B8);
        break;
    default:
        p_Format.Clear();
        break;
    }
}

bool TgaReadPixels(std::istream& p_Stream, const CTgaHeader& p_Header, CBitmap& p_Bitmap) {
    const std::uint32_t pixelBytes = TgaPixelBytes(p_Header.m_BitsPerPixel);
    const std::uint32_t width = p_Header.m_Width, height = p_Header.m_Height;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * pixelBytes;
    const bool plain = p_Header.m_ImageType == 1 || p_Header.m_ImageType == 2;
    const bool runLength = p_Header.m_ImageType == 9 || p_Header.m_ImageType == 10;
    if (pixelBytes == 0 || (!plain && !runLength) || rowBytes * height > kTgaMaxImageBytes) return false;
    // The reader copies bytes: the bitmap must hold pixels of the file's size, rows included.
    if (p_Bitmap.m_PixelFormat.m_BitsPerPixel != pixelBytes * 8 || p_Bitmap.m_Width < width ||
        p_Bitmap.m_Height < height || (height > 0 && p_Bitmap.m_Pixels == nullptr)) {
        return false;
    }

    const std::int64_t pitchBytes = static_cast<std::int64_t>(p_Bitmap.m_Pitch) * pixelBytes;
    const bool topDown = p_Header.m_Descriptor & CTgaHeader::TopDown;
    std::uint8_t* row =
        topDown || height == 0 ? p_Bitmap.m_Pixels : p_Bitmap.m_Pixels + (height - 1) * pitchBytes;
    const std::int64_t step = topDown ? pitchBytes : -pitchBytes;

    if (plain) {
        bool complete = true;
        for (std::uint32_t y = 0; y < height; ++y, row += step) {
            const std::size_t got = complete ? ReadSome(p_Stream, row, rowBytes) : 0;
            if (got != rowBytes) {
                complete = false;
                const std::size_t whole = got - got % pixelBytes; // no pixel half file, half zero
                std::memset(row + whole, 0, rowBytes - whole);
            }
        }
        return complete;
    }

    if (rowBytes == 0 || height == 0) return true; // an empty image has no pixel to read
    RowFiller rows(row, step, rowBytes, height);
    return DecodeRunLength(p_Stream, rows, pixelBytes);
}
