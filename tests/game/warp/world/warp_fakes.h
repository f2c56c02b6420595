// Recording fakes of what the warp modules call in the game kernel and in the modules not
// built yet: error and log lines, the tagged memory, scenario variables, the name tables, the
// click flags and the peers' hooks.
#pragma once

#include "framework/cstring.h"
#include "game/warp/wam.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace warp_fakes {

// Thrown by the fake KelError_Quit and KelError_Fatal, which end the game.
struct GameEnded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Recorder {
    std::vector<std::string> errors; // KelError_Log texts
    std::vector<std::string> debug;  // KelDebug_Log texts
    std::vector<std::string> calls;  // peer calls, "Puzzle_ClicZone(5)"
    std::int32_t allocations = 0;    // blocks taken and not freed
    std::size_t lastAllocation = 0;  // size of the last block taken
    bool failAllocation = false;
    std::string dataRoot;            // KelCdPath_GetDataRoot
    std::function<void()> leavePass; // what CtrlScenarOUT runs
    bool chooseSujetOpen = false;
    bool inventaireOpen = false;
};
extern Recorder rec;

// Clears the recorder, the variables and the click flag.
void Reset();
// A scenario variable by name (the fake declares every name it is asked for).
std::int32_t& Var(const char* p_Name);
// The fake name tables: section 0 characters, 1 objects, 4 click zones.
void SetNames(std::int32_t p_Section, const std::vector<std::string>& p_Names);
std::size_t CountErrors(const std::string& p_Fragment);

} // namespace warp_fakes
