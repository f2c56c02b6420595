// The sprite library: draws sprite and animation data (docs/sprites.md) into 16- or 32-bit
// targets, opaque, translucent, scaled and with the other effects of its exports. Built twice:
// spr_p5 (plain C++) and spr_p6 (SPR_P6: SSE2 translucency), which draw identical pixels.
// Every body it receives has passed sprdata::CheckBody when it was read.
#include "media/sprite/lib/sprite_abi.h"
#include "media/sprite/lib/sprite_data.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#if defined(SPR_P6)
#include <emmintrin.h>
#endif

#define SPR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace sprdata;
using std::int32_t;
using std::int64_t;
using std::uint16_t;
using std::uint32_t;
using std::uint8_t;

constexpr int MAX_WIDTH = 65536;

// Library state, from SprDll_Init to SprDll_Free.
struct Library {
    bool Ready = false;
    SprFormat Format{};
    uint32_t Spread16 = 0; // channel fields of a 16-bit pixel pulled apart for blending
    bool Native32 = false; // mode 2 with red at 16, green at 8, blue at 0: B, G, R, 0 is the pixel
    uint8_t SavedPalette[PAL256_BYTES] = {};
    std::size_t SavedBytes = 0;
    // One decoded source row for scaled drawing.
    uint32_t Line[MAX_WIDTH];
    uint8_t LineOpaque[MAX_WIDTH];
};
Library g_Lib;

bool Wide() {
    return g_Lib.Format.Mode == 2;
}

// A 0xAARRGGBB colour as a pixel of the target.
uint32_t ToTarget(uint32_t c) {
    const SprFormat& f = g_Lib.Format;
    return (((c >> 16) & 0xFF) >> f.RedLoss << f.RedShift) |
           (((c >> 8) & 0xFF) >> f.GreenLoss << f.GreenShift) | ((c & 0xFF) >> f.BlueLoss << f.BlueShift);
}

// Blends s over d with weight w out of 32 (16-bit) or 256 (32-bit). Each channel gives
// (s * w + d * (full - w)) / full, truncated.
inline uint16_t Blend16(uint32_t s, uint32_t d, uint32_t w) {
    const uint32_t m = g_Lib.Spread16;
    const uint32_t S = (s | s << 16) & m, D = (d | d << 16) & m;
    const uint32_t r = ((S * w + D * (32 - w)) >> 5) & m;
    return uint16_t(r | r >> 16);
}
inline uint32_t Blend32(uint32_t s, uint32_t d, uint32_t w) {
    const uint32_t lo = (((s & 0xFF00FF) * w + (d & 0xFF00FF) * (256 - w)) >> 8) & 0xFF00FF;
    const uint32_t hi = (((s >> 8) & 0xFF00FF) * w + ((d >> 8) & 0xFF00FF) * (256 - w)) & 0xFF00FF00;
    return lo | hi;
}

// Per-channel saturating sum, over the target's channel fields.
uint32_t AddSaturate(uint32_t s, uint32_t d) {
    const SprFormat& f = g_Lib.Format;
    const uint8_t shifts[3] = {f.RedShift, f.GreenShift, f.BlueShift};
    const uint8_t losses[3] = {f.RedLoss, f.GreenLoss, f.BlueLoss};
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t max = 0xFFu >> losses[c];
        const uint32_t v = std::min(max, ((s >> shifts[c]) & max) + ((d >> shifts[c]) & max));
        out |= v << shifts[c];
    }
    return out;
}

// Weight of a level 0..31 out of full.
constexpr uint32_t LevelWeight(int32_t level, uint32_t full) {
    return (uint32_t(level & 31) * full + 15) / 31;
}

