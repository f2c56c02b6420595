// The layout of sprite and animation data (docs/sprites.md): where things lie, the row codes
// with their decoder and encoder, and the structural check a loaded file must pass before the
// sprite library may draw it. Shared by the libraries, their front end and the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sprdata {

// Flags dword. 0x4, 0x8 and 0x80 are read by the front end; the rest is ours.
constexpr std::uint32_t FLAG_ALPHA = 0x2;       // full-colour pixels carry alpha in byte 3
constexpr std::uint32_t FLAG_PAL128 = 0x4;      // 512-byte palette block: 128 entries B, G, R, 0
constexpr std::uint32_t FLAG_PAL256 = 0x8;      // 1024-byte palette block: 256 entries B, G, R, 0
constexpr std::uint32_t FLAG_ANIMATION = 0x10;  // frames of cube-face pieces
constexpr std::uint32_t FLAG_RLE = 0x20;        // rows are run-length coded with a row table
constexpr std::uint32_t FLAG_INDEXED = 0x40;    // pixels are palette indices, else 32-bit B, G, R, A
constexpr std::uint32_t FLAG_CONVERT = 0x80;    // full-colour pixels go to 16 bits at load on 5-6-5
constexpr std::uint32_t FLAG_CONVERTED = 0x100; // set by that conversion, never in a file
constexpr std::uint32_t FILE_FLAGS =
    FLAG_ALPHA | FLAG_PAL128 | FLAG_PAL256 | FLAG_ANIMATION | FLAG_RLE | FLAG_INDEXED | FLAG_CONVERT;

constexpr std::size_t PAL128_BYTES = 512;
constexpr std::size_t PAL256_BYTES = 1024;
constexpr std::size_t IMAGE_HEADER = 8; // u16 width, u16 height, i16 x, i16 y
constexpr int FACES = 6;
constexpr std::size_t FRAME_RECORD = 4 * FACES; // one u32 image offset per face, 0 for none

inline std::uint16_t Rd16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline std::uint32_t Rd32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Wr16(std::uint8_t* p, std::uint16_t v) {
    std::memcpy(p, &v, 2);
}
inline void Wr32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

inline int PixelBytes(std::uint32_t flags) {
    return (flags & FLAG_INDEXED) ? 1 : 4;
}

// Where the parts of a body lie (the body starts with the flags dword).
struct Body {
    std::uint32_t Flags = 0;
    std::uint8_t* Pal128 = nullptr;
    std::uint8_t* Pal256 = nullptr;
    std::uint8_t* Table = nullptr; // the u32 count, then one u32 offset per entry
    std::uint32_t Count = 0;
};

// Unchecked: only for data that passed CheckBody.
inline Body Locate(std::uint8_t* data) {
    Body b;
    b.Flags = Rd32(data);
    std::uint8_t* p = data + 4;
    if (b.Flags & FLAG_PAL128) {
        b.Pal128 = p;
        p += PAL128_BYTES;
    }
    if (b.Flags & FLAG_PAL256) {
        b.Pal256 = p;
        p += PAL256_BYTES;
    }
    b.Table = p;
    b.Count = Rd32(p);
    return b;
}

// Entry i of the table (an image record, or a frame record for an animation). Offsets count
// from the entry's own field.
inline std::uint8_t* Entry(const Body& b, std::uint32_t i) {
    std::uint8_t* field = b.Table + 4 + 4 * std::size_t(i);
    return field + Rd32(field);
}

// The image record of face f of a frame record, or null.
inline std::uint8_t* FacePiece(std::uint8_t* frame, int face) {
    std::uint32_t off = Rd32(frame + 4 * face);
    return off ? frame + off : nullptr;
}

struct Image {
    int Width = 0, Height = 0, X = 0, Y = 0;
    std::uint8_t* Record = nullptr;
    std::uint8_t* Data = nullptr; // row table (RLE) or the raw pixels
};

inline Image ReadImage(std::uint8_t* rec) {
    Image im;
    im.Width = Rd16(rec);
    im.Height = Rd16(rec + 2);
    im.X = std::int16_t(Rd16(rec + 4));
    im.Y = std::int16_t(Rd16(rec + 6));
    im.Record = rec;
    im.Data = rec + IMAGE_HEADER;
    return im;
}

