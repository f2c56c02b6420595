// KelMain_Frame on the real game, started by the puzzle kit in the chest world's view 30: each
// main-loop mode runs its own step, and its close when the step reports the end; then the chest
// lid's step and the sound service's update run, whatever the mode; an inactive window runs
// nothing.
#include "framework/task.h"
#include "game/kernel/display.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/main.h"
#include "game/kernel/timer.h"
#include "game/kernel/variables.h"
#include "game/movie/cinema.h"
#include "game/puzzles/cartetour.h"
#include "game/puzzles/couvercle.h"
#include "game/puzzles/gboy.h"
#include "game/puzzles/hand_overlays.h"
#include "game/puzzles/licorne.h"
#include "game/puzzles/puzzle.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/menu.h"
#include "platform/window.h"
#include "tests/media/movie/movie_fixtures.h"
#include "tests/support/puzzle_kit.h"
#include "tools/writers/scenario_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using testing_support::PuzzleKit;

namespace {

// The chapter's INIT sets this flag; the SCENAR case clears it and expects it set again.
constexpr std::int32_t ChapterFlag = 700; // set by the chapter's INIT zone

std::string ChestChapter() {
    // The INIT zone puts the player in world 1 with LDMorts.wam in view 30, where the chest and
    // its lid are, and sets flag 700.
    return tools::ChapterWriter()
        .Init()
        .Set("(MONDE=1)")
        .Set("(CHANGEWAM=LDMorts.wam)")
        .Set("(VUE=30)")
        .Set("(FLAG700=1)")
        .FinInit()
        .Text();
}

// What one frame did beside the mode's step.
struct AfterFrame {
    // Detected by Frame: the lid taking the click renames the clicked zone "NONE".
    bool lidStepped;   // the chest lid took the click on the chest
    // Detected by Frame: the update brings KelTimer_SoundTick from 1 back to 0.
    bool soundUpdated; // the sound service took the tick
    // Frames shown during this one call.
    std::uint64_t presented;
    std::string logged; // what the frame wrote to the game's log
    // Counts occurrences, overlapping ones included, because each search restarts one character
    // after the last hit. For example, "aa" in "aaa" counts 2.
    int Logged(const std::string& p_Line) const {
        int count = 0;
        for (std::size_t at = logged.find(p_Line); at != std::string::npos; at = logged.find(p_Line, at + 1))
            ++count;
        return count;
    }
};

class KelMainFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // A 30-frame movie, so a single frame of the HNM mode cannot reach its end.
        kit.Write("Datas/hnmtraj/long.hnm", FlatMovie(16, 8, std::vector<std::uint32_t>(30, 0x20E020)));
        kit.WriteChapter(0, ChestChapter());
        kit.Start();
        // The log is printed when the chapter did not reach view 30.
        ASSERT_EQ(kit.Variable("VUE"), 30) << kit.Log();
    }

    // One frame in p_Mode: a click on the chest waiting for the lid and a sound tick due.
    AfterFrame Frame(std::int32_t p_Mode) {
        // Flag 501 and the lid state are reset every frame, so each frame meets the lid in the
        // same state.
        Interp_Flags[501] = 0;
        CouvercleAnkh_Reset();
        // The pending click the lid's step is expected to take.
        std::strcpy(Puzzle_ZoneCliquee.nom, "LDM_COFFRE_ANKH");
        KelTimer_SoundTick = 1;
        // The loop mode is switched only when it differs, so a mode the case's arrange step
        // already entered stays as it was set up.
        if (KelMain_GetLoop() != p_Mode) KelMain_SetLoop(p_Mode);
        // Snapshots of the frame count and the log. After the frame, the difference and the log's
        // tail show only what this one frame did.
        const std::uint64_t shown = kit.FramesShown();
        const std::string log = kit.Log();
        CTask task;
        KelMain_Frame(task);
        const AfterFrame after{std::strcmp(Puzzle_ZoneCliquee.nom, "NONE") == 0, KelTimer_SoundTick == 0,
                               kit.FramesShown() - shown, kit.Log().substr(log.size())};
        // Clears the click so one the lid did not take does not carry over into the next frame.
        std::strcpy(Puzzle_ZoneCliquee.nom, "NONE");
        return after;
    }
    // Back to the warp view, the clicks forgotten.
    static void ToWarp() {
        // Every case starts again from the warp view, with no click pending and world 1 current.
        KelMain_SetLoop(KelMain_loop_WARP);
        KelMouse_LeftClick = KelMouse_RightClick = 0;
        Interp_CurrentWorld = 1;
    }

    PuzzleKit kit;
};

