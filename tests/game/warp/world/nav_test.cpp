// The navigation: world-file loads, the current view, clicks turned into scenario variables and
// moves, destinations and links, over the real game modules: the scenario's leave pass is a
// chapter, and what the peers did is read from their state and their log lines.
#include "game/kernel/chapter.h"
#include "game/kernel/display.h"
#include "game/kernel/input.h"
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/ui_testing.h"
#include "game/warp/warp.h"
#include "game/warp/warp_testing.h"
#include "platform/ddraw_testing.h"
#include "platform/window.h"
#include "platform/window_internal.h"
#include "tests/game/warp/world/wam_test_util.h"
#include "tools/demo/demo_world.h"

#include <cmath>

using tools::WamDestinationSpec;
using tools::WamWriter;
using Strings = std::vector<std::string>;

namespace {

constexpr float Pi = 3.1415927f;
constexpr float Ahead = Pi / 2.0f; // where the camera looks at start

// What the leave pass does (LEAVE): nothing, abort the move, take the click (entering view 3
// does), load another world file. Every pass records the DEPARTVUE it saw in SEEN, 100 for 0.
enum Leave { Nothing = 0, Abort = 1, TakeClick = 2, LoadWorld = 3 };

std::string LeaveChapter() {
    tools::ChapterWriter chapter;
    chapter.Init().FinInit();
    int label = 1;
    for (const int departVue : {0, 2, 5}) {
        const std::string seen = "(SEEN=" + std::to_string(departVue == 0 ? 100 : departVue) + ")";
        const std::string depart = "(DEPARTVUE=" + std::to_string(departVue) + ")";
        chapter.Label(label++).Con("(LEAVE=1)&" + depart).Set(seen).Set("(ABORTDEPART=1)");
        chapter.Label(label++).Con("(LEAVE=2)&" + depart).Set(seen).Set("(VUE=3)");
        chapter.Label(label++).Con("(LEAVE=3)&" + depart).Set(seen).Set("(CHANGEWAM=b.wam)");
        chapter.Label(label++).Con(depart).Set(seen);
    }
    return chapter.Text();
}

class NavTest : public WamFixture {
protected:
    void SetUp() override {
        WamFixture::SetUp();
        LoadNames(WarpNames({"SEEN", "LEAVE"}));
        tree->Write("scenar/" + tools::ChapterFileName(1), LeaveChapter());
        ASSERT_TRUE(LoadCurrentChap(1));
        OpenDisplay(640, 480); // the window the cursor is centred in
        KelInterfaceJeu_Reset();
        KelNav_MainInit();
        KelWarp_Camera.SetFov(76.0f * Pi / 180.0f, 640, 480, 4, 3);
        KelWarp_Camera.SetCenter(320.0f, 240.0f);
        Puzzle_ZoneCliquee = wam_zclic{};
        debug.Clear();
    }
    void TearDown() override {
        KelNav_MainClose();
        KelInterfaceJeu_Reset();
        Interp_FreeChapter();
        WamFixture::TearDown();
    }

