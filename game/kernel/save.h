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
#include <vector>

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
// The slots of the game are "save\game<g>_<k>.sav", k from 1 to KelSave_SlotCount, one for
// each row of the load page; a name of any other number is no save of the game (the slot scan
// logs it once and passes it by). The newest is the highest number, whatever numbers are
// missing below it (a player may remove any save).
constexpr std::int32_t KelSave_SlotCount = 256;
// A new save takes the first number above the highest that anything stands at where nothing
// stands: never a gap below a newer save, nor a file, a folder or anything else the game did
// not write or cannot read. "" when no number is left above the highest (the slot is full).
CString KelSave_GetNewSlotName();
// Writes the game at KelSave_GetNewSlotName (see KelSave_SaveGame); a full slot is told in a box
// and the log, and nothing is written (false).
bool KelSave_SaveNewSlot();
// The slots of the game something stands at, newest first.
std::vector<CString> KelSave_GetSlotNames();
// The saves of the game's slots that open, newest first: the rows of the load page, the first of
// them the save Continue takes (KelSave_GetLastSlotName). What stands at a slot and is no save the
// game can open (a file it may not read, a folder, a named pipe, a device) is logged with its
// cause and passed by, as a name of a number past the slots is (logged once).
std::vector<CString> KelSave_GetSaveNames();
// What the last slot scan passed over: the newest thing past the save it took that is no save
// the game can open (a file it may not read, a folder, a named pipe, a device), and why.
struct KelSave_PassedSlot {
    CString name; // "" when nothing was passed over
    CString why;
};
// The newest save of the slots that opens, "Rien" when none does. What it passes over, a file
// that cannot be read or what is no file (a folder, a named pipe, a device), is logged with its cause; the
// scan goes on past it. When given, p_Passed receives the newest of them that is newer than the save taken.
CString KelSave_GetLastSlotName(KelSave_PassedSlot* p_Passed = nullptr);
// The "DateAndTime" value of a save file. The file's load is foretold, once per file content, and
// a load that would refuse it or lose its orientation is logged as such: a file that lacks the end
// the game writes as cut short, any other with the load's reason.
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
// is kept). The game ends every line it writes with its line end: what follows the last one is
// a line cut short, and is not handed out.
class KelSave_Lines {
public:
    // A quiet reading (a check of the file, not a load) gives the log none of its lines.
    explicit KelSave_Lines(std::string p_Text, bool p_Quiet = false);
    KelSave_Lines(const KelSave_Lines&) = delete;
    KelSave_Lines& operator=(const KelSave_Lines&) = delete;
    // False at the end of the text.
    bool Next(CString& p_Line);
    bool AtEnd() const { return m_Cursor.AtEnd(); }
    bool Quiet() const { return m_Quiet; }
    // Whether the text ended inside a line (its end was dropped).
    bool EndsCut() const { return m_EndsCut; }
    // Whether a CR in the text ends a line without an LF after it (lines that end with CR alone);
    // false for a file that is no text (it holds control bytes no text does).
    bool LoneCr() const { return m_LoneCr; }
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
    bool m_EndsCut = false;
    bool m_LoneCr = false;
};

// The value of a header line: the text after its first "=", skipping the "=" and the character
// after it; empty without a "=".
CString KelSave_LineValue(const CString& p_Line);
