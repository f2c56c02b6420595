// Recording fakes of the peers of the inventory, the subjects and the save and load.
#include "tests/game/kernel/invsave/fake_peers.h"

#include "framework/app.h"
#include "game/kernel/chapter.h"
#include "game/kernel/config.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/input.h"
#include "game/kernel/interp.h"
#include "game/kernel/worlds.h"
#include "game/sprite/kelspr.h"
#include "game/text/fonts.h"
#include "media/text/textmanager.h"
#include "game/puzzles/couvercle.h"
#include "game/puzzles/puzzle.h"
#include "game/ui/ui.h"
#include "game/warp/warp.h"

#include <cstring>
#include <stdexcept>
#include <strings.h>

namespace fakes {

namespace {
// The single recording object. Get hands out a reference to it, and Reset replaces it whole.
Peers peers;
std::string pendingChapter;
} // namespace

Peers& Get() {
    return peers;
}

// Assigning Peers() restores every default of the struct first; then the three name tables are
// filled. A name's id is its index, so in section 1 CLE is 0 with param 3, EPEE is 1 with param 5,
// and CORDE is 2 with param 7.
void Reset() {
    peers = Peers();
    // Characters: HERO is 0, MARCHAND is 1 and SAGE is 2, each with param 0.
    peers.sections[0] = {{"HERO", 0}, {"MARCHAND", 0}, {"SAGE", 0}};
    peers.sections[1] = {{"CLE", 3},    {"EPEE", 5}, {"CORDE", 7}, {"BOLA", 2},   {"PAIN", 4},
                         {"PIERRE", 6}, {"VASE", 8}, {"TAPIS", 9}, {"LAMPE", 11}, {"OR", 12}};
    // Subjects SUJ_A to SUJ_Q have ids 0 to 16 and params 10 to 26.
    peers.sections[2] = {{"SUJ_A", 10}, {"SUJ_B", 11}, {"SUJ_C", 12}, {"SUJ_D", 13}, {"SUJ_E", 14},
                         {"SUJ_F", 15}, {"SUJ_G", 16}, {"SUJ_H", 17}, {"SUJ_I", 18}, {"SUJ_J", 19},
                         {"SUJ_K", 20}, {"SUJ_L", 21}, {"SUJ_M", 22}, {"SUJ_N", 23}, {"SUJ_O", 24},
                         {"SUJ_P", 25}, {"SUJ_Q", 26}};
    // The counts 2048 and 300 match the sizes of the arrays defined below.
    std::fill(Interp_Flags, Interp_Flags + 2048, 0);
    std::fill(Interp_Variables, Interp_Variables + 300, 0);
    // World 1 is the world that an object added without a change of world is recorded with.
    Interp_CurrentWorld = 1;
    Interp_Chapter = 0;
    Interp_InterruptBusy = 0;
    Menu_NeededDiscs = 0;
    KelMouse_X = KelMouse_Y = 0;
    KelMouse_LeftClick = 0;
    std::fill(PuzzleFirstEntryFlags, PuzzleFirstEntryFlags + Puzzle_FirstEntryCount, std::uint8_t{0});
}

// A linear case-insensitive search that returns the first match's index, or -1. For example, Id(1,
// "cle") is 0. The section must be 0, 1 or 2; it is not checked.
std::int32_t Id(int p_Section, const std::string& p_Name) {
    const auto& names = peers.sections[p_Section];
    for (std::size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].name.c_str(), p_Name.c_str()) == 0) return static_cast<std::int32_t>(i);
    return -1;
}

} // namespace fakes

using fakes::peers;

// Scenario state.
std::int32_t Interp_CurrentWorld = 1;
std::int32_t Interp_Variables[300] = {};
std::int32_t Interp_Flags[2048] = {};
std::int32_t Interp_Chapter = 0;
std::uint8_t Interp_InterruptBusy = 0;
std::int32_t KelMouse_X = 0;
std::int32_t KelMouse_Y = 0;
std::uint8_t KelMouse_LeftClick = 0;
std::int32_t Menu_NeededDiscs = 0;
std::uint8_t PuzzleFirstEntryFlags[Puzzle_FirstEntryCount] = {};

