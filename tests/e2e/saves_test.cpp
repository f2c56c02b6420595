// Saves in the real program: a full disk tells the player and keeps what was there, a damaged
// save never ends the game nor wipes a running one, a damaged thumbnail leaves its save
// loadable, a termination signal at the save ends the game with the save whole, Continue takes
// the newest save whatever numbers are missing, a save numbered past the load page's rows is
// none of the game's, a full slot writes nothing, and a named pipe in a save's place never holds
// the game.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

using testing_support::LogInOrder;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

namespace fs = std::filesystem;

std::string MouseOnto(int p_Pass, const std::string& p_Sprite) {
    const tools::SprPicture picture = tools::DemoMenuSprite(p_Sprite, 640).front();
    return std::to_string(p_Pass) + " move-by -4000 -4000\n" + std::to_string(p_Pass + 1) + " move-by " +
           std::to_string(picture.X + picture.Width / 2) + " " + std::to_string(picture.Y + picture.Height / 2) +
           "\n";
}

// Slot 1 from the start page, then the game menu: ends at pass 42 in mode 6.
std::string ContinueSlotOneThenMenu() {
    return "2 expect-mode 6\n" + MouseOnto(3, "bt_load1") +
           "27 click left\n36 expect-mode 3\n39 key-down Escape\n40 key-up Escape\n42 expect-mode 6\n";
}

// The save page from the game menu at the pass given, answered yes: ends 33 passes later.
std::string SaveFromTheMenu(int p_Pass = 43) {
    return MouseOnto(p_Pass, "bt_sauver") + std::to_string(p_Pass + 2) + " click left\n" +
           MouseOnto(p_Pass + 28, "bt_oui") + std::to_string(p_Pass + 30) + " click left\n";
}

// The save with flag 2000 set to the value: a save made after its load carries it on.
std::string Marked(const std::string& p_Save, int p_Value) {
    const std::string line = "\n2000 = ";
    const std::size_t at = p_Save.find(line);
    if (at != std::string::npos) {
        const std::size_t end = p_Save.find('\n', at + 1);
        return p_Save.substr(0, at) + line + std::to_string(p_Value) + p_Save.substr(end);
    }
    const std::size_t flags = p_Save.find("NBFlag = ");
    if (flags == std::string::npos) return p_Save;
    const std::size_t end = p_Save.find('\n', flags);
    return p_Save.substr(0, flags) + "NBFlag = " + std::to_string(std::stoi(p_Save.substr(flags + 9)) + 1) +
           line + std::to_string(p_Value) + p_Save.substr(end);
}

// The save files of the tree, by name.
std::map<std::string, std::string> SaveFiles(const ScriptedGame& p_Game) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(p_Game.Root() / "Datas/save"))
        if (entry.path().extension() == ".sav")
            files[entry.path().filename().string()] =
                p_Game.Read("Datas/save/" + entry.path().filename().string());
    return files;
}

// The one save of p_Now that p_Before lacks, "" unless there is exactly one.
std::string NewSave(const std::map<std::string, std::string>& p_Before,
                    const std::map<std::string, std::string>& p_Now) {
    std::string found;
    for (const auto& [name, text] : p_Now) {
        if (p_Before.count(name)) continue;
        if (!found.empty()) return "";
        found = name;
    }
    return found;
}

testing_support::RunOptions Options(std::vector<std::string> p_Environment = {}) {
    testing_support::RunOptions options;
    options.stepMs = 40;
    options.timeoutSeconds = 100;
    options.environment = std::move(p_Environment);
    return options;
}

std::vector<std::string> Temporaries(const fs::path& p_Root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(p_Root))
        if (entry.path().extension() == ".tmp") found.push_back(entry.path().string());
    return found;
}