// Sources: turn the bytes of one pixel into a target pixel and its alpha.
struct SrcPalette {
    static constexpr int Bytes = 1;
    const uint8_t* Pal;
    uint32_t IndexMask, ValueMask;
    uint32_t operator()(const uint8_t* p) const { return Rd32(Pal + 4 * (*p & IndexMask)) & ValueMask; }
    uint32_t Alpha(const uint8_t*) const { return 255; }
};
struct SrcFull {
    static constexpr int Bytes = 4;
    bool HasAlpha;
    uint32_t Alpha(const uint8_t* p) const { return HasAlpha ? p[3] : 255; }
};
struct SrcNative : SrcFull {
    uint32_t operator()(const uint8_t* p) const { return Rd32(p) & 0xFFFFFF; }
};
struct SrcConverted : SrcFull { // converted at load: the target pixel in the low 16 bits
    uint32_t operator()(const uint8_t* p) const { return Rd16(p); }
};
struct SrcConvert : SrcFull {
    uint32_t operator()(const uint8_t* p) const { return ToTarget(Rd32(p)); }
};

// Pixel operations.
struct OpCopy {
    template <class D, class S> void operator()(D& d, const S& s, const uint8_t* p) const { d = D(s(p)); }
};
struct OpBlend { // translucency: the source with weight W16 or W32
    uint32_t W16, W32;
    template <class D, class S> void operator()(D& d, const S& s, const uint8_t* p) const {
        if constexpr (sizeof(D) == 2)
            d = Blend16(s(p), d, W16);
        else
            d = Blend32(s(p), d, W32);
    }
};
struct OpShadow { // darkens the target under the sprite
    uint32_t W16, W32;
    template <class D, class S> void operator()(D& d, const S&, const uint8_t*) const {
        if constexpr (sizeof(D) == 2)
            d = Blend16(0, d, W16);
        else
            d = Blend32(0, d, W32);
    }
};
struct OpAlpha { // the pixel's own alpha
    template <class D, class S> void operator()(D& d, const S& s, const uint8_t* p) const {
        const uint32_t a = s.Alpha(p);
        if constexpr (sizeof(D) == 2)
            d = Blend16(s(p), d, (a * 32 + 127) / 255);
        else
            d = Blend32(s(p), d, (a * 256 + 127) / 255);
    }
};
struct OpAdd { // lightens: channels added, saturated
    template <class D, class S> void operator()(D& d, const S& s, const uint8_t* p) const {
        d = D(AddSaturate(s(p), d));
    }
};

#if defined(SPR_P6)
// Four 32-bit pixels at once; the same arithmetic as Blend32, lane by lane.
inline void Blend32x4(uint32_t* d, const uint32_t* s, uint32_t w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ws = _mm_set1_epi16(short(w)), wd = _mm_set1_epi16(short(256 - w));
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const auto half = [&](__m128i a, __m128i b) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, ws), _mm_mullo_epi16(b, wd)), 8);
    };
    const __m128i lo = half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
}

// Eight 16-bit pixels at once, channel field by channel field; the same arithmetic as
// Blend16 (each field (s w + d (32 - w)) / 32, truncated).
inline void Blend16x8(uint16_t* d, const uint16_t* s, uint32_t w) {
    const SprFormat& f = g_Lib.Format;
    const uint8_t shifts[3] = {f.RedShift, f.GreenShift, f.BlueShift};
    const uint8_t losses[3] = {f.RedLoss, f.GreenLoss, f.BlueLoss};
    const __m128i ws = _mm_set1_epi16(short(w)), wd = _mm_set1_epi16(short(32 - w));
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    __m128i out = _mm_setzero_si128();
    for (int c = 0; c < 3; ++c) {
        const __m128i shift = _mm_cvtsi32_si128(shifts[c]);
        const __m128i mask = _mm_set1_epi16(short(0xFF >> losses[c]));
        const __m128i sc = _mm_and_si128(_mm_srl_epi16(sv, shift), mask);
        const __m128i dc = _mm_and_si128(_mm_srl_epi16(dv, shift), mask);
        const __m128i r = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sc, ws), _mm_mullo_epi16(dc, wd)), 5);
        out = _mm_or_si128(out, _mm_sll_epi16(r, shift));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
}
#endif

