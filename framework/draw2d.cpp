// Rectangle fills, clears, line clipping and Bresenham lines, outlines and built-in-font text.
#include "framework/draw2d.h"

#include <algorithm>
#include <cstring>

#include "framework/fpconvert.h"

namespace {

// Bytes per pixel of a bitmap the drawing supports, else 0.
std::uint32_t DrawableBytes(const CPixelFormat& p_Format) {
    const std::uint32_t bits = p_Format.m_BitsPerPixel;
    // Paletted bitmaps are drawable only at 8 or 16 bits and direct colour at 8, 16, 24 or 32; 12
    // bits gives 0, for example, which makes the target unusable.
    if (p_Format.m_Flags & PixelFlag::Paletted) return (bits == 8 || bits == 16) ? bits / 8 : 0;
    return (bits == 8 || bits == 16 || bits == 24 || bits == 32) ? bits / 8 : 0;
}

// Little-endian store of the low p_Bytes bytes of the pixel value.
void StorePixel(std::uint8_t* p_Address, std::uint32_t p_Value, std::uint32_t p_Bytes) {
    for (std::uint32_t i = 0; i < p_Bytes; ++i)
        p_Address[i] = static_cast<std::uint8_t>(p_Value >> (8 * i));
}

// A locked bitmap's pixel writer: pixel value, row step in bytes, and the bitmap's extent.
struct PixelTarget {
    // m_RowBytes is m_Pitch times the bytes per pixel, so the pitch is counted in pixels. Bounds
    // clamp the size to INT32_MAX before subtracting one, so a width of 0 gives right = -1.
    PixelTarget(CBitmap& p_Bitmap, std::uint32_t p_Colour)
        : m_Bytes(DrawableBytes(p_Bitmap.m_PixelFormat)),
          m_Value(MakePixel(p_Bitmap.m_PixelFormat, p_Colour)), m_Pixels(p_Bitmap.m_Pixels),
          m_RowBytes(static_cast<std::int64_t>(p_Bitmap.m_Pitch) * p_Bitmap.BytesPerPixel()),
          m_Bounds(0, 0, static_cast<std::int32_t>(std::min<std::uint32_t>(p_Bitmap.m_Width, INT32_MAX)) - 1,
                   static_cast<std::int32_t>(std::min<std::uint32_t>(p_Bitmap.m_Height, INT32_MAX)) - 1) {}

    // False for an unsupported depth, a bitmap without pixel memory, or an empty bitmap, so every
    // drawing call silently draws nothing in those cases.
    bool Usable() const {
        return m_Bytes != 0 && m_Pixels != nullptr && m_Bounds.right >= 0 && m_Bounds.bottom >= 0;
    }
    // The row offset is 64-bit so that y times the row bytes cannot overflow. Coordinates are not
    // checked here; callers must confine them to m_Bounds first.
    std::uint8_t* Address(std::int32_t p_X, std::int32_t p_Y) const {
        return m_Pixels + p_Y * m_RowBytes + static_cast<std::int64_t>(p_X) * m_Bytes;
    }
    void Put(std::int32_t p_X, std::int32_t p_Y) const { StorePixel(Address(p_X, p_Y), m_Value, m_Bytes); }
    // The caller's clip rectangle, confined to the bitmap.
    CPixelRect Confine(const CPixelRect& p_Clip) const {
        // The result is empty (right < left or bottom < top) when the clip misses the bitmap, and
        // callers test for that.
        return CPixelRect(std::max(p_Clip.left, 0), std::max(p_Clip.top, 0),
                          std::min(p_Clip.right, m_Bounds.right), std::min(p_Clip.bottom, m_Bounds.bottom));
    }

