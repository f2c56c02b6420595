// Recording fakes of the peers of the animation state, the fix-ups, the game tick and the
// input handlers.
#include "fake_peers.h"

#include "game/kernel/anim.h"
#include "game/kernel/config.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/input.h"
#include "game/kernel/interp.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/save.h"
#include "game/kernel/timer.h"
#include "game/movie/cinema.h"
#include "game/sound/sound.h"
#include "game/puzzles/overlays.h"
#include "game/scene3d/dial.h"
#include "game/ui/ui.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace fake {

// The one shared instance: each fake below reads its answer from it and appends its call or log
// line to it. Reset replaces it wholesale, so nothing recorded in one test survives into the next.
Peers peers;

namespace {

// VarId hands out 10 plus the position in this list, so RANDOM is 10, TIME1 11, TIME2 12,
// LIMITEANGLEWARPX 13 and LIMITEANGLEWARPY 14. These ids index Interp_Variables.
const char* const VariableNames[] = {"RANDOM", "TIME1", "TIME2", "LIMITEANGLEWARPX", "LIMITEANGLEWARPY"};

// Appends in call order; CallsStartingWith filters this record.
void Record(const std::string& p_Call) {
    peers.calls.push_back(p_Call);
}

// The caller owns the va_list and must va_start it before and va_end it after; the arguments are
// consumed once.
std::string Format(const char* p_Format, va_list p_Args) {
    // Output longer than 1023 characters is cut off; vsnprintf always writes the terminator within
    // the buffer.
    char text[1024];
    std::vsnprintf(text, sizeof text, p_Format, p_Args);
    return text;
}

// Returns the id stored under the normalised name, or throws Quit when p_Fatal is set, or else
// returns 0.
std::int32_t Lookup(std::int32_t p_Section, const char* p_Name, bool p_Fatal) {
    std::string name;
    // Keeps only the leading run of letters, digits and underscores and uppercases it. For example
    // "Bag_Boule(2)" becomes "BAG_BOULE".
    for (const char* c = p_Name; *c && (std::isalnum(static_cast<unsigned char>(*c)) || *c == '_'); ++c)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    // names has two sections, so p_Section must be 0 or 1.
    const auto& section = peers.names[p_Section];
    const auto found = section.find(name);
    if (found != section.end()) return found->second;
    if (p_Fatal) throw Quit("DefName_GetIdName: unknown " + name);
    // A missing name and a name stored with id 0 both give 0 here.
    return 0;
}

} // namespace

// Unlike Lookup, the match is exact and case-sensitive. An undeclared name throws Quit, so a test
// that uses one stops with that exception.
std::int32_t VarId(const char* p_Name) {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(VariableNames)); ++i)
        if (std::strcmp(VariableNames[i], p_Name) == 0) return 10 + i;
    throw Quit(std::string("Interp_GetVarId: undeclared ") + p_Name);
}

// Replaces peers first, then zeroes every variable and flag. Only after that are the two angle
// limits set, or the fill would wipe them.
void Reset() {
    peers = Peers{};
    std::fill(std::begin(Interp_Variables), std::end(Interp_Variables), 0);
    std::fill(std::begin(Interp_Flags), std::end(Interp_Flags), 0);
    // The pitch limit starts at 70, while -1 in the heading limit leaves the heading free.
    Interp_Variables[VarId("LIMITEANGLEWARPY")] = 70;
    Interp_Variables[VarId("LIMITEANGLEWARPX")] = -1;
    KelSpw_Tab = KelSpw_Table{};
    // Clears the state of the modules under test themselves, as well as the fakes' globals below.
    KelAnim_Reset();
    KelTimer_Reset();
    KelInput_Reset();
    KelWarp_WaitState = KelWarp_Waits{};
    KelNav_Recalage = 0;
    KelNav_RecalageDone = 0;
    KelNav_ChangeNow = 0;
    KelNav_ZoneList = nullptr;
    KelNav_CentreZone = nullptr;
    KelConfig_InvertMouseY = 0;
    KelDebug_LogOn = 0;
    KelDebug_InfoOn = 0;
    KelDebug_SpwOutlineOn = 0;
    KelHnm_Starting = 0;
    KelHnm_UseStream = 0;
    Menu_CurrentPage = 0;
    // Matches the initial value given to KelMain_MenuReturnMode below.
    KelMain_MenuReturnMode = 1;
}

// rfind(p_Prefix, 0) == 0 is a prefix test. An empty prefix returns every call, and the matches
// keep their call order.
std::vector<std::string> CallsStartingWith(const std::string& p_Prefix) {
    std::vector<std::string> found;
    for (const std::string& call : peers.calls)
        if (call.rfind(p_Prefix, 0) == 0) found.push_back(call);
    return found;
}

