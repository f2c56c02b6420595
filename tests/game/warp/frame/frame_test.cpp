// The warp frame loop on the real game modules: the order of a pass, the scenario waits, clicks
// while the camera re-aligns, the view change with its movie and world file, NextWarpInvalide,
// entering a view and the centre cursor. The scenario is a chapter whose blocks record what its
// passes saw; the other modules' work is read from their state, their log lines and the frames
// the display presents.
#include "game/kernel/chapter.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/main.h"
#include "game/kernel/variables.h"
#include "game/movie/cinema.h"
#include "game/puzzles/puzzle.h"
#include "game/scene3d/dial.h"
#include "game/sprite/kelspr.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/ui_testing.h"
#include "game/warp/camera.h"
#include "game/warp/faces.h"
#include "game/warp/nav.h"
#include "game/warp/spw.h"
#include "game/warp/spwdraw.h"
#include "game/warp/warp.h"
#include "game/warp/warp_testing.h"
#include "game/warp/warpcube.h"
#include "game/warp/warpview.h"
#include "media/sprite/sprlib.h"
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"
#include "platform/window_internal.h"
#include "tests/game/warp/warp_fixture.h"
#include "tests/support/manual_clock.h"
#include "tools/demo/demo_world.h"
#include "tools/writers/hnm_encoder.h"
#include "tools/writers/sprite_writer.h"
#include "tools/writers/wam_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>

using Strings = std::vector<std::string>;

namespace {

constexpr const char* RecalageDone = "Waiting For Recalage terminé - Interprétation du reste du scénario";
constexpr int Width = 640, Height = 480;
constexpr float Ahead = std::numbers::pi_v<float> / 2.0f; // where the camera looks at start

// Chapter 4: the control pass records the CLICPERSO it saw in SEENPERSO (100 for 0); the first
// timer block runs once a control pass has run.
std::string FrameChapter() {
    return tools::ChapterWriter()
        .Init()
        .FinInit()
        .Timer(1, "(SEENPERSO=100)")
        .Set("(TIMERRAN=1)")
        .Label(1)
        .Con("(CLICPERSO=17)")
        .Set("(SEENPERSO=17)")
        .Label(2)
        .Con("(CLICPERSO=0)")
        .Set("(SEENPERSO=100)")
        .Text();
}

class WarpFrameTest : public WarpTest {
protected:
    void SetUp() override {
        WarpTest::SetUp();
        LoadNames(WarpNames({"SEENPERSO", "TIMERRAN"}));
        tree->Write("scenar/" + tools::ChapterFileName(4), FrameChapter());
        ASSERT_TRUE(LoadCurrentChap(4));
        platform::ResetDirectDrawStandIn();
        platform::SetOfferedDisplayModes({});
        KelConfig_FullScreen = 1; // full screen gets the requested format
        KelConfig_WarpRes = 512;
        KelConfig_PixelFormat = CPixelFormat().SetById(PIXFMT_X8R8G8B8);
        OpenDisplay(Width, Height);
        KelWarp_MainInit();
        platform::SetDirectDrawPresentHook([this](const platform::DDFrame&) {
            ++presented;
            holdAtPresent = Interp_InterruptHold;
        });
        previousLoop = KelMain_SetLoop(KelMain_loop_WARP);
        KelInterfaceJeu_Reset();
        WriteWorlds();
        KelWam_Load("a.wam");
        Fresh();
    }

    void TearDown() override {
        platform::SetDirectDrawPresentHook(nullptr);
        KelInterfaceJeu_Reset();
        KelWarp_MainClose();
        if (KelDisplay_IsLocked()) KelDisplay_UnlockSurface();
        KelMain_SetLoop(previousLoop);
        Interp_FreeChapter();
        Interp_InterruptHold = 0;
        Interp_InterruptBusy = 0;
        KelWarp_ResetView();
        KelWarp_WaitState = KelWarp_Waits{};
        ClearNavigation();
        KelMain_FlagQuit = 0;
        KelMain_TestMode = 0;
        KelConfig_Cursor = 1;
        KelDial_Active = 0;
        WarpTest::TearDown();
    }

    // a.wam: view 1 (an action zone where the camera looks; a destination to view 2 with the
    // movie traj0102.hnm, showing the hero's transition frames), view 2 (a destination to view 3
    // without a movie name), view 3. b.wam: view 7, and a view 1 with a destination to 7. c.wam:
    // view 8.
    // Faces of 32 bits whose pixels all differ from their neighbours.
    static void PaintFaces() {
        for (int f = 0; f < KelSpw_FaceCount; ++f) {
            CMemorySurface& face = KelWarp_GetFaces()[f];
            ASSERT_EQ(face.m_PixelFormat.m_BitsPerPixel, 32u);
            for (std::uint32_t y = 0; y < face.m_Height; ++y)
                for (std::uint32_t x = 0; x < face.m_Width; ++x)
                    reinterpret_cast<std::uint32_t*>(face.m_Pixels)[y * face.m_Pitch + x] =
                        f * 0x202020u + x * 3 + y * 0x700;
        }
        KelWarp_FacesChanged();
    }

