// Recording fakes of the warp view, the menus, the dialogues, the media services and the
// kernel modules not under test.
#include "recording_fakes.h"

#include "framework/app.h"
#include "game/kernel/animcmd.h"
#include "game/kernel/display.h"
#include "game/kernel/input.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/main.h"
#include "game/kernel/save.h"
#include "game/kernel/sujet.h"
#include "game/kernel/worlds.h"
#include "game/movie/cinema.h"
#include "game/sound/sound.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/ui/ui.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace interp_fakes {

// Each Record call appends one "Name(arguments)" text here, in call order. Reset empties the list,
// and CallsOf reads it by prefix.
std::vector<std::string> Calls;
// The values the fakes hand back in place of real results. Reset puts back the defaults declared
// in Answers, so a test sets only the fields it needs after each Reset.
Answers Answer;

namespace {

// Reset builds Vues from this list, so Vues[i].id is always VueIds[i]. The array size also fixes
// how many views the fake place holds.
constexpr std::array<std::int32_t, 6> VueIds = {1, 2, 12, 25, 123, 200};
// The fake views. Reset links them through next in array order, giving the chain 1, 2, 12, 25,
// 123, 200.
std::array<wam_vue, VueIds.size()> Vues;
// The single fake place. After Reset, both wam_game.lieux and KelNav_Place point here, and its
// vues points at Vues[0].
wam_lieu Lieu;
// The loop mode. KelMain_GetLoop reads it and KelMain_SetLoop swaps it. Reset sets it back to 1.
std::int32_t Loop = 1;

// Builds the text with a comma fold over the arguments. The separator is empty before the first
// argument and "," after it, so Record("X", 3, 2.5f) stores "X(3,2.5)" and Record("X") stores
// "X()". Values go through ostringstream defaults, so a bool is written as 1 or 0. The attribute
// covers the case of an empty pack, where the separator is never read.
template <class... Args> void Record(const char* p_Name, const Args&... p_Args) {
    std::ostringstream text;
    text << p_Name << '(';
    [[maybe_unused]] const char* separator = "";
    ((text << separator << p_Args, separator = ","), ...);
    text << ')';
    Calls.push_back(text.str());
}

} // namespace

// Puts the kernel globals that this file and the inventory tables define back to a fresh state,
// then rebuilds the fake world, so tests do not see each other's calls or views.
void Reset() {
    Calls.clear();
    Answer = Answers{};
    std::fill(std::begin(KelInventaire_ObjetWorld), std::end(KelInventaire_ObjetWorld), 0);
    std::fill(std::begin(KelInventaire_ObjetParam), std::end(KelInventaire_ObjetParam), 0);
    // Each view is cleared, then given its id and the name "vue<id>", and linked to the next array
    // element. The last one gets a null next, which ends the chain that wam_cherche_vue_id walks.
    for (std::size_t i = 0; i < Vues.size(); ++i) {
        Vues[i] = wam_vue{};
        Vues[i].id = VueIds[i];
        // snprintf cuts the name to the size of the nom buffer and always ends it with a
        // terminator.
        std::snprintf(Vues[i].nom, sizeof Vues[i].nom, "vue%d", VueIds[i]);
        Vues[i].next = i + 1 < Vues.size() ? &Vues[i + 1] : nullptr;
    }
    // The place is cleared before vues is set; doing it the other way round would wipe the link to
    // the chain.
    Lieu = wam_lieu{};
    Lieu.vues = &Vues[0];
    // Both pointers lead to the same place. Because of this, a lookup through
    // wam_cherche_vue_id(KelNav_Place, id) reaches the six views.
    wam_game.lieux = &Lieu;
    KelNav_Place = &Lieu;
    current_vue = nullptr;
    KelNav_NextVue = nullptr;
    KelNav_ChangeNow = 0;
    // -1 matches the initial value given where this global is defined, so a test starts with the
    // same state as a fresh run.
    KelWarp_SpwClic = -1;
    KelNav_Recalage = 0;
    // The animation table is value-initialised; KelSpw_find_index and KelSpw_find_index_anum scan
    // only its first count entries.
    KelSpw_Tab = KelSpw_Table{};
    KelMouse_LeftClick = KelMouse_RightClick = KelMouse_DoubleClick = 0;
    KelMain_FlagQuit = 0;
    KelMain_TestMode = 0;
    Loop = 1;
}

