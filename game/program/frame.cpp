// The game's frame task: the step of the current main-loop mode, then the per-frame updates,
// while the window is active.
#include "game/kernel/display.h"
#include "game/kernel/main.h"
#include "game/movie/cinema.h"
#include "game/sound/sound.h"
#include "game/puzzles/cartetour.h"
#include "game/puzzles/couvercle.h"
#include "game/puzzles/gboy.h"
#include "game/puzzles/hand_overlays.h"
#include "game/puzzles/licorne.h"
#include "game/scene3d/dial.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/menu.h"
#include "game/warp/warpview.h"

namespace {

// A mode whose step is a per-frame function and, when that returns false, a closing one.
void Step(bool (*p_Continue)(), void (*p_Close)()) {
    if (!p_Continue()) p_Close();
}

void RunModeStep(std::int32_t p_Mode) {
    switch (p_Mode) {
    case KelMain_loop_INTRO:
        Menu_PlayIntro();
        break;
    case KelMain_loop_SCENAR:
        KelMain_LoadChapter();
        break;
    case KelMain_loop_WARP:
        KelWarp_continue();
        break;
    case KelMain_loop_HNM:
        Step(&KelHnm_Continue, &KelHnm_Stop);
        break;
    case KelMain_loop_DIAL:
        Step(&KelDial_Continue, &KelDial_Close);
        break;
    case KelMain_loop_MENU:
        Step(&Menu_Continue, &Menu_Close);
        break;
    case KelMain_loop_INVENTAIRE:
    case KelMain_loop_CHOOSESUJET:
        KelInterfaceJeu_Continue();
        break;
    case KelMain_loop_CARTE:
        Step(&KelCarte_Continue, &KelCarte_Close);
        break;
    case KelMain_loop_CARTETOUR:
        Step(&KelCarteTour_Continue, &KelCarteTour_Close);
        break;
    case KelMain_loop_LICORNE:
        Step(&KelLicorne_Continue, &KelLicorne_Close);
        break;
    case KelMain_loop_GBOY:
        Step(&KelGBoy_Continue, &KelGBoy_Close);
        break;
    case KelMain_loop_SCARABEE:
        Step(&KelScarabee_Continue, &KelScarabee_Close);
        break;
    case KelMain_loop_ECRIN:
        Step(&KelEcrin_Continue, &KelEcrin_Stop);
        break;
    case KelMain_loop_CRANEBAGDAD:
        Step(&KelCraneBagdad_Continue, &KelCraneBagdad_Stop);
        break;
    case KelMain_loop_TELECOMMANDE:
        Step(&PuzzleTelecommande_Continue, &PuzzleTelecommande_Close);
        break;
    default:
        break; // IDLE, 16 and values outside the table have no step
    }
}

} // namespace

void KelMain_Frame(CTask&) {
    if (!KelDisplay_IsActive()) return;
    RunModeStep(KelMain_GetLoop());
    CouvercleAnkh_Continue();
    KelSound_Update();
}
