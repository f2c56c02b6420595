// Rows of 16-bit pixels (5-6-5 or 5-5-5) widened to 0x00RRGGBB, each channel's top bits repeated
// into its low ones: the hot step of showing and capturing a 16-bit frame.
#pragma once

#include <cstdint>

namespace platform {

void WidenRgb565Row(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count);
void WidenRgb555Row(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count);

} // namespace platform