// Searches the array by id, not the next chain. For example, Vue(25) gives &Vues[3], and Vue(3)
// gives null. The pointer stays valid across Reset, because Reset rewrites the same storage.
wam_vue* Vue(std::int32_t p_Id) {
    for (wam_vue& vue : Vues)
        if (vue.id == p_Id) return &vue;
    return nullptr;
}

// rfind(prefix, 0) == 0 is a starts-with test, and the order of Calls is kept. "KelWarp_SetAngle"
// matches both the X and Y setters. "KelSpw_find_index" also matches
// "KelSpw_find_index_anum:missing(...)".
std::vector<std::string> CallsOf(const std::string& p_Prefix) {
    std::vector<std::string> calls;
    for (const std::string& call : Calls)
        if (call.rfind(p_Prefix, 0) == 0) calls.push_back(call);
    return calls;
}

} // namespace interp_fakes

using interp_fakes::Answer;
using interp_fakes::Record;

// Warp view and navigation.
wam_root wam_game;
wam_vue* current_vue = nullptr;
wam_lieu* KelNav_Place = nullptr;
wam_vue* KelNav_NextVue = nullptr;
std::int32_t KelNav_ChangeNow = 0;
std::int32_t KelWarp_SpwClic = -1;
std::int32_t KelNav_Recalage = 0;

// Records the name only; every name loads the same fake place. It clears the current view, the
// same state Reset leaves.
void KelWam_Load(const CString& p_Name) {
    Record("KelWam_Load", p_Name.c_str());
    KelNav_Place = wam_game.lieux;
    current_vue = nullptr;
}

// A null view is recorded as -1, so "KelWam_SetCurrentVue(-1)" stands for clearing the view.
void KelWam_SetCurrentVue(wam_vue* p_Vue) {
    Record("KelWam_SetCurrentVue", p_Vue != nullptr ? p_Vue->id : -1);
    current_vue = p_Vue;
}

// Walks the next chain from the place's first view and returns the first match. A null place or an
// unknown id gives null.
wam_vue* wam_cherche_vue_id(wam_lieu* p_Lieu, std::int32_t p_Id) {
    if (p_Lieu == nullptr) return nullptr;
    for (wam_vue* vue = p_Lieu->vues; vue != nullptr; vue = vue->next)
        if (vue->id == p_Id) return vue;
    return nullptr;
}

void KelWarp_EnterVue(wam_vue* p_Vue) {
    Record("KelWarp_EnterVue", p_Vue != nullptr ? p_Vue->id : -1);
}
void KelWarp_Draw(CBitmap*) {
    Record("KelWarp_Draw");
}
void KelWarp_UpdateCursor() {
    Record("KelWarp_UpdateCursor");
}

// Not recorded. Reads only Answer, so a test sets the heading and pitch the interpreter will see.
void KelWarp_GetAngles(float& p_Heading, float& p_Pitch) {
    p_Heading = Answer.heading;
    p_Pitch = Answer.pitch;
}

void KelWarp_SetAngleXNow(float p_Heading) {
    Record("KelWarp_SetAngleXNow", p_Heading);
}
void KelWarp_SetAngleYNow(float p_Pitch) {
    Record("KelWarp_SetAngleYNow", p_Pitch);
}
void KelWarp_SetTargetAngles(float p_Heading, float p_Pitch) {
    Record("KelWarp_SetTargetAngles", p_Heading, p_Pitch);
}