// Searches every log line, including KelError_Log's wrapped ones, for a substring.
bool Logged(const std::string& p_Fragment) {
    for (const std::string& line : peers.logs)
        if (line.find(p_Fragment) != std::string::npos) return true;
    return false;
}

} // namespace fake

using fake::peers;
using fake::Record;

// Log, errors, configuration.
std::uint8_t KelDebug_LogOn = 0;
std::int32_t KelDebug_InfoOn = 0;
std::int32_t KelDebug_SpwOutlineOn = 0;
std::int32_t KelConfig_InvertMouseY = 0;

// Records the formatted line whether or not KelDebug_LogOn is set.
void KelDebug_Log(const char* p_Format, ...) {
    va_list args;
    va_start(args, p_Format);
    peers.logs.push_back(fake::Format(p_Format, args));
    va_end(args);
}

void KelError_Log(const char* p_Format, ...) {
    va_list args;
    va_start(args, p_Format);
    // The marker around the text lets a test tell an error from a plain log line, while Logged
    // still finds either by fragment.
    peers.logs.push_back("<<< erreur : " + fake::Format(p_Format, args) + " >>>");
    va_end(args);
}

void KelError_Quit(const char* p_Format, ...) {
    va_list args;
    va_start(args, p_Format);
    const std::string text = fake::Format(p_Format, args);
    // The argument list is ended before the throw, since the throw would leave this function
    // before va_end could run.
    va_end(args);
    // Throws instead of ending the process, so the test can catch the game's quit and check its
    // text.
    throw fake::Quit(text);
}

// Display service.
bool KelDisplay_IsActive() {
    return peers.active;
}
bool KelDisplay_IsFullScreen() {
    return peers.full_screen;
}
void KelDisplay_SetFullScreen(bool p_FullScreen) {
    // Records the requested value and stores it, so a later KelDisplay_IsFullScreen answers with
    // it.
    Record(std::string("KelDisplay_SetFullScreen(") + (p_FullScreen ? "1" : "0") + ")");
    peers.full_screen = p_FullScreen;
}
void KelDisplay_CopyScreen() {
    Record("KelDisplay_CopyScreen");
}
std::int32_t KelDisplay_GetScreenWidth() {
    return peers.width;
}
std::int32_t KelDisplay_GetScreenHeight() {
    return peers.height;
}
platform::HWND KelDisplay_GetWindowHandle() {
    // No window exists in these tests.
    return nullptr;
}

// Main loop.
std::int32_t KelMain_MenuReturnMode = 1;
std::int32_t KelMain_GetLoop() {
    return peers.loop;
}
// Records the call, then swaps the mode in and returns the one it replaced.
std::int32_t KelMain_SetLoop(std::int32_t p_Mode) {
    Record("KelMain_SetLoop(" + std::to_string(p_Mode) + ")");
    const std::int32_t previous = peers.loop;
    peers.loop = p_Mode;
    return previous;
}

// Interpreter and name tables.
std::int32_t Interp_Variables[300] = {};
std::int32_t Interp_Flags[Interp_FlagCount] = {};
std::int32_t Interp_GetVarId(const char* p_Name) {
    return fake::VarId(p_Name);
}
void RunOneCommand(const char* p_Command, std::int32_t p_Force) {
    // Only records the command and its force flag; no command is run.
    Record(std::string("RunOneCommand(") + p_Command + "," + std::to_string(p_Force) + ")");
}
void Interp_SetInterrupt(std::int32_t p_Value) {
    Record("Interp_SetInterrupt(" + std::to_string(p_Value) + ")");
}
void Interp_CloseInterrupt(bool p_Resume) {
    Record(std::string("Interp_CloseInterrupt(") + (p_Resume ? "1" : "0") + ")");
}
std::int32_t DefName_GetIdName(std::int32_t p_Section, const char* p_Name) {
    // An unknown name throws Quit here, whereas the Cool variant below returns 0 for it.
    return fake::Lookup(p_Section, p_Name, true);
}
std::int32_t DefName_GetIdNameCool(std::int32_t p_Section, const char* p_Name) {
    return fake::Lookup(p_Section, p_Name, false);
}
std::int32_t KelSave_GetGameNumber() {
    return peers.game_number;
}

// Media and dialogue.
void KelSound_StopAllSfx() {
    Record("KelSound_StopAllSfx");
}
std::uint8_t KelHnm_Starting = 0;
std::uint8_t KelHnm_UseStream = 0;
void KelHnm_Stop() {
    Record("KelHnm_Stop");
}
void KelHnm_StopIfPlaying() {
    Record("KelHnm_StopIfPlaying");
}
void KelDial_ClearSubtitle() {
    Record("KelDial_ClearSubtitle");
}
void KelDial_StopAllVoices() {
    Record("KelDial_StopAllVoices");
}
void KelDial_Close() {
    Record("KelDial_Close");
}

