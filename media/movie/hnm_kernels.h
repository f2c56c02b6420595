// Internal to the HNM decoder: the block copy tables and the pieces shared by the plain and the
// SSE2 forms of the transform and the colour conversion.
#pragma once

#include "media/movie/hnm_codec.h"

#include <cstdint>

// Each vector family's forms; null when this build has none (whether the processor runs them is
// the chooser's question).
const HnmKernelSet* HnmKernels_Sse2();
const HnmKernelSet* HnmKernels_Avx2();

// The 56 copy routines (group-major) for 2-byte or 4-byte pixels.
const HnmCopyRoutine* HnmCopyTable(int p_BytesPerPixel);
// The 7 plain copies (isometry 0) by whole rows, each row read before it is written.
const HnmCopyRoutine* HnmRowCopyTable(int p_BytesPerPixel);

// Green cap of the 15- and 16-bit packings: the top green value is never produced.
inline uint32_t HnmPack15(int p_R, int p_G, int p_B) {
    uint32_t g = static_cast<uint32_t>(p_G) & 0xF8;
    if (g == 0xF8) g = 0xF0;
    return ((static_cast<uint32_t>(p_R) & 0xF8) << 7) | (g << 2) | ((static_cast<uint32_t>(p_B) & 0xF8) >> 3);
}
inline uint32_t HnmPack16(int p_R, int p_G, int p_B) {
    uint32_t g = static_cast<uint32_t>(p_G) & 0xFC;
    if (g == 0xFC) g = 0xF8;
    return ((static_cast<uint32_t>(p_R) & 0xF8) << 8) | (g << 3) | ((static_cast<uint32_t>(p_B) & 0xF8) >> 3);
}
inline uint32_t HnmPack32(int p_R, int p_G, int p_B) {
    return (static_cast<uint32_t>(p_R) << 16) | (static_cast<uint32_t>(p_G) << 8) |
           static_cast<uint32_t>(p_B);
}
