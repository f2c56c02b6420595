// The Pentium II family's bilinear spans: each pixel's four texels blended with one multiply-add
// per pair of them, every channel's sum of weights over 64 times its field shifted down by 12, as
// the family's arithmetic has it; 32-bit texels two pixels a step, 16-bit texels eight pixels a group.
#include "media/warprender/warpfamily.h"

#include "media/warprender/warpwalk.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

using namespace warpwalk;

namespace {

inline __m128i LoadTexel(const std::uint8_t* p_Texels, std::int32_t p_Index) {
    std::int32_t texel;
    std::memcpy(&texel, p_Texels + static_cast<std::ptrdiff_t>(p_Index) * 4, 4);
    return _mm_cvtsi32_si128(texel);
}

// One sample's texels, a and b then c and d interleaved byte by byte, and its weights as the
// 16-bit pairs (wa, wb) and (wc, wd). At the face's last row or column the missing neighbours
// are the sampled row's or column's own.
struct Sample {
    __m128i ab, cd;
    std::int32_t weightsAb, weightsCd;

    Sample(const Target& p_T, std::uint16_t p_U, std::uint16_t p_V) {
        const std::int32_t i = p_T.Index(p_U, p_V);
        const std::int32_t right = (p_U >> 6) >= p_T.lastColumn ? 0 : 1;
        const std::int32_t down = i >= p_T.lastRow ? 0 : p_T.pitch;
        ab = _mm_unpacklo_epi8(LoadTexel(p_T.texels, i), LoadTexel(p_T.texels, i + right));
        cd = _mm_unpacklo_epi8(LoadTexel(p_T.texels, i + down), LoadTexel(p_T.texels, i + down + right));
        const std::int32_t fu = p_U & 63, fv = p_V & 63;
        weightsAb = (64 - fu) * (64 - fv) | fu * (64 - fv) << 16;
        weightsCd = (64 - fu) * fv | fu * fv << 16;
    }
    // The four channels' sums, shifted down.
    __m128i Channels() const {
        const __m128i zero = _mm_setzero_si128();
        const __m128i top = _mm_madd_epi16(_mm_unpacklo_epi8(ab, zero), _mm_set1_epi32(weightsAb));
        const __m128i bottom = _mm_madd_epi16(_mm_unpacklo_epi8(cd, zero), _mm_set1_epi32(weightsCd));
        return _mm_srli_epi32(_mm_add_epi32(top, bottom), 12);
    }
};

// Two pixels' channels packed to bytes, the top byte of each 0.
inline __m128i Pack(__m128i p_First, __m128i p_Second) {
    const __m128i words = _mm_packs_epi32(p_First, p_Second);
    return _mm_and_si128(_mm_packus_epi16(words, words), _mm_set1_epi32(0x00FFFFFF));
}

struct Row32 {
    const Target t;

    [[gnu::always_inline]] void Near(std::uint16_t p_U, std::uint16_t p_V, std::uint16_t p_ULast,
                                     std::uint16_t p_VLast) const {
        t.Near(p_U, p_V, p_ULast, p_VLast, 4);
    }
    std::uint32_t* row = reinterpret_cast<std::uint32_t*>(t.row);

    void operator()(std::int32_t p_X, std::uint16_t p_U, std::uint16_t p_V) const {
        const __m128i c = Sample(t, p_U, p_V).Channels();
        row[p_X] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(Pack(c, c)));
    }
    void Pair(std::int32_t p_X, std::uint16_t p_U, std::uint16_t p_V, std::uint16_t p_U2,
              std::uint16_t p_V2) const {
        const __m128i pixels = Pack(Sample(t, p_U, p_V).Channels(), Sample(t, p_U2, p_V2).Channels());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + p_X), pixels);
    }
};

struct Row24 {
    const Target t;

    [[gnu::always_inline]] void Near(std::uint16_t p_U, std::uint16_t p_V, std::uint16_t p_ULast,
                                     std::uint16_t p_VLast) const {
        t.Near(p_U, p_V, p_ULast, p_VLast, 4);
    }

    void operator()(std::int32_t p_X, std::uint16_t p_U, std::uint16_t p_V) const {
        const __m128i c = Sample(t, p_U, p_V).Channels();
        Write24(t.row, p_X, static_cast<std::uint32_t>(_mm_cvtsi128_si32(Pack(c, c))));
    }
};

