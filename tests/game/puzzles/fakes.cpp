// Recording fakes of the puzzle modules' peers.
#include "tests/game/puzzles/fakes.h"

#include "framework/bitmap.h"
#include "framework/cstring.h"
#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/memory.h"
#include "game/kernel/timer.h"
#include "game/kernel/variables.h"
#include "game/sprite/kelspr.h"
#include "media/sprite/sprlib.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/units.h"
#include "game/scene3d/dial.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/ui.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace puzzle_fakes {

// The one recorder that every fake in this file writes to and reads from; Reset replaces it with a
// fresh Recorder, so its defaults come back between tests.
Recorder rec;

namespace {

// A name's id is its position in this table, so ObjetId("CLE") gives 13. Position 0 is also what
// Find answers for a name it does not know.
const std::vector<std::string> Objets = {"OBJ_RIEN",         "LDM_CARTELIEUX",
                                         "BAG_MAP_TOUR",     "CHF_ECRIN_SCARABEE",
                                         "HOG_OBJ_CRANE",    "PMA_CRANE",
                                         "PAL_CRANE",        "CMP_TELECOMMANDE",
                                         "BAG_TELECOMMANDE", "PAL_TELECOMMANDE",
                                         "CMP_OMEGA",        "ANK_COUVERCLE",
                                         "ANK_SCEPTRE",      "CLE"};
// Ids for the other section that DefName_GetIdName resolves: PersoId("BAG_SOLDAT_PIERRE") gives 2.
const std::vector<std::string> Persos = {"HERO", "BAG_SOLDAT_TERRE", "BAG_SOLDAT_PIERRE"};
// The positions index Interp_Variables, so Var("OBJETENMAIN") is Interp_Variables[2].
// Interp_GetVarId answers from this same table, so the ids the code uses match the ones the tests
// read.
const std::vector<std::string> Variables = {"NONE", "VUE", "OBJETENMAIN", "CLICZONE"};

// The caller does va_start and va_end around this call. vsnprintf cuts longer output to 511
// characters plus the terminator, so no recorded line is longer than that.
std::string Format(const char* p_Format, va_list p_Arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, p_Format, p_Arguments);
    return text;
}

// A linear search. An unknown name is recorded as a Fatal call instead of stopping the test, so a
// test can look for it with CallsStarting("Fatal"). Its 0 then stands for the table's first entry.
std::int32_t Find(const std::vector<std::string>& p_Names, const char* p_Name) {
    const auto found = std::find(p_Names.begin(), p_Names.end(), p_Name);
    if (found == p_Names.end()) {
        rec.calls.push_back(std::string("Fatal(unknown name ") + p_Name + ")");
        return 0;
    }
    return static_cast<std::int32_t>(found - p_Names.begin());
}

// Every fake's trace goes through here, so rec.calls keeps the exact order of the calls across all
// the fakes.
void Call(const std::string& p_Text) {
    rec.calls.push_back(p_Text);
}

} // namespace

// Resets game state that lives outside the recorder as well: the interpreter arrays, the
// view-animation table, the clicked zone, the tower and interdim flags, and both mouse buttons.
void Reset() {
    rec = Recorder{};
    std::fill(Interp_Variables, Interp_Variables + Interp_VariableCount, 0);
    std::fill(Interp_Flags, Interp_Flags + Interp_FlagCount, 0);
    // The entries are cleared as well as the count, so a table that a later test refills starts
    // from default entries.
    for (KelSpw_Entry& entry : KelSpw_Tab.entries)
        entry = KelSpw_Entry{};
    KelSpw_Tab.count = 0;
    Puzzle_ZoneCliquee = wam_zclic{};
    Puzzle_FlagTour = 0;
    Puzzle_FlagInterdim = 0;
    KelMouse_LeftClick = KelMouse_RightClick = 0;
}

// Returns a reference, so a test can both set and read the variable, as in Var("OBJETENMAIN") =
// id.
std::int32_t& Var(const char* p_Name) {
    return Interp_Variables[Find(Variables, p_Name)];
}
std::int32_t ObjetId(const char* p_Name) {
    return Find(Objets, p_Name);
}
std::int32_t PersoId(const char* p_Name) {
    return Find(Persos, p_Name);
}

