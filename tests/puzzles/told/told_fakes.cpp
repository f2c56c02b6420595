// Recording fakes of the voiced puzzles' peers.
#include "tests/puzzles/told/told_fakes.h"

#include "framework/cstring.h"
#include "game/anim.h"
#include "game/defname.h"
#include "game/display.h"
#include "game/error.h"
#include "game/file.h"
#include "game/input.h"
#include "game/interp_commands.h"
#include "game/interp_frame.h"
#include "game/log.h"
#include "game/main.h"
#include "game/variables.h"
#include "media/sound/sound.h"
#include "media/sprite/kelspr.h"
#include "puzzles/puzzle.h"
#include "scene3d/dial.h"
#include "scene3d/dialogue_tables.h"
#include "scene3d/voice_lines.h"
#include "warp/camera.h"
#include "warp/spw.h"
#include "warp/warp.h"
#include "warp/warpview.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace told_fakes {

// The single recorder every fake below writes into. Reset replaces it with a default Recorder, so
// loop goes back to 3 and every list, set and map starts empty.
Recorder rec;

namespace {

// A name's id is its index in this table, so "RIEN" is 0 and "INT_DAUPHIN" is 5. ObjetId, PersoId
// and DefName_GetIdName all share this one numbering, and an unknown name also yields 0.
const std::vector<std::string> Names = {"RIEN",       "PMA_ETOILESLIGHT", "PMA_LIENSLIGHT",
                                        "MMA_PIERRE", "MMA_GARDE",        "INT_DAUPHIN"};
// A variable's id is its slot in Interp_Variables, so "VUE" is slot 1 and "OBJETENMAIN" is slot 2.
const std::vector<std::string> Variables = {"NONE", "VUE", "OBJETENMAIN"};

// Linear search that returns the index of the name. An unknown name does not end the test: it
// records "Fatal(unknown name X)" in rec.calls, which CallsStarting("Fatal(") finds, and returns 0
// so callers still index a valid slot.
std::int32_t Find(const std::vector<std::string>& p_Names, const char* p_Name) {
    const auto found = std::find(p_Names.begin(), p_Names.end(), p_Name);
    if (found == p_Names.end()) {
        rec.calls.push_back(std::string("Fatal(unknown name ") + p_Name + ")");
        return 0;
    }
    return static_cast<std::int32_t>(found - p_Names.begin());
}

// Formats into a 512-byte buffer, so longer text is cut to 511 characters. The caller owns
// va_start and va_end, and the argument list is read only once.
std::string Format(const char* p_Format, va_list p_Arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, p_Format, p_Arguments);
    return text;
}

// Every recorded call passes through here, so rec.calls keeps the order in which the fakes were
// invoked.
void Call(const std::string& p_Text) {
    rec.calls.push_back(p_Text);
}

} // namespace

// Call this before each test so that recorder contents and the globals defined in this file do not
// carry over from an earlier test.
void Reset() {
    rec = Recorder{};
    std::fill(Interp_Variables, Interp_Variables + Interp_VariableCount, 0);
    std::fill(Interp_Flags, Interp_Flags + Interp_FlagCount, 0);
    // The entries are cleared one by one and count is zeroed, so the next AddEntry starts again at
    // index 0.
    for (KelSpw_Entry& entry : KelSpw_Tab.entries)
        entry = KelSpw_Entry{};
    KelSpw_Tab.count = 0;
    KelDial_FocaleDame = KelDial_FocaleMons = 0.0f;
    KelMain_InputFrozen = 0;
    KelSpw_InZone = 0;
}

// Returns a reference, so a test can both set and read a variable: Var("VUE") = 4 writes
// Interp_Variables[1]. An unknown name falls back to slot 0 and records a Fatal call.
std::int32_t& Var(const char* p_Name) {
    return Interp_Variables[Find(Variables, p_Name)];
}
// Objects and characters are looked up in the same Names table, so an object and a character with
// the same name get the same id.
std::int32_t ObjetId(const char* p_Name) {
    return Find(Names, p_Name);
}

std::int32_t PersoId(const char* p_Name) {
    return Find(Names, p_Name);
}