    void WriteWorlds() {
        tools::WamWriter a;
        a.Lieu("a", 1)
            .Vue("vue01.jp6", 1)
            .Destination({"traj0102.hnm", 2})
            .IdSpf("HERO")
            .Zone(5, 105, "", tools::DemoSquareZone(Ahead, 0.0f, 0.3f))
            .Vue("vue02.jp6", 2)
            .Destination({"", 3})
            .Vue("vue03.tga", 3);
        tree->Write("wam/a.wam", Bytes(a));
        tools::WamWriter b;
        b.Lieu("b", 1).Vue("annexe07.jp6", 7).Vue("b01.jp6", 1).Destination({"", 7});
        tree->Write("wam/b.wam", Bytes(b));
        tools::WamWriter c;
        c.Lieu("c", 1).Vue("c08.jp6", 8);
        tree->Write("wam/c.wam", Bytes(c));
    }
    static std::string Bytes(const tools::WamWriter& p_Writer) {
        const std::vector<std::uint8_t> bytes = p_Writer.Bytes();
        return std::string(bytes.begin(), bytes.end());
    }

    static void ClearNavigation() {
        current_vue = nullptr;
        KelNav_NextVue = nullptr;
        KelNav_ChangeNow = 0;
        KelNav_Recalage = 0;
        KelNav_CentreZone = nullptr;
        KelWam_PendingWam = nullptr;
        KelWam_PendingVueId = 0;
        KelWam_DepartVueId = 0;
        KelWarp_SpwClic = -1;
    }

    // The state a pass starts from: view 1 of a.wam current, nothing clicked, waited for or
    // pending, the camera at its start, the scenario idle.
    void Fresh() {
        ClearNavigation();
        KelNav_Place = wam_game.lieux;
        KelWam_SetCurrentVue(Vue(1));
        KelNav_ZoneList = current_vue->zclics;
        std::fill(std::begin(Interp_Variables), std::end(Interp_Variables), 0);
        std::fill(std::begin(Interp_Flags), std::end(Interp_Flags), 0);
        Var("LIMITEANGLEWARPX") = Var("LIMITEANGLEWARPY") = -1; // the camera turns freely
        Var("CHAPTER") = Interp_Chapter = 4;
        Interp_InterruptHold = 0;
        Interp_InterruptBusy = 0;
        KelWarp_WaitState = KelWarp_Waits{};
        KelSpw_FreeAll();
        KelSpw_Tab = KelSpw_Table{};
        std::memset(KelSpw_PosTab, 0, sizeof KelSpw_PosTab);
        KelSpw_HitIndex = -1;
        KelSpw_InZone = 0;
        KelMouse_LeftClick = KelMouse_RightClick = KelMouse_DoubleClick = 0;
        KelMouse_SpeedX = KelMouse_SpeedY = 0.0f;
        KelWarp_ResetCamera();
        KelMouse_RestartTurnClock();
        Puzzle_ZoneCliquee = wam_zclic{};
        presented = 0;
        holdAtPresent = -1;
        debug.Clear();
    }

    static std::string ForwardSlashes(std::string p_Path) {
        std::replace(p_Path.begin(), p_Path.end(), '\\', '/');
        return p_Path;
    }

    // A short movie of the working surface's size.
    static std::string Movie() {
        std::vector<HnmMovieFrame> frames(3);
        for (HnmMovieFrame& frame : frames)
            frame.rgb.assign(static_cast<std::size_t>(Width) * Height, 0x336699u);
        const std::vector<std::uint8_t> bytes = HnmEncodeMovie(Width, Height, 0, frames);
        return std::string(bytes.begin(), bytes.end());
    }

    static wam_vue* Vue(std::int32_t p_Id) { return wam_cherche_vue_id(KelNav_Place, p_Id); }
    static std::int32_t& Var(const char* p_Name) { return Interp_Var(p_Name); }

