// World files (.wam): both passes of the reader on the path the game loads a world from, the
// lookups the game makes on the loaded world (views by id, destinations, linked animations, the
// owners' prefixes, the view-animation file names), then the world dropped.
#include "fuzz/fuzz_support.h"
#include "game/kernel/file.h"
#include "game/warp/wam.h"

namespace {

// Every list walk stops here: a crafted file cannot make a walk last, only long lists.
constexpr int MaxRecords = 4096;

void Lookups() {
    int records = 0;
    for (wam_lieu* lieu = wam_game.lieux; lieu != nullptr && records < MaxRecords; lieu = lieu->next) {
        wam_cherche_vue_id(lieu, -1);
        for (wam_vue* vue = lieu->vues; vue != nullptr && ++records < MaxRecords; vue = vue->next) {
            wam_cherche_vue_id(lieu, vue->id);
            for (wam_destination* destination = vue->destinations; destination != nullptr && ++records < MaxRecords;
                 destination = destination->next)
                wam_cherche_destination(vue->id, destination->vue);
        }
    }
    wam_cherche_vue_id(nullptr, 1);
    for (wam_perso* perso = wam_game.persos; perso != nullptr && records < MaxRecords; perso = perso->next) {
        CString prefix;
        wam_get_perso_prefix(prefix, perso->nom_defname);
        for (wam_animation* animation = perso->animations; animation != nullptr && ++records < MaxRecords;
             animation = animation->next) {
            wam_cherche_animation(perso, animation);
            CString name;
            wam_build_spw_name(name, perso, animation);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p_Data, std::size_t p_Size) {
    fuzz::ResetKernel();
    fuzz::WriteData("wam/input.wam", p_Data, p_Size);
    // The path as the game builds it (KelWam_Load): the data root, then the world folder.
    fuzz::Guarded([] {
        if (wam_load_game(KelCdPath_GetDataRoot() + KelFile_GetWamPath("input.wam")) != 0) Lookups();
    });
    wam_free_game();
    return 0;
}
