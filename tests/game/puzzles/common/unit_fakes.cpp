// The recording fakes the puzzle units' test programs share.
#include "tests/game/puzzles/common/unit_fakes.h"

#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "game/warp/spw.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace unit_fakes {
namespace {

// A name's id is its index here, so "NONE" is 0.
const std::vector<std::string> Variables = {"NONE", "VUE", "OBJETENMAIN"};

// Linear search. An unknown name is recorded as a Fatal call and yields 0, the "NONE" slot in
// Variables.
std::int32_t Find(const std::vector<std::string>& p_Names, const char* p_Name) {
    const auto found = std::find(p_Names.begin(), p_Names.end(), p_Name);
    if (found == p_Names.end()) {
        Call(std::string("Fatal(unknown name ") + p_Name + ")");
        return 0;
    }
    return static_cast<std::int32_t>(found - p_Names.begin());
}

} // namespace

// Output longer than 511 characters is cut by vsnprintf, which always ends the buffer with a
// terminator.
std::string Format(const char* p_Format, va_list p_Arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, p_Format, p_Arguments);
    return text;
}

// Zeroes every variable and flag and empties the animation table, count included.
void ResetScenario() {
    std::fill(Interp_Variables, Interp_Variables + Interp_VariableCount, 0);
    std::fill(Interp_Flags, Interp_Flags + Interp_FlagCount, 0);
    for (KelSpw_Entry& entry : KelSpw_Tab.entries)
        entry = KelSpw_Entry{};
    KelSpw_Tab.count = 0;
}

// Returns a reference, so a test can both set and read a named variable.
std::int32_t& Var(const char* p_Name) {
    return Interp_Variables[Find(Variables, p_Name)];
}

std::int32_t NameId(const char* p_Name) {
    return Find(Names(), p_Name);
}

// Appends at index count and returns that index. Each entry is marked timed. The position table
// row holds the owner and position that GetSPWid later matches on.
std::int32_t AddEntry(std::int32_t p_Kind, std::int32_t p_Owner, std::int32_t p_Shown,
                      std::int32_t p_Position) {
    const std::int32_t i = KelSpw_Tab.count++;
    KelSpw_Entry& e = KelSpw_Tab.entries[i];
    e = KelSpw_Entry{};
    e.owner_kind = p_Kind;
    e.owner_id = p_Owner;
    e.shown = p_Shown;
    e.timed = 1;
    KelSpw_PosTab[i][0] = p_Owner;
    KelSpw_PosTab[i][1] = p_Position;
    return i;
}

void Call(const std::string& p_Text) {
    Recording().calls.push_back(p_Text);
}

std::vector<std::string> CallsStarting(const std::string& p_Prefix) {
    std::vector<std::string> out;
    for (const std::string& call : Recording().calls)
        if (call.rfind(p_Prefix, 0) == 0) out.push_back(call);
    return out;
}

std::size_t Count(const std::string& p_Call) {
    const auto& calls = Recording().calls;
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), p_Call));
}

// Counts log lines containing the fragment, not occurrences within a line.
std::size_t CountLog(const std::string& p_Fragment) {
    const auto& log = Recording().log;
    return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
        return line.find(p_Fragment) != std::string::npos;
    }));
}

} // namespace unit_fakes

namespace uf = unit_fakes;

// Definitions of the game's globals, so the puzzle units link against these fakes.
std::uint8_t PuzzleFirstEntryFlags[Puzzle_FirstEntryCount] = {};

std::int32_t Interp_Variables[Interp_VariableCount] = {};
std::int32_t Interp_Flags[Interp_FlagCount] = {};
// Uses the same table as Var, so ids agree between the two.
std::int32_t Interp_GetVarId(const char* p_Name) {
    return uf::Find(uf::Variables, p_Name);
}
void RunOneCommand(const char* p_Command, std::int32_t p_Force) {
    // Recorded as, for example, "RunOneCommand(X,forced)" when p_Force is non-zero, and
    // "RunOneCommand(X)" otherwise.
    uf::Call(std::string("RunOneCommand(") + p_Command + (p_Force != 0 ? ",forced)" : ")"));
}
void CtrlScenarIN() {
    uf::Call("CtrlScenarIN");
}
// The first argument is ignored; ids come from the shared name list alone.
std::int32_t DefName_GetIdName(std::int32_t, const char* p_Name) {
    return uf::NameId(p_Name);
}

void KelError_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    // Error lines go into the same log as debug lines, told apart by the "erreur: " prefix.
    uf::Recording().log.push_back("erreur: " + uf::Format(p_Format, arguments));
    va_end(arguments);
}
void KelDebug_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    uf::Recording().log.push_back(uf::Format(p_Format, arguments));
    va_end(arguments);
}

KelSpw_Table KelSpw_Tab;
std::int32_t KelSpw_PosTab[KelSpw_MaxEntries][2];
std::int32_t GetSPWid(std::int32_t p_OwnerId, std::int32_t p_Position) {
    // Returns the first entry whose owner and position both match. On a miss it logs the position
    // twice, as given and plus one, and returns -1.
    for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i)
        if (KelSpw_PosTab[i][0] == p_OwnerId && KelSpw_PosTab[i][1] == p_Position) return i;
    KelDebug_Log("GetSPWid : Perso %d - Pos %d (%d) : Animation non référencée", p_OwnerId, p_Position,
                 p_Position + 1);
    return -1;
}
