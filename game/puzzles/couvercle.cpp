// The ankh chest lid: a one-shot object animation in LDMorts.wam, opened once by a click on the
// chest in view 30 and remembered in flag 501.
#include "game/puzzles/couvercle.h"

#include "framework/cstring.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/variables.h"
#include "game/puzzles/objanim.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/unit_support.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <cstring>

namespace {

constexpr std::int32_t LidFrames = 5;
constexpr std::int32_t OpenedFlag = 501;
// The view file loads the object inside the chest as the view's third animation.
constexpr std::int32_t ContentEntry = 2;
constexpr std::int32_t PickUp = 1;

ObjAnim Lid;

// Compared as loaded, case kept: a world file loaded under another case shows no lid.
bool InChestWorld() {
    return KelWam_GetWamName() == "LDMorts.wam";
}

using puzzle_support::Vue;

} // namespace

void CouvercleAnkh_InitVue() {
    if (!InChestWorld()) return;
    const std::int32_t vue = Vue();
    if (vue < 27 || vue > 30) return;
    ObjAnim_Init(&Lid, "ANK_COUVERCLE", LidFrames);
    if (Interp_Flags[OpenedFlag] == 1) Lid.current_frame = LidFrames;
    if (Lid.running == 0) ObjAnim_ShowFrame(Lid);
    // What lies in the shut chest is not drawn: it would show through the lid.
    if (vue == 30 && Interp_Flags[OpenedFlag] != 1 && KelSpw_Tab.count > ContentEntry)
        KelSpw_Tab.entries[ContentEntry].shown = 0;
}

void CouvercleAnkh_Continue() {
    if (!InChestWorld() || Vue() != 30) return;
    if (std::strcmp(Puzzle_ZoneCliquee.nom, "LDM_COFFRE_ANKH") == 0 && Lid.current_frame == 0) {
        RunOneCommand("(PlaySound=111)", 0);
        ObjAnim_Step(&Lid);
        std::strcpy(Puzzle_ZoneCliquee.nom, "NONE");
    }
    if (Lid.running != 0) ObjAnim_Step(&Lid);
    // A view whose table has no third entry has no object to free.
    if (Lid.current_frame == Lid.frame_count && KelSpw_Tab.count > ContentEntry) {
        KelSpw_Entry& content = KelSpw_Tab.entries[ContentEntry];
        if (content.click_action != PickUp) {
            content.click_action = PickUp;
            // Opened now, the chest shows what it holds; opened before, the object is shown or
            // already taken as the game recorded.
            if (Interp_Flags[OpenedFlag] != 1) content.shown = 1;
            Interp_Flags[OpenedFlag] = 1;
        }
    }
}

void CouvercleAnkh_Reset() {
    CouvercleAnkh_InitVue();
}
