// Characters' dialogue subjects, as far as the interpreter uses it.
#pragma once

#include "framework/cstring.h"

#include <cstdint>

// Opens the world's subject bank for the screen width.
void KelSujet_OpenSprBank(const CString& p_Path);
// The script commands ENABLESUJ, DISABLESUJ and KILLSUJ, given their argument text.
void KelSujet_EnableSuj(const char* p_Argument);
void KelSujet_DisableSuj(const char* p_Argument);
void KelSujet_KillSuj(const char* p_Argument);
// Empties the subject list of a character (its count := 0).
void KelSujet_ClearSujets(std::int32_t p_PersoId);