    // a.wam: view 1 (zones: to view 2 on the right, a link to view 5 of b.wam on the left, an
    // action zone, an unreported zone and the scenario zone PORTE; the given destinations, each
    // showing the hero's transition frames), views 2 and 3; b.wam: view 5. Loads a.wam and
    // enters view 1.
    void EnterWorld(const std::vector<WamDestinationSpec>& p_Destinations) {
        WamWriter a;
        a.Lieu("a", 1).Vue("v1.hnm", 1).Bruitage(40);
        for (const WamDestinationSpec& destination : p_Destinations)
            a.Destination(destination).IdSpf("HERO");
        a.Zone(1, 2, "", tools::DemoSquareZone(0.0f, 0.0f, 0.3f))
            .Zone(2, 5, "", tools::DemoSquareZone(Pi, 0.0f, 0.3f))
            .Zone(5, 105, "", tools::DemoSquareZone(Ahead, 0.0f, 0.3f))
            .Zone(88888, 88888, "", tools::DemoSquareZone(-Ahead, 0.0f, 0.3f))
            .Zone(3, 0, "PORTE", tools::DemoSquareZone(Ahead, 1.0f, 0.3f))
            .Zone(1, 9, "", tools::DemoSquareZone(Ahead, -1.0f, 0.3f)) // a view that does not exist
            .Vue("v2.jp6", 2)
            .Vue("v3.tga", 3)
            .Lien(1, 5, "b.wam")
            .Lien(2, 5, "c.wam")
            .Son({40, "vent", {1.0f, 2.0f, 3.0f}, {10, 0, 0, 0}, {"vent.apc", "", ""}, 0, 0});
        Write("a.wam", a);
        WamWriter b;
        Write("b.wam", b.Lieu("b", 1).Vue("v5.hnm", 5).Zone(2, 1, "", {{1, 0, 0}}));
        KelWam_Load("a.wam");
        KelWam_SetCurrentVue(wam_cherche_vue_id(KelNav_Place, 1));
        KelNav_ZoneList = current_vue->zclics;
        debug.Clear();
    }

    wam_zclic* ZoneOfKind(std::int32_t p_Kind, std::int32_t p_Id) {
        for (wam_zclic* zone = current_vue->zclics; zone != nullptr; zone = zone->next)
            if (zone->type_zone == p_Kind && (p_Id < 0 || zone->id == p_Id)) return zone;
        return nullptr;
    }

    // Runs the running re-alignment to its end; answers where the camera then looks.
    std::pair<float, float> FinishTurn() {
        for (int i = 0; i < 500 && KelNav_Recalage != 0; ++i)
            KelNav_Recalage = KelWarp_Recalage();
        float h = 0, p = 0;
        KelWarp_GetAngles(h, p);
        return {h, p};
    }

    // What the peers did since the capture was cleared, read from their log lines: the ambient
    // sounds' position file asked for (none is written), a view entered, the leave pass, a
    // transition bank asked for (none is written). A world load opens no bank again here: its
    // worlds have no puzzle whose bank is named after the width or the depth.
    Strings Calls() const {
        static const std::pair<std::string, std::string> marks[] = {
            {"KelFile_LoadTextFile() : impossible d'ouvrir le fichier scenar\\", "KelBruitages_InitWam("},
            {"------- Warp ", "KelWarp_EnterVue("},
            {"# CtrlScenarOUT #", "CtrlScenarOUT"},
            {"KelSpr_InitSpf() : pb lors du chargement du spf ", "KelSpr_InitSpf("},
        };
        Strings calls;
        for (const std::string& line : Lines()) {
            for (const auto& [mark, call] : marks) {
                const std::size_t at = line.find(mark);
                if (at == std::string::npos) continue;
                if (call.back() != '(') {
                    calls.push_back(call);
                    continue;
                }
                // The file or view name: up to the line's end or its frame, without a path.
                std::string argument = line.substr(at + mark.size());
                argument = argument.substr(0, std::min(argument.find(" >>>"), argument.find(" -------")));
                if (!argument.empty() && argument.back() == '.') argument.pop_back();
                argument = argument.substr(argument.find_last_of('\\') + 1);
                calls.push_back(call + argument + ")");
            }
        }
        return calls;
    }

    // The leave pass, with the DEPARTVUE it saw, and the zone handed to the puzzles.
    Strings ClickCalls() const {
        Strings calls;
        for (const std::string& call : Calls())
            if (call == "CtrlScenarOUT") {
                const std::int32_t seen = Interp_Var("SEEN");
                calls.push_back("CtrlScenarOUT(DEPARTVUE=" + std::to_string(seen == 100 ? 0 : seen) + ")");
            }
        if (Puzzle_ZoneCliquee.id != 0)
            calls.push_back("Puzzle_ClicZone(" + std::to_string(Puzzle_ZoneCliquee.id) + ")");
        return calls;
    }