// The variables the modules name: CLICPERSO is 7, VUE 8.
std::int32_t Interp_GetVarId(const char* p_Name) {
    // Only these two names are known; any other name gets 0, so all unknown names share variable
    // 0.
    if (std::strcmp(p_Name, "CLICPERSO") == 0) return 7;
    if (std::strcmp(p_Name, "VUE") == 0) return 8;
    return 0;
}

// Name tables: an unknown name ends the game, as the real lookup does.
std::int32_t DefName_GetIdName(std::int32_t p_Section, const char* p_Name) {
    // Trailing CRs and spaces are cut before the lookup, so command text such as "CLE \r" finds
    // CLE.
    std::string name(p_Name);
    while (!name.empty() && (name.back() == '\r' || name.back() == ' '))
        name.pop_back();
    std::int32_t id = fakes::Id(p_Section, name);
    // The fatal message names the untrimmed text. If the error call returns, the id falls back to
    // 0.
    if (id < 0) KelError_Fatal("DefName_GetIdName: %s inconnu", p_Name);
    return id < 0 ? 0 : id;
}

bool DefName_IsName(std::int32_t p_Section, const char* p_Name) {
    // Unlike DefName_GetIdName, this does not trim, so "CLE\r" is not a name.
    return fakes::Id(p_Section, p_Name) >= 0;
}

std::int32_t DefName_GetParamInt(std::int32_t p_Section, const char* p_Name) {
    std::int32_t id = fakes::Id(p_Section, p_Name);
    // An unknown name gives 0. Otherwise the entry's param is returned, for example 5 for EPEE in
    // section 1.
    return id < 0 ? 0 : peers.sections[p_Section][static_cast<std::size_t>(id)].param;
}

char* DefName_GetNameFromId(char* p_Name, std::int32_t p_Section, std::int32_t p_Id) {
    const auto& names = peers.sections[p_Section];
    // The buffer is emptied first, so an id out of range leaves "". strcpy needs a buffer that can
    // hold the longest name.
    p_Name[0] = 0;
    if (p_Id >= 0 && static_cast<std::size_t>(p_Id) < names.size())
        std::strcpy(p_Name, names[p_Id].name.c_str());
    return p_Name;
}

// Reports no section text and a count of 0. Null output pointers are skipped.
void DefName_GetSectionInfo(std::int32_t, const char** p_First, const char** p_End, std::int32_t* p_Count) {
    if (p_First) *p_First = nullptr;
    if (p_End) *p_End = nullptr;
    if (p_Count) *p_Count = 0;
}

// Display.
std::int32_t KelDisplay_GetScreenWidth() {
    // The sizes come from peers, 640 by 480 unless a test changes them.
    return peers.screenWidth;
}
std::int32_t KelDisplay_GetScreenHeight() {
    return peers.screenHeight;
}
std::int32_t KelDisplay_GetWindowWidth() {
    return peers.windowWidth;
}
std::int32_t KelDisplay_GetWindowHeight() {
    return peers.windowHeight;
}
CBitmap* KelDisplay_GetDrawSurface() {
    return nullptr;
}
void KelDisplay_TakeThumbnails() {
    // Counts the takes. The two accessors below return data only after at least one take.
    ++peers.thumbnailsTaken;
}
const std::uint8_t* KelDisplay_GetThumbnailData(std::int32_t p_Index) {
    // With no take yet, the result is null, and the size below is 0; p_Index selects one of the
    // three stored vectors.
    return peers.thumbnailsTaken ? peers.thumbnails[p_Index].data() : nullptr;
}
std::int32_t KelDisplay_GetThumbnailSize(std::int32_t p_Index) {
    return peers.thumbnailsTaken ? static_cast<std::int32_t>(peers.thumbnails[p_Index].size()) : 0;
}
void KelDisplay_SetSmooth(bool) {}
bool KelDisplay_IsSmooth() {
    return true;
}
float KelDisplay_GetFlipTime() {
    return 0.0f;
}
void KelDisplay_GetPixelFormat(CPixelFormat& p_Format) {
    // Copies the configured format, so the fake display reports whatever the config holds.
    p_Format = KelConfig_PixelFormat;
}

