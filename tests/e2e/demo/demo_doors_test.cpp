// The corridor's doors, the tower map, the chest of view 30 and what the player tells apart, on
// the tree mkdemo writes and its own chapters.
#include "game/puzzles/cartetour.h"
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_dialogue.h"
#include "tools/demo/demo_menus.h"
#include "tools/demo/demo_tree.h"
#include "tools/demo/tower_garden_worlds.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"(CHANGEWAM=demo.wam)", "(CHANGEWAM=" + p_Wam + ")"},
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
    const std::string script =
        tools::DemoStartGameLines(640, 2) +
        "14 move-by -1570 0\n"
        "45 shot door\n"
        "46 click left\n"                                                     // 15G
        "100 move-by 785 0\n131 click left\n"                                 // view 17
        "137 move-by 785 0\n168 click left\n"                                 // 17D
        "220 move-by 785 0\n251 click left\n257 click left\n"                 // view 18
        "263 move-by -785 0\n294 click left\n"                                // 18G
        "345 move-by 785 0\n376 click left\n"                                 // view 17
        "382 move-by -785 0\n413 click left\n"                                // 17G
        "465 move-by 1570 0\n496 click left\n"                                // 15D
        "550 move-by 785 0\n581 click left\n587 click left\n593 click left\n" // view 20
        "599 move-by -785 0\n630 click left\n"                                // 20G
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
    EXPECT_TRUE(LogInOrder(result, {"(CLICZONE=COU_ZONE_PORTE15G)",
                                    "clic sur porte COU_PORTE15G",
                                    "Etape validée : 0",
                                    "(CLICZONE=COU_ZONE_PORTE17D)",
                                    "clic sur porte COU_PORTE17D",
                                    "Etape validée : 1",
                                    "(CLICZONE=COU_ZONE_PORTE18G)",
                                    "clic sur porte COU_PORTE18G",
                                    "Etape validée : 2",
                                    "(CLICZONE=COU_ZONE_PORTE17G)",
                                    "clic sur porte COU_PORTE17G",
                                    "Etape validée : 3",
                                    "(CLICZONE=COU_ZONE_PORTE15D)",
                                    "clic sur porte COU_PORTE15D",
                                    "Etape validée : 4",
                                    "(CLICZONE=COU_ZONE_PORTE20G)",
                                    "clic sur porte COU_PORTE20G",
                                    "Etape validée : 5",
                                    "Puzzle Résolu",
                                    "route: solved",
                                    "------- Warp tour39.tga"}))
        << result.log;
}

// What a player tells apart by sight at 640 x 480: the objects of the bag at the start of a
// new game, each slot's icon in a colour of its own, and the merchant's two subjects in
// his grid, each cell in a colour of its own with its letter drawn over it.
TEST(DemoPictures, TheBagsObjectsAndTheMerchantsSubjectsLookApart) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    // The route's way to the merchant of view 5 (see the route's tests), the grid shot once open.
    const std::string script = tools::DemoStartGameLines(640, 2) +
                               "12 click right\n30 shot bar\n31 click right\n"
                               "34 move-by -785 0\n36 move-by -785 0\n"
                               "66 click left\n72 move-by -785 0\n73 move-by 140 140\n"
                               "104 click left\n110 expect-mode 8\n111 shot grid\n113 close\n";
    testing_support::RunOptions run;
    run.stepMs = 40;
    run.timeoutSeconds = 300;
    const ScriptedRun result = game.Run(script, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(result.LogHas("expect-mode")) << result.log;
    // The slots lie 80 pixels apart, their 64-pixel icons centred 40 above the bottom. An icon's
    // colour: the one most of its inner pixels (those amid their own colour, not on an outline)
    // show beside its ground (its corner's). Each pair differs by 20 or more in a channel.
    const Capture& bar = result.shots.at("bar");
    constexpr int Slots = 8;
    std::vector<std::uint32_t> colours;
    for (int slot = 0; slot < Slots; ++slot) {
        const int left = 80 * slot + 8, top = 480 - 72;
        const std::uint32_t ground = bar.At(left + 1, top + 1);
        std::map<std::uint32_t, int> inner;
        for (int y = top + 1; y < top + 63; ++y)
            for (int x = left + 1; x < left + 63; ++x) {
                const std::uint32_t pixel = bar.At(x, y);
                if (pixel != ground && bar.At(x - 1, y) == pixel && bar.At(x + 1, y) == pixel &&
                    bar.At(x, y - 1) == pixel && bar.At(x, y + 1) == pixel)
                    ++inner[pixel];
            }
        ASSERT_FALSE(inner.empty()) << "slot " << slot;
        colours.push_back(std::max_element(inner.begin(), inner.end(), [](const auto& a, const auto& b) {
                              return a.second < b.second;
                          })->first);
    }
    for (int a = 0; a < Slots; ++a)
        for (int b = a + 1; b < Slots; ++b)
            EXPECT_FALSE(Near(colours[static_cast<std::size_t>(a)], colours[static_cast<std::size_t>(b)], 19))
                << "slots " << a << " and " << b;
    // The grid's two cells, 52 pixels square, one below the other from (457, 231): the colour
    // inside each cell's frame and the dark letter across its middle.
    const Capture& grid = result.shots.at("grid");
    std::set<std::uint32_t> cells;
    for (int cell = 0; cell < 2; ++cell) {
        const int left = 457, top = 231 + 64 * cell;
        cells.insert(grid.At(left + 6, top + 6));
        int letter = 0;
        for (int y = top + 10; y < top + 42; ++y)
            for (int x = left + 10; x < left + 42; ++x)
                letter += Near(grid.At(x, y), 0x101010, 8) ? 1 : 0;
        EXPECT_GE(letter, 20) << "cell " << cell;
    }
    EXPECT_EQ(cells.size(), 2u);
}

