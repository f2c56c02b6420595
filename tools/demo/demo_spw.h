// The demo's view animations: the animation files of the characters, the object and the
// animated zones, drawn on the faces of their views, and the sounds of their cycles.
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
// A single knock of the guard's pitch: the sound of a view animation that has no sound of its own.
std::vector<std::int16_t> DemoKnockSound();
// The sounds the timed animations of the demo's own worlds (demo.wam, demo2.wam) play as each
// cycle starts, as (file name under Datas/sfx, samples): the guard's knocks for his cycles, a
// knock for the lamp, the door's glow and the merchant.
std::vector<std::pair<std::string, std::vector<std::int16_t>>> DemoAnimationSounds();

} // namespace tools
