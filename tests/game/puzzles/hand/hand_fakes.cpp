// Recording fakes of the peers of the overlays and picture units.
#include "tests/game/puzzles/hand/hand_fakes.h"

#include "framework/bitmap.h"
#include "framework/cstring.h"
#include "game/kernel/anim.h"
#include "game/kernel/chapter.h"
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
#include "game/sound/sound.h"
#include "game/sprite/kelspr.h"
#include "media/sprite/sprlib.h"
#include "game/text/fonts.h"
#include "game/puzzles/puzzle.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/ui.h"
#include "game/warp/warp.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hand_fakes {

// The one recorder that every fake below appends to. Reset replaces it whole, so tests read calls,
// log lines, the loop mode, the inventory and the voice set from it between two Resets.
Recorder rec;

namespace {

// Builds the object name table, where an object's index is its id. The 18 fixed names take 0..17,
// with OBJ_RIEN at 0. The Isis tiles follow interleaved: LDM_ISISKI0 is 18, LDM_ISISKS0 is 19,
// LDM_ISISKI1 is 20, up to 41. LDM_PLUME0..9 take 42..51.
std::vector<std::string> MakeObjets() {
    std::vector<std::string> names = {"OBJ_RIEN",           "LDM_CARTELIEUX",   "HOG_OBJ_CRANE",
                                      "CHF_ECRIN_SCARABEE", "CMP_TELECOMMANDE", "LDM_BALANCEPE",
                                      "LDM_BALANCE_PR",     "LDM_POISSON2",     "PAL_COEUR_CERF",
                                      "PAL_COEUR_AVROCH",   "PAL_COEUR_CHEVAL", "PAL_COEUR_BOUQUETIN",
                                      "CHF_ETOILE01",       "LDM_COUVERCLE",    "LDM_PLUMES",
                                      "LDM_BALANCE",        "LDM_CLEFCOFFRE",   "CLE"};
    // Each pass pushes one tile of each set, which is why the two sets alternate in the table
    // rather than forming two runs of 12.
    for (int n = 0; n < 12; ++n) {
        names.push_back("LDM_ISISKI" + std::to_string(n));
        names.push_back("LDM_ISISKS" + std::to_string(n));
    }
    for (int k = 0; k < 10; ++k)
        names.push_back("LDM_PLUME" + std::to_string(k));
    return names;
}
const std::vector<std::string> Objets = MakeObjets();
// The index of each name is the variable's slot in Interp_Variables. An unknown name resolves to
// 0, which is NONE here and OBJ_RIEN in Objets.
const std::vector<std::string> Variables = {"NONE",
                                            "VUE",
                                            "OBJETENMAIN",
                                            "CLICZONE",
                                            "TROP_DE_PLUMES",
                                            "GP_PAS_VU",
                                            "LDM_CHAPITRE_DEPART",
                                            "LDM_CHAPITRE_ARRIVEE",
                                            "LDM_CARREAUENMAIN"};

// Maps a bank's bare file name and a sprite number to a width and height. A pair missing from the
// map is a DefaultSprite square.
std::map<std::pair<std::string, std::int32_t>, std::pair<std::int32_t, std::int32_t>> SpriteSizes;
constexpr std::int32_t DefaultSprite = 20;

// Output past 511 characters is cut off. vsnprintf consumes the va_list, so each caller opens and
// closes its own.
std::string Format(const char* p_Format, va_list p_Arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, p_Format, p_Arguments);
    return text;
}

// A linear search. An unknown name records a Fatal line instead of stopping and yields 0, so a
// test goes on and can count that line.
std::int32_t Find(const std::vector<std::string>& p_Names, const char* p_Name) {
    const auto found = std::find(p_Names.begin(), p_Names.end(), p_Name);
    if (found == p_Names.end()) {
        rec.calls.push_back(std::string("Fatal(unknown name ") + p_Name + ")");
        return 0;
    }
    return static_cast<std::int32_t>(found - p_Names.begin());
}

// Strips everything up to the last backslash, so "spr\Carte.spr" matches a size set for
// "Carte.spr". With no backslash, npos + 1 wraps to 0 and the whole name is kept.
std::pair<std::int32_t, std::int32_t> SizeOf(const CString& p_Bank, std::int32_t p_Sprite) {
    std::string bank = p_Bank.c_str();
    bank = bank.substr(bank.find_last_of('\\') + 1);
    const auto found = SpriteSizes.find({bank, p_Sprite});
    return found == SpriteSizes.end() ? std::pair{DefaultSprite, DefaultSprite} : found->second;
}

