// The navigation: world-file loads, the current view, clicks turned into scenario variables and
// moves, destinations and links, with recording fakes of the kernel and the peers.
#include "game/kernel/input.h"
#include "game/kernel/variables.h"
#include "tests/game/warp/world/wam_test_util.h"
#include "tools/demo/demo_world.h"
#include "game/warp/warp.h"

#include <cmath>

using tools::WamDestinationSpec;
using tools::WamWriter;
using warp_fakes::GameEnded;
using warp_fakes::rec;
using warp_fakes::Var;
using Strings = std::vector<std::string>;

namespace {

constexpr float Pi = 3.1415927f;
constexpr float Ahead = Pi / 2.0f; // where the camera looks at start

class NavTest : public WamFixture {
protected:
    void SetUp() override {
        WamFixture::SetUp();
        KelNav_MainInit();
        KelWarp_ResetCamera();
        KelWarp_Camera.SetFov(76.0f * Pi / 180.0f, 640, 480, 4, 3);
        KelWarp_Camera.SetCenter(320.0f, 240.0f);
        warp_fakes::SetNames(0, {"AUCUN", "HERO", "GARDIEN"});
        warp_fakes::SetNames(1, {"RIEN", "CLE", "LAMPE"});
        warp_fakes::SetNames(4, {"AUCUNE", "PORTE", "ESCALIER"});
    }
    void TearDown() override {
        KelNav_MainClose();
        WamFixture::TearDown();
    }

