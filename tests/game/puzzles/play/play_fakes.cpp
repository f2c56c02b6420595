// Recording fakes of the puzzle units' peers.
#include "tests/game/puzzles/play/play_fakes.h"

#include "framework/bitmap.h"
#include "framework/cstring.h"
#include "game/kernel/anim.h"
#include "game/kernel/config.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/memory.h"
#include "game/kernel/timer.h"
#include "game/kernel/variables.h"
#include "game/sound/sound.h"
#include "game/sprite/kelspr.h"
#include "media/sprite/sprlib.h"
#include "game/puzzles/puzzle.h"
#include "game/ui/interfacejeu.h"
#include "game/warp/wam.h"
#include "game/warp/warp.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace play_fakes {

// The one recorder every fake below writes into and every test helper reads; Reset() replaces it
// whole.
Recorder rec;

namespace {

// Maps from names to ids, indexed by table: 0 for characters, 1 for objects, 2 for variables.
// Reset() leaves them alone, so an id stays the same across tests.
std::map<std::string, std::int32_t> Names[3]; // characters, objects, variables
// Its address is given to each table entry AddEntry makes, so those entries point at something
// non-null.
std::uint8_t SpwData = 0;                     // what a used table entry points at

// A name seen for the first time gets the table's size plus one, so ids start at 1 and 0 never
// names anything. For example, a first object "A" gets 1, and "B" then gets 2; asking for "A"
// again returns 1.
std::int32_t Id(int p_Table, const char* p_Name) {
    auto& names = Names[p_Table];
    const auto found = names.find(p_Name);
    if (found != names.end()) return found->second;
    const auto id = static_cast<std::int32_t>(names.size() + 1);
    names.emplace(p_Name, id);
    return id;
}

std::string Format(const char* p_Format, va_list p_Arguments) {
    // Output past 511 characters is cut off by vsnprintf's bound.
    char text[512];
    std::vsnprintf(text, sizeof text, p_Format, p_Arguments);
    return text;
}

} // namespace

void Call(const std::string& p_Text) {
    rec.calls.push_back(p_Text);
}

// Sets the first-entry bytes to 1, so each unit restores on its first entry. The music volume goes
// back to 70, the same value it has at start-up.
void Reset() {
    KelSpw_FreeAll();
    rec = Recorder{};
    std::fill(Interp_Variables, Interp_Variables + Interp_VariableCount, 0);
    std::fill(Interp_Flags, Interp_Flags + Interp_FlagCount, 0);
    for (KelSpw_Entry& entry : KelSpw_Tab.entries)
        entry = KelSpw_Entry{};
    KelSpw_Tab.count = 0;
    KelAnim_Reset();
    std::fill(PuzzleFirstEntryFlags, PuzzleFirstEntryFlags + Puzzle_FirstEntryCount, std::uint8_t{1});
    Puzzle_FlagTour = 0;
    KelMain_InputFrozen = 0;
    KelMouse_LeftClick = KelMouse_RightClick = 0;
    KelMouse_X = KelMouse_Y = 0;
    KelSound_MusicVolume = 70;
    wam_game = wam_root{};
}

// Returns a reference into the scenario's variables, indexed by the same id Interp_GetVarId gives,
// so a test's write is what the puzzle reads.
std::int32_t& Var(const char* p_Name) {
    return Interp_Variables[Id(2, p_Name)];
}
std::int32_t Objet(const char* p_Name) {
    return Id(1, p_Name);
}
std::int32_t Perso(const char* p_Name) {
    return Id(0, p_Name);
}

KelSpw_Entry& AddEntry(std::int32_t p_Kind, const char* p_Owner, std::int32_t p_Anim, const char* p_File) {
    // Appends at the table's count, then picks the character or object table by kind. Every frame
    // slot starts free, so Shown() lists nothing until the puzzle sets a frame. The 20 frames
    // match what Spr_GetNb reports.
    KelSpw_Entry& entry = KelSpw_Tab.entries[KelSpw_Tab.count++];
    entry = KelSpw_Entry{};
    entry.name = CString(p_File);
    entry.owner_kind = p_Kind;
    entry.owner_id = p_Kind == KelAnim_Perso ? Perso(p_Owner) : Objet(p_Owner);
    entry.spw = &SpwData;
    entry.frame_count = 20;
    entry.animation.num_anim = p_Anim;
    for (std::int32_t& slot : entry.frame_tab)
        slot = KelSpw_FrameFree;
    return entry;
}

std::vector<std::string> CallsStarting(const std::string& p_Prefix) {
    std::vector<std::string> out;
    for (const std::string& call : rec.calls)
        if (call.rfind(p_Prefix, 0) == 0) out.push_back(call);
    return out;
}

