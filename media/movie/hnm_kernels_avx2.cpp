// AVX2 forms of the HNM inverse transform and colour conversion: the shared lane arithmetic on
// 256-bit registers (one block row a register in the transform), this width's way of moving a
// block through them, and whole-row copies. Built with AVX2 code generation for this file only;
// chosen where the processor has AVX2.
#include "media/movie/hnm_kernels.h"

#include "media/movie/hnm_kernels_lanes.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <utility>

namespace {

// Eight 32-bit lanes, or sixteen 16-bit ones: two block rows a register in the colour
// conversion, the first row's columns 0 .. 3 and the second's in the low 128 bits, columns 4 .. 7
// in the high (the packs work within each half).
struct Avx2Lanes {
    using V = __m256i;
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
    template <int N> static V Shl32(V a) { return _mm256_slli_epi32(a, N); }
    template <int N> static V Sar32(V a) { return _mm256_srai_epi32(a, N); }
    static V Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V AddSat16(V a, V b) { return _mm256_adds_epi16(a, b); }
    static V SubSat16(V a, V b) { return _mm256_subs_epi16(a, b); }
    template <int N> static V Shl16(V a) { return _mm256_slli_epi16(a, N); }
    template <int N> static V Shr16(V a) { return _mm256_srli_epi16(a, N); }
    template <int N> static V Sar16(V a) { return _mm256_srai_epi16(a, N); }
    static V MulHigh16(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    static V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
    static V Max16(V a, V b) { return _mm256_max_epi16(a, b); }
    static V CmpGt16(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Zero() { return _mm256_setzero_si256(); }
    static bool NoneSet(V a) { return _mm256_testz_si256(a, a) != 0; }

    static constexpr int kRows = 2;
    template <int N> static V PackRows(const int32_t* p_Rows) {
        return _mm256_packs_epi32(
            _mm256_srai_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p_Rows)), N),
            _mm256_srai_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p_Rows + 8)), N));
    }
    static void StoreRgb32(uint8_t* p_Out, std::ptrdiff_t p_Pitch, V p_Blue, V p_Green, V p_Red) {
        // Clamped to bytes by the unsigned packs; blue and green, then red over zero, make the
        // two 16-bit halves of each pixel.
        const V blueGreen =
            _mm256_unpacklo_epi8(_mm256_packus_epi16(p_Blue, p_Blue), _mm256_packus_epi16(p_Green, p_Green));
        const V redZero = _mm256_unpacklo_epi8(_mm256_packus_epi16(p_Red, p_Red), _mm256_setzero_si256());
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p_Out), _mm256_unpacklo_epi16(blueGreen, redZero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p_Out + p_Pitch),
                            _mm256_unpackhi_epi16(blueGreen, redZero));
    }
    static void Store16(uint8_t* p_Out, std::ptrdiff_t p_Pitch, V p_Pixels) {
        // Quarters 0 and 2 hold the first row, 1 and 3 the second.
        const V rows = _mm256_permute4x64_epi64(p_Pixels, 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p_Out), _mm256_castsi256_si128(rows));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p_Out + p_Pitch), _mm256_extracti128_si256(rows, 1));
    }
};

using Kernels = HnmLaneKernels<Avx2Lanes>;

// Transposes of whole blocks go through memory: the 128-bit halves are loaded into place, so
// that the shuffles stay inside the lanes; a half block is turned in registers, and rows are
// stored whole. With the 4x4 transposes of a[0..3] (and of a[4..7] for two groups) inside each 128-bit lane.
template <int kGroups> inline void Transpose4x4InLanes(__m256i* a) {
#pragma GCC unroll 8
    for (int i = 0; i < 4 * kGroups; i += 4) {
        const __m256i t0 = _mm256_unpacklo_epi32(a[i], a[i + 1]), t1 = _mm256_unpackhi_epi32(a[i], a[i + 1]);
        const __m256i t2 = _mm256_unpacklo_epi32(a[i + 2], a[i + 3]);
        const __m256i t3 = _mm256_unpackhi_epi32(a[i + 2], a[i + 3]);
        a[i] = _mm256_unpacklo_epi64(t0, t2);
        a[i + 1] = _mm256_unpackhi_epi64(t0, t2);
        a[i + 2] = _mm256_unpacklo_epi64(t1, t3);
        a[i + 3] = _mm256_unpackhi_epi64(t1, t3);
    }
}

inline __m128i LoadHalf(const int32_t* p_At) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_At));
}

// Lines from kLines on of a pass are all zero when the mask says so (the mask covers every
// nonzero coefficient); a pass that knows it loads, transposes and adds that much less, the
// compiler dropping the arithmetic on the known zeros. Most blocks carry values in two or four
// lines only.
constexpr int LinesFor(uint8_t p_Bits) {
    return p_Bits < 0x04 ? 2 : p_Bits < 0x10 ? 4 : 8;
}
template <int kLines> inline void ZeroFrom(__m256i* r) {
#pragma GCC unroll 8
    for (int i = kLines; i < 8; ++i)
        r[i] = _mm256_setzero_si256();
}