// Appends at index count; the caller keeps the count below KelSpw_MaxEntries. Row i of
// KelSpw_PosTab receives the owner and position so that GetSPWid can find the entry. For example,
// the first AddEntry(k, 5) after Reset returns 0 and sets KelSpw_PosTab[0] to {5, 0}.
std::int32_t AddEntry(std::int32_t p_Kind, std::int32_t p_Owner, std::int32_t p_Shown,
                      std::int32_t p_Position) {
    const std::int32_t i = KelSpw_Tab.count++;
    KelSpw_Entry& e = KelSpw_Tab.entries[i];
    e = KelSpw_Entry{};
    e.owner_kind = p_Kind;
    e.owner_id = p_Owner;
    e.shown = p_Shown;
    e.timed = 1;
    KelSpw_PosTab[i][0] = p_Owner;
    KelSpw_PosTab[i][1] = p_Position;
    return i;
}

// rfind with start 0 only tests for a match at the very beginning of each call, so this is a
// prefix filter. The matching calls keep their recorded order.
std::vector<std::string> CallsStarting(const std::string& p_Prefix) {
    std::vector<std::string> out;
    for (const std::string& call : rec.calls)
        if (call.rfind(p_Prefix, 0) == 0) out.push_back(call);
    return out;
}

// Counts only calls whose whole text matches, for example "KelDial_ClearSubtitle".
std::size_t Count(const std::string& p_Call) {
    return static_cast<std::size_t>(std::count(rec.calls.begin(), rec.calls.end(), p_Call));
}

// Matches substrings anywhere in a line, including the "erreur: " prefix that KelError_Log adds.
std::size_t CountLog(const std::string& p_Fragment) {
    return static_cast<std::size_t>(
        std::count_if(rec.log.begin(), rec.log.end(),
                      [&](const std::string& line) { return line.find(p_Fragment) != std::string::npos; }));
}

// Voice(251, 3) gives the string voix\d251_3.apc. GetApcNameFromDial and KelDial_PlayVoice both
// build names with this, so the name a puzzle gets from the table is the same one found in
// rec.playing.
std::string Voice(std::int32_t p_Dialogue, std::int32_t p_Line) {
    return "voix\\d" + std::to_string(p_Dialogue) + "_" + std::to_string(p_Line) + ".apc";
}

} // namespace told_fakes

using told_fakes::rec;
namespace tf = told_fakes;

std::uint8_t PuzzleFirstEntryFlags[Puzzle_FirstEntryCount] = {};

// The scenario.
std::int32_t Interp_Variables[Interp_VariableCount] = {};
std::int32_t Interp_Flags[Interp_FlagCount] = {};
// Uses the same Variables table as Var, so an id the puzzle asks for indexes the slot a test set.
std::int32_t Interp_GetVarId(const char* p_Name) {
    return tf::Find(tf::Variables, p_Name);
}
// For example, RunOneCommand("(Dial=251)", 1) is recorded as "RunOneCommand((Dial=251),forced)". A
// force of 0 records no suffix.
void RunOneCommand(const char* p_Command, std::int32_t p_Force) {
    tf::Call(std::string("RunOneCommand(") + p_Command + (p_Force != 0 ? ",forced)" : ")"));
}
void CtrlScenarIN() {
    tf::Call("CtrlScenarIN");
}
// The first argument is ignored, so every lookup goes to the one Names table.
std::int32_t DefName_GetIdName(std::int32_t, const char* p_Name) {
    return tf::Find(tf::Names, p_Name);
}
// Returns 3 after Reset unless a test changes rec.loop.
std::int32_t KelMain_GetLoop() {
    return rec.loop;
}

// The log and the end of the game.
void KelError_Log(const char* p_Format, ...) {
    // The "erreur: " prefix lets CountLog tell error lines apart from debug lines.
    va_list arguments;
    va_start(arguments, p_Format);
    rec.log.push_back("erreur: " + tf::Format(p_Format, arguments));
    va_end(arguments);
}
void KelDebug_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.log.push_back(tf::Format(p_Format, arguments));
    va_end(arguments);
}
// Throws GameQuit instead of ending the process. va_end runs before the throw, so the argument
// list is closed when the exception leaves.
void KelError_Quit(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    const std::string text = tf::Format(p_Format, arguments);
    va_end(arguments);
    throw tf::GameQuit(text);
}

