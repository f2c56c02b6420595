// Window device contexts and DIB sections: a bitmap whose pixels the program writes directly.
// A window's device context here draws nowhere; it only stands for the window when a DIB
// section is made for it.
#pragma once

#include "platform/gdi_text.h"
#include "platform/window.h"

#include <cstdint>
#include <memory>

namespace platform {

constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD BI_RGB = 0;

struct BITMAPINFOHEADER {
    DWORD biSize = 0; // 40
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; // negative: rows top-down
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    DWORD bmiColors[1] = {0};
};

// A DIB section: rows of 16-bit (5-5-5), 24- or 32-bit pixels, each row padded to 4 bytes.
class BitmapObject : public GdiObject {
public:
    BitmapObject(std::int32_t p_Width, std::int32_t p_Height, int p_BitsPerPixel);
    ~BitmapObject() override;
    std::int32_t width, height; // height positive
    bool topDown;
    int bitsPerPixel;
    std::int32_t pitch; // bytes
    std::unique_ptr<std::uint8_t[]> bits;
};
using HBITMAP = BitmapObject*;

// The device context of a window's client area (null: the screen's); ReleaseDC returns 1 when
// it was the window's.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// A DIB section of the header's size and depth (16, 24 or 32 bits, BI_RGB), its pixels zeroed
// and returned through p_Bits. Null (and *p_Bits null) for a null DC, a bad header or no
// memory. The section argument must be null: no file mapping backs a bitmap here. Freed by
// DeleteObject.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** p_Bits, void* section,
                         DWORD offset);

} // namespace platform
