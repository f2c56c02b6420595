// Internal to the blitter: the channel rule as plain numbers, and the per-row conversion forms
// of the processor families. Every family gives the plain loop's pixels bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

// The four channels (red, green, blue, alpha) of one conversion: each is
// ((pixel AND source mask) >> right << left) AND destination mask; the results are ORed with
// the opaque bits. Shift counts are below 32.
struct BlitChannels {
    std::uint32_t sourceMask[4];
    std::uint32_t destinationMask[4];
    std::uint32_t right[4];
    std::uint32_t left[4];
    std::uint32_t opaque;
};

// Converts the leading pixels of one row and returns how many it did (a multiple of its
// width); the plain loop does the rest. With p_Keyed, a source pixel equal to p_Key becomes 0.
using BlitRowRoutine = std::size_t (*)(const std::uint8_t* p_Source, std::uint8_t* p_Destination,
                                       std::size_t p_Width, const BlitChannels& p_Channels, bool p_Keyed,
                                       std::uint32_t p_Key);

struct BlitKernelSet {
    const char* name;
    BlitRowRoutine from16To32; // null: the plain loop does the whole row
    BlitRowRoutine from32To16;
};

// Null when this build has no AVX2 form; whether the processor runs it is the chooser's question.
const BlitKernelSet* Blit_Avx2Kernels();
