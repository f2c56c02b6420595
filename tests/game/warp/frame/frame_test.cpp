// The warp frame loop over recording fakes: the order of a pass, the scenario waits, clicks
// while the camera re-aligns, the view change with its movie and world file, NextWarpInvalide,
// entering a view and the centre cursor.
#include "tests/game/warp/frame/frame_fakes.h"

#include "game/kernel/config.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/main.h"
#include "game/kernel/variables.h"
#include "game/scene3d/dial.h"
#include "game/warp/camera.h"
#include "game/warp/nav.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"
#include "game/warp/warpview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using frame_fakes::Calls;
using frame_fakes::Logged;
using frame_fakes::rec;
using frame_fakes::Var;
using Strings = std::vector<std::string>;

namespace {

constexpr const char* RecalageDone = "Waiting For Recalage terminé - Interprétation du reste du scénario";

class WarpFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_fakes::Reset();
        KelWarp_ResetCamera();
        KelWarp_Camera.SetCenter(32.0f, 24.0f); // the working surface's centre
        frame_fakes::BuildWorld();
        current_vue = frame_fakes::Vue(1);
    }

    static bool Any(const std::string&) { return true; }
    // The calls that show a pass's steps, without the camera and cursor details.
    static Strings Steps() {
        return Calls([](const std::string& call) {
            return call.rfind("KelInterfaceJeu_Aff", 0) != 0 && call.rfind("wam_cherche", 0) != 0;
        });
    }
};

TEST_F(WarpFrameTest, APassRunsItsStepsInOrderAndEndsTheClick) {
    KelMouse_LeftClick = 1;
    KelMouse_RightClick = 1;
    Var("CLICZONE") = 12;
    Var("SUJET") = 3;
    rec.gereClic = [] { Var("CLICOBJET") = 5; };
    EXPECT_TRUE(KelWarp_continue());
    EXPECT_EQ(Steps(), (Strings{"KelMouse_RotateWarpView", "KelDisplay_LockSurface", "KelWarp_Draw",
                                "KelDisplay_UnlockSurface", "KelInterfaceJeu_Continue",
                                "KelWarp_SpwClicObjet", "KelWarp_SpwClicPerso", "KelNav_GereClic",
                                "Interp_GereFrame", "Puzzle_Continue", "CtrlScenarIN(CLICPERSO=0)",
                                "Interp_TestTimers", "KelBruitages_Play", "KelDisplay_WindowFlip(0)"}));
    EXPECT_EQ(KelMouse_LeftClick, 0);
    EXPECT_EQ(KelMouse_RightClick, 0);
    EXPECT_EQ(Var("CLICZONE"), 0);
    EXPECT_EQ(Var("CLICOBJET"), 0);
    EXPECT_EQ(Var("SUJET"), -2);

    // Without a click the after-click pass does nothing; a talking animation hit by the click
    // names its owner to the control pass.
    rec.calls.clear();
    KelWarp_continue();
    EXPECT_TRUE(Calls([](const std::string& c) { return c.rfind("CtrlScenarIN", 0) == 0; }).empty());
    KelSpw_Tab.entries[3].click_action = 2;
    KelSpw_Tab.entries[3].owner_id = 17;
    KelWarp_SpwClic = 3;
    KelMouse_LeftClick = 1;
    rec.calls.clear();
    KelWarp_continue();
    EXPECT_EQ(Calls([](const std::string& c) { return c.rfind("CtrlScenarIN", 0) == 0; }),
              (Strings{"CtrlScenarIN(CLICPERSO=17)"}));
    EXPECT_EQ(Var("CLICPERSO"), 0);
    // An open inventory keeps the click away from the after-click pass.
    rec.inventaireOpen = true;
    KelMouse_LeftClick = 1;
    rec.calls.clear();
    KelWarp_continue();
    EXPECT_TRUE(Calls([](const std::string& c) { return c.rfind("CtrlScenarIN", 0) == 0; }).empty());
}

