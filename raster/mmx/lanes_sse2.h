// The lane procedures of RasterScalarLanes in SSE2 (the x86-64 baseline): the same results,
// lane for lane, on the 16-bit lanes of an SSE register.
#pragma once

#include "raster/mmx/lanes.h"

#include <emmintrin.h>

#include <cstdint>

// The procedures of RasterScalarLanes on SSE registers: a pixel p spread into lanes 0 and 1
// ({p & RB, p & G}); byte-wise operations serve the red-blue lane, 16-bit ones the green lane.
struct RasterSse2Lanes {
    using Parts = RasterScalarLanes::Parts;

    // The spread word itself masks the partials, since rbMask and gMask together equal p_Spread:
    // lane 0 keeps its red-blue bits and lane 1 its green bits before Fold merges them.
    static std::uint16_t Shade(std::uint16_t p_Texel, std::uint16_t p_Intensity, std::uint32_t p_Spread) {
        const __m128i rbMask = _mm_cvtsi32_si128(static_cast<int>(p_Spread & 0xFFFFu));
        const __m128i gMask = _mm_cvtsi32_si128(static_cast<int>(p_Spread & 0xFFFF0000u));
        const __m128i parts = ShadeParts(p_Texel, p_Intensity, _mm_cvtsi32_si128(static_cast<int>(p_Spread)));
        return Fold(_mm_and_si128(parts, _mm_or_si128(rbMask, gMask)));
    }

    // Each texel byte is widened to a 16-bit lane, so the product cannot wrap: s = I >> 10 is at
    // most 63, and 255 * 63 = 16065. With s = 32 a byte is unchanged (200 * 32 >> 5 = 200); with s
    // = 16 it is halved (200 becomes 100).
    static std::uint32_t Shade32(std::uint32_t p_Texel, std::uint16_t p_Intensity) {
        const __m128i bytes =
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p_Texel)), _mm_setzero_si128());
        const __m128i s = _mm_set1_epi16(static_cast<short>(p_Intensity >> 10));
        const __m128i shaded =
            _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(bytes, s), 5), _mm_set1_epi16(0xFF));
        // After the 0xFF mask every lane fits in a byte, so the unsigned-saturating pack only
        // narrows; its low four bytes are the shaded texel.
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(shaded, shaded)));
    }

    static std::uint16_t Add(std::uint16_t p_S, std::uint16_t p_D, const RasterBlendInputs& p_In) {
        const Masks m(p_In);
        // The source goes unmasked into every lane, as in the scalar Add; the fillers or-ed in by
        // SumWithFillers decide where a channel saturates.
        return SumWithFillers(_mm_set1_epi16(static_cast<short>(p_S)), p_D, m);
    }
    static std::uint16_t AddShaded(std::uint16_t p_Texel, std::uint16_t p_Intensity, std::uint16_t p_D,
                                   const RasterBlendInputs& p_In) {
        const Masks m(p_In);
        return SumWithFillers(ShadeParts(p_Texel, p_Intensity, m.spread), p_D, m);
    }
    static std::uint16_t SrcSubDest(std::uint16_t p_S, std::uint16_t p_D, const RasterBlendInputs& p_In) {
        const Masks m(p_In);
        return Difference(m.Spread(p_S), m.Spread(p_D), m);
    }
    static std::uint16_t DestSubSrc(std::uint16_t p_S, std::uint16_t p_D, const RasterBlendInputs& p_In) {
        const Masks m(p_In);
        return Difference(m.Spread(p_D), m.Spread(p_S), m);
    }
    static std::uint16_t Var(std::uint16_t p_S, std::uint16_t p_D, const RasterBlendInputs& p_In) {
        const Masks m(p_In);
        const __m128i s = m.Spread(p_S), d = m.Spread(p_D);
        // A 32-bit shift of the lane pair gives the word that Widened gives in the scalar form:
        // each field gets five bits of room below it, and bits may cross from lane 0 into lane 1.
        const __m128i a = _mm_slli_epi32(s, 5), b = _mm_slli_epi32(d, 5);
        // Lane 1: (S & G - D & G) * fg + the high half of b, shifted arithmetically, masked.
        const __m128i green = _mm_and_si128(
            _mm_srai_epi16(
                _mm_add_epi16(
                    _mm_mullo_epi16(_mm_sub_epi16(s, d), _mm_set1_epi16(static_cast<short>(p_In.fg))), b),
                5),
            m.g);
        // Lanes 0 and 1: the halves of a - b times fb and fr, shifted, plus b; the word >> 5.
        const __m128i moved =
            _mm_add_epi16(_mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(a, b), m.factors), 5), b);
        // The 32-bit right shift lets lane 1's low bits fall into the top of lane 0, where a
        // 16-bit shift would drop them; the rb mask then keeps only lane 0's red-blue bits.
        const __m128i redBlue = _mm_and_si128(_mm_srli_epi32(moved, 5), m.rb);
        return Fold(_mm_or_si128(green, redBlue));
    }
    static std::uint16_t AddVar(std::uint16_t p_S, std::uint16_t p_D, const RasterBlendInputs& p_In) {
        const Masks m(p_In);
        // The same Scaled-then-Limited source feeds all three Var forms with Add or Sub; they
        // differ only in whether SumWithFillers or Difference follows, and in Difference's operand
        // order.
        return SumWithFillers(Limited(Scaled(p_S, p_In, m), m), p_D, m);
    }
    static std::uint16_t SrcSubDestVar(std::uint16_t p_S, std::uint16_t p_D, const RasterBlendInputs& p_In) {
        const Masks m(p_In);
        return Difference(Limited(Scaled(p_S, p_In, m), m), m.Spread(p_D), m);
    }
    static std::uint16_t DestSubSrcVar(std::uint16_t p_S, std::uint16_t p_D, const RasterBlendInputs& p_In) {
        const Masks m(p_In);
        return Difference(m.Spread(p_D), Limited(Scaled(p_S, p_In, m), m), m);
    }