// A mode's step observed on the real modules: what puts the mode in the state wanted, and
// whether its step (and its close) ran.
struct ModeCase {
    const char* what;
    std::int32_t mode;
    std::function<void(PuzzleKit&)> arrange;
    std::function<void(PuzzleKit&, const AfterFrame&)> check;
};

// The cases run in order on one started game, each followed by ToWarp. The warp case must come
// before the menu case, which compares its frame against the warp shot.
TEST_F(KelMainFrame, EachModeRunsItsStepThenTheLidAndTheSound) {
    const auto nothing = [](PuzzleKit&) {};
    std::vector<std::uint32_t> warpShot;
    // Turns a start function into an arrange step.
    const auto openOverlay = [](void (*p_Start)()) { return [p_Start](PuzzleKit&) { p_Start(); }; };
    // A running overlay frames and presents itself, and stays.
    const auto overlayRuns = [](std::int32_t p_Mode) {
        return [p_Mode](PuzzleKit&, const AfterFrame& p_After) {
            EXPECT_EQ(p_After.presented, 1u);
            EXPECT_EQ(KelMain_GetLoop(), p_Mode);
        };
    };
    // Overlays that a right click does not end: the click taken, the overlay framed and staying.
    const auto openRightClicked = [](void (*p_Start)()) {
        return [p_Start](PuzzleKit&) {
            p_Start();
            KelMouse_RightClick = 1;
        };
    };
    const auto rightClickTaken = [](std::int32_t p_Mode) {
        return [p_Mode](PuzzleKit&, const AfterFrame& p_After) {
            EXPECT_EQ(p_After.presented, 1u);
            EXPECT_EQ(KelMain_GetLoop(), p_Mode);
            EXPECT_EQ(KelMouse_RightClick, 0);
        };
    };
    // A finished overlay is closed in the same frame: back to the warp view, the clicks cleared.
    const auto overlayClosed = [](PuzzleKit&, const AfterFrame&) {
        EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
        EXPECT_EQ(KelMouse_LeftClick + KelMouse_RightClick, 0);
    };
    // Cases whose step keeps its mode running. Afterwards, every case also checks that the lid and
    // the sound service ran.
    const ModeCase cases[] = {
        {"the intro plays its movies (none here) and enters the menus", KelMain_loop_INTRO, nothing,
         [](PuzzleKit&, const AfterFrame& a) {
             EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_MENU);
             // No intro movie exists in the kit, so the missing-movie line is logged once and the
             // mode moves on to the menus.
             EXPECT_EQ(a.Logged("intro.hnm): cinématique introuvable"), 1);
         }},
        {"the chapter is loaded again and its INIT zone run", KelMain_loop_SCENAR,
         [](PuzzleKit&) { Interp_Flags[ChapterFlag] = 0; },
         [](PuzzleKit&, const AfterFrame&) { EXPECT_EQ(Interp_Flags[ChapterFlag], 1); }},
        {"the warp view draws and presents", KelMain_loop_WARP, nothing,
         [&warpShot](PuzzleKit& k, const AfterFrame& a) {
             EXPECT_EQ(a.presented, 1u);
             EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
             // Kept so the menu case can show its page differs from the view.
             warpShot = k.Frame().pixels;
         }},
        {"a transition movie waits for its next frame", KelMain_loop_HNM,
         [](PuzzleKit&) { ASSERT_TRUE(KelHnm_Start("hnmtraj\\long.hnm", "", 15, 1)); },
         [](PuzzleKit&, const AfterFrame& a) {
             EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_HNM);
             EXPECT_EQ(a.Logged("KelHnm_Stop"), 0) << "not stopped";
             // The check stops the movie itself so the next case starts without one.
             KelHnm_Stop();
         }},
        {"a running dialogue draws and presents", KelMain_loop_DIAL,
         [](PuzzleKit&) {
             ASSERT_FALSE(CDialogue::GetDialogTable().empty());
             KelDial_Start(CDialogue::GetDialogTable().begin()->first, 0);
             // A dialogue tick of 0 makes this a pass that falls between two ticks.
             KelTimer_DialTick = 0; // a pass between two ticks
         },
         [](PuzzleKit&, const AfterFrame& a) {
             EXPECT_EQ(a.presented, 1u);
             EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_DIAL);
             EXPECT_EQ(a.Logged("KelDial_Close()"), 0);
             KelDial_Close();
         }},
        {"the menu page draws and presents", KelMain_loop_MENU, [](PuzzleKit&) { Menu_CurrentPage = 0; },
         [&warpShot](PuzzleKit& k, const AfterFrame& a) {
             EXPECT_EQ(a.presented, 1u);
             EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_MENU);
             // The menu frame must differ from the warp frame captured earlier.
             EXPECT_NE(k.Frame().pixels, warpShot) << "the page, not the view";
         }},
        {"the inventory draws and presents", KelMain_loop_INVENTAIRE,
         [](PuzzleKit&) { KelInterfaceJeu_OpenInventaire(); },
         [](PuzzleKit&, const AfterFrame& a) {
             EXPECT_EQ(a.presented, 1u);
             EXPECT_TRUE(KelInterfaceJeu_IsInventaireOpen());
             KelInterfaceJeu_CloseInventaire();
         }},
        {"the subject choice draws and presents", KelMain_loop_CHOOSESUJET,
         [](PuzzleKit&) { KelInterfaceJeu_OpenChooseSujet(); },
         [](PuzzleKit&, const AfterFrame& a) {
             EXPECT_EQ(a.presented, 1u);
             EXPECT_TRUE(KelInterfaceJeu_IsChooseSujetOpen());
             KelInterfaceJeu_CloseChooseSujet();
         }},
        {"the map, the guide met", KelMain_loop_CARTE,
         [](PuzzleKit&) {
             // Flag 80 set means the guide has been met; with it the map opens and stays.
             Interp_Flags[80] = 1;
             KelCarte_Start();
         },
         overlayRuns(KelMain_loop_CARTE)},
        {"the tower map", KelMain_loop_CARTETOUR, openOverlay(&KelCarteTour_Start),
         overlayRuns(KelMain_loop_CARTETOUR)},
        {"the unicorn race takes a right click and goes on", KelMain_loop_LICORNE,
         openRightClicked(&KelLicorne_Start), rightClickTaken(KelMain_loop_LICORNE)},
        {"the console takes a right click and goes on", KelMain_loop_GBOY, openRightClicked(&KelGBoy_Start),
         rightClickTaken(KelMain_loop_GBOY)},
        {"the scarab case", KelMain_loop_SCARABEE, openOverlay(&KelScarabee_Start),
         overlayRuns(KelMain_loop_SCARABEE)},
        {"the jewel case takes a right click and goes on", KelMain_loop_ECRIN,
         openRightClicked(&KelEcrin_Start), rightClickTaken(KelMain_loop_ECRIN)},
        {"the skull", KelMain_loop_CRANEBAGDAD, openOverlay(&KelCraneBagdad_Start),
         overlayRuns(KelMain_loop_CRANEBAGDAD)},
        {"the remote control", KelMain_loop_TELECOMMANDE, openOverlay(&PuzzleTelecommande_Start),
         overlayRuns(KelMain_loop_TELECOMMANDE)},
        {"mode 16 has no step", 16, nothing,
         [](PuzzleKit&, const AfterFrame& a) { EXPECT_EQ(a.presented, 0u); }},
        {"the idle mode has no step", KelMain_loop_IDLE, nothing,
         [](PuzzleKit&, const AfterFrame& a) { EXPECT_EQ(a.presented, 0u); }},
        {"mode 0 has no step", 0, nothing,
         [](PuzzleKit&, const AfterFrame& a) { EXPECT_EQ(a.presented, 0u); }},
        {"mode 19 has no step", 19, nothing,
         [](PuzzleKit&, const AfterFrame& a) { EXPECT_EQ(a.presented, 0u); }},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange(kit);
        const AfterFrame after = Frame(c.mode);
        c.check(kit, after);
        // Checked after every mode, whatever its step did.
        EXPECT_TRUE(after.lidStepped);
        EXPECT_TRUE(after.soundUpdated);
        ToWarp();
    }

    // The steps that report the end, and the closes the frame runs at once.
    const ModeCase finished[] = {
        {"a movie with nothing to play is stopped", KelMain_loop_HNM, nothing,
         [](PuzzleKit&, const AfterFrame& a) {
             // No movie was started, so continuing fails, and the stop runs in the same frame.
             EXPECT_EQ(a.Logged("KelHnm_continue(): pas de cinématique initialisée."), 1);
             EXPECT_EQ(a.Logged("KelHnm_Stop : Stop effectué avec succès"), 1);
             // The stop does not try to close a stretch surface when none was opened.
             EXPECT_EQ(a.Logged("KelDisplay_CloseStretchSurface(): pas de stretch surface."), 0)
                 << "no movie opened one";
         }},
        {"a dialogue mode without dialogue is closed", KelMain_loop_DIAL, nothing,
         [](PuzzleKit&, const AfterFrame& a) {
             EXPECT_EQ(a.Logged("KelDial_Continue() : mode dialogue non initialisé."), 1);
             EXPECT_EQ(a.Logged("KelDial_Close() : mode dialogue non initialisé."), 1);
         }},
        {"the map before the guide is met", KelMain_loop_CARTE,
         [](PuzzleKit&) {
             Interp_Flags[80] = 1;
             KelCarte_Start();
             // Flag 80 is cleared after the map opens, so the map's step finds the guide not yet
             // met, sets GP_PAS_VU and closes.
             Interp_Flags[80] = 0;
         },
         [&](PuzzleKit& k, const AfterFrame& a) {
             EXPECT_EQ(Interp_Var("GP_PAS_VU"), 1);
             overlayClosed(k, a);
         }},
        {"the tower map clicked", KelMain_loop_CARTETOUR,
         [](PuzzleKit&) {
             KelCarteTour_Start();
             // A left click ends the tower map, while the race, console and jewel cases above keep
             // going after a right click.
             KelMouse_LeftClick = 1;
         },
         overlayClosed},
        {"the scarab case right-clicked", KelMain_loop_SCARABEE,
         [](PuzzleKit&) {
             KelScarabee_Start();
             KelMouse_RightClick = 1;
         },
         overlayClosed},
        {"the skull right-clicked", KelMain_loop_CRANEBAGDAD,
         [](PuzzleKit&) {
             KelCraneBagdad_Start();
             KelMouse_RightClick = 1;
         },
         overlayClosed},
        {"the remote control right-clicked", KelMain_loop_TELECOMMANDE,
         [](PuzzleKit&) {
             PuzzleTelecommande_Start();
             KelMouse_RightClick = 1;
         },
         overlayClosed},
    };
    for (const ModeCase& c : finished) {
        SCOPED_TRACE(c.what);
        c.arrange(kit);
        const AfterFrame after = Frame(c.mode);
        c.check(kit, after);
        EXPECT_TRUE(after.lidStepped);
        EXPECT_TRUE(after.soundUpdated);
        ToWarp();
    }
}

