// Recording fakes of the kernel and the peers of the warp modules.
#include "tests/game/warp/world/warp_fakes.h"

#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/kernel/memory.h"
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "game/ui/ui.h"
#include "game/warp/spf.h"
#include "game/warp/warp.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace warp_fakes {

// The single recorder that every fake below writes into; Reset replaces it with a default one, so
// tests read only what happened since their last Reset.
Recorder rec;

namespace {

// Ids handed out by Interp_GetVarId, in the order names are first asked for.
std::map<std::string, std::int32_t> VarIds;
// Name tables per section, filled by SetNames; indexing an unset section creates an empty table,
// so DefName_GetIdName then throws for any name.
std::map<std::int32_t, std::vector<std::string>> Names;

// Texts longer than the buffer are cut by vsnprintf, which keeps the terminator, so at most 1023
// characters survive.
std::string Format(const char* p_Format, va_list p_Arguments) {
    char text[1024];
    std::vsnprintf(text, sizeof text, p_Format, p_Arguments);
    return text;
}

// Case-blind equality that also needs equal length: "door" matches "DOOR", but "door" against
// "doors" stops with p_B[4] not zero and fails.
bool SameLetters(const std::string& p_A, const char* p_B) {
    std::size_t i = 0;
    for (; i < p_A.size() && p_B[i] != 0; ++i)
        if (std::toupper(static_cast<unsigned char>(p_A[i])) !=
            std::toupper(static_cast<unsigned char>(p_B[i])))
            return false;
    return i == p_A.size() && p_B[i] == 0;
}

} // namespace

// Clearing VarIds makes ids start again from 0, and KelWarp_SpwClic goes back to -1, the same
// value it starts with.
void Reset() {
    rec = Recorder{};
    VarIds.clear();
    Names.clear();
    for (std::int32_t& value : Interp_Variables)
        value = 0;
    KelMouse_LeftClick = 0;
    KelWarp_SpwClic = -1;
}

std::int32_t& Var(const char* p_Name) {
    return Interp_Var(p_Name);
}

void SetNames(std::int32_t p_Section, const std::vector<std::string>& p_Names) {
    Names[p_Section] = p_Names;
}

// Each recorded line counts once, however often the fragment occurs in it.
std::size_t CountErrors(const std::string& p_Fragment) {
    std::size_t count = 0;
    for (const std::string& line : rec.errors)
        if (line.find(p_Fragment) != std::string::npos) ++count;
    return count;
}

} // namespace warp_fakes

using warp_fakes::rec;

std::int32_t Interp_Variables[Interp_VariableCount];
// The id is the map's size before the insert: "A" gets 0, "B" gets 1, and asking for "A" again
// finds the existing entry and answers 0.
std::int32_t Interp_GetVarId(const char* p_Name) {
    auto [it, added] =
        warp_fakes::VarIds.try_emplace(p_Name, static_cast<std::int32_t>(warp_fakes::VarIds.size()));
    return it->second;
}

void KelError_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.errors.push_back(warp_fakes::Format(p_Format, arguments));
    va_end(arguments);
}
// Throwing GameEnded lets a test catch the end of the game; va_end runs before the throw so the
// argument list is closed.
void KelError_Quit(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    const std::string text = warp_fakes::Format(p_Format, arguments);
    va_end(arguments);
    throw warp_fakes::GameEnded("Quit: " + text);
}
void KelError_Fatal(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    const std::string text = warp_fakes::Format(p_Format, arguments);
    va_end(arguments);
    throw warp_fakes::GameEnded("Fatal: " + text);
}
CString KelError_GetErrorText(int p_Code) {
    return CString(("error " + std::to_string(p_Code)).c_str());
}
void KelDebug_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.debug.push_back(warp_fakes::Format(p_Format, arguments));
    va_end(arguments);
}

// With failAllocation set, logs the same kind of debug line and answers null without counting;
// otherwise counts the block and answers it zero-filled through calloc.
void* KelMemory_AllocZero(std::size_t p_Size, const char* p_Tag) {
    if (rec.failAllocation) {
        KelDebug_Log("Memory Full (%s)", p_Tag);
        return nullptr;
    }
    ++rec.allocations;
    rec.lastAllocation = p_Size;
    return std::calloc(1, p_Size);
}
// Lowers the count for every call, so allocations returns to 0 once every block taken has been
// freed.
void KelMemory_Free(void* p_Block, const char*) {
    --rec.allocations;
    std::free(p_Block);
}

// A fixed 640 by 480 screen, the size the picking tests aim their clicks at.
std::int32_t KelDisplay_GetScreenWidth() {
    return 640;
}
std::int32_t KelDisplay_GetScreenHeight() {
    return 480;
}

CString KelCdPath_GetDataRoot() {
    return CString(rec.dataRoot.c_str());
}
// Joined after dataRoot by WamFixture::WamPath to make the path the reader opens.
CString KelFile_GetWamPath(const CString& p_Name) {
    return CString("wam\\") + p_Name;
}

// Answers the index of the first name that matches regardless of case; with no match it throws the
// way KelError_Fatal does.
std::int32_t DefName_GetIdName(std::int32_t p_Section, const char* p_Name) {
    const auto& names = warp_fakes::Names[p_Section];
    for (std::size_t i = 0; i < names.size(); ++i)
        if (warp_fakes::SameLetters(names[i], p_Name)) return static_cast<std::int32_t>(i);
    throw warp_fakes::GameEnded(std::string("Fatal: name ") + p_Name);
}

std::uint8_t KelMouse_LeftClick = 0;
void KelMouse_CenterCursor() {
    rec.calls.push_back("KelMouse_CenterCursor");
}
// Records DEPARTVUE as it is at the moment of the call, then runs the test's leavePass hook if one
// is set.
void CtrlScenarOUT() {
    rec.calls.push_back("CtrlScenarOUT(DEPARTVUE=" + std::to_string(warp_fakes::Var("DEPARTVUE")) + ")");
    if (rec.leavePass) rec.leavePass();
}
bool KelInterfaceJeu_IsChooseSujetOpen() {
    return rec.chooseSujetOpen;
}
bool KelInterfaceJeu_IsInventaireOpen() {
    return rec.inventaireOpen;
}
void Puzzle_ClicZone(const wam_zclic* p_Zone) {
    rec.calls.push_back("Puzzle_ClicZone(" + std::to_string(p_Zone->id) + ")");
}
void Puzzle_ReloadSprBank() {
    rec.calls.push_back("Puzzle_ReloadSprBank");
}

std::int32_t KelWarp_SpwClic = -1;
void KelSpr_InitSpf(wam_vue* p_Depart, wam_vue* p_Arrivee) {
    rec.calls.push_back("KelSpr_InitSpf(" + std::to_string(p_Depart->id) + "," +
                        std::to_string(p_Arrivee->id) + ")");
}
void KelBruitages_ClearVue() {
    rec.calls.push_back("KelBruitages_ClearVue");
}
void KelBruitages_InitWam(const CString& p_FileName) {
    rec.calls.push_back(std::string("KelBruitages_InitWam(") + p_FileName.c_str() + ")");
}
void KelWarp_EnterVue(wam_vue* p_Vue) {
    rec.calls.push_back("KelWarp_EnterVue(" + std::to_string(p_Vue->id) + ")");
}
