// Recording fakes of the voiced puzzles' peers.
#include "tests/game/puzzles/told/told_fakes.h"

#include "framework/cstring.h"
#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/variables.h"
#include "game/sound/sound.h"
#include "game/sprite/kelspr.h"
#include "game/puzzles/puzzle.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/voice_lines.h"
#include "game/warp/camera.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"
#include "game/warp/warpview.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace told_fakes {

// The one recorder every fake below writes to and the tests read; Reset replaces it whole.
Recorder rec;

// Besides the recorder, this resets the shared scenario fakes and zeroes the globals these fakes
// define.
void Reset() {
    rec = Recorder{};
    unit_fakes::ResetScenario();
    KelDial_FocaleDame = KelDial_FocaleMons = 0.0f;
    KelMain_InputFrozen = 0;
    KelSpw_InZone = 0;
}

// Voice(216, 1) gives "voix\d216_1.apc". GetApcNameFromDial and KelDial_PlayVoice both build names
// here, so the tests' names match what is playing.
std::string Voice(std::int32_t p_Dialogue, std::int32_t p_Line) {
    return "voix\\d" + std::to_string(p_Dialogue) + "_" + std::to_string(p_Line) + ".apc";
}

} // namespace told_fakes

using told_fakes::rec;
namespace tf = told_fakes;
using unit_fakes::Call;

// The shared unit fakes record into this same recorder.
unit_fakes::UnitRecorder& unit_fakes::Recording() {
    return rec;
}
const std::vector<std::string>& unit_fakes::Names() {
    static const std::vector<std::string> names = {"RIEN",       "PMA_ETOILESLIGHT", "PMA_LIENSLIGHT",
                                                   "MMA_PIERRE", "MMA_GARDE",        "INT_DAUPHIN"};
    return names;
}

std::int32_t KelMain_GetLoop() {
    return rec.loop;
}

// The end of the game.
void KelError_Quit(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    const std::string text = unit_fakes::Format(p_Format, arguments);
    va_end(arguments);
    // Throwing lets a test catch the end with EXPECT_THROW. Nothing after the call in the puzzle
    // runs.
    throw tf::GameQuit(text);
}

// Sounds: a loaded sound plays until the test says it ended; a missing one never plays.
CString KelFile_GetSfxPath(const CString& p_Name) {
    // "sound804.apc" becomes "sfx\sound804.apc".
    return CString((std::string("sfx\\") + p_Name.c_str()).c_str());
}
bool KelSound_LoadSfx(const CString& p_Name, std::int32_t, std::int32_t p_Kind) {
    Call(std::string("KelSound_LoadSfx(") + p_Name.c_str() + "," + std::to_string(p_Kind) + ")");
    // A load fails only for names the test put in missingSounds.
    return rec.missingSounds.count(p_Name.c_str()) == 0;
}
bool KelSound_PlaySfx(const CString& p_Name) {
    Call(std::string("KelSound_PlaySfx(") + p_Name.c_str() + ")");
    // A missing sound never enters the playing set, so IsSfxPlaying reports it ended at once.
    if (rec.missingSounds.count(p_Name.c_str()) != 0) return false;
    rec.playing.insert(p_Name.c_str());
    return true;
}
void KelSound_StopSfx(const CString& p_Name) {
    Call(std::string("KelSound_StopSfx(") + p_Name.c_str() + ")");
    rec.playing.erase(p_Name.c_str());
}
bool KelSound_IsSfxPlaying(const CString& p_Name) {
    return rec.playing.count(p_Name.c_str()) != 0;
}

// The dialogue tables, voices and subtitles.
CString CDialogue::GetApcNameFromDial(std::int32_t p_Dialogue, std::int32_t p_Line) {
    return CString(tf::Voice(p_Dialogue, p_Line).c_str());
}
const CString& CDialogue::GetTextFromDial(std::int32_t p_Dialogue, std::int32_t p_Line) {
    // One static string is reused: the reference each call returns is overwritten by the next
    // call.
    static CString text;
    text = CString(("texte " + std::to_string(p_Dialogue) + "." + std::to_string(p_Line)).c_str());
    return text;
}
void KelDial_SetSubtitle(const CString& p_Text, std::int32_t p_Red, std::int32_t p_Green, std::int32_t p_Blue,
                         bool) {
    rec.subtitle = p_Text.c_str();
    Call("KelDial_SetSubtitle(" + rec.subtitle + "," + std::to_string(p_Red) + "," + std::to_string(p_Green) +
         "," + std::to_string(p_Blue) + ")");
}
void KelDial_ClearSubtitle() {
    rec.subtitle.clear();
    Call("KelDial_ClearSubtitle");
}
float KelDial_FocaleDame = 0.0f;
float KelDial_FocaleMons = 0.0f;
void KelDial_SetAngleDame(float p_Heading) {
    rec.angleDame = p_Heading;
}
void KelDial_SetAngleMons(float p_Heading) {
    rec.angleMons = p_Heading;
}