// Records the target angles and returns Answer.recalage, which is 0 after Reset.
std::int32_t KelWarp_InitRecalage(float p_Heading, float p_Pitch) {
    Record("KelWarp_InitRecalage", p_Heading, p_Pitch);
    return Answer.recalage;
}

// Returns the index of the first of the first count entries with that owner. On a miss it records
// a ":missing" call, so tests can find failed lookups with CallsOf, and it returns -1.
std::int32_t KelSpw_find_index(std::int32_t p_OwnerId) {
    for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i)
        if (KelSpw_Tab.entries[i].owner_id == p_OwnerId) return i;
    Record("KelSpw_find_index:missing", p_OwnerId);
    return -1;
}

// Same as KelSpw_find_index, but both the owner and the animation number must match. A miss
// records both values.
std::int32_t KelSpw_find_index_anum(std::int32_t p_OwnerId, std::int32_t p_Anim) {
    for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i)
        if (KelSpw_Tab.entries[i].owner_id == p_OwnerId && KelSpw_Tab.entries[i].animation.num_anim == p_Anim)
            return i;
    Record("KelSpw_find_index_anum:missing", p_OwnerId, p_Anim);
    return -1;
}

// Always reports no frame and never writes through the pointer.
bool KelSpw_FindOwnerFrame(std::int32_t, std::int32_t*) {
    return false;
}

// Menus and the in-game interface.
std::uint8_t KelMain_TestMode = 0;
// The menu and interface fakes only record; they change no state.
void Menu_OpenCredits() {
    Record("Menu_OpenCredits");
}
void Menu_TestChangeCD(std::int32_t p_Mask) {
    Record("Menu_TestChangeCD", p_Mask);
}
void KelInterfaceJeu_SetObjetEnMain(std::int32_t p_Id) {
    Record("KelInterfaceJeu_SetObjetEnMain", p_Id);
}
void KelInterfaceJeu_ClearObjetEnMain() {
    Record("KelInterfaceJeu_ClearObjetEnMain");
}

// Dialogues.
void KelDial_MainInit() {
    Record("KelDial_MainInit");
}
void KelDial_MainClose() {
    Record("KelDial_MainClose");
}
// Records the dialogue number and the voice-over argument in that order.
void KelDial_Start(std::int32_t p_Dialogue, std::int32_t p_VoiceOver) {
    Record("KelDial_Start", p_Dialogue, p_VoiceOver);
}
bool KelDial_AddPlayerPerso(const CString& p_Name) {
    Record("KelDial_AddPlayerPerso", p_Name.c_str());
    return true;
}
bool KelDial_RemovePlayerPerso(const CString& p_Name) {
    Record("KelDial_RemovePlayerPerso", p_Name.c_str());
    return true;
}
// The five arguments are recorded in their order, for example "KelDial_PlayVoice(1,2,3,4,5)".
void KelDial_PlayVoice(std::int32_t p_A, std::int32_t p_B, std::int32_t p_C, std::int32_t p_D,
                       std::int32_t p_E) {
    Record("KelDial_PlayVoice", p_A, p_B, p_C, p_D, p_E);
}
void KelDial_SetAngleMons(float p_Heading) {
    Record("KelDial_SetAngleMons", p_Heading);
}
void KelDial_SetAngleDame(float p_Heading) {
    Record("KelDial_SetAngleDame", p_Heading);
}
void KelDial_ClearSubtitle() {
    Record("KelDial_ClearSubtitle");
}

