// The AVX2 forms of the 16-bit row widening (16 pixels a step, the same arithmetic as the SSE2
// form, bit for bit) and of picking a row's pixels by column (8 a step, one gather each). Only
// this file is built for AVX2; it runs where the processor has it.
#include "platform/present_rows.h"

#include <immintrin.h>

namespace platform {
namespace {

template <int GreenBits>
void WidenRowAvx2(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count) {
    const __m256i five = _mm256_set1_epi16(0x108), six = _mm256_set1_epi16(0x104);
    int i = 0;
    for (; i + 16 <= p_Count; i += 16) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p_Source + i));
        __m256i r8, g8;
        if constexpr (GreenBits == 6) {
            r8 = _mm256_mulhi_epu16(_mm256_and_si256(p, _mm256_set1_epi16(static_cast<short>(0xF800))), five);
            g8 =
                _mm256_mulhi_epu16(_mm256_slli_epi16(_mm256_and_si256(p, _mm256_set1_epi16(0x07E0)), 5), six);
        } else {
            r8 = _mm256_mulhi_epu16(_mm256_slli_epi16(_mm256_and_si256(p, _mm256_set1_epi16(0x7C00)), 1),
                                    five);
            g8 = _mm256_mulhi_epu16(_mm256_slli_epi16(_mm256_and_si256(p, _mm256_set1_epi16(0x03E0)), 6),
                                    five);
        }
        const __m256i b8 = _mm256_mulhi_epu16(_mm256_slli_epi16(p, 11), five);
        const __m256i gb = _mm256_or_si256(b8, _mm256_slli_epi16(g8, 8));
        // The unpacks work within each 128-bit half: put the four quarters back in order.
        const __m256i low = _mm256_unpacklo_epi16(gb, r8), high = _mm256_unpackhi_epi16(gb, r8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p_Target + i),
                            _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p_Target + i + 8),
                            _mm256_permute2x128_si256(low, high, 0x31));
    }
    // The rest, fewer than 16 pixels, by the SSE2 or plain form.
    if (i < p_Count) {
        if constexpr (GreenBits == 6)
            WidenRgb565RowSse2(p_Source + i, p_Target + i, p_Count - i);
        else
            WidenRgb555RowSse2(p_Source + i, p_Target + i, p_Count - i);
    }
}

} // namespace

void WidenRgb565RowAvx2(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count) {
    WidenRowAvx2<6>(p_Source, p_Target, p_Count);
}

void WidenRgb555RowAvx2(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count) {
    WidenRowAvx2<5>(p_Source, p_Target, p_Count);
}

void PickColumnsAvx2(const std::uint32_t* p_Source, const int* p_Columns, std::uint32_t* p_Target,
                     int p_Count) {
    const auto* source = reinterpret_cast<const int*>(p_Source);
    int i = 0;
    for (; i + 8 <= p_Count; i += 8) {
        const __m256i columns = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p_Columns + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p_Target + i),
                            _mm256_i32gather_epi32(source, columns, 4));
    }
    PickColumnsPlain(p_Source, p_Columns + i, p_Target + i, p_Count - i);
}

} // namespace platform
