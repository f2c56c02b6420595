/*
 * Fakes for the kernel, sound, interface and naming services that the view-animation drawing code
 * calls, recording what it does into the shared Recorder `rec` and answering queries from that
 * recorder's maps. Log calls format their text into `rec.lines`. Sound calls append a short text
 * to `rec.sound` and keep `rec.playing` in step. Click peers append to `rec.calls`, and file
 * queries go through `rec.files`. Tests call Reset between cases and read the result with
 * CountLines and CountSound. Variable ids come from a separate list that Reset leaves alone.
 */
#include "spwdraw_fakes.h"

#include "framework/cstring.h"
#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/memory.h"
#include "game/kernel/sujet.h"
#include "game/kernel/timer.h"
#include "game/kernel/variables.h"
#include "game/sound/sound.h"
#include "game/scene3d/dial.h"
#include "game/ui/ui.h"
#include "game/warp/bruitages.h"
#include "game/warp/warp.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace spwdraw_fakes {

// The one recorder every fake writes to; tests seed its maps (files, playing, persoPos, warpPos,
// subjects) and read its lists directly.
Recorder rec;

namespace {
// vsnprintf consumes the caller's va_list, so the caller must va_start before and va_end after.
// Text longer than 511 characters is cut, and the buffer always ends in a terminator.
std::string Format(const char* p_Format, va_list p_Arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, p_Format, p_Arguments);
    return text;
}
// Index in this list is the variable id. It sits outside Recorder, so Reset keeps it and ids stay
// the same across tests.
std::vector<std::string> VarNames;
} // namespace

void Reset() {
    // Assigning a fresh Recorder empties every list and map and puts warpPos back to zeros. The
    // global flags and VarNames below are not touched.
    rec = Recorder{};
}

// Counts matching lines, not occurrences: a line holding the fragment twice counts once.
std::size_t CountLines(const std::string& p_Fragment) {
    std::size_t n = 0;
    for (const std::string& line : rec.lines)
        if (line.find(p_Fragment) != std::string::npos) ++n;
    return n;
}

std::size_t CountSound(const std::string& p_Prefix) {
    std::size_t n = 0;
    for (const std::string& call : rec.sound)
        if (call.rfind(p_Prefix, 0) == 0) ++n;
    return n;
}

} // namespace spwdraw_fakes

using spwdraw_fakes::rec;

wam_vue* current_vue = nullptr;
std::uint8_t KelTimer_SpwTick = 0;
std::uint8_t KelDial_Active = 0;
std::uint8_t KelMouse_LeftClick = 0;
std::int32_t KelDebug_SpwOutlineOn = 0;
std::int32_t Interp_Variables[Interp_VariableCount];

// Variables are numbered by first use; the recorder's map mirrors them by name after each call.
std::int32_t Interp_GetVarId(const char* p_Name) {
    // Linear search by name; an unknown name is appended and takes the next id. For example, "A"
    // gives 0, "B" gives 1, then "A" again gives 0.
    auto& names = spwdraw_fakes::VarNames;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == p_Name) return static_cast<std::int32_t>(i);
    names.emplace_back(p_Name);
    return static_cast<std::int32_t>(names.size() - 1);
}

