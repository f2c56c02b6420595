// What the puzzle units read and change of the scenario, in one place: the current view, named
// variables, ids from the name tables, commands (not forced) and the effects they play.
#pragma once

#include "framework/cstring.h"
#include "game/kernel/defname.h"
#include "game/kernel/file.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/variables.h"
#include "game/sound/sound.h"

#include <cstdint>

inline std::int32_t& PuzzleVar(const char* p_Name) {
    return Interp_Variables[Interp_GetVarId(p_Name)];
}

// VUE, read afresh: a command may have moved the player.
inline std::int32_t PuzzleVue() {
    return PuzzleVar("VUE");
}

inline std::int32_t PuzzleObjet(const char* p_Name) {
    return DefName_GetIdName(DefName_SectionObjets, p_Name);
}

inline std::int32_t PuzzlePerso(const char* p_Name) {
    return DefName_GetIdName(DefName_SectionPersonnages, p_Name);
}

inline void PuzzleRun(const char* p_Command) {
    RunOneCommand(p_Command, 0);
}

// Loads an effect of the sound directory (freed once it has played) and plays it.
inline void PuzzlePlaySfx(const char* p_File) {
    const CString path = KelFile_GetSfxPath(CString(p_File));
    KelSound_LoadSfx(path, 0, KelSound_KindSfx);
    KelSound_PlaySfx(path);
}