// One run of count visible pixels.
template <class D, class Src, class Op>
inline void Span(D* dst, const uint8_t* src, int64_t count, const Src& s, const Op& op) {
#if defined(SPR_P6)
    if constexpr (std::is_same_v<Op, OpBlend>) {
        constexpr int lanes = 16 / sizeof(D);
        D in[lanes];
        for (; count >= lanes; count -= lanes, dst += lanes, src += lanes * Src::Bytes) {
            for (int k = 0; k < lanes; ++k)
                in[k] = D(s(src + k * Src::Bytes));
            if constexpr (sizeof(D) == 4)
                Blend32x4(dst, in, op.W32);
            else
                Blend16x8(dst, in, op.W16);
        }
    }
#endif
    for (int64_t i = 0; i < count; ++i, src += Src::Bytes)
        op(dst[i], s, src);
}

// Draws image im with its top-left corner at (x, y), clipped to the target.
template <class D, class Src, class Op>
void DrawImage(const Image& im, uint32_t flags, const SprTarget& t, int64_t x, int64_t y, const Src& s,
               const Op& op) {
    const int64_t r0 = std::max<int64_t>(0, t.ClipTop - y),
                  r1 = std::min<int64_t>(im.Height, t.ClipBottom - y);
    const int64_t c0 = std::max<int64_t>(0, t.ClipLeft - x),
                  c1 = std::min<int64_t>(im.Width, t.ClipRight - x);
    if (r0 >= r1 || c0 >= c1) return;
    D* base = static_cast<D*>(t.Pixels);
    constexpr int pb = Src::Bytes;
    for (int64_t r = r0; r < r1; ++r) {
        const int64_t line = (y + r) * t.Pitch + x; // index of the sprite row's column 0
        const uint8_t* row = RowStart(im, int(r), flags);
        if (!(flags & FLAG_RLE)) {
            Span(base + (line + c0), row + c0 * pb, c1 - c0, s, op);
            continue;
        }
        int64_t col = 0;
        WalkRow<false>(row, nullptr, 0, pb, [&](bool opaque, int len, const uint8_t* px) {
            if (col >= c1) return false;
            int64_t a = col, b = col + len;
            col = b;
            if (!opaque || b <= c0) return true;
            if (a < c0) {
                px += (c0 - a) * pb;
                a = c0;
            }
            Span(base + (line + a), px, std::min(b, c1) - a, s, op);
            return true;
        });
    }
}

// Calls fn with the source that reads the body's pixels for the current target.
template <class Fn> void WithSource(const Body& b, uint32_t* table, Fn&& fn) {
    if (b.Flags & FLAG_INDEXED) {
        if (!b.Pal256) {
            fn(SrcPalette{b.Pal128, 0x7F, 0xFFFFFFFF}); // converted at load in every mode
        } else if (!Wide()) {
            fn(SrcPalette{b.Pal256, 0xFF, 0xFFFF}); // converted at load
        } else if (g_Lib.Native32) {
            fn(SrcPalette{b.Pal256, 0xFF, 0xFFFFFF});
        } else {
            for (int i = 0; i < 256; ++i)
                table[i] = ToTarget(Rd32(b.Pal256 + 4 * i));
            fn(SrcPalette{reinterpret_cast<const uint8_t*>(table), 0xFF, 0xFFFFFFFF});
        }
        return;
    }
    const bool alpha = b.Flags & FLAG_ALPHA;
    if (b.Flags & FLAG_CONVERTED)
        fn(SrcConverted{{alpha}});
    else if (Wide() && g_Lib.Native32)
        fn(SrcNative{{alpha}});
    else
        fn(SrcConvert{{alpha}});
}

template <class Op>
void DrawAt(const Body& b, const Image& im, const SprTarget& t, int64_t x, int64_t y, const Op& op) {
    uint32_t table[256];
    WithSource(b, table, [&](const auto& s) {
        if (Wide())
            DrawImage<uint32_t>(im, b.Flags, t, x, y, s, op);
        else
            DrawImage<uint16_t>(im, b.Flags, t, x, y, s, op);
    });
}

