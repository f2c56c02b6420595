// Recording fakes of the warp frame loop's kernel and peers.
#include "tests/game/warp/frame/frame_fakes.h"

#include "game/kernel/chapter.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/variables.h"
#include "game/movie/cinema.h"
#include "game/scene3d/dial.h"
#include "game/ui/ui.h"
#include "game/warp/bruitages.h"
#include "game/warp/faces.h"
#include "game/warp/nav.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"
#include "game/warp/warp_testing.h"
#include "game/warp/warpview.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>

#include <gtest/gtest.h>

namespace frame_fakes {

// Shared by every fake: each one appends its call to rec.calls, the hooks in rec let a test make a
// peer act, and Reset replaces the whole recorder with a default one.
Recorder rec;
// The working surface that KelDisplay_GetWorkingSurface hands out; its width and height also
// answer the screen size queries.
CMemorySurface Screen;

namespace {

// Variable ids in order of first request, filled by Interp_GetVarId; Reset clears it, so ids start
// again from 0.
std::map<std::string, std::int32_t> VarIds;
// A deque keeps references to its elements valid when elements are added at its end, so the raw
// next-pointers that AddVue and AddDestination link into the places stay valid as the world grows.
std::deque<wam_vue> Vues;
std::deque<wam_destination> Destinations;
wam_lieu PlaceA;
wam_lieu PlaceB;
// The six face surfaces returned by KelWarp_GetFaces; KelWarp_LoadFaces checks that it is handed
// this same array.
CMemorySurface Faces[6];

// Text longer than 1023 characters is cut off by vsnprintf, and the result is still terminated.
std::string Format(const char* p_Format, va_list p_Arguments) {
    char text[1024];
    std::vsnprintf(text, sizeof text, p_Format, p_Arguments);
    return text;
}

void Record(const std::string& p_Call) {
    rec.calls.push_back(p_Call);
}

// Walks the next-links to the tail, so views keep their insertion order: BuildWorld's PlaceA lists
// 1, 2, 3.
wam_vue* AddVue(wam_lieu& p_Place, std::int32_t p_Id, const char* p_Name) {
    wam_vue& vue = Vues.emplace_back();
    vue.id = p_Id;
    std::snprintf(vue.nom, sizeof vue.nom, "%s", p_Name);
    wam_vue** link = &p_Place.vues;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = &vue;
    return &vue;
}

// Pushes at the head of the list, so the destination added last is found first.
void AddDestination(wam_vue* p_From, std::int32_t p_To, const char* p_Movie) {
    wam_destination& destination = Destinations.emplace_back();
    destination.vue = p_To;
    std::snprintf(destination.nom_hnm, sizeof destination.nom_hnm, "%s", p_Movie);
    destination.next = p_From->destinations;
    p_From->destinations = &destination;
}

} // namespace

// Every 4-byte x8r8g8b8 pixel of the 64 by 48 surface is zeroed, 64 * 48 * 4 = 12288 bytes, which
// makes it black. The places themselves are set up again only by BuildWorld.
void Reset() {
    rec = Recorder{};
    CPixelFormat format;
    format.SetById(PIXFMT_X8R8G8B8);
    Screen.Create(64, 48, format);
    std::memset(Screen.m_Pixels, 0, 64 * 48 * 4);
    VarIds.clear();
    for (std::int32_t& value : Interp_Variables)
        value = 0;
    for (std::int32_t& flag : Interp_Flags)
        flag = 0;
    KelWarp_WaitState = KelWarp_Waits{};
    KelMouse_LeftClick = KelMouse_RightClick = KelMouse_DoubleClick = 0;
    KelMouse_SpeedX = KelMouse_SpeedY = 0.0f;
    KelMain_FlagQuit = 0;
    KelMain_TestMode = 0;
    KelConfig_Cursor = 1;
    KelDial_Active = 0;
    KelSpw_Tab = KelSpw_Table{};
    KelSpw_HitIndex = -1;
    KelSpw_InZone = 0;
    KelWarp_SpwClic = -1;
    current_vue = nullptr;
    KelNav_Place = nullptr;
    KelNav_NextVue = nullptr;
    KelNav_ChangeNow = 0;
    KelNav_Recalage = 0;
    KelNav_ZoneList = nullptr;
    KelNav_CentreZone = nullptr;
    KelWam_PendingWam = nullptr;
    KelWam_PendingVueId = 0;
    KelWam_DepartVueId = 0;
    wam_game = wam_root{};
    Vues.clear();
    Destinations.clear();
    KelWarp_ResetView();
}

// Returns a reference, so a test can set a scenario variable as well as read it.
std::int32_t& Var(const char* p_Name) {
    return Interp_Var(p_Name);
}

// Keeps the recorded order of the calls that pass the filter.
std::vector<std::string> Calls(const std::function<bool(const std::string&)>& p_Keep) {
    std::vector<std::string> kept;
    for (const std::string& call : rec.calls)
        if (p_Keep(call)) kept.push_back(call);
    return kept;
}

// Matches a substring of any log line, including the "error: " lines from KelError_Log.
bool Logged(const std::string& p_Fragment) {
    for (const std::string& line : rec.log)
        if (line.find(p_Fragment) != std::string::npos) return true;
    return false;
}

// Both places are emptied first, because AddVue appends to whatever list is already there. PlaceB
// holds only view 7, and KelWam_Load("b.wam") switches to it.
void BuildWorld() {
    PlaceA = wam_lieu{};
    PlaceB = wam_lieu{};
    wam_vue* one = AddVue(PlaceA, 1, "vue01.jp6");
    wam_vue* two = AddVue(PlaceA, 2, "vue02.jp6");
    AddVue(PlaceA, 3, "vue03.tga");
    AddDestination(one, 2, "traj0102.hnm");
    AddDestination(two, 3, "");
    AddVue(PlaceB, 7, "annexe07.jp6");
    wam_game.lieux = &PlaceA;
    KelNav_Place = &PlaceA;
}

// Searches whichever place is current, so after KelWam_Load("b.wam") Vue(1) gives null.
wam_vue* Vue(std::int32_t p_Id) {
    return wam_cherche_vue_id(KelNav_Place, p_Id);
}

} // namespace frame_fakes