TEST_F(KelMainFrame, AnInactiveWindowRunsNothing) {
    // What the window's loss of focus becomes.
    platform::PostMessage(KelDisplay_GetWindowHandle(), platform::WM_ACTIVATEAPP, 0, 0);
    // One pass handles the posted WM_ACTIVATEAPP and makes the window inactive.
    kit.Passes(1);
    ASSERT_FALSE(KelDisplay_IsActive());
    // Modes with a step, with a close, and with neither are all checked.
    for (const std::int32_t mode :
         {KelMain_loop_INTRO, KelMain_loop_SCENAR, KelMain_loop_WARP, KelMain_loop_HNM, KelMain_loop_DIAL,
          KelMain_loop_MENU, KelMain_loop_INVENTAIRE, KelMain_loop_CARTE, KelMain_loop_TELECOMMANDE,
          KelMain_loop_IDLE, 0, 19}) {
        SCOPED_TRACE(mode);
        const AfterFrame after = Frame(mode);
        EXPECT_FALSE(after.lidStepped);
        EXPECT_FALSE(after.soundUpdated);
        EXPECT_EQ(after.presented, 0u);
        // Neither a step nor a close logs anything.
        EXPECT_EQ(after.logged, "") << "no step, no close";
        // The mode is left as Frame set it; no close moved it back to warp.
        EXPECT_EQ(KelMain_GetLoop(), mode);
        ToWarp();
    }
}

} // namespace
