// Small helpers the puzzle units and overlays share: the scenario variables by name, the current
// view and world file, commands, the view-animation entries by position and the cursor.
#pragma once

#include "framework/cstring.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/variables.h"
#include "game/sprite/kelspr.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <cstdint>

namespace puzzle_support {

inline std::int32_t& Var(const char* p_Name) {
    return Interp_Variables[Interp_GetVarId(p_Name)];
}

// Read afresh at each call: a command may move the player to another view.
inline std::int32_t Vue() {
    return Var("VUE");
}

inline void Run(const char* p_Command) {
    RunOneCommand(p_Command, 0);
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
