// Rows of 16-bit pixels (5-6-5 or 5-5-5) widened to 0x00RRGGBB, each channel's top bits repeated
// into its low ones: the hot step of showing and capturing a 16-bit frame.
#pragma once

#include <cstdint>

namespace platform {

// The form the processor runs best, chosen once: AVX2, else SSE2, else the plain loop (capped
// by KELMORA_CPU's level).
void WidenRgb565Row(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count);
void WidenRgb555Row(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count);
// The chosen form's name: "avx2", "sse2" or "plain".
const char* WidenRowFormName();
// Each form, for the tests that hold them against each other. The AVX2 forms only where
// HasWidenAvx2() says the processor has it (and the level is not capped below it).
void WidenRgb565RowPlain(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count);
void WidenRgb555RowPlain(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count);
void WidenRgb565RowSse2(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count);
void WidenRgb555RowSse2(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count);
void WidenRgb565RowAvx2(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count);
void WidenRgb555RowAvx2(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count);
bool HasWidenAvx2();

} // namespace platform
