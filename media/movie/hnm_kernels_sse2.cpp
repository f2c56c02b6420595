// SSE2 forms of the HNM inverse transform and colour conversion, bit for bit equal to the plain
// forms: the same wrapping 32-bit lane arithmetic, products built from shifts and additions.
#include "media/movie/hnm_kernels.h"

#include "media/movie/hnm_tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>

namespace {

inline __m128i Mul3(__m128i p_X) {
    return _mm_add_epi32(p_X, _mm_slli_epi32(p_X, 1));
}
inline __m128i Mul17(__m128i p_X) {
    return _mm_add_epi32(p_X, _mm_slli_epi32(p_X, 4));
}
inline __m128i Mul30(__m128i p_X) {
    return _mm_sub_epi32(_mm_slli_epi32(p_X, 5), _mm_slli_epi32(p_X, 1));
}
inline __m128i Mul40(__m128i p_X) {
    return _mm_add_epi32(_mm_slli_epi32(p_X, 5), _mm_slli_epi32(p_X, 3));
}

// Four lines at once: c[i] holds input i of each of the four lines.
inline void InverseDct4(__m128i* c) {
    const __m128i t10 = _mm_add_epi32(c[0], c[4]), t11 = _mm_sub_epi32(c[0], c[4]);
    const __m128i t13 = _mm_add_epi32(c[2], c[6]);
    const __m128i t12 = _mm_sub_epi32(_mm_srai_epi32(Mul3(_mm_sub_epi32(c[2], c[6])), 1), t13);
    const __m128i p0 = _mm_add_epi32(t10, t13), p3 = _mm_sub_epi32(t10, t13);
    const __m128i p1 = _mm_add_epi32(t11, t12), p2 = _mm_sub_epi32(t11, t12);
    const __m128i z13 = _mm_add_epi32(c[5], c[3]), z10 = _mm_sub_epi32(c[5], c[3]);
    const __m128i z11 = _mm_add_epi32(c[1], c[7]), z12 = _mm_sub_epi32(c[1], c[7]);
    const __m128i p7 = _mm_add_epi32(z11, z13);
    const __m128i u11 = _mm_srai_epi32(Mul3(_mm_sub_epi32(z11, z13)), 1);
    const __m128i z5 = Mul30(_mm_add_epi32(z10, z12));
    const __m128i u10 = _mm_srai_epi32(_mm_sub_epi32(Mul17(z12), z5), 4);
    const __m128i u12 = _mm_srai_epi32(_mm_sub_epi32(z5, Mul40(z10)), 4);
    const __m128i p6 = _mm_sub_epi32(u12, p7), p5 = _mm_sub_epi32(u11, p6), p4 = _mm_add_epi32(u10, p5);
    c[0] = _mm_add_epi32(p0, p7);
    c[7] = _mm_sub_epi32(p0, p7);
    c[1] = _mm_add_epi32(p1, p6);
    c[6] = _mm_sub_epi32(p1, p6);
    c[2] = _mm_add_epi32(p2, p5);
    c[5] = _mm_sub_epi32(p2, p5);
    c[4] = _mm_add_epi32(p3, p4);
    c[3] = _mm_sub_epi32(p3, p4);
}

// Block as 16 vectors: v[2 * row + half] holds columns 4 * half .. 4 * half + 3 of the row.
inline void Load(const int32_t* p_Block, __m128i* v) {
    for (int i = 0; i < 16; ++i)
        v[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(p_Block + 4 * i));
}
inline void Store(int32_t* p_Block, const __m128i* v) {
    for (int i = 0; i < 16; ++i)
        _mm_store_si128(reinterpret_cast<__m128i*>(p_Block + 4 * i), v[i]);
}

inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpackhi_epi32(a, b);
    const __m128i t2 = _mm_unpacklo_epi32(c, d), t3 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(t0, t2);
    b = _mm_unpackhi_epi64(t0, t2);
    c = _mm_unpacklo_epi64(t1, t3);
    d = _mm_unpackhi_epi64(t1, t3);
}
inline void Transpose8(__m128i* v) {
    for (int rb = 0; rb < 2; ++rb)
        for (int cb = 0; cb < 2; ++cb)
            Transpose4(v[2 * (4 * rb) + cb], v[2 * (4 * rb + 1) + cb], v[2 * (4 * rb + 2) + cb],
                       v[2 * (4 * rb + 3) + cb]);
    for (int i = 0; i < 4; ++i)
        std::swap(v[2 * i + 1], v[2 * (i + 4)]);
}

