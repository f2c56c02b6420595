// The game's three error levels and the numbered error texts of Errors.txt.
#pragma once

#include "framework/cstring.h"

// Logs "<<< erreur : %s >>>"; the game goes on.
void KelError_Log(const char* p_Format, ...) __attribute__((format(printf, 1, 2)));
// The error that ends the game: framed log lines, "ERREUR: " and the message to DebugOut, the
// message box "Kelmora3 - Error" (which also goes to the error output) until it is answered OK,
// the quit path. Ignored while another Quit or Fatal report is being handled.
void KelError_Quit(const char* p_Format, ...) __attribute__((format(printf, 1, 2)));
// The fatal error: framed log lines, the message box "Kelmora3 - Error" until it is answered
// OK, the quit path. Ignored while another Quit or Fatal report is being handled.
void KelError_Fatal(const char* p_Format, ...) __attribute__((format(printf, 1, 2)));
// KelError_Fatal with the numbered text p_Code followed by what went wrong where:
// "<text> (<detail>)", the detail naming the file (with the line or offset where known) and the
// reason, so that the player and the log both tell which data to mend.
void KelError_FatalText(int p_Code, const char* p_Format, ...) __attribute__((format(printf, 2, 3)));

// The error the game survives (a save that could not be written, a save that cannot be loaded):
// framed log lines, "ERREUR: " and the message to DebugOut, and the message box "Kelmora3 -
// Error" with the warning icon until it is answered OK; the game goes on.
void KelError_Warning(const char* p_Format, ...) __attribute__((format(printf, 1, 2)));

// The text of a numbered error from Errors.txt of the subtitle language (before the language is
// taken from the registry at start-up, of the language the registry names); "Unknown Error"
// when the file is missing or empty or holds no such code. A line that is neither empty, a "//"
// comment nor a "#NEW" record is skipped, and logged with its file and number the first time.
CString KelError_GetErrorText(int p_Code);
// The same with another text when Errors.txt gives none: a message of its own for an error met
// where the player may have no Errors.txt yet.
CString KelError_GetErrorTextOr(int p_Code, const CString& p_Fallback);

// The exit code of a game ended by KelError_Quit or KelError_Fatal.
constexpr int KelError_ExitCode = 1;

// The quit path of Quit and Fatal: the shut-down and the exit with KelError_ExitCode, unless a
// test installs its own (which may throw to get back to the test). Null restores it.
using KelError_QuitFunction = void (*)();
void KelError_SetQuitFunction(KelError_QuitFunction p_Function);
// A Quit or Fatal report is being handled (it stays so during the shut-down).
bool KelError_IsBusy();