    // The cursor put at the window's centre.
    static bool CursorCentred() {
        return platform::InternalPointer().x == 320 && platform::InternalPointer().y == 240;
    }
};

TEST_F(NavTest, LoadingAWorldFileResolvesItsNamesAndResetsTheView) {
    WamWriter w;
    w.Lieu("h", 1)
        .Vue("v.hnm", 1)
        .Zone(3, 77, "escalier", {{1, 0, 0}})
        .Zone(4, 77, "PORTE", {{1, 0, 0}})
        .Lieu("other", 2)
        .Vue("w.hnm", 1)
        .Zone(3, 77, "NOT_A_NAME", {{1, 0, 0}}) // only the first place's zones are resolved
        .Perso("g", "GA", 50, "gardien", 1)
        .Perso("l", "LA", 51, "LAMPE", 2)
        .Perso("p", "PO", 52, "PORTE", 3)
        .Perso("x", "XX", 53, "UNKNOWN", 4);
    Write("hoggar.wam", w);
    // The world before: its view plays an ambient sound, a zone lies under the centre.
    EnterWorld({});
    KelBruitages_InitWarp();
    ASSERT_EQ(KelBruitages_GetActifNames(), std::vector<CString>{"vent"});
    KelNav_CentreZone = ZoneOfKind(5, 105);
    debug.Clear();
    KelWam_Load("hoggar.wam");
    EXPECT_EQ(KelWam_GetWamName(), CString("hoggar.wam"));
    EXPECT_EQ(current_vue, nullptr);
    EXPECT_EQ(KelNav_CentreZone, nullptr);
    EXPECT_EQ(KelNav_ZoneList, nullptr);
    ASSERT_EQ(KelNav_Place, wam_game.lieux);
    const wam_zclic* zone = KelNav_Place->vues->zclics;
    EXPECT_EQ(zone->id, 2);
    EXPECT_EQ(zone->next->id, 77);
    EXPECT_EQ(KelNav_Place->next->vues->zclics->id, 77);
    std::vector<std::int32_t> ids;
    for (const wam_perso* perso = wam_game.persos; perso != nullptr; perso = perso->next)
        ids.push_back(perso->id);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{2, 2, 1, 53}));
    EXPECT_TRUE(KelBruitages_GetActifNames().empty()) << "the view's ambient sounds are forgotten";
    EXPECT_EQ(Calls(), (Strings{"KelBruitages_InitWam(Coordhoggar.txt)"}));

    EXPECT_THROW(KelWam_Load("missing.wam"), GameQuit) << "a missing world file ends the game";
    EXPECT_EQ(EndingError(), "<<< ERREUR : KelWam_Load(): Can't load WAM : " + WamPath("missing.wam") +
                                 " : No such file or directory >>>");
    EXPECT_EQ(KelWam_GetWamName(), CString("missing.wam"));
    EXPECT_EQ(KelNav_Place->vues->zclics->id, 2); // the world before stays
}

TEST_F(NavTest, TheCurrentViewKeepsVueAndLastVue) {
    EnterWorld({});
    EXPECT_EQ(Interp_Var("VUE"), 1);
    EXPECT_EQ(Interp_Var("LASTVUE"), 0);
    KelWam_SetCurrentVue(wam_cherche_vue_id(KelNav_Place, 3));
    EXPECT_EQ(Interp_Var("VUE"), 3);
    EXPECT_EQ(Interp_Var("LASTVUE"), 1);
    EXPECT_STREQ(KelNav_GetVueName().c_str(), "v3.tga");
    EXPECT_THROW(KelWam_SetCurrentVue(nullptr), GameQuit);
    EXPECT_NE(EndingError().find(" : vue courante introuvable) >>>"), std::string::npos) << EndingError();
    EXPECT_EQ(current_vue->id, 3);
}