// Media services.
bool KelSound_LoadSfx(const CString& p_Name, std::int32_t p_Keep, std::int32_t p_Kind) {
    // Records the name, the keep argument and the kind; it always reports success.
    Record("KelSound_LoadSfx", p_Name.c_str(), p_Keep, p_Kind);
    return true;
}
bool KelSound_PlaySfx(const CString& p_Name) {
    Record("KelSound_PlaySfx", p_Name.c_str());
    return true;
}
bool KelSound_LoadMusic(const CString& p_Name, bool p_Loop) {
    // The loop flag is recorded as 1 or 0 by the stream.
    Record("KelSound_LoadMusic", p_Name.c_str(), p_Loop);
    return true;
}
void KelSound_StopMusic(std::int32_t p_Fade) {
    Record("KelSound_StopMusic", p_Fade);
}
bool KelSound_IsMusic(const CString&) {
    // The name is ignored: every name gets the same answer, false after Reset.
    return Answer.isMusic;
}
bool KelHnm_Start(const CString& p_Movie, const CString& p_Subtitles, std::int32_t p_Fps,
                  std::int32_t p_Flags) {
    // Records the movie, the subtitles, the frame rate and the flags. It returns Answer.hnmStarts,
    // true by default, so a test can make a film fail to start.
    Record("KelHnm_Start", p_Movie.c_str(), p_Subtitles.c_str(), p_Fps, p_Flags);
    return Answer.hnmStarts;
}

// Kernel modules not under test.
std::uint8_t KelMain_FlagQuit = 0;
std::int32_t KelMain_GetLoop() {
    // Not recorded, so reading the mode leaves no trace in Calls.
    return interp_fakes::Loop;
}
// Records the new mode, then swaps it. After Reset, KelMain_SetLoop(3) returns 1, and
// KelMain_GetLoop then gives 3.
std::int32_t KelMain_SetLoop(std::int32_t p_Mode) {
    Record("KelMain_SetLoop", p_Mode);
    const std::int32_t previous = interp_fakes::Loop;
    interp_fakes::Loop = p_Mode;
    return previous;
}
void KelMain_Quit() {
    // Not recorded: this fake goes straight to the application's exit call with code 0.
    AppExit(0);
}

std::uint8_t KelMouse_LeftClick = 0;
std::uint8_t KelMouse_RightClick = 0;
std::uint8_t KelMouse_DoubleClick = 0;
void KelKeyboard_Escape() {
    Record("KelKeyboard_Escape");
}
void KelMouse_RestartTurnClock() {
    Record("KelMouse_RestartTurnClock");
}

// Fourteen world files. The array bound Interp_WorldCount must agree with the list. The fake
// Interp_GetWorldIndex below does not read this list.
const char* const Interp_WorldList[Interp_WorldCount] = {
    "ankh.wam",    "cfuner.wam",  "check.wam", "couloir.wam", "hoggar.wam", "interdim.wam", "jardin.wam",
    "ldmorts.wam", "mmarchd.wam", "paleo.wam", "pmagi.wam",   "pyram.wam",  "rhea.wam",     "tourmagi.wam"};
std::int32_t Interp_GetWorldIndex(const CString& p_Name) {
    Record("Interp_GetWorldIndex", p_Name.c_str());
    // Every name gets Answer.worldIndex, -1 after Reset, so no world matches unless a test sets
    // it.
    return Answer.worldIndex;
}
void Interp_SetInterdimFlag(const CString& p_Name) {
    Record("Interp_SetInterdimFlag", p_Name.c_str());
}
void KelWorlds_FixUp(const CString& p_Name) {
    Record("KelWorlds_FixUp", p_Name.c_str());
}

bool Interp_RunAnimCommand(Interp_AnimKeyword p_Keyword, std::string_view p_Arg) {
    // The keyword is recorded as its integer value. The argument view is turned into a string, so
    // the stream writes exactly its characters. The return value is Answer.animSuspends.
    Record("Interp_RunAnimCommand", int(p_Keyword), std::string(p_Arg));
    return Answer.animSuspends;
}

std::int32_t KelSave_GetGameNumber() {
    // Not recorded; returns Answer.gameNumber, 0 after Reset.
    return Answer.gameNumber;
}
bool KelSave_SaveGame(const CString& p_Name) {
    Record("KelSave_SaveGame", p_Name.c_str());
    return true;
}
bool KelSave_LoadGame(const CString& p_Name) {
    Record("KelSave_LoadGame", p_Name.c_str());
    return true;
}
CString KelSave_GetLoadError() {
    // Always an empty message.
    return CString();
}

