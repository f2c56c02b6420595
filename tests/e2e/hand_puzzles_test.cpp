// The overlays an object in hand opens, reached in the demo by the mouse alone (the inventory
// opened by a right click, an object taken from its slot, the overlay played and left), the
// jewel case opened from its garden zone, and the star dial of CFuner.wam played by turning the
// view to its left and right zones and clicking. Each run starts a new game from the start page.
#include "tests/e2e/puzzle_start.h"
#include "tests/e2e/route_start.h"
#include "tools/demo/hand_puzzle_demo.h"

#include <gtest/gtest.h>

#include <sstream>

using puzzle_runs::Count;
using route_start::TakeFromSlot;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

// A new game from the start page is in the warp view by pass 12; the lines given are numbered
// from there.
std::string Started(const std::string& p_Lines) {
    std::istringstream in(p_Lines);
    std::string script = tools::DemoStartGameLines(640, 2) + "12 expect-mode 3\n", line;
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' ');
        script += std::to_string(std::stoi(line.substr(0, space)) + 12) + line.substr(space) + "\n";
    }
    return script;
}

ScriptedRun RunStarted(const ScriptedGame& p_Game, const std::string& p_Lines) {
    testing_support::RunOptions options;
    options.timeoutSeconds = 110;
    return p_Game.Run(Started(p_Lines), options);
}

// The new game enters the view facing a heading in degrees, straight ahead by default, with the
// objects given in the bag.
void StartFacing(const ScriptedGame& p_Game, const std::string& p_Wam, int p_Vue,
                 const std::vector<std::pair<std::string, std::string>>& p_Reports = {}, int p_Heading = 90,
                 const std::vector<std::string>& p_Bag = {}) {
    puzzle_runs::StartIn(p_Game, p_Wam, p_Vue, {}, p_Reports);
    tools::ChapterWriter chapter;
    chapter.Init().Set("(MONDE=1)");
    for (const std::string& objet : p_Bag)
        chapter.Set("(SACADOS=" + objet + ")");
    chapter.Set("(CHANGEWAM=" + p_Wam + ")")
        .Set("(ANGLEWARPX=" + std::to_string(p_Heading) + ")")
        .Set("(ANGLEWARPY=0)")
        .Set("(VUE=" + std::to_string(p_Vue) + ")")
        .FinInit();
    for (const auto& [condition, set] : p_Reports)
        chapter.Con(condition).Set(set);
    p_Game.Write("Datas/scenar/" + tools::ChapterFileName(600), chapter.Text());
}

void ExpectInOrder(const ScriptedRun& p_Run, std::initializer_list<const char*> p_Lines) {
    std::size_t at = 0;
    for (const char* line : p_Lines) {
        at = p_Run.FindLine(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << p_Run.log;
        ++at;
    }
}

TEST(HandOverlaysDemo, EachObjectOpensItsOverlay) {
    ScriptedGame game;
    // The bag: the key, the lamp, the spear, the stone, then the demo's four overlay objects.
    std::vector<std::string> sets = {"(SACADOS=CLE)", "(SACADOS=LAMPE)", "(SACADOS=PAL_LANCE)",
                                     "(SACADOS=PAL_CAILLOU)"};
    for (const std::string& command : tools::HandOverlayStartCommands())
        sets.push_back(command);
    puzzle_runs::StartIn(game, "demo.wam", 1, sets);
    // Each overlay starts with the cursor at the screen centre (320, 240).
    // The scarab: its case opened by a left click, put away by a right one.
    std::string lines =
        TakeFromSlot(10, 6) + "24 expect-mode 13\n26 click left\n36 click right\n46 expect-mode 3\n";
    // The remote control outside hoggar.wam: button D, at (191, 100) from the centre, sends the
    // game to chapter 607; the remote stays until a right click.
    lines += TakeFromSlot(50, 7) +
             "64 expect-mode 18\n66 move-by -120 -130\n70 click left\n80 expect-mode 18\n" +
             "82 click right\n90 expect-mode 3\n";
    // The map: place 2 at (252, 342) is a journey through chapter 500.
    lines +=
        TakeFromSlot(100, 4) + "114 expect-mode 9\n116 move-by -60 110\n120 click left\n130 expect-mode 3\n";
    // The skull: a left click jumps to the hub.
    lines += TakeFromSlot(140, 5) + "154 expect-mode 15\n156 click left\n190 expect-mode 3\n200 close\n";
    const ScriptedRun run = RunStarted(game, lines);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.LogHas("<<< erreur : expect-mode")) << run.log;
    ExpectInOrder(run, {"(PlaySound=110)", "(killsuj,CHF_PSYCHOP,DIAL_ECRIN_SCARABEE)", "(Chapter=607)",
                        "(FLAG957=1)", "(chapter=500)", "(FLAG950=1)", "(changewam=Interdim.wam)",
                        "(chapter=52)", "(FLAG952=1)"});
    // The jump lands in the hub, world 5, whose first view sets up the bubbles of a player from
    // hoggar.
    EXPECT_EQ(Count(run, "PuzzleInterdim_Init : 1er Warp de interdim.wam"), 1) << run.log;
}