// Sprite n of a sprite body, or false.
bool SpriteOf(const void* data, int32_t n, Body& b, Image& im) {
    if (!data) return false;
    b = Locate(static_cast<uint8_t*>(const_cast<void*>(data)));
    if ((b.Flags & FLAG_ANIMATION) || n < 0 || uint32_t(n) >= b.Count) return false;
    im = ReadImage(Entry(b, uint32_t(n)));
    return true;
}

// The piece of frame on face of an animation body; false for a bad frame or face, and
// piece null when the frame does not reach the face.
bool PieceOf(const void* data, int32_t frame, int32_t face, Body& b, uint8_t*& piece) {
    if (!data) return false;
    b = Locate(static_cast<uint8_t*>(const_cast<void*>(data)));
    if (!(b.Flags & FLAG_ANIMATION) || frame < 0 || uint32_t(frame) >= b.Count || face < 0 || face >= FACES)
        return false;
    piece = FacePiece(Entry(b, uint32_t(frame)), face);
    return true;
}

// Writes two values of sprite n, picked from its image, into out.
template <class Pick> int32_t SpritePair(const void* data, int32_t n, int32_t* out, Pick&& pick) {
    Body b;
    Image im;
    if (!out || !SpriteOf(data, n, b, im)) return 0;
    std::tie(out[0], out[1]) = pick(im);
    return 1;
}

bool CanDraw(const SprTarget* t) {
    return g_Lib.Ready && t && t->Pixels;
}

template <class Op>
int32_t DrawSprite(void* data, const SprTarget* t, int32_t x, int32_t y, int32_t n, const Op& op) {
    Body b;
    Image im;
    if (!CanDraw(t) || !SpriteOf(data, n, b, im)) return 0;
    if (x == SPR_STORED_POSITION)
        DrawAt(b, im, *t, im.X, im.Y, op);
    else
        DrawAt(b, im, *t, x, y, op);
    return 1;
}

// Whether pixel (px, py) of the image, in its own coordinates, is drawn.
bool Hit(const Image& im, uint32_t flags, int64_t px, int64_t py) {
    if (px < 0 || py < 0 || px >= im.Width || py >= im.Height) return false;
    if (!(flags & FLAG_RLE)) return true;
    int64_t col = 0;
    bool hit = false;
    WalkRow<false>(RowStart(im, int(py), flags), nullptr, 0, PixelBytes(flags),
                   [&](bool opaque, int len, const uint8_t*) {
                       col += len;
                       if (px >= col) return true;
                       hit = opaque;
                       return false;
                   });
    return hit;
}

// Decodes row r of the image into the scaling line.
template <class Src> void DecodeLine(const Image& im, uint32_t flags, int r, const Src& s) {
    std::memset(g_Lib.LineOpaque, 0, std::size_t(im.Width));
    const uint8_t* row = RowStart(im, r, flags);
    if (!(flags & FLAG_RLE)) {
        for (int i = 0; i < im.Width; ++i) {
            g_Lib.Line[i] = s(row + i * Src::Bytes);
            g_Lib.LineOpaque[i] = 1;
        }
        return;
    }
    int col = 0;
    WalkRow<false>(row, nullptr, 0, Src::Bytes, [&](bool opaque, int len, const uint8_t* px) {
        for (int i = 0; opaque && i < len; ++i) {
            g_Lib.Line[col + i] = s(px + i * Src::Bytes);
            g_Lib.LineOpaque[col + i] = 1;
        }
        col += len;
        return true;
    });
}

