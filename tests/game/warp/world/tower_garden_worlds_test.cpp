// The demo's worlds of the tops, the garden, the drawers, the corridor and the tower: they load,
// their zones hold their centres, their ways lead to views that exist, and each puzzle finds its
// objects, zones and animations where it looks for them.
#include "game/warp/z3d.h"
#include "tests/game/warp/world/wam_test_util.h"
#include "tools/demo/puzzle_world.h"
#include "tools/demo/tower_garden_worlds.h"

#include <cmath>
#include <future>
#include <map>
#include <set>

namespace {

// One row per animation of a character: the character's defname and type, then the animation's
// number and the view it plays in (num_vue_c), as copied by LoadAll.
struct Owner {
    std::string name;
    std::int32_t kind, number, vue;
};

// Fixture that loads every tower-garden world once and files, under each world's file name, the
// ids of its views and one Owner row per animation; the tests then ask only these two maps.
class TowerGardenWorlds : public WamFixture {
protected:
    // Every world's views, and every owner's animations.
    void LoadAll() {
        // Each world is written to a file and loaded in turn. A failed load returns from LoadAll
        // through the ASSERT, so the maps then hold only the worlds before it.
        for (const tools::PuzzleWorld& world : tools::TowerGardenWorlds()) {
            ASSERT_EQ(Load(tools::WritePuzzleWam(world)), 1) << world.wam;
            EXPECT_TRUE(Errors().empty()) << world.wam;
            // Only the first place of each world (wam_game.lieux) is walked, so views of any later
            // place are not recorded.
            for (const wam_vue* vue = wam_game.lieux->vues; vue != nullptr; vue = vue->next)
                views[world.wam].insert(vue->id);
            for (const wam_perso* owner = wam_game.persos; owner != nullptr; owner = owner->next)
                for (const wam_animation* a = owner->animations; a != nullptr; a = a->next)
                    owners[world.wam].push_back(
                        {owner->nom_defname, owner->type_perso, a->num_anim, a->num_vue_c});
        }
        // Assigned after the loop, so this entry holds exactly these four views whatever was
        // collected; links into that file are checked against them.
        views["LDMorts.wam"] = {27, 28, 29, 30};
    }

    // Linear search of the rows of one world; a negative p_Number accepts any animation number.
    // Asking an unknown world inserts an empty row list through operator[] and gives false.
    bool Has(const std::string& p_Wam, const std::string& p_Name, std::int32_t p_Vue,
             std::int32_t p_Number = -1) {
        for (const Owner& o : owners[p_Wam])
            if (o.name == p_Name && o.vue == p_Vue && (p_Number < 0 || o.number == p_Number)) return true;
        return false;
    }

    // Keyed by world file name; operator[] on an unknown name inserts an empty set, so count()
    // then reads 0 rather than failing.
    std::map<std::string, std::set<int>> views;
    std::map<std::string, std::vector<Owner>> owners;
};

TEST_F(TowerGardenWorlds, LoadWithZonesOnTheirCentresAndWaysThatLeadSomewhere) {
    LoadAll();
    for (const tools::PuzzleWorld& world : tools::TowerGardenWorlds()) {
        // Reloaded because wam_game holds only the last world that LoadAll read.
        ASSERT_EQ(Load(tools::WritePuzzleWam(world)), 1);
        for (const wam_vue* vue = wam_game.lieux->vues; vue != nullptr; vue = vue->next)
            for (const wam_zclic* zone = vue->zclics; zone != nullptr; zone = zone->next) {
                float h = 0, p = 0;
                // The zone's heading h and pitch p become the unit vector (cos p cos h, sin p, cos
                // p sin h); for h = p = 0 that is (1, 0, 0). The zone must contain the point it
                // names as its own centre.
                z3d_zone_angles(zone, h, p);
                EXPECT_TRUE(z3d_point_in_zone(std::cos(p) * std::cos(h), std::sin(p),
                                              std::cos(p) * std::sin(h), zone))
                    << world.wam << " view " << vue->id << " zone " << zone->nom;
                // Zones of type 1 carry a view number in id, which must be one of the same world's
                // views.
                if (zone->type_zone == 1) {
                    EXPECT_TRUE(views[world.wam].count(zone->id)) << world.wam;
                }
            }
        // Each link names a world file and, in its zone field, a view of that file; that view must
        // be known, so a link into an unloaded file fails unless its views were set by hand.
        for (const wam_lien* lien = wam_game.lieux->liens; lien != nullptr; lien = lien->next)
            EXPECT_TRUE(views[lien->nom_wam].count(lien->zone)) << world.wam << " to " << lien->nom_wam;
    }
    // The chest world leads into the first of them.
    ASSERT_EQ(Load(tools::WritePuzzleWam(tools::LdmMortsWorld())), 1);
    // Accumulated with ||, so one link to the first tower-garden view is enough.
    bool linked = false;
    for (const wam_lien* lien = wam_game.lieux->liens; lien != nullptr; lien = lien->next)
        linked = linked ||
                 (std::string(lien->nom_wam) == "hoggar.wam" && lien->zone == tools::TowerGardenFirstVue);
    EXPECT_TRUE(linked);
}

TEST_F(TowerGardenWorlds, EachPuzzleFindsItsOwnersWhereItLooksForThem) {
    LoadAll();
    for (int k = 1; k <= 5; ++k) {
        EXPECT_TRUE(Has("hoggar.wam", "HOG_ANIM_TOUPIE0" + std::to_string(k), 1));
        EXPECT_TRUE(Has("hoggar.wam", "HOG_ETOILE0" + std::to_string(k), 1));
    }
    for (int number : {1, 2})
        EXPECT_TRUE(Has("jardin.wam", "BAG_REGIMEBANANE", 19, number));
    for (int vue : {20, 100})
        for (int number = 1; number <= 4; ++number)
            EXPECT_TRUE(Has("jardin.wam", "BAG_SINGE", vue, number)) << vue << " " << number;
    EXPECT_TRUE(Has("jardin.wam", "BAG_MAP_TOUR", 20));
    for (int vue : {11, 12})
        for (int r = 1; r <= 5; ++r)
            for (int c = 1; c <= 4; ++c)
                EXPECT_TRUE(Has("pmagi.wam", "PMA_TT" + std::to_string(r) + std::to_string(c), vue));
    for (int vue : {111, 112}) {
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 4; ++c)
                EXPECT_TRUE(Has("pmagi.wam", "PMA_TR" + std::to_string(r) + std::to_string(c), vue));
        for (const char* objet : {"PMA_PLACARD01", "PMA_TIRETTE", "PMA_LAMPE", "PMA_CHIFFON"})
            EXPECT_TRUE(Has("pmagi.wam", objet, vue));
    }
    for (int vue : {15, 17, 18, 20})
        for (const char side : {'G', 'D'})
            EXPECT_TRUE(Has("couloir.wam", "COU_PORTE" + std::to_string(vue) + side, vue));
    // The pawn owners: characters with two animations in no view.
    for (const char* pawn : {"TAS_DEMONPLUS1", "TAS_DEMONPLUS2", "TAS_DEMONMOINS1", "TAS_DEMONMOINS2"})
        for (int number : {1, 2})
            EXPECT_TRUE(Has("tourmagi.wam", pawn, 0, number)) << pawn;
    // Every square's view holds its plate.
    for (int vue = tools::TowerFirstSquare; vue <= tools::TowerLastSquare; ++vue)
        EXPECT_TRUE(Has("tourmagi.wam", tools::TowerSquareOwner, vue, 1)) << vue;

