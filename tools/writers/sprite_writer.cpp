// Sprite and animation file writer.
#include "tools/writers/sprite_writer.h"

#include "framework/bitmap.h"
#include "framework/tga.h"
#include "media/sprite/lib/sprite_data.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

namespace tools {

namespace {

using namespace sprdata;

// The opaque colours in order of first use. Pictures repeat a colour over long runs, so the
// last colour looked up is kept.
struct Palette {
    // Position in this vector is the palette index; WriteFile writes the palette block in this
    // order.
    std::vector<std::uint32_t> Colours;
    // Maps a 24-bit colour to its position; at most 256 colours are added, so the index fits a
    // byte.
    std::map<std::uint32_t, std::uint8_t> Index;
    std::uint32_t LastColour = 0;
    int LastIndex = -1; // -1: no colour looked up yet

    // The index of a colour, -1 when it is not in the palette.
    int Find(std::uint32_t c) {
        // The LastIndex guard keeps the initial LastColour of 0 from matching black before any
        // lookup.
        if (LastIndex >= 0 && c == LastColour) return LastIndex;
        const auto it = Index.find(c);
        if (it == Index.end()) return -1;
        // Only hits refresh the cache; a miss leaves the previous hit cached.
        LastColour = c;
        LastIndex = it->second;
        return LastIndex;
    }
};

void CheckPicture(const SprPicture& p) {
    // The size must fit the 16-bit fields PutImage writes, and a 3 by 2 picture must hold exactly
    // 6 pixels.
    if (p.Width < 0 || p.Height < 0 || p.Width > 0xFFFF || p.Height > 0xFFFF ||
        p.Pixels.size() != std::size_t(p.Width) * std::size_t(p.Height))
        throw std::invalid_argument("sprite picture: bad size");
}

// Whether pixel i is drawn: every pixel of a raw picture, those of alpha not 0 in run-length rows.
bool Drawn(const SprPicture& p, std::size_t i, const SprWriteOptions& o) {
    // In raw mode a transparent pixel still counts, so its colour takes a palette entry too.
    return !o.RunLength || (p.Pixels[i] >> 24) != 0;
}

void AddColours(const SprPicture& p, const SprWriteOptions& o, Palette& pal) {
    // The 129th distinct colour with the small palette, or the 257th with the large one, throws.
    const std::size_t most = o.SmallPalette ? 128 : 256;
    for (std::size_t i = 0; i < p.Pixels.size(); ++i) {
        if (!Drawn(p, i, o)) continue;
        // Alpha is dropped, so colours that differ only in alpha share one entry.
        const std::uint32_t c = p.Pixels[i] & 0xFFFFFF;
        if (pal.Find(c) >= 0) continue;
        if (pal.Colours.size() == most)
            throw std::invalid_argument("sprite picture: too many colours for the palette");
        // The new index is the current count, which gives order of first use.
        pal.Index[c] = std::uint8_t(pal.Colours.size());
        pal.Colours.push_back(c);
    }
}

std::uint32_t Flags(const SprWriteOptions& o, bool animation) {
    // Indexed files take one palette-size flag and ignore KeepAlpha and Convert; full-colour files
    // take those two flags as chosen.
    std::uint32_t f = animation ? FLAG_ANIMATION : 0;
    if (o.RunLength) f |= FLAG_RLE;
    if (o.Indexed)
        f |= FLAG_INDEXED | (o.SmallPalette ? FLAG_PAL128 : FLAG_PAL256);
    else
        f |= (o.KeepAlpha ? FLAG_ALPHA : 0) | (o.Convert ? FLAG_CONVERT : 0);
    return f;
}

// Room for p_Need bytes in p_Bytes, grown by copying with memcpy. A vector's own growth moves
// its bytes with memmove, which the address sanitizer's runtime does one byte at a time: the
// sanitizer build spent much of a demo tree's writing there.
void Grow(std::vector<std::uint8_t>& p_Bytes, std::size_t p_Need) {
    // With enough capacity already, nothing is moved.
    if (p_Need <= p_Bytes.capacity()) return;
    std::vector<std::uint8_t> bigger;
    // At least doubling the capacity keeps repeated appends linear overall.
    bigger.reserve(std::max(p_Need, 2 * p_Bytes.capacity()));
    bigger.resize(p_Bytes.size());
    if (!p_Bytes.empty()) std::memcpy(bigger.data(), p_Bytes.data(), p_Bytes.size());
    p_Bytes.swap(bigger);
}

// Appends p_Count bytes.
void Append(std::vector<std::uint8_t>& p_Bytes, const std::uint8_t* p_From, std::size_t p_Count) {
    if (p_Count == 0) return;
    const std::size_t at = p_Bytes.size();
    Grow(p_Bytes, at + p_Count);
    // This resize stays within the capacity Grow reserved, so it does not reallocate.
    p_Bytes.resize(at + p_Count);
    std::memcpy(p_Bytes.data() + at, p_From, p_Count);
}

// Little-endian: 0x1234 appends 0x34 then 0x12.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        out.push_back(std::uint8_t(v >> (8 * k)));
}

// The bytes of every pixel of a picture as the file stores them: a palette index, or B, G, R and
// alpha (0 unless kept).
std::vector<std::uint8_t> StoredPixels(const SprPicture& p, const SprWriteOptions& o, Palette& pal) {
    const std::size_t n = p.Pixels.size();
    if (o.Indexed) {
        std::vector<std::uint8_t> bytes(n);
        for (std::size_t i = 0; i < n; ++i) {
            // A colour AddColours skipped, such as that of a transparent pixel in run-length mode,
            // is not found and stores 0.
            const int index = pal.Find(p.Pixels[i] & 0xFFFFFF);
            bytes[i] = index < 0 ? 0 : std::uint8_t(index);
        }
        return bytes;
    }
    std::vector<std::uint8_t> bytes(4 * n);
    // Without KeepAlpha the alpha byte is cleared, so stored alpha is 0.
    const std::uint32_t mask = o.KeepAlpha ? 0xFFFFFFFFu : 0xFFFFFFu;
    for (std::size_t i = 0; i < n; ++i)
        Wr32(bytes.data() + 4 * i, p.Pixels[i] & mask);
    return bytes;
}

// Appends one image record.
void PutImage(std::vector<std::uint8_t>& out, const SprPicture& p, const SprWriteOptions& o, Palette& pal) {
    // Reserves the 8-byte header and the 4-byte-per-row offset table up front, e.g. 48 bytes for
    // height 10.
    Grow(out, out.size() + 8 + 4 * std::size_t(p.Height));
    Put16(out, std::uint16_t(p.Width));
    Put16(out, std::uint16_t(p.Height));
    // X and Y are stored as signed 16-bit values, so -1 becomes 0xFFFF.
    Put16(out, std::uint16_t(std::int16_t(p.X)));
    Put16(out, std::uint16_t(std::int16_t(p.Y)));
    const std::vector<std::uint8_t> bytes = StoredPixels(p, o, pal);
    if (!o.RunLength) {
        // Raw rows are the stored pixel bytes straight after the header: width times height times
        // 1 or 4 bytes.
        Append(out, bytes.data(), bytes.size());
        return;
    }
    const std::size_t pixelBytes = o.Indexed ? 1 : 4;
    std::vector<std::uint8_t> codes;
    // The pixels, a code for every run of up to 64 and the row's end.
    codes.reserve(bytes.size() + std::size_t(p.Height) * (std::size_t(p.Width) / 32 + 2));
    // Row offsets in this table count from the start of the code block, which follows the table.
    const std::size_t table = out.size();
    out.resize(table + 4 * std::size_t(p.Height));
    for (int r = 0; r < p.Height; ++r) {
        // The offset of row r is the number of code bytes written for rows before it.
        Wr32(out.data() + table + 4 * std::size_t(r), std::uint32_t(codes.size()));
        const std::size_t row = std::size_t(r) * std::size_t(p.Width);
        const std::uint32_t* pixels = p.Pixels.data() + row;
        const std::uint8_t* stored = bytes.data() + row * pixelBytes;
        // Runs are split on alpha not 0, and the callback copies the stored bytes of count pixels
        // starting at first.
        EncodeRowRuns(
            codes, p.Width, [&](int i) { return (pixels[i] >> 24) != 0; },
            [&](std::vector<std::uint8_t>& dst, int first, int count) {
                Append(dst, stored + std::size_t(first) * pixelBytes, std::size_t(count) * pixelBytes);
            });
    }
    Append(out, codes.data(), codes.size());
}

// Magic, flags, palette block, count and offset table; entries are appended by put, which
// is called once per entry at the entry's position.
template <class PutEntry>
std::vector<std::uint8_t> WriteFile(const char* magic, std::uint32_t flags, const Palette& pal,
                                    std::size_t count, const SprWriteOptions& o, PutEntry&& put) {
    // Only the first 8 characters are copied, so each magic string needs at least 8, trailing
    // space included.
    std::vector<std::uint8_t> out(magic, magic + 8);
    Put32(out, flags);
    // The palette block has a fixed 128 or 256 32-bit entries; entries past the used colours are
    // 0.
    if (o.Indexed) {
        const std::size_t entries = o.SmallPalette ? 128 : 256;
        for (std::size_t i = 0; i < entries; ++i)
            Put32(out, i < pal.Colours.size() ? pal.Colours[i] : 0);
    }
    Put32(out, std::uint32_t(count));
    const std::size_t table = out.size();
    Grow(out, out.size() + 4 * count);
    out.resize(out.size() + 4 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t field = table + 4 * i;
        // An offset counts from its own field. With no palette the table starts at 16, so for 2
        // entries entry 0 gets 8; if that entry is 100 bytes, entry 1 gets 124 - 20 = 104.
        Wr32(out.data() + field, std::uint32_t(out.size() - field));
        // put may only append, because each next offset is taken from out.size().
        put(out, i);
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> WriteSpriteFile(const std::vector<SprPicture>& p_Pictures,
                                          const SprWriteOptions& p_Options) {
    Palette pal;
    // The palette is filled from every picture before anything is written, since its block comes
    // before the images.
    for (const SprPicture& p : p_Pictures) {
        CheckPicture(p);
        if (p_Options.Indexed) AddColours(p, p_Options, pal);
    }
    return WriteFile(p_Options.SecondMagic ? "SPRVESK1" : "SPRVESK ", Flags(p_Options, false), pal,
                     p_Pictures.size(), p_Options, [&](std::vector<std::uint8_t>& out, std::size_t i) {
                         PutImage(out, p_Pictures[i], p_Options, pal);
                     });
}

std::vector<std::uint8_t> WriteAnimationFile(const std::vector<SpwFrame>& p_Frames,
                                             const SprWriteOptions& p_Options) {
    Palette pal;
    for (const SpwFrame& f : p_Frames)
        for (const SprPicture& p : f) {
            CheckPicture(p);
            if (p_Options.Indexed) AddColours(p, p_Options, pal);
        }
    return WriteFile("SPWVESK ", Flags(p_Options, true), pal, p_Frames.size(), p_Options,
                     [&](std::vector<std::uint8_t>& out, std::size_t i) {
                         // Each frame reserves FRAME_RECORD zero bytes for face offsets; a face
                         // without a picture keeps offset 0.
                         const std::size_t frame = out.size();
                         Grow(out, out.size() + FRAME_RECORD);
                         out.resize(out.size() + FRAME_RECORD);
                         for (int face = 0; face < FACES; ++face) {
                             const SprPicture& p = p_Frames[i][std::size_t(face)];
                             // A width-0 face has passed CheckPicture only with no pixels, and it
                             // is skipped.
                             if (p.Width == 0) continue;
                             // Face offsets count from the start of this frame's record, not from
                             // the offset field.
                             Wr32(out.data() + frame + 4 * face, std::uint32_t(out.size() - frame));
                             PutImage(out, p, p_Options, pal);
                         }
                     });
}

SprPicture ReadTgaPicture(const std::vector<std::uint8_t>& p_Tga) {
    std::istringstream in(std::string(p_Tga.begin(), p_Tga.end()));
    CTgaHeader h;
    // Only uncolour-mapped true-colour types 2 and 10 are accepted.
    if (!TgaReadHeader(in, h) || (h.m_BitsPerPixel != 24 && h.m_BitsPerPixel != 32) ||
        (h.m_ImageType != 2 && h.m_ImageType != 10))
        throw std::runtime_error("TGA: only 24- and 32-bit true-colour images are read");
    CPixelFormat format;
    TgaGetPixelFormat(h, format);
    CMemorySurface surface(h.m_Width, h.m_Height, format);
    surface.Lock(0);
    const bool complete = TgaReadPixels(in, h, surface);
    SprPicture pic;
    pic.Width = h.m_Width;
    pic.Height = h.m_Height;
    const std::size_t bytes = h.m_BitsPerPixel / 8;
    for (int y = 0; y < pic.Height; ++y)
        for (int x = 0; x < pic.Width; ++x) {
            const std::uint8_t* p =
                surface.m_Pixels + (std::ptrdiff_t(y) * surface.m_Pitch + x) * std::ptrdiff_t(bytes);
            // Pixels are B, G, R in memory, plus alpha for 32 bits; 24-bit pixels become opaque
            // with alpha 0xFF.
            const std::uint32_t a = bytes == 4 ? p[3] : 0xFF;
            pic.Pixels.push_back(a << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
        }
    surface.Unlock();
    // Truncation is reported only after the surface is unlocked.
    if (!complete) throw std::runtime_error("TGA: truncated pixels");
    return pic;
}

void SaveBytes(const std::string& p_Path, const std::vector<std::uint8_t>& p_Bytes) {
    std::ofstream f(p_Path, std::ios::binary);
    // A failed open also leaves the stream failed, so the check below covers both open and write
    // errors.
    f.write(reinterpret_cast<const char*>(p_Bytes.data()), std::streamsize(p_Bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + p_Path);
}

std::vector<std::uint8_t> LoadBytes(const std::string& p_Path) {
    std::ifstream f(p_Path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + p_Path);
    // The whole file is read byte for byte, as binary.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

} // namespace tools