using frame_fakes::rec;
using frame_fakes::Record;

// The kernel.
std::int32_t Interp_Variables[Interp_VariableCount];
std::int32_t Interp_Flags[Interp_FlagCount];
// The size() argument is evaluated before the insertion, so a new name gets the count of names
// seen before it, and a known name keeps its id: "A" gives 0, "B" gives 1, "A" again gives 0.
std::int32_t Interp_GetVarId(const char* p_Name) {
    auto [it, added] =
        frame_fakes::VarIds.try_emplace(p_Name, static_cast<std::int32_t>(frame_fakes::VarIds.size()));
    return it->second;
}
std::int32_t Interp_Chapter = 4;
std::int32_t Interp_CurrentWorld = 1;
// Worlds 1 to 5 map to slots 0 to 4, and any other number gives null. The static slots are not
// cleared by Reset.
Interp_WorldReturn* Interp_GetWorldReturn(std::int32_t p_World) {
    static Interp_WorldReturn worlds[5];
    return p_World >= 1 && p_World <= 5 ? &worlds[p_World - 1] : nullptr;
}
// Error lines carry an "error: " prefix, which separates them from the KelDebug_Log lines in
// rec.log.
void KelError_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.log.push_back("error: " + frame_fakes::Format(p_Format, arguments));
    va_end(arguments);
}
// The argument list is ended before the throw. GameEnded lets a test catch a fatal error instead
// of the process ending.
void KelError_Fatal(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    const std::string text = frame_fakes::Format(p_Format, arguments);
    va_end(arguments);
    throw frame_fakes::GameEnded("Fatal: " + text);
}
CString KelError_GetErrorText(int p_Code) {
    return CString(("error " + std::to_string(p_Code)).c_str());
}
void KelDebug_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.log.push_back(frame_fakes::Format(p_Format, arguments));
    va_end(arguments);
}

std::uint8_t KelMain_FlagQuit = 0;
std::uint8_t KelMain_TestMode = 0;
// Answers rec.loop, which is 3 unless a test sets it.
std::int32_t KelMain_GetLoop() {
    return rec.loop;
}
std::uint8_t KelConfig_Cursor = 1;
std::uint8_t KelDial_Active = 0;

std::uint8_t KelMouse_LeftClick = 0;
std::uint8_t KelMouse_RightClick = 0;
std::uint8_t KelMouse_DoubleClick = 0;
float KelMouse_SpeedX = 0.0f;
float KelMouse_SpeedY = 0.0f;
// The call is recorded before the hook runs, so any calls the hook makes come after it in
// rec.calls.
void KelMouse_RotateWarpView() {
    Record("KelMouse_RotateWarpView");
    if (rec.rotate) rec.rotate();
}
void KelMouse_RestartTurnClock() {
    Record("KelMouse_RestartTurnClock");
}
void KelMouse_CenterCursor() {
    Record("KelMouse_CenterCursor");
}
void KelKeyboard_Escape() {
    Record("KelKeyboard_Escape");
}