// Nearest-pixel scaling of the image to w x h at (x, y): destination pixel (i, j) shows
// source pixel (i * width / w, j * height / h).
template <class D, class Src>
void DrawZoom(const Image& im, uint32_t flags, const SprTarget& t, int64_t x, int64_t y, int64_t w, int64_t h,
              const Src& s) {
    const int64_t r0 = std::max<int64_t>(0, t.ClipTop - y), r1 = std::min<int64_t>(h, t.ClipBottom - y);
    const int64_t c0 = std::max<int64_t>(0, t.ClipLeft - x), c1 = std::min<int64_t>(w, t.ClipRight - x);
    if (r0 >= r1 || c0 >= c1 || im.Width == 0 || im.Height == 0) return;
    D* base = static_cast<D*>(t.Pixels);
    const int64_t step = im.Width / w, stepRem = im.Width % w;
    int64_t decoded = -1;
    for (int64_t r = r0; r < r1; ++r) {
        const int64_t sr = r * im.Height / h;
        if (sr != decoded) {
            DecodeLine(im, flags, int(sr), s);
            decoded = sr;
        }
        D* dst = base + ((y + r) * t.Pitch + x + c0);
        int64_t sc = c0 * im.Width / w, rem = c0 * im.Width % w;
        for (int64_t c = c0; c < c1; ++c, ++dst) {
            if (g_Lib.LineOpaque[sc]) *dst = D(g_Lib.Line[sc]);
            sc += step;
            rem += stepRem;
            if (rem >= w) {
                rem -= w;
                ++sc;
            }
        }
    }
}

// Rewrites palette entries (B, G, R, 0) as target pixels.
void ConvertPalette(uint8_t* block, int entries) {
    for (int i = 0; i < entries; ++i)
        Wr32(block + 4 * i, ToTarget(Rd32(block + 4 * i)));
}

// The palette block of a body and its entry count, or null.
uint8_t* PaletteOf(void* data, int& entries) {
    if (!data) return nullptr;
    const Body b = Locate(static_cast<uint8_t*>(data));
    entries = b.Pal256 ? 256 : 128;
    return b.Pal256 ? b.Pal256 : b.Pal128;
}

// Whether the palette entries hold target pixels (else B, G, R, 0 for a 32-bit target).
bool PaletteInTargetForm(int entries) {
    return !Wide() || entries == 128;
}

bool FormatUsable(const SprFormat& f) {
    const uint8_t shifts[3] = {f.RedShift, f.GreenShift, f.BlueShift};
    const uint8_t losses[3] = {f.RedLoss, f.GreenLoss, f.BlueLoss};
    if (f.Mode > 2) return false;
    uint32_t used = 0;
    for (int c = 0; c < 3; ++c) {
        const int width = 8 - losses[c];
        if (losses[c] > 8 || width < (f.Mode == 2 ? 8 : 5) || shifts[c] + width > (f.Mode == 2 ? 32 : 16))
            return false;
        if (f.Mode == 2 && shifts[c] % 8) return false;
        const uint32_t mask = ((1u << width) - 1) << shifts[c];
        if (used & mask) return false;
        used |= mask;
    }
    return true;
}

// The three 16-bit channel fields, outer ones in place and the middle one moved up 16 bits,
// so that a weight of up to 32 can multiply them all at once.
uint32_t SpreadMask(const SprFormat& f) {
    struct Field {
        int Shift, Width;
    } fields[3] = {
        {f.RedShift, 8 - f.RedLoss}, {f.GreenShift, 8 - f.GreenLoss}, {f.BlueShift, 8 - f.BlueLoss}};
    std::sort(fields, fields + 3, [](const Field& a, const Field& b) { return a.Shift < b.Shift; });
    const auto mask = [](const Field& fl) { return ((1u << fl.Width) - 1) << fl.Shift; };
    return mask(fields[0]) | mask(fields[2]) | mask(fields[1]) << 16;
}

} // namespace

