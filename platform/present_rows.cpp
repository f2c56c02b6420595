// The plain and SSE2 forms (SSE2 is part of every x86-64 processor; elsewhere its form is the
// plain loop) and the chooser.
#include "platform/present_rows.h"

#include "platform/cpu.h"
#include "platform/dispatch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

// Widens one pixel by repeating each channel's top bits into its low ones, so 0 stays 0 and the
// field's maximum becomes 255; a 5-6-5 red of 16 gives 16 << 3 | 16 >> 2 = 132.
template <int GreenBits> inline std::uint32_t Widen(std::uint16_t p) {
    constexpr int greenShift = 5, redShift = 5 + GreenBits;
    const std::uint32_t r = (p >> redShift) & 0x1F, g = (p >> greenShift) & ((1u << GreenBits) - 1),
                        b = p & 0x1F;
    // Six green bits leave two low bits to fill from the top two (g >> 4); five bits leave three
    // (g >> 2).
    const std::uint32_t g8 = GreenBits == 6 ? (g << 2 | g >> 4) : (g << 3 | g >> 2);
    return (r << 3 | r >> 2) << 16 | g8 << 8 | (b << 3 | b >> 2);
}

// Vector selects the SSE2 loop only where the build has SSE2; otherwise the whole row goes through
// the scalar loop below.
template <int GreenBits, bool Vector>
void WidenRow(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count) {
    int i = 0;
#if defined(__SSE2__)
    if constexpr (Vector) {
        // A field of n bits moved to the top of a 16-bit lane is v << (16 - n); the high half of its
        // product with 2^(n - 8) (2^n + 1) is v widened to 8 bits with its top bits repeated: 0x108
        // for 5 bits (v * 33 >> 2), 0x104 for 6 bits (v * 65 >> 4).
        const __m128i five = _mm_set1_epi16(0x108), six = _mm_set1_epi16(0x104);
        // Eight 16-bit pixels per step; any tail shorter than eight is left for the scalar loop.
        for (; i + 8 <= p_Count; i += 8) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_Source + i));
            __m128i r8, g8;
            if constexpr (GreenBits == 6) {
                // In 5-6-5 red already fills the lane's top five bits, so masking suffices; red 31
                // gives 0xF800 * 0x108 >> 16 = 255.
                r8 = _mm_mulhi_epu16(_mm_and_si128(p, _mm_set1_epi16(static_cast<short>(0xF800))), five);
                g8 = _mm_mulhi_epu16(_mm_slli_epi16(_mm_and_si128(p, _mm_set1_epi16(0x07E0)), 5), six);
            } else {
                // In 5-5-5 red sits one bit below the top, green six bits below it, hence the
                // shifts before the multiply.
                r8 = _mm_mulhi_epu16(_mm_slli_epi16(_mm_and_si128(p, _mm_set1_epi16(0x7C00)), 1), five);
                g8 = _mm_mulhi_epu16(_mm_slli_epi16(_mm_and_si128(p, _mm_set1_epi16(0x03E0)), 6), five);
            }
            // Shifting left by 11 leaves only blue's five bits, at the top of the lane.
            const __m128i b8 = _mm_mulhi_epu16(_mm_slli_epi16(p, 11), five);
            // Each mulhi result fits in 8 bits, so a lane of gb is green << 8 | blue, and a lane
            // of r8 has a zero high byte.
            const __m128i gb = _mm_or_si128(b8, _mm_slli_epi16(g8, 8));
            // Interleaving gb with r8 makes 32-bit lanes of 0x00RRGGBB; the low half gives pixels
            // 0 to 3, the high half 4 to 7.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p_Target + i), _mm_unpacklo_epi16(gb, r8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p_Target + i + 4), _mm_unpackhi_epi16(gb, r8));
        }
    }
#endif
    // Also the whole row when no vector loop ran.
    for (; i < p_Count; ++i)
        p_Target[i] = Widen<GreenBits>(p_Source[i]);
}

struct WidenForms {
    void (*rgb565)(const std::uint16_t*, std::uint32_t*, int);
    void (*rgb555)(const std::uint16_t*, std::uint32_t*, int);
    void (*pick)(const std::uint32_t*, const int*, std::uint32_t*, int);
};

// A form's flag must be in the host's bits for Pick to take it; the plain row asks for none.
constexpr platform::FormRow<WidenForms> kForms[] = {
    {"avx2", kHostAvx2, {WidenRgb565RowAvx2, WidenRgb555RowAvx2, PickColumnsAvx2}},
    {"sse2", kHostSse2, {WidenRgb565RowSse2, WidenRgb555RowSse2, PickColumnsPlain}},
    {"plain", 0, {WidenRgb565RowPlain, WidenRgb555RowPlain, PickColumnsPlain}},
};

const platform::FormRow<WidenForms>& Chosen() {
    // A function-local static, so the choice is made once, on first use, even when threads race to
    // it.
    static const platform::FormRow<WidenForms>& row = Pick(kForms, HostSimd());
    return row;
}

} // namespace

void WidenRgb565RowPlain(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count) {
    WidenRow<6, false>(p_Source, p_Target, p_Count);
}

void WidenRgb555RowPlain(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count) {
    WidenRow<5, false>(p_Source, p_Target, p_Count);
}

void WidenRgb565RowSse2(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count) {
    WidenRow<6, true>(p_Source, p_Target, p_Count);
}

void WidenRgb555RowSse2(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count) {
    WidenRow<5, true>(p_Source, p_Target, p_Count);
}

void PickColumnsPlain(const std::uint32_t* p_Source, const int* p_Columns, std::uint32_t* p_Target,
                      int p_Count) {
    for (int i = 0; i < p_Count; ++i)
        p_Target[i] = p_Source[p_Columns[i]];
}

// Reads the host's flags directly rather than the chosen row.
bool HasWidenAvx2() {
    return (HostSimd() & kHostAvx2) != 0;
}

const char* WidenRowFormName() {
    return Chosen().name;
}

void WidenRgb565Row(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count) {
    // Caching the pointer skips Chosen() on each later call.
    static const auto form = Chosen().entry.rgb565;
    form(p_Source, p_Target, p_Count);
}

void WidenRgb555Row(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count) {
    static const auto form = Chosen().entry.rgb555;
    form(p_Source, p_Target, p_Count);
}

void PickColumns(const std::uint32_t* p_Source, const int* p_Columns, std::uint32_t* p_Target, int p_Count) {
    static const auto form = Chosen().entry.pick;
    form(p_Source, p_Columns, p_Target, p_Count);
}

} // namespace platform