TEST_F(WarpFrameTest, AFinishedWaitPresentsLogsResumesAndEndsThePass) {
    const struct {
        const char* what;
        std::function<void()> arrange;
        const char* line;
        bool missing = false;
    } cases[] = {
        {"re-alignment", [] { KelWarp_WaitState.recalage = 1; }, RecalageDone},
        {"animation",
         [] {
             KelWarp_WaitState.owner = 4;
             KelWarp_WaitState.anim = 1;
             rec.spwId = 6;
             KelSpw_Tab.entries[6].finished = 1;
         },
         "Waiting For Anim Perso terminé - Interprétation du reste du scénario"},
        {"an animation that is not in the view",
         [] {
             KelWarp_WaitState.owner = 4;
             KelWarp_WaitState.anim = 9;
             rec.spwId = -1;
         },
         "Waiting For Anim Perso terminé - Interprétation du reste du scénario", true},
        {"flag",
         [] {
             KelWarp_WaitState.flag = 12;
             Interp_Flags[12] = 1;
         },
         "Waiting For Flag terminé - Interprétation du reste du scénario"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.arrange();
        KelMouse_LeftClick = 1;
        Var("CLICZONE") = 12;
        KelNav_ChangeNow = 1;
        KelNav_NextVue = frame_fakes::Vue(2);
        KelWarp_continue();
        const Strings calls = Steps();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[calls.size() - 2], "KelDisplay_WindowFlip(0)");
        EXPECT_EQ(calls.back(), "Interp_CloseInterrupt(1)");
        EXPECT_TRUE(Logged(c.line));
        // The pass ended there: no click handling, no change, the click and zone left for the next.
        EXPECT_EQ(KelMouse_LeftClick, 1);
        EXPECT_EQ(Var("CLICZONE"), 12);
        EXPECT_EQ(current_vue->id, 1);
        EXPECT_EQ(KelWarp_WaitState.recalage, 0);
        EXPECT_EQ(KelWarp_WaitState.owner, -1);
        EXPECT_EQ(KelWarp_WaitState.anim, -1);
        EXPECT_EQ(KelWarp_WaitState.flag, -1);
        EXPECT_EQ(Logged("WAITFORFINANIM 4,9 : pas d'animation"), c.missing)
            << "the missing animation is logged";
    }

    // Waits that are not over do not stop the pass.
    SetUp();
    KelWarp_WaitState = {4, 1, 12, 0};
    rec.spwId = 6;
    KelWarp_continue();
    EXPECT_EQ(Steps().back(), "KelDisplay_WindowFlip(0)");
    EXPECT_EQ(KelWarp_WaitState.flag, 12);
    EXPECT_EQ(KelWarp_WaitState.owner, 4);
}

TEST_F(WarpFrameTest, WhileTheCameraReAlignsClicksAreDroppedAndTheScenarioWaits) {
    KelNav_Recalage = 1;
    KelMouse_LeftClick = 1;
    KelWarp_WaitState.recalage = 1; // not over while the re-alignment runs
    KelWarp_continue();
    EXPECT_EQ(Steps(),
              (Strings{"KelMouse_RotateWarpView", "KelDisplay_LockSurface", "KelWarp_Draw",
                       "KelDisplay_UnlockSurface", "KelInterfaceJeu_Continue", "KelDisplay_WindowFlip(0)"}));
    EXPECT_EQ(KelMouse_LeftClick, 0) << "dropped";
}

TEST_F(WarpFrameTest, TheChangeComesOnePassAfterTheReAlignmentWaitResumes) {
    // The turning ticks of this pass end the re-alignment towards view 2.
    KelNav_Recalage = 1;
    KelNav_NextVue = frame_fakes::Vue(2);
    KelWarp_WaitState.recalage = 1;
    rec.rotate = [] {
        if (KelNav_Recalage != 0) {
            KelNav_Recalage = 0;
            KelNav_ChangeNow = 1;
        }
    };
    KelWarp_continue();
    EXPECT_TRUE(Logged(RecalageDone));
    EXPECT_EQ(current_vue->id, 1);
    EXPECT_EQ(KelNav_ChangeNow, 1);

    rec.calls.clear();
    KelWarp_continue();
    EXPECT_EQ(current_vue->id, 2);
    EXPECT_EQ(KelNav_ChangeNow, 0);
    EXPECT_EQ(KelNav_NextVue, nullptr);
    EXPECT_EQ(Var("ARRIVEEVUE"), 2);
    EXPECT_EQ(Calls([](const std::string& c) {
                  return c.rfind("KelWam_SetCurrentVue", 0) == 0 || c.rfind("KelWarp_LoadFaces", 0) == 0 ||
                         c.rfind("KelSpr_InitSpf", 0) == 0 || c.rfind("wam_cherche", 0) == 0 ||
                         c.rfind("KelMouse_CenterCursor", 0) == 0;
              }),
              (Strings{"KelWam_SetCurrentVue(2)", "KelWarp_LoadFaces(warp\\vue02.jp6)", "KelSpr_InitSpf(1,2)",
                       "wam_cherche_destination(1,2)", "KelMouse_CenterCursor"}));
}