    std::uint32_t m_Bytes;
    std::uint32_t m_Value;
    std::uint8_t* m_Pixels;
    std::int64_t m_RowBytes;
    CPixelRect m_Bounds;
};

CPixelRect WholeBitmap(const CBitmap& p_Bitmap) {
    return CPixelRect(0, 0, static_cast<std::int32_t>(p_Bitmap.m_Width) - 1,
                      static_cast<std::int32_t>(p_Bitmap.m_Height) - 1);
}

// Bits: 1 right, 2 left, 4 above, 8 below. Two points that share a bit lie on the same outer side.
int Outcode(const CPixelRect& p_Clip, std::int32_t p_X, std::int32_t p_Y) {
    int code = 0;
    if (p_X > p_Clip.right) code |= 1;
    if (p_X < p_Clip.left) code |= 2;
    if (p_Y < p_Clip.top) code |= 4;
    if (p_Y > p_Clip.bottom) code |= 8;
    return code;
}

bool Inside(const CPixelRect& p_Clip, std::int32_t p_X, std::int32_t p_Y) {
    return Outcode(p_Clip, p_X, p_Y) == 0;
}

// Half up by adding 0.5, then toward zero.
std::int32_t RoundCrossing(double p_Value) {
    // 3.4 becomes 3.9 and then 3, 2.5 becomes 3, and -2.5 becomes -2.
    return TruncateToInt32(p_Value + 0.5);
}

// Moves (p_X, p_Y) onto the edge it lies beyond, along the segment from the fixed point.
// The horizontal-edge crossing wins when both qualify; false when neither does.
bool ClipEnd(const CPixelRect& p_Clip, std::int32_t p_FixedX, std::int32_t p_FixedY, std::int32_t& p_X,
             std::int32_t& p_Y) {
    // Example: fixed (0,0), end (10,5), clip 0..7 on both axes. The end is beyond the right edge,
    // so y = 7*5/10 = 3.5 rounds to 4, which is in range, and the end moves to (7,4).
    const double fx = p_FixedX, fy = p_FixedY;
    const double dx = static_cast<double>(p_X) - fx, dy = static_cast<double>(p_Y) - fy;
    bool moved = false;
    std::int32_t newX = p_X, newY = p_Y;
    if (dx != 0 && (p_X > p_Clip.right || p_X < p_Clip.left)) {
        const std::int32_t edge = p_X > p_Clip.right ? p_Clip.right : p_Clip.left;
        const std::int32_t y = RoundCrossing(fy + (edge - fx) * dy / dx);
        if (y >= p_Clip.top && y <= p_Clip.bottom) {
            newX = edge;
            newY = y;
            moved = true;
        }
    }
    // This uses the original end, not the one the vertical-edge test may have moved.
    if (dy != 0 && (p_Y > p_Clip.bottom || p_Y < p_Clip.top)) {
        const std::int32_t edge = p_Y > p_Clip.bottom ? p_Clip.bottom : p_Clip.top;
        const std::int32_t x = RoundCrossing(fx + (edge - fy) * dx / dy);
        if (x >= p_Clip.left && x <= p_Clip.right) {
            newX = x;
            newY = edge;
            moved = true;
        }
    }
    p_X = newX;
    p_Y = newY;
    return moved;
}

// Bresenham over two points inside the bitmap; ties step the minor coordinate.
void Bresenham(const PixelTarget& p_Target, std::int32_t p_X0, std::int32_t p_Y0, std::int32_t p_X1,
               std::int32_t p_Y1) {
    // Both cases loop along the longer axis after swapping the ends so that it increases; equal
    // lengths take the x-major branch. Example (0,0)-(1,3): the error starts at 2-3 = -1, and the
    // line plots (0,0),(0,1),(1,2),(1,3). Both ends are drawn, so there are major length + 1
    // pixels.
    const std::int64_t adx = std::abs(static_cast<std::int64_t>(p_X1) - p_X0);
    const std::int64_t ady = std::abs(static_cast<std::int64_t>(p_Y1) - p_Y0);
    if (adx < ady) {
        if (p_Y1 < p_Y0) {
            std::swap(p_X0, p_X1);
            std::swap(p_Y0, p_Y1);
        }
        const std::int64_t ax = adx * 2, dyl = static_cast<std::int64_t>(p_Y1) - p_Y0;
        const std::int32_t step = p_X0 < p_X1 ? 1 : -1;
        std::int64_t error = ax - dyl;
        std::int32_t x = p_X0;
        p_Target.Put(x, p_Y0);
        for (std::int32_t y = p_Y0 + 1; y <= p_Y1; ++y) {
            if (error < 0) {
                error += ax;
            } else {
                error += ax - 2 * dyl;
                x += step;
            }
            p_Target.Put(x, y);
        }
    } else {
        if (p_X1 < p_X0) {
            std::swap(p_X0, p_X1);
            std::swap(p_Y0, p_Y1);
        }
        const std::int64_t ay = ady * 2, dxl = static_cast<std::int64_t>(p_X1) - p_X0;
        const std::int32_t step = p_Y0 < p_Y1 ? 1 : -1;
        std::int64_t error = ay - dxl;
        std::int32_t y = p_Y0;
        p_Target.Put(p_X0, y);
        for (std::int32_t x = p_X0 + 1; x <= p_X1; ++x) {
            if (error < 0) {
                error += ay;
            } else {
                error += ay - 2 * dxl;
                y += step;
            }
            p_Target.Put(x, y);
        }
    }
}

} // namespace

