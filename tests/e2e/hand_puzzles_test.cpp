// The overlays an object in hand opens, reached in the demo by the mouse alone (the inventory
// opened by a right click, an object taken from its slot, the overlay played and left), and the
// star dial of CFuner.wam played by turning the view to its left and right zones and clicking.
#include "tests/support/scripted_game.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

// The inventory at 640 x 480: slots of 80 pixels from the left edge along the bottom; the
// cursor is first pushed into the bottom-left corner.
std::string TakeFromSlot(int p_Pass, int p_Slot) {
    const int at = p_Pass;
    return std::to_string(at) + " click right\n" + std::to_string(at + 5) + " move-by -2000 2000\n" +
           std::to_string(at + 6) + " move-by " + std::to_string(80 * p_Slot + 40) + " 0\n" +
           std::to_string(at + 8) + " click left\n";
}

// The demo's window at 640 x 480 keeps the frames cheap under the sanitizers.
void SmallWindow(const ScriptedGame& p_Game) {
    p_Game.Write("Datas/Kelmora3.cfg", tools::ConfigFileWriter()
                                           .Set("Resolution", "640 480")
                                           .Set("PixelFormat", "32bits")
                                           .Set("FullScreen", "false")
                                           .Set("Langue", "fra")
                                           .Set("SousTitre", "fra")
                                           .Set("LogFile", "true")
                                           .Text());
}

TEST(HandOverlaysDemo, EachObjectOpensItsOverlay) {
    ScriptedGame game;
    SmallWindow(game);
    // The bag: the key, the lamp, the spear, the stone, the map, the skull, the scarab case, the
    // remote control. Each overlay starts with the cursor at the screen centre (320, 240).
    std::string script = "3 key-down Escape\n4 key-up Escape\n8 expect-mode 3\n";
    // The scarab: its case opened by a left click, put away by a right one.
    script += TakeFromSlot(20, 6) + "34 expect-mode 13\n36 click left\n46 click right\n56 expect-mode 3\n";
    // The remote control outside hoggar.wam: button D, at (191, 100) from the centre, sends the
    // game to chapter 607; the remote stays until a right click.
    script += TakeFromSlot(60, 7) +
              "74 expect-mode 18\n76 move-by -120 -130\n80 click left\n90 expect-mode 18\n" +
              "92 click right\n100 expect-mode 3\n";
    // The map: place 2 at (252, 342) is a journey through chapter 500.
    script +=
        TakeFromSlot(110, 4) + "124 expect-mode 9\n126 move-by -60 110\n130 click left\n140 expect-mode 3\n";
    // The skull: a left click jumps to the hub.
    script += TakeFromSlot(150, 5) + "164 expect-mode 15\n166 click left\n200 expect-mode 3\n210 close\n";
    testing_support::RunOptions options;
    options.timeoutSeconds = 100;
    const ScriptedRun run = game.Run(script, options);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.LogHas("<<< erreur : expect-mode")) << run.log;
    std::size_t at = 0;
    for (const char* line :
         {"(PlaySound=110)", "(killsuj,CHF_PSYCHOP,DIAL_ECRIN_SCARABEE)", "(Chapter=607)", "(FLAG957=1)",
          "(chapter=500)", "(FLAG950=1)", "(changewam=Interdim.wam)", "(chapter=52)", "(FLAG952=1)"}) {
        at = run.FindLine(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << run.log;
        ++at;
    }
}

TEST(StarDialDemo, FiveTurnsByTheMouseSolveIt) {
    ScriptedGame game;
    SmallWindow(game);
    // The game starts in the dial's view, facing the star; flag 45 tells the scenario it is solved.
    tools::ChapterWriter chapter;
    chapter.Init()
        .Set("(MONDE=1)")
        .Set("(CHANGEWAM=CFuner.wam)")
        .Set("(ANGLEWARPX=90)")
        .Set("(ANGLEWARPY=0)")
        .Set("(VUE=1)")
        .FinInit()
        .Con("(FLAG45=1)")
        .Set("(FLAG960=1)");
    game.Write("Datas/scenar/" + tools::ChapterFileName(0), chapter.Text());
    // -785 pixels of motion turn the view a quarter to the left: 175 reach a zone 0.35 radians
    // aside. Each turn settles before its click.
    const std::string script = "3 key-down Escape\n"
                               "4 key-up Escape\n"
                               "8 expect-mode 3\n"
                               "10 move-by -175 0\n"
                               "45 click left\n"
                               "50 move-by 350 0\n"
                               "85 click left\n"
                               "90 click left\n"
                               "95 move-by -350 0\n"
                               "130 click left\n"
                               "135 move-by 350 0\n"
                               "170 click left\n"
                               "180 close\n";
    testing_support::RunOptions options;
    options.timeoutSeconds = 100;
    const ScriptedRun run = game.Run(script, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::size_t at = 0;
    for (const char* line : {"(PlaySound = 101)", "(PlaySound = 102)", "(PlaySound = 102)",
                             "(PlaySound = 101)", "(PlaySound = 102)", "(flag45=1)", "(FLAG960=1)"}) {
        at = run.FindLine(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << run.log;
        ++at;
    }
}

TEST(PictureViewsDemo, TheWalkThroughTheirViewsFindsEveryName) {
    ScriptedGame game;
    SmallWindow(game);
    tools::ChapterWriter chapter;
    chapter.Init()
        .Set("(MONDE=1)")
        .Set("(CHANGEWAM=LDMorts.wam)")
        .Set("(ANGLEWARPX=90)")
        .Set("(ANGLEWARPY=0)")
        .Set("(VUE=2)")
        .FinInit();
    game.Write("Datas/scenar/" + tools::ChapterFileName(0), chapter.Text());
    // Each view leads on by the zone straight ahead: 2, 3, 4, 7, 8, 9, 10, 11, 20. A click walks
    // once the view has turned onto the zone's centre: the view is first turned a little off it.
    std::string script = "3 key-down Escape\n4 key-up Escape\n8 expect-mode 3\n";
    for (int step = 0; step < 8; ++step)
        script += std::to_string(12 + 40 * step) + " move-by 30 0\n" + std::to_string(32 + 40 * step) +
                  " click left\n";
    script += "345 close\n";
    testing_support::RunOptions options;
    options.timeoutSeconds = 100;
    const ScriptedRun run = game.Run(script, options);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.LogHas("inconnu")) << run.log;
    std::size_t at = 0;
    for (const char* line : {"Warp ldmo02.tga", "poid plume 9", "Warp ldmo03.tga", "Warp ldmo04.tga",
                             "Warp ldmo07.tga", "Warp ldmo10.tga", "Warp ldmo11.tga", "Warp ldmo20.tga"}) {
        at = run.FindLine(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << run.log;
        ++at;
    }
}

} // namespace
