// What the recording fakes of the puzzle units' test programs share: the scenario's variables,
// flags and commands, one name table for every section, the log, and the view-animation table
// with its positions. Each program defines its recorder (derived from UnitRecorder) and names.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace unit_fakes {

struct UnitRecorder {
    std::vector<std::string> calls; // "RunOneCommand((PlaySound=201))", "CtrlScenarIN"
    std::vector<std::string> log;   // KelError_Log ("erreur: ...") and KelDebug_Log lines
};

// Defined by each test program: its recorder and its name table (objects and characters in one
// list, so that no object shares a character's id).
UnitRecorder& Recording();
const std::vector<std::string>& Names();

// Variables, flags and the view-animation table emptied.
void ResetScenario();
std::int32_t& Var(const char* p_Name);
// The name's id; an unknown name is recorded as fatal and gives 0.
std::int32_t NameId(const char* p_Name);
// Appends a view animation of an owner at a position among its animations; its index.
std::int32_t AddEntry(std::int32_t p_Kind, std::int32_t p_Owner, std::int32_t p_Shown = 1,
                      std::int32_t p_Position = 0);
void Call(const std::string& p_Text);
std::string Format(const char* p_Format, va_list p_Arguments);
std::vector<std::string> CallsStarting(const std::string& p_Prefix);
std::size_t Count(const std::string& p_Call);
std::size_t CountLog(const std::string& p_Fragment);

} // namespace unit_fakes
