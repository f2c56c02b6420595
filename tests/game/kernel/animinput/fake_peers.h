// Recording fakes of the modules that the animation state, the fix-ups, the game tick and the
// input handlers call: each call is recorded as text, each answer is set by the test.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fake {

// Thrown by the fake KelError_Quit, so a test sees the game end.
struct Quit : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Peers {
    std::vector<std::string> calls; // "Function(args)" in call order
    std::vector<std::string> logs;  // KelDebug_Log and KelError_Log lines
    bool active = true;
    bool full_screen = false;
    bool inventory_open = false;
    std::int32_t loop = 3;
    std::int32_t width = 640;
    std::int32_t height = 480;
    std::int32_t game_number = 0;
    // Name tables by section (0 characters, 1 objects).
    std::map<std::string, std::int32_t> names[2];
    // The warp camera: turning by a subtracts a from the angle (radians).
    float heading = 0.0f;
    float pitch = 0.0f;
    std::vector<std::int32_t> recalage; // successive answers of KelWarp_Recalage
};

extern Peers peers;

// Clears the record and the answers, the scenario state and the modules under test.
void Reset();
// Calls whose text begins with the prefix.
std::vector<std::string> CallsStartingWith(const std::string& p_Prefix);
bool Logged(const std::string& p_Fragment);

std::int32_t VarId(const char* p_Name);

} // namespace fake
