// Small helpers the puzzle units and overlays share: the current view and world file, ids from
// the name tables, commands (not forced), sound effects, the view-animation entries by position
// and the cursor. Named variables are read with Interp_Var.
#pragma once

#include "framework/cstring.h"
#include "game/kernel/defname.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/variables.h"
#include "game/sound/sound.h"
#include "game/sprite/kelspr.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <cstdint>

namespace puzzle_support {

// Read afresh at each call: a command or a hook may move the player to another view.
inline std::int32_t Vue() {
    return Interp_Var("VUE");
}

inline std::int32_t Objet(const char* p_Name) {
    return DefName_GetIdName(DefName_SectionObjets, p_Name);
}

inline std::int32_t Perso(const char* p_Name) {
    return DefName_GetIdName(DefName_SectionPersonnages, p_Name);
}

inline void Run(const char* p_Command) {
    RunOneCommand(p_Command, 0);
}

// Loads an effect of the sound directory (freed once it has played) and plays it.
inline void PlaySfx(const char* p_File) {
    const CString path = KelFile_GetSfxPath(CString(p_File));
    KelSound_LoadSfx(path, 0, KelSound_KindSfx);
    KelSound_PlaySfx(path);
}

inline CString LowerWamName() {
    CString name = KelWam_GetWamName();
    name.ToLower();
    return name;
}

// The view's animation entry at that position, null past the table's count.
inline KelSpw_Entry* EntryAt(std::int32_t p_Position) {
    const std::int32_t count = KelSpw_Tab.count < KelSpw_MaxEntries ? KelSpw_Tab.count : KelSpw_MaxEntries;
    if (p_Position < 0 || p_Position >= count) return nullptr;
    return &KelSpw_Tab.entries[p_Position];
}

// Restarts an entry's clock so that its frames count again from now.
inline void RestartClock(KelSpw_Entry& p_Entry) {
    p_Entry.clock.Restart();
    p_Entry.baseline = p_Entry.clock.Elapsed();
}

inline KelSpr_Point Cursor() {
    return {KelMouse_X, KelMouse_Y};
}

} // namespace puzzle_support
