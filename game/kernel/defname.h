// The name tables of "defnames.con": every character, object, subject, scenario variable and
// click zone of the game, known by its name and by its position in its section (its id).
#pragma once

#include <cstdint>

// Sections, in the order of their header markers. DefName_SectionNone stands for no section
// while the file is split.
constexpr std::int32_t DefName_SectionPersonnages = 0;
constexpr std::int32_t DefName_SectionObjets = 1;
constexpr std::int32_t DefName_SectionSujets = 2;
constexpr std::int32_t DefName_SectionVariables = 3;
constexpr std::int32_t DefName_SectionZonesClic = 4;
constexpr std::int32_t DefName_SectionEndOfFile = 5;
constexpr std::int32_t DefName_SectionNone = 6;

// Names are at most this many characters; name buffers of callers hold it and a zero.
constexpr std::int32_t DefName_MaxName = 31;
constexpr std::int32_t DefName_NameBufferSize = 32;
// The size of the scenario variables array: #VARIABLES# may not hold more lines.
constexpr std::int32_t DefName_MaxVariables = 300;

// The header marker of a section ("#OBJETS#"), "" outside 0..5.
const char* DefName_GetSectionMarker(std::int32_t p_Section);

// Loads "scenar\defnames.con" into a tagged block ("DEFNAMES POINTER") and splits it. A
// missing file, a file without "#END_OF_FILE#" or more than 300 variables ends the game.
void LoadDefNames();
// Splits a loaded text (not zero-terminated; its names are upper-cased in place). Returns 1
// and sets the ready flag on success, 0 when the text is null or empty, ends before
// "#END_OF_FILE#" or holds something other than comments before its first header.
std::int32_t DefName_Init(char* p_Text, std::int32_t p_Length);
// Clears the section table and the ready flag; the text is not freed.
void DefName_Reset();
// Frees the text taken by LoadDefNames and resets the tables (shut-down).
void DefName_Release();
bool DefName_IsReady();

// Copies the fields of a section's entry into the out arguments that are not null.
void DefName_GetSectionInfo(std::int32_t p_Section, const char** p_First, const char** p_End,
                            std::int32_t* p_LineCount);

// Enumeration of a section's names into a caller's buffer of DefName_NameBufferSize bytes; an
// empty name marks the end. A section without names is fatal error 8. There is one shared
// cursor: a lookup started meanwhile replaces the enumeration.
void DefName_FindFirst(std::int32_t p_Section, char* p_Name);
void DefName_FindNext(char* p_Name);

// The id of a name; only the leading name characters of p_Name count, without regard to case.
// An unknown, empty or too long name is fatal; the result is then 0, never -1.
std::int32_t DefName_GetIdName(std::int32_t p_Section, const char* p_Name);
// The same, but 0 without a message for a name that is not in the section.
std::int32_t DefName_GetIdNameCool(std::int32_t p_Section, const char* p_Name);
// Whether the section holds the name (the same matching), without any message: for names read
// from a file that must be checked before they are used.
bool DefName_IsName(std::int32_t p_Section, const char* p_Name);
// Writes the name of an id into p_Name (DefName_NameBufferSize bytes) and returns p_Name. An id
// past the last name is fatal error 11.
char* DefName_GetNameFromId(char* p_Name, std::int32_t p_Section, std::int32_t p_Id);

// The position in the loaded text of the n-th parameter (n from 1) after the name, blanks
// skipped; it runs to the next comma or line end. Null when the line has fewer than n commas.
const char* DefName_GetParam(std::int32_t p_Section, const char* p_Name, std::int32_t p_Index);
// The first parameter as a decimal integer, 0 without one.
std::int32_t DefName_GetParamInt(std::int32_t p_Section, const char* p_Name);
