// Software 2D drawing on any CBitmap of 8, 16, 24 or 32 bits per pixel: rectangle fills,
// clears, clipped lines and outlines, and text in the built-in 8x16 font. Colours are
// 0xAARRGGBB values turned into the bitmap's pixel value once per call with MakePixel.
#pragma once

#include <array>
#include <cstdint>

#include "framework/bitmap.h"
#include "framework/pixelrect.h"

// 256 glyphs of 16 rows; bit 7 of a row byte is the leftmost of its 8 pixels.
struct CBuiltinFont {
    static constexpr int Advance = 10;
    static constexpr int Height = 16;
    std::array<std::uint8_t, 256 * 16> m_Glyphs;
};
extern const CBuiltinFont BuiltinFont;

// Fills the rectangle, clamped to the bitmap. Locks the bitmap for writing unless it is held.
// Paletted formats of more than 16 bits and sizes other than 8/16/24/32 bits are left alone.
void FillRectangle(CBitmap& p_Bitmap, const CPixelRect& p_Rect, std::uint32_t p_Colour);
// The whole bitmap; a zero colour over contiguous rows is a single memory fill.
void Clear(CBitmap& p_Bitmap, std::uint32_t p_Colour);

// Clips the segment to the rectangle in one pass, moving the end points onto it; false when
// nothing is left to draw.
bool ClipLine(const CPixelRect& p_Clip, std::int32_t& p_X0, std::int32_t& p_Y0, std::int32_t& p_X1,
              std::int32_t& p_Y1);

// The line drawing and text operations do not lock: the caller holds the bitmap locked. Their
// clip rectangle is also confined to the bitmap.
void DrawLine(CBitmap& p_Bitmap, CPixelPoint p_From, CPixelPoint p_To, const CPixelRect& p_Clip,
              std::uint32_t p_Colour);
void DrawLine(CBitmap& p_Bitmap, CPixelPoint p_From, CPixelPoint p_To, std::uint32_t p_Colour);
void DrawFrame(CBitmap& p_Bitmap, const CPixelRect& p_Rect, const CPixelRect& p_Clip, std::uint32_t p_Colour);
void DrawFrame(CBitmap& p_Bitmap, const CPixelRect& p_Rect, std::uint32_t p_Colour);
// One colour, no background; every byte of the text is a glyph (no line breaks).
void DrawString(CBitmap& p_Bitmap, CPixelPoint p_Pen, const char* p_Text, const CPixelRect& p_Clip,
                std::uint32_t p_Colour);
void DrawString(CBitmap& p_Bitmap, CPixelPoint p_Pen, const char* p_Text, std::uint32_t p_Colour);