// rfind with position 0 only checks for the prefix at the start. An empty prefix matches every
// call.
std::vector<std::string> CallsStarting(const std::string& p_Prefix) {
    std::vector<std::string> out;
    for (const std::string& call : rec.calls)
        if (call.rfind(p_Prefix, 0) == 0) out.push_back(call);
    return out;
}

// Counts the log lines that contain the fragment, not the number of occurrences. A line holding it
// twice counts once.
std::size_t CountLog(const std::string& p_Fragment) {
    return static_cast<std::size_t>(
        std::count_if(rec.log.begin(), rec.log.end(),
                      [&](const std::string& line) { return line.find(p_Fragment) != std::string::npos; }));
}

} // namespace puzzle_fakes

using puzzle_fakes::rec;
namespace pf = puzzle_fakes;

// The units and overlays record their calls; a frame hook given the zone records its id.
#define FAKE_HOOK(name)                                                                                      \
    void name() {                                                                                            \
        pf::Call(#name);                                                                                     \
    }
// The zone is taken by value, and only its id goes into the text, as in "PuzzleLoups_Continue(7)".
#define FAKE_ZONE_HOOK(name)                                                                                 \
    void name(wam_zclic p_Zone) {                                                                            \
        pf::Call(std::string(#name "(") + std::to_string(p_Zone.id) + ")");                                  \
    }

FAKE_HOOK(PuzzleToupies_Init)
FAKE_HOOK(PuzzleToupies_Continue)
void PuzzleToupies_ClicZone(const wam_zclic* p_Zone) {
    // This unit takes the zone by pointer, but its record has the same form as the other zone
    // hooks.
    pf::Call("PuzzleToupies_ClicZone(" + std::to_string(p_Zone->id) + ")");
}
FAKE_HOOK(PuzzleLoups_Init)
FAKE_ZONE_HOOK(PuzzleLoups_Continue)
FAKE_HOOK(PuzzleLance_Init)
FAKE_ZONE_HOOK(PuzzleLance_Continue)
FAKE_HOOK(PuzzleLance_ReloadSprBank)
FAKE_HOOK(PuzzleCoeurs_Init)
FAKE_ZONE_HOOK(PuzzleCoeurs_Continue)
FAKE_HOOK(PuzzleOurs_Init)
FAKE_HOOK(PuzzleOurs_Continue)
FAKE_HOOK(PuzzleTigre_Init)
FAKE_ZONE_HOOK(PuzzleTigre_Continue)
FAKE_HOOK(PuzzleTigre_ReloadSprBank)
FAKE_HOOK(PuzzleEtoilesCFuner_Init)
FAKE_ZONE_HOOK(PuzzleEtoilesCFuner_Continue)
FAKE_HOOK(PuzzlePlumes_Init)
FAKE_ZONE_HOOK(PuzzlePlumes_Continue)
FAKE_HOOK(PuzzleIsis_Init)
FAKE_ZONE_HOOK(PuzzleIsis_Continue)
FAKE_HOOK(PuzzleBalance_Init)
FAKE_ZONE_HOOK(PuzzleBalance_Continue)
FAKE_HOOK(PuzzleGarde_Init)
FAKE_ZONE_HOOK(PuzzleGarde_Continue)
FAKE_HOOK(PuzzleGarde_ReloadSprBank)
FAKE_HOOK(PuzzleSinge_Init)
FAKE_HOOK(PuzzleBananes_Init)
FAKE_HOOK(PuzzleBananes_Continue)
FAKE_HOOK(PuzzleTour_Init)
FAKE_ZONE_HOOK(PuzzleTour)
FAKE_HOOK(PuzzleSalleEtoile_Init)
FAKE_ZONE_HOOK(PuzzleSalleEtoile_Continue)
FAKE_HOOK(PuzzleTiroirsVerrou_Init)
void PuzzleTiroirsVerrou_Continue(wam_zclic p_Zone) {
    pf::Call("PuzzleTiroirsVerrou_Continue(" + std::to_string(p_Zone.id) + ")");
    // With solvesOnContinue set, any Continue marks the unit solved, and IsSolved answers true
    // from then on until Reset.
    if (rec.solvesOnContinue) rec.tiroirsSolved = true;
}
FAKE_HOOK(PuzzleTiroirsVerrou_Resolu)
bool PuzzleTiroirsVerrou_IsSolved() {
    return rec.tiroirsSolved;
}
FAKE_HOOK(PuzzleTiroirs_Init)
FAKE_ZONE_HOOK(PuzzleTiroirs_Continue)
FAKE_HOOK(PuzzleInterdim_Init)
FAKE_ZONE_HOOK(PuzzleInterdim_Continue)
FAKE_HOOK(PuzzleCouloir_Init)
void PuzzleCouloir_Continue(wam_zclic p_Zone) {
    pf::Call("PuzzleCouloir_Continue(" + std::to_string(p_Zone.id) + ")");
    // The same as the drawers' unit: the solved state sticks once a Continue sets it.
    if (rec.solvesOnContinue) rec.couloirSolved = true;
}
FAKE_HOOK(PuzzleCouloir_Resolu)
bool PuzzleCouloir_IsSolved() {
    return rec.couloirSolved;
}
FAKE_HOOK(PuzzleRhea_Init)
FAKE_ZONE_HOOK(PuzzleRhea_Continue)

FAKE_HOOK(KelCarte_Start)
FAKE_HOOK(KelCarte_ReloadSprBank)
FAKE_HOOK(KelCarteTour_Start)
FAKE_HOOK(KelCarteTour_ReloadSprBank)
FAKE_HOOK(KelScarabee_Start)
FAKE_HOOK(KelScarabee_ReloadSprBank)
FAKE_HOOK(KelCraneBagdad_Start)
FAKE_HOOK(KelCraneBagdad_ReloadSprBank)
FAKE_HOOK(KelCraneBagdad_GotoInterdim)
FAKE_HOOK(PuzzleTelecommande_Start)
FAKE_HOOK(PuzzleTelecommande_ReloadSprBank)
FAKE_HOOK(KelEcrin_Start)
FAKE_HOOK(KelEcrin_ReloadSprBank)
FAKE_HOOK(KelLicorne_Start)
FAKE_HOOK(KelGBoy_ReloadSprBank)
FAKE_HOOK(KelInterfaceJeu_ReloadSprBank)
FAKE_HOOK(KelInventaire_ReloadSprBank)
FAKE_HOOK(KelInterfaceJeu_ResetCurseur)
bool KelInterfaceJeu_AffCurseur() {
    pf::Call("KelInterfaceJeu_AffCurseur");
    // Always reports that the cursor was drawn.
    return true;
}
FAKE_HOOK(KelMouse_ResetPosition)
FAKE_HOOK(KelMouse_ResetWarpSpeed)
FAKE_HOOK(CtrlScenarIN)

void KelInterfaceJeu_ClearObjetEnMain() {
    pf::Call("KelInterfaceJeu_ClearObjetEnMain");
    // Also empties the hand variable, so a test sees the object leave the hand as the real
    // interface would leave it.
    pf::Var("OBJETENMAIN") = 0;
}
CString KelInterfaceJeu_GetBankName() {
    return CString("Interface.spr");
}
void KelInterfaceJeu_SetCurseur(const CString& p_Bank, std::int32_t p_Sprite) {
    pf::Call(std::string("KelInterfaceJeu_SetCurseur(") + p_Bank.c_str() + "," + std::to_string(p_Sprite) +
             ")");
}

// The scenario.
std::int32_t Interp_Variables[Interp_VariableCount] = {};
std::int32_t Interp_Flags[Interp_FlagCount] = {};
std::int32_t Interp_GetVarId(const char* p_Name) {
    return pf::Find(pf::Variables, p_Name);
}
void RunOneCommand(const char* p_Command, std::int32_t p_Force) {
    // A nonzero force adds ",forced", as in "RunOneCommand((X),forced)".
    pf::Call(std::string("RunOneCommand(") + p_Command + (p_Force != 0 ? ",forced)" : ")"));
}
std::int32_t DefName_GetIdName(std::int32_t p_Section, const char* p_Name) {
    // DefName_SectionObjets reads the object table, and any other section reads the character
    // table. An unknown name records a Fatal and gives 0.
    return p_Section == DefName_SectionObjets ? pf::ObjetId(p_Name) : pf::PersoId(p_Name);
}
std::int32_t DefName_GetParamInt(std::int32_t, const char*) {
    // Every parameter reads as 0, whatever the section and name.
    return 0;
}
void KelDial_PlayVoice(std::int32_t p_Dialogue, std::int32_t p_Line, std::int32_t p_Red, std::int32_t p_Green,
                       std::int32_t p_Blue) {
    // 96 bytes hold the name plus five 32-bit integers even at their longest.
    char text[96];
    std::snprintf(text, sizeof text, "KelDial_PlayVoice(%d,%d,%d,%d,%d)", p_Dialogue, p_Line, p_Red, p_Green,
                  p_Blue);
    pf::Call(text);
}
CString KelWam_GetWamName() {
    // Answers rec.wam, which is empty after Reset until a test sets it.
    return CString(rec.wam.c_str());
}

// The log.
void KelError_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    // The "erreur: " prefix sets these lines apart from debug lines for CountLog. Nothing is added
    // to rec.calls.
    rec.log.push_back("erreur: " + pf::Format(p_Format, arguments));
    va_end(arguments);
}
void KelError_Fatal(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    // A fatal error is recorded as a call and then returns, so the code under test keeps running.
    pf::Call("Fatal(" + pf::Format(p_Format, arguments) + ")");
    va_end(arguments);
}
CString KelError_GetErrorText(int p_Code) {
    // A code of 5 gives "error 5".
    return CString(("error " + std::to_string(p_Code)).c_str());
}
void KelDebug_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    // Debug lines are stored as formatted, without a prefix.
    rec.log.push_back(pf::Format(p_Format, arguments));
    va_end(arguments);
}

// The main-loop mode and the mouse.
std::int32_t KelMain_GetLoop() {
    return rec.loop;
}
// Returns the mode it replaces: after Reset, KelMain_SetLoop(5) records "KelMain_SetLoop(5)" and
// returns 3.
std::int32_t KelMain_SetLoop(std::int32_t p_Mode) {
    pf::Call("KelMain_SetLoop(" + std::to_string(p_Mode) + ")");
    const std::int32_t previous = rec.loop;
    rec.loop = p_Mode;
    return previous;
}
// Tests set these to stand for a click. Reset puts both back to 0.
std::uint8_t KelMouse_LeftClick = 0;
std::uint8_t KelMouse_RightClick = 0;

// The display and the sprite banks.
namespace {
// The one working surface that GetWorkingSurface hands out every time.
CMemoryBitmap Screen;
}
std::int32_t KelDisplay_GetScreenWidth() {
    // A fixed size, separate from rec.windowWidth, which defaults to 800.
    return 801;
}
std::int32_t KelDisplay_GetScreenHeight() {
    return 601;
}
std::int32_t KelDisplay_GetWindowWidth() {
    return rec.windowWidth;
}
std::int32_t KelDisplay_GetScreenDepth() {
    return rec.screenDepth;
}
CBitmap* KelDisplay_GetWorkingSurface() {
    return &Screen;
}
void KelDisplay_LockSurface() {
    pf::Call("KelDisplay_LockSurface");
    // Tracks the lock state, so a test can check that the surface was unlocked again.
    rec.locked = true;
}
void KelDisplay_UnlockSurface() {
    pf::Call("KelDisplay_UnlockSurface");
    rec.locked = false;
}
void KelDisplay_WindowFlip(std::int32_t p_Mode) {
    pf::Call("KelDisplay_WindowFlip(" + std::to_string(p_Mode) + ")");
}
void KelSpr_SetSurface(CBitmap*) {
    pf::Call("KelSpr_SetSurface");
}
void KelWarp_Draw(CBitmap*) {
    pf::Call("KelWarp_Draw");
}
CString KelFile_GetSprPath(const CString& p_Name) {
    // Prefixes the directory, so "Interface.spr" becomes "spr\Interface.spr".
    return CString((std::string("spr\\") + p_Name.c_str()).c_str());
}
CString KelSpr_OpenBank(const CString& p_Name) {
    pf::Call(std::string("KelSpr_OpenBank(") + p_Name.c_str() + ")");
    // A name in missingBanks still records the call, but it answers an empty CString and is not
    // added to openBanks.
    if (rec.missingBanks.count(p_Name.c_str()) != 0) return CString();
    rec.openBanks.insert(p_Name.c_str());
    return p_Name;
}
void KelSpr_CloseBank(const CString& p_Name) {
    pf::Call(std::string("KelSpr_CloseBank(") + p_Name.c_str() + ")");
    // Erasing a name that is not open leaves the set unchanged. Only the call is recorded.
    rec.openBanks.erase(p_Name.c_str());
}
