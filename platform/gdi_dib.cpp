/*
 * Creates DIB sections, the bitmaps whose zeroed pixel rows the caller writes through a returned
 * pointer, and window device contexts that only size a surface. Two counters serve the testing
 * calls: g_Failures counts creations still to refuse, and g_Live is raised and lowered by each
 * BitmapObject's constructor and destructor. CreateDIBSection checks the DC and header, takes one
 * pending failure, and then builds the object and its pixels.
 */
#include "platform/gdi_dib.h"
#include "platform/gdi_dib_testing.h"

#include <atomic>
#include <climits>
#include <new>

namespace platform {
namespace {

// How many further CreateDIBSection calls to refuse, set by FailDibSections.
std::atomic<int> g_Failures{0};
std::atomic<int> g_Live{0};

} // namespace

// The pitch rounds each row up to whole 32-bit words, so a 3-pixel 24-bit row takes 12 bytes. A
// negative height means the rows run top-down. CreateDIBSection refuses INT32_MIN, so the negation
// here cannot overflow.
BitmapObject::BitmapObject(std::int32_t p_Width, std::int32_t p_Height, int p_BitsPerPixel)
    : width(p_Width), height(p_Height < 0 ? -p_Height : p_Height), topDown(p_Height < 0),
      bitsPerPixel(p_BitsPerPixel), pitch(((p_Width * p_BitsPerPixel + 31) / 32) * 4) {
    ++g_Live;
}

BitmapObject::~BitmapObject() {
    --g_Live;
}

HDC GetDC(HWND window) {
    // The device context gets the client area's width and height, or the default surface for a
    // null window.
    if (window != nullptr && !IsWindow(window)) return nullptr;
    SurfacePixels none;
    if (window != nullptr) {
        const Rect client = GetClientRect(window);
        none.width = client.right;
        none.height = client.bottom;
    }
    return CreateSurfaceDC(none);
}

int ReleaseDC(HWND, HDC dc) {
    // The result is 1 only when a DC was given and DeleteDC destroyed it.
    return dc != nullptr && DeleteDC(dc) ? 1 : 0;
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** p_Bits, void* section, DWORD) {
    if (p_Bits != nullptr) *p_Bits = nullptr;
    if (dc == nullptr || info == nullptr || p_Bits == nullptr || section != nullptr ||
        usage != DIB_RGB_COLORS)
        return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int bits = header.biBitCount;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == INT32_MIN || header.biPlanes != 1 || header.biCompression != BI_RGB ||
        (bits != 16 && bits != 24 && bits != 32) || header.biWidth > 32768 || header.biHeight > 32768 ||
        header.biHeight < -32768)
        return nullptr;
    // Each refused call takes one from the count, and compare_exchange_weak retries when another
    // thread changed it first. Once the count reaches 0 the loop ends and creation goes ahead.
    for (int expected = g_Failures.load(); expected > 0;)
        if (g_Failures.compare_exchange_weak(expected, expected - 1)) return nullptr;
    auto bitmap =
        std::unique_ptr<BitmapObject>(new (std::nothrow) BitmapObject(header.biWidth, header.biHeight, bits));
    if (!bitmap) return nullptr;
    // At 32 bits and 32768 pixels wide the pitch is 131072. Multiplied by a height of 32768 that
    // is 2^32, which is why the product is taken in size_t and not int.
    const std::size_t bytes =
        static_cast<std::size_t>(bitmap->pitch) * static_cast<std::size_t>(bitmap->height);
    // The empty parentheses value-initialise the array, which zeroes the pixels. If this
    // allocation fails, the unique_ptr frees the object on return.
    bitmap->bits.reset(new (std::nothrow) std::uint8_t[bytes]());
    if (!bitmap->bits) return nullptr;
    *p_Bits = bitmap->bits.get();
    return bitmap.release();
}

void FailDibSections(int p_Times) {
    g_Failures = p_Times;
}

int LiveDibSections() {
    return g_Live.load();
}

} // namespace platform