// Overlays.
void KelCarteTour_Close() {
    Record("KelCarteTour_Close");
}
void KelLicorne_Close() {
    Record("KelLicorne_Close");
}
void KelGBoy_Close() {
    Record("KelGBoy_Close");
}
void KelEcrin_Stop() {
    Record("KelEcrin_Stop");
}
void KelCraneBagdad_Stop() {
    Record("KelCraneBagdad_Stop");
}

// Menus and interface.
std::int32_t Menu_CurrentPage = 0;
CInterface Menu_PagePrinc;
float Menu_EscapeHeading = 0.0f;
float Menu_EscapePitch = 0.0f;
CElementInterface* CInterface::FindElement(const CString& p_Name) {
    Record(std::string("FindElement(") + p_Name.c_str() + ")");
    // Always finds nothing, so callers get no element to change.
    return nullptr;
}
void CInterface::ClearClicked() {
    Record("ClearClicked");
}
void Menu_ReloadSpr() {
    Record("Menu_ReloadSpr");
}
void Menu_ClearClic() {
    Record("Menu_ClearClic");
    // Also drops the left click and hold, as the real clear would leave no pending click.
    KelMouse_LeftClick = 0;
    KelMouse_LeftHeld = 0;
}
void Menu_Quit() {
    Record("Menu_Quit");
}
CString KelInterfaceJeu_GetBankName() {
    return "interface";
}
void KelInterfaceJeu_SetCurseur(const CString& p_Bank, std::int32_t p_Sprite) {
    Record(std::string("KelInterfaceJeu_SetCurseur(") + p_Bank.c_str() + "," + std::to_string(p_Sprite) +
           ")");
}
void KelInterfaceJeu_OpenInventaire() {
    Record("KelInterfaceJeu_OpenInventaire");
    // Opening sets the loop to 7 and closing sets it back to 3, the default loop in Peers, so
    // callers see the mode change the real interface makes.
    peers.inventory_open = true;
    peers.loop = 7;
}
void KelInterfaceJeu_CloseInventaire() {
    Record("KelInterfaceJeu_CloseInventaire");
    peers.inventory_open = false;
    peers.loop = 3;
}
bool KelInterfaceJeu_IsInventaireOpen() {
    return peers.inventory_open;
}
void KelInterfaceJeu_CloseChooseSujet() {
    Record("KelInterfaceJeu_CloseChooseSujet");
}

// Warp view.
std::int32_t KelNav_Recalage = 0;
std::uint8_t KelNav_RecalageDone = 0;
std::int32_t KelNav_ChangeNow = 0;
wam_zclic* KelNav_ZoneList = nullptr;
wam_zclic* KelNav_CentreZone = nullptr;
KelWarp_Waits KelWarp_WaitState;
void KelWarp_GetAngles(float& p_Heading, float& p_Pitch) {
    p_Heading = peers.heading;
    p_Pitch = peers.pitch;
}
void KelWarp_TurnX(float p_Angle) {
    // Turning by a subtracts a, so TurnX(0.1) from heading 0 leaves -0.1; KelWarp_GetAngles
    // reports the result.
    peers.heading -= p_Angle;
}
void KelWarp_TurnY(float p_Angle) {
    peers.pitch -= p_Angle;
}
void KelWarp_SetFocale(float p_Degrees) {
    // Truncates to whole degrees in the record, so 76.9 is recorded as "76".
    Record("KelWarp_SetFocale(" + std::to_string(static_cast<int>(p_Degrees)) + ")");
}
// Pops the queued answers first to last, so a queue of {1, 0} answers 1, then 0, then 0 forever.
// Every call is recorded, even when the queue is empty.
std::int32_t KelWarp_Recalage() {
    Record("KelWarp_Recalage");
    if (peers.recalage.empty()) return 0;
    const std::int32_t state = peers.recalage.front();
    peers.recalage.erase(peers.recalage.begin());
    return state;
}
void KelWarp_SaveOrientation() {
    Record("KelWarp_SaveOrientation");
}
wam_zclic* z3d_cherche_zone(wam_zclic* p_List, std::int32_t p_X, std::int32_t p_Y) {
    Record("z3d_cherche_zone(" + std::to_string(p_X) + "," + std::to_string(p_Y) + ")");
    // Answers with the head of the list whatever the coordinates are.
    return p_List;
}
void KelBruitages_Dump() {
    Record("KelBruitages_Dump");
}
std::int32_t AddSpwToFrameTab(std::int32_t p_Id, std::int32_t p_Frame) {
    Record("AddSpwToFrameTab(" + std::to_string(p_Id) + "," + std::to_string(p_Frame) + ")");
    // Always reports success to the caller.
    return 1;
}
std::int32_t SubSpwToFrameTab(std::int32_t p_Id, std::int32_t p_Frame) {
    Record("SubSpwToFrameTab(" + std::to_string(p_Id) + "," + std::to_string(p_Frame) + ")");
    return 1;
}
