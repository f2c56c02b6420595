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
// By object id: the world (1..5) and the parameter recorded when the object was added, 0 once
// it was removed. The world change rebuilds the inventory from them.
extern std::int32_t KelInventaire_ObjetWorld[KelInventaire_MaxObjets];
extern std::int32_t KelInventaire_ObjetParam[KelInventaire_MaxObjets];