// Sprites.
CString KelSpr_OpenBank(const CString& p_Name) {
    // The opened name is recorded and returned unchanged as the bank's name.
    peers.opened.push_back(p_Name.c_str());
    return p_Name;
}
void KelSpr_CloseBank(const CString& p_Name) {
    peers.closed.push_back(p_Name.c_str());
}
void KelSpr_Aff(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y, float p_Opacity) {
    // The plain draw is recorded with centred false; KelSpr_AffCentre records the same fields with
    // centred true.
    peers.draws.push_back({p_Bank.c_str(), n, x, y, p_Opacity, false});
}
void KelSpr_AffCentre(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y,
                      float p_Opacity) {
    peers.draws.push_back({p_Bank.c_str(), n, x, y, p_Opacity, true});
}
CString KelInterfaceJeu_GetBankName() {
    // A fixed interface bank name.
    return "Interface.spr";
}

// Fonts: the label's laid-out line is zoneWidth wide at the box's left and top.
namespace {
// Set by each KelFont_SetWorkingSurface and read by the zone-building print, so a laid-out line
// starts at the last box set.
std::int32_t boxLeft = 0, boxTop = 0;
}
void KelFont_SetWorkingSurface(CBitmap*, std::int32_t p_Left, std::int32_t p_Right, std::int32_t p_Top,
                               std::int32_t p_Bottom, std::int32_t, std::int32_t) {
    boxLeft = p_Left;
    boxTop = p_Top;
    // Recorded as "box left right top bottom"; the two trailing arguments are ignored.
    peers.prints.push_back("box " + std::to_string(p_Left) + " " + std::to_string(p_Right) + " " +
                           std::to_string(p_Top) + " " + std::to_string(p_Bottom));
}
void KelFont_Print(const CString& p_Key, const CString& p_Text) {
    // Recorded as "print key text".
    peers.prints.push_back(std::string("print ") + p_Key.c_str() + " " + p_Text.c_str());
}
bool KelFont_Print(const CString&, const CString&, CTextZoneList& p_Zones) {
    // With zoneWidth 0 there is no layout: the result is false and no zone is added.
    if (peers.zoneWidth == 0) return false;
    // Otherwise there is one zone zoneWidth wide and 16 high at the box corner. For example, with
    // the box at (150, 380) and zoneWidth 40, the zone is 150, 380, 40, 16.
    p_Zones.Add(boxLeft, boxTop, peers.zoneWidth, 16, 0);
    return true;
}

