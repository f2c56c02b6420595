// What the real view-animation table's module needs of its loader's peers in the puzzle tests,
// which fill the table themselves: nothing is ever read from a file.
#include "framework/cstring.h"
#include "game/kernel/anim.h"
#include "game/kernel/file.h"
#include "game/kernel/memory.h"
#include "game/kernel/timer.h"
#include "media/sprite/sprlib.h"
#include "game/warp/wam.h"
#include "game/warp/warp.h"

#include <cstdint>
#include <cstdlib>
#include <string>

wam_vue* current_vue = nullptr;
std::uint8_t KelTimer_SpwTick = 0;
void* KelMemory_Alloc(std::size_t p_Size, const char*) {
    return std::calloc(1, p_Size);
}
void KelMemory_Free(void* p_Block, const char*) {
    std::free(p_Block);
}
CString KelFile_GetSpwPath(const CString& p_Name) {
    return p_Name;
}
bool KelFile_Exists(const CString&) {
    return false;
}
std::int32_t KelFile_GetSizeByName(const CString&) {
    return 0;
}
CString KelFile_GetFullPath(const CString& p_Name) {
    return p_Name;
}
int Spw_Load(const std::string&, void*, std::size_t) {
    return 3;
}
int Spr_GetNb(const void*) {
    return 0;
}
std::int32_t KelAnim_GetState(std::int32_t, std::int32_t) {
    return 2;
}
wam_animation* wam_cherche_animation(wam_perso*, wam_animation*) {
    return nullptr;
}
