// The Pentium II family's bilinear spans: each pixel's four texels blended with one multiply-add
// per pair of them, every channel's sum of weights over 64 times its field shifted down by 12, as
// the family's arithmetic has it; 32-bit texels two pixels a step.
#include "media/warprender/warpfamily.h"

#include "media/warprender/warpwalk.h"

#include <emmintrin.h>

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

// A 15/16-bit row: blue and green fields in place through the channel masks, red shifted down by
// the red shift and back up.
struct Row16 {
    const Target t;

    [[gnu::always_inline]] void Near(std::uint16_t p_U, std::uint16_t p_V, std::uint16_t p_ULast,
                                     std::uint16_t p_VLast) const {
        t.Near(p_U, p_V, p_ULast, p_VLast, 2);
    }
    std::uint16_t* row = reinterpret_cast<std::uint16_t*>(t.row);
    const std::uint32_t blueMask = g_WarpChannelMasks[0] & 0xFFFF;
    const std::uint32_t greenMask = g_WarpChannelMasks[1] & 0xFFFF;
    const int redShift = static_cast<int>(g_WarpRedShift);
    // Per texel pair: blue, green and red in the first three 32-bit lanes, each as the pair's
    // two 16-bit fields.
    const __m128i masks = _mm_set_epi32(0, 0xFFFF >> redShift | (0xFFFF >> redShift) << 16,
                                        static_cast<int>(greenMask | greenMask << 16),
                                        static_cast<int>(blueMask | blueMask << 16));

    __m128i Fields(std::uint32_t p_First, std::uint32_t p_Second) const {
        const std::uint32_t pair = p_First | p_Second << 16;
        const std::uint32_t red = p_First >> redShift | (p_Second >> redShift) << 16;
        return _mm_and_si128(
            _mm_set_epi32(0, static_cast<int>(red), static_cast<int>(pair), static_cast<int>(pair)), masks);
    }
    std::uint32_t Texel(std::int32_t p_Index) const {
        std::uint16_t texel;
        std::memcpy(&texel, t.texels + static_cast<std::ptrdiff_t>(p_Index) * 2, 2);
        return texel;
    }
    void operator()(std::int32_t p_X, std::uint16_t p_U, std::uint16_t p_V) const {
        const std::int32_t i = t.Index(p_U, p_V);
        const std::int32_t right = (p_U >> 6) >= t.lastColumn ? 0 : 1;
        const std::int32_t down = i >= t.lastRow ? 0 : t.pitch;
        const std::int32_t fu = p_U & 63, fv = p_V & 63;
        const __m128i top = _mm_madd_epi16(Fields(Texel(i), Texel(i + right)),
                                           _mm_set1_epi32((64 - fu) * (64 - fv) | fu * (64 - fv) << 16));
        const __m128i bottom = _mm_madd_epi16(Fields(Texel(i + down), Texel(i + down + right)),
                                              _mm_set1_epi32((64 - fu) * fv | fu * fv << 16));
        const __m128i sum = _mm_srli_epi32(_mm_add_epi32(top, bottom), 12);
        const auto blue = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum));
        const auto green = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(sum, 1)));
        const auto red = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(sum, 2)));
        row[p_X] = static_cast<std::uint16_t>(red << redShift | (green & greenMask) | (blue & blueMask));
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