TEST(HandOverlaysDemo, TheGardensZoneOpensTheJewelCaseAndItsThreeGemsGoInTheBag) {
    ScriptedGame game;
    // The garden lets the case open (flag 144).
    puzzle_runs::StartIn(game, "jardin.wam", 19, {"(SACADOS=CLE)", "(FLAG144=1)"});
    // The zone stands 0.6 radians left of the entry heading: 300 pixels of motion. The case's
    // gems lie 70 pixels apart, the first at (50, 80) from the screen centre where the cursor
    // starts.
    const std::string lines =
        "2 move-by -300 0\n20 click left\n24 expect-mode 14\n30 move-by 50 80\n"
        "34 click left\n38 move-by 70 0\n42 click left\n46 move-by 70 0\n50 click left\n"
        "60 expect-mode 3\n62 close\n";
    const ScriptedRun run = RunStarted(game, lines);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.LogHas("<<< erreur : expect-mode")) << run.log;
    ExpectInOrder(run,
                  {"Ecrin stop", "(SacADos=BAG_SAPHIR)", "(SacADos=BAG_RUBIS)", "(SacADos=BAG_EMERAUDE)"});
}

TEST(StarDialDemo, FiveTurnsByTheMouseSolveIt) {
    ScriptedGame game;
    // The game starts in the dial's view, facing the star; flag 45 tells the scenario it is solved.
    StartFacing(game, "CFuner.wam", 1, {{"(FLAG45=1)", "(FLAG960=1)"}});
    // -785 pixels of motion turn the view a quarter to the left: 175 reach a zone 0.35 radians
    // aside. Each turn settles before its click.
    const std::string lines = "2 move-by -175 0\n"
                              "37 click left\n"
                              "42 move-by 350 0\n"
                              "77 click left\n"
                              "82 click left\n"
                              "87 move-by -350 0\n"
                              "122 click left\n"
                              "127 move-by 350 0\n"
                              "162 click left\n"
                              "172 close\n";
    const ScriptedRun run = RunStarted(game, lines);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectInOrder(run, {"(PlaySound = 101)", "(PlaySound = 102)", "(PlaySound = 102)", "(PlaySound = 101)",
                        "(PlaySound = 102)", "(flag45=1)", "(FLAG960=1)"});
}

TEST(HeartsDemo, TheWayFromTheRiverReachesTheHeartsAndAHeartIsLaidOnAnElement) {
    ScriptedGame game;
    // View 40 entered facing its way to the hearts' view, on its left.
    StartFacing(game, "paleo.wam", 40, {}, 180, {"PAL_COEUR_CERF", "PAL_COEUR_AVROCH"});
    // The hearts' view keeps the heading: its element of air lies 1.42 radians to the right and
    // 0.2 below, 710 and 100 pixels of motion. The view is turned
    // there first, then the deer's heart is taken from the first slot and laid.
    std::string lines = "4 click left\n30 log test: hearts\n32 move-by 710 -100\n" + TakeFromSlot(62, 0) +
                        "80 expect-mode 3\n82 click left\n95 close\n";
    const ScriptedRun run = RunStarted(game, lines);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.LogHas("<<< erreur : expect-mode")) << run.log;
    ExpectInOrder(run, {"Warp pale05.tga", "test: hearts", "(PlaySound=200)", "(ObjetEnMain=0)"});
}

TEST(PictureViewsDemo, TheWalkThroughTheirViewsFindsEveryName) {
    ScriptedGame game;
    StartFacing(game, "LDMorts.wam", 2);
    // Each view leads on by the zone straight ahead: 2, 3, 4, 7, 8, 9, 10, 11, 20. A click walks
    // once the view has turned onto the zone's centre: the view is first turned a little off it.
    std::string lines;
    for (int step = 0; step < 8; ++step)
        lines += std::to_string(4 + 40 * step) + " move-by 30 0\n" + std::to_string(24 + 40 * step) +
                 " click left\n";
    lines += "337 close\n";
    const ScriptedRun run = RunStarted(game, lines);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.LogHas("inconnu")) << run.log;
    ExpectInOrder(run, {"Warp ldmo02.tga", "poid plume 9", "Warp ldmo03.tga", "Warp ldmo04.tga",
                        "Warp ldmo07.tga", "Warp ldmo10.tga", "Warp ldmo11.tga", "Warp ldmo20.tga"});
}

} // namespace