// Starts the library for a target format. 0 on success; 10 for a missing argument, 11 for
// a format it cannot draw. Both builds draw alike whatever the class; nothing is allocated.
SPR_EXPORT int32_t SprDll_Init(const char* p_ClassName, const SprFormat* p_Format, SprAllocator) {
    if (!p_Format || !p_ClassName) return 10;
    if (!FormatUsable(*p_Format)) return 11;
    g_Lib.Format = *p_Format;
    g_Lib.Spread16 = p_Format->Mode == 2 ? 0 : SpreadMask(*p_Format);
    g_Lib.Native32 = p_Format->Mode == 2 && p_Format->RedShift == 16 && p_Format->GreenShift == 8 &&
                     p_Format->BlueShift == 0;
    g_Lib.SavedBytes = 0;
    g_Lib.Ready = true;
    return 0;
}

SPR_EXPORT void SprDll_Free() {
    g_Lib.Ready = false;
}

SPR_EXPORT int32_t AFF_SPR(void* p_Data, const SprTarget* p_Target, int32_t x, int32_t y, int32_t n) {
    return DrawSprite(p_Data, p_Target, x, y, n, OpCopy{});
}

SPR_EXPORT int32_t AFF_SPRTRS(void* p_Data, const SprTarget* p_Target, int32_t x, int32_t y, int32_t n,
                              int32_t level) {
    return DrawSprite(p_Data, p_Target, x, y, n, OpBlend{LevelWeight(level, 32), LevelWeight(level, 256)});
}

SPR_EXPORT int32_t AFF_SPRTRS50(void* p_Data, const SprTarget* p_Target, int32_t x, int32_t y, int32_t n) {
    return DrawSprite(p_Data, p_Target, x, y, n, OpBlend{16, 128});
}

SPR_EXPORT int32_t AFF_SPRALPHA(void* p_Data, const SprTarget* p_Target, int32_t x, int32_t y, int32_t n) {
    return DrawSprite(p_Data, p_Target, x, y, n, OpAlpha{});
}

SPR_EXPORT int32_t AFF_SPRECL(void* p_Data, const SprTarget* p_Target, int32_t x, int32_t y, int32_t n) {
    return DrawSprite(p_Data, p_Target, x, y, n, OpAdd{});
}

SPR_EXPORT int32_t AFF_SPROMB(void* p_Data, const SprTarget* p_Target, int32_t x, int32_t y, int32_t n,
                              int32_t level) {
    return DrawSprite(p_Data, p_Target, x, y, n, OpShadow{LevelWeight(level, 32), LevelWeight(level, 256)});
}

SPR_EXPORT int32_t AFF_SPRZOOM(void* p_Data, const SprTarget* p_Target, int32_t x, int32_t y, int32_t width,
                               int32_t height, int32_t n) {
    Body b;
    Image im;
    if (!CanDraw(p_Target) || !SpriteOf(p_Data, n, b, im)) return 0;
    if (width <= 0 || height <= 0) return 1;
    const int64_t px = x == SPR_STORED_POSITION ? im.X : x, py = x == SPR_STORED_POSITION ? im.Y : y;
    uint32_t table[256];
    WithSource(b, table, [&](const auto& s) {
        if (Wide())
            DrawZoom<uint32_t>(im, b.Flags, *p_Target, px, py, width, height, s);
        else
            DrawZoom<uint16_t>(im, b.Flags, *p_Target, px, py, width, height, s);
    });
    return 1;
}

SPR_EXPORT int32_t AFF_SPW(void* p_Data, const SprTarget* p_Target, int32_t frame, int32_t face) {
    Body b;
    uint8_t* piece = nullptr;
    if (!CanDraw(p_Target) || !PieceOf(p_Data, frame, face, b, piece)) return 0;
    if (piece) {
        const Image im = ReadImage(piece);
        DrawAt(b, im, *p_Target, im.X, im.Y, OpCopy{});
    }
    return 1;
}

SPR_EXPORT int32_t GET_NBSPR(const void* p_Data) {
    return p_Data ? int32_t(Locate(static_cast<uint8_t*>(const_cast<void*>(p_Data))).Count) : 0;
}

SPR_EXPORT int32_t GET_SPRT(const void* p_Data, int32_t n, int32_t* p_WidthHeight) {
    return SpritePair(p_Data, n, p_WidthHeight, [](const Image& im) {
        return std::pair{im.Width, im.Height};
    });
}

