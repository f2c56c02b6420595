// The SSE2 form of the tuned 15/16-bit spans: the lane procedures on 16-bit lanes of an SSE
// register, and the table of the spans by caps.
#include "raster/mmx/mmx.h"
#include "raster/mmx/span.h"

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <utility>

namespace {

// The procedures of RasterScalarLanes, the pixel in lanes 0 and 1.
struct RasterSse2Lanes {
    static std::uint16_t Shade(std::uint16_t p_Texel, std::uint16_t p_Intensity, std::uint32_t p_Spread) {
        const __m128i spread = _mm_cvtsi32_si128(static_cast<int>(p_Spread));
        const __m128i greenMask = _mm_cvtsi32_si128(static_cast<int>(p_Spread & 0xFFFF0000u)); // {0, G}
        const __m128i rbMask = _mm_cvtsi32_si128(static_cast<int>(p_Spread & 0xFFFFu));        // {RB, 0}
        const __m128i texel = _mm_set1_epi16(static_cast<short>(p_Texel));
        const __m128i lanes = _mm_and_si128(texel, spread); // {t & RB, t & G}
        const __m128i s = _mm_srli_epi16(_mm_set1_epi16(static_cast<short>(p_Intensity)), 10);
        const __m128i green = _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(lanes, s), 5), greenMask);
        const __m128i redBlue =
            _mm_and_si128(_mm_srli_epi32(_mm_mullo_epi16(_mm_slli_epi32(lanes, 5), s), 10), rbMask);
        const __m128i both = _mm_or_si128(green, redBlue);
        const __m128i folded = _mm_or_si128(both, _mm_srli_epi32(both, 16));
        return static_cast<std::uint16_t>(_mm_cvtsi128_si32(folded));
    }
};

struct Entry {
    std::uint32_t caps;
    RasterRowSpan span;
};

template <std::size_t I> constexpr Entry EntryAt() {
    constexpr TexturedSpanMode mode = RasterMmxModeAt(I);
    if constexpr (RasterMmxSpanBuilt(mode))
        return {RasterMmxCapsAt(I), &RasterMmxSpan<mode, RasterSse2Lanes>};
    else
        return {RasterMmxCapsAt(I), nullptr};
}

template <std::size_t... I>
constexpr std::array<Entry, RASTER_MMX_SPAN_COUNT> Table(std::index_sequence<I...>) {
    return {EntryAt<I>()...};
}

constexpr std::array<Entry, RASTER_MMX_SPAN_COUNT> Spans =
    Table(std::make_index_sequence<RASTER_MMX_SPAN_COUNT>());

} // namespace

RasterRowSpan RasterMmxSpanFor(std::uint32_t p_Caps) {
    p_Caps &= ~RASTER_AFFINETWIN;
    for (const Entry& entry : Spans)
        if (entry.caps == p_Caps) return entry.span;
    return nullptr;
}
