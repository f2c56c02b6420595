// AVX2 forms of the HNM inverse transform and colour conversion, bit for bit equal to the plain
// forms: one block row a register, the same wrapping 32-bit lane arithmetic, products built
// from shifts and additions. Built with AVX2 code generation for this file only; chosen where
// the processor has AVX2.
#include "media/movie/hnm_kernels.h"

#include "media/movie/hnm_tables.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <utility>

namespace {

inline __m256i Mul3(__m256i p_X) {
    return _mm256_add_epi32(p_X, _mm256_slli_epi32(p_X, 1));
}
inline __m256i Mul17(__m256i p_X) {
    return _mm256_add_epi32(p_X, _mm256_slli_epi32(p_X, 4));
}
inline __m256i Mul30(__m256i p_X) {
    return _mm256_sub_epi32(_mm256_slli_epi32(p_X, 5), _mm256_slli_epi32(p_X, 1));
}
inline __m256i Mul40(__m256i p_X) {
    return _mm256_add_epi32(_mm256_slli_epi32(p_X, 5), _mm256_slli_epi32(p_X, 3));
}

// Eight lines at once: c[i] holds input i of each line (one line a lane).
inline void InverseDct8(__m256i* c) {
    const __m256i t10 = _mm256_add_epi32(c[0], c[4]), t11 = _mm256_sub_epi32(c[0], c[4]);
    const __m256i t13 = _mm256_add_epi32(c[2], c[6]);
    const __m256i t12 = _mm256_sub_epi32(_mm256_srai_epi32(Mul3(_mm256_sub_epi32(c[2], c[6])), 1), t13);
    const __m256i p0 = _mm256_add_epi32(t10, t13), p3 = _mm256_sub_epi32(t10, t13);
    const __m256i p1 = _mm256_add_epi32(t11, t12), p2 = _mm256_sub_epi32(t11, t12);
    const __m256i z13 = _mm256_add_epi32(c[5], c[3]), z10 = _mm256_sub_epi32(c[5], c[3]);
    const __m256i z11 = _mm256_add_epi32(c[1], c[7]), z12 = _mm256_sub_epi32(c[1], c[7]);
    const __m256i p7 = _mm256_add_epi32(z11, z13);
    const __m256i u11 = _mm256_srai_epi32(Mul3(_mm256_sub_epi32(z11, z13)), 1);
    const __m256i z5 = Mul30(_mm256_add_epi32(z10, z12));
    const __m256i u10 = _mm256_srai_epi32(_mm256_sub_epi32(Mul17(z12), z5), 4);
    const __m256i u12 = _mm256_srai_epi32(_mm256_sub_epi32(z5, Mul40(z10)), 4);
    const __m256i p6 = _mm256_sub_epi32(u12, p7), p5 = _mm256_sub_epi32(u11, p6);
    const __m256i p4 = _mm256_add_epi32(u10, p5);
    c[0] = _mm256_add_epi32(p0, p7);
    c[7] = _mm256_sub_epi32(p0, p7);
    c[1] = _mm256_add_epi32(p1, p6);
    c[6] = _mm256_sub_epi32(p1, p6);
    c[2] = _mm256_add_epi32(p2, p5);
    c[5] = _mm256_sub_epi32(p2, p5);
    c[4] = _mm256_add_epi32(p3, p4);
    c[3] = _mm256_sub_epi32(p3, p4);
}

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
    InverseDct8(r); // the columns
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
    InverseDct8(r); // the rows
    StoreTransposed<false>(p_Block, r);
}

template <int kRows, int kColumns> void RowsFirst(int32_t* p_Block) {
    __m256i r[8];
    LoadTransposed<kColumns>(p_Block, r);
    InverseDct8(r); // the rows
    StoreTransposed<(kRows <= 4)>(p_Block, r);
    ThroughMemory();
    Load<kRows>(p_Block, r);
    InverseDct8(r); // the columns
    Store(p_Block, r);
}

// Row 0 alone: its transform, spread down every column. Each lane computes the whole line.
template <int kColumns> void RowZeroOnly(int32_t* p_Block) {
    __m256i c[8];
#pragma GCC unroll 8
    for (int j = 0; j < kColumns; ++j)
        c[j] = _mm256_set1_epi32(p_Block[j]);
    ZeroFrom<kColumns>(c);
    InverseDct8(c);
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
    static void Run(int32_t* p_Block, bool p_OneColumn) { ColumnsFirst<kRows, kColumns>(p_Block, p_OneColumn); }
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

// Signed 16-bit division rounding toward zero, exact over the whole 16-bit range.
inline __m256i Div10(__m256i p_X) {
    const __m256i q = _mm256_srai_epi16(_mm256_mulhi_epi16(p_X, _mm256_set1_epi16(26215)), 2);
    return _mm256_sub_epi16(q, _mm256_srai_epi16(p_X, 15));
}
inline __m256i Div3(__m256i p_X) {
    const __m256i q = _mm256_mulhi_epi16(p_X, _mm256_set1_epi16(21846));
    return _mm256_sub_epi16(q, _mm256_srai_epi16(p_X, 15));
}
inline __m256i LoadRow(const int32_t* p_Row) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p_Row));
}
// Two rows of eight 32-bit values, shifted right, as one register of 16-bit lanes that
// saturate: row 2 p's columns 0..3 and row 2 p + 1's in the low half, columns 4..7 in the high.
template <int kShift> inline __m256i PackRows(const int32_t* p_Rows) {
    return _mm256_packs_epi32(_mm256_srai_epi32(LoadRow(p_Rows), kShift),
                              _mm256_srai_epi32(LoadRow(p_Rows + 8), kShift));
}

