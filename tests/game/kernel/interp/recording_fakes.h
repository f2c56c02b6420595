// Recording fakes of the modules the interpreter calls: each call is written to a list as
// "Function(arguments)", and the answers the interpreter reads can be set by the test.
#pragma once

#include "game/warp/wam.h"

#include <cstdint>
#include <string>
#include <vector>

namespace interp_fakes {

struct Answers {
    bool hnmStarts = true;
    std::int32_t gameNumber = 0;
    bool isMusic = false;
    float heading = 0.0f;
    float pitch = 0.0f;
    std::int32_t recalage = 0;
    std::int32_t worldIndex = -1;
    bool animSuspends = false;
};

extern std::vector<std::string> Calls;
extern Answers Answer;

// Clears the calls and the answers, the click flags, the quit and new-game flags, the world
// file (one place with views 1, 2, 12, 25, 123 and 200), the view-animation table.
void Reset();
// The view of the fake world file with that id (null when none).
wam_vue* Vue(std::int32_t p_Id);
// The calls whose text starts with the prefix.
std::vector<std::string> CallsOf(const std::string& p_Prefix);

} // namespace interp_fakes