// Start of row r: its codes (RLE) or its pixels (raw).
inline std::uint8_t* RowStart(const Image& im, int r, std::uint32_t flags) {
    if (flags & FLAG_RLE) return im.Data + 4 * std::size_t(im.Height) + Rd32(im.Data + 4 * std::size_t(r));
    return im.Data + std::size_t(r) * im.Width * PixelBytes(flags);
}

// Row codes. The meaning of a code byte depends on the kind of the previous code of the row;
// the low bits carry the kind, the high bits the run length minus one.
//   start:             0x00 end; low bit 1 transparent (b>>1)+1; low bits 10 opaque (b>>2)+1
//   after transparent: low bit 0 transparent (b>>1)+1; low bit 1 opaque (b>>1)+1
//   after opaque:      0x00 end; low bit 1 opaque (b>>1)+1; low bits 10 transparent (b>>2)+1
// An opaque code is followed by its pixels. Trailing transparent pixels are not coded.
enum class RunState { Start, AfterTransparent, AfterOpaque };

// Walks one row, calling f(opaque, length, pixels) for each run; f answers false to stop.
// Checked, it refuses (false) codes that are invalid, leave [p, end) or pass width pixels;
// unchecked, it trusts the data.
template <bool Checked, class F>
bool WalkRow(const std::uint8_t* p, const std::uint8_t* end, int width, int pixelBytes, F&& f) {
    RunState state = RunState::Start;
    long total = 0;
    for (;;) {
        if constexpr (Checked) {
            if (p >= end) return false;
        }
        const unsigned b = *p++;
        bool opaque;
        int len;
        switch (state) {
        case RunState::AfterTransparent:
            opaque = b & 1;
            len = int(b >> 1) + 1;
            break;
        default: // start, after opaque
            if (b == 0) return true;
            if (state == RunState::Start ? (b & 1) : (b & 3) == 2) {
                opaque = false;
                len = state == RunState::Start ? int(b >> 1) + 1 : int(b >> 2) + 1;
            } else if (state == RunState::Start ? (b & 3) == 2 : (b & 1)) {
                opaque = true;
                len = state == RunState::Start ? int(b >> 2) + 1 : int(b >> 1) + 1;
            } else {
                if constexpr (Checked)
                    return false;
                else
                    return true;
            }
            break;
        }
        if constexpr (Checked) {
            total += len;
            if (total > width) return false;
            if (opaque && end - p < long(len) * pixelBytes) return false;
        }
        if (!f(opaque, len, p)) return true;
        if (opaque) p += std::size_t(len) * pixelBytes;
        state = opaque ? RunState::AfterOpaque : RunState::AfterTransparent;
    }
}

// Appends the codes of one row. opaque(i) tells whether pixel i is drawn, putRun(out, i, n)
// appends the pixel bytes of pixels i .. i + n - 1, all drawn.
template <class IsOpaque, class PutRun>
void EncodeRowRuns(std::vector<std::uint8_t>& out, int width, IsOpaque&& opaque, PutRun&& putRun) {
    int last = width - 1;
    while (last >= 0 && !opaque(last))
        --last;
    RunState state = RunState::Start;
    int i = 0;
    while (i <= last) {
        const bool op = opaque(i);
        int run = 0;
        while (i + run <= last && opaque(i + run) == op)
            ++run;
        while (run > 0) {
            // Codes with the kind in two low bits hold 64 pixels, the others 128.
            const bool narrow = (state == RunState::Start && op) || (state == RunState::AfterOpaque && !op);
            const int most = narrow ? 64 : 128;
            const int piece = run < most ? run : most;
            std::uint8_t code;
            if (state == RunState::Start)
                code = op ? std::uint8_t(((piece - 1) << 2) | 2) : std::uint8_t(((piece - 1) << 1) | 1);
            else if (state == RunState::AfterTransparent)
                code = op ? std::uint8_t(((piece - 1) << 1) | 1) : std::uint8_t((piece - 1) << 1);
            else
                code = op ? std::uint8_t(((piece - 1) << 1) | 1) : std::uint8_t(((piece - 1) << 2) | 2);
            out.push_back(code);
            if (op) putRun(out, i, piece);
            i += piece;
            run -= piece;
            state = op ? RunState::AfterOpaque : RunState::AfterTransparent;
        }
    }
    out.push_back(0);
}

