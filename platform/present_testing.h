// What tests and benchmarks change of the presentation.
#pragma once

namespace platform {

// Frames go through a renderer even where the video driver shows nothing (SDL's software
// renderer on the dummy driver). Off by default: headless, a frame is only kept.
void RenderWithoutDisplay(bool render);

} // namespace platform