    // The scenario passes' own log lines, in order.
    Strings Passes() const {
        Strings passes;
        for (const std::string& line : Lines())
            if (line.rfind("# CtrlScenar", 0) == 0) passes.push_back(line);
        return passes;
    }
    bool Logged(const std::string& p_Fragment) const { return CountLines(p_Fragment) != 0; }
    // The position of the first line holding the fragment, -1 when none.
    int LineOf(const std::string& p_Fragment) const {
        const Strings lines = Lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(p_Fragment) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

    float Heading() const {
        float h = 0.0f, p = 0.0f;
        KelWarp_GetAngles(h, p);
        return h;
    }

    testing_support::ManualClock clock{50.0};
    int presented = 0;
    int holdAtPresent = -1; // the interrupt hold when the frame was presented
    std::int32_t previousLoop = 0;
};

// A click on the zone under the centre: the leave pass, then the after-click pass.
const Strings LeaveAndAfterClick = {"# CtrlScenarOUT #", "# CtrlScenarIN #", "# CtrlScenarIN #"};

TEST_F(WarpFrameTest, APassRunsItsStepsInOrderAndEndsTheClick) {
    KelMouse_LeftClick = 1;
    KelMouse_RightClick = 1;
    Var("CLICZONE") = 12;
    Var("SUJET") = 3;
    Var("CLICOBJET") = 5;
    Var("TESTTIME1") = 1;
    KelMouse_SpeedX = 0.01f;
    clock.Advance(0.1); // two turning steps
    const float before = Heading();
    EXPECT_TRUE(KelWarp_continue());
    EXPECT_LT(Heading(), before) << "the mouse's speed turned the camera";
    // The click on the zone under the centre: the leave pass, then the zone to the puzzles; the
    // frame's scenario work (the camera's angles recorded, the timers); the after-click pass.
    EXPECT_EQ(Passes(), LeaveAndAfterClick);
    EXPECT_EQ(Puzzle_ZoneCliquee.id, 105);
    EXPECT_EQ(Var("ANGLEWARPX"), static_cast<std::int32_t>(Heading() * 180.0f / std::numbers::pi_v<float>));
    EXPECT_EQ(Var("TIMERRAN"), 1);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(KelMouse_LeftClick, 0);
    EXPECT_EQ(KelMouse_RightClick, 0);
    EXPECT_EQ(Var("CLICZONE"), 0);
    EXPECT_EQ(Var("CLICOBJET"), 0);
    EXPECT_EQ(Var("SUJET"), -2);

    // Without a click the after-click pass does nothing; a talking animation hit by the click
    // names its owner to the control pass.
    debug.Clear();
    KelWarp_continue();
    EXPECT_TRUE(Passes().empty());
    // (The pass itself finds what the click hits by drawing: the after-click step is run here.)
    KelSpw_Tab.entries[3].click_action = 2;
    KelSpw_Tab.entries[3].owner_id = 17;
    KelWarp_SpwClic = 3;
    KelMouse_LeftClick = 1;
    debug.Clear();
    KelWarp_EndClic();
    EXPECT_EQ(Passes(), Strings{"# CtrlScenarIN #"});
    EXPECT_EQ(Var("SEENPERSO"), 17);
    EXPECT_EQ(Var("CLICPERSO"), 0);
    // An open inventory keeps the click away from the after-click pass.
    KelInterfaceJeu_OpenInventaire();
    KelMouse_LeftClick = 1;
    debug.Clear();
    KelWarp_continue();
    EXPECT_TRUE(Passes().empty());
    KelInterfaceJeu_CloseInventaire();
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
             KelSpw_Tab.count = 7;
             KelSpw_PosTab[6][0] = 4;
             KelSpw_PosTab[6][1] = 1;
             KelSpw_Tab.entries[6].finished = 1;
         },
         "Waiting For Anim Perso terminé - Interprétation du reste du scénario"},
        {"an animation that is not in the view",
         [] {
             KelWarp_WaitState.owner = 4;
             KelWarp_WaitState.anim = 9;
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
        Fresh();
        c.arrange();
        Interp_InterruptHold = 1; // the script waits
        KelMouse_LeftClick = 1;
        Var("CLICZONE") = 12;
        KelNav_ChangeNow = 1;
        KelNav_NextVue = Vue(2);
        KelWarp_continue();
        // The frame is presented, then the script resumes with the hold released.
        EXPECT_EQ(presented, 1);
        EXPECT_EQ(holdAtPresent, 1);
        EXPECT_EQ(Interp_InterruptHold, 0);
        EXPECT_TRUE(Logged(c.line));
        // The pass ended there: no click handling, no change, the click and zone left for the next.
        EXPECT_TRUE(Passes().empty());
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
    Fresh();
    KelWarp_WaitState = {4, 1, 12, 0};
    KelSpw_Tab.count = 7;
    KelSpw_PosTab[6][0] = 4;
    KelSpw_PosTab[6][1] = 1;
    Interp_InterruptHold = 1;
    KelWarp_continue();
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(Interp_InterruptHold, 1) << "the script still waits";
    EXPECT_FALSE(Logged("Waiting For"));
    EXPECT_EQ(KelWarp_WaitState.flag, 12);
    EXPECT_EQ(KelWarp_WaitState.owner, 4);
}

TEST_F(WarpFrameTest, WhileTheCameraReAlignsClicksAreDroppedAndTheScenarioWaits) {
    KelNav_Recalage = KelWarp_InitRecalage(Ahead + 1.0f, 0.0f); // a long turn, no step this pass
    ASSERT_NE(KelNav_Recalage, 0);
    KelMouse_LeftClick = 1;
    KelWarp_WaitState.recalage = 1; // not over while the re-alignment runs
    KelWarp_continue();
    EXPECT_EQ(presented, 1) << "drawn and presented";
    EXPECT_TRUE(Passes().empty()) << "no click handling, no scenario";
    EXPECT_EQ(Puzzle_ZoneCliquee.id, 0);
    EXPECT_FALSE(Logged("Waiting For"));
    EXPECT_EQ(KelWarp_WaitState.recalage, 1);
    EXPECT_EQ(KelMouse_LeftClick, 0) << "dropped";
}

TEST_F(WarpFrameTest, TheChangeComesOnePassAfterTheReAlignmentWaitResumes) {
    // The turning steps of this pass end the re-alignment towards view 2.
    KelNav_Recalage = KelWarp_InitRecalage(Ahead + 0.05f, 0.0f);
    ASSERT_NE(KelNav_Recalage, 0);
    KelNav_NextVue = Vue(2);
    KelWarp_WaitState.recalage = 1;
    clock.Advance(0.4);
    KelWarp_continue();
    EXPECT_TRUE(Logged(RecalageDone));
    EXPECT_EQ(current_vue->id, 1);
    EXPECT_EQ(KelNav_ChangeNow, 1);

    debug.Clear();
    platform::InternalPointer() = {0, 0};
    KelWarp_continue();
    EXPECT_EQ(current_vue->id, 2);
    EXPECT_EQ(Var("LASTVUE"), 1);
    EXPECT_EQ(KelNav_ChangeNow, 0);
    EXPECT_EQ(KelNav_NextVue, nullptr);
    EXPECT_EQ(Var("ARRIVEEVUE"), 2);
    // The view entered, the transition frames of the view left, the destination found; the
    // cursor back at the centre.
    const int entered = LineOf("------- Warp vue02.jp6 -------");
    const int frames = LineOf("KelSpr_InitSpf() : pb lors du chargement du spf ");
    const int destination = LineOf("Next vue : Dest existante");
    EXPECT_GE(entered, 0);
    EXPECT_GT(frames, entered);
    EXPECT_GT(destination, frames);
    EXPECT_TRUE(Logged("001002.spr")) << "the frames from view 1 to view 2";
    EXPECT_EQ(KelWarp_GetVueName(), "vue02.jp6");
    EXPECT_EQ(platform::InternalPointer().x, Width / 2);
    EXPECT_EQ(platform::InternalPointer().y, Height / 2);
}

TEST_F(WarpFrameTest, TheTransitionMoviePlaysUnlessDoubleClickedOrMissing) {
    enum class File { Movie, Damaged, Missing };
    const struct {
        const char* what;
        std::uint8_t doubleClick;
        File file;
        bool played;
    } cases[] = {
        {"a single click", 0, File::Movie, true},
        {"a double click", 1, File::Movie, false},
        {"a missing movie file", 0, File::Missing, false},
        {"a damaged movie file", 0, File::Damaged, false},
    };
    const std::string movie = std::string(KelFile_GetHnmTrajPath("traj0102.hnm").c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        if (c.file == File::Missing)
            std::filesystem::remove(tree->Root() + "/Datas/" + ForwardSlashes(movie));
        else
            tree->Write(movie, c.file == File::Movie ? Movie() : std::string(600, 'x'));
        KelMouse_DoubleClick = c.doubleClick;
        KelNav_ChangeNow = 1;
        KelNav_NextVue = Vue(2);
        KelWarp_continue();
        EXPECT_EQ(current_vue->id, 2) << "the change stands";
        EXPECT_EQ(Logged("KelHnm_Start : Hnm Traj demandée : " + movie),
                  c.file != File::Missing && c.doubleClick == 0);
        EXPECT_EQ(CountErrors("KelHnm_start(" + movie + "): cinématique illisible"),
                  c.file == File::Damaged ? 1u : 0u);
        EXPECT_EQ(Logged("   --> HnmTraj : " + movie), c.doubleClick == 0);
        EXPECT_EQ(Logged("KelHnm_Start() : hnm " + movie + " à 15 fps."), c.played);
        EXPECT_EQ(KelMain_GetLoop(), c.played ? KelMain_loop_HNM : KelMain_loop_WARP);
        if (c.played) KelHnm_Stop();
        KelMain_SetLoop(KelMain_loop_WARP);
    }
    // A destination without a movie name plays nothing, even when the directory exists.
    Fresh();
    KelWam_SetCurrentVue(Vue(2));
    KelNav_ChangeNow = 1;
    KelNav_NextVue = Vue(3);
    KelWarp_continue();
    EXPECT_EQ(current_vue->id, 3);
    EXPECT_TRUE(Logged("Next vue : Dest existante"));
    EXPECT_FALSE(Logged("KelHnm_Start"));
}

TEST_F(WarpFrameTest, APendingWorldFileIsLoadedAtTheChange) {
    // A world change asked from view 1 through a destination: the departure is that view.
    current_vue = nullptr;
    std::snprintf(KelWam_PendingWamName, sizeof KelWam_PendingWamName, "b.wam");
    KelWam_PendingWam = KelWam_PendingWamName;
    KelWam_PendingVueId = 7;
    KelWam_DepartVueId = 1;
    Var("NextWarpInvalide") = 2;
    KelNav_ChangeNow = 1;
    KelWarp_continue();
    ASSERT_NE(current_vue, nullptr);
    EXPECT_EQ(current_vue->id, 7);
    EXPECT_EQ(KelWam_GetWamName(), CString("b.wam"));
    EXPECT_EQ(KelWam_PendingWam, nullptr);
    EXPECT_EQ(Var("NextWarpInvalide"), 0);
    EXPECT_TRUE(Logged("Next vue : Dest existante")) << "b.wam's destination from view 1 to 7";
    EXPECT_FALSE(Logged("KelSpr_InitSpf")) << "no view was current after the load: no banks are opened again";

    // A pending world file without the view ends the game.
    KelWam_Load("a.wam");
    Fresh();
    std::snprintf(KelWam_PendingWamName, sizeof KelWam_PendingWamName, "c.wam");
    KelWam_PendingWam = KelWam_PendingWamName;
    KelWam_PendingVueId = 7;
    KelNav_ChangeNow = 1;
    EXPECT_THROW(KelWarp_continue(), GameQuit);
    EXPECT_NE(EndingError().find(" (Datas\\wam\\c.wam : vue 7 introuvable) >>>"), std::string::npos)
        << EndingError();

    // A change without a next view runs the control pass.
    KelError_Reset();
    KelWam_Load("a.wam");
    Fresh();
    KelNav_ChangeNow = 1;
    KelWarp_continue();
    EXPECT_EQ(Passes(), Strings{"# CtrlScenarIN #"});
    EXPECT_EQ(Var("SEENPERSO"), 100);
    EXPECT_EQ(KelNav_ChangeNow, 0);
}

TEST_F(WarpFrameTest, AStepThatStartsACinematicOrADialogueLeavesTheFrameUnpresented) {
    for (const std::int32_t mode : {KelMain_loop_HNM, KelMain_loop_DIAL}) {
        Fresh();
        KelMain_SetLoop(mode); // as a movie or a dialogue started by a step of the pass
        KelMouse_LeftClick = 1;
        KelWarp_continue();
        EXPECT_EQ(presented, 0);
        EXPECT_EQ(Passes(), LeaveAndAfterClick) << "the pass ran to its end";
        KelMain_SetLoop(KelMain_loop_WARP);
    }
}

TEST_F(WarpFrameTest, NextWarpInvalideKeepsTheOldViewThenStopsDrawing) {
    // Faces of one colour: loading the new view's (missing) faces would replace them.
    for (int face = 0; face < CWarpCube::FaceCount; ++face)
        std::memset(KelWarp_Faces[face]->m_Pixels, 0x5A,
                    static_cast<std::size_t>(KelWarp_Faces[face]->m_Pitch) * KelWarp_Faces[face]->m_Height *
                        4);
    Var("NextWarpInvalide") = 1;
    KelNav_ChangeNow = 1;
    KelNav_NextVue = Vue(2);
    KelWarp_continue();
    EXPECT_EQ(current_vue->id, 2);
    EXPECT_EQ(KelWarp_GetVueName(), "vue02.jp6") << "the name is recorded";
    EXPECT_EQ(KelWarp_GetLastVueId(), 0);
    EXPECT_EQ(Var("NextWarpInvalide"), 2);
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(KelWarp_Faces[0]->m_Pixels)[0], 0x5A5A5A5Au)
        << "the old faces stay";

    presented = 0;
    debug.Clear();
    Var("ARRIVEEVUE") = 0; // the arrival pass would take the click
    KelMouse_LeftClick = 1;
    KelWarp_continue();
    EXPECT_EQ(presented, 0) << "nothing drawn nor presented";
    EXPECT_EQ(Passes(), LeaveAndAfterClick) << "the clicks and the scenario still run";
}

TEST_F(WarpFrameTest, EnteringAViewLoadsItsFacesAnimationsAndSoundsFacingTheTarget) {
    // Two owners: the first has animations in views 2, 1 and 2 (positions 0 and 1 in view 2, the
    // second without its file), the second one in view 2.
    wam_animation a1{}, a2{}, a3{}, b1{};
    a1.num_vue_c = 2;
    a1.num_anim = 1;
    a2.num_vue_c = 1;
    a2.num_anim = 2;
    a3.num_vue_c = 2;
    a3.num_anim = 3;
    b1.num_vue_c = 2;
    b1.num_anim = 4;
    for (wam_animation* a : {&a1, &a2, &a3, &b1}) {
        a->etat = 'a';
        a->actif = 1;
        a->visible = 1;
    }
    a1.next = &a2;
    a2.next = &a3;
    wam_perso ga{}, ma{};
    std::snprintf(ga.prefixe, sizeof ga.prefixe, "GA");
    std::snprintf(ma.prefixe, sizeof ma.prefixe, "MA");
    ga.id = 21;
    ma.id = 22;
    ga.type_perso = ma.type_perso = 1;
    ga.animations = &a1;
    ma.animations = &b1;
    ga.next = &ma;
    wam_perso* const worldPersos = wam_game.persos;
    wam_game.persos = &ga;
    ASSERT_EQ(Spr_InitGDI(SPR_LIBVERSION, SprMasks{0x0000FF, 0x00FF00, 0xFF0000}, nullptr), SPR_OK);
    const std::vector<std::uint8_t> file = tools::WriteAnimationFile(std::vector<tools::SpwFrame>(3));
    for (const auto& [perso, animation] : {std::pair{&ga, &a1}, std::pair{&ma, &b1}}) {
        CString name;
        wam_build_spw_name(name, perso, animation);
        tree->Write(KelFile_GetSpwPath(name).c_str(), std::string(file.begin(), file.end()));
    }

    KelWarp_SetTargetAngles(1.0f, 0.3f);
    KelWarp_TurnX(-2.0f); // some other heading and pitch before
    KelWarp_TurnY(0.5f);
    KelWarp_LockRotation();
    KelMouse_SpeedX = 0.1f;
    KelNav_Recalage = 1;
    KelWarp_EnterVue(Vue(2));
    KelWarp_UnlockRotation();

    EXPECT_TRUE(Logged("------- Warp vue02.jp6 ------- chapter 4 --"));
    EXPECT_EQ(KelSpw_GetNbSpw(), 2) << "the view's animations whose files exist";
    EXPECT_EQ(KelSpw_Tab.entries[0].owner_id, 21);
    EXPECT_EQ(KelSpw_Tab.entries[1].owner_id, 22);
    EXPECT_EQ(KelSpw_PosTab[0][0], 21);
    EXPECT_EQ(KelSpw_PosTab[0][1], 0);
    EXPECT_EQ(KelSpw_PosTab[1][0], 22) << "the animation without its file has no slot";
    EXPECT_EQ(KelSpw_PosTab[1][1], 0);
    EXPECT_EQ(CountLines("LoadSPW() : fichier "), 1u) << "the third animation's file was asked for";
    EXPECT_EQ(KelNav_ZoneList, Vue(2)->zclics);
    EXPECT_EQ(KelNav_Recalage, 0);
    EXPECT_EQ(KelMouse_SpeedX, 0.0f);
    EXPECT_EQ(KelWarp_GetLastVueId(), 2);
    EXPECT_EQ(Interp_GetWorldReturn(Interp_CurrentWorld)->vue, 2);
    float heading = 0.0f, pitch = 0.0f;
    KelWarp_GetAngles(heading, pitch);
    EXPECT_NEAR(heading, 1.0f, 1e-4f) << "the lock does not hold the entry's turns";
    EXPECT_NEAR(pitch, 0.3f, 1e-4f);

    // Reloading takes the faces of the view last entered and new target angles; the camera stays.
    debug.Clear();
    KelWarp_ReloadVue(-0.5f, 0.1f);
    EXPECT_EQ(KelSpw_GetNbSpw(), 2) << "the animations loaded again";
    EXPECT_EQ(CountLines("LoadSPW() : fichier "), 1u);
    EXPECT_EQ(KelWarp_TargetAngles[0], -0.5f);
    KelWarp_GetAngles(heading, pitch);
    EXPECT_NEAR(heading, 1.0f, 1e-4f);

    // A null view does nothing.
    debug.Clear();
    KelWarp_EnterVue(nullptr);
    EXPECT_TRUE(Lines().empty());
    KelSpw_FreeAll();
    Spr_FreeDll();
    wam_game.persos = worldPersos;
}

TEST_F(WarpFrameTest, TheCentreCrossTakesTheColourOfWhatLiesUnderTheCentre) {
    wam_zclic zone{};
    // The centre cursor's range after a direct call, to compare with the one the update left.
    const auto rangeOf = [](std::int32_t p_Kind, std::int32_t p_Pointed) {
        KelInterfaceJeu_Reset();
        KelInterfaceJeu_AffCurseurCentre(p_Kind, p_Pointed);
        std::int32_t first = 0, end = 0, frame = 0;
        KelInterfaceJeu_GetCentre(first, end, frame);
        return std::pair{first, end};
    };
    const auto currentRange = [] {
        std::int32_t first = 0, end = 0, frame = 0;
        KelInterfaceJeu_GetCentre(first, end, frame);
        return std::pair{first, end};
    };
    const std::pair<std::int32_t, std::int32_t> untouched = rangeOf(0, 0);
    // The cross on a black working surface, read while it is locked.
    const auto update = [&](std::uint32_t* p_Centre, std::uint32_t* p_Beside) {
        KelInterfaceJeu_Reset();
        KelDisplay_LockSurface();
        CBitmap* surface = KelDisplay_GetWorkingSurface();
        for (std::uint32_t y = 0; y < surface->m_Height; ++y)
            std::memset(reinterpret_cast<std::uint32_t*>(surface->m_Pixels) + y * surface->m_Pitch, 0,
                        surface->m_Width * 4);
        KelWarp_UpdateCursor();
        const auto at = [&](int x, int y) {
            return reinterpret_cast<const std::uint32_t*>(surface->m_Pixels)[y * surface->m_Pitch + x] &
                   0xFFFFFF;
        };
        std::uint32_t colour = at(Width / 2, Height / 2);
        for (int d = -2; d <= 2; ++d) {
            EXPECT_EQ(at(Width / 2 + d, Height / 2), colour) << "across " << d;
            EXPECT_EQ(at(Width / 2, Height / 2 + d), colour) << "down " << d;
        }
        *p_Centre = colour;
        *p_Beside =
            at(Width / 2 + 3, Height / 2) | at(Width / 2, Height / 2 + 3) | at(Width / 2 - 1, Height / 2 - 1);
        KelDisplay_UnlockSurface();
    };
    const struct {
        const char* what;
        std::int32_t kind; // 0: no zone
        std::int32_t inZone;
        std::uint32_t colour;
        std::int32_t cursorKind, cursorPointed; // -1: no centre cursor
    } cases[] = {
        {"nothing", 0, 0, 0xFFFFFF, -1, 0},
        {"a view zone", 1, 0, 0x0000FF, 1, 0},
        {"a link zone", 2, 0, 0xFF0000, 2, 0},
        {"a scenario zone", 5, 0, 0xFF00FF, 5, 0},
        {"an unreported zone", 88888, 0, 0xFFFFFF, 88888, 0},
        {"an animation over a zone", 1, 2, 0x00FF00, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        zone.type_zone = c.kind;
        KelNav_CentreZone = c.kind != 0 ? &zone : nullptr;
        KelSpw_InZone = c.inZone;
        if (c.inZone != 0) {
            KelSpw_HitIndex = 5;
            KelSpw_Tab.entries[5].click_action = 3;
        }
        std::uint32_t centre = 0, beside = 0;
        update(&centre, &beside);
        EXPECT_EQ(centre, c.colour);
        EXPECT_EQ(beside, 0u);
        const auto range = currentRange();
        EXPECT_EQ(range, c.cursorKind < 0 ? untouched : rangeOf(c.cursorKind, c.cursorPointed));
    }

    // Cursor off: no cross, the animated cursor still; the dialogue hides the animated cursor.
    Fresh();
    KelConfig_Cursor = 0;
    zone.type_zone = 1;
    KelNav_CentreZone = &zone;
    std::uint32_t centre = 0, beside = 0;
    update(&centre, &beside);
    EXPECT_EQ(centre, 0u);
    EXPECT_EQ(currentRange(), rangeOf(1, 0));
    KelDial_Active = 1;
    update(&centre, &beside);
    EXPECT_EQ(currentRange(), untouched) << "no centre cursor in a dialogue";
    // The test chapter draws the object in hand only.
    Fresh();
    KelDial_Active = 0;
    KelConfig_Cursor = 1;
    KelMain_TestMode = 1;
    KelNav_CentreZone = &zone;
    update(&centre, &beside);
    EXPECT_EQ(centre, 0u);
    EXPECT_EQ(currentRange(), untouched);
}

// Over a still view only the centre cursor changes from pass to pass: such a pass restores what
// the cursor covered in the frame the working surface holds and presents the rows where the
// frame differs from the last one shown. In a window that frame is the last one shown; full
// screen flips a chain of buffers, so the buffer drawn next holds an older frame (the black of a
// new chain, then the one before last), whose cursor is restored. In both every frame shown is
// the one a whole pass shows. The cursor's pictures differ in size and have holes, so that each
// pass must restore what the frame it patches covered.
TEST_F(WarpFrameTest, APassWhereOnlyTheCursorChangesPresentsTheWholePassesPictureAndOnlyItsRows) {
    std::vector<tools::SprPicture> pictures(44);
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        tools::SprPicture& picture = pictures[n];
        picture.Width = 6 + static_cast<int>(n % 4) * 5;
        picture.Height = 5 + static_cast<int>(n % 3) * 7;
        for (int y = 0; y < picture.Height; ++y)
            for (int x = 0; x < picture.Width; ++x)
                picture.Pixels.push_back((x + y) % 3 == 0 ? 0u : 0xFF000000u | std::uint32_t(n * 0x050301u));
    }
    const std::vector<std::uint8_t> bank = tools::WriteSpriteFile(pictures);
    tree->Write("spr/Interface.spr", std::string(bank.begin(), bank.end()));

    struct Run {
        std::vector<std::vector<std::uint8_t>> frames; // the front buffer as presented
        std::vector<int> rows; // rows the presentation had to compare with the frame before
    };
    const struct {
        const char* name;
        std::int32_t fullScreen;
        std::size_t wholePasses; // the passes whose working surface holds none of the run's frames
    } cases[] = {
        // A window: its picture reaches the screen by blits; the back buffer keeps the frame shown.
        {"window", 0, 1},
        // Full screen: the chain's three buffers come round once before one holds the run's frame.
        {"full screen", 1, 3},
    };
    for (const auto& mode : cases) {
        SCOPED_TRACE(mode.name);
        KelWarp_MainClose();
        KelDisplay_MainClose();
        KelConfig_FullScreen = mode.fullScreen;
        OpenDisplay(Width, Height);
        ASSERT_EQ(KelDisplay_IsFullScreen(), mode.fullScreen != 0);
        KelWarp_MainInit();
        KelSpr_MainClose(); // the sprite library started again on this display
        KelSpr_MainInit();
        KelInterfaceJeu_MainInit();
        PaintFaces();

        const auto run = [&](bool p_CursorOnly) {
            Run result;
            platform::SetDirectDrawPresentHook([&](const platform::DDFrame& p_Frame) {
                const auto* bytes = static_cast<const std::uint8_t*>(p_Frame.pixels);
                result.frames.emplace_back(bytes, bytes + std::size_t(p_Frame.pitchBytes) *
                                                              std::size_t(p_Frame.height));
                result.rows.push_back(p_Frame.basis != 0 ? p_Frame.changedBottom - p_Frame.changedTop
                                                         : p_Frame.height);
            });
            Fresh();
            KelInterfaceJeu_Reset();
            KelInterfaceJeu_MainInit();
            KelWarp_SetCursorOnlyPasses(p_CursorOnly);
            for (int pass = 0; pass < 24; ++pass) {
                KelWarp_continue();
                clock.Advance(0.05);
            }
            return result;
        };
        const Run whole = run(false);
        const Run cursorOnly = run(true);
        ASSERT_EQ(whole.frames.size(), 24u);
        ASSERT_EQ(cursorOnly.frames.size(), whole.frames.size());
        int unlike = 0;
        for (std::size_t i = 0; i < whole.frames.size(); ++i)
            unlike += cursorOnly.frames[i] != whole.frames[i];
        EXPECT_EQ(unlike, 0) << "frames unlike the whole passes'";
        std::int32_t first = 0, end = 0, frame = 0;
        KelInterfaceJeu_GetCentre(first, end, frame);
        EXPECT_EQ(first, 25) << "the action zone's cursor animates";
        int changes = 0;
        for (std::size_t i = 1; i < whole.frames.size(); ++i)
            changes += whole.frames[i] != whole.frames[i - 1];
        EXPECT_GE(changes, 10) << "the cursor changed the picture";
        EXPECT_EQ(cursorOnly.rows[0], Height);
        for (std::size_t i = 1; i < cursorOnly.rows.size(); ++i) {
            EXPECT_EQ(whole.rows[i], Height) << "a whole pass sends the screen's rows";
            // The rows of the cursor's last and present pictures: at most the tallest (19).
            if (i < mode.wholePasses)
                EXPECT_EQ(cursorOnly.rows[i], Height) << "pass " << i;
            else
                EXPECT_LE(cursorOnly.rows[i], 19) << "pass " << i;
        }
        KelWarp_SetCursorOnlyPasses(true);
        KelInterfaceJeu_MainClose();
        KelSpr_MainClose();
    }
}

// Standing still, a full-screen pass does the work of a window's: it restores the cursor's area
// of the older frame its flip chain hands back, and the presentation compares the cursor's rows,
// where a whole pass copies and compares the whole screen. Counted over passes after the first
// few, at each screen size: the kept panorama's pixels copied and the rows compared.
TEST_F(WarpFrameTest, AStillFullScreenPassDoesTheWorkOfAStillWindowPass) {
    constexpr int Passes = 20;
    const struct { std::int32_t width, height; } sizes[] = {{640, 480}, {800, 600}, {1024, 768}};
    for (const auto& size : sizes) {
        struct Work {
            std::int64_t pixels = 0, rows = 0;
        } work[2];
        for (const std::int32_t fullScreen : {0, 1}) {
            SCOPED_TRACE(testing::Message()
                         << size.width << "x" << size.height << (fullScreen ? " full screen" : " window"));
            KelWarp_MainClose();
            KelDisplay_MainClose();
            KelConfig_FullScreen = fullScreen;
            OpenDisplay(size.width, size.height);
            ASSERT_EQ(KelDisplay_IsFullScreen(), fullScreen != 0);
            KelWarp_MainInit();
            PaintFaces();
            std::int64_t rows = 0;
            platform::SetDirectDrawPresentHook([&](const platform::DDFrame& p_Frame) {
                rows += p_Frame.basis != 0 ? p_Frame.changedBottom - p_Frame.changedTop : p_Frame.height;
            });
            Fresh();
            for (int pass = 0; pass < 4; ++pass) {
                KelWarp_continue();
                clock.Advance(0.05);
            }
            rows = 0;
            const std::int64_t copied = KelWarp_GetKeptPixelsCopied();
            const std::int64_t resamples = KelWarp_GetResampleCount();
            for (int pass = 0; pass < Passes; ++pass) {
                KelWarp_continue();
                clock.Advance(0.05);
            }
            EXPECT_EQ(KelWarp_GetResampleCount(), resamples) << "the view stood still";
            work[fullScreen] = {KelWarp_GetKeptPixelsCopied() - copied, rows};
            platform::SetDirectDrawPresentHook(nullptr);
        }
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        // The window patches the centre cross alone (5 by 5 pixels).
        EXPECT_LE(work[0].pixels, Passes * 25);
        EXPECT_LE(work[0].rows, Passes * 5);
        EXPECT_LE(work[1].pixels * 2, work[0].pixels * 3) << "pixels copied in full screen";
        EXPECT_LE(work[1].rows * 2, work[0].rows * 3) << "rows compared in full screen";
    }
}

TEST_F(WarpFrameTest, AQuitRequestEndsTheGameAfterThePass) {
    EXPECT_EXIT(
        {
            KelMain_FlagQuit = 1;
            KelNav_ChangeNow = 1;
            KelNav_NextVue = Vue(2);
            KelWarp_continue();
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
