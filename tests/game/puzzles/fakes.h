// Recording fakes of what the puzzle modules call: the puzzle units and overlays, the scenario
// state and commands, the mouse, the main-loop mode, the display and the sprite banks.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace puzzle_fakes {

struct Recorder {
    std::vector<std::string> calls; // "PuzzleLoups_Continue(7)", "RunOneCommand((PlaySound=111))"
    std::vector<std::string> log;   // KelError_Log and KelDebug_Log lines
    std::string wam;                // what KelWam_GetWamName answers
    std::int32_t loop = 3;
    std::int32_t windowWidth = 800;
    std::int32_t screenDepth = 16;
    std::set<std::string> missingBanks; // sprite files that do not open
    std::set<std::string> openBanks;
    bool locked = false;
    // Solved states of the two units with one; a unit may solve itself in its Continue.
    bool tiroirsSolved = false;
    bool couloirSolved = false;
    bool solvesOnContinue = false;
};
extern Recorder rec;

// Empties the recorder, the variables and flags, the view-animation table and the dispatcher's
// record.
void Reset();
// The fake's variable ids, and its name tables (names of both sections resolve; an unknown
// name is recorded as a fatal error and gives 0).
std::int32_t& Var(const char* p_Name);
std::int32_t ObjetId(const char* p_Name);
std::int32_t PersoId(const char* p_Name);
// The calls recorded whose text starts with the prefix.
std::vector<std::string> CallsStarting(const std::string& p_Prefix);
std::size_t CountLog(const std::string& p_Fragment);

} // namespace puzzle_fakes