// Frame tables and view animations.
std::int32_t AddSpwToFrameTab(std::int32_t p_OwnerId, std::int32_t p_Frame) {
    // Frames are a set per owner: adding a frame twice keeps one copy, and removing an absent
    // frame does nothing.
    rec.frames[p_OwnerId].insert(p_Frame);
    return 0;
}
std::int32_t SubSpwToFrameTab(std::int32_t p_OwnerId, std::int32_t p_Frame) {
    rec.frames[p_OwnerId].erase(p_Frame);
    return 0;
}
std::int32_t KelSpw_ClearFrameTab(std::int32_t p_OwnerId) {
    rec.frames[p_OwnerId].clear();
    return 0;
}
KelSpw_Entry* KelAnim_FindSlot(std::int32_t p_Id, std::int32_t p_Kind) {
    // Linear search of the sprite table for the entry matching both id and kind; nullptr when none
    // does.
    for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i)
        if (KelSpw_Tab.entries[i].owner_id == p_Id && KelSpw_Tab.entries[i].owner_kind == p_Kind)
            return &KelSpw_Tab.entries[i];
    return nullptr;
}

std::int32_t KelSpw_InZone = 0;

// Voice lines: a line plays until the test says it ended.
void KelDial_PlayVoice(std::int32_t p_Dialogue, std::int32_t p_Line, std::int32_t p_Red, std::int32_t p_Green,
                       std::int32_t p_Blue) {
    char text[96];
    std::snprintf(text, sizeof text, "KelDial_PlayVoice(%d,%d,%d,%d,%d)", p_Dialogue, p_Line, p_Red, p_Green,
                  p_Blue);
    Call(text);
    // The line stays playing until something erases it from rec.playing, as KelDial_StopVoice
    // does.
    rec.playing.insert(tf::Voice(p_Dialogue, p_Line));
}
void KelDial_StopVoice(const CString& p_Voice) {
    // An empty name is not recorded as a call, but is still erased.
    if (!p_Voice.IsEmpty()) Call(std::string("KelDial_StopVoice(") + p_Voice.c_str() + ")");
    rec.playing.erase(p_Voice.c_str());
}

// Input, the view and the display.
std::uint8_t KelMain_InputFrozen = 0;
void KelWarp_LockRotation() {
    rec.rotationLocked = true;
}
void KelWarp_UnlockRotation() {
    rec.rotationLocked = false;
}
void KelWarp_TurnX(float p_Angle) {
    // Turns add up, so the test sees the total angle turned.
    rec.turned += p_Angle;
}
void KelWarp_Draw(CBitmap*) {
    Call("KelWarp_Draw");
}
std::int32_t KelDisplay_GetWindowWidth() {
    return 800;
}
CBitmap* KelDisplay_GetWorkingSurface() {
    return nullptr;
}
void KelDisplay_LockSurface() {}
void KelDisplay_UnlockSurface() {}
void KelSpr_SetSurface(CBitmap*) {}
CString KelFile_GetSprPath(const CString& p_Name) {
    return p_Name;
}
CString KelSpr_OpenBank(const CString& p_Name) {
    Call(std::string("KelSpr_OpenBank(") + p_Name.c_str() + ")");
    // A bank listed in missingBanks opens as an empty name.
    return rec.missingBanks.count(p_Name.c_str()) != 0 ? CString() : p_Name;
}
void KelSpr_CloseBank(const CString& p_Name) {
    Call(std::string("KelSpr_CloseBank(") + p_Name.c_str() + ")");
}
void KelSpr_Aff(const CString& p_Bank, std::int32_t n, std::int32_t, std::int32_t, float) {
    Call(std::string("KelSpr_Aff(") + p_Bank.c_str() + "," + std::to_string(n) + ")");
}
