// Bytes that are no file of any kind, the same at every run: damaged copies of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

// p_Size bytes from a linear congruential generator started at p_Seed.
std::string NoiseBytes(std::size_t p_Size, std::uint32_t p_Seed);

} // namespace testing_support