// A 15/16-bit row, eight pixels a group: blue and green fields in place through the channel
// masks, red shifted down by the red shift and back up. Each pixel's texel pairs (a, b) and (c, d)
// sit in one 32-bit lane, so that one multiply-add per pair weighs them for four pixels at once,
// with the arithmetic of one pixel at a time. The indices and weights of a group come from its
// words in vector registers; only the texel reads go one by one.
struct Row16 {
    const Target t;

    [[gnu::always_inline]] void Near(std::uint16_t p_U, std::uint16_t p_V, std::uint16_t p_ULast,
                                     std::uint16_t p_VLast) const {
        t.Near(p_U, p_V, p_ULast, p_VLast, 2);
    }
    std::uint16_t* row = reinterpret_cast<std::uint16_t*>(t.row);
    const __m128i blueMask = _mm_set1_epi32(static_cast<int>(g_WarpChannelMasks[0] & 0xFFFF) * 0x10001);
    const __m128i greenMask = _mm_set1_epi32(static_cast<int>(g_WarpChannelMasks[1] & 0xFFFF) * 0x10001);
    const __m128i blueOut = _mm_set1_epi32(static_cast<int>(g_WarpChannelMasks[0] & 0xFFFF));
    const __m128i greenOut = _mm_set1_epi32(static_cast<int>(g_WarpChannelMasks[1] & 0xFFFF));
    const __m128i redShift = _mm_cvtsi32_si128(static_cast<int>(g_WarpRedShift));
    const __m128i coordShift = _mm_cvtsi32_si128(static_cast<int>(t.shift));
    // A word's column has at most 10 bits: none reaches the last column of a face wider than 1024
    // texels, and the bound keeps the 16-bit compare in range.
    const __m128i beforeLastColumn = _mm_set1_epi16(static_cast<short>(std::min(t.lastColumn, 1024) - 1));
    const __m128i pitch16 = _mm_set1_epi16(static_cast<short>(t.pitch));
    const __m128i pitch32 = _mm_set1_epi32(t.pitch);
    const __m128i lastRow = _mm_set1_epi32(t.lastRow);

    // Four pixels from their texel pairs and weight pairs.
    __m128i Blend(__m128i p_Ab, __m128i p_Cd, __m128i p_WeightsAb, __m128i p_WeightsCd) const {
        auto sum = [&](__m128i p_Top, __m128i p_Bottom) {
            return _mm_srli_epi32(
                _mm_add_epi32(_mm_madd_epi16(p_Top, p_WeightsAb), _mm_madd_epi16(p_Bottom, p_WeightsCd)), 12);
        };
        const __m128i blue = sum(_mm_and_si128(p_Ab, blueMask), _mm_and_si128(p_Cd, blueMask));
        const __m128i green = sum(_mm_and_si128(p_Ab, greenMask), _mm_and_si128(p_Cd, greenMask));
        const __m128i red = sum(_mm_srl_epi16(p_Ab, redShift), _mm_srl_epi16(p_Cd, redShift));
        return _mm_or_si128(_mm_sll_epi32(red, redShift),
                            _mm_or_si128(_mm_and_si128(green, greenOut), _mm_and_si128(blue, blueOut)));
    }