// Records the full bank path, e.g. "KelSpr_Aff(spr\Carte.spr,1,391,301)".
void DrawCall(const char* p_What, const CString& p_Bank, std::int32_t p_Sprite, std::int32_t p_X,
              std::int32_t p_Y) {
    rec.calls.push_back(std::string(p_What) + "(" + p_Bank.c_str() + "," + std::to_string(p_Sprite) + "," +
                        std::to_string(p_X) + "," + std::to_string(p_Y) + ")");
}

} // namespace

// Restores every shared global the fakes and units read. The mouse is centred at 400,300 on the
// 800 x 600 screen, the chapter is 0 and the world is 2, not the definitions' 0.
void Reset() {
    rec = Recorder{};
    SpriteSizes.clear();
    std::fill(Interp_Variables, Interp_Variables + Interp_VariableCount, 0);
    std::fill(Interp_Flags, Interp_Flags + Interp_FlagCount, 0);
    for (KelSpw_Entry& entry : KelSpw_Tab.entries)
        entry = KelSpw_Entry{};
    KelSpw_Tab.count = 0;
    Puzzle_ZoneCliquee = wam_zclic{};
    KelMouse_LeftClick = KelMouse_RightClick = 0;
    KelMouse_X = 400;
    KelMouse_Y = 300;
    KelMain_InputFrozen = 0;
    KelNav_Recalage = 0;
    Interp_Chapter = 0;
    Interp_CurrentWorld = 2;
}

// Returns a reference, so a test can both read and assign a variable by name. An unknown name
// records a Fatal and aliases slot 0.
std::int32_t& Var(const char* p_Name) {
    return Interp_Variables[Find(Variables, p_Name)];
}
std::int32_t Id(const char* p_Objet) {
    return Find(Objets, p_Objet);
}

// rfind starting at position 0 only matches at the start, so this is a prefix filter that keeps
// recording order.
std::vector<std::string> CallsStarting(const std::string& p_Prefix) {
    std::vector<std::string> out;
    for (const std::string& call : rec.calls)
        if (call.rfind(p_Prefix, 0) == 0) out.push_back(call);
    return out;
}
// Counts whole-string matches only; CountLog below matches substrings. For example,
// CountLog("erreur") counts every KelError_Log line through its prefix.
std::size_t Count(const std::string& p_Call) {
    return static_cast<std::size_t>(std::count(rec.calls.begin(), rec.calls.end(), p_Call));
}
std::size_t CountLog(const std::string& p_Fragment) {
    return static_cast<std::size_t>(
        std::count_if(rec.log.begin(), rec.log.end(),
                      [&](const std::string& line) { return line.find(p_Fragment) != std::string::npos; }));
}

// Give the bank as the bare file name, as SizeOf compares it. Setting the same pair again
// overwrites it.
void SetSpriteSize(const std::string& p_Bank, std::int32_t p_Sprite, std::int32_t p_Width,
                   std::int32_t p_Height) {
    SpriteSizes[{p_Bank, p_Sprite}] = {p_Width, p_Height};
}

// Appends at KelSpw_Tab.count, and every entry shares one static 4-byte buffer as its spw. The
// entry gets 16 frames ending at 15, is shown, and has every frame-table slot free. It also raises
// KelSpw_Ready and returns a reference so a test can adjust the entry.
KelSpw_Entry& AddObjetEntry(const char* p_Objet, std::int32_t p_Kind) {
    static std::uint8_t data[4];
    KelSpw_Entry& e = KelSpw_Tab.entries[KelSpw_Tab.count++];
    e.spw = data;
    e.owner_kind = p_Kind;
    e.owner_id = Id(p_Objet);
    e.frame_count = 16;
    e.end_frame = 15;
    e.shown = 1;
    e.frame_anim = 1;
    std::fill(std::begin(e.frame_tab), std::end(e.frame_tab), KelSpw_FrameFree);
    KelSpw_Ready = 1;
    return e;
}

