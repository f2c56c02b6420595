// The software blitter: copies the top-left common area of two bitmaps, byte for byte when
// their formats are identical, converting between RGB formats of 8, 16, 24 and 32 bits,
// through an 8-bit palette, or between depth buffers.
#pragma once

#include <cstdint>

#include "framework/bitmap.h"

// BlitKeyed without a colour key.
void Blit(CBitmap& p_Destination, CBitmap& p_Source);
// Locks each bitmap that nobody holds (destination for writing, source for reading), converts,
// then unlocks the destination first. With a key, source pixels equal to it become 0 and the
// others opaque (for sources without alpha).
void BlitKeyed(CBitmap& p_Destination, CBitmap& p_Source, bool p_Keyed, std::uint32_t p_Key);
// The conversion on two locked bitmaps. p_Palette (may be null) serves 8-bit paletted sources;
// palette indices beyond its entries give 0. Pairs that are not handled leave the destination.
void BlitConvert(CBitmap& p_Destination, const CBitmap& p_Source, const CBitmap* p_Palette, bool p_Keyed,
                 std::uint32_t p_Key);
// Depth buffers: 32-bit float source values to integer depths or to a 16-bit floating form.
void BlitDepth(CBitmap& p_Destination, const CBitmap& p_Source);
// The processor family of the 16-to-32 and 32-to-16 conversions used from now on
// (process-wide): Auto takes the best one the processor has, a family it lacks gives the plain
// loops. Every family gives the same pixels; tests force each in turn.
enum class BlitFamily { Auto, Plain, Avx2 };
void Blit_SetFamily(BlitFamily p_Family);
// "plain" or "avx2": the family the conversions use now.
const char* Blit_FamilyName();

// Right by p_Shift when positive, left by -p_Shift when negative; shifts of 32 or more give 0.
std::uint32_t ShiftChannel(std::uint32_t p_Value, int p_Shift);