void FillRectangle(CBitmap& p_Bitmap, const CPixelRect& p_Rect, std::uint32_t p_Colour) {
    // The lock is held to the end; the target is built after it because it copies m_Pixels on
    // construction.
    CSoftwareLock lock(p_Bitmap, CBitmap::WriteLock);
    const PixelTarget target(p_Bitmap, p_Colour);
    if (!target.Usable()) return;
    // Rectangles that stick out of the bitmap are cut to it.
    const CPixelRect rect = target.Confine(p_Rect);
    if (rect.bottom < rect.top || rect.right < rect.left) return;

    // The first row is filled by doubling its first pixel, the other rows are copies of it.
    const std::size_t rowBytes = static_cast<std::size_t>(rect.right - rect.left + 1) * target.m_Bytes;
    std::uint8_t* first = target.Address(rect.left, rect.top);
    StorePixel(first, target.m_Value, target.m_Bytes);
    // Each pass copies the filled prefix onto the bytes after it, so the filled length doubles.
    // With 3-byte pixels and a 30-byte row, the copies are 3, 6, 12 and then 6 bytes; source and
    // destination never overlap.
    for (std::size_t done = target.m_Bytes; done < rowBytes; done *= 2) {
        std::memcpy(first + done, first, std::min(done, rowBytes - done));
    }
    for (std::int32_t y = rect.top + 1; y <= rect.bottom; ++y) {
        std::memcpy(target.Address(rect.left, y), first, rowBytes);
    }
}

void Clear(CBitmap& p_Bitmap, std::uint32_t p_Colour) {
    CSoftwareLock lock(p_Bitmap, CBitmap::WriteLock);
    // Zero is written with a single memset only when the rows lie back to back (pitch equals
    // width); any other case fills row by row.
    if (p_Colour == 0 && p_Bitmap.m_Pitch == static_cast<std::int64_t>(p_Bitmap.m_Width) &&
        p_Bitmap.m_Pixels != nullptr) {
        std::memset(p_Bitmap.m_Pixels, 0,
                    static_cast<std::size_t>(p_Bitmap.m_Width) * p_Bitmap.m_Height *
                        p_Bitmap.BytesPerPixel());
        return;
    }
    FillRectangle(p_Bitmap, WholeBitmap(p_Bitmap), p_Colour);
}

// Returns true with both ends moved inside the clip, or false when no part of the segment is
// visible.
bool ClipLine(const CPixelRect& p_Clip, std::int32_t& p_X0, std::int32_t& p_Y0, std::int32_t& p_X1,
              std::int32_t& p_Y1) {
    const int code0 = Outcode(p_Clip, p_X0, p_Y0);
    const int code1 = Outcode(p_Clip, p_X1, p_Y1);
    if (code0 == 0 && code1 == 0) return true;
    if (code0 & code1) return false;
    // The far end is clipped first, along the segment from the start. If it crosses no edge, the
    // segment misses the rectangle.
    if (code1 != 0) {
        if (!ClipEnd(p_Clip, p_X0, p_Y0, p_X1, p_Y1)) return false;
        if (code0 == 0) return true;
    }
    // The start is then clipped toward the already clipped end.
    ClipEnd(p_Clip, p_X1, p_Y1, p_X0, p_Y0);
    // A ClipEnd that fails leaves its point outside, and this check then rejects the line.
    return Inside(p_Clip, p_X0, p_Y0) && Inside(p_Clip, p_X1, p_Y1);
}

