// Recording fakes of the hunting units' peers.
#include "tests/puzzles/hunt/hunt_fakes.h"

#include "framework/cstring.h"
#include "game/defname.h"
#include "game/display.h"
#include "game/error.h"
#include "game/file.h"
#include "game/input.h"
#include "game/interp_commands.h"
#include "game/interp_frame.h"
#include "game/log.h"
#include "game/variables.h"
#include "media/sprite/kelspr.h"
#include "puzzles/puzzle.h"
#include "ui/interfacejeu.h"
#include "warp/camera.h"
#include "warp/spw.h"
#include "warp/warp.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace hunt_fakes {

// Shared state of every fake and helper below; Reset replaces it with a fresh Recorder, which
// brings back the defaults of paleo.wam, width 800 and a gaze of zero.
Recorder rec;

namespace {

// Objects and characters share this one list, so a name's index is its id and no object has a
// character's id; "RIEN" at index 0 is also the id Find gives an unknown name.
const std::vector<std::string> Names = {
    "RIEN",
    // objects
    "PAL_LANCE", "PAL_CAILLOU", "PAL_CERF", "PAL_AVROCH", "PAL_CHEVAL", "PAL_BOUQUETIN", "PAL_GERBEOURS",
    "PAL_GERBEOURS2", "PAL_FLYINGSALMON", "PAL_FLYINGSALMON2", "PAL_LOUP_BLANC", "PAL_LOUP_GRIS",
    "PAL_LOUP_NOIR", "PAL_LOUP_MARRON", "PAL_LOUP_JAUNE", "PAL_BLANC_COMBAT_G", "PAL_BLANC_COMBAT_D",
    "PAL_BLANC_SOUMIS_G", "PAL_BLANC_SOUMIS_D", "PAL_GRIS_COMBAT_G", "PAL_GRIS_COMBAT_D", "PAL_GRIS_SOUMIS_G",
    "PAL_GRIS_SOUMIS_D", "PAL_NOIR_COMBAT_G", "PAL_NOIR_COMBAT_D", "PAL_NOIR_SOUMIS_G", "PAL_NOIR_SOUMIS_D",
    "PAL_MARRON_COMBAT_G", "PAL_MARRON_COMBAT_D", "PAL_MARRON_SOUMIS_G", "PAL_JAUNE_COMBAT_G",
    "PAL_JAUNE_COMBAT_D", "PAL_JAUNE_SOUMIS_G", "PAL_JAUNE_SOUMIS_D",
    // characters
    "PAL_OURS", "PAL_TIGRE"};
// The index is the variable's slot in Interp_Variables, so Var("VUE") reads Interp_Variables[1].
const std::vector<std::string> Variables = {"NONE", "VUE", "OBJETENMAIN"};

// A linear search; an unknown name is recorded in calls as "Fatal(unknown name X)" and answered
// with 0, so the test runs on and can check calls for it.
std::int32_t Find(const std::vector<std::string>& p_Names, const char* p_Name) {
    const auto found = std::find(p_Names.begin(), p_Names.end(), p_Name);
    if (found == p_Names.end()) {
        rec.calls.push_back(std::string("Fatal(unknown name ") + p_Name + ")");
        return 0;
    }
    return static_cast<std::int32_t>(found - p_Names.begin());
}

// The caller owns va_start and va_end; vsnprintf cuts any text longer than 511 characters and
// always ends it with a terminator.
std::string Format(const char* p_Format, va_list p_Arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, p_Format, p_Arguments);
    return text;
}

} // namespace

// KelSpw_PosTab is not cleared here: GetSPWid searches only rows below count, and AddEntry
// rewrites the row it hands out.
void Reset() {
    rec = Recorder{};
    std::fill(Interp_Variables, Interp_Variables + Interp_VariableCount, 0);
    std::fill(Interp_Flags, Interp_Flags + Interp_FlagCount, 0);
    for (KelSpw_Entry& entry : KelSpw_Tab.entries)
        entry = KelSpw_Entry{};
    KelSpw_Tab.count = 0;
    KelMouse_RightClick = 0;
    KelMain_InputFrozen = 0;
}

// Returns a reference, so tests can also set a variable; an unknown name lands on slot 0, "NONE".
std::int32_t& Var(const char* p_Name) {
    return Interp_Variables[Find(Variables, p_Name)];
}
std::int32_t ObjetId(const char* p_Name) {
    return Find(Names, p_Name);
}
std::int32_t PersoId(const char* p_Name) {
    return Find(Names, p_Name);
}

// The post-increment makes the first entry index 0; the owner and position go into the parallel
// KelSpw_PosTab row, which is where GetSPWid looks them up.
std::int32_t AddEntry(std::int32_t p_Kind, std::int32_t p_Owner, std::int32_t p_Position,
                      std::int32_t p_Shown) {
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

// Divides by the factor, then steps one float at a time with nextafter, up or down, until the
// product is exactly the degrees. After 64 steps it returns the last try even if it does not
// match.
float Radians(float p_Degrees) {
    constexpr float Factor = 57.29747f;
    float r = p_Degrees / Factor;
    for (int i = 0; i < 64 && r * Factor != p_Degrees; ++i)
        r = std::nextafter(r, r * Factor < p_Degrees ? 1e9f : -1e9f);
    return r;
}

void Aim(float p_HeadingDegrees, float p_PitchDegrees) {
    rec.heading = Radians(p_HeadingDegrees);
    rec.pitch = Radians(p_PitchDegrees);
}

// rfind from position 0 matches only at the start, so this is a prefix test.
std::vector<std::string> CallsStarting(const std::string& p_Prefix) {
    std::vector<std::string> out;
    for (const std::string& call : rec.calls)
        if (call.rfind(p_Prefix, 0) == 0) out.push_back(call);
    return out;
}

// Counts only exact matches; CountLog below counts log lines that contain the fragment anywhere.
std::size_t Count(const std::string& p_Call) {
    return static_cast<std::size_t>(std::count(rec.calls.begin(), rec.calls.end(), p_Call));
}

std::size_t CountLog(const std::string& p_Fragment) {
    return static_cast<std::size_t>(
        std::count_if(rec.log.begin(), rec.log.end(),
                      [&](const std::string& line) { return line.find(p_Fragment) != std::string::npos; }));
}

} // namespace hunt_fakes

