// The world list, the per-world fix-ups that bring a loaded world file's objects and characters
// into line with the story, and the hidden test of the view sprite banks.
#pragma once

#include "framework/cstring.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr std::int32_t Interp_WorldCount = 14;

// The world files, by the index stored in the worlds' return records and in saved games.
extern const char* const Interp_WorldList[Interp_WorldCount];

// Index of the name (compared lower-cased) in the world list, -1 when absent.
std::int32_t Interp_GetWorldIndex(const CString& p_Name);
// Flag 897 := 1 for "interdim.wam", else 0.
void Interp_SetInterdimFlag(const CString& p_Name);
// Runs the fix-up commands of the world file through RunOneCommand.
void KelWorlds_FixUp(const CString& p_Name);
// The fix-up commands of a lower-case world file name for these flags, in order (empty for a
// file without fix-ups).
std::vector<std::string> KelWorlds_FixUpCommands(const std::string& p_LowerName, const std::int32_t* p_Flags);
// True when the character or object of that name is recorded hidden.
bool Interp_is_perso_hidden(const CString& p_Name);
