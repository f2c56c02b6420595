// SSE2 forms of the HNM inverse transform and colour conversion: the shared lane arithmetic on
// 128-bit registers, and this width's way of moving a block through them.
#include "media/movie/hnm_kernels.h"

#include "media/movie/hnm_kernels_lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>

namespace {

// Four 32-bit lanes, or eight 16-bit ones: one block row a register in the colour conversion.
struct Sse2Lanes {
    using V = __m128i;
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    template <int N> static V Shl32(V a) { return _mm_slli_epi32(a, N); }
    template <int N> static V Sar32(V a) { return _mm_srai_epi32(a, N); }
    static V Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V AddSat16(V a, V b) { return _mm_adds_epi16(a, b); }
    static V SubSat16(V a, V b) { return _mm_subs_epi16(a, b); }
    template <int N> static V Shl16(V a) { return _mm_slli_epi16(a, N); }
    template <int N> static V Shr16(V a) { return _mm_srli_epi16(a, N); }
    template <int N> static V Sar16(V a) { return _mm_srai_epi16(a, N); }
    static V MulHigh16(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static V Min16(V a, V b) { return _mm_min_epi16(a, b); }
    static V Max16(V a, V b) { return _mm_max_epi16(a, b); }
    static V CmpGt16(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Zero() { return _mm_setzero_si128(); }
    static bool NoneSet(V a) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) == 0xFFFF; }

    static constexpr int kRows = 1;
    template <int N> static V PackRows(const int32_t* p_Row) {
        return _mm_packs_epi32(
            _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p_Row)), N),
            _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p_Row + 4)), N));
    }
    static void StoreRgb32(uint8_t* p_Out, std::ptrdiff_t, V p_Blue, V p_Green, V p_Red) {
        // Clamped to bytes by the unsigned packs; blue and green, then red over zero, make the
        // two 16-bit halves of each pixel.
        const V blueGreen =
            _mm_unpacklo_epi8(_mm_packus_epi16(p_Blue, p_Blue), _mm_packus_epi16(p_Green, p_Green));
        const V redZero = _mm_unpacklo_epi8(_mm_packus_epi16(p_Red, p_Red), _mm_setzero_si128());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p_Out), _mm_unpacklo_epi16(blueGreen, redZero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p_Out + 16), _mm_unpackhi_epi16(blueGreen, redZero));
    }
    static void Store16(uint8_t* p_Out, std::ptrdiff_t, V p_Pixels) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p_Out), p_Pixels);
    }
};

using Kernels = HnmLaneKernels<Sse2Lanes>;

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
        Kernels::InverseDct(c);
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

const HnmKernelSet kSse2 = {"sse2",
                            &InverseDctSse2,
                            {&Kernels::OutputBlock<0>, &Kernels::OutputBlock<1>, &Kernels::OutputBlock<2>},
                            {nullptr, nullptr}};

} // namespace

const HnmKernelSet* HnmKernels_Sse2() {
    return &kSse2;
}

#else

const HnmKernelSet* HnmKernels_Sse2() {
    return nullptr;
}

#endif
