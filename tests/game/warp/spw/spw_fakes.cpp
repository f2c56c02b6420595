/*
 * Stands in for the kernel services used by the view-animation code, and records what that code
 * does in the shared recorder rec. Error and debug lines are appended to rec.lines, and fatal
 * errors throw GameEnded. Allocations are counted in rec.blocks and can be made to fail. Files
 * exist only as entries of rec.files, each giving a size, a parser answer and a frame count.
 * Spw_Load copies that frame count into the buffer's first four bytes and Spr_GetNb reads it back,
 * so a caller that passes the loaded buffer on sees the configured count. Reset is meant to be
 * called between tests so no state carries over.
 */
#include "spw_fakes.h"

#include "framework/cstring.h"
#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/memory.h"
#include "game/kernel/timer.h"
#include "media/sprite/sprlib.h"
#include "game/warp/warp.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace spw_fakes {

Recorder rec;

namespace {
// Lines longer than 511 characters are truncated by vsnprintf to fit the buffer.
std::string Format(const char* p_Format, va_list p_Arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, p_Format, p_Arguments);
    return text;
}
const std::string SpwDir = "data/spw/";
} // namespace

void Reset() {
    // Replaces the whole recorder, which clears the files, states and counters as well as the
    // lines.
    rec = Recorder{};
}

// Counts lines that contain the fragment, not the number of times it occurs. A line that holds it
// twice counts once.
std::size_t CountLines(const std::string& p_Fragment) {
    std::size_t n = 0;
    for (const std::string& line : rec.lines)
        if (line.find(p_Fragment) != std::string::npos) ++n;
    return n;
}

} // namespace spw_fakes

using spw_fakes::rec;

wam_vue* current_vue = nullptr;
std::uint8_t KelTimer_SpwTick = 0;

// Error and debug lines go to the same list, so the tests match them by text only.
void KelError_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.lines.push_back(spw_fakes::Format(p_Format, arguments));
    va_end(arguments);
}
void KelError_Fatal(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    const std::string text = spw_fakes::Format(p_Format, arguments);
    va_end(arguments);
    // Throwing keeps any code after the fatal call from running.
    throw spw_fakes::GameEnded("Fatal: " + text);
}
CString KelError_GetErrorText(int p_Code) {
    return CString(("error " + std::to_string(p_Code)).c_str());
}
void KelDebug_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.lines.push_back(spw_fakes::Format(p_Format, arguments));
    va_end(arguments);
}
void* KelMemory_Alloc(std::size_t p_Size, const char*) {
    // A refused allocation is not counted, so rec.blocks only tracks blocks that were actually
    // given out.
    if (rec.failAllocation) return nullptr;
    ++rec.blocks;
    return std::calloc(1, p_Size);
}
void KelMemory_Free(void* p_Block, const char*) {
    // A null pointer is not counted, which mirrors the refused allocation.
    if (p_Block == nullptr) return;
    --rec.blocks;
    std::free(p_Block);
}
CString KelFile_GetSpwPath(const CString& p_Name) {
    return CString((spw_fakes::SpwDir + p_Name.c_str()).c_str());
}
bool KelFile_Exists(const CString& p_Name) {
    return rec.files.count(p_Name.c_str()) != 0;
}
std::int32_t KelFile_GetSizeByName(const CString& p_Name) {
    const auto found = rec.files.find(p_Name.c_str());
    // An unknown name gives size 0.
    return found == rec.files.end() ? 0 : found->second.size;
}
CString KelFile_GetFullPath(const CString& p_Name) {
    return p_Name;
}
int Spw_Load(const std::string& p_Path, void* p_Buffer, std::size_t p_BufferSize) {
    rec.parserCalled = true;
    // at() throws std::out_of_range for a path that was not registered. The frame count is copied
    // only when the parse succeeds and the buffer can hold four bytes.
    const spw_fakes::SpwFile& file = rec.files.at(p_Path);
    if (file.parseResult == 0 && p_BufferSize >= sizeof(std::int32_t))
        std::memcpy(p_Buffer, &file.frames, sizeof(std::int32_t));
    return file.parseResult;
}
int Spr_GetNb(const void* p_Data) {
    std::int32_t frames = 0;
    std::memcpy(&frames, p_Data, sizeof frames);
    return frames;
}
std::int32_t KelAnim_GetState(std::int32_t p_Id, std::int32_t p_Kind) {
    const auto found = rec.states.find({p_Id, p_Kind});
    // A key with no recorded state answers 2.
    return found == rec.states.end() ? 2 : found->second;
}
std::int32_t DefName_GetParamInt(std::int32_t p_Section, const char* p_Name) {
    // Only the name "Cle" in section 1 has a parameter, 42; every other lookup gives 0.
    return p_Section == 1 && std::strcmp(p_Name, "Cle") == 0 ? 42 : 0;
}
std::int32_t KelMain_GetLoop() {
    return rec.loop;
}
wam_animation* wam_cherche_animation(wam_perso* p_Perso, wam_animation* p_Animation) {
    // anim_liee holds a state character followed by a decimal number. For "a2" that is state 'a'
    // and number 2. The search runs over the owner's animation list and returns the first record
    // that matches both.
    if (p_Perso == nullptr || p_Animation == nullptr || p_Animation->anim_liee[0] == 0) return nullptr;
    const std::int32_t etat = static_cast<unsigned char>(p_Animation->anim_liee[0]);
    const std::int32_t number = std::atoi(&p_Animation->anim_liee[1]);
    for (wam_animation* a = p_Perso->animations; a != nullptr; a = a->next)
        if (a->etat == etat && a->num_anim == number) return a;
    return nullptr;
}
