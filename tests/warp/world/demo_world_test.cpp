// The demo's world files load cleanly, every zone holds its own centre, and every link and view
// zone leads to a view that exists.
#include "tests/warp/world/wam_test_util.h"
#include "tools/writers/demo_world.h"
#include "warp/z3d.h"

#include <cmath>
#include <map>
#include <set>

namespace {

TEST_F(WamFixture, TheDemoWorldFilesLoadAndTheirWaysLeadSomewhere) {
    // View ids of each world, keyed by file name, so panoramas and links can be checked against
    // the world they name.
    std::map<std::string, std::set<int>> views;
    for (const auto& [name, world] :
         {std::pair{"demo.wam", tools::DemoWam()}, {"demo2.wam", tools::DemoWam2()}}) {
        ASSERT_EQ(Load(world), 1) << name;
        // The streamed message is evaluated only when the check fails, so front() is reached only
        // when an error was recorded.
        EXPECT_TRUE(warp_fakes::rec.errors.empty()) << warp_fakes::rec.errors.front();
        for (const wam_vue* vue = wam_game.lieux->vues; vue != nullptr; vue = vue->next)
            views[name].insert(vue->id);
    }
    std::set<std::string> panoramas;
    for (const tools::DemoPanorama& panorama : tools::DemoPanoramas()) {
        EXPECT_TRUE(views[panorama.wam].count(panorama.vue)) << panorama.name;
        // Keys each panorama by the last three characters of its name, adding " missing" when it
        // was not written. As a set, the expectation asks for at least one written hnm, jp6 and
        // tga and at least one unwritten hnm, and nothing else.
        panoramas.insert(panorama.name.substr(panorama.name.size() - 3) +
                         (panorama.written ? "" : " missing"));
    }
    EXPECT_EQ(panoramas, (std::set<std::string>{"hnm", "jp6", "tga", "hnm missing"}));

    // Each world is loaded again because wam_game holds only the one loaded last.
    for (const auto& [name, world] :
         {std::pair{"demo.wam", tools::DemoWam()}, {"demo2.wam", tools::DemoWam2()}}) {
        ASSERT_EQ(Load(world), 1);
        std::set<int> kinds;
        for (const wam_vue* vue = wam_game.lieux->vues; vue != nullptr; vue = vue->next)
            for (const wam_zclic* zone = vue->zclics; zone != nullptr; zone = zone->next) {
                kinds.insert(zone->type_zone);
                float h = 0, p = 0;
                // The angles h and p give the unit direction (cos p cos h, sin p, cos p sin h),
                // which must fall inside the zone itself.
                z3d_zone_angles(zone, h, p);
                EXPECT_TRUE(z3d_point_in_zone(std::cos(p) * std::cos(h), std::sin(p),
                                              std::cos(p) * std::sin(h), zone))
                    << name << " view " << vue->id << " zone " << zone->id;
                // A zone of type 1 names, by its id, a view of the same world.
                if (zone->type_zone == 1) {
                    EXPECT_TRUE(views[name].count(zone->id)) << name << " " << zone->id;
                }
            }
        EXPECT_TRUE(kinds.count(1) && kinds.count(2) && kinds.count(3));
        // A link names a world file and a view in it; a world other than the two loaded here has
        // no views in the map, so such a link fails.
        for (const wam_lien* lien = wam_game.lieux->liens; lien != nullptr; lien = lien->next)
            EXPECT_TRUE(views[lien->nom_wam].count(lien->zone)) << lien->nom_wam;
    }
}

} // namespace
