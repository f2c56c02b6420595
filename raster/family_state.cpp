// The hand-tuned families' private state and tail tables.
#include "raster/family_state.h"

#include <algorithm>

RasterStateBlock g_RasterStateBlock;

namespace {

// Entry r - 1 is the float r - 1, or its reciprocal. For r = 4 that is 3.0f and 1/3. The r = 1
// entry is set to 0 so that nothing divides by zero.
template <bool Reciprocal> constexpr std::array<float, 32> TailTable() {
    std::array<float, 32> table{};
    for (int r = 1; r <= 32; ++r)
        table[r - 1] =
            Reciprocal ? (r == 1 ? 0.0f : 1.0f / static_cast<float>(r - 1)) : static_cast<float>(r - 1);
    return table;
}

} // namespace

const std::array<float, 32> g_RasterTailLength = TailTable<false>();
const std::array<float, 32> g_RasterTailReciprocal = TailTable<true>();

void RasterStateBlock_SizeForClip(std::int32_t p_ClipWidth) {
    // Two words, u and v, per 32-pixel block end. A clip width of 100 gives 99 / 32 + 1 = 4 ends
    // and 8 entries; a width of 0 or less is raised to 1, which gives 2 entries.
    const auto entries = 2 * (static_cast<std::size_t>(std::max(p_ClipWidth, 1) - 1) / 32 + 1);
    // The buffer only grows, so a narrower clip keeps the larger size.
    if (g_RasterStateBlock.blockEnds.size() < entries) g_RasterStateBlock.blockEnds.resize(entries);
}