TEST_F(NavTest, AClickActsByWhatLiesUnderTheCentre) {
    const struct {
        const char* name;
        std::int32_t kind;
        std::int32_t id; // -1: the zone of that kind
        std::int32_t spwClic;
        Leave leave;
        Strings calls;
        std::int32_t cliczone;
        bool moves; // a re-alignment or a change starts
    } cases[] = {
        {"view animation hit", 1, 2, 3, Nothing, {}, 2, false},
        {"action zone",
         5,
         105,
         -1,
         Nothing,
         {"CtrlScenarOUT(DEPARTVUE=0)", "Puzzle_ClicZone(105)"},
         105,
         false},
        {"unreported zone",
         88888,
         88888,
         -1,
         Nothing,
         {"CtrlScenarOUT(DEPARTVUE=0)", "Puzzle_ClicZone(88888)"},
         0,
         false},
        {"scenario zone", 3, -1, -1, Nothing, {"CtrlScenarOUT(DEPARTVUE=0)", "Puzzle_ClicZone(1)"}, 1, false},
        {"view zone", 1, 2, -1, Nothing, {"CtrlScenarOUT(DEPARTVUE=2)"}, 0, true},
        {"view zone, ABORTDEPART", 1, 2, -1, Abort, {"CtrlScenarOUT(DEPARTVUE=2)"}, 0, false},
        {"view zone, click taken", 1, 2, -1, TakeClick, {"CtrlScenarOUT(DEPARTVUE=2)"}, 0, false},
        {"link zone without a link here", 2, 5, -1, Nothing, {"CtrlScenarOUT(DEPARTVUE=5)"}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnterWorld({});
        KelNav_CentreZone = ZoneOfKind(c.kind, c.id);
        ASSERT_NE(KelNav_CentreZone, nullptr);
        if (std::string(c.name).find("without a link") != std::string::npos)
            KelWam_SetCurrentVue(wam_cherche_vue_id(KelNav_Place, 3));
        debug.Clear();
        Puzzle_ZoneCliquee = wam_zclic{};
        Interp_Var("SEEN") = 0;
        Interp_Var("LEAVE") = c.leave;
        KelWarp_SpwClic = c.spwClic;
        KelMouse_LeftClick = 1;
        KelNav_GereClic();
        EXPECT_EQ(ClickCalls(), c.calls);
        EXPECT_EQ(Interp_Var("CLICZONE"), c.cliczone);
        EXPECT_EQ(Interp_Var("DEPARTVUE"), 0);
        EXPECT_EQ(KelNav_Recalage != 0 || KelNav_ChangeNow != 0, c.moves);
        Interp_Var("ABORTDEPART") = 0;
        Interp_Var("CLICZONE") = 0;
        KelNav_Recalage = 0;
        KelNav_ChangeNow = 0;
        KelWarp_SpwClic = -1;
    }
}

TEST_F(NavTest, NoClickHandlingWithoutAClickAZoneOrWhileAnOverlayIsOpen) {
    EnterWorld({});
    for (int blocker = 0; blocker < 4; ++blocker) {
        KelMouse_LeftClick = blocker != 0;
        KelNav_CentreZone = blocker != 1 ? ZoneOfKind(5, 105) : nullptr;
        if (blocker == 2) KelInterfaceJeu_OpenChooseSujet();
        if (blocker == 3) KelInterfaceJeu_OpenInventaire();
        debug.Clear();
        Interp_Var("SEEN") = 0;
        KelNav_GereClic();
        EXPECT_TRUE(ClickCalls().empty()) << blocker;
        EXPECT_EQ(Interp_Var("CLICZONE"), 0);
        if (blocker == 2) KelInterfaceJeu_CloseChooseSujet();
        if (blocker == 3) KelInterfaceJeu_CloseInventaire();
    }
}

TEST_F(NavTest, ALeavePassThatLoadsAnotherWorldEndsTheClick) {
    EnterWorld({});
    KelNav_CentreZone = ZoneOfKind(5, 105);
    KelMouse_LeftClick = 1;
    Interp_Var("LEAVE") = LoadWorld;
    KelNav_GereClic(); // the zone's record went with the old world: nothing may read it
    EXPECT_EQ(KelWam_GetWamName(), CString("b.wam"));
    EXPECT_EQ(Interp_Var("CLICZONE"), 0);
    EXPECT_EQ(Puzzle_ZoneCliquee.id, 0);
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().back(), "KelBruitages_InitWam(Coordb.txt)");
}