// Sounds: a loaded sound plays until the test says it ended; a missing one never plays.
CString KelFile_GetSfxPath(const CString& p_Name) {
    return CString((std::string("sfx\\") + p_Name.c_str()).c_str());
}
// Records the name and kind, and fails only for names listed in rec.missingSounds. The second
// argument is ignored.
bool KelSound_LoadSfx(const CString& p_Name, std::int32_t, std::int32_t p_Kind) {
    tf::Call(std::string("KelSound_LoadSfx(") + p_Name.c_str() + "," + std::to_string(p_Kind) + ")");
    return rec.missingSounds.count(p_Name.c_str()) == 0;
}
// The call is recorded even when the sound is missing. A missing sound is never added to
// rec.playing, so KelSound_IsSfxPlaying stays false for it.
bool KelSound_PlaySfx(const CString& p_Name) {
    tf::Call(std::string("KelSound_PlaySfx(") + p_Name.c_str() + ")");
    if (rec.missingSounds.count(p_Name.c_str()) != 0) return false;
    rec.playing.insert(p_Name.c_str());
    return true;
}
// Erasing a name that is not playing does nothing. A test ends a sound by erasing it from
// rec.playing itself.
void KelSound_StopSfx(const CString& p_Name) {
    tf::Call(std::string("KelSound_StopSfx(") + p_Name.c_str() + ")");
    rec.playing.erase(p_Name.c_str());
}
// Voices share the rec.playing set, so this also reports a voice started by KelDial_PlayVoice.
bool KelSound_IsSfxPlaying(const CString& p_Name) {
    return rec.playing.count(p_Name.c_str()) != 0;
}

// The dialogue tables, voices and subtitles.
CString CDialogue::GetApcNameFromDial(std::int32_t p_Dialogue, std::int32_t p_Line) {
    return CString(tf::Voice(p_Dialogue, p_Line).c_str());
}
// Returns a reference to a single static string, so each call overwrites the text an earlier
// reference shows. For example, (251, 2) gives "texte 251.2".
const CString& CDialogue::GetTextFromDial(std::int32_t p_Dialogue, std::int32_t p_Line) {
    static CString text;
    text = CString(("texte " + std::to_string(p_Dialogue) + "." + std::to_string(p_Line)).c_str());
    return text;
}
void KelDial_SetSubtitle(const CString& p_Text, std::int32_t p_Red, std::int32_t p_Green, std::int32_t p_Blue,
                         bool) {
    // The final bool is ignored. The current text stays in rec.subtitle until
    // KelDial_ClearSubtitle empties it.
    rec.subtitle = p_Text.c_str();
    tf::Call("KelDial_SetSubtitle(" + rec.subtitle + "," + std::to_string(p_Red) + "," +
             std::to_string(p_Green) + "," + std::to_string(p_Blue) + ")");
}
void KelDial_ClearSubtitle() {
    rec.subtitle.clear();
    tf::Call("KelDial_ClearSubtitle");
}
float KelDial_FocaleDame = 0.0f;
float KelDial_FocaleMons = 0.0f;
// Only the last heading is kept. The two focal values above are set back to zero by Reset.
void KelDial_SetAngleDame(float p_Heading) {
    rec.angleDame = p_Heading;
}
void KelDial_SetAngleMons(float p_Heading) {
    rec.angleMons = p_Heading;
}

// Frame tables and view animations.
KelSpw_Table KelSpw_Tab;
// Row i holds the owner id and position of entry i, as AddEntry fills them.
std::int32_t KelSpw_PosTab[KelSpw_MaxEntries][2];
// The frames are kept as a set, so adding the same frame twice stores it once. operator[] creates
// an owner's table on first use, and the result is always 0.
std::int32_t AddSpwToFrameTab(std::int32_t p_OwnerId, std::int32_t p_Frame) {
    rec.frames[p_OwnerId].insert(p_Frame);
    return 0;
}
std::int32_t SubSpwToFrameTab(std::int32_t p_OwnerId, std::int32_t p_Frame) {
    rec.frames[p_OwnerId].erase(p_Frame);
    return 0;
}
std::int32_t KelSpw_ClearFrameTab(std::int32_t p_OwnerId) {
    rec.frames[p_OwnerId].clear();
    return 0;
}
// Returns the first entry among the first count that matches both id and kind, or nullptr when
// none does.
KelSpw_Entry* KelAnim_FindSlot(std::int32_t p_Id, std::int32_t p_Kind) {
    for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i)
        if (KelSpw_Tab.entries[i].owner_id == p_Id && KelSpw_Tab.entries[i].owner_kind == p_Kind)
            return &KelSpw_Tab.entries[i];
    return nullptr;
}