// Uses the first entry of kind 2 owned by the object. It reads its frame table up to the first
// free slot and drops skipped slots. The result is empty when no such entry exists or the table
// starts free.
std::vector<std::int32_t> Shown(const char* p_Objet) {
    const std::int32_t id = Id(p_Objet);
    for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i) {
        const KelSpw_Entry& e = KelSpw_Tab.entries[i];
        if (e.owner_kind != 2 || e.owner_id != id) continue;
        std::vector<std::int32_t> frames;
        for (std::int32_t slot : e.frame_tab) {
            if (slot == KelSpw_FrameFree) break;
            if (slot != KelSpw_FrameSkipped) frames.push_back(slot);
        }
        return frames;
    }
    return {};
}

// Starts from a default record. The name is truncated to the nom buffer by snprintf.
wam_zclic Zone(const char* p_Name, std::int32_t p_Kind, std::int32_t p_Id) {
    wam_zclic zone;
    zone.type_zone = p_Kind;
    zone.id = p_Id;
    std::snprintf(zone.nom, sizeof zone.nom, "%s", p_Name);
    return zone;
}

} // namespace hand_fakes

using hand_fakes::rec;
namespace hf = hand_fakes;

wam_zclic Puzzle_ZoneCliquee;
// The 21 initializers set each listed first-entry flag to 1.
std::uint8_t PuzzleFirstEntryFlags[Puzzle_FirstEntryCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                              1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The scenario.
std::int32_t Interp_Variables[Interp_VariableCount] = {};
std::int32_t Interp_Flags[Interp_FlagCount] = {};
std::int32_t Interp_Chapter = 0;
std::int32_t Interp_CurrentWorld = 0;
// Resolves against the same table as Var, so ids seen by the unit and by the tests agree.
std::int32_t Interp_GetVarId(const char* p_Name) {
    return hf::Find(hf::Variables, p_Name);
}
// Only records the command, adding ",forced" when p_Force is nonzero. The single command it
// carries out is "(ObjetEnMain=0)", which empties the hand variable.
void RunOneCommand(const char* p_Command, std::int32_t p_Force) {
    rec.calls.push_back(std::string("RunOneCommand(") + p_Command + (p_Force != 0 ? ",forced)" : ")"));
    if (std::strcmp(p_Command, "(ObjetEnMain=0)") == 0) hf::Var("OBJETENMAIN") = 0;
}
void CtrlScenarIN() {
    rec.calls.push_back("CtrlScenarIN");
}
// Only the objects section resolves; any other section records a Fatal and gives 0.
std::int32_t DefName_GetIdName(std::int32_t p_Section, const char* p_Name) {
    if (p_Section != DefName_SectionObjets) {
        rec.calls.push_back(std::string("Fatal(unknown name ") + p_Name + ")");
        return 0;
    }
    return hf::Id(p_Name);
}
// An id outside 0..51 writes an empty name. The output is bounded by DefName_NameBufferSize.
char* DefName_GetNameFromId(char* p_Name, std::int32_t, std::int32_t p_Id) {
    const std::string name =
        p_Id >= 0 && p_Id < static_cast<std::int32_t>(hf::Objets.size()) ? hf::Objets[p_Id] : "";
    std::snprintf(p_Name, DefName_NameBufferSize, "%s", name.c_str());
    return p_Name;
}
CString KelWam_GetWamName() {
    // A test may change rec.wam to change the world name the unit sees.
    return CString(rec.wam.c_str());
}

// The log.
void KelError_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    // The "erreur: " prefix lets CountLog("erreur") tell error lines from debug lines.
    rec.log.push_back("erreur: " + hf::Format(p_Format, arguments));
    va_end(arguments);
}
// Records into calls, not log, and returns, so code after a fatal error still runs under test.
void KelError_Fatal(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.calls.push_back("Fatal(" + hf::Format(p_Format, arguments) + ")");
    va_end(arguments);
}
CString KelError_GetErrorText(int p_Code) {
    // For example, code 5 gives "error 5".
    return CString(("error " + std::to_string(p_Code)).c_str());
}
void KelDebug_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.log.push_back(hf::Format(p_Format, arguments));
    va_end(arguments);
}

