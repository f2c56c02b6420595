// The game's text log: one writer, the log's names and stamp, its archiving at quit, the
// variables and flags dump and the on-screen debug information.
#pragma once

#include "framework/cstring.h"

#include <cstdint>
#include <string>

class CBitmap;

// The configuration key LogFile: while clear, the log functions do nothing.
extern std::uint8_t KelDebug_LogOn;
// The on-screen debug information is shown (F1), outlines around view animations (F2).
extern std::int32_t KelDebug_InfoOn;
extern std::int32_t KelDebug_SpwOutlineOn;

// One line, printf-style: appended with CR LF to the running log (opened and closed for the
// line) and written to DebugOut, both in UTF-8: the texts of the program kept as they are and the
// data's texts joined to them read in the subtitle language's code page
// (KelConfig_SubtitleCodePage, which the platform's conversions of every message leaving the game
// take too). Inside the game a data text stays in its code page, for the fonts. A line longer
// than 51199 bytes is cut before the character that would cross the bound.
void KelDebug_Log(const char* p_Format, ...) __attribute__((format(printf, 1, 2)));

// Creates the running log "KeLog_Crash<stamp>_<process id>.log" with its banner (when logging is
// on).
void KelDebug_OpenLog();
// Logs the quit time, archives the log when an error was reported, copies it to
// "kelmora3.log" and deletes the running log (when logging is on). A copy of the game that runs
// beside another leaves the running log where it is and touches no other.
void KelDebug_CloseLog();
// Marks the log for archiving (when logging is on).
void KelDebug_SetErrorFlag();
bool KelDebug_IsErrorRaised();
// The data-tree path of the running log; empty before the log is opened.
const char* KelDebug_GetLogPath();

// p_Path := "KeLog_" + name + stamp + extension, cut to 256 bytes (when logging is on).
void KelDebug_BuildLogName(char (&p_Path)[256], const char* p_Name, const char* p_Extension);
// The 11-character stamp MMDD_hhmmss and its terminating zero.
void KelDebug_GetDateTimeStamp(char (&p_Stamp)[12]);
// Copies the running log whole to a data-tree path (when logging is on), replacing the old copy
// through a synced temporary; false, logged, when the copy could not be written (the old stays).
bool KelDebug_CopyLog(const CString& p_Destination);

// The non-zero scenario variables and flags under a label (when logging is on).
void KelDebug_LogVariables(const char* p_Label);

// Draws the on-screen debug information onto the surface being presented (when InfoOn is set).
void KelDebug_DisplayInfo(CBitmap& p_Surface);