TEST_F(WarpFrameTest, TheTransitionMoviePlaysUnlessDoubleClickedOrMissing) {
    const struct {
        const char* what;
        std::uint8_t doubleClick;
        bool movieExists;
        bool played;
    } cases[] = {
        {"a single click", 0, true, true},
        {"a double click", 1, true, false},
        {"a missing movie file", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.movieExists) rec.files.insert("hnmtraj\\traj0102.hnm");
        KelMouse_DoubleClick = c.doubleClick;
        KelNav_ChangeNow = 1;
        KelNav_NextVue = frame_fakes::Vue(2);
        KelWarp_continue();
        EXPECT_EQ(current_vue->id, 2) << "the change stands";
        EXPECT_EQ(Calls([](const std::string& call) { return call.rfind("KelHnm_Start", 0) == 0; }),
                  c.played ? Strings{"KelHnm_Start(hnmtraj\\traj0102.hnm,\"\",15,1)"} : Strings{});
        EXPECT_EQ(Logged("   --> HnmTraj : hnmtraj\\traj0102.hnm"), c.doubleClick == 0);
    }
    // A destination without a movie name plays nothing, even when the directory exists.
    SetUp();
    current_vue = frame_fakes::Vue(2);
    rec.files.insert("hnmtraj\\");
    KelNav_ChangeNow = 1;
    KelNav_NextVue = frame_fakes::Vue(3);
    KelWarp_continue();
    EXPECT_EQ(current_vue->id, 3);
    EXPECT_TRUE(Logged("Next vue : Dest existante"));
    EXPECT_TRUE(Calls([](const std::string& call) { return call.rfind("KelHnm_Start", 0) == 0; }).empty());
}

TEST_F(WarpFrameTest, APendingWorldFileIsLoadedAtTheChange) {
    // A world change asked from view 1 through a destination: the departure is that view.
    std::snprintf(KelWam_PendingWamName, sizeof KelWam_PendingWamName, "b.wam");
    KelWam_PendingWam = KelWam_PendingWamName;
    KelWam_PendingVueId = 7;
    KelWam_DepartVueId = 1;
    Var("NextWarpInvalide") = 2;
    KelNav_ChangeNow = 1;
    KelWarp_continue();
    EXPECT_EQ(current_vue->id, 7);
    EXPECT_EQ(KelWam_PendingWam, nullptr);
    EXPECT_EQ(Var("NextWarpInvalide"), 0);
    EXPECT_EQ(Calls([](const std::string& c) {
                  return c.rfind("wam_cherche", 0) == 0 || c.rfind("KelSpr", 0) == 0;
              }),
              (Strings{"wam_cherche_destination(1,7)"}))
        << "no view was current after the load: no banks are opened again";

    // A pending world file without the view ends the game.
    SetUp();
    std::snprintf(KelWam_PendingWamName, sizeof KelWam_PendingWamName, "c.wam");
    KelWam_PendingWam = KelWam_PendingWamName;
    KelWam_PendingVueId = 7;
    KelNav_ChangeNow = 1;
    EXPECT_THROW(KelWarp_continue(), frame_fakes::GameEnded);
    EXPECT_TRUE(Logged("error: KelWarp_continue(): load wam c.wam : vue 7 introuvable!"));

    // A change without a next view runs the control pass.
    SetUp();
    KelNav_ChangeNow = 1;
    KelWarp_continue();
    EXPECT_EQ(Calls([](const std::string& c) { return c.rfind("CtrlScenarIN", 0) == 0; }),
              (Strings{"CtrlScenarIN(CLICPERSO=0)"}));
    EXPECT_EQ(KelNav_ChangeNow, 0);
}

TEST_F(WarpFrameTest, AStepThatStartsACinematicOrADialogueLeavesTheFrameUnpresented) {
    for (const std::int32_t mode : {KelMain_loop_HNM, KelMain_loop_DIAL}) {
        SetUp();
        rec.frame = [mode] { rec.loop = mode; };
        KelWarp_continue();
        EXPECT_TRUE(
            Calls([](const std::string& c) { return c.rfind("KelDisplay_WindowFlip", 0) == 0; }).empty());
        EXPECT_EQ(Steps().back(), "KelBruitages_Play");
    }
}