TEST(Saves, AFullDiskKeepsTheOldSaveAndTellsThePlayer) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    ScriptedRun run = game.Run(ContinueSlotOneThenMenu() + SaveFromTheMenu() + "76 log test: saved\n90 quit\n",
                               Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    const std::string good = game.Read("Datas/save/game1_1.sav");
    ASSERT_FALSE(good.empty());

    // Now nothing more fits on the disk: the second save fails, the first stays whole.
    run = game.Run(ContinueSlotOneThenMenu() + SaveFromTheMenu() + "76 log test: saved\n80 expect-mode 6\n90 quit\n",
                   Options({"KELMORA_WRITE_LIMIT=0"}));
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_TRUE(LogInOrder(run, {"-- Debut de la sauvegarde --", "n'a pas pu être écrite", "test: saved"}));
    EXPECT_FALSE(run.LogHas("-- Fin de la sauvegarde --"));
    EXPECT_NE(run.output.find("La sauvegarde n'a pas pu être écrite"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("No space left on device"), std::string::npos);
    EXPECT_EQ(game.Read("Datas/save/game1_1.sav"), good);
    EXPECT_FALSE(fs::exists(game.Root() / "Datas/save/game1_2.sav"));
    EXPECT_TRUE(Temporaries(game.Root()).empty());
}

TEST(Saves, ATerminationSignalAtTheSaveEndsTheGameWithTheSaveWhole) {
    // The signal comes in the passes where the answered save page writes the save (one earlier
    // and the game ends before it starts): the save, which reads no message, is written whole,
    // then the game ends as its close does, with its report and code 0.
    for (const char* signal : {"75 signal TERM\n", "76 signal INT\n"}) {
        SCOPED_TRACE(signal);
        ScriptedGame game;
        game.SetWindowSize(640, 480);
        const ScriptedRun run =
            game.Run(ContinueSlotOneThenMenu() + SaveFromTheMenu() + signal + "90 quit\n", Options());
        ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
        EXPECT_TRUE(LogInOrder(run, {"-- Debut de la sauvegarde --", "-- Fin de la sauvegarde --", "OnTerminate()",
                                     "Exiting Kelmora 3."}))
            << run.log;
        const std::string saved = game.Read("Datas/save/game1_1.sav");
        EXPECT_EQ(saved.rfind("CurrentCD = ", 0), 0u) << saved;
        EXPECT_NE(saved.find("Quaternion3 = "), std::string::npos) << saved;
        EXPECT_TRUE(Temporaries(game.Root()).empty());
    }
}

TEST(Saves, ADamagedLastSaveFallsBackToTheNewestThatLoads) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    ScriptedRun run = game.Run(ContinueSlotOneThenMenu() + SaveFromTheMenu() + "90 quit\n", Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    const std::string good = game.Read("Datas/save/game1_1.sav");
    // A second save cut short and a temporary left by a kill, a damaged thumbnail of the first.
    game.Write("Datas/save/game1_2.sav", good.substr(0, good.find("NBObjet")));
    game.Write("Datas/save/game1_3.sav.tmp", good.substr(0, 20));
    game.Write("Datas/menu/spr_640/32bits/save/game1_1.sav.spr", "SPRVESK1\x01\x02");

    // Continue loads game1_1 and says so; the load page lists both, the damaged picture empty;
    // a click on the cut save leaves the game as it is, on the page.
    run = game.Run(ContinueSlotOneThenMenu() + "43 log test: menu\n" + MouseOnto(43, "bt_charger") +
                       "45 click left\n66 log test: load page\n" + MouseOnto(67, "ligne1") +
                       "69 click left\n75 expect-mode 6\n76 log test: still here\n" + MouseOnto(77, "ligne2") +
                       "79 click left\n86 expect-mode 3\n90 quit\n",
                   Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_TRUE(LogInOrder(run, {"game1_2.sav refusée", "-- Fin de Load --", "la sauvegarde précédente",
                                 "test: menu", "game1_1.sav.spr illisible", "test: load page",
                                 "-- Debut Load --", "game1_2.sav refusée", "La partie en cours",
                                 "test: still here", "-- Debut Load --", "-- Fin de Load --"}))
        << run.log;
    EXPECT_FALSE(run.LogHas("imposible de charger le SPR permanent"));
    EXPECT_NE(run.output.find("La dernière sauvegarde (save\\game1_2.sav) ne peut pas être chargée"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(fs::exists(game.Root() / "Datas/save/game1_2.sav")) << "the bad file is kept";
    EXPECT_FALSE(fs::exists(game.Root() / "Datas/save/game1_3.sav.tmp")) << "start-up removes temporaries";
}

// A last save naming a view its world file lacks (a number of no view, or a view of another
// world file) is refused before the game changes: Continue loads the older good save, the load
// page refuses the bad one and the game runs on.
TEST(Saves, ASaveNamingAViewItsWorldFileLacksFallsBackToTheOlderSave) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    ScriptedRun run = game.Run(ContinueSlotOneThenMenu() + SaveFromTheMenu() + "90 quit\n", Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    const std::string good = game.Read("Datas/save/game1_1.sav");
    const std::size_t vue = good.find("Vue = "), wam = good.find("Wam = demo.wam\n");
    ASSERT_NE(vue, std::string::npos) << good;
    ASSERT_NE(wam, std::string::npos) << good;
    const std::string withView1 = good.substr(0, vue) + "Vue = 1" + good.substr(good.find('\n', vue));
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"view 50", good.substr(0, vue) + "Vue = 50" + good.substr(good.find('\n', vue))},
        {"view 1 of demo2.wam", withView1.substr(0, wam) + "Wam = demo2.wam" + withView1.substr(wam + 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.Write("Datas/save/game1_2.sav", c.text);
        run = game.Run(ContinueSlotOneThenMenu() + MouseOnto(43, "bt_charger") + "45 click left\n" +
                           MouseOnto(67, "ligne1") +
                           "69 click left\n75 expect-mode 6\n76 log test: still here\n" + "90 quit\n",
                       Options());
        ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
        EXPECT_TRUE(LogInOrder(run, {"introuvable dans demo", "game1_2.sav refusée", "-- Fin de Load --",
                                     "la sauvegarde précédente", "-- Debut Load --", "game1_2.sav refusée",
                                     "La partie en cours", "test: still here"}))
            << run.log;
        EXPECT_FALSE(run.LogHas("Donnees incoherentes"));
        EXPECT_EQ(game.Read("Datas/save/game1_2.sav"), c.text) << "the bad file is kept";
    }
}

// A good save followed by 60 MB of one short line, just under the size a load accepts: Continue
// loads it, and the log and the output stay small.
TEST(Saves, ASixtyMegabyteSaveOfShortLinesLoadsWithASmallLog) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    ScriptedRun run = game.Run(ContinueSlotOneThenMenu() + SaveFromTheMenu() + "90 quit\n", Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    std::string big = game.Read("Datas/save/game1_1.sav");
    const std::string line = "Quaternion0 = 1\n";
    big.reserve(60u << 20);
    while (big.size() + line.size() <= 60u << 20)
        big += line;
    game.Write("Datas/save/game1_2.sav", big);
    run = game.Run(ContinueSlotOneThenMenu() + "50 quit\n", Options());
    ASSERT_EQ(run.exitCode, 0) << run.output.substr(0, 4096) << run.log.substr(0, 4096);
    EXPECT_TRUE(LogInOrder(run, {"-- Debut Load --", "lignes de plus non journalisées", "-- Fin de Load --"}))
        << run.log.substr(0, 4096);
    EXPECT_FALSE(run.LogHas("game1_2.sav refusée"));
    EXPECT_LT(run.log.size(), 1u << 20);
    EXPECT_LT(run.output.size(), 1u << 20);
}

TEST(Saves, ASlotWithNoSaveThatLoadsStartsAnewAndSaysSo) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    game.Write("Datas/save/game1_1.sav", "Wam = demo.wam\r\n");
    const ScriptedRun run = game.Run(ContinueSlotOneThenMenu() + "50 quit\n", Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_NE(run.output.find("Aucune sauvegarde de cette partie ne peut être chargée"), std::string::npos)
        << run.output;
    EXPECT_TRUE(run.LogHas("Chargement d'un fichier init"));
    EXPECT_TRUE(fs::exists(game.Root() / "Datas/save/game1_1.sav"));
}

// Continue takes the newest save of the game whatever numbers a player removed below it, and the
// next save goes above it: never into a gap below a newer save.
TEST(Saves, ContinueTakesTheNewestSaveWhateverNumbersAreMissingBelowIt) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    ScriptedRun run = game.Run(ContinueSlotOneThenMenu() + SaveFromTheMenu() + "90 quit\n", Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    const std::string good = game.Read("Datas/save/game1_1.sav");
    // The newest save carries a flag the older one lacks: the save made after it carries it on.
    const std::string marked = Marked(good, 77);
    ASSERT_NE(marked, good) << good;
    struct Case {
        const char* name;
        std::vector<std::pair<int, const std::string*>> saves;
        int next;
    };
    const Case cases[] = {
        {"the second removed", {{1, &good}, {3, &marked}}, 4},
        {"the first removed", {{2, &marked}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game.Root() / "Datas/save");
        fs::create_directory(game.Root() / "Datas/save");
        for (const auto& [number, text] : c.saves)
            game.Write("Datas/save/game1_" + std::to_string(number) + ".sav", *text);
        run = game.Run(ContinueSlotOneThenMenu() + SaveFromTheMenu() + "90 quit\n", Options());
        ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
        EXPECT_TRUE(LogInOrder(run, {"-- Debut Load --", "-- Fin de Load --", "-- Fin de la sauvegarde --"}))
            << run.log;
        const std::string next = game.Read("Datas/save/game1_" + std::to_string(c.next) + ".sav");
        EXPECT_NE(next.find("\n2000 = 77\n"), std::string::npos) << "the newest save was not loaded:\n"
                                                                 << next;
        for (int number = 1; number < c.next; ++number) {
            const bool held = std::any_of(c.saves.begin(), c.saves.end(),
                                          [&](const auto& p_Save) { return p_Save.first == number; });
            EXPECT_EQ(fs::exists(game.Root() / ("Datas/save/game1_" + std::to_string(number) + ".sav")), held)
                << number;
        }
    }
}

// A save of the game, the one the first run of a slot writes.
std::string FirstSave(ScriptedGame& p_Game) {
    const ScriptedRun run =
        p_Game.Run(ContinueSlotOneThenMenu() + SaveFromTheMenu() + "90 quit\n", Options());
    EXPECT_EQ(run.exitCode, 0) << run.output << run.log;
    std::string save = p_Game.Read("Datas/save/game1_1.sav");
    fs::remove(p_Game.Root() / "Datas/save/game1_1.sav");
    return save;
}

// A stray save numbered far past the slots' range (nine digits) is none of the game's: three runs
// that each continue and save write three saves, none over another, and each continues the save
// the run before it wrote (the first, with none written, starts a new game).
TEST(Saves, ThreeRunsBesideANineDigitSaveLoseNoSave) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    const std::string stray = Marked(FirstSave(game), 99);
    ASSERT_NE(stray.find("\n2000 = 99\n"), std::string::npos) << stray;
    game.Write("Datas/save/game1_999999999.sav", stray);
    std::map<std::string, std::string> kept = SaveFiles(game);
    int newest = 0; // the mark of the newest save the game wrote, 0 before the first
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE("run " + std::to_string(k));
        const ScriptedRun run =
            game.Run(ContinueSlotOneThenMenu() + SaveFromTheMenu() + "90 quit\n", Options());
        ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
        const std::map<std::string, std::string> now = SaveFiles(game);
        EXPECT_EQ(now.size(), kept.size() + 1) << "a save was lost";
        for (const auto& [name, text] : kept)
            EXPECT_TRUE(now.count(name) && now.at(name) == text) << name << " was written over";
        const std::string written = NewSave(kept, now);
        ASSERT_FALSE(written.empty()) << "no new save";
        const std::string& text = now.at(written);
        if (newest == 0)
            EXPECT_EQ(text.find("\n2000 = "), std::string::npos) << written << " continues the stray";
        else
            EXPECT_NE(text.find("\n2000 = " + std::to_string(newest) + "\n"), std::string::npos)
                << written << " does not continue the newest save:\n"
                << text;
        game.Write("Datas/save/" + written, Marked(text, k));
        kept = SaveFiles(game);
        newest = k;
    }
    EXPECT_EQ(kept.size(), 4u);
}

// Beside a save numbered past the load page's rows, a new save takes a number the page shows:
// Continue loads it and the page's top row lists it and loads it.
TEST(Saves, BesideASaveNumberedPastThePagesRowsANewSaveIsContinuedAndListed) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    game.Write("Datas/save/game1_300.sav", Marked(FirstSave(game), 99));
    ScriptedRun run = game.Run(ContinueSlotOneThenMenu() + SaveFromTheMenu() + "90 quit\n", Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_TRUE(run.LogHas("game1_300.sav n'est pas une sauvegarde du jeu")) << run.log;
    const std::string first = game.Read("Datas/save/game1_1.sav");
    ASSERT_FALSE(first.empty()) << "the save is not game1_1";
    EXPECT_EQ(first.find("\n2000 = "), std::string::npos) << "Continue loaded the stray";
    game.Write("Datas/save/game1_1.sav", Marked(first, 1));

    run = game.Run(ContinueSlotOneThenMenu() + SaveFromTheMenu() + MouseOnto(78, "bt_charger") +
                       "80 click left\n101 log test: load page\n" + MouseOnto(102, "ligne1") +
                       "104 click left\n121 expect-mode 3\n125 quit\n",
                   Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    const std::string second = game.Read("Datas/save/game1_2.sav");
    EXPECT_NE(second.find("\n2000 = 1\n"), std::string::npos) << "Continue did not load game1_1:\n" << second;
    EXPECT_TRUE(LogInOrder(
        run, {"-- Fin de la sauvegarde --", "test: load page", "-- Debut Load --", "-- Fin de Load --"}))
        << run.log;
    EXPECT_EQ(SaveFiles(game).size(), 3u);
}

// A slot whose last number is taken has no number left for a save: the player is told in a box,
// nothing is written and the game goes on.
TEST(Saves, AFullSlotSaysSoInABoxAndWritesNothing) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    game.Write("Datas/save/game1_256.sav", FirstSave(game));
    const std::map<std::string, std::string> before = SaveFiles(game);
    const ScriptedRun run = game.Run(ContinueSlotOneThenMenu() + SaveFromTheMenu() +
                                         "76 log test: answered\n80 expect-mode 6\n90 quit\n",
                                     Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_NE(run.output.find("cette partie n'a plus de numéro libre, le dernier (256, save\\game1_256.sav) "
                              "est déjà pris"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(LogInOrder(run, {"-- Fin de Load --", "la sauvegarde n'est pas écrite", "test: answered"}))
        << run.log;
    EXPECT_EQ(SaveFiles(game), before);
    EXPECT_FALSE(fs::exists(game.Root() / "Datas/menu/spr_640/32bits/save/game1_257.sav.spr"));
}

// A named pipe in the place of the first slot's only save: Continue names it, passes it over
// and starts a new game; the game never waits on it and ends as asked.
TEST(Saves, ANamedPipeInASavesPlaceNeverHoldsTheGame) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    ASSERT_EQ(::mkfifo((game.Root() / "Datas/save/game1_1.sav").c_str(), 0600), 0);
    testing_support::RunOptions options = Options();
    options.timeoutSeconds = 60;
    const ScriptedRun run = game.Run(ContinueSlotOneThenMenu() + "50 quit\n", options);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_TRUE(run.LogHas("game1_1.sav est un tube nommé, pas une sauvegarde")) << run.log;
    EXPECT_NE(run.output.find("est un tube nommé"), std::string::npos) << run.output;
    EXPECT_TRUE(run.LogHas("Chargement d'un fichier init"));
    EXPECT_TRUE(fs::is_fifo(game.Root() / "Datas/save/game1_1.sav"));
}

} // namespace