    // a.wam: view 1 (zones: to view 2 on the right, a link to view 5 of b.wam on the left, an
    // action zone, an unreported zone and the scenario zone PORTE; the given destinations),
    // views 2 and 3; b.wam: view 5. Loads a.wam and enters view 1.
    void EnterWorld(const std::vector<WamDestinationSpec>& p_Destinations) {
        WamWriter a;
        a.Lieu("a", 1).Vue("v1.hnm", 1);
        for (const WamDestinationSpec& destination : p_Destinations)
            a.Destination(destination);
        a.Zone(1, 2, "", tools::DemoSquareZone(0.0f, 0.0f, 0.3f))
            .Zone(2, 5, "", tools::DemoSquareZone(Pi, 0.0f, 0.3f))
            .Zone(5, 105, "", tools::DemoSquareZone(Ahead, 0.0f, 0.3f))
            .Zone(88888, 88888, "", tools::DemoSquareZone(-Ahead, 0.0f, 0.3f))
            .Zone(3, 0, "PORTE", tools::DemoSquareZone(Ahead, 1.0f, 0.3f))
            .Zone(1, 9, "", tools::DemoSquareZone(Ahead, -1.0f, 0.3f)) // a view that does not exist
            .Vue("v2.jp6", 2)
            .Vue("v3.tga", 3)
            .Lien(1, 5, "b.wam")
            .Lien(2, 5, "c.wam");
        Write("a.wam", a);
        WamWriter b;
        Write("b.wam", b.Lieu("b", 1).Vue("v5.hnm", 5).Zone(2, 1, "", {{1, 0, 0}}));
        KelWam_Load("a.wam");
        KelWam_SetCurrentVue(wam_cherche_vue_id(KelNav_Place, 1));
        KelNav_ZoneList = current_vue->zclics;
        rec.calls.clear();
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
    current_vue = reinterpret_cast<wam_vue*>(&rec); // anything but null
    KelNav_CentreZone = reinterpret_cast<wam_zclic*>(&rec);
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
    EXPECT_EQ(rec.calls, (Strings{"KelBruitages_ClearVue", "KelBruitages_InitWam(Coordhoggar.txt)",
                                  "Puzzle_ReloadSprBank"}));

    try {
        KelWam_Load("missing.wam");
        ADD_FAILURE() << "a missing world file ends the game";
    } catch (const GameEnded& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Quit: KelWam_Load(): Can't load WAM : " + rec.dataRoot + "wam\\missing.wam");
    }
    EXPECT_EQ(KelWam_GetWamName(), CString("missing.wam"));
    EXPECT_EQ(KelNav_Place->vues->zclics->id, 2); // the world before stays
}

TEST_F(NavTest, TheCurrentViewKeepsVueAndLastVue) {
    EnterWorld({});
    EXPECT_EQ(Var("VUE"), 1);
    EXPECT_EQ(Var("LASTVUE"), 0);
    KelWam_SetCurrentVue(wam_cherche_vue_id(KelNav_Place, 3));
    EXPECT_EQ(Var("VUE"), 3);
    EXPECT_EQ(Var("LASTVUE"), 1);
    EXPECT_STREQ(KelNav_GetVueName().c_str(), "v3.tga");
    EXPECT_THROW(KelWam_SetCurrentVue(nullptr), GameEnded);
    EXPECT_EQ(rec.errors.back(), "KelWam_SetCurrentVue(NULL)");
    EXPECT_EQ(current_vue->id, 3);
}

TEST_F(NavTest, AClickActsByWhatLiesUnderTheCentre) {
    const struct {
        const char* name;
        std::int32_t kind;
        std::int32_t id; // -1: the zone of that kind
        std::int32_t spwClic;
        const char* leavePassSets; // "" nothing, "ABORT" ABORTDEPART, "CLIC" clears the click
        Strings calls;
        std::int32_t cliczone;
        bool moves; // a re-alignment or a change starts
    } cases[] = {
        {"view animation hit", 1, 2, 3, "", {}, 2, false},
        {"action zone", 5, 105, -1, "", {"CtrlScenarOUT(DEPARTVUE=0)", "Puzzle_ClicZone(105)"}, 105, false},
        {"unreported zone",
         88888,
         88888,
         -1,
         "",
         {"CtrlScenarOUT(DEPARTVUE=0)", "Puzzle_ClicZone(88888)"},
         0,
         false},
        {"scenario zone", 3, -1, -1, "", {"CtrlScenarOUT(DEPARTVUE=0)", "Puzzle_ClicZone(1)"}, 1, false},
        {"view zone", 1, 2, -1, "", {"CtrlScenarOUT(DEPARTVUE=2)"}, 0, true},
        {"view zone, ABORTDEPART", 1, 2, -1, "ABORT", {"CtrlScenarOUT(DEPARTVUE=2)"}, 0, false},
        {"view zone, click taken", 1, 2, -1, "CLIC", {"CtrlScenarOUT(DEPARTVUE=2)"}, 0, false},
        {"link zone without a link here", 2, 5, -1, "", {"CtrlScenarOUT(DEPARTVUE=5)"}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnterWorld({});
        KelNav_CentreZone = ZoneOfKind(c.kind, c.id);
        ASSERT_NE(KelNav_CentreZone, nullptr);
        if (std::string(c.name).find("without a link") != std::string::npos)
            KelWam_SetCurrentVue(wam_cherche_vue_id(KelNav_Place, 3));
        rec.calls.clear();
        KelWarp_SpwClic = c.spwClic;
        KelMouse_LeftClick = 1;
        const std::string sets = c.leavePassSets;
        rec.leavePass = [sets] {
            if (sets == "ABORT") Var("ABORTDEPART") = 1;
            if (sets == "CLIC") KelMouse_LeftClick = 0;
        };
        KelNav_GereClic();
        EXPECT_EQ(rec.calls, c.calls);
        EXPECT_EQ(Var("CLICZONE"), c.cliczone);
        EXPECT_EQ(Var("DEPARTVUE"), 0);
        EXPECT_EQ(KelNav_Recalage != 0 || KelNav_ChangeNow != 0, c.moves);
        Var("ABORTDEPART") = 0;
        Var("CLICZONE") = 0;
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
        rec.chooseSujetOpen = blocker == 2;
        rec.inventaireOpen = blocker == 3;
        KelNav_GereClic();
        EXPECT_TRUE(rec.calls.empty()) << blocker;
        EXPECT_EQ(Var("CLICZONE"), 0);
    }
}

TEST_F(NavTest, ALeavePassThatLoadsAnotherWorldEndsTheClick) {
    EnterWorld({});
    KelNav_CentreZone = ZoneOfKind(5, 105);
    KelMouse_LeftClick = 1;
    rec.leavePass = [] { KelWam_Load("b.wam"); };
    KelNav_GereClic(); // the zone's record went with the old world: nothing may read it
    EXPECT_EQ(Var("CLICZONE"), 0);
    EXPECT_EQ(rec.calls.back(), "Puzzle_ReloadSprBank");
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
    Var("NEXTVUE") = 3;
    KelNav_NextVue = wam_cherche_vue_id(KelNav_Place, 3);
    KelNav_GoVue(ZoneOfKind(1, 2));
    EXPECT_EQ(Var("NEXTVUE"), 0);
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
    KelNav_GoLien(ZoneOfKind(2, 5));
    EXPECT_EQ(KelWam_GetWamName(), CString("b.wam"));
    ASSERT_NE(current_vue, nullptr);
    EXPECT_EQ(current_vue->id, 5);
    EXPECT_EQ(Var("LASTVUE"), 0); // the load forgot the view left
    EXPECT_EQ(KelWam_PendingWam, nullptr);
    EXPECT_EQ(rec.calls, (Strings{"KelBruitages_ClearVue", "KelBruitages_InitWam(Coordb.txt)",
                                  "Puzzle_ReloadSprBank", "KelWarp_EnterVue(5)", "KelMouse_CenterCursor"}));

    // With one, the load waits for the change; the transition banks of the two views open.
    EnterWorld({{"m", 2, 0, 0, nr, nr, nr, nr}, {"link", 5, 0, 1, 0.3f, 0.1f, 0.5f, 0.2f}});
    KelWam_DepartVueId = 0;
    KelNav_GoLien(ZoneOfKind(2, 5));
    EXPECT_EQ(KelWam_GetWamName(), CString("a.wam"));
    ASSERT_EQ(KelWam_PendingWam, KelWam_PendingWamName);
    EXPECT_STREQ(KelWam_PendingWam, "b.wam");
    EXPECT_EQ(KelWam_PendingVueId, 5);
    EXPECT_EQ(KelWam_DepartVueId, 1);
    EXPECT_TRUE(rec.calls.empty()); // view 5 is not in this place: no banks
    EXPECT_NEAR(KelWarp_TargetAngles[0], 0.5f, 1e-6f);
    EXPECT_NEAR(FinishTurn().first, 0.3f, 1e-3f);

    // Without departure angles it turns to the zone under the centre, or changes at once.
    EnterWorld({{"to2", 2, 0, 0, nr, nr, nr, nr}});
    KelNav_CentreZone = ZoneOfKind(2, 5);
    KelWam_ChangeVue("c.wam", 2);
    EXPECT_EQ(rec.calls, (Strings{"KelSpr_InitSpf(1,2)"}));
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