// Transforms the columns of the first p_Halves groups of four of the block held in v.
inline void Columns(__m128i* v, int p_Halves = 2) {
    for (int half = 0; half < p_Halves; ++half) {
        __m128i c[8];
        for (int r = 0; r < 8; ++r)
            c[r] = v[2 * r + half];
        InverseDct4(c);
        for (int r = 0; r < 8; ++r)
            v[2 * r + half] = c[r];
    }
}
inline void Rows(__m128i* v, int p_Halves = 2) {
    Transpose8(v);
    Columns(v, p_Halves);
    Transpose8(v);
}

// The first pass skips the four lines beyond the last one with values (zeros stay zero); the
// order of the passes decides the rounding.
void InverseDctSse2(int32_t* p_Block, uint16_t p_Mask) {
    const auto rows = static_cast<uint8_t>(p_Mask >> 8), columns = static_cast<uint8_t>(p_Mask & 0xFF);
    const bool columnsFirst = static_cast<int8_t>(rows) >= static_cast<int8_t>(columns);
    if (p_Mask == 0x101 || (columnsFirst ? columns : rows) == 1) {
        // One line of values: the plain form does one line and spreads it.
        HnmCodec_InverseDct(p_Block, p_Mask);
        return;
    }
    __m128i v[16];
    Load(p_Block, v);
    if (columnsFirst) {
        Columns(v, columns & 0xF0 ? 2 : 1);
        Rows(v);
    } else {
        Rows(v, rows & 0xF0 ? 2 : 1);
        Columns(v);
    }
    Store(p_Block, v);
}

// Signed 16-bit division rounding toward zero, exact over the whole 16-bit range.
inline __m128i Div10(__m128i p_X) {
    const __m128i q = _mm_srai_epi16(_mm_mulhi_epi16(p_X, _mm_set1_epi16(26215)), 2);
    return _mm_sub_epi16(q, _mm_srai_epi16(p_X, 15));
}
inline __m128i Div3(__m128i p_X) {
    const __m128i q = _mm_mulhi_epi16(p_X, _mm_set1_epi16(21846));
    return _mm_sub_epi16(q, _mm_srai_epi16(p_X, 15));
}
inline __m128i Widen(__m128i p_Low16) {
    return _mm_srai_epi32(_mm_unpacklo_epi16(p_Low16, p_Low16), 16);
}
inline __m128i WidenHigh(__m128i p_X16) {
    return _mm_srai_epi32(_mm_unpackhi_epi16(p_X16, p_X16), 16);
}

