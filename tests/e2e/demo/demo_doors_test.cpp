// The corridor's doors, the tower map, the chest of view 30 and what the player tells apart, on
// the tree mkdemo writes and its own chapters.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_tree.h"
#include "tools/demo/tower_garden_worlds.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

using testing_support::Capture;
using testing_support::LogInOrder;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

std::string SmallConfig() {
    return tools::ConfigFileWriter()
        .Set("Resolution", "640 480")
        .Set("PixelFormat", "32bits")
        .Set("FullScreen", "false")
        .Set("Langue", "fra")
        .Set("SousTitre", "fra")
        .Set("LogFile", "true")
        .Text();
}

// The demo's own new game, entering p_Wam at p_Vue in place of the first view.
void NewGameIn(const ScriptedGame& p_Game, const std::string& p_Wam, int p_Vue) {
    p_Game.Write("Datas/Kelmora3.cfg", SmallConfig());
    std::string chapter = p_Game.Read("Datas/scenar/chapi600.con");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"(CHANGEWAM=demo.wam)", "(CHANGEWAM=" + p_Wam + ")"},
                                   {"(VUE=1)", "(VUE=" + std::to_string(p_Vue) + ")"}}) {
        const std::size_t at = chapter.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        chapter.replace(at, from.size(), to);
    }
    p_Game.Write("Datas/scenar/chapi600.con", chapter);
}

bool Near(std::uint32_t p_A, std::uint32_t p_B, int p_Tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((p_A >> shift) & 0xFF) - int((p_B >> shift) & 0xFF)) > p_Tolerance) return false;
    return true;
}

// The corridor from its first view: the shut doors are drawn; each door clicked plays its
// opening, and the six doors in the order the puzzle wants solve it, after which view 20's link
// leads into the tower. Passes of 40 ms: a turn settles within 30 passes, a door opens and sends
// the player back to view 15, facing its left door, within 45. View 15 is entered facing its
// right door; -785 pixels of motion turn a quarter to the left.
TEST(DemoCorridor, TheDoorsAreDrawnOpenInTurnAndLeadToTheTower) {
    ScriptedGame game;
    NewGameIn(game, "couloir.wam", 15);
    const std::string script = tools::DemoStartGameLines(640, 2) +
                               "14 move-by -1570 0\n"
                               "45 shot door\n"
                               "46 click left\n" // 15G
                               "100 move-by 785 0\n131 click left\n" // view 17
                               "137 move-by 785 0\n168 click left\n" // 17D
                               "220 move-by 785 0\n251 click left\n257 click left\n" // view 18
                               "263 move-by -785 0\n294 click left\n" // 18G
                               "345 move-by 785 0\n376 click left\n" // view 17
                               "382 move-by -785 0\n413 click left\n" // 17G
                               "465 move-by 1570 0\n496 click left\n" // 15D
                               "550 move-by 785 0\n581 click left\n587 click left\n593 click left\n" // view 20
                               "599 move-by -785 0\n630 click left\n" // 20G
                               "690 log route: solved\n"
                               // The link into the tower, 0.6 radians right of ahead.
                               "691 move-by 491 0\n722 click left\n"
                               "735 close\n";
    testing_support::RunOptions run;
    run.stepMs = 40;
    run.timeoutSeconds = 300;
    const ScriptedRun result = game.Run(script, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The shut door fills the view's middle, around the cursor.
    const Capture& door = result.shots.at("door");
    for (const auto& [x, y] : {std::pair{270, 240}, {370, 200}, {300, 280}})
        EXPECT_TRUE(Near(door.At(x, y), tools::CorridorDoorColour & 0xFFFFFF, 3))
            << x << "," << y << " " << std::hex << door.At(x, y);
    // Each door's zone, the door opening, the step the puzzle checked; then the tower.
    EXPECT_TRUE(LogInOrder(
        result, {"(CLICZONE=COU_ZONE_PORTE15G)", "clic sur porte COU_PORTE15G", "Etape validée : 0",
                 "(CLICZONE=COU_ZONE_PORTE17D)", "clic sur porte COU_PORTE17D", "Etape validée : 1",
                 "(CLICZONE=COU_ZONE_PORTE18G)", "clic sur porte COU_PORTE18G", "Etape validée : 2",
                 "(CLICZONE=COU_ZONE_PORTE17G)", "clic sur porte COU_PORTE17G", "Etape validée : 3",
                 "(CLICZONE=COU_ZONE_PORTE15D)", "clic sur porte COU_PORTE15D", "Etape validée : 4",
                 "(CLICZONE=COU_ZONE_PORTE20G)", "clic sur porte COU_PORTE20G", "Etape validée : 5",
                 "Puzzle Résolu", "route: solved", "------- Warp tour39.tga"}))
        << result.log;
}

} // namespace
