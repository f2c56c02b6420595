// Save and load: the save file text of a game in progress with its three thumbnails, the game
// slots of the start page, and the quick saves of the scenario.
#pragma once

#include "framework/cstring.h"
#include "game/file.h"

#include <cstdint>

// Writes the save file (through a temporary file renamed over the old one) and, unless the
// letters of the name spell "savequicksav", its three thumbnails. Always true.
bool KelSave_SaveGame(const CString& p_Name);
// Restores a game. False when the file does not exist, or when its header is damaged (nothing
// has changed then).
bool KelSave_LoadGame(const CString& p_Name);
// "save\game<g>_<k>.sav": the first k that does not exist; the last k of the unbroken run from
// 1, "Rien" when there is no file 1.
CString KelSave_GetNewSlotName();
CString KelSave_GetLastSlotName();
// The "DateAndTime" value of a save file.
CString KelSave_ReadHeader(const CString& p_Name);
// The game of the start page (1..5), 0 after start-up.
void KelSave_SetGameNumber(std::int32_t p_Number);
std::int32_t KelSave_GetGameNumber();
// The 21 puzzle first-entry flags := 1.
void KelSave_ResetFlags();

// One line of a save file: the bytes up to the next line feed, which is consumed and not kept; a
// last line without its line feed is returned whole. False at the end of the file. A null file
// is the data-file layer's fatal read error.
bool KelSave_ReadLine(KelFileHandle p_File, CString& p_Line);
// The value of a header line: the text after its first "=", skipping the "=" and the character
// after it; empty without a "=".
CString KelSave_LineValue(const CString& p_Line);
// Writes the text as it stands (one write).
void KelSave_WriteText(KelFileHandle p_File, const CString& p_Text);