// r[j] := column j of the 8x8 block in memory, for the kColumns columns that may hold values.
template <int kColumns> inline void LoadTransposed(const int32_t* p_Block, __m256i* r) {
// r[i] (i < 4) pairs the left halves of rows i and i + 4, r[i + 4] their right halves.
#pragma GCC unroll 8
    for (int i = 0; i < 4; ++i)
#pragma GCC unroll 8
        for (int h = 0; h < (kColumns <= 4 ? 1 : 2); ++h)
            r[i + 4 * h] = _mm256_inserti128_si256(_mm256_castsi128_si256(LoadHalf(p_Block + 8 * i + 4 * h)),
                                                   LoadHalf(p_Block + 8 * (i + 4) + 4 * h), 1);
    if constexpr (kColumns <= 4) {
        Transpose4x4InLanes<1>(r);
        ZeroFrom<kColumns>(r);
    } else {
        Transpose4x4InLanes<2>(r);
    }
}

// Writes the transpose of the rows r[0..7] to the block (r is clobbered); with kLowRows, only
// rows 0 to 3 of the block, the others being zero already.
template <bool kLowRows> inline void StoreTransposed(int32_t* p_Block, __m256i* r) {
    Transpose4x4InLanes<2>(r);
// Now r[j].low holds block row j, columns 0..3, and r[j].high block row j + 4; r[j + 4] the
// same for columns 4..7. Whole rows are stored, so that the next reader of a row gets it
// forwarded from one store.
#pragma GCC unroll 8
    for (int j = 0; j < 4; ++j) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p_Block + 8 * j),
                           _mm256_permute2x128_si256(r[j], r[j + 4], 0x20));
        if constexpr (!kLowRows)
            _mm256_store_si256(reinterpret_cast<__m256i*>(p_Block + 8 * (j + 4)),
                               _mm256_permute2x128_si256(r[j], r[j + 4], 0x31));
    }
}

// Blocks are 32-byte aligned: whole-row moves that the compiler never splits.
template <int kRows> inline void Load(const int32_t* p_Block, __m256i* r) {
#pragma GCC unroll 8
    for (int i = 0; i < kRows; ++i)
        r[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(p_Block + 8 * i));
    ZeroFrom<kRows>(r);
}
inline void Store(int32_t* p_Block, const __m256i* r) {
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        _mm256_store_si256(reinterpret_cast<__m256i*>(p_Block + 8 * i), r[i]);
}
// Keeps a transpose's round trip through memory: without it the compiler forwards the stored
// rows in registers, with the cross-lane shuffles the round trip avoids.
inline void ThroughMemory() {
    asm volatile("" ::: "memory");
}

template <int kRows, int kColumns> void ColumnsFirst(int32_t* p_Block, bool p_OneColumn) {
    __m256i r[8];
    Load<kRows>(p_Block, r);
    Kernels::InverseDct(r); // the columns
    if (p_OneColumn) {
// Each row holds one value, which its transform spreads over the row.
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            r[i] = _mm256_broadcastd_epi32(_mm256_castsi256_si128(r[i]));
        Store(p_Block, r);
        return;
    }
    if constexpr (kColumns <= 4) {
        // Four columns at most: rows i and i + 4 meet in one register, then transpose in lanes.
#pragma GCC unroll 8
        for (int i = 0; i < 4; ++i)
            r[i] = _mm256_inserti128_si256(r[i], _mm256_castsi256_si128(r[i + 4]), 1);
        Transpose4x4InLanes<1>(r);
        ZeroFrom<kColumns>(r);
    } else {
        Store(p_Block, r);
        ThroughMemory();
        LoadTransposed<8>(p_Block, r);
    }
    Kernels::InverseDct(r); // the rows
    StoreTransposed<false>(p_Block, r);
}

template <int kRows, int kColumns> void RowsFirst(int32_t* p_Block) {
    __m256i r[8];
    LoadTransposed<kColumns>(p_Block, r);
    Kernels::InverseDct(r); // the rows
    StoreTransposed<(kRows <= 4)>(p_Block, r);
    ThroughMemory();
    Load<kRows>(p_Block, r);
    Kernels::InverseDct(r); // the columns
    Store(p_Block, r);
}

// Row 0 alone: its transform, spread down every column. Each lane computes the whole line.
template <int kColumns> void RowZeroOnly(int32_t* p_Block) {
    __m256i c[8];
#pragma GCC unroll 8
    for (int j = 0; j < kColumns; ++j)
        c[j] = _mm256_set1_epi32(p_Block[j]);
    ZeroFrom<kColumns>(c);
    Kernels::InverseDct(c);
    // Lane j of the row from c[j]; the blend masks are immediates at every optimisation level.
    __m256i row = c[0];
    [&]<int... J>(std::integer_sequence<int, J...>) {
        ((row = _mm256_blend_epi32(row, c[J + 1], 2 << J)), ...);
    }
    (std::make_integer_sequence<int, 7>{});
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        c[i] = row;
    Store(p_Block, c);
}

