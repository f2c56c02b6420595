// The DirectX version probe, run once before the program's entry point.
#pragma once

#include <cstdint>

// 0 (no usable DirectX) or the version found, major in the high byte and minor in the low byte
// (0x100 .. 0x700). Set by the static initialisation; tests may set it to reach the refusals.
extern std::uint32_t DXVersion;

// Asks the display layer for successively newer interfaces and stops at the first it lacks,
// releasing what it obtained. Never throws.
void DXProbeVersion(std::uint32_t* p_Version, std::uint32_t* p_Platform);
