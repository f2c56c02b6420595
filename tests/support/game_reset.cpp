/*
 * Puts the game back to program start in six steps run in a fixed order by ResetGame: stop what
 * ticks, close the open services, then reset the kernel, the views and dialogues, the puzzles and
 * last the platform. Stopping comes first so that no timer, task or session drives a module while
 * it is being closed or reset. The platform goes last because closing the services can still post
 * messages to the queue, which its drain then clears. Every step calls module functions on
 * process-wide state, so the reset holds for the whole process, not one object.
 */
#include "tests/support/game_reset.h"

#include "framework/task.h"
#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/message.h"
#include "game/kernel/sujet.h"
#include "game/movie/cinema_testing.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/scene3d/scene3d_testing.h"
#include "game/sound/sound.h"
#include "game/sprite/kelspr.h"
#include "game/text/fonts_testing.h"
#include "game/ui/ui_testing.h"
#include "game/warp/wam.h"
#include "game/warp/warp_testing.h"
#include "platform/ddraw_testing.h"
#include "platform/dinput_testing.h"
#include "platform/dsound_testing.h"
#include "platform/file_testing.h"
#include "platform/session_testing.h"
#include "platform/window.h"
#include "platform/window_testing.h"

namespace testing_support {
namespace {

// What runs: nothing of an earlier start-up may tick into the next one.
void StopRunning() {
    // Cleared first, before anything below runs, so that no quit hook installed by an earlier
    // start-up is called during the reset.
    KelError_SetQuitFunction(nullptr);
    KelTimer_Reset();
    KelMain_ResetState();
    CTask::ResetScheduler();
    // The session ends only after the timer and the scheduler it drives are stopped.
    platform::EndSession();
}

// What the game's shut-down closes; each close does nothing when already closed. The display
// goes last: the others may still hold surfaces of it.
void CloseServices() {
    KelHnm_ResetState();
    KelDial_ResetState();
    KelSound_MainClose();
    KelFont_ResetState();
    KelSpr_MainClose();
    KelSpw_ResetState();
    KelMessage_MainClose();
    wam_free_game();
    KelDisplay_ResetState();
}

// Interpreter state (variables, chapter, commands, frame) is reset here along with the names,
// animations, inventory, subjects and saves built on it.
void ResetKernel() {
    KelConfig_ResetState();
    KelDebug_Reset();
    KelError_Reset();
    KelMemory_ResetCounters();
    KelFile_ResetState();
    KelInput_Reset();
    Interp_ClearVariables();
    Interp_ResetChapter();
    Interp_ResetCommands();
    Interp_ResetFrame();
    DefName_Release();
    KelAnim_Reset();
    KelInventaire_Reset();
    KelSujet_ResetAll();
    KelSave_ResetState();
}

void ResetViews() {
    KelWarp_ResetView();
    KelWarp_ResetWaits();
    KelWarp_ResetCameraState();
    KelNav_ResetState();
    KelBruitages_Reset();
    Menu_Reset();
    KelInterfaceJeu_Reset();
    CDialogue_ResetTables();
    CDialogue_ResetVoiceClock();
    KelDial_ResetVoiceLines();
    CMorphMesh_ResetState();
}

void ResetPuzzles() {
    // Each reset is called once, in the listed order; a puzzle module whose reset is not in this
    // list keeps its state into the next start-up.
    for (void (*reset)() : {
             &Puzzle_ResetState,         &KelCarte_ResetState,
             &KelCarteTour_ResetState,   &KelGBoy_ResetState,
             &KelScarabee_ResetState,    &KelEcrin_ResetState,
             &KelCraneBagdad_ResetState, &PuzzleTelecommande_ResetState,
             &KelLicorne_ResetState,     &CPuzzleLicorne_ResetState,
             &KelLicorne_ResetScreen,    &PuzzleBalance_ResetState,
             &PuzzleBananes_ResetState,  &PuzzleCoeurs_ResetState,
             &PuzzleCouloir_ResetState,  &PuzzleEtoiles_ResetState,
             &PuzzleGarde_ResetState,    &PuzzleIsis_ResetState,
             &PuzzleLance_ResetState,    &PuzzleLoups_ResetState,
             &PuzzlePlumes_ResetState,   &PuzzleSalleEtoile_ResetState,
             &PuzzleSinge_ResetState,    &PuzzleTigre_ResetState,
             &PuzzleTiroirs_ResetState,  &PuzzleTiroirsVerrou_ResetState,
             &PuzzleToupies_ResetState,  &PuzzleTour_ResetState,
         })
        reset();
}

void ResetPlatform() {
    // The window's destruction posted a quit message, as a closed game window does: it and
    // anything else left in the queue belong to the earlier start-up.
    platform::Msg message;
    // A true argument takes each message out of the queue; the empty loop stops at the first peek
    // that finds nothing.
    while (platform::PeekMessage(message, true)) {
    }
    platform::ResetInput();
    platform::ResetDiscFolders();
    platform::ResetDisplaySettings();
    platform::ResetDirectDrawStandIn();
    platform::ResetDirectSoundStandIn();
}

} // namespace

// The order of the steps matters: see each step for what it needs done before it.
void ResetGame() {
    StopRunning();
    CloseServices();
    ResetKernel();
    ResetViews();
    ResetPuzzles();
    ResetPlatform();
}

} // namespace testing_support