std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (const std::string& call : CallsStarting("RunOneCommand("))
        out.push_back(call.substr(14, call.size() - 15));
    return out;
}

std::size_t CountLog(const std::string& p_Fragment) {
    return static_cast<std::size_t>(
        std::count_if(rec.log.begin(), rec.log.end(),
                      [&](const std::string& line) { return line.find(p_Fragment) != std::string::npos; }));
}

// Only the calls, the log and the drawn sprites are emptied; the loop mode, bag, screen size,
// files and banks set for a test stay.
void ClearRecords() {
    rec.calls.clear();
    rec.log.clear();
    rec.sprites.clear();
}

} // namespace play_fakes

namespace pf = play_fakes;
using pf::rec;

// What the dispatcher owns.
std::uint8_t Puzzle_FlagTour = 0;
std::uint8_t PuzzleFirstEntryFlags[Puzzle_FirstEntryCount] = {};

// What the view-animation loader needs: the files of rec.spwFiles load, as animations of 20
// frames.
wam_root wam_game;
wam_vue* current_vue = nullptr;
std::uint8_t KelTimer_SpwTick = 0;
namespace {
// Only blocks from KelMemory_Alloc are released by KelMemory_Free, but each free call is recorded
// with its tag, whatever the pointer.
std::set<void*> Allocated;
}
void* KelMemory_Alloc(std::size_t p_Size, const char*) {
    // calloc gives zeroed memory.
    void* block = std::calloc(1, p_Size);
    Allocated.insert(block);
    return block;
}
void KelMemory_Free(void* p_Block, const char* p_Tag) {
    pf::Call(std::string("KelMemory_Free(") + p_Tag + ")");
    if (Allocated.erase(p_Block) != 0) std::free(p_Block);
}
// A file exists only if the test listed it in rec.spwFiles, and Spw_Load agrees: 0 for a listed
// file, 3 otherwise.
bool KelFile_Exists(const CString& p_Path) {
    return rec.spwFiles.count(p_Path.c_str()) != 0;
}
std::int32_t KelFile_GetSizeByName(const CString&) {
    return 16;
}
CString KelFile_GetFullPath(const CString& p_Name) {
    return p_Name;
}
int Spw_Load(const std::string& p_Path, void*, std::size_t) {
    return rec.spwFiles.count(p_Path) != 0 ? 0 : 3;
}
int Spr_GetNb(const void*) {
    return 20;
}
wam_animation* wam_cherche_animation(wam_perso*, wam_animation*) {
    return nullptr;
}
std::int32_t DefName_GetParamInt(std::int32_t, const char*) {
    return 0;
}
// Recorded instead of ending the program, so a test can check for the message and go on.
void KelError_Fatal(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    pf::Call("Fatal(" + pf::Format(p_Format, arguments) + ")");
    va_end(arguments);
}
CString KelError_GetErrorText(int p_Code) {
    return CString(("error " + std::to_string(p_Code)).c_str());
}

// The scenario.
std::int32_t Interp_Variables[Interp_VariableCount] = {};
std::int32_t Interp_Flags[Interp_FlagCount] = {};
// Uses the same table as Var(), so a name read by the scenario and by a test has one id.
std::int32_t Interp_GetVarId(const char* p_Name) {
    return pf::Id(2, p_Name);
}
std::int32_t DefName_GetIdName(std::int32_t p_Section, const char* p_Name) {
    // The objects section uses the object table; any other section uses the character table.
    return p_Section == DefName_SectionObjets ? pf::Objet(p_Name) : pf::Perso(p_Name);
}
void RunOneCommand(const char* p_Command, std::int32_t p_Force) {
    pf::Call(std::string("RunOneCommand(") + p_Command + (p_Force != 0 ? ",forced)" : ")"));
}
void CtrlScenarIN() {
    pf::Call("CtrlScenarIN");
}
bool KelInventaire_HasObjet(std::int32_t p_ObjetId) {
    return rec.bag.count(p_ObjetId) != 0;
}
std::uint8_t KelMain_InputFrozen = 0;

// The log.
void KelError_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    // The "erreur: " prefix sets KelError_Log lines apart from KelDebug_Log lines in the one log.
    rec.log.push_back("erreur: " + pf::Format(p_Format, arguments));
    va_end(arguments);
}
void KelDebug_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.log.push_back(pf::Format(p_Format, arguments));
    va_end(arguments);
}

