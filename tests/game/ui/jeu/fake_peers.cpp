// Recording fakes of the in-game interface's peers.
#include "tests/game/ui/jeu/fake_peers.h"

#include "framework/bitmap.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/main.h"
#include "game/kernel/sujet.h"
#include "game/kernel/variables.h"
#include "game/sprite/kelspr.h"
#include "game/puzzles/tigre.h"
#include "game/warp/warp.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace fake {

namespace {
// The single record every fake below writes to; tests read it through Get, and Reset replaces it
// whole, so nothing carries over between tests.
Peers peers;
// A name's position here is the id Interp_GetVarId returns: SUJET is 0, CLICPERSO 1 and
// OBJETENMAIN 2.
const char* const VariableNames[] = {"SUJET", "CLICPERSO", "OBJETENMAIN"};
// Appends to peers.calls, so tests can compare the exact order of peer calls.
void Call(const std::string& p_Call) {
    peers.calls.push_back(p_Call);
}
} // namespace

Peers& Get() {
    return peers;
}
// Besides restoring the Peers defaults (loop 3, an 800 by 600 screen, the two default banks), this
// zeroes the mouse, test-mode and warp globals the interface reads.
void Reset() {
    peers = Peers();
    KelMouse_X = KelMouse_Y = 0;
    KelMouse_LeftClick = KelMouse_RightClick = 0;
    KelMain_TestMode = 0;
    KelWarp_SpwClic = 0;
}
// Returns a reference, so a test can set a scenario variable as well as read it.
std::int32_t& Var(const char* p_Name) {
    return Interp_Var(p_Name);
}
// Keeps the recorded order, filtering only by bank name.
std::vector<Draw> DrawsOf(const std::string& p_Bank) {
    std::vector<Draw> out;
    for (const Draw& d : peers.draws)
        if (d.bank == p_Bank) out.push_back(d);
    return out;
}

} // namespace fake

using fake::Call;

std::int32_t Interp_Variables[Interp_VariableCount];
// A linear search of the three names; any other name throws std::logic_error that names the
// variable.
std::int32_t Interp_GetVarId(const char* p_Name) {
    for (std::int32_t i = 0; i < 3; ++i)
        if (std::strcmp(fake::VariableNames[i], p_Name) == 0) return i;
    throw std::logic_error(std::string("variable ") + p_Name);
}

std::int32_t KelMouse_X, KelMouse_Y;
std::uint8_t KelMouse_LeftClick, KelMouse_RightClick, KelMain_TestMode;
std::int32_t KelWarp_SpwClic;

void KelMouse_ResetPosition() {
    Call("KelMouse_ResetPosition");
}
void KelMouse_ResetWarpSpeed() {
    Call("KelMouse_ResetWarpSpeed");
}

// Records the call and returns the previous mode: right after Reset, SetLoop(1) returns 3 and
// leaves loop at 1.
std::int32_t KelMain_SetLoop(std::int32_t p_Mode) {
    Call("KelMain_SetLoop(" + std::to_string(p_Mode) + ")");
    const std::int32_t previous = fake::peers.loop;
    fake::peers.loop = p_Mode;
    return previous;
}

// Messages longer than 511 characters are cut by vsnprintf to fit the 512-byte buffer, terminator
// included.
void KelError_Log(const char* p_Format, ...) {
    char text[512];
    va_list args;
    va_start(args, p_Format);
    std::vsnprintf(text, sizeof text, p_Format, args);
    va_end(args);
    fake::peers.errors.push_back(text);
}

// For example, "Interface.spr" becomes "spr\\Interface.spr", the key of the default bank, so that
// bank opens.
CString KelFile_GetSprPath(const CString& p_Name) {
    return "spr\\" + p_Name;
}