// The main loop, the mouse and the warp camera.
std::int32_t KelMain_GetLoop() {
    // The mode last set, 3 after Reset.
    return rec.loop;
}
// Returns the previous mode. From 3, setting 5 records "KelMain_SetLoop(5)" and returns 3.
std::int32_t KelMain_SetLoop(std::int32_t p_Mode) {
    rec.calls.push_back("KelMain_SetLoop(" + std::to_string(p_Mode) + ")");
    const std::int32_t previous = rec.loop;
    rec.loop = p_Mode;
    return previous;
}
// Reset restores these input and navigation globals.
std::uint8_t KelMain_InputFrozen = 0;
std::uint8_t KelMouse_LeftClick = 0;
std::uint8_t KelMouse_RightClick = 0;
std::int32_t KelMouse_X = 0;
std::int32_t KelMouse_Y = 0;
std::int32_t KelNav_Recalage = 0;
void KelMouse_ResetPosition() {
    rec.calls.push_back("KelMouse_ResetPosition");
}
void KelMouse_ResetWarpSpeed() {
    rec.calls.push_back("KelMouse_ResetWarpSpeed");
}

// The interface, the hand and the inventory.
bool KelInterfaceJeu_AffCurseur() {
    // Always reports that the cursor was drawn.
    rec.calls.push_back("KelInterfaceJeu_AffCurseur");
    return true;
}
void KelInterfaceJeu_ResetCurseur() {
    rec.calls.push_back("KelInterfaceJeu_ResetCurseur");
}
CString KelInterfaceJeu_GetBankName() {
    return CString("Interface.spr");
}
void KelInterfaceJeu_SetCurseur(const CString& p_Bank, std::int32_t p_Sprite) {
    rec.calls.push_back(std::string("KelInterfaceJeu_SetCurseur(") + p_Bank.c_str() + "," +
                        std::to_string(p_Sprite) + ")");
}
void KelInterfaceJeu_SetCurseurWarp(const CString& p_Bank, std::int32_t p_Sprite) {
    rec.calls.push_back(std::string("KelInterfaceJeu_SetCurseurWarp(") + p_Bank.c_str() + "," +
                        std::to_string(p_Sprite) + ")");
}
void KelInterfaceJeu_ClearCurseurWarp() {
    rec.calls.push_back("KelInterfaceJeu_ClearCurseurWarp");
}
// Mirrors the id into OBJETENMAIN, so tests see the hand through Var.
void KelInterfaceJeu_SetObjetEnMain(std::int32_t p_ObjetId) {
    rec.calls.push_back("KelInterfaceJeu_SetObjetEnMain(" + std::to_string(p_ObjetId) + ")");
    hf::Var("OBJETENMAIN") = p_ObjetId;
}
CString KelInventaire_GetObjetEnMainBank() {
    return CString("ObjetsEnMain.spr");
}
// The set ignores a duplicate id, but its parameter is overwritten. RemoveObjet leaves the
// parameter entry in place.
void KelInventaire_AddObjet(std::int32_t p_ObjetId, std::int32_t p_Param) {
    rec.calls.push_back("KelInventaire_AddObjet(" + std::to_string(p_ObjetId) + "," +
                        std::to_string(p_Param) + ")");
    rec.inventory.insert(p_ObjetId);
    rec.inventoryParams[p_ObjetId] = p_Param;
}
void KelInventaire_RemoveObjet(std::int32_t p_ObjetId) {
    rec.calls.push_back("KelInventaire_RemoveObjet(" + std::to_string(p_ObjetId) + ")");
    rec.inventory.erase(p_ObjetId);
}