std::int32_t KelDisplay_GetScreenWidth() {
    return static_cast<std::int32_t>(frame_fakes::Screen.m_Width);
}
std::int32_t KelDisplay_GetScreenHeight() {
    return static_cast<std::int32_t>(frame_fakes::Screen.m_Height);
}
CBitmap* KelDisplay_GetWorkingSurface() {
    return &frame_fakes::Screen;
}
void KelDisplay_LockSurface() {
    Record("KelDisplay_LockSurface");
}
void KelDisplay_UnlockSurface() {
    Record("KelDisplay_UnlockSurface");
}
void KelDisplay_WindowFlip(std::int32_t p_Mode) {
    Record("KelDisplay_WindowFlip(" + std::to_string(p_Mode) + ")");
}

void Interp_CloseInterrupt(bool p_Release) {
    Record(std::string("Interp_CloseInterrupt(") + (p_Release ? "1" : "0") + ")");
}
// As with the rotation, the hook runs after the record. This is how a test makes a scenario frame
// act, for example by starting a cinematic.
void Interp_GereFrame() {
    Record("Interp_GereFrame");
    if (rec.frame) rec.frame();
}
// The record holds CLICPERSO's value at the moment of the call, so a test can check what the
// control pass saw.
void CtrlScenarIN() {
    Record("CtrlScenarIN(CLICPERSO=" + std::to_string(frame_fakes::Var("CLICPERSO")) + ")");
}
void Interp_TestTimers() {
    Record("Interp_TestTimers");
}

CString KelFile_GetWarpPath(const CString& p_Name) {
    return CString("warp\\") + p_Name;
}
CString KelFile_GetSpwPath(const CString& p_Name) {
    return CString("spw\\") + p_Name;
}
CString KelFile_GetHnmTrajPath(const CString& p_Name) {
    return CString("hnmtraj\\") + p_Name;
}
// An exact match against rec.files on the built path, for example "hnmtraj\\traj0102.hnm" with its
// backslash.
bool KelFile_Exists(const CString& p_Name) {
    return rec.files.count(p_Name.c_str()) != 0;
}
// Every start is recorded with its path, subtitles, frame rate and choice, and reports success.
bool KelHnm_Start(const CString& p_Path, const CString& p_Subtitles, std::int32_t p_Fps,
                  std::int32_t p_Choice) {
    Record(std::string("KelHnm_Start(") + p_Path.c_str() + ",\"" + p_Subtitles.c_str() + "\"," +
           std::to_string(p_Fps) + "," + std::to_string(p_Choice) + ")");
    return true;
}

// The interface and the puzzles.
void KelInterfaceJeu_Continue() {
    Record("KelInterfaceJeu_Continue");
}
bool KelInterfaceJeu_IsInventaireOpen() {
    return rec.inventaireOpen;
}
bool KelInterfaceJeu_IsChooseSujetOpen() {
    return rec.chooseSujetOpen;
}
bool KelInterfaceJeu_AffObjetEnMain() {
    Record("KelInterfaceJeu_AffObjetEnMain");
    return false;
}
void KelInterfaceJeu_AffCurseurCentre(std::int32_t p_Kind, std::int32_t p_Pointed) {
    Record("KelInterfaceJeu_AffCurseurCentre(" + std::to_string(p_Kind) + "," + std::to_string(p_Pointed) +
           ")");
}
void Puzzle_Continue() {
    Record("Puzzle_Continue");
}
void Puzzle_InitVue() {
    Record("Puzzle_InitVue");
}
void CouvercleAnkh_InitVue() {
    Record("CouvercleAnkh_InitVue");
}

// The navigation and the world file.
wam_root wam_game;
wam_vue* current_vue = nullptr;
wam_lieu* KelNav_Place = nullptr;
wam_vue* KelNav_NextVue = nullptr;
std::int32_t KelNav_ChangeNow = 0;
std::int32_t KelNav_Recalage = 0;
std::uint8_t KelNav_RecalageDone = 0;
wam_zclic* KelNav_ZoneList = nullptr;
wam_zclic* KelNav_CentreZone = nullptr;
char KelWam_PendingWamName[KelWam_NameSize] = {};
char* KelWam_PendingWam = nullptr;
std::int32_t KelWam_PendingVueId = 0;
std::int32_t KelWam_DepartVueId = 0;

