// The demo's world files load cleanly, every zone holds its own centre, and every link and view
// zone leads to a view that exists.
#include "game/warp/z3d.h"
#include "tests/game/warp/world/wam_test_util.h"
#include "tools/demo/demo_world.h"
#include "tools/demo/hand_puzzle_demo.h"
#include "tools/demo/paleo_world.h"
#include "tools/demo/puzzle_world.h"
#include "tools/demo/told_worlds.h"
#include "tools/demo/tower_garden_worlds.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

// Each world is written by the tools, loaded, and its view ids are kept under its file name for
// the checks on panoramas, zones and links.
TEST_F(WamFixture, TheDemoWorldFilesLoadAndTheirWaysLeadSomewhere) {
    std::map<std::string, std::set<int>> views;
    const std::vector<std::pair<std::string, tools::WamWriter>> worlds = {
        {"demo.wam", tools::DemoWam()},
        {"demo2.wam", tools::DemoWam2()},
        {"LDMorts.wam", tools::WritePuzzleWam(tools::LdmMortsWorld())},
        {"paleo.wam", tools::WritePuzzleWam(tools::PaleoWorld())},
        {"pmagi.wam", tools::WritePuzzleWam(tools::PmagiWorld())},
        {"mmarchd.wam", tools::WritePuzzleWam(tools::MmarchdWorld())},
        {"interdim.wam", tools::WritePuzzleWam(tools::InterdimWorld())},
        {"rhea.wam", tools::WritePuzzleWam(tools::RheaWorld())},
        {"CFuner.wam", tools::WritePuzzleWam(tools::CFunerWorld())}};
    for (const auto& [name, world] : worlds) {
        ASSERT_EQ(Load(world), 1) << name;
        // The streamed message is evaluated only when the expectation fails, so front() is taken
        // only on a non-empty error list.
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        for (const wam_vue* vue = wam_game.lieux->vues; vue != nullptr; vue = vue->next)
            views[name].insert(vue->id);
    }
    // The puzzle worlds that the chest world leads on to (tested on their own).
    for (const tools::PuzzleWorld& world : tools::TowerGardenWorlds()) {
        ASSERT_EQ(Load(tools::WritePuzzleWam(world)), 1) << world.wam;
        for (const wam_vue* vue = wam_game.lieux->vues; vue != nullptr; vue = vue->next)
            views[world.wam].insert(vue->id);
    }
    std::set<std::string> panoramas;
    for (const tools::DemoPanorama& panorama : tools::DemoPanoramas()) {
        EXPECT_TRUE(views[panorama.wam].count(panorama.vue)) << panorama.name;
        // The last three characters of each panorama name are its file type. Together the demo
        // must use exactly hnm, jp6 and tga.
        panoramas.insert(panorama.name.substr(panorama.name.size() - 3));
    }
    EXPECT_EQ(panoramas, (std::set<std::string>{"hnm", "jp6", "tga"}));

    // Each world is loaded again before its zones are walked, because a load replaces wam_game.
    for (const auto& [name, world] : worlds) {
        ASSERT_EQ(Load(world), 1);
        std::set<int> kinds;
        for (const wam_vue* vue = wam_game.lieux->vues; vue != nullptr; vue = vue->next)
            for (const wam_zclic* zone = vue->zclics; zone != nullptr; zone = zone->next) {
                kinds.insert(zone->type_zone);
                float h = 0, p = 0;
                z3d_zone_angles(zone, h, p);
                // The direction is the unit vector for the zone's heading and pitch. Heading pi/2
                // with pitch 0 gives (0, 0, 1). Every zone must contain the point at its own
                // angles.
                EXPECT_TRUE(z3d_point_in_zone(std::cos(p) * std::cos(h), std::sin(p),
                                              std::cos(p) * std::sin(h), zone))
                    << name << " view " << vue->id << " zone " << zone->id;
                // For kind 1, a view zone, the id is the view it leads to, which must exist in the
                // same world file.
                if (zone->type_zone == 1) {
                    EXPECT_TRUE(views[name].count(zone->id)) << name << " " << zone->id;
                }
            }
        EXPECT_TRUE(kinds.count(1) && kinds.count(2) && kinds.count(3));
        // A link's target is looked up by its file name. The map's operator[] yields an empty set
        // for an unknown file, so that check fails.
        for (const wam_lien* lien = wam_game.lieux->liens; lien != nullptr; lien = lien->next)
            EXPECT_TRUE(views[lien->nom_wam].count(lien->zone)) << lien->nom_wam;
    }
}