// Files, memory and sounds.
CString KelFile_GetSfxPath(const CString& p_Name) {
    // Gives "sfx\sound805.apc" for "sound805.apc", the form the tests compare against.
    return CString((std::string("sfx\\") + p_Name.c_str()).c_str());
}
CString KelFile_GetSpwPath(const CString& p_Name) {
    return CString((std::string("spw\\") + p_Name.c_str()).c_str());
}
CString KelFile_GetSprPath(const CString& p_Name) {
    return CString((std::string("spr\\") + p_Name.c_str()).c_str());
}
std::int32_t KelSound_MusicVolume = 70;
bool KelSound_LoadSfx(const CString& p_Name, std::int32_t p_Keep, std::int32_t p_Kind) {
    pf::Call(std::string("KelSound_LoadSfx(") + p_Name.c_str() + "," + std::to_string(p_Keep) + "," +
             std::to_string(p_Kind) + ")");
    return true;
}
bool KelSound_PlaySfx(const CString& p_Name) {
    pf::Call(std::string("KelSound_PlaySfx(") + p_Name.c_str() + ")");
    return true;
}
void KelSound_StopAllSfx() {
    pf::Call("KelSound_StopAllSfx");
}
void KelSound_SetMusicVolume(std::int32_t p_Volume) {
    pf::Call("KelSound_SetMusicVolume(" + std::to_string(p_Volume) + ")");
    KelSound_MusicVolume = p_Volume;
}

// The main-loop mode, the mouse and the cursor.
std::int32_t KelMain_GetLoop() {
    return rec.loop;
}
// Hands back the previous mode, which a caller can restore later.
std::int32_t KelMain_SetLoop(std::int32_t p_Mode) {
    pf::Call("KelMain_SetLoop(" + std::to_string(p_Mode) + ")");
    const std::int32_t previous = rec.loop;
    rec.loop = p_Mode;
    return previous;
}
std::uint8_t KelMouse_LeftClick = 0;
std::uint8_t KelMouse_RightClick = 0;
std::int32_t KelMouse_X = 0;
std::int32_t KelMouse_Y = 0;
void KelMouse_ResetPosition() {
    pf::Call("KelMouse_ResetPosition");
}
void KelMouse_ResetWarpSpeed() {
    pf::Call("KelMouse_ResetWarpSpeed");
}
void KelInterfaceJeu_ResetCurseur() {
    pf::Call("KelInterfaceJeu_ResetCurseur");
}
bool KelInterfaceJeu_AffCurseur() {
    pf::Call("KelInterfaceJeu_AffCurseur");
    return true;
}
CString KelInterfaceJeu_GetBankName() {
    return CString("Interface.spr");
}
void KelInterfaceJeu_SetCurseur(const CString& p_Bank, std::int32_t p_Sprite) {
    pf::Call(std::string("KelInterfaceJeu_SetCurseur(") + p_Bank.c_str() + "," + std::to_string(p_Sprite) +
             ")");
}

// The display and the sprites.
namespace {
CMemoryBitmap Screen;
}
std::int32_t KelDisplay_GetScreenWidth() {
    return rec.screenWidth;
}
std::int32_t KelDisplay_GetScreenHeight() {
    return rec.screenHeight;
}
std::int32_t KelDisplay_GetWindowWidth() {
    return rec.screenWidth;
}
std::int32_t KelDisplay_GetScreenDepth() {
    return 16;
}
CBitmap* KelDisplay_GetWorkingSurface() {
    return &Screen;
}
void KelDisplay_LockSurface() {
    pf::Call("KelDisplay_LockSurface");
}
void KelDisplay_UnlockSurface() {
    pf::Call("KelDisplay_UnlockSurface");
}
void KelDisplay_WindowFlip(std::int32_t p_Mode) {
    pf::Call("KelDisplay_WindowFlip(" + std::to_string(p_Mode) + ")");
}
void KelSpr_SetSurface(CBitmap*) {}
void KelWarp_Draw(CBitmap*) {
    pf::Call("KelWarp_Draw");
}
CString KelSpr_OpenBank(const CString& p_Path) {
    pf::Call(std::string("KelSpr_OpenBank(") + p_Path.c_str() + ")");
    const std::string path = p_Path.c_str();
    // Keeps what follows the last backslash, or the whole path when there is none, because npos +
    // 1 wraps to 0. Banks a test marked missing open as an empty name.
    const std::string name = path.substr(path.rfind('\\') + 1);
    if (rec.missingBanks.count(name) != 0) return CString();
    return CString(name.c_str());
}
void KelSpr_CloseBank(const CString& p_Bank) {
    pf::Call(std::string("KelSpr_CloseBank(") + p_Bank.c_str() + ")");
}
void KelSpr_Aff(const CString& p_Bank, std::int32_t p_Sprite, std::int32_t p_X, std::int32_t p_Y, float) {
    // Recorded as "bank number x y"; the last argument is ignored.
    rec.sprites.push_back(std::string(p_Bank.c_str()) + " " + std::to_string(p_Sprite) + " " +
                          std::to_string(p_X) + " " + std::to_string(p_Y));
}
