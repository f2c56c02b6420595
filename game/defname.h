// Name tables: the id of a name in a section of defnames.con.
#pragma once

#include <cstdint>

constexpr std::int32_t DefName_SectionPersonnages = 0;
constexpr std::int32_t DefName_SectionObjets = 1;

// The id of the name (its leading name characters) in the section; an unknown name is fatal.
std::int32_t DefName_GetIdName(std::int32_t p_Section, const char* p_Name);
// The same, 0 for an unknown name.
std::int32_t DefName_GetIdNameCool(std::int32_t p_Section, const char* p_Name);
