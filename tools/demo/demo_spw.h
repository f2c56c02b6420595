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
// The samples of an animation's sound (its file name under Datas/sfx): the guard's double knock
// for the guard's animations ("GA..."), a single knock for any other.
std::vector<std::int16_t> DemoAnimationSound(const std::string& p_Sound);

} // namespace tools