// The chest view: the chest's zone lies where the lid is drawn, and the object inside is the
// view's third animation.
TEST_F(WamFixture, TheChestViewHoldsItsZoneOverTheLidAndTheObjectInsideThird) {
    const tools::PuzzleWorld world = tools::LdmMortsWorld();
    ASSERT_EQ(Load(tools::WritePuzzleWam(world)), 1);
    const wam_vue* chest = wam_game.lieux->vues;
    while (chest != nullptr && chest->id != 30)
        chest = chest->next;
    ASSERT_NE(chest, nullptr);
    const auto chestView = std::find_if(world.views.begin(), world.views.end(),
                                        [](const tools::PuzzleView& p_View) { return p_View.id == 30; });
    ASSERT_NE(chestView, world.views.end());
    // The lid is the chest view's first animation. Its spot is where it is drawn, and that spot
    // must fall inside the chest's zone.
    const tools::PuzzleAnimation& lid = chestView->animations.front();
    const wam_zclic* zone = chest->zclics;
    while (zone != nullptr && std::string(zone->nom) != "LDM_COFFRE_ANKH")
        zone = zone->next;
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->type_zone, 3);
    const float h = lid.spot.heading, p = lid.spot.pitch;
    EXPECT_TRUE(z3d_point_in_zone(std::cos(p) * std::cos(h), std::sin(p), std::cos(p) * std::sin(h), zone));

    std::vector<std::string> inView30;
    // Animations are collected from every character in list order, so the expected list also fixes
    // their order in view 30.
    for (const wam_perso* owner = wam_game.persos; owner != nullptr; owner = owner->next)
        for (const wam_animation* a = owner->animations; a != nullptr; a = a->next)
            if (a->num_vue_c == 30) inView30.push_back(owner->nom_defname);
    EXPECT_EQ(inView30, (std::vector<std::string>{"ANK_COUVERCLE", "LAMPE", "ANK_SCEPTRE"}));
    EXPECT_EQ(tools::PuzzleAnimationFile(lid), "AKa1030030.SPW");
}

TEST(PuzzleSpot, FallsOnTheFaceItLooksAt) {
    struct Case {
        tools::PuzzleSpot spot;
        tools::PuzzleTexel texel;
    };
    const Case cases[] = {
        {{1.5707964f, 0.0f}, {0, 256, 256}}, // ahead: the front face's centre
        {{-1.5707964f, 0.0f}, {1, 256, 256}},
        {{3.1415927f, 0.0f}, {4, 256, 256}},
        {{0.0f, 0.0f}, {5, 256, 256}},
        {{1.5707964f, 0.4636476f}, {0, 256, 384}}, // tan = 0.5: a quarter face along v
    };
    for (const Case& c : cases) {
        // With faces of 512, a face's centre is texel 256. A tangent of 0.5 moves the row by half
        // of 256, giving 384; each texel may be off by one.
        const tools::PuzzleTexel t = tools::PuzzleSpotTexel(c.spot, 512);
        EXPECT_EQ(t.face, c.texel.face) << c.spot.heading << " " << c.spot.pitch;
        EXPECT_NEAR(t.column, c.texel.column, 1);
        EXPECT_NEAR(t.row, c.texel.row, 1);
    }
}

} // namespace
