// What tests and benchmarks change of the presentation.
#pragma once

#include <cstdint>

namespace platform {

// Rows the main thread's presentation compared with the frame it kept, since the start.
std::uint64_t RowsComparedWithLastFrame();

// Frames go through a renderer even where the video driver shows nothing (SDL's software
// renderer on the dummy driver). Off by default: headless, a frame is only kept.
void RenderWithoutDisplay(bool render);

} // namespace platform
