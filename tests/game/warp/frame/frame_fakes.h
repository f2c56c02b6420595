// Recording fakes of what the warp frame loop calls in the game kernel and its peers: each call
// is recorded by name (with its arguments where they matter), and the hooks let a test make a
// peer act (a scenario frame that starts a cinematic, turning ticks that end a re-alignment).
#pragma once

#include "framework/bitmap.h"
#include "game/warp/wam.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace frame_fakes {

struct GameEnded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Recorder {
    std::vector<std::string> calls;
    std::vector<std::string> log; // debug and error lines
    std::set<std::string> files;  // data paths that exist
    std::function<void()> rotate; // what KelMouse_RotateWarpView does
    std::function<void()> frame;  // what Interp_GereFrame does
    std::function<void()> gereClic;
    std::int32_t loop = 3;
    std::int32_t spwId = -1; // what GetSPWid answers
    bool inventaireOpen = false;
    bool chooseSujetOpen = false;
};
extern Recorder rec;
// The working surface, 64 x 48 in x8r8g8b8, black after Reset.
extern CMemorySurface Screen;

// Clears the recorder, the variables, the flags, the waits, the animation table and the world.
void Reset();
std::int32_t& Var(const char* p_Name);
// The calls recorded since the last Reset, without those the filter rejects.
std::vector<std::string> Calls(const std::function<bool(const std::string&)>& p_Keep);
bool Logged(const std::string& p_Fragment);

// A small world: one place with views 1, 2 and 3; view 1 has a destination to view 2 with the
// movie "traj0102.hnm"; view 2 has a destination to view 3 without a movie name. The world
// file "b.wam" loaded by KelWam_Load has only view 7.
void BuildWorld();
wam_vue* Vue(std::int32_t p_Id);

} // namespace frame_fakes