    // Eight entries, one per door, as in the four views with two sides each checked above; the
    // first door's zone is numbered 30 and the next 31.
    const auto zones = tools::CorridorDoorZones();
    ASSERT_EQ(zones.size(), 8u);
    EXPECT_EQ(zones.front(), (std::pair<std::string, std::int32_t>{"COU_ZONE_PORTE15G", 30}));
    EXPECT_EQ(zones[1].second, 31);
}

// No fixture: the files are produced in memory and only their paths and sizes are checked.
TEST(TowerGardenFiles, ThePawnFilesAndTheOverlayBanksAreWhereTheGameLooks) {
    // The three sets of files are written side by side, each by its own writer.
    auto pawnFiles = std::async(std::launch::async, [] { return tools::TowerPawnFiles("hoggar"); });
    auto squareFiles = std::async(std::launch::async, [] { return tools::TowerSquareFiles("hoggar"); });
    auto overlayBanks = std::async(std::launch::async, [] { return tools::TowerOverlayBanks(); });
    std::set<std::string> pawns;
    for (const auto& [path, bytes] : pawnFiles.get()) {
        pawns.insert(path);
        EXPECT_FALSE(bytes.empty());
    }
    // Sixteen pawn files, found under both the SPW512 and the SPW1024 directories.
    EXPECT_EQ(pawns.size(), 16u);
    EXPECT_TRUE(pawns.count("spw/SPW512/hoggar/pda1000000.spw"));
    EXPECT_TRUE(pawns.count("spw/SPW1024/hoggar/pdd2000000.spw"));
    // The plates' files are those the squares' records name, for both face sizes.
    std::set<std::string> plates;
    for (const auto& [path, bytes] : squareFiles.get()) {
        plates.insert(path);
        EXPECT_FALSE(bytes.empty());
    }
    // Two files per square, one for each face size; squares from first to last inclusive, hence
    // the + 1.
    EXPECT_EQ(plates.size(), 2u * (tools::TowerLastSquare - tools::TowerFirstSquare + 1));
    for (const tools::PuzzleView& view : tools::TourmagiWorld().views)
        for (const tools::PuzzleAnimation& a : view.animations) {
            // Only the square owner's animations name a plate file; the others are passed over.
            if (a.defName != tools::TowerSquareOwner) continue;
            for (const char* directory : {"SPW512", "SPW1024"}) {
                EXPECT_TRUE(plates.count(std::string("spw/") + directory + "/hoggar/" +
                                         tools::PuzzleAnimationFile(a)))
                    << view.id;
            }
        }
    std::set<std::string> banks;
    for (const auto& [path, bytes] : overlayBanks.get())
        banks.insert(path);
    // Compared as whole sets, so a missing or an extra bank both fail.
    EXPECT_EQ(banks, (std::set<std::string>{"spr/GBoy.spr", "spr/Boitier.spr", "spr/PionsTour.spr",
                                            "spr/CarteTour640.spr", "spr/CarteTour800.spr",
                                            "spr/CarteTour1024.spr"}));
}

} // namespace