// The colour conversion in saturating 16-bit lanes. Where a 32-bit value leaves the 16-bit
// range, so far that no table offset brings it back to 0 .. 255, saturation gives the same
// clamped component; the colour-difference indexes, saturated, still fail the range test.
template <int Format>
bool OutputBlockAvx2(const int32_t* p_Y, const int32_t* p_Cb, const int32_t* p_Cr, uint8_t* p_Destination,
                     std::ptrdiff_t p_Pitch) {
    __m256i lowest = _mm256_set1_epi16(HnmColourIndexMin), highest = _mm256_set1_epi16(HnmColourIndexMax);
#pragma GCC unroll 8
    for (int pair = 0; pair < 4; ++pair) {
        const int first = 16 * pair;
        const __m256i l = _mm256_adds_epi16(PackRows<4>(p_Y + first), _mm256_set1_epi16(128));
        const __m256i cr = PackRows<4>(p_Cr + first);
        const __m256i cb3 = PackRows<3>(p_Cb + first); // Cb >> 3, the blue offset
        const __m256i cb = _mm256_srai_epi16(cb3, 1);
        lowest = _mm256_min_epi16(lowest, _mm256_min_epi16(cr, cb));
        highest = _mm256_max_epi16(highest, _mm256_max_epi16(cr, cb));
        // In range, 16 v + 8 fits 16 bits.
        const __m256i c = Div10(_mm256_add_epi16(_mm256_slli_epi16(cr, 4), _mm256_set1_epi16(8)));
        const __m256i red = _mm256_adds_epi16(l, c);
        const __m256i green = _mm256_subs_epi16(_mm256_subs_epi16(l, _mm256_srai_epi16(c, 1)), Div3(cb));
        const __m256i blue = _mm256_adds_epi16(l, cb3);
        uint8_t* out = p_Destination + 2 * pair * p_Pitch;
        if constexpr (Format == 2) {
            // Clamped to bytes by the unsigned packs; blue and green, then red over zero, make
            // the two 16-bit halves of each pixel.
            const __m256i blueGreen =
                _mm256_unpacklo_epi8(_mm256_packus_epi16(blue, blue), _mm256_packus_epi16(green, green));
            const __m256i redZero =
                _mm256_unpacklo_epi8(_mm256_packus_epi16(red, red), _mm256_setzero_si256());
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_unpacklo_epi16(blueGreen, redZero));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + p_Pitch),
                                _mm256_unpackhi_epi16(blueGreen, redZero));
        } else {
            const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(0xF8);
            auto clamp = [&](__m256i p_X) {
                return _mm256_min_epi16(_mm256_max_epi16(p_X, zero), _mm256_set1_epi16(255));
            };
            const __m256i r16 = clamp(red), g16 = clamp(green), b16 = clamp(blue);
            const __m256i bluePart = _mm256_srli_epi16(_mm256_and_si256(b16, top), 3);
            __m256i pixel;
            if constexpr (Format == 0) {
                const __m256i g = _mm256_min_epi16(_mm256_and_si256(g16, top), _mm256_set1_epi16(0xF0));
                pixel = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(r16, top), 7),
                                                        _mm256_slli_epi16(g, 2)),
                                        bluePart);
            } else {
                const __m256i g =
                    _mm256_min_epi16(_mm256_and_si256(g16, _mm256_set1_epi16(0xFC)), _mm256_set1_epi16(0xF8));
                pixel = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(r16, top), 8),
                                                        _mm256_slli_epi16(g, 3)),
                                        bluePart);
            }
            // Quarters 0 and 2 hold the first row, 1 and 3 the second.
            pixel = _mm256_permute4x64_epi64(pixel, 0xD8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(pixel));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + p_Pitch), _mm256_extracti128_si256(pixel, 1));
        }
    }
    const __m256i bad = _mm256_or_si256(_mm256_cmpgt_epi16(_mm256_set1_epi16(HnmColourIndexMin), lowest),
                                        _mm256_cmpgt_epi16(highest, _mm256_set1_epi16(HnmColourIndexMax)));
    return _mm256_testz_si256(bad, bad) != 0;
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
                            {&OutputBlockAvx2<0>, &OutputBlockAvx2<1>, &OutputBlockAvx2<2>},
                            {kRowCopies16, kRowCopies32}};

} // namespace

const HnmKernelSet* HnmCodec_Avx2Kernels() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &kAvx2 : nullptr;
}

#else

const HnmKernelSet* HnmCodec_Avx2Kernels() {
    return nullptr;
}

#endif