SPR_EXPORT int32_t GET_SPROFF(const void* p_Data, int32_t n, int32_t* p_XY) {
    return SpritePair(p_Data, n, p_XY, [](const Image& im) { return std::pair{im.X, im.Y}; });
}

// Stores a new position in sprite n, clamped to the 16 bits it has.
SPR_EXPORT int32_t MOD_SPROFF(void* p_Data, int32_t n, int32_t x, int32_t y) {
    Body b;
    Image im;
    if (!SpriteOf(p_Data, n, b, im)) return 0;
    Wr16(im.Record + 4, uint16_t(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX)));
    Wr16(im.Record + 6, uint16_t(std::clamp<int32_t>(y, INT16_MIN, INT16_MAX)));
    return 1;
}

// The rectangle sprite n covers when drawn at (x, y) (x = SPR_STORED_POSITION: its own).
SPR_EXPORT int32_t GET_SPRZ(const void* p_Data, int32_t n, int32_t x, int32_t y, SprRect* p_Out) {
    Body b;
    Image im;
    if (!p_Out || !SpriteOf(p_Data, n, b, im)) return 0;
    const bool stored = x == SPR_STORED_POSITION;
    *p_Out = SprRect{stored ? im.X : x, stored ? im.Y : y, im.Width, im.Height};
    return 1;
}

// The rectangle of the frame's piece on a face, in face pixels. 1 when the piece exists and
// overlaps the face (when one is given); otherwise 0 and an empty rectangle.
SPR_EXPORT int32_t GET_SPWZ(const void* p_Data, const SprRect* p_Face, int32_t frame, int32_t face,
                            SprRect* p_Out) {
    Body b;
    uint8_t* piece = nullptr;
    if (!p_Out) return 0;
    *p_Out = SprRect{0, 0, 0, 0};
    if (!PieceOf(p_Data, frame, face, b, piece) || !piece) return 0;
    const Image im = ReadImage(piece);
    if (p_Face &&
        (int64_t(im.X) >= int64_t(p_Face->X) + p_Face->Width || int64_t(im.X) + im.Width <= p_Face->X ||
         int64_t(im.Y) >= int64_t(p_Face->Y) + p_Face->Height || int64_t(im.Y) + im.Height <= p_Face->Y))
        return 0;
    *p_Out = SprRect{im.X, im.Y, im.Width, im.Height};
    return 1;
}

// 1 when the point lies on a drawn pixel of sprite n drawn at (x, y).
SPR_EXPORT int32_t SPR_COLLISION(const void* p_Data, const int32_t* p_Point, int32_t x, int32_t y,
                                 int32_t n) {
    Body b;
    Image im;
    if (!p_Point || !SpriteOf(p_Data, n, b, im)) return 0;
    const bool stored = x == SPR_STORED_POSITION;
    return Hit(im, b.Flags, int64_t(p_Point[0]) - (stored ? im.X : x),
               int64_t(p_Point[1]) - (stored ? im.Y : y));
}

// 1 when the point, in face pixels, lies on a drawn pixel of the frame's piece on that face.
SPR_EXPORT int32_t SPW_COLLISION(const void* p_Data, const int32_t* p_Point, int32_t frame, int32_t face) {
    Body b;
    uint8_t* piece = nullptr;
    if (!p_Point || !PieceOf(p_Data, frame, face, b, piece) || !piece) return 0;
    const Image im = ReadImage(piece);
    return Hit(im, b.Flags, int64_t(p_Point[0]) - im.X, int64_t(p_Point[1]) - im.Y);
}

// The 256-entry palette block as 16-bit target pixels (modes 0 and 1 only).
SPR_EXPORT void SPR_CONVPAL16(void* p_Block) {
    if (p_Block && g_Lib.Ready && !Wide()) ConvertPalette(static_cast<uint8_t*>(p_Block), 256);
}