// For example, after AddEntry(k, 5, 1, 2) at index 0, GetSPWid(5, 2) returns 0. GetSPWid(5, 3)
// instead logs "Perso 5 - Pos 3 (4)", which CountLog("non référencée") detects, and returns -1.
std::int32_t GetSPWid(std::int32_t p_OwnerId, std::int32_t p_Position) {
    for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i)
        if (KelSpw_PosTab[i][0] == p_OwnerId && KelSpw_PosTab[i][1] == p_Position) return i;
    KelDebug_Log("GetSPWid : Perso %d - Pos %d (%d) : Animation non référencée", p_OwnerId, p_Position,
                 p_Position + 1);
    return -1;
}
std::int32_t KelSpw_InZone = 0;

// Voice lines: a line plays until the test says it ended.
void KelDial_PlayVoice(std::int32_t p_Dialogue, std::int32_t p_Line, std::int32_t p_Red, std::int32_t p_Green,
                       std::int32_t p_Blue) {
    // The name plus five 32-bit ints of at most 11 characters each, commas, parenthesis and
    // terminator take 79 bytes, so they fit in 96.
    char text[96];
    std::snprintf(text, sizeof text, "KelDial_PlayVoice(%d,%d,%d,%d,%d)", p_Dialogue, p_Line, p_Red, p_Green,
                  p_Blue);
    tf::Call(text);
    // The voice stays in rec.playing until KelDial_StopVoice or the test erases it.
    rec.playing.insert(tf::Voice(p_Dialogue, p_Line));
}
// An empty name is not recorded in rec.calls, but the erase still runs.
void KelDial_StopVoice(const CString& p_Voice) {
    if (!p_Voice.IsEmpty()) tf::Call(std::string("KelDial_StopVoice(") + p_Voice.c_str() + ")");
    rec.playing.erase(p_Voice.c_str());
}

// Input, the view and the display.
std::uint8_t KelMain_InputFrozen = 0;
void KelWarp_LockRotation() {
    rec.rotationLocked = true;
}
void KelWarp_UnlockRotation() {
    rec.rotationLocked = false;
}
// Accumulates, so rec.turned is the sum of all turns since Reset.
void KelWarp_TurnX(float p_Angle) {
    rec.turned += p_Angle;
}
void KelWarp_Draw(CBitmap*) {
    tf::Call("KelWarp_Draw");
}
std::int32_t KelDisplay_GetWindowWidth() {
    return 800;
}
CBitmap* KelDisplay_GetWorkingSurface() {
    return nullptr;
}
void KelDisplay_LockSurface() {}
void KelDisplay_UnlockSurface() {}
void KelSpr_SetSurface(CBitmap*) {}
CString KelFile_GetSprPath(const CString& p_Name) {
    return p_Name;
}
// Every attempt is recorded. A name in rec.missingBanks gives an empty CString; any other name is
// returned as the bank.
CString KelSpr_OpenBank(const CString& p_Name) {
    tf::Call(std::string("KelSpr_OpenBank(") + p_Name.c_str() + ")");
    return rec.missingBanks.count(p_Name.c_str()) != 0 ? CString() : p_Name;
}
void KelSpr_CloseBank(const CString& p_Name) {
    tf::Call(std::string("KelSpr_CloseBank(") + p_Name.c_str() + ")");
}
// Records the bank and sprite number. The position and the float are ignored.
void KelSpr_Aff(const CString& p_Bank, std::int32_t n, std::int32_t, std::int32_t, float) {
    tf::Call(std::string("KelSpr_Aff(") + p_Bank.c_str() + "," + std::to_string(n) + ")");
}