TEST_F(WarpFrameTest, NextWarpInvalideKeepsTheOldViewThenStopsDrawing) {
    Var("NextWarpInvalide") = 1;
    KelNav_ChangeNow = 1;
    KelNav_NextVue = frame_fakes::Vue(2);
    KelWarp_continue();
    EXPECT_EQ(current_vue->id, 2);
    EXPECT_EQ(KelWarp_GetVueName(), "vue02.jp6") << "the name is recorded";
    EXPECT_EQ(KelWarp_GetLastVueId(), 0);
    EXPECT_EQ(Var("NextWarpInvalide"), 2);
    EXPECT_TRUE(Calls([](const std::string& c) { return c.rfind("KelWarp_LoadFaces", 0) == 0; }).empty())
        << "the old faces stay";

    rec.calls.clear();
    KelMouse_LeftClick = 1;
    KelWarp_continue();
    EXPECT_EQ(Steps(), (Strings{"KelMouse_RotateWarpView", "KelWarp_SpwClicObjet", "KelWarp_SpwClicPerso",
                                "KelNav_GereClic", "Interp_GereFrame", "Puzzle_Continue",
                                "CtrlScenarIN(CLICPERSO=0)", "Interp_TestTimers", "KelBruitages_Play"}))
        << "nothing drawn nor presented; the clicks and the scenario still run";
}

