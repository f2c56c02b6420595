#include "framework/random.h"

#include <atomic>

namespace {

// The classic linear congruential generator; seed 1 before any seeding, as the runtime's is.
std::atomic<std::uint32_t> RandomState{1};

} // namespace

void RandomSeed(std::uint32_t p_Seed) {
    RandomState.store(p_Seed, std::memory_order_relaxed);
}

std::int32_t Random() {
    std::uint32_t state = RandomState.load(std::memory_order_relaxed);
    state = state * 214013u + 2531011u;
    RandomState.store(state, std::memory_order_relaxed);
    return static_cast<std::int32_t>((state >> 16) & 0x7FFFu);
}
