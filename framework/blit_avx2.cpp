// AVX2 forms of the 16-to-32 and 32-to-16 bit conversions: sixteen pixels a step, the channel
// rule with the same masks and shifts in every lane, so the pixels are the plain loop's.
// Built with AVX2 code generation for this file only; used where the processor has AVX2.
#include "framework/blit_kernels.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

// Spreads the BlitChannels rule across eight 32-bit lanes. Masks are broadcast to every lane. Each
// shift count sits in the low bits of a 128-bit register, the form that _mm256_srl_epi32 and
// _mm256_sll_epi32 read to shift every lane by the same amount.
struct Lanes {
    __m256i sourceMask[4], destinationMask[4];
    __m128i right[4], left[4];
    __m256i opaque;

    explicit Lanes(const BlitChannels& p_Channels) {
        for (int c = 0; c < 4; ++c) {
            sourceMask[c] = _mm256_set1_epi32(static_cast<int>(p_Channels.sourceMask[c]));
            destinationMask[c] = _mm256_set1_epi32(static_cast<int>(p_Channels.destinationMask[c]));
            right[c] = _mm_cvtsi32_si128(static_cast<int>(p_Channels.right[c]));
            left[c] = _mm_cvtsi32_si128(static_cast<int>(p_Channels.left[c]));
        }
        opaque = _mm256_set1_epi32(static_cast<int>(p_Channels.opaque));
    }

    // Starts from the opaque bits and ORs in each channel exactly as Channel::Apply does, so each
    // lane matches the scalar formula.
    __m256i Convert(__m256i p_Pixels) const {
        __m256i out = opaque;
        for (int c = 0; c < 4; ++c) {
            const __m256i channel = _mm256_sll_epi32(
                _mm256_srl_epi32(_mm256_and_si256(p_Pixels, sourceMask[c]), right[c]), left[c]);
            out = _mm256_or_si256(out, _mm256_and_si256(channel, destinationMask[c]));
        }
        return out;
    }
};

// Each step loads 32 bytes (sixteen 16-bit pixels), widens the low and high eight to 32 bits with
// zeros, and writes 64 bytes. It stops before a partial group, so a 40-pixel row returns 32.
template <bool Keyed>
std::size_t Rows16To32(const std::uint8_t* p_Source, std::uint8_t* p_Destination, std::size_t p_Width,
                       const Lanes& p_Lanes, __m256i p_Key) {
    std::size_t x = 0;
    for (; x + 16 <= p_Width; x += 16) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p_Source + 2 * x));
        const __m256i low = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(pixels));
        const __m256i high = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(pixels, 1));
        __m256i outLow = p_Lanes.Convert(low), outHigh = p_Lanes.Convert(high);
        if constexpr (Keyed) {
            // cmpeq sets all bits in lanes equal to the key, and andnot clears those lanes to 0.
            // Because the pixel is zero-extended, it matches only keys below 65536, just like the
            // plain loop's comparison.
            outLow = _mm256_andnot_si256(_mm256_cmpeq_epi32(low, p_Key), outLow);
            outHigh = _mm256_andnot_si256(_mm256_cmpeq_epi32(high, p_Key), outHigh);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p_Destination + 4 * x), outLow);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p_Destination + 4 * x + 32), outHigh);
    }
    return x;
}

template <bool Keyed>
std::size_t Rows32To16(const std::uint8_t* p_Source, std::uint8_t* p_Destination, std::size_t p_Width,
                       const Lanes& p_Lanes, __m256i p_Key) {
    // A 16-bit store keeps the low half of each converted value.
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    std::size_t x = 0;
    for (; x + 16 <= p_Width; x += 16) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p_Source + 4 * x));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p_Source + 4 * x + 32));
        // Masking first keeps every lane within 0 to 65535, because _mm256_packus_epi32 saturates:
        // a value with higher bits set would otherwise pack to 0xFFFF instead of its low half.
        __m256i outFirst = _mm256_and_si256(p_Lanes.Convert(first), low16);
        __m256i outSecond = _mm256_and_si256(p_Lanes.Convert(second), low16);
        if constexpr (Keyed) {
            // The key is compared with the full 32-bit source pixels, as in the plain loop.
            outFirst = _mm256_andnot_si256(_mm256_cmpeq_epi32(first, p_Key), outFirst);
            outSecond = _mm256_andnot_si256(_mm256_cmpeq_epi32(second, p_Key), outSecond);
        }
        // The pack works within each 128-bit half; the permutation puts the quarters in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(outFirst, outSecond), 0xD8);
        // Selector 0xD8 orders the 64-bit quarters 0, 2, 1, 3, so the 16 results are stored in
        // source order as 32 bytes at 2 × x.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p_Destination + 2 * x), packed);
    }
    return x;
}

// Lanes are built once per row call. The runtime bool picks one of two instantiations, so no
// per-pixel test on the key remains.
std::size_t From16To32(const std::uint8_t* p_Source, std::uint8_t* p_Destination, std::size_t p_Width,
                       const BlitChannels& p_Channels, bool p_Keyed, std::uint32_t p_Key) {
    const Lanes lanes(p_Channels);
    const __m256i key = _mm256_set1_epi32(static_cast<int>(p_Key));
    return p_Keyed ? Rows16To32<true>(p_Source, p_Destination, p_Width, lanes, key)
                   : Rows16To32<false>(p_Source, p_Destination, p_Width, lanes, key);
}

std::size_t From32To16(const std::uint8_t* p_Source, std::uint8_t* p_Destination, std::size_t p_Width,
                       const BlitChannels& p_Channels, bool p_Keyed, std::uint32_t p_Key) {
    const Lanes lanes(p_Channels);
    const __m256i key = _mm256_set1_epi32(static_cast<int>(p_Key));
    return p_Keyed ? Rows32To16<true>(p_Source, p_Destination, p_Width, lanes, key)
                   : Rows32To16<false>(p_Source, p_Destination, p_Width, lanes, key);
}

// The set that Kernels() receives for the avx2 row.
const BlitKernelSet kAvx2 = {"avx2", &From16To32, &From32To16};

} // namespace

const BlitKernelSet* Blit_Avx2Kernels() {
    return &kAvx2;
}

#else

// Without AVX2 code generation for this file there is no AVX2 set, and the avx2 row holds null.
const BlitKernelSet* Blit_Avx2Kernels() {
    return nullptr;
}

#endif