void KelError_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.lines.push_back(spwdraw_fakes::Format(p_Format, arguments));
    va_end(arguments);
}
void KelError_Fatal(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    // The text is finished and the va_list released before the throw, because nothing after the
    // throw would reach va_end.
    const std::string text = spwdraw_fakes::Format(p_Format, arguments);
    va_end(arguments);
    // Throwing GameEnded ends the calling code's run at this point; the test can catch it and read
    // the "Fatal: " message.
    throw spwdraw_fakes::GameEnded("Fatal: " + text);
}
CString KelError_GetErrorText(int p_Code) {
    // Code 5 reads "error 5".
    return CString(("error " + std::to_string(p_Code)).c_str());
}
void KelDebug_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.lines.push_back(spwdraw_fakes::Format(p_Format, arguments));
    va_end(arguments);
}
void* KelMemory_Alloc(std::size_t p_Size, const char*) {
    // calloc hands back zeroed memory, so blocks start cleared; the tag argument is ignored.
    return std::calloc(1, p_Size);
}
void KelMemory_Free(void* p_Block, const char*) {
    std::free(p_Block);
}
CString KelFile_GetSpwPath(const CString& p_Name) {
    // Joins with a backslash: "a.spw" becomes "spw\a.spw".
    return CString("spw\\") + p_Name;
}
CString KelFile_GetSfxPath(const CString& p_Name) {
    return CString("sfx\\") + p_Name;
}
bool KelFile_Exists(const CString& p_Name) {
    // A file exists only when a test has entered its game path in rec.files, whatever is on disk.
    return rec.files.count(p_Name.c_str()) != 0;
}
std::int32_t KelFile_GetSizeByName(const CString& p_Name) {
    const auto found = rec.files.find(p_Name.c_str());
    // An unmapped path, or one mapped to an empty disk path, reports size 0. Otherwise the disk
    // file's real size is used, and std::filesystem::file_size throws if that file is absent.
    if (found == rec.files.end() || found->second.empty()) return 0;
    return static_cast<std::int32_t>(std::filesystem::file_size(found->second));
}
CString KelFile_GetFullPath(const CString& p_Name) {
    const auto found = rec.files.find(p_Name.c_str());
    // Unmapped names come back unchanged.
    return found == rec.files.end() ? p_Name : CString(found->second.c_str());
}
std::int32_t KelAnim_GetState(std::int32_t, std::int32_t) {
    // Every query reports state 2, whatever the id or kind.
    return 2;
}
void KelAnim_Stop(std::int32_t p_Id, std::int32_t p_Kind, std::int32_t p_Keep) {
    rec.calls.push_back("KelAnim_Stop " + std::to_string(p_Id) + " " + std::to_string(p_Kind) + " " +
                        std::to_string(p_Keep));
}
std::int32_t DefName_GetParamInt(std::int32_t, const char*) {
    return 42;
}
char* DefName_GetNameFromId(char* p_Name, std::int32_t p_Section, std::int32_t p_Id) {
    // Object-section ids become "CMP_<id>" and every other section "P_<id>". For example, object
    // id 7 gives "CMP_7". The caller's buffer must hold DefName_NameBufferSize bytes.
    std::snprintf(p_Name, DefName_NameBufferSize, "%s%d", p_Section == DefName_SectionObjets ? "CMP_" : "P_",
                  p_Id);
    return p_Name;
}
std::int32_t KelMain_GetLoop() {
    return 3;
}
wam_animation* wam_cherche_animation(wam_perso*, wam_animation*) {
    return nullptr;
}

bool KelSound_LoadSfx(const CString& p_Name, std::int32_t p_Keep, std::int32_t p_Kind) {
    rec.sound.push_back("load " + std::string(p_Name.c_str()) + " " + std::to_string(p_Keep) + " " +
                        std::to_string(p_Kind));
    return true;
}
bool KelSound_IsSfxPlaying(const CString& p_Name) {
    // operator[] inserts false for an unknown name, so a sound never played reads as not playing.
    return rec.playing[p_Name.c_str()];
}
void KelSound_StopSfx(const CString& p_Name) {
    rec.sound.push_back("stop " + std::string(p_Name.c_str()));
    // Stopping marks the sound as not playing even if it never played.
    rec.playing[p_Name.c_str()] = false;
}
bool KelSound_PlaySfx(const CString& p_Name) {
    rec.sound.push_back("play " + std::string(p_Name.c_str()));
    rec.playing[p_Name.c_str()] = true;
    return true;
}
bool KelSound_PlaySfx3d(const CString& p_Name, const float* p_Position) {
    char text[128];
    // %g keeps whole coordinates short, so a sound at (1, 2, 3) records as "play3d name 1 2 3".
    std::snprintf(text, sizeof text, " %g %g %g", p_Position[0], p_Position[1], p_Position[2]);
    rec.sound.push_back("play3d " + std::string(p_Name.c_str()) + text);
    rec.playing[p_Name.c_str()] = true;
    return true;
}
void KelSound_UpdateListener(const float* p_Position, const CTransform*) {
    char text[128];
    // Only the first two position values are recorded.
    std::snprintf(text, sizeof text, "listener %g %g", p_Position[0], p_Position[1]);
    rec.sound.push_back(text);
}
KelBruitages_Pos KelBruitages_GetWarpPos(std::int32_t) {
    return rec.warpPos;
}
KelBruitages_Pos KelBruitages_GetPersoPos(const CString& p_SpwName) {
    const auto found = rec.persoPos.find(p_SpwName.c_str());
    // A name with no keyed position answers (-1, -1, -1).
    return found != rec.persoPos.end() ? found->second : KelBruitages_Pos{-1.0f, -1.0f, -1.0f};
}

void KelInventaire_AddObjet(std::int32_t p_ObjetId, std::int32_t p_Param) {
    rec.calls.push_back("KelInventaire_AddObjet " + std::to_string(p_ObjetId) + " " +
                        std::to_string(p_Param));
}
void KelInterfaceJeu_SetObjetEnMain(std::int32_t p_ObjetId) {
    rec.calls.push_back("KelInterfaceJeu_SetObjetEnMain " + std::to_string(p_ObjetId));
}
void KelInterfaceJeu_OpenChooseSujet() {
    rec.calls.push_back("KelInterfaceJeu_OpenChooseSujet");
}
std::int32_t KelSujet_GetCount(std::int32_t p_PersoId) {
    const auto found = rec.subjects.find(p_PersoId);
    // A character with no entry has zero subjects.
    return found == rec.subjects.end() ? 0 : found->second;
}
