// Recording fakes for the view-animation drawing tests: log lines, animation files by game path,
// sound calls, keyed sound positions, the click peers and the scenario variables by name.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace spwdraw_fakes {

struct GameEnded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Recorder {
    std::vector<std::string> lines;           // debug and error log lines
    std::map<std::string, std::string> files; // game path -> path on disk
    std::vector<std::string> sound;      // "load x", "stop x", "play x", "play3d x a b c", "listener a b"
    std::map<std::string, bool> playing; // what IsSfxPlaying answers
    std::map<std::string, std::array<float, 3>> persoPos; // keyed by the SPW base name
    std::array<float, 3> warpPos{0.0f, 0.0f, 0.0f};
    std::vector<std::string> calls;                // the click peers
    std::map<std::int32_t, std::int32_t> subjects; // character id -> subject count
};
extern Recorder rec;

void Reset();
std::size_t CountLines(const std::string& p_Fragment);
std::size_t CountSound(const std::string& p_Prefix);

} // namespace spwdraw_fakes
