// Rows of 16-bit pixels (5-6-5 or 5-5-5) widened to 0x00RRGGBB, each channel's top bits repeated
// into its low ones: the hot step of showing and capturing a 16-bit frame. And a row's pixels
// picked by column, the hot step of scaling a frame to the screen.
#pragma once

#include <cstdint>

namespace platform {

// The form the processor runs best, chosen once: AVX2, else SSE2, else the plain loop (capped
// by KELMORA_CPU's level).
void WidenRgb565Row(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count);
void WidenRgb555Row(const std::uint16_t* p_Source, std::uint32_t* p_Target, int p_Count);
// p_Target[i] = p_Source[p_Columns[i]] for i below p_Count (each column at least 0).
void PickColumns(const std::uint32_t* p_Source, const int* p_Columns, std::uint32_t* p_Target, int p_Count);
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
// SSE2 has no form of its own for this one: its form is the plain loop.
void PickColumnsPlain(const std::uint32_t* p_Source, const int* p_Columns, std::uint32_t* p_Target,
                      int p_Count);
void PickColumnsAvx2(const std::uint32_t* p_Source, const int* p_Columns, std::uint32_t* p_Target,
                     int p_Count);
bool HasWidenAvx2();

} // namespace platform