// The display, sprites and banks.
namespace {
// The memory bitmap handed out as the working surface.
CMemoryBitmap Screen;
}
// A fixed 800 x 600 screen at depth 16.
std::int32_t KelDisplay_GetScreenWidth() {
    return 800;
}
std::int32_t KelDisplay_GetScreenHeight() {
    return 600;
}
std::int32_t KelDisplay_GetWindowWidth() {
    return 800;
}
std::int32_t KelDisplay_GetScreenDepth() {
    return 16;
}
CBitmap* KelDisplay_GetWorkingSurface() {
    return &Screen;
}
void KelDisplay_LockSurface() {
    rec.calls.push_back("KelDisplay_LockSurface");
}
void KelDisplay_UnlockSurface() {
    rec.calls.push_back("KelDisplay_UnlockSurface");
}
void KelDisplay_WindowFlip(std::int32_t p_Mode) {
    rec.calls.push_back("KelDisplay_WindowFlip(" + std::to_string(p_Mode) + ")");
}
void KelSpr_SetSurface(CBitmap*) {
    rec.calls.push_back("KelSpr_SetSurface");
}
void KelWarp_Draw(CBitmap*) {
    rec.calls.push_back("KelWarp_Draw");
}
// Prefixes "spr\", the directory that SizeOf and OpenBank strip again.
CString KelFile_GetSprPath(const CString& p_Name) {
    return CString((std::string("spr\\") + p_Name.c_str()).c_str());
}
// Returns the name itself as the handle, or an empty CString when the bare file name is in
// missingBanks. An empty handle makes the draws and hit test below do nothing.
CString KelSpr_OpenBank(const CString& p_Name) {
    rec.calls.push_back(std::string("KelSpr_OpenBank(") + p_Name.c_str() + ")");
    std::string file = p_Name.c_str();
    if (rec.missingBanks.count(file.substr(file.find_last_of('\\') + 1)) != 0) return CString();
    return p_Name;
}
void KelSpr_CloseBank(const CString& p_Name) {
    rec.calls.push_back(std::string("KelSpr_CloseBank(") + p_Name.c_str() + ")");
}
// An empty handle draws and hits nothing, as the sprite service refuses it.
void KelSpr_Aff(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y, float p_Opacity) {
    // A fully transparent draw is not recorded either.
    if (p_Bank.Length() == 0 || p_Opacity <= 0.0f) return;
    hf::DrawCall("KelSpr_Aff", p_Bank, n, x, y);
}
void KelSpr_AffCentre(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y,
                      float p_Opacity) {
    if (p_Bank.Length() == 0 || p_Opacity <= 0.0f) return;
    hf::DrawCall("KelSpr_AffCentre", p_Bank, n, x, y);
}
// Treats x,y as the top-left corner of a half-open rectangle. With the default 20, a sprite at
// x=391 is hit at 410 and missed at 411.
bool KelSpr_Collision(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y,
                      KelSpr_Point p_Point) {
    if (p_Bank.Length() == 0) return false;
    const auto [w, h] = hf::SizeOf(p_Bank, n);
    return p_Point.x >= x && p_Point.x < x + w && p_Point.y >= y && p_Point.y < y + h;
}

// Voices and text.
CString KelFile_GetVoicePath(const CString& p_Name) {
    // Prefixes "voix\" to the file name.
    return CString((std::string("voix\\") + p_Name.c_str()).c_str());
}
// Reports success only when the exact path passed, e.g. "voix\pret0390.apc", is in loadedVoices.
bool KelSound_LoadSfx(const CString& p_Name, std::int32_t p_Keep, std::int32_t p_Kind) {
    rec.calls.push_back(std::string("KelSound_LoadSfx(") + p_Name.c_str() + "," + std::to_string(p_Keep) +
                        "," + std::to_string(p_Kind) + ")");
    return rec.loadedVoices.count(p_Name.c_str()) != 0;
}
bool KelSound_PlaySfx(const CString& p_Name) {
    // Playing always succeeds.
    rec.calls.push_back(std::string("KelSound_PlaySfx(") + p_Name.c_str() + ")");
    return true;
}
void KelSound_StopSfx(const CString& p_Name) {
    rec.calls.push_back(std::string("KelSound_StopSfx(") + p_Name.c_str() + ")");
}
// Records the bounds and alignments; the surface pointer is ignored.
void KelFont_SetWorkingSurface(CBitmap*, std::int32_t p_Left, std::int32_t p_Right, std::int32_t p_Top,
                               std::int32_t p_Bottom, std::int32_t p_HorizontalAlign,
                               std::int32_t p_VerticalAlign) {
    char text[96];
    std::snprintf(text, sizeof text, "KelFont_SetWorkingSurface(%d,%d,%d,%d,%d,%d)", p_Left, p_Right, p_Top,
                  p_Bottom, p_HorizontalAlign, p_VerticalAlign);
    rec.calls.push_back(text);
}
void KelFont_Print(const CString& p_Key, const CString& p_Text) {
    rec.calls.push_back(std::string("KelFont_Print(") + p_Key.c_str() + "," + p_Text.c_str() + ")");
}
const CString& CDialogue::GetTextFromDial(std::int32_t p_Dialogue, std::int32_t p_Line) {
    static CString text;
    text = CString(("texte " + std::to_string(p_Dialogue) + "." + std::to_string(p_Line)).c_str());
    return text;
}

std::int32_t DefName_GetParamInt(std::int32_t, const char*) {
    // Every parameter reads as 0.
    return 0;
}