// Scenario.
void RunOneCommand(const char* p_Command, std::int32_t p_Force) {
    // Two records of the same command: "(cmd)/force" in commands and "command (cmd)" in calls,
    // which keeps it in order with the load's other peer calls.
    peers.commands.push_back(std::string(p_Command) + "/" + std::to_string(p_Force));
    peers.calls.push_back(std::string("command ") + p_Command);
    // The world command sets the world as the interpreter would.
    if (std::strncmp(p_Command, "(monde=", 7) == 0) Interp_CurrentWorld = std::atoi(p_Command + 7);
    // atoi stops at the closing bracket, so "(Vue=25)" sets recordedVue to 25.
    if (std::strncmp(p_Command, "(Vue=", 5) == 0) peers.recordedVue = std::atoi(p_Command + 5);
}
const char* Interp_GetChapterPath() {
    // The path lives in one static string that each call overwrites; the returned pointer is valid
    // only until the next call.
    static std::string path;
    // Zeros pad the chapter to three digits: 7 gives "chapi007.con", 42 gives "chapi042.con" and
    // 120 gives "chapi120.con".
    path = "Datas\\scenar\\chapi" + std::string(Interp_Chapter < 100 ? "0" : "") +
           std::string(Interp_Chapter < 10 ? "0" : "") + std::to_string(Interp_Chapter) + ".con";
    return path.c_str();
}
bool LoadCurrentChap(std::int32_t p_Chapter) {
    // Records the chapter and keeps its number. It returns chapterLoads, true by default, so a
    // test can make the load fail.
    peers.calls.push_back("chapter " + std::to_string(p_Chapter));
    peers.loadedChapter = p_Chapter;
    return peers.chapterLoads;
}
void Interp_SetChapterChanged() {
    peers.calls.push_back("chapter changed");
}
void Interp_SetChapterVar() {
    peers.calls.push_back("chapter var " + std::to_string(Interp_Chapter));
}
bool Interp_RunInitZone() {
    // Recorded; the init zone always reports success.
    peers.calls.push_back("init zone");
    return true;
}
std::int32_t Interp_GetRecordedVueId() {
    return peers.recordedVue;
}
namespace {
// One return slot each for worlds 1 to 5. World 3 uses worldReturns[2], and any other world number
// gets null.
Interp_WorldReturn worldReturns[5];
const char body[] = "body";
const char empty[] = "";
} // namespace
Interp_WorldReturn* Interp_GetWorldReturn(std::int32_t p_World) {
    return p_World >= 1 && p_World <= 5 ? &worldReturns[p_World - 1] : nullptr;
}
const char* Interp_SkipInitZone() {
    // Always the same static text, so RunHoldingBlocks records "body" as the start of a pass after
    // the init zone.
    return body;
}
void Interp_RunHoldingBlocks(const char* p_Position) {
    peers.holdingPasses.push_back(p_Position);
}
const char* Interp_EmptyResult() {
    // A static empty text, the same pointer on every call.
    return empty;
}
std::int32_t Interp_GetWorldIndex(const CString& p_Name) {
    // Only "hoggar.wam" is known, at index 4. It matches the default wamName.
    return p_Name == "hoggar.wam" ? 4 : -1;
}
void KelWorlds_FixUp(const CString& p_Name) {
    peers.calls.push_back(std::string("fixup ") + p_Name.c_str());
}
void CouvercleAnkh_Reset() {
    peers.calls.push_back("ankh reset");
}

// Warp.
void KelWam_Load(const CString& p_Name) {
    // Keeps the last loaded name and records the load in calls.
    peers.loadedWam = p_Name.c_str();
    peers.calls.push_back(std::string("wam ") + p_Name.c_str());
}
CString KelWam_GetWamName() {
    // Returns the name the test sets in peers, "hoggar.wam" by default.
    return peers.wamName.c_str();
}
CQuaternion KelWarp_GetOrientation() {
    // When crashInOrientation is set, this throws partway through a save, so tests can check what
    // a save that dies halfway leaves behind.
    if (peers.crashInOrientation) throw std::runtime_error("crash while saving");
    return peers.orientation;
}
void KelWarp_SetOrientation(const CQuaternion& p_Orientation) {
    // Keeps the orientation given and marks that it was set.
    peers.orientationSet = true;
    peers.orientationGiven = p_Orientation;
}

// What the log's on-screen information reads; not used by these tests.
void KelMain_Quit() {
    AppExit(0);
}
std::int32_t KelMain_GetLoop() {
    return 0;
}
void KelWarp_GetAngles(float& p_Heading, float& p_Pitch) {
    // Both angles are always 0.
    p_Heading = p_Pitch = 0.0f;
}