// Components of one row of eight pixels, as bytes 0 .. 7 of r, g and b (clamped to 0 .. 255).
// Returns a mask that is nonzero when a colour-difference index leaves -256 .. 511.
inline int ConvertRow(const int32_t* p_Y, const int32_t* p_Cb, const int32_t* p_Cr, __m128i& r, __m128i& g,
                      __m128i& b) {
    const __m128i lo = _mm_set1_epi32(HnmColourIndexMin), hi = _mm_set1_epi32(HnmColourIndexMax);
    __m128i bad = _mm_setzero_si128();
    __m128i rr[2], gg[2], bb[2], cr16, cb16;
    __m128i crs[2], cbs[2];
    for (int h = 0; h < 2; ++h) {
        crs[h] = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p_Cr + 4 * h)), 4);
        cbs[h] = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p_Cb + 4 * h)), 4);
        bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(lo, crs[h]), _mm_cmpgt_epi32(crs[h], hi)));
        bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpgt_epi32(lo, cbs[h]), _mm_cmpgt_epi32(cbs[h], hi)));
    }
    // In range, the indexes fit 16 bits, and so does 16 v + 8.
    cr16 = _mm_packs_epi32(crs[0], crs[1]);
    cb16 = _mm_packs_epi32(cbs[0], cbs[1]);
    const __m128i c16 = Div10(_mm_add_epi16(_mm_slli_epi16(cr16, 4), _mm_set1_epi16(8)));
    const __m128i third16 = Div3(cb16);
    const __m128i c[2] = {Widen(c16), WidenHigh(c16)};
    const __m128i third[2] = {Widen(third16), WidenHigh(third16)};
    for (int h = 0; h < 2; ++h) {
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_Y + 4 * h));
        const __m128i cb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_Cb + 4 * h));
        const __m128i l = _mm_add_epi32(_mm_srai_epi32(y, 4), _mm_set1_epi32(128));
        rr[h] = _mm_add_epi32(l, c[h]);
        gg[h] = _mm_sub_epi32(_mm_sub_epi32(l, _mm_srai_epi32(c[h], 1)), third[h]);
        bb[h] = _mm_add_epi32(l, _mm_srai_epi32(cb, 3));
    }
    // Signed saturation to 16 bits keeps every value's side of 0 .. 255, then unsigned
    // saturation to bytes clamps.
    r = _mm_packus_epi16(_mm_packs_epi32(rr[0], rr[1]), _mm_setzero_si128());
    g = _mm_packus_epi16(_mm_packs_epi32(gg[0], gg[1]), _mm_setzero_si128());
    b = _mm_packus_epi16(_mm_packs_epi32(bb[0], bb[1]), _mm_setzero_si128());
    return _mm_movemask_epi8(bad);
}

template <int Format>
bool OutputBlockSse2(const int32_t* p_Y, const int32_t* p_Cb, const int32_t* p_Cr, uint8_t* p_Destination,
                     std::ptrdiff_t p_Pitch) {
    int bad = 0;
    const __m128i zero = _mm_setzero_si128();
    for (int row = 0; row < 8; ++row) {
        __m128i r, g, b;
        bad |= ConvertRow(p_Y + 8 * row, p_Cb + 8 * row, p_Cr + 8 * row, r, g, b);
        uint8_t* out = p_Destination + row * p_Pitch;
        if constexpr (Format == 2) {
            const __m128i gb = _mm_unpacklo_epi8(b, g);    // b g pairs
            const __m128i r0 = _mm_unpacklo_epi8(r, zero); // r 0 pairs
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(gb, r0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(gb, r0));
        } else {
            const __m128i r16 = _mm_unpacklo_epi8(r, zero), g16 = _mm_unpacklo_epi8(g, zero);
            const __m128i b16 = _mm_unpacklo_epi8(b, zero);
            const __m128i top = _mm_set1_epi16(0xF8);
            const __m128i blue = _mm_srli_epi16(_mm_and_si128(b16, top), 3);
            __m128i pixel;
            if constexpr (Format == 0) {
                const __m128i green = _mm_min_epi16(_mm_and_si128(g16, top), _mm_set1_epi16(0xF0));
                pixel = _mm_or_si128(
                    _mm_or_si128(_mm_slli_epi16(_mm_and_si128(r16, top), 7), _mm_slli_epi16(green, 2)), blue);
            } else {
                const __m128i green =
                    _mm_min_epi16(_mm_and_si128(g16, _mm_set1_epi16(0xFC)), _mm_set1_epi16(0xF8));
                pixel = _mm_or_si128(
                    _mm_or_si128(_mm_slli_epi16(_mm_and_si128(r16, top), 8), _mm_slli_epi16(green, 3)), blue);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixel);
        }
    }
    return bad == 0;
}

const HnmKernelSet kSse2 = {"sse2",
                            &InverseDctSse2,
                            {&OutputBlockSse2<0>, &OutputBlockSse2<1>, &OutputBlockSse2<2>},
                            {nullptr, nullptr}};

} // namespace

const HnmKernelSet* HnmCodec_Sse2Kernels() {
    return __builtin_cpu_supports("sse2") ? &kSse2 : nullptr;
}

#else

const HnmKernelSet* HnmCodec_Sse2Kernels() {
    return nullptr;
}

#endif