private:
    // Every member holds its red-blue value in lane 0, its green value in lane 1 and zero in the
    // other lanes. A multiply by factors therefore scales lane 0 by fb and lane 1 by fr, and
    // clears the rest.
    struct Masks {
        explicit Masks(const RasterBlendInputs& p_In)
            : rb(_mm_cvtsi32_si128(p_In.rb)),
              g(_mm_cvtsi32_si128(static_cast<int>(std::uint32_t{p_In.g} << 16))),
              spread(_mm_or_si128(rb, g)),
              fillers(_mm_cvtsi32_si128(static_cast<int>(std::uint32_t{p_In.f1} << 16 | p_In.f0))),
              factors(_mm_cvtsi32_si128(static_cast<int>(std::uint32_t{p_In.fr} << 16 | p_In.fb))) {}
        __m128i Spread(std::uint16_t p_Pixel) const {
            // Broadcasting the pixel and and-ing it with spread leaves p & RB in lane 0, p & G in
            // lane 1 and zero elsewhere.
            return _mm_and_si128(_mm_set1_epi16(static_cast<short>(p_Pixel)), spread);
        }
        __m128i rb, g, spread, fillers, factors;
    };

    // The pixel of lanes 0 and 1.
    static std::uint16_t Fold(__m128i p_Lanes) {
        // Lanes 0 and 1 are read as one 32-bit word, and or-ing its halves merges them; this needs
        // both lanes already masked to disjoint bits.
        const auto word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(p_Lanes));
        return static_cast<std::uint16_t>(word | word >> 16);
    }
    // Lane 1: the green partial, lane 0: the red-blue partial, unmasked.
    static __m128i ShadeParts(std::uint16_t p_Texel, std::uint16_t p_Intensity, __m128i p_Spread) {
        const __m128i lanes = _mm_and_si128(_mm_set1_epi16(static_cast<short>(p_Texel)), p_Spread);
        const __m128i s = _mm_srli_epi16(_mm_set1_epi16(static_cast<short>(p_Intensity)), 10);
        const __m128i green = _mm_srli_epi16(_mm_mullo_epi16(lanes, s), 5);
        // Both 16-bit halves of the widened word are multiplied by s, keeping the low 16 bits of
        // each. The 32-bit shift right by 10 then pulls lane 1's low bits into lane 0, which
        // becomes the red-blue partial.
        const __m128i redBlue = _mm_srli_epi32(_mm_mullo_epi16(_mm_slli_epi32(lanes, 5), s), 10);
        return _mm_or_si128(_mm_and_si128(green, _mm_cvtsi32_si128(static_cast<int>(0xFFFF0000u))),
                            _mm_and_si128(redBlue, _mm_cvtsi32_si128(0xFFFF)));
    }
    // The source lanes (lane 0 red-blue, lane 1 green) or-ed with the fillers and added with
    // saturation to the destination's lanes.
    static std::uint16_t SumWithFillers(__m128i p_Source, std::uint16_t p_D, const Masks& p_M) {
        const __m128i x = _mm_or_si128(p_Source, p_M.fillers), y = p_M.Spread(p_D);
        // There is one saturating add per width: byte-wise for lane 0, so red and blue saturate
        // separately, and 16-bit for lane 1. Each result is kept only in its own lane; for
        // example, a byte of 0xF0 plus 0x20 gives 0xFF rather than 0x10.
        return Fold(_mm_or_si128(_mm_and_si128(_mm_adds_epu8(x, y), p_M.rb),
                                 _mm_and_si128(_mm_adds_epu16(x, y), p_M.g)));
    }
    static std::uint16_t Difference(__m128i p_A, __m128i p_B, const Masks& p_M) {
        // Subtraction floors at zero per byte in lane 0 and per word in lane 1, lane for lane like
        // SubBytes and SubWords.
        return Fold(_mm_or_si128(_mm_and_si128(_mm_subs_epu8(p_A, p_B), p_M.rb),
                                 _mm_and_si128(_mm_subs_epu16(p_A, p_B), p_M.g)));
    }
    static __m128i Scaled(std::uint16_t p_S, const RasterBlendInputs& p_In, const Masks& p_M) {
        const __m128i s = p_M.Spread(p_S);
        const __m128i green =
            _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(s, _mm_set1_epi16(static_cast<short>(p_In.fg))), 4),
                          _mm_cvtsi32_si128(static_cast<int>(0xFFFF0000u)));
        const __m128i redBlue =
            _mm_and_si128(_mm_srli_epi32(_mm_mullo_epi16(_mm_slli_epi32(s, 5), p_M.factors), 10), p_M.rb);
        // After the rb mask, redBlue is zero outside lane 0, so the saturating byte doubling
        // leaves the green lane untouched; a byte of 0x90 doubles to 0xFF.
        return _mm_or_si128(green, _mm_adds_epu8(redBlue, redBlue));
    }
    static __m128i Limited(__m128i p_Scaled, const Masks& p_M) {
        // Or-ing the two masked results keeps lane 0's byte-wise clamp and lane 1's word clamp.
        return _mm_or_si128(_mm_and_si128(_mm_adds_epu8(p_Scaled, p_M.fillers), p_M.rb),
                            _mm_and_si128(_mm_adds_epu16(p_Scaled, p_M.fillers), p_M.g));
    }
};
