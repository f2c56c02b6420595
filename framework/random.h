// The program's one random generator, with the runtime's classic range and sequence: the game
// seeds it from the time at start-up, tests seed it to replay a sequence.
#pragma once

#include <cstdint>

constexpr std::int32_t RandomMax = 32767;

void RandomSeed(std::uint32_t p_Seed);
// 0 .. RandomMax.
std::int32_t Random();
