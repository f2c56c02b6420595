// Saved games (.sav): the header, then the whole load on the game's own modules, so that a save
// that passes its checks is applied as a load from the menus would apply it: the world file
// demo.wam (views 1 and 2), chapter 1 and the name tables the seeds name are written once.
#include "fuzz/fuzz_support.h"
#include "game/kernel/defname.h"
#include "game/kernel/interp.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/save.h"
#include "game/kernel/sujet.h"
#include "tools/demo/puzzle_world.h"
#include "tools/writers/scenario_writer.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ResetKernel();
    tools::DefNamesWriter names;
    names.Section(0).Name("HERO").Name("VOL").Name("GARDIEN").Name("MARCHAND");
    names.Section(1).Name("RIEN").Name("CLE", {"1"}).Name("LAMPE", {"2"});
    names.Section(2).Name("AUCUN").Name("PORTE", {"14"}).Name("VOYAGE", {"15"}).Name("FONTAINE", {"16"});
    names.Section(3);
    for (const char* variable : tools::InterpreterVariableNames())
        names.Name(variable);
    names.Section(4);
    fuzz::WriteData("scenar/defnames.con", names.End().Text());
    fuzz::WriteData("scenar/" + tools::ChapterFileName(1),
                    tools::ChapterWriter().Init().Set("(TIME2=1)").FinInit().Label(1).Text());
    tools::PuzzleWorld world;
    world.wam = "demo.wam";
    for (std::int32_t id : {1, 2}) {
        tools::PuzzleView view;
        view.id = id;
        world.views.push_back(view);
    }
    tools::WritePuzzleWorld(fuzz::ScratchRoot() + "/Datas", "hoggar", world, false);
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
