// Reproducible noise bytes.
#include "tests/support/noise.h"

namespace testing_support {

std::string NoiseBytes(std::size_t p_Size, std::uint32_t p_Seed) {
    std::string bytes(p_Size, '\0');
    for (char& byte : bytes) {
        p_Seed = p_Seed * 1103515245u + 12345u;
        // The top byte is taken because the low bits of a power-of-two congruential generator
        // repeat with short periods.
        byte = static_cast<char>(p_Seed >> 24);
    }
    return bytes;
}

} // namespace testing_support