void KelNav_GereClic() {
    Record("KelNav_GereClic");
    if (rec.gereClic) rec.gereClic();
}
std::int32_t KelNav_GetCentreZoneKind() {
    // Gives 0 when no zone lies under the centre.
    return KelNav_CentreZone != nullptr ? KelNav_CentreZone->type_zone : 0;
}
// Only the name "b.wam" selects PlaceB; any other name selects PlaceA. The current view is
// cleared, and the caller must set a new one.
void KelWam_Load(const CString& p_Name) {
    Record(std::string("KelWam_Load(") + p_Name.c_str() + ")");
    current_vue = nullptr;
    wam_game.lieux = p_Name == "b.wam" ? &frame_fakes::PlaceB : &frame_fakes::PlaceA;
    KelNav_Place = wam_game.lieux;
}
void KelWam_SetCurrentVue(wam_vue* p_Vue) {
    // p_Vue must not be null, because its id is read for the record.
    Record("KelWam_SetCurrentVue(" + std::to_string(p_Vue->id) + ")");
    current_vue = p_Vue;
}
// A null place gives null without searching.
wam_vue* wam_cherche_vue_id(wam_lieu* p_Lieu, std::int32_t p_Id) {
    for (wam_vue* vue = p_Lieu != nullptr ? p_Lieu->vues : nullptr; vue != nullptr; vue = vue->next)
        if (vue->id == p_Id) return vue;
    return nullptr;
}
// Looks in both places whatever place is current. The first view with id p_A that has a
// destination to p_B wins; for example, (1,2) gives the "traj0102.hnm" destination.
wam_destination* wam_cherche_destination(std::int32_t p_A, std::int32_t p_B) {
    Record("wam_cherche_destination(" + std::to_string(p_A) + "," + std::to_string(p_B) + ")");
    for (wam_lieu* place : {&frame_fakes::PlaceA, &frame_fakes::PlaceB})
        for (wam_vue* vue = place->vues; vue != nullptr; vue = vue->next)
            if (vue->id == p_A)
                for (wam_destination* d = vue->destinations; d != nullptr; d = d->next)
                    if (d->vue == p_B) return d;
    return nullptr;
}
void wam_build_spw_name(CString& p_Out, const wam_perso* p_Perso, const wam_animation* p_Animation) {
    // The prefix followed by the animation number and ".SPW": the prefix "GA" with animation 1
    // gives "GA1.SPW".
    p_Out = CString((std::string(p_Perso->prefixe) + std::to_string(p_Animation->num_anim) + ".SPW").c_str());
}

void KelSpr_InitSpf(wam_vue* p_Depart, wam_vue* p_Arrivee) {
    Record("KelSpr_InitSpf(" + std::to_string(p_Depart->id) + "," + std::to_string(p_Arrivee->id) + ")");
}
void KelBruitages_InitWarp() {
    Record("KelBruitages_InitWarp");
}
void KelBruitages_Play() {
    Record("KelBruitages_Play");
}

// The view animations.
KelSpw_Table KelSpw_Tab;
std::int32_t KelSpw_PosTab[KelSpw_MaxEntries][2];
std::int32_t KelSpw_HitIndex = -1;
std::int32_t KelSpw_InZone = 0;
std::int32_t KelWarp_SpwClic = -1;
// Emptying the table only resets its count; the entries keep their contents.
void KelSpw_FreeAll() {
    Record("KelSpw_FreeAll");
    KelSpw_Tab.count = 0;
}
// Loads fill slots in order, first 0, then 1. A delay of -1 makes the load fail with -1 and leaves
// the count unchanged.
std::int32_t KelSpw_load(const CString& p_Path, wam_perso*, wam_animation* p_Animation) {
    Record(std::string("KelSpw_load(") + p_Path.c_str() + ")");
    if (p_Animation->delai == -1) return -1; // a file the table refuses
    return KelSpw_Tab.count++;
}
void KelSpw_LinkAnims() {
    Record("KelSpw_LinkAnims");
}
// Every query answers rec.spwId, which is -1 by default.
std::int32_t GetSPWid(std::int32_t p_Owner, std::int32_t p_Position) {
    Record("GetSPWid(" + std::to_string(p_Owner) + "," + std::to_string(p_Position) + ")");
    return rec.spwId;
}
void KelWarp_SpwClicObjet() {
    Record("KelWarp_SpwClicObjet");
}
void KelWarp_SpwClicPerso() {
    Record("KelWarp_SpwClicPerso");
}

// The drawing and the faces, tested with the real renderer elsewhere.
void KelWarp_Draw(CBitmap*) {
    Record("KelWarp_Draw");
}
CMemorySurface* KelWarp_GetFaces() {
    return frame_fakes::Faces;
}
// EXPECT_EQ is a non-fatal check, so a wrong array marks the test as failed but the call is still
// recorded.
void KelWarp_LoadFaces(CMemorySurface* p_Faces, const CString& p_Path) {
    EXPECT_EQ(p_Faces, frame_fakes::Faces);
    Record(std::string("KelWarp_LoadFaces(") + p_Path.c_str() + ")");
}