namespace {
// The same surface is handed out on every call; the sprite fakes record draws in peers.draws, not
// on it.
CMemorySurface working;
}
CBitmap* KelDisplay_GetWorkingSurface() {
    return &working;
}
std::int32_t KelDisplay_GetScreenWidth() {
    return fake::peers.screenWidth;
}
std::int32_t KelDisplay_GetScreenHeight() {
    return fake::peers.screenHeight;
}
void KelDisplay_LockSurface() {
    Call("Lock");
}
void KelDisplay_UnlockSurface() {
    Call("Unlock");
}
void KelDisplay_WindowFlip(std::int32_t p_Mode) {
    Call("KelDisplay_WindowFlip(" + std::to_string(p_Mode) + ")");
}

void KelSpr_SetSurface(CBitmap*) {
    Call("KelSpr_SetSurface");
}
// Opening succeeds only for a key of peers.banks; any other name gets an empty CString, so erasing
// a bank makes its open fail.
CString KelSpr_OpenBank(const CString& p_Name) {
    Call(std::string("KelSpr_OpenBank(") + p_Name.c_str() + ")");
    return fake::peers.banks.count(p_Name.c_str()) ? p_Name : CString();
}
void KelSpr_CloseBank(const CString& p_Name) {
    Call(std::string("KelSpr_CloseBank(") + p_Name.c_str() + ")");
}
// With the default 44 sprites for the interface bank, numbers 0 to 43 are valid and 44 is not.
bool KelSpr_IsValid(const CString& p_Bank, std::int32_t n) {
    const auto it = fake::peers.banks.find(p_Bank.c_str());
    return it != fake::peers.banks.end() && n >= 0 && n < it->second;
}
void KelSpr_Aff(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y, float p_Opacity) {
    Call("KelSpr_Aff");
    fake::peers.draws.push_back({p_Bank.c_str(), n, x, y, p_Opacity, false});
}
void KelSpr_AffCentre(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y,
                      float p_Opacity) {
    Call("KelSpr_AffCentre");
    // Same record as KelSpr_Aff except centred is true.
    fake::peers.draws.push_back({p_Bank.c_str(), n, x, y, p_Opacity, true});
}

void KelWarp_Draw(CBitmap*) {
    Call("KelWarp_Draw");
}

void KelInventaire_Draw(float p_Opacity) {
    Call("KelInventaire_Draw");
    // Recorded as sprite 0 of a bank named "inventaire" at 0,0, so DrawsOf("inventaire") finds
    // inventory draws.
    fake::peers.draws.push_back({"inventaire", 0, 0, 0, p_Opacity, false});
}
std::int32_t KelInventaire_Update() {
    Call("KelInventaire_Update");
    return fake::peers.picked;
}
bool KelInventaire_HasObjet(std::int32_t p_Id) {
    return fake::peers.inventory.count(p_Id) != 0;
}
std::int32_t KelInventaire_GetObjetParam(std::int32_t p_Id) {
    const auto it = fake::peers.inventory.find(p_Id);
    // Returns -1 for an object not in the inventory.
    return it == fake::peers.inventory.end() ? -1 : it->second;
}
CString KelInventaire_GetObjetEnMainBank() {
    return fake::peers.objetEnMainBank.c_str();
}

void KelSujet_DrawChoice() {
    Call("KelSujet_DrawChoice");
}
std::int32_t KelSujet_GetClickedSujet() {
    Call("KelSujet_GetClickedSujet");
    return fake::peers.sujet;
}
void KelSujet_RunScenarioPass() {
    Call("KelSujet_RunScenarioPass");
    // Snapshots SUJET as it stands when the pass runs, so a test can check the value was set
    // before this call.
    fake::peers.sujetSeenByPass = fake::Var("SUJET");
}

void Interp_GereFrame() {
    Call("Interp_GereFrame");
}
void CtrlScenarIN() {
    Call("CtrlScenarIN");
}
void Puzzle_Continue() {
    Call("Puzzle_Continue");
}
bool PuzzleTigre_Aiming() {
    return fake::peers.aiming;
}