void DrawLine(CBitmap& p_Bitmap, CPixelPoint p_From, CPixelPoint p_To, const CPixelRect& p_Clip,
              std::uint32_t p_Colour) {
    // No lock is taken here; with no pixel memory Usable fails and nothing is drawn.
    const PixelTarget target(p_Bitmap, p_Colour);
    if (!target.Usable()) return;
    std::int32_t x0 = p_From.x, y0 = p_From.y, x1 = p_To.x, y1 = p_To.y;
    // Confining first keeps every pixel Bresenham writes inside the bitmap.
    if (!ClipLine(target.Confine(p_Clip), x0, y0, x1, y1)) return;
    Bresenham(target, x0, y0, x1, y1);
}

void DrawLine(CBitmap& p_Bitmap, CPixelPoint p_From, CPixelPoint p_To, std::uint32_t p_Colour) {
    DrawLine(p_Bitmap, p_From, p_To, WholeBitmap(p_Bitmap), p_Colour);
}

void DrawFrame(CBitmap& p_Bitmap, const CPixelRect& p_Rect, const CPixelRect& p_Clip,
               std::uint32_t p_Colour) {
    const CPixelPoint bottomLeft{p_Rect.left, p_Rect.bottom}, bottomRight{p_Rect.right, p_Rect.bottom};
    const CPixelPoint topRight{p_Rect.right, p_Rect.top}, topLeft{p_Rect.left, p_Rect.top};
    // The four sides share corners, so each corner pixel is written twice with the same value.
    DrawLine(p_Bitmap, bottomLeft, bottomRight, p_Clip, p_Colour);
    DrawLine(p_Bitmap, bottomRight, topRight, p_Clip, p_Colour);
    DrawLine(p_Bitmap, topRight, topLeft, p_Clip, p_Colour);
    DrawLine(p_Bitmap, topLeft, bottomLeft, p_Clip, p_Colour);
}

void DrawFrame(CBitmap& p_Bitmap, const CPixelRect& p_Rect, std::uint32_t p_Colour) {
    DrawFrame(p_Bitmap, p_Rect, WholeBitmap(p_Bitmap), p_Colour);
}

void DrawString(CBitmap& p_Bitmap, CPixelPoint p_Pen, const char* p_Text, const CPixelRect& p_Clip,
                std::uint32_t p_Colour) {
    const PixelTarget target(p_Bitmap, p_Colour);
    if (!target.Usable() || p_Text == nullptr) return;
    const CPixelRect clip = target.Confine(p_Clip);
    std::int64_t x = p_Pen.x;
    const std::int64_t y = p_Pen.y;
    // Every byte advances the pen by the same amount; control characters such as a newline are
    // drawn as their glyphs.
    for (const char* c = p_Text; *c != '\0'; ++c, x += CBuiltinFont::Advance) {
        // Each glyph takes 16 bytes. The unsigned cast makes bytes above 127 index the upper
        // glyphs instead of going negative.
        const std::uint8_t* glyph = &BuiltinFont.m_Glyphs[static_cast<std::uint8_t>(*c) * 16u];
        for (int row = 0; row < CBuiltinFont::Height; ++row) {
            const std::int64_t py = y + row;
            // Rows and columns are clipped per pixel in 64-bit arithmetic, so a pen far outside
            // the bitmap cannot overflow.
            if (py < clip.top || py > clip.bottom) continue;
            // Bit k lands at column x + 10 - k: bit 7 at x + 3, bit 0 at x + 10.
            for (int k = 0; k < 8; ++k) {
                const std::int64_t px = x + 10 - k;
                if ((glyph[row] >> k & 1) && px >= clip.left && px <= clip.right) {
                    target.Put(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py));
                }
            }
        }
    }
}

void DrawString(CBitmap& p_Bitmap, CPixelPoint p_Pen, const char* p_Text, std::uint32_t p_Colour) {
    DrawString(p_Bitmap, p_Pen, p_Text, WholeBitmap(p_Bitmap), p_Colour);
}