// One instantiation per pair of line counts (2, 4 or 8 rows, and columns).
template <template <int, int> class Pass, typename... Args>
void ByLines(uint8_t p_Rows, uint8_t p_Columns, Args... p_Args) {
    auto columns = [&]<int kRows>() {
        switch (LinesFor(p_Columns)) {
        case 2:
            return Pass<kRows, 2>::Run(p_Args...);
        case 4:
            return Pass<kRows, 4>::Run(p_Args...);
        default:
            return Pass<kRows, 8>::Run(p_Args...);
        }
    };
    switch (LinesFor(p_Rows)) {
    case 2:
        return columns.template operator()<2>();
    case 4:
        return columns.template operator()<4>();
    default:
        return columns.template operator()<8>();
    }
}
template <int kRows, int kColumns> struct ColumnsFirstPass {
    static void Run(int32_t* p_Block, bool p_OneColumn) {
        ColumnsFirst<kRows, kColumns>(p_Block, p_OneColumn);
    }
};
template <int kRows, int kColumns> struct RowsFirstPass {
    static void Run(int32_t* p_Block) { RowsFirst<kRows, kColumns>(p_Block); }
};

// The order of the passes decides the rounding, as in the plain form. A pass over lines that
// are all zero leaves them zero, so the whole block goes through each pass; a block whose first
// pass has one line only spreads that line, as the plain form does.
void InverseDctAvx2(int32_t* p_Block, uint16_t p_Mask) {
    const auto rows = static_cast<uint8_t>(p_Mask >> 8), columns = static_cast<uint8_t>(p_Mask & 0xFF);
    if (p_Mask == 0x101) {
        __m256i r[8];
        const __m256i dc = _mm256_set1_epi32(p_Block[0]);
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            r[i] = dc;
        Store(p_Block, r);
        return;
    }
    if (static_cast<int8_t>(rows) >= static_cast<int8_t>(columns)) {
        ByLines<ColumnsFirstPass>(rows, columns, p_Block, columns == 1);
        return;
    }
    if (rows == 1) {
        switch (LinesFor(columns)) {
        case 2:
            return RowZeroOnly<2>(p_Block);
        case 4:
            return RowZeroOnly<4>(p_Block);
        default:
            return RowZeroOnly<8>(p_Block);
        }
    }
    ByLines<RowsFirstPass>(rows, columns, p_Block);
}

// Whole-row copies: each row is loaded whole before it is stored, as the plain form does.
template <int RowBytes, int Height>
void CopyRowsAvx2(const uint8_t* p_Source, uint8_t* p_Destination, std::ptrdiff_t p_Pitch) {
#pragma GCC unroll 8
    for (int y = 0; y < Height; ++y) {
        const uint8_t* from = p_Source + y * p_Pitch;
        uint8_t* to = p_Destination + y * p_Pitch;
        if constexpr (RowBytes == 32) {
            const __m256i row = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), row);
        } else if constexpr (RowBytes == 16) {
            const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), row);
        } else if constexpr (RowBytes == 8) {
            const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to), row);
        } else {
            _mm_storeu_si32(to, _mm_loadu_si32(from));
        }
    }
}

// By shape group (8x8, 4x8, 8x4, 4x4, 2x4, 4x2, 2x2) for 2-byte and 4-byte pixels.
const HnmCopyRoutine kRowCopies16[7] = {&CopyRowsAvx2<16, 8>, &CopyRowsAvx2<8, 8>, &CopyRowsAvx2<16, 4>,
                                        &CopyRowsAvx2<8, 4>,  &CopyRowsAvx2<4, 4>, &CopyRowsAvx2<8, 2>,
                                        &CopyRowsAvx2<4, 2>};
const HnmCopyRoutine kRowCopies32[7] = {&CopyRowsAvx2<32, 8>, &CopyRowsAvx2<16, 8>, &CopyRowsAvx2<32, 4>,
                                        &CopyRowsAvx2<16, 4>, &CopyRowsAvx2<8, 4>,  &CopyRowsAvx2<16, 2>,
                                        &CopyRowsAvx2<8, 2>};

const HnmKernelSet kAvx2 = {"avx2",
                            &InverseDctAvx2,
                            {&Kernels::OutputBlock<0>, &Kernels::OutputBlock<1>, &Kernels::OutputBlock<2>},
                            {kRowCopies16, kRowCopies32}};

} // namespace

const HnmKernelSet* HnmKernels_Avx2() {
    return &kAvx2;
}

#else

const HnmKernelSet* HnmKernels_Avx2() {
    return nullptr;
}

#endif
