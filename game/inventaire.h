// The inventory, as far as the interpreter uses it.
#pragma once

#include "framework/cstring.h"

#include <cstdint>

constexpr std::int32_t KelInventaire_MaxObjets = 400;

// Appends the object (refused when present), recording the current world and the parameter.
void KelInventaire_AddObjet(std::int32_t p_ObjetId, std::int32_t p_Param);
void KelInventaire_RemoveObjet(std::int32_t p_ObjetId);
bool KelInventaire_HasObjet(std::int32_t p_ObjetId);
// Removes every entry; the per-object world and parameter tables stay.
void KelInventaire_Clear();
void KelInventaire_OpenObjetBank(const CString& p_Path);
void KelInventaire_OpenObjetEnMainBank(const CString& p_Path);
// The world (1..5, 0 when none) and parameter recorded for an object id 0..399.
std::int32_t KelInventaire_ObjetWorld(std::int32_t p_ObjetId);
std::int32_t KelInventaire_ObjetParam(std::int32_t p_ObjetId);