// The same with put(out, i) appending the bytes of one pixel.
template <class IsOpaque, class Put>
void EncodeRow(std::vector<std::uint8_t>& out, int width, IsOpaque&& opaque, Put&& put) {
    EncodeRowRuns(out, width, opaque, [&](std::vector<std::uint8_t>& dst, int first, int count) {
        for (int k = 0; k < count; ++k)
            put(dst, first + k);
    });
}

// The structural check of a body: every count, offset, row table and row code lies inside
// it, and no byte belongs to two parts, so that what the library later rewrites in place
// (palettes, pixels, stored positions) can never change the structure it walks.
class BodyChecker {
public:
    BodyChecker(const std::uint8_t* body, std::size_t n) : m_Body(body), m_Size(n), m_Owned(n, 0) {}

    // animation: the file had the animation magic.
    bool Check(bool animation) {
        if (!Claim(0, 4)) return false;
        const std::uint32_t flags = Rd32(m_Body);
        if ((flags & ~FILE_FLAGS) || bool(flags & FLAG_ANIMATION) != animation) return false;
        if ((flags & FLAG_INDEXED) && !(flags & (FLAG_PAL128 | FLAG_PAL256))) return false;
        const std::uint64_t pos =
            4 + ((flags & FLAG_PAL128) ? PAL128_BYTES : 0) + ((flags & FLAG_PAL256) ? PAL256_BYTES : 0);
        if (!Claim(4, pos - 4) || !Claim(pos, 4)) return false;
        const std::uint32_t count = Rd32(m_Body + pos);
        if (!Claim(pos + 4, 4 * std::uint64_t(count))) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t field = pos + 4 + 4 * std::uint64_t(i);
            const std::uint64_t entry = field + Rd32(m_Body + field);
            if (!animation) {
                if (!CheckImage(entry, flags)) return false;
                continue;
            }
            if (!Claim(entry, FRAME_RECORD)) return false;
            for (int f = 0; f < FACES; ++f) {
                const std::uint32_t off = Rd32(m_Body + entry + 4 * f);
                if (off && !CheckImage(entry + off, flags)) return false;
            }
        }
        return true;
    }

private:
    // Marks [pos, pos + len) as used; false when it leaves the body or was used already.
    bool Claim(std::uint64_t pos, std::uint64_t len) {
        if (pos > m_Size || len > m_Size - pos) return false;
        for (std::uint64_t i = pos; i < pos + len; ++i) {
            if (m_Owned[i]) return false;
            m_Owned[i] = 1;
        }
        return true;
    }

    bool CheckImage(std::uint64_t pos, std::uint32_t flags) {
        if (!Claim(pos, IMAGE_HEADER)) return false;
        const std::uint8_t* rec = m_Body + pos;
        const int w = Rd16(rec), h = Rd16(rec + 2);
        const std::uint64_t data = pos + IMAGE_HEADER;
        const int pb = PixelBytes(flags);
        if (!(flags & FLAG_RLE)) return Claim(data, std::uint64_t(w) * h * pb);
        if (!Claim(data, 4 * std::uint64_t(h))) return false;
        const std::uint64_t codes = data + 4 * std::uint64_t(h);
        for (int r = 0; r < h; ++r) {
            const std::uint64_t start = codes + Rd32(m_Body + data + 4 * r);
            if (start >= m_Size) return false;
            const std::uint8_t* p = m_Body + start;
            const std::uint8_t* end = m_Body + m_Size;
            const std::uint8_t* last = p;
            bool claimed = true;
            const bool ok = WalkRow<true>(p, end, w, pb, [&](bool opaque, int len, const std::uint8_t* px) {
                const std::size_t bytes = opaque ? std::size_t(len) * pb : 0;
                claimed = Claim(std::uint64_t(last - m_Body), std::uint64_t(px - last) + bytes);
                last = px + bytes;
                return claimed;
            });
            // The walk stops after the end code, which lies just past the last run.
            if (!ok || !claimed || !Claim(std::uint64_t(last - m_Body), 1)) return false;
        }
        return true;
    }

    const std::uint8_t* m_Body;
    std::size_t m_Size;
    std::vector<std::uint8_t> m_Owned;
};

inline bool CheckBody(const std::uint8_t* body, std::size_t n, bool animation) {
    return BodyChecker(body, n).Check(animation);
}

} // namespace sprdata