    void Run(std::int32_t p_X, std::uint16_t p_U, std::uint16_t p_V, std::uint16_t p_Su, std::uint16_t p_Sv,
             std::int32_t p_Count) const {
        const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        // The words wrap at 16 bits, as they do stepped one by one.
        __m128i u = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(p_U)),
                                  _mm_mullo_epi16(lanes, _mm_set1_epi16(static_cast<short>(p_Su))));
        __m128i v = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(p_V)),
                                  _mm_mullo_epi16(lanes, _mm_set1_epi16(static_cast<short>(p_Sv))));
        const __m128i groupU = _mm_set1_epi16(static_cast<short>(p_Su * 8));
        const __m128i groupV = _mm_set1_epi16(static_cast<short>(p_Sv * 8));
        const __m128i zero = _mm_setzero_si128(), fractions = _mm_set1_epi16(63), one = _mm_set1_epi16(64);
        const auto* texels = t.texels;
        for (std::int32_t g = 0; g < p_Count; g += 8) {
            const std::int32_t n = std::min(p_Count - g, 8);
            // Texel a's index, and c's below it unless a lies on the face's last row.
            const __m128i rows = _mm_srl_epi16(v, coordShift), columns = _mm_srl_epi16(u, coordShift);
            const __m128i low = _mm_mullo_epi16(rows, pitch16), high = _mm_mulhi_epu16(rows, pitch16);
            alignas(16) std::int32_t a[8], c[8];
            auto indices = [&](__m128i p_Offsets, __m128i p_Columns, std::int32_t p_First) {
                const __m128i at = _mm_add_epi32(p_Offsets, p_Columns);
                const __m128i below = _mm_add_epi32(at, _mm_and_si128(_mm_cmplt_epi32(at, lastRow), pitch32));
                _mm_store_si128(reinterpret_cast<__m128i*>(a + p_First), at);
                _mm_store_si128(reinterpret_cast<__m128i*>(c + p_First), below);
            };
            indices(_mm_unpacklo_epi16(low, high), _mm_unpacklo_epi16(columns, zero), 0);
            indices(_mm_unpackhi_epi16(low, high), _mm_unpackhi_epi16(columns, zero), 4);
            // Two bits a pixel whose right neighbour is itself: it lies in the face's last column.
            const int lastColumn =
                _mm_movemask_epi8(_mm_cmpgt_epi16(_mm_srli_epi16(u, 6), beforeLastColumn)) &
                ((1 << 2 * n) - 1);
            alignas(16) std::uint32_t ab[8] = {}, cd[8] = {};
            auto pair = [texels](std::int32_t p_Index) {
                std::uint32_t texels2;
                std::memcpy(&texels2, texels + static_cast<std::ptrdiff_t>(p_Index) * 2, 4);
                return texels2;
            };
            if (lastColumn == 0) {
                for (std::int32_t k = 0; k < n; ++k) {
                    ab[k] = pair(a[k]);
                    cd[k] = pair(c[k]);
                }
            } else {
                auto twice = [texels](std::int32_t p_Index) {
                    std::uint16_t texel;
                    std::memcpy(&texel, texels + static_cast<std::ptrdiff_t>(p_Index) * 2, 2);
                    return texel * 0x10001u;
                };
                for (std::int32_t k = 0; k < n; ++k) {
                    const bool alone = (lastColumn >> 2 * k & 1) != 0;
                    ab[k] = alone ? twice(a[k]) : pair(a[k]);
                    cd[k] = alone ? twice(c[k]) : pair(c[k]);
                }
            }
            // Weights (64 - fu)(64 - fv), fu (64 - fv), (64 - fu) fv and fu fv, at most 4096.
            const __m128i fu = _mm_and_si128(u, fractions), fv = _mm_and_si128(v, fractions);
            const __m128i iu = _mm_sub_epi16(one, fu), iv = _mm_sub_epi16(one, fv);
            const __m128i wa = _mm_mullo_epi16(iu, iv), wb = _mm_mullo_epi16(fu, iv);
            const __m128i wc = _mm_mullo_epi16(iu, fv), wd = _mm_mullo_epi16(fu, fv);
            const __m128i first = Blend(_mm_load_si128(reinterpret_cast<const __m128i*>(ab)),
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(cd)),
                                        _mm_unpacklo_epi16(wa, wb), _mm_unpacklo_epi16(wc, wd));
            const __m128i second = Blend(_mm_load_si128(reinterpret_cast<const __m128i*>(ab + 4)),
                                         _mm_load_si128(reinterpret_cast<const __m128i*>(cd + 4)),
                                         _mm_unpackhi_epi16(wa, wb), _mm_unpackhi_epi16(wc, wd));
            // Each lane's low 16 bits, sign-extended so that the saturating pack keeps them.
            const __m128i pixels = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(first, 16), 16),
                                                   _mm_srai_epi32(_mm_slli_epi32(second, 16), 16));
            std::uint16_t* out = row + p_X + g;
            if (n == 8) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixels);
            } else {
                alignas(16) std::uint16_t group[8];
                _mm_store_si128(reinterpret_cast<__m128i*>(group), pixels);
                std::memcpy(out, group, static_cast<std::size_t>(n) * 2);
            }
            u = _mm_add_epi16(u, groupU);
            v = _mm_add_epi16(v, groupV);
        }
    }
};

} // namespace

void WarpSpan16BFPII() {
    MmxWalk(Row16{});
}

void WarpSpan32BFPII() {
    MmxWalk(Row32{});
}

void WarpSpan24BFPII() {
    MmxWalk(Row24{});
}
