// Recording fakes of the kernel services and peer modules that the name tables, chapter walks
// and conditions call: in-memory data files, a log that keeps its lines, quit and fatal paths
// that throw, and a command runner that records the action lines it is given.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace scenario_fakes {

// Thrown where the game would end: by KelError_Quit (fatal false) or KelError_Fatal (true, with
// the text "error <code>" of KelError_GetErrorText).
struct GameEnded : std::runtime_error {
    GameEnded(bool p_Fatal, const std::string& p_Message) : std::runtime_error(p_Message), fatal(p_Fatal) {}
    bool fatal;
};

struct Fakes {
    std::map<std::string, std::string> files; // data-tree path ("scenar\defnames.con") -> bytes
    std::vector<std::string> log;             // KelDebug_Log lines and "<<< erreur : %s >>>" lines
    std::vector<std::string> commands;        // the action lines run, up to their CR
    // Replaces the default command runner (record the line, return the position after its CR).
    std::function<const char*(const char*)> runCommand;
    std::set<std::int32_t> inventory;
    std::map<std::string, int> blocks; // tagged blocks held, by tag
    bool returnAfterFatal = false;     // Quit and Fatal return, as when another report is handled

    bool Logged(const std::string& p_Fragment) const;
};

Fakes& Get();
// Clears every fake and the peer state (busy flag, re-alignment state, view animations).
void Reset();

// The position after the line's CR, as the command runner returns it.
const char* AfterLine(const char* p_Position);
std::string LineAt(const char* p_Position);

} // namespace scenario_fakes
