// What tests and benchmarks change of the presentation.
#pragma once

#include <cstdint>

namespace platform {

// Rows the main thread's presentation compared with the frame it kept, since the start.
std::uint64_t RowsComparedWithLastFrame();

// What the main thread's presentation sent to windows since the start, in rows: the frame's rows
// converted to the window's colours, the window's rows written (scaled or not) and the window's
// rows handed to the desktop to show.
struct PresentedRows {
    std::uint64_t converted = 0, written = 0, updated = 0;
};
PresentedRows RowsPresented();

// Frames go through a renderer even where the video driver shows nothing (SDL's software
// renderer on the dummy driver). Off by default: headless, a frame is only kept.
void RenderWithoutDisplay(bool render);

} // namespace platform