// The 128-entry palette block as target pixels, in every mode.
SPR_EXPORT void SPR_CONVPAL32(void* p_Block) {
    if (p_Block && g_Lib.Ready) ConvertPalette(static_cast<uint8_t*>(p_Block), 128);
}

// Full-colour pixels as 16-bit target pixels in their low half (alpha stays in byte 3), once.
SPR_EXPORT void CONV_SPR32_64(void* p_Data) {
    if (!p_Data || !g_Lib.Ready || Wide()) return;
    Body b = Locate(static_cast<uint8_t*>(p_Data));
    if (b.Flags & (FLAG_INDEXED | FLAG_CONVERTED)) return;
    const auto convert = [&](uint8_t* rec) {
        const Image im = ReadImage(rec);
        for (int r = 0; r < im.Height; ++r) {
            uint8_t* row = RowStart(im, r, b.Flags);
            const auto pixels = [](uint8_t* px, int count) {
                for (int i = 0; i < count; ++i, px += 4) {
                    const uint32_t c = Rd32(px);
                    Wr32(px, (c & 0xFF000000) | ToTarget(c));
                }
            };
            if (!(b.Flags & FLAG_RLE)) {
                pixels(row, im.Width);
                continue;
            }
            WalkRow<false>(row, nullptr, 0, 4, [&](bool opaque, int len, const uint8_t* px) {
                if (opaque) pixels(const_cast<uint8_t*>(px), len);
                return true;
            });
        }
    };
    for (uint32_t i = 0; i < b.Count; ++i) {
        uint8_t* entry = Entry(b, i);
        if (!(b.Flags & FLAG_ANIMATION)) {
            convert(entry);
            continue;
        }
        for (int f = 0; f < FACES; ++f)
            if (uint8_t* piece = FacePiece(entry, f)) convert(piece);
    }
    Wr32(static_cast<uint8_t*>(p_Data), b.Flags | FLAG_CONVERTED);
}

// Keeps a copy of the body's palette block (one copy, the last saved).
SPR_EXPORT int32_t SPR_SAVPAL(void* p_Data) {
    int entries = 0;
    const uint8_t* pal = PaletteOf(p_Data, entries);
    if (!pal) return 0;
    g_Lib.SavedBytes = std::size_t(entries) * 4;
    std::memcpy(g_Lib.SavedPalette, pal, g_Lib.SavedBytes);
    return 1;
}

// Puts the saved palette back into a body with a palette block of the same size.
SPR_EXPORT int32_t SPR_RESTOPAL(void* p_Data) {
    int entries = 0;
    uint8_t* pal = PaletteOf(p_Data, entries);
    if (!pal || g_Lib.SavedBytes != std::size_t(entries) * 4) return 0;
    std::memcpy(pal, g_Lib.SavedPalette, g_Lib.SavedBytes);
    return 1;
}

// Darkens every palette entry by level 0..31 (31: black).
SPR_EXPORT int32_t SPR_OMBREPAL(void* p_Data, int32_t level) {
    int entries = 0;
    uint8_t* pal = PaletteOf(p_Data, entries);
    if (!pal || !g_Lib.Ready) return 0;
    const bool narrow = !Wide();
    for (int i = 0; i < entries; ++i) {
        const uint32_t v = Rd32(pal + 4 * i);
        Wr32(pal + 4 * i,
             narrow ? Blend16(0, v, LevelWeight(level, 32)) : Blend32(0, v, LevelWeight(level, 256)));
    }
    return 1;
}

// Replaces the palette with entries B, G, R, 0 (as many as the block holds), converted as at load.
SPR_EXPORT int32_t SPR_REPAL(void* p_Data, const void* p_Palette) {
    int entries = 0;
    uint8_t* pal = PaletteOf(p_Data, entries);
    if (!pal || !p_Palette || !g_Lib.Ready) return 0;
    std::memcpy(pal, p_Palette, std::size_t(entries) * 4);
    if (PaletteInTargetForm(entries)) ConvertPalette(pal, entries);
    return 1;
}