TEST_F(WarpFrameTest, EnteringAViewLoadsItsFacesAnimationsAndSoundsFacingTheTarget) {
    // Two owners: the first has animations in views 2, 1 and 2 (positions 0 and 1 in view 2, the
    // second refused by the table), the second one in view 2.
    wam_animation a1{}, a2{}, a3{}, b1{};
    a1.num_vue_c = 2;
    a1.num_anim = 1;
    a2.num_vue_c = 1;
    a2.num_anim = 2;
    a3.num_vue_c = 2;
    a3.num_anim = 3;
    a3.delai = -1;
    b1.num_vue_c = 2;
    b1.num_anim = 4;
    a1.next = &a2;
    a2.next = &a3;
    wam_perso ga{}, ma{};
    std::snprintf(ga.prefixe, sizeof ga.prefixe, "GA");
    std::snprintf(ma.prefixe, sizeof ma.prefixe, "MA");
    ga.id = 21;
    ma.id = 22;
    ga.animations = &a1;
    ma.animations = &b1;
    ga.next = &ma;
    wam_game.persos = &ga;

    KelWarp_SetTargetAngles(1.0f, 0.3f);
    KelWarp_TurnX(-2.0f); // some other heading and pitch before
    KelWarp_TurnY(0.5f);
    KelWarp_LockRotation();
    KelMouse_SpeedX = 0.1f;
    KelNav_Recalage = 1;
    KelWarp_EnterVue(frame_fakes::Vue(2));
    KelWarp_UnlockRotation();

    EXPECT_TRUE(Logged("------- Warp vue02.jp6 ------- chapter 4 --"));
    EXPECT_EQ(Calls(Any), (Strings{"KelWarp_LoadFaces(warp\\vue02.jp6)", "KelSpw_FreeAll",
                                   "KelSpw_load(spw\\GA1.SPW)", "KelSpw_load(spw\\GA3.SPW)",
                                   "KelSpw_load(spw\\MA4.SPW)", "KelBruitages_InitWarp", "KelSpw_LinkAnims",
                                   "Puzzle_InitVue", "CouvercleAnkh_InitVue", "KelMouse_RestartTurnClock"}));
    EXPECT_EQ(KelSpw_PosTab[0][0], 21);
    EXPECT_EQ(KelSpw_PosTab[0][1], 0);
    EXPECT_EQ(KelSpw_PosTab[1][0], 22) << "the refused animation has no slot";
    EXPECT_EQ(KelSpw_PosTab[1][1], 0);
    EXPECT_EQ(KelNav_ZoneList, frame_fakes::Vue(2)->zclics);
    EXPECT_EQ(KelNav_Recalage, 0);
    EXPECT_EQ(KelMouse_SpeedX, 0.0f);
    EXPECT_EQ(KelWarp_GetLastVueId(), 2);
    EXPECT_EQ(Interp_GetWorldReturn(Interp_CurrentWorld)->vue, 2);
    float heading = 0.0f, pitch = 0.0f;
    KelWarp_GetAngles(heading, pitch);
    EXPECT_NEAR(heading, 1.0f, 1e-4f) << "the lock does not hold the entry's turns";
    EXPECT_NEAR(pitch, 0.3f, 1e-4f);

    // Reloading takes the faces of the view last entered and new target angles; the camera stays.
    rec.calls.clear();
    KelWarp_ReloadVue(-0.5f, 0.1f);
    EXPECT_EQ(Calls(Any), (Strings{"KelWarp_LoadFaces(warp\\vue02.jp6)", "KelSpw_FreeAll",
                                   "KelSpw_load(spw\\GA1.SPW)", "KelSpw_load(spw\\GA3.SPW)",
                                   "KelSpw_load(spw\\MA4.SPW)", "Puzzle_InitVue", "CouvercleAnkh_InitVue"}));
    EXPECT_EQ(KelWarp_TargetAngles[0], -0.5f);
    KelWarp_GetAngles(heading, pitch);
    EXPECT_NEAR(heading, 1.0f, 1e-4f);

    // A null view does nothing; in the test chapter a held Escape is handled first.
    rec.calls.clear();
    KelWarp_EnterVue(nullptr);
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(WarpFrameTest, TheCentreCrossTakesTheColourOfWhatLiesUnderTheCentre) {
    wam_zclic zone{};
    const struct {
        const char* what;
        std::int32_t kind; // 0: no zone
        std::int32_t inZone;
        std::uint32_t colour;
        const char* cursor;
    } cases[] = {
        {"nothing", 0, 0, 0xFFFFFF, nullptr},
        {"a view zone", 1, 0, 0x0000FF, "KelInterfaceJeu_AffCurseurCentre(1,0)"},
        {"a link zone", 2, 0, 0xFF0000, "KelInterfaceJeu_AffCurseurCentre(2,0)"},
        {"a scenario zone", 5, 0, 0xFF00FF, "KelInterfaceJeu_AffCurseurCentre(5,0)"},
        {"an unreported zone", 88888, 0, 0xFFFFFF, "KelInterfaceJeu_AffCurseurCentre(88888,0)"},
        {"an animation over a zone", 1, 2, 0x00FF00, "KelInterfaceJeu_AffCurseurCentre(3,2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        zone.type_zone = c.kind;
        KelNav_CentreZone = c.kind != 0 ? &zone : nullptr;
        KelSpw_InZone = c.inZone;
        if (c.inZone != 0) {
            KelSpw_HitIndex = 5;
            KelSpw_Tab.entries[5].click_action = 3;
        }
        KelWarp_UpdateCursor();
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(frame_fakes::Screen.m_Pixels);
        const auto at = [&](int x, int y) { return pixels[y * 64 + x] & 0xFFFFFF; };
        for (int d = -2; d <= 2; ++d) {
            EXPECT_EQ(at(32 + d, 24), c.colour) << "across " << d;
            EXPECT_EQ(at(32, 24 + d), c.colour) << "down " << d;
        }
        EXPECT_EQ(at(35, 24), 0u);
        EXPECT_EQ(at(32, 27), 0u);
        EXPECT_EQ(at(31, 23), 0u);
        EXPECT_EQ(Calls([](const std::string& call) {
                      return call.rfind("KelInterfaceJeu_AffCurseurCentre", 0) == 0;
                  }),
                  c.cursor ? Strings{c.cursor} : Strings{});
    }

    // Cursor off: no cross, the animated cursor still; the dialogue hides the animated cursor.
    SetUp();
    KelConfig_Cursor = 0;
    zone.type_zone = 1;
    KelNav_CentreZone = &zone;
    KelWarp_UpdateCursor();
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(frame_fakes::Screen.m_Pixels)[24 * 64 + 32] & 0xFFFFFF,
              0u);
    EXPECT_EQ(Calls(Any),
              (Strings{"KelInterfaceJeu_AffObjetEnMain", "KelInterfaceJeu_AffCurseurCentre(1,0)"}));
    rec.calls.clear();
    KelDial_Active = 1;
    rec.chooseSujetOpen = true;
    KelWarp_UpdateCursor();
    EXPECT_TRUE(rec.calls.empty()) << "no object in hand while the subject choice is open";
    // The test chapter draws the object in hand only.
    SetUp();
    KelMain_TestMode = 1;
    KelWarp_UpdateCursor();
    EXPECT_EQ(Calls(Any), (Strings{"KelInterfaceJeu_AffObjetEnMain"}));
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(frame_fakes::Screen.m_Pixels)[24 * 64 + 32] & 0xFFFFFF,
              0u);
}

TEST_F(WarpFrameTest, AQuitRequestEndsTheGameAfterThePass) {
    EXPECT_EXIT(
        {
            KelMain_FlagQuit = 1;
            KelNav_ChangeNow = 1;
            KelNav_NextVue = frame_fakes::Vue(2);
            KelWarp_continue();
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
