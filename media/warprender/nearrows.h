// Asking early for the face rows a span will read soon. Internal to the warp routines' sources.
#pragma once

#include <cstddef>
#include <cstdint>

// Below on screen, the rows read the face rows next to the ones read now, up or down the face as it
// lies. In between, the screen's rows and the other faces pass through the cache, and a face row
// read afresh costs more than all the arithmetic of its pixels. So each run asks early for the face
// rows a few rows above and below its first and last samples. A prefetch never faults: an address
// beyond the face, near its edges, costs the request alone.
class NearRows {
public:
    static constexpr std::ptrdiff_t Ahead = 8;

    NearRows(const std::uint8_t* p_Texels, std::ptrdiff_t p_Pitch, std::ptrdiff_t p_TexelBytes)
        : m_Texels(reinterpret_cast<std::uintptr_t>(p_Texels)), m_TexelBytes(p_TexelBytes),
          m_Ahead(Ahead * p_Pitch * p_TexelBytes) {}

    // p_First and p_Last: the texel indices of a run's first and last samples. Always inlined: the
    // compiler takes a function that only prefetches for one without effect, and drops its calls.
    [[gnu::always_inline]] void operator()(std::int32_t p_First, std::int32_t p_Last) const {
        const std::ptrdiff_t first = p_First * m_TexelBytes, last = p_Last * m_TexelBytes;
        for (const std::ptrdiff_t at : {first + m_Ahead, last + m_Ahead, first - m_Ahead, last - m_Ahead})
            __builtin_prefetch(reinterpret_cast<const void*>(m_Texels + static_cast<std::uintptr_t>(at)));
    }

private:
    std::uintptr_t m_Texels;
    std::ptrdiff_t m_TexelBytes;
    std::ptrdiff_t m_Ahead;
};