// Every subtitle line the demo's dialogues hold reads as a line of the story in each language:
// none carries a number (a numbered stand-in such as "question 242"), and no two are the same.
TEST(DemoDialogueText, NoLineReadsAsAStandIn) {
    for (const std::string& language : tools::DemoLanguages()) {
        SCOPED_TRACE(language);
        std::istringstream dial(tools::DemoDialText(language));
        std::set<std::string> texts;
        int lines = 0;
        for (std::string line; std::getline(dial, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("#NEW ", 0) != 0) continue;
            // "#NEW <speaker> - <dialogue> <line> <text>"
            std::istringstream fields(line.substr(5));
            std::string speaker, dash, dialogue, number, text;
            ASSERT_TRUE(fields >> speaker >> dash >> dialogue >> number) << line;
            std::getline(fields >> std::ws, text);
            ++lines;
            EXPECT_EQ(std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }), 0)
                << line;
            EXPECT_TRUE(texts.insert(text).second) << line;
        }
        EXPECT_GE(lines, 60);
    }
}

// The chest of view 30 of LDMorts.wam, faced on entering: shut, nothing of the sceptre inside
// shows; a click opens it, the sceptre shows and is taken.
TEST(DemoChest, TheSceptreShowsOnlyOnceTheChestIsOpen) {
    ScriptedGame game;
    NewGameIn(game, "LDMorts.wam", 30);
    const std::string script = tools::DemoStartGameLines(640, 2) +
                               "14 move-by 0 -125\n" // onto the chest
                               "45 shot shut\n46 click left\n"
                               "80 shot open\n81 move-by 0 100\n" // onto the sceptre
                               "112 click left\n114 close\n";
    testing_support::RunOptions run;
    run.stepMs = 40;
    run.timeoutSeconds = 300;
    const ScriptedRun result = game.Run(script, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto sceptre = [&](const std::string& p_Shot) {
        const Capture& shot = result.shots.at(p_Shot);
        int count = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                count += Near(shot.At(x, y), 0x40E0F0, 3) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(sceptre("shut"), 0);
    EXPECT_GT(sceptre("open"), 100);
    EXPECT_TRUE(LogInOrder(result, {"(PlaySound=111)", "Objet pris en spw : ANK_SCEPTRE"})) << result.log;
}

// The tower map taken from the bag in the garden at 640 x 480: its plan, centred on the screen,
// shows the board's squares where the pawns stand on them.
TEST(DemoTowerMap, ThePlanShowsTheBoardsSquares) {
    ScriptedGame game;
    game.Write("Datas/Kelmora3.cfg", SmallConfig());
    tools::ChapterWriter chapter;
    chapter.Init()
        .Set("(MONDE=1)")
        .Set("(SACADOS=BAG_MAP_TOUR)")
        .Set("(CHANGEWAM=jardin.wam)")
        .Set("(VUE=19)")
        .FinInit();
    game.Write("Datas/scenar/" + tools::ChapterFileName(600), chapter.Text());
    // The bag's first slot at the bottom-left: the map in hand opens at once.
    const std::string script = tools::DemoStartGameLines(640, 2) +
                               "14 click right\n19 move-by -2000 2000\n20 move-by 40 0\n22 click left\n"
                               "30 expect-mode 10\n31 move-by -2000 -2000\n34 shot map\n36 close\n";
    testing_support::RunOptions run;
    run.stepMs = 40;
    run.timeoutSeconds = 300;
    const ScriptedRun result = game.Run(script, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(result.LogHas("expect-mode")) << result.log;
    const Capture& map = result.shots.at("map");
    int squares = 0;
    for (int k = 1; k + 1 < KelCarteTour_SquareCount; ++k)
        squares += Near(map.At(KelCarteTour_SquareX[k] * 4 / 5, KelCarteTour_SquareY[k] * 4 / 5),
                        tools::TowerPlanSquare & 0xFFFFFF, 3)
                       ? 1
                       : 0;
    EXPECT_EQ(squares, KelCarteTour_SquareCount - 2);
}

} // namespace