void KelInventaire_AddObjet(std::int32_t p_Id, std::int32_t p_Param) {
    Record("KelInventaire_AddObjet", p_Id, p_Param);
}
void KelInventaire_RemoveObjet(std::int32_t p_Id) {
    Record("KelInventaire_RemoveObjet", p_Id);
}
bool KelInventaire_HasObjet(std::int32_t) {
    // Always false, whatever the id; the real inventory is not under test here.
    return false;
}
void KelInventaire_Clear() {
    Record("KelInventaire_Clear");
}
void KelInventaire_OpenObjetBank(const CString& p_Path) {
    Record("KelInventaire_OpenObjetBank", p_Path.c_str());
}
void KelInventaire_OpenObjetEnMainBank(const CString& p_Path) {
    Record("KelInventaire_OpenObjetEnMainBank", p_Path.c_str());
}
// The per-object tables are zeroed here and again by Reset with std::fill.
std::int32_t KelInventaire_ObjetWorld[KelInventaire_MaxObjets] = {};
std::int32_t KelInventaire_ObjetParam[KelInventaire_MaxObjets] = {};

void KelSujet_OpenSprBank(const CString& p_Path) {
    Record("KelSujet_OpenSprBank", p_Path.c_str());
}
// The argument text runs to the end of the command's line.
static std::string Line(const char* p_Arg) {
    // The copy stops at the first CR or LF, or at the end. For example, "MARCHAND,SUJ_A)\r\n(next"
    // is recorded as "MARCHAND,SUJ_A)".
    return std::string(p_Arg, std::strcspn(p_Arg, "\r\n"));
}
void KelSujet_EnableSuj(const char* p_Arg) {
    // Only the first line of the argument is recorded, so text of the following commands stays out
    // of the call.
    Record("KelSujet_EnableSuj", Line(p_Arg));
}
void KelSujet_DisableSuj(const char* p_Arg) {
    Record("KelSujet_DisableSuj", Line(p_Arg));
}
void KelSujet_KillSuj(const char* p_Arg) {
    Record("KelSujet_KillSuj", Line(p_Arg));
}
void KelSujet_ClearSujets(std::int32_t p_Perso) {
    Record("KelSujet_ClearSujets", p_Perso);
}

CBitmap* KelDisplay_GetWorkingSurface() {
    // No surface, so the code under test must not draw through it.
    return nullptr;
}
bool KelDisplay_IsActive() {
    return true;
}
void KelDisplay_LockSurface() {
    Record("KelDisplay_LockSurface");
}
void KelDisplay_UnlockSurface() {
    Record("KelDisplay_UnlockSurface");
}
void KelDisplay_WindowFlip(std::int32_t p_Flags) {
    Record("KelDisplay_WindowFlip", p_Flags);
}
void KelDisplay_SetSmooth(bool) {}
bool KelDisplay_IsSmooth() {
    return true;
}
std::int32_t KelDisplay_GetScreenWidth() {
    // Fixed sizes of 800 by 600 for both the screen and the window.
    return 800;
}
std::int32_t KelDisplay_GetScreenHeight() {
    return 600;
}
std::int32_t KelDisplay_GetWindowWidth() {
    return 800;
}
// The format is left as the caller passed it.
void KelDisplay_GetPixelFormat(CPixelFormat&) {}

// What the log's on-screen information reads of the views and modes; the interpreter's tests do
// not show it.
CString KelWam_GetWamName() {
    // An empty name and a zero flip time below; the log's on-screen information reads these
    // values.
    return CString();
}
std::int32_t KelDisplay_GetWindowHeight() {
    return 600;
}
float KelDisplay_GetFlipTime() {
    return 0.0f;
}