TEST_F(NavTest, MovesThroughViewZonesTurnTowardsTheirDepartureAngles) {
    const float nr = tools::WamNotGiven;
    const struct {
        const char* name;
        std::vector<WamDestinationSpec> destinations;
        float departH, departP; // where the camera turns; 0, 0 is the zone's centre
        float targetH, targetP; // KelWarp_TargetAngles afterwards
        bool changeNow;
    } cases[] = {
        {"forced angles", {{"m", 2, 0, 1, 0.3f, 0.1f, 0.5f, 0.2f}}, 0.3f, 0.1f, 0.5f, 0.2f, false},
        {"departure not given: the zone's centre",
         {{"m", 2, 0, 0, nr, nr, 0.5f, 0.2f}},
         0,
         0,
         0.5f,
         0.2f,
         false},
        {"arrival not given: as it left",
         {{"m", 2, 0, 0, 0.3f, 0.1f, nr, nr}},
         0.3f,
         0.1f,
         0.3f,
         0.1f,
         false},
        {"the last of two destinations",
         {{"m", 2, 0, 1, 0.3f, 0.1f, 0.5f, 0.2f}, {"n", 2, 0, 1, -0.3f, 0, 1, 0}},
         -0.3f,
         0,
         1,
         0,
         false},
        {"other targets do not count", {{"m", 3, 0, 1, 0.3f, 0.1f, 0.5f, 0.2f}}, 0, 0, 0, 0, false},
        {"no destination", {}, 0, 0, 0, 0, false},
        {"forced 999 angles: the zone's centre", {{"m", 2, 0, 1, nr, nr, nr, nr}}, 0, 0, 0, 0, false},
        {"no turn needed", {{"m", 2, 0, 1, Ahead, 0, 0.5f, 0.2f}}, Ahead, 0, 0.5f, 0.2f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnterWorld(c.destinations);
        KelWarp_ResetCamera();
        KelWarp_SetTargetAngles(7, 7);
        KelNav_ChangeNow = 0;
        KelNav_GoVue(ZoneOfKind(1, 2));
        EXPECT_EQ(KelNav_NextVue, wam_cherche_vue_id(KelNav_Place, 2));
        EXPECT_EQ(KelNav_ChangeNow != 0, c.changeNow);
        EXPECT_EQ(KelNav_Recalage == 0, c.changeNow);
        EXPECT_NEAR(KelWarp_TargetAngles[0], c.targetH, 1e-5f);
        EXPECT_NEAR(KelWarp_TargetAngles[1], c.targetP, 1e-5f);
        const auto [h, p] = FinishTurn();
        EXPECT_NEAR(h, c.departH, 1e-3f);
        EXPECT_NEAR(p, c.departP, 1e-3f);
        KelNav_NextVue = nullptr;
    }
}

TEST_F(NavTest, AZoneLookedAtWithoutADestinationChangesTheViewAtOnce) {
    EnterWorld({});
    wam_zclic* zone = ZoneOfKind(1, 2);
    float h = 0, p = 0;
    z3d_zone_angles(zone, h, p);
    KelNav_Recalage = KelWarp_InitRecalage(h, p);
    FinishTurn();
    KelNav_ChangeNow = 0;
    KelNav_GoVue(zone);
    EXPECT_EQ(KelNav_NextVue, wam_cherche_vue_id(KelNav_Place, 2));
    EXPECT_EQ(KelNav_Recalage, 0);
    EXPECT_NE(KelNav_ChangeNow, 0) << "nothing to turn: the view changes without waiting for a turn";
    KelNav_NextVue = nullptr;
}

TEST_F(NavTest, NextVueFromTheScriptAndZonesOfMissingViews) {
    EnterWorld({{"m", 2, 0, 1, 0.3f, 0.1f, 0.5f, 0.2f}});
    Interp_Var("NEXTVUE") = 3;
    KelNav_NextVue = wam_cherche_vue_id(KelNav_Place, 3);
    KelNav_GoVue(ZoneOfKind(1, 2));
    EXPECT_EQ(Interp_Var("NEXTVUE"), 0);
    EXPECT_EQ(KelNav_NextVue->id, 3);
    EXPECT_NEAR(KelWarp_TargetAngles[0], 0.5f, 1e-6f);

    // A zone to a view that does not exist: the camera turns to the zone, nothing else.
    KelNav_Recalage = 0;
    KelWarp_SetTargetAngles(7, 7);
    KelNav_GoVue(ZoneOfKind(1, 9));
    EXPECT_EQ(KelNav_NextVue, nullptr);
    EXPECT_NE(KelNav_Recalage, 0);
    EXPECT_EQ(KelWarp_TargetAngles[0], 7.0f);
    EXPECT_NEAR(FinishTurn().second, -1.0f, 1e-3f);
}

TEST_F(NavTest, LinksChangeTheWorldFileNowOrAtTheEndOfTheTurn) {
    const float nr = tools::WamNotGiven;
    // Without a destination to the target the other file is loaded at once.
    EnterWorld({});
    KelBruitages_InitWarp();
    ASSERT_EQ(KelBruitages_GetActifNames(), std::vector<CString>{"vent"});
    platform::InternalPointer() = {0, 0};
    KelNav_GoLien(ZoneOfKind(2, 5));
    EXPECT_EQ(KelWam_GetWamName(), CString("b.wam"));
    ASSERT_NE(current_vue, nullptr);
    EXPECT_EQ(current_vue->id, 5);
    EXPECT_EQ(Interp_Var("LASTVUE"), 0); // the load forgot the view left
    EXPECT_EQ(KelWam_PendingWam, nullptr);
    EXPECT_TRUE(KelBruitages_GetActifNames().empty()) << "view 5 has no ambient sound";
    EXPECT_EQ(Calls(), (Strings{"KelBruitages_InitWam(Coordb.txt)", "KelWarp_EnterVue(v5.hnm)"}));
    EXPECT_TRUE(CursorCentred());

    // With one, the load waits for the change; the transition banks of the two views open.
    EnterWorld({{"m", 2, 0, 0, nr, nr, nr, nr}, {"link", 5, 0, 1, 0.3f, 0.1f, 0.5f, 0.2f}});
    KelWam_DepartVueId = 0;
    KelNav_GoLien(ZoneOfKind(2, 5));
    EXPECT_EQ(KelWam_GetWamName(), CString("a.wam"));
    ASSERT_EQ(KelWam_PendingWam, KelWam_PendingWamName);
    EXPECT_STREQ(KelWam_PendingWam, "b.wam");
    EXPECT_EQ(KelWam_PendingVueId, 5);
    EXPECT_EQ(KelWam_DepartVueId, 1);
    EXPECT_TRUE(Calls().empty()); // view 5 is not in this place: no banks
    EXPECT_NEAR(KelWarp_TargetAngles[0], 0.5f, 1e-6f);
    EXPECT_NEAR(FinishTurn().first, 0.3f, 1e-3f);

    // Without departure angles it turns to the zone under the centre, or changes at once.
    EnterWorld({{"to2", 2, 0, 0, nr, nr, nr, nr}});
    KelNav_CentreZone = ZoneOfKind(2, 5);
    KelWam_ChangeVue("c.wam", 2);
    EXPECT_EQ(Calls(), (Strings{"KelSpr_InitSpf(001002.spr)"})) << "the hero's frames from view 1 to 2";
    EXPECT_NE(KelNav_Recalage, 0);
    EXPECT_NEAR(std::fabs(FinishTurn().first), Pi, 1e-3f);
    EXPECT_NEAR(std::fabs(KelWarp_TargetAngles[0]), Pi, 1e-5f);
    KelNav_CentreZone = nullptr;
    KelNav_ChangeNow = 0;
    KelWam_ChangeVue("c.wam", 2);
    EXPECT_EQ(KelNav_Recalage, 0);
    EXPECT_EQ(KelNav_ChangeNow, 1);
    EXPECT_EQ(KelWarp_TargetAngles[0], tools::WamNotGiven);
}

} // namespace