using hunt_fakes::rec;
namespace hf = hunt_fakes;

std::uint8_t PuzzleFirstEntryFlags[Puzzle_FirstEntryCount] = {};

// The scenario.
std::int32_t Interp_Variables[Interp_VariableCount] = {};
std::int32_t Interp_Flags[Interp_FlagCount] = {};
// Uses the same table as Var, so the units and the tests agree on variable ids.
std::int32_t Interp_GetVarId(const char* p_Name) {
    return hf::Find(hf::Variables, p_Name);
}
// The ",forced" suffix lets tests tell forced commands apart by string.
void RunOneCommand(const char* p_Command, std::int32_t p_Force) {
    rec.calls.push_back(std::string("RunOneCommand(") + p_Command + (p_Force != 0 ? ",forced)" : ")"));
}
void CtrlScenarIN() {
    rec.calls.push_back("CtrlScenarIN");
}
// The first argument is ignored; objects and characters get ids from the one shared list.
std::int32_t DefName_GetIdName(std::int32_t, const char* p_Name) {
    return hf::Find(hf::Names, p_Name);
}
CString KelWam_GetWamName() {
    return CString(rec.wam.c_str());
}

// The log.
void KelError_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    // The "erreur: " prefix tells error lines from debug lines in rec.log.
    rec.log.push_back("erreur: " + hf::Format(p_Format, arguments));
    va_end(arguments);
}
void KelDebug_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.log.push_back(hf::Format(p_Format, arguments));
    va_end(arguments);
}

// The input, the hand and the gaze.
std::uint8_t KelMouse_RightClick = 0;
std::uint8_t KelMain_InputFrozen = 0;
// Also zeroes OBJETENMAIN, as emptying the hand does.
void KelInterfaceJeu_ClearObjetEnMain() {
    rec.calls.push_back("KelInterfaceJeu_ClearObjetEnMain");
    hf::Var("OBJETENMAIN") = 0;
}
// Answers whatever Aim last stored, in radians.
void KelWarp_GetAngles(float& p_Heading, float& p_Pitch) {
    p_Heading = rec.heading;
    p_Pitch = rec.pitch;
}
void KelWarp_LockRotation() {
    rec.calls.push_back("KelWarp_LockRotation");
    rec.rotationLocked = true;
}
void KelWarp_UnlockRotation() {
    rec.calls.push_back("KelWarp_UnlockRotation");
    rec.rotationLocked = false;
}

// The view-animation table.
KelSpw_Table KelSpw_Tab;
std::int32_t KelSpw_PosTab[KelSpw_MaxEntries][2];
// Searches only the first count rows. On a miss it logs through KelDebug_Log, so CountLog can see
// it, and returns -1; the position is printed both raw and plus one, e.g. "Pos 2 (3)".
std::int32_t GetSPWid(std::int32_t p_OwnerId, std::int32_t p_Position) {
    for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i)
        if (KelSpw_PosTab[i][0] == p_OwnerId && KelSpw_PosTab[i][1] == p_Position) return i;
    KelDebug_Log("GetSPWid : Perso %d - Pos %d (%d) : Animation non référencée", p_OwnerId, p_Position,
                 p_Position + 1);
    return -1;
}

// The display and the sprite banks.
std::int32_t KelDisplay_GetWindowWidth() {
    return rec.windowWidth;
}
std::int32_t KelDisplay_GetScreenHeight() {
    // A fixed height, while the width comes from the recorder.
    return 600;
}
void KelDisplay_LockSurface() {
    rec.calls.push_back("KelDisplay_LockSurface");
}
void KelDisplay_UnlockSurface() {
    rec.calls.push_back("KelDisplay_UnlockSurface");
}
CString KelFile_GetSprPath(const CString& p_Name) {
    return p_Name;
}
// Each open is recorded, even for a missing bank; a name in missingBanks gives an empty CString to
// signal failure.
CString KelSpr_OpenBank(const CString& p_Name) {
    rec.calls.push_back(std::string("KelSpr_OpenBank(") + p_Name.c_str() + ")");
    if (rec.missingBanks.count(p_Name.c_str()) != 0) return CString();
    return p_Name;
}
void KelSpr_CloseBank(const CString& p_Name) {
    rec.calls.push_back(std::string("KelSpr_CloseBank(") + p_Name.c_str() + ")");
}
// The trailing float is neither used nor recorded.
void KelSpr_Aff(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y, float) {
    rec.calls.push_back(std::string("KelSpr_Aff(") + p_Bank.c_str() + "," + std::to_string(n) + "," +
                        std::to_string(x) + "," + std::to_string(y) + ")");
}
