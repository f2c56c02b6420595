// The scenario's state: the named variables of #VARIABLES# and the numbered flags, and the
// condition lines of the chapter scripts that test them.
#pragma once

#include <cstdint>

constexpr std::int32_t Interp_VariableCount = 300;
constexpr std::int32_t Interp_FlagCount = 2048;

// Indexed by the id of a name of #VARIABLES#.
extern std::int32_t Interp_Variables[Interp_VariableCount];
// Numbered 0 to 2047; a condition names flag n "FLAGn".
extern std::int32_t Interp_Flags[Interp_FlagCount];

// The id of a variable; an undeclared name is fatal (the result is then 0, never -1).
std::int32_t Interp_GetVarId(const char* p_Name);

// The variable of that name, looked up at each call (an undeclared name is fatal, as above).
inline std::int32_t& Interp_Var(const char* p_Name) {
    return Interp_Variables[Interp_GetVarId(p_Name)];
}

// Evaluates the conditions "(name op value)" joined by "&" and "|" that follow a line's marker.
// Returns the position of the line's end (CR, LF or the text's zero) when the line holds, null
// when it fails.
const char* Interp_ParseCondition(const char* p_Position);

// The value that variable p_Id is compared with in a test, read from p_Value; some variables are
// updated first (FLAG, FLAGRECALAGE, NUMFRAMEOBJET, NUMFRAMEPERSO, SACADOS). Outside a condition
// line FLAG reads its value without copying a flag.
std::int32_t Interp_ReadValue(const char* p_Value, std::int32_t p_Id);

// The four comparisons of a condition: Interp_ReadValue, then the variable against the value.
bool Interp_IsEqual(const char* p_Value, std::int32_t p_Id);
bool Interp_IsLess(const char* p_Value, std::int32_t p_Id);
bool Interp_IsGreater(const char* p_Value, std::int32_t p_Id);
bool Interp_IsNotEqual(const char* p_Value, std::int32_t p_Id);
