// Presentation of finished frames in the program's window. A frame presented from another
// thread is copied into a pending slot and shown by the main thread's event pump; a test can
// read back the last frame shown.
#pragma once

#include "platform/window.h"

#include <cstdint>
#include <vector>

namespace platform {

// A plain view of pixels: bytes per pixel 2, 3 or 4; channel masks give the layout.
struct FrameView {
    const void* pixels = nullptr;
    int width = 0, height = 0;
    int pitchBytes = 0;
    int bitsPerPixel = 0;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
};

// Converts and shows the frame in the window (scaled to the window's size). From a thread
// other than the main one the frame is only copied into the pending slot. False when the
// view's format cannot be shown.
bool PresentFrame(HWND hwnd, const FrameView& frame);

// Shows a pending frame, if any (main thread; the event pump calls it).
void PresentPendingFrame();

// The last frame shown, as 0x00RRGGBB pixels; width and height 0 before the first.
struct CapturedFrame {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint64_t serial = 0; // counts frames shown
};
CapturedFrame LastPresentedFrame();

} // namespace platform
