// Saved games (.sav): the header, then the whole load on the game's own modules over the demo's
// name tables, world files and chapters, so that a save that passes its checks is applied as a
// load from the menus would apply it.
#include "fuzz/fuzz_support.h"
#include "game/kernel/defname.h"
#include "game/kernel/interp.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/save.h"
#include "game/kernel/sujet.h"
#include "tools/demo/demo_tree.h"

#include <algorithm>

// The demo's tree (its name tables, world files and chapters) is written once, before the first
// input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ResetKernel();
    tools::WriteDemoTree(fuzz::ScratchRoot());
    LoadDefNames();
    if (!DefName_IsReady()) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    KelInventaire_Reset();
    KelSujet_ResetAll();
    std::fill(Interp_Flags, Interp_Flags + Interp_FlagCount, 0);
    KelSave_SetGameNumber(1);
    fuzz::WriteData("save/game1_1.sav", p_Data, p_Size);
    fuzz::Guarded([] { KelSave_ReadHeader("save\\game1_1.sav"); });
    fuzz::Guarded([] { KelSave_LoadGame("save\\game1_1.sav"); });
    Interp_InterruptBusy = 0;
    return 0;
}
