// The SSE2 form of the tuned spans: the table of the span template's instances over the SSE2
// lane procedures, by caps.
#include "raster/mmx/lanes_sse2.h"
#include "raster/mmx/mmx.h"
#include "raster/mmx/span.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

// Pairs one caps word with the span instance that serves it; Lookup matches the caps word exactly.
struct Entry {
    std::uint32_t caps;
    RasterRowSpan span;
};

template <std::size_t I> constexpr Entry EntryAt() {
    return {RasterMmxCapsAt(I), &RasterMmxSpan<RasterMmxModeAt(I), RasterSse2Lanes>};
}
template <std::uint32_t Dest, std::size_t I> constexpr Entry DeepEntryAt() {
    return {RasterDeepCapsAt(I), &RasterMmxSpan<TexturedModeOf(Dest, RasterDeepCapsAt(I)), RasterSse2Lanes>};
}

// Expands the index pack into one entry per index, so the whole table is built at compile time.
template <std::size_t... I>
constexpr std::array<Entry, RASTER_MMX_SPAN_COUNT> Table(std::index_sequence<I...>) {
    return {EntryAt<I>()...};
}
template <std::uint32_t Dest, std::size_t... I>
constexpr std::array<Entry, RASTER_DEEP_SPAN_COUNT> DeepTable(std::index_sequence<I...>) {
    return {DeepEntryAt<Dest, I>()...};
}

constexpr std::array<Entry, RASTER_MMX_SPAN_COUNT> Spans =
    Table(std::make_index_sequence<RASTER_MMX_SPAN_COUNT>());
// The two deep tables share one caps list and differ only in the destination kind given to
// TexturedModeOf.
constexpr std::array<Entry, RASTER_DEEP_SPAN_COUNT> Spans24 =
    DeepTable<RASTER_DEST_24>(std::make_index_sequence<RASTER_DEEP_SPAN_COUNT>());
constexpr std::array<Entry, RASTER_DEEP_SPAN_COUNT> Spans32 =
    DeepTable<RASTER_DEST_32>(std::make_index_sequence<RASTER_DEEP_SPAN_COUNT>());

// A linear scan where the first exact match wins. RASTER_AFFINETWIN is cleared first, so caps
// differing only in that bit get the same span. No match gives nullptr.
template <std::size_t N> RasterRowSpan Lookup(const std::array<Entry, N>& p_Table, std::uint32_t p_Caps) {
    p_Caps &= ~RASTER_AFFINETWIN;
    for (const Entry& entry : p_Table)
        if (entry.caps == p_Caps) return entry.span;
    return nullptr;
}

} // namespace

RasterRowSpan RasterMmxSpanFor(std::uint32_t p_Caps) {
    return Lookup(Spans, p_Caps);
}

RasterRowSpan RasterPiiDeepSpanFor(std::uint32_t p_Kind, std::uint32_t p_Caps) {
    // The 32-bit bit is tested first, so a kind carrying both bits uses Spans32.
    if ((p_Kind & RASTER_DEST_32) != 0) return Lookup(Spans32, p_Caps);
    if ((p_Kind & RASTER_DEST_24) != 0) return Lookup(Spans24, p_Caps);
    return nullptr;
}
