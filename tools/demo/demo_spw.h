// The demo's view animations: the animation files of the characters, the object and the
// animated zones, drawn on the faces of their views, and the sound of the guard's first cycle.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

// Each file as (path under Datas with slashes, bytes), for 512-texel faces.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> DemoAnimationFiles();
// The guard's sound ("sfx/GAa1.apc" under Datas): a short double knock.
std::vector<std::int16_t> DemoGuardSound();

} // namespace tools
