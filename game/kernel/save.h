// Save and load: the save file text of a game in progress with its three thumbnails, the game
// slots of the start page, and the quick saves of the scenario.
#pragma once

#include "framework/cstring.h"
#include "framework/linecursor.h"
#include "game/kernel/file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Writes the save file and, unless the letters of the name spell "savequicksav", its three
// thumbnails, each through a temporary beside it that is synced and renamed over the old file.
// False when the save file could not be written: the old one then stays, and the player is
// told in a box; a thumbnail that could not be written is told the same way (the save stands).
bool KelSave_SaveGame(const CString& p_Name);
// Restores a game. The whole file is read and checked first: false when the file does not
// exist or is refused (damaged, cut short, naming a world file, world, chapter or object that
// does not exist); nothing of the running game has changed then, and KelSave_GetLoadError says
// why.
bool KelSave_LoadGame(const CString& p_Name);
// Why the last load was refused ("" after a load that went through).
CString KelSave_GetLoadError();
// "save\game<g>_<k>.sav": the first k that does not exist; the last k of the unbroken run from
// 1, "Rien" when there is no file 1.
CString KelSave_GetNewSlotName();
CString KelSave_GetLastSlotName();
// The "DateAndTime" value of a save file. A file that lacks the end the game writes (cut short)
// is logged, once per file, with what its load will do: refuse it, or, when only its orientation
// lines are lost, load it without its orientation.
CString KelSave_ReadHeader(const CString& p_Name);
// The game of the start page (1..5), 0 after start-up.
void KelSave_SetGameNumber(std::int32_t p_Number);
std::int32_t KelSave_GetGameNumber();
// The 21 puzzle first-entry flags := 1.
void KelSave_ResetFlags();
// Removes what a write cut short by a kill leaves: "*.sav.tmp" in the save folder and
// "*.sav.spr.tmp" in the thumbnail folders (start-up). Never a save or a thumbnail.
void KelSave_RemoveTemporaries();

// The lines of a save file held in memory, read in one pass: LF and CR LF end a line (neither
// is kept); a last line without its end is a line.
class KelSave_Lines {
public:
    // A quiet reading (a check of the file, not a load) gives the log none of its lines.
    explicit KelSave_Lines(std::string p_Text, bool p_Quiet = false)
        : m_Text(std::move(p_Text)), m_Cursor(m_Text), m_Quiet(p_Quiet) {}
    KelSave_Lines(const KelSave_Lines&) = delete;
    KelSave_Lines& operator=(const KelSave_Lines&) = delete;
    // False at the end of the text.
    bool Next(CString& p_Line);
    bool AtEnd() const { return m_Cursor.AtEnd(); }
    // The file's share of the log: whether one more log line about its lines may be written
    // (32 in all, of every kind); past that, false, and the line is counted. A file of millions
    // of repeated or unknown lines then logs as much as a short one.
    bool TakeLogLine();
    // Logs how many lines went unlogged, when some did.
    void LogUnloggedLines() const;

private:
    std::string m_Text;
    CLineCursor m_Cursor; // over m_Text
    std::int32_t m_LoggedLines = 0;
    long long m_UnloggedLines = 0;
    bool m_Quiet = false;
};

// The value of a header line: the text after its first "=", skipping the "=" and the character
// after it; empty without a "=".
CString KelSave_LineValue(const CString& p_Line);
