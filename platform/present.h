// Presentation of finished frames in the program's window. A frame's bytes are kept as they
// are, in its own pixel format; with a display they go to a streaming texture of that format,
// which the window's renderer scales to the window keeping the picture's shape and shows at the
// display's refresh. A frame
// presented from another thread is copied into a pending slot and shown by the main thread's
// event pump. A capture of the last frame shown is converted only when asked for.
#pragma once

#include "platform/window.h"

#include <cstdint>
#include <vector>

namespace platform {

// A plain view of pixels: bytes per pixel 1, 2, 3 or 4; channel masks give the layout of 2 to 4
// bytes, the palette (256 colours 0x00RRGGBB) the colours of 1.
struct FrameView {
    const void* pixels = nullptr;
    int width = 0, height = 0;
    int pitchBytes = 0;
    int bitsPerPixel = 0;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    const std::uint32_t* palette = nullptr;
    // Optional: the frame's number, and when basis is not 0, the frame numbered basis that this
    // one equals but in rows changedTop to changedBottom - 1. Presentation then compares only
    // those rows when it kept that frame.
    std::uint64_t token = 0, basis = 0;
    int changedTop = 0, changedBottom = 0;
};

// The rectangle a picture takes in an output: the largest of the picture's shape that the output
// holds, centred (black bars fill the rest); the whole output when the shapes agree.
Rect FitPicture(int p_OutputWidth, int p_OutputHeight, int p_PictureWidth, int p_PictureHeight);
// A point of the window's client area as a pixel of the picture shown in it (clamped to the
// picture); unchanged before the first frame was shown.
Point WindowToPicture(HWND hwnd, Point p_Window);

// Keeps the frame and shows it in the window, in the rectangle FitPicture gives it; a frame
// equal to the last one is not sent to the window again. On the main thread it paces the frames
// (not under a replaced or fixed clock): at the display's refresh (60 a second when it does not
// say) while input comes; without input for a quarter of a second, 25 a second while the picture
// changes and 15 while it stands still, waiting for input meanwhile. From another thread the
// frame is only copied into the pending slot. False when the view's format cannot be shown.
bool PresentFrame(HWND hwnd, const FrameView& frame);

// Shows the last frame again (main thread; the event pump calls it when the desktop lost what
// the window showed).
void RepaintLastFrame();

// Shows a pending frame, if any (main thread; the event pump calls it).
void PresentPendingFrame();

// The last frame shown, as 0x00RRGGBB pixels; width and height 0 before the first.
struct CapturedFrame {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint64_t serial = 0; // counts frames shown
};
CapturedFrame LastPresentedFrame();

// Whether a frame was shown since the last call (the main loop's pacing asks once a pass).
bool TakeFramePresented();

// The window's renderer and texture go (main thread; before the window is destroyed).
void ReleaseWindowRenderer(HWND hwnd);

} // namespace platform
