// How the real program ends, or does not, when something fails: damaged data ends it through the
// error box (which also goes to the error output) naming the file and what is wrong, the shut-down
// and a failure code; a lock folder that cannot hold the single-instance lock is no second copy; a
// configuration that cannot be written is a warning and play goes on; a termination signal sent
// twice at once ends the game through its shut-down.
#include "tests/support/output_file.h"
#include "tests/support/run_program.h"
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_menus.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/wam_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using testing_support::LogInOrder;
using testing_support::RunOptions;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

namespace fs = std::filesystem;

// Sets the first entry offset of a sprite file far past its end.
void PointPastTheEnd(std::string& p_Sprite) {
    // Reads four bytes at the given offset into a 32-bit value in the host's byte order; each
    // offset used below must lie inside the file, or memcpy reads past the string's buffer.
    auto u32 = [&](std::size_t p_At) {
        std::uint32_t value = 0;
        std::memcpy(&value, p_Sprite.data() + p_At, 4);
        return value;
    };
    // The word at byte 8 holds flags: bit 0x4 and bit 0x8 each put a fixed-size block between the
    // 12-byte start and the entry table. With both set, the table starts at 12 + 512 + 1024 =
    // 1548.
    const std::uint32_t flags = u32(8);
    std::size_t at = 12;
    if (flags & 0x4) at += 512;
    if (flags & 0x8) at += 1024;
    // The first word of the table is a count; a bank with no entry has no offset to damage, so the
    // test stops here instead of writing past it.
    ASSERT_GE(u32(at), 1u) << "a bank with a sprite";
    // Four times the file's length is past its end for any non-empty file: a 1,000-byte bank gets
    // the offset 4,000.
    const std::uint32_t past = static_cast<std::uint32_t>(p_Sprite.size()) * 4;
    // The offset sits in the word after the count, so only that one field changes and the file
    // keeps its size.
    std::memcpy(p_Sprite.data() + at + 4, &past, 4);
}

// One damaged tree: its name becomes the test's name, damage edits the tree before the run,
// message is matched in the error output and the log, and script is what the program plays.
struct FatalCase {
    const char* name;
    std::function<void(ScriptedGame&)> damage;
    std::string message; // the report, as logged and shown
    // By default the run only waits 600 passes before quitting, since the damage in most cases
    // stops the start-up; a case that needs play sets its own script.
    std::string script = "600 quit\n";
};

// A function-local static, built on the first call; the test body and the name generator both
// index it, so a case's position gives both its parameter and its name.
const std::vector<FatalCase>& FatalCases() {
    static const std::vector<FatalCase> cases = {
        {"a damaged world-file header",
         [](ScriptedGame& p_Game) {
             // Overwriting the first 48 bytes keeps the file's size, so only the header's content
             // is wrong.
             std::string wam = p_Game.Read("Datas/wam/demo.wam");
             wam.replace(0, 48, std::string(48, 'X'));
             p_Game.Write("Datas/wam/demo.wam", wam);
         },
         "KelWam_Load(): Can't load WAM : Datas\\wam\\demo.wam : damaged (no world in it)"},
        {"an unreadable world file",
         [](ScriptedGame& p_Game) {
             // The file is removed first because create_directory does not replace an existing
             // file; the folder then stands at the very path the loader opens.
             fs::remove(p_Game.Root() / "Datas/wam/demo.wam");
             fs::create_directory(p_Game.Root() / "Datas/wam/demo.wam");
         },
         "KelWam_Load(): Can't load WAM : Datas\\wam\\demo.wam : is a folder"},
        {"a missing scenario folder",
         [](ScriptedGame& p_Game) { fs::remove_all(p_Game.Root() / "Datas/scenar"); },
         "LoadDefNames(): fichier DEFNAMES introuvable: scenar\\defnames.con"},
        {"a chapter over 64,000 bytes",
         [](ScriptedGame& p_Game) {
             // The demo chapter plus 64,000 spaces gives the 64115 bytes in the expected report,
             // so the demo chapter itself is 115 bytes long.
             p_Game.Write("Datas/scenar/chapi000.con",
                          p_Game.Read("Datas/scenar/chapi000.con") + std::string(64000, ' '));
         },
         "LoadCurrentChap(): Buffer scenario insuffisant!!!!! pour : scenar\\chapi000.con "
         "(64115 octets, 63999 au plus)"},
        {"a sprite bank with an offset past its end",
         [](ScriptedGame& p_Game) {
             // The 32-bit sprite folder of the 800-wide menus, the bank the start page loads
             // first.
             const std::string path = "Datas/menu/spr_800/32bits/fond_debut.spr";
             std::string sprite = p_Game.Read(path);
             PointPastTheEnd(sprite);
             p_Game.Write(path, sprite);
         },
         "CInterface.ReloadSpr() : imposible de charger le SPR permanent "
         "Datas\\menu\\spr_800\\32bits\\fond_debut.spr : damaged (a count or an offset outside the file)"},
        {"a menu description with an unknown key",
         [](ScriptedGame& p_Game) {
             // Puts an unknown key line just before the first tab-prefixed "nomspr" key. If the
             // description had no such key, find would return npos and insert would throw
             // std::out_of_range.
             std::string desc = p_Game.Read("Datas/menu/desc/i_debut.kel");
             desc.insert(desc.find("\tnomspr"), "\tbidule 3\n");
             p_Game.Write("Datas/menu/desc/i_debut.kel", desc);
         },
         "erreur dans la structure du fichier : menu\\desc\\i_debut.kel : \"bidule\" inattendu"},
        {"a missing start page description",
         [](ScriptedGame& p_Game) { fs::remove(p_Game.Root() / "Datas/menu/desc/i_debut.kel"); },
         "description de page illisible : Datas\\menu\\desc\\i_debut.kel : No such file or directory"},
        {"missing menu pictures",
         [](ScriptedGame& p_Game) { fs::remove_all(p_Game.Root() / "Datas/menu/spr_800"); },
         "CInterface.ReloadSpr() : le fichier SPR Datas\\menu\\spr_800\\32bits\\fond_debut.spr ne s'ouvre "
         "pas : No such file or directory"},
        {"a missing menu folder", [](ScriptedGame& p_Game) { fs::remove_all(p_Game.Root() / "Datas/menu"); },
         "description de page illisible : Datas\\menu\\desc\\i_debut.kel : No such file or directory"},
        {"object labels that are no records",
         [](ScriptedGame& p_Game) {
             p_Game.Write("Datas/loc/text/fra/Objects.txt", "// labels\r\ngarbage\r\n");
         },
         "Fichier de données manquant ou incorrect. (loc\\text\\fra\\Objects.txt : ligne 2 : lecture code "
         "#NEW "
         "non trouve)"},
        {"missing object labels",
         [](ScriptedGame& p_Game) { fs::remove(p_Game.Root() / "Datas/loc/text/fra/Objects.txt"); },
         "Fichier de données manquant ou incorrect. (Datas\\loc\\text\\fra\\Objects.txt : No such file or "
         "directory)"},
        {"dialogue texts with a line that is no record",
         [](ScriptedGame& p_Game) { p_Game.Write("Datas/loc/text/fra/dial.txt", "\r\nbad line\r\n"); },
         "Fichier de données manquant ou incorrect. (loc\\text\\fra\\dial.txt : ligne 2 : lecture dialogue "
         "code "
         "#NEW non trouve)"},
        {"an empty start-up chapter",
         [](ScriptedGame& p_Game) { p_Game.Write("Datas/scenar/chapi000.con", ""); },
         "Fichier de données manquant ou incorrect. (scenar\\chapi000.con : aucun monde chargé par sa zone "
         "INIT)"},
        {"a missing start-up chapter",
         [](ScriptedGame& p_Game) { fs::remove(p_Game.Root() / "Datas/scenar/chapi000.con"); },
         "Fichier de données manquant ou incorrect. (Datas\\scenar\\chapi000.con : No such file or "
         "directory)"},
        {"an ambient sound list left open",
         [](ScriptedGame& p_Game) {
             // The list opens with [WarpList] and has one entry but no [EndWarpList], so the
             // reader reaches the end of the file first.
             p_Game.Write("Datas/scenar/Coorddemo.txt", "[WarpList]\r\nWarp1 1 2 3\r\n");
         },
         "Fichier de données manquant ou incorrect. (scenar\\Coorddemo.txt : fin du fichier avant "
         "[EndWarpList])"},
        {"a world file without views",
         [](ScriptedGame& p_Game) {
             // A world with one place and no view. It loads, and the missing view 1 is only looked
             // up once a game starts, which is why this case's script starts a game at 800 wide
             // before quitting.
             const std::vector<std::uint8_t> wam = tools::WamWriter().Lieu("demo", 1).End().Bytes();
             p_Game.Write("Datas/wam/demo.wam", std::string(wam.begin(), wam.end()));
         },
         "Données incohérentes. (Datas\\wam\\demo.wam : vue 1 introuvable)",
         tools::DemoStartGameLines(800, 2) + "600 quit\n"},
    };
    return cases;
}

// Each damage is a test of its own, on a tree of its own: every start is long under the
// sanitizers.
class FatalErrors : public ::testing::TestWithParam<std::size_t> {};

// One run per case: the damage is applied to a fresh tree, the case's script is played, and the
// error box, failure code and shut-down are checked.
TEST_P(FatalErrors, DamagedDataEndsTheGameWithTheBoxNamingTheFileAndAFailureCode) {
    const FatalCase& c = FatalCases()[GetParam()];
    ScriptedGame game;
    // The damage must come before Run, since the program reads its data at start-up.
    c.damage(game);
    const ScriptedRun run = game.Run(c.script);
    // The program's failure code for a fatal error is 1; output and log are printed on failure to
    // show which step went wrong.
    EXPECT_EQ(run.exitCode, 1) << run.output << run.log;
    // The box's text is written to the error output, whether a display shows it or not.
    EXPECT_NE(run.output.find("[message box, error] Kelmora3 - Error: " + c.message + "\n"),
              std::string::npos)
        << run.output;
    // The log has the message as the box shows it, in UTF-8: the numbered text read from the data
    // and the detail written in the program alike.
    EXPECT_TRUE(LogInOrder(run, {(c.message + " >>>").c_str(), "OnTerminate()", "Exiting Kelmora 3."}))
        << run.log;
}

// A test's name from the case's words: "a chapter over 64,000 bytes" -> AChapterOver64000Bytes.
std::string CamelCase(const std::string& p_Words) {
    // Keeps letters and digits only, so the result is a valid test name for gtest, which allows no
    // spaces or punctuation.
    std::string name;
    bool upper = true;
    for (const char c : p_Words) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            // Spaces and hyphens start a new word. Other punctuation is dropped without changing
            // the flag, so "64,000" stays "64000", and a comma after a space still leaves the next
            // letter upper-case.
            upper = upper || c == ' ' || c == '-';
            continue;
        }
        // Digits pass through toupper unchanged; "world-file" becomes "WorldFile". Two case names
        // that differ only in punctuation would give the same test name, which gtest rejects.
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}

// One test per index from 0 up to the number of cases, each named from its case's words.
INSTANTIATE_TEST_SUITE_P(EveryDamage, FatalErrors, ::testing::Range<std::size_t>(0, FatalCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& p_Info) {
                             return CamelCase(FatalCases()[p_Info.param].name);
                         });

// A kill in the middle of a write leaves its temporary beside the file; the next start removes it.
TEST(CutWrites, TheirTemporariesAreRemovedAtStart) {
    ScriptedGame game;
    // One temporary for each of the configuration, the log and a saved log, as a cut write would
    // leave them beside their files.
    const char* const names[] = {"Kelmora3.cfg.tmp", "kelmora3.log.tmp", "KeLog_ERR0101_000003.log.tmp"};
    for (const char* name : names)
        game.Write(std::string("Datas/") + name, "cut sho");
    // Start-up must remove the temporaries before the run ends normally after 100 passes.
    const ScriptedRun run = game.Run("100 quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(run.LogHas(
            std::string("Fichier temporaire d'une écriture interrompue supprimé : Datas\\") + name))
            << run.log;
        // Each temporary is both reported in the log and gone from the tree.
        EXPECT_FALSE(fs::exists(game.Root() / "Datas" / name));
    }
}

// The lock file's name for the demo's instance.
std::string LockFileName() {
    // Built with the real user id, as the expected log lines and paths use it, so the name matches
    // the lock of the user running the tests.
    return "kelmora-" + std::to_string(getuid()) + "-Kelmora_3.lock";
}

// Each folder is a test of its own, on a tree of its own.
class InstanceLockFolder : public ::testing::TestWithParam<std::size_t> {};

TEST_P(InstanceLockFolder, AFolderThatCannotHoldTheLockIsNoSecondCopy) {
    ScriptedGame game;
    // TMPDIR is pointed here for every case, so a fallback lock lands inside this tree and can be
    // checked.
    const fs::path fallback = game.Root() / "tmp"; // the system's temporary folder of these runs
    fs::create_directory(fallback);
    const fs::path file = game.Root() / "a-file";
    game.Write("a-file", "not a folder");
    const fs::path readOnly = game.Root() / "read-only";
    fs::create_directory(readOnly);
    // Read and enter rights only: creating the lock file there fails, unless the run is root.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string missing = (game.Root() / "missing").string();
    const struct Case {
        const char* name;
        std::vector<std::string> environment;
        bool fallsBack;
    } cases[] = {
        {"KELMORA_LOCK_DIR names a missing folder", {"KELMORA_LOCK_DIR=" + missing}, true},
        {"KELMORA_LOCK_DIR names a file", {"KELMORA_LOCK_DIR=" + file.string()}, true},
        // Root writes there all the same.
        {"KELMORA_LOCK_DIR names a folder that cannot be written",
         {"KELMORA_LOCK_DIR=" + readOnly.string()},
         geteuid() != 0},
        {"a stale XDG_RUNTIME_DIR", {"KELMORA_LOCK_DIR=", "XDG_RUNTIME_DIR=" + missing}, true},
    };
    const Case& c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.environment = c.environment;
    // Added after the case's variables, so every case shares the same fallback.
    options.environment.push_back("TMPDIR=" + fallback.string());
    const ScriptedRun run = game.Run("100 quit\n", options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("already running"), std::string::npos) << run.output;
    EXPECT_TRUE(LogInOrder(run, {"KelDisplay_OpenWindow()", "Exiting Kelmora 3."})) << run.log;
    // The fallback's lock is logged, and its file exists, exactly when the case expects the
    // fallback.
    EXPECT_EQ(run.LogHas("Verrou d'instance pris dans " + (fallback / LockFileName()).string()), c.fallsBack)
        << run.log;
    EXPECT_EQ(fs::exists(fallback / LockFileName()), c.fallsBack);
    fs::permissions(readOnly, fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(InstanceLock, InstanceLockFolder, ::testing::Range<std::size_t>(0, 4),
                         [](const ::testing::TestParamInfo<std::size_t>& p_Info) {
                             // The names are indexed by the parameter, so their order must follow
                             // the cases array above.
                             return std::string(
                                 std::data({"AMissingFolder", "AFile", "AFolderThatCannotBeWritten",
                                            "AStaleRuntimeFolder"})[p_Info.param]);
                         });

// Both the chosen lock folder and the temporary folder are missing, so no lock can be taken
// anywhere.
TEST(InstanceLock, WithoutAnyFolderForTheLockTheGameSaysWhyAndEndsNonZero) {
    ScriptedGame game;
    const std::string missing = (game.Root() / "missing").string(),
                      noTemporary = (game.Root() / "no-tmp").string();
    RunOptions options;
    options.environment = {"KELMORA_LOCK_DIR=" + missing, "TMPDIR=" + noTemporary};
    const ScriptedRun run = game.Run("100 quit\n", options);
    // Unlike a refused second copy, which ends with 0, failing to take any lock ends with 1.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    // The box names both paths tried, in order, each with its system error text.
    EXPECT_NE(
        run.output.find("[message box, error] Kelmora3 - Error: Kelmora 3 cannot make sure it runs only "
                        "once: no folder can hold its lock file.\n" +
                        missing + "/" + LockFileName() + ": No such file or directory\n" + noTemporary + "/" +
                        LockFileName() + ": No such file or directory\n"),
        std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("already running"), std::string::npos) << run.output;
    // The window never opens: the lock is checked before the display.
    EXPECT_FALSE(run.LogHas("KelDisplay_OpenWindow()")) << run.log;
}

// Two separate trees whose lock folder is missing share one fallback folder, so only the
// fallback's lock can make the second copy wait its turn.
TEST(InstanceLock, ARunningCopyHoldingTheLockInTheFallbackIsAlreadyRunning) {
    ScriptedGame first;
    ScriptedGame second;
    const fs::path shared = first.Root() / "tmp";
    fs::create_directory(shared);
    RunOptions options;
    options.environment = {"KELMORA_LOCK_DIR=" + (first.Root() / "missing").string(),
                           "TMPDIR=" + shared.string()};
    std::atomic<bool> secondDone{false};
    RunOptions firstOptions = options;
    // The first copy's long script would outlast the test; terminateWhen stops it as soon as the
    // second copy is done, and the timeout bounds the whole run.
    firstOptions.timeoutSeconds = 110;
    firstOptions.terminateWhen = [&] { return secondDone.load(); };
    ScriptedRun firstRun;
    // It plays until the second copy has been tried, then gets SIGTERM.
    std::thread running([&] { firstRun = first.Run("1000000 quit\n", firstOptions); });
    // Polls the first copy's log for up to 60 seconds until its lock is taken. If the deadline
    // passes, the second copy starts anyway and the checks below fail.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (first.RunningLog().find("Verrou d'instance pris dans") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Same environment but without terminateWhen, so the second copy ends on its own.
    const ScriptedRun secondRun = second.Run("100 quit\n", options);
    // Set only after the second run returns, so the first copy holds its lock for the whole of the
    // second attempt.
    secondDone = true;
    running.join();
    // A refused second copy ends with 0, not as a failure.
    EXPECT_EQ(secondRun.exitCode, 0) << secondRun.output;
    EXPECT_NE(secondRun.output.find("kelmora3: Kelmora 3 is already running; this copy quits.\n"),
              std::string::npos)
        << secondRun.output;
    EXPECT_TRUE(secondRun.LogHas("Instance Kelmora 3 déjà prise : " + (shared / LockFileName()).string()))
        << secondRun.log;
    EXPECT_FALSE(secondRun.LogHas("KelDisplay_OpenWindow()"));
    // The first copy, stopped by the termination signal, still ends with 0 after opening its
    // window.
    EXPECT_EQ(firstRun.exitCode, 0) << firstRun.output;
    EXPECT_TRUE(firstRun.LogHas("KelDisplay_OpenWindow()"));
}

// A folder where the copy of the log goes: the player is told where the run's log stayed.
TEST(CutWrites, AFolderInTheWayOfTheLogsCopyIsReportedAndTheLogStays) {
    ScriptedGame game;
    // A file inside keeps the folder non-empty, so the start's clean-up of temporaries leaves it,
    // and creating the log's temporary fails with "Is a directory".
    game.Write("Datas/kelmora3.log.tmp/in-the-way", "x");
    const ScriptedRun run = game.Run("100 quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(
        run.output.find("kelmora3: le journal n'a pas pu être copié (création de Datas/kelmora3.log.tmp : Is "
                        "a directory) ; il reste dans Datas/KeLog_Crash"),
        std::string::npos)
        << run.output;
    EXPECT_TRUE(
        LogInOrder(run, {"Datas\\kelmora3.log.tmp est un dossier", "Exiting Kelmora 3.", "Quit at: "}))
        << run.log;
    // The log's copy was never made; the log stays in the folder named in the message.
    EXPECT_FALSE(fs::exists(game.Root() / "Datas" / "kelmora3.log"));
}

// Both copies use one tree and one lock folder, and both start under the same fixed clock.
TEST(InstanceLock, ASecondCopyStartedBesideTheFirstLeavesItsLogWhole) {
    // As a double click starts them, on the same tree: under the fixed clock both start in the
    // same second.
    ScriptedGame game;
    std::atomic<bool> secondDone{false};
    RunOptions options;
    options.timeoutSeconds = 110;
    options.terminateWhen = [&] { return secondDone.load(); };
    ScriptedRun firstRun;
    std::thread running([&] { firstRun = game.Run("1000000 quit\n", options); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The second copy waits until the first has opened its window, so the first copy's log already
    // has lines the second could clobber.
    while (game.RunningLog().find("KelDisplay_OpenWindow()") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A snapshot of the first copy's log so far; its final log must begin with exactly these
    // lines.
    const std::string firstLines = game.RunningLog();
    const std::string root = game.Root().string();
    // Started directly rather than through ScriptedGame, with the same tree, lock folder and dummy
    // display and sound drivers, so it meets the first copy's lock.
    const testing_support::ProgramResult second = testing_support::RunProgram(
        KELMORA3_PATH, {"--fixed-step", "20", "--seed", "1"},
        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "KELMORA_REGISTRY=" + root + "/registry.ini",
         "KELMORA_LOCK_DIR=" + root, "KELMORA_DISCS=" + tools::DemoDiscFolders(root)},
        root);
    secondDone = true;
    running.join();
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("already running"), std::string::npos) << second.output;
    EXPECT_EQ(firstRun.exitCode, 0) << firstRun.output;
    ASSERT_NE(firstLines.find("KelDisplay_OpenWindow()"), std::string::npos);
    // rfind at position 0 tests for a prefix: the first log kept its opening lines untouched by
    // the second copy.
    EXPECT_EQ(firstRun.log.rfind(firstLines, 0), 0u) << firstRun.log;
    EXPECT_TRUE(LogInOrder(firstRun, {"KelDisplay_OpenWindow()", "Exiting Kelmora 3.", "Quit at: "}));
    EXPECT_FALSE(firstRun.LogHas("déjà prise"));
    // The second copy's log stays under its own name, saying why it quit.
    std::vector<std::string> kept;
    // Only the second copy's log should sit in Datas under a KeLog_ name.
    for (const auto& entry : fs::directory_iterator(game.Root() / "Datas"))
        if (entry.path().filename().string().starts_with("KeLog_")) kept.push_back(entry.path().string());
    ASSERT_EQ(kept.size(), 1u);
    // A missing file reads as empty, so the checks below fail instead of throwing.
    const std::string secondLog = testing_support::ReadOutputFile(kept[0]).value_or("");
    EXPECT_NE(secondLog.find("Instance Kelmora 3 déjà prise"), std::string::npos) << secondLog;
    EXPECT_EQ(secondLog.find("KelDisplay_OpenWindow()"), std::string::npos) << secondLog;
}

// Two lines of script: at pass N a large negative move pins the cursor to the top-left corner, and
// at pass N+1 it moves by the sprite's centre. A sprite at X 100 and width 50 gives a move of 125
// across. The sprite's placement is taken at 640 wide.
std::string MouseOnto(int p_Pass, const std::string& p_Sprite) {
    const tools::SprPicture picture = tools::DemoMenuSprite(p_Sprite, 640).front();
    return std::to_string(p_Pass) + " move-by -4000 -4000\n" + std::to_string(p_Pass + 1) + " move-by " +
           std::to_string(picture.X + picture.Width / 2) + " " +
           std::to_string(picture.Y + picture.Height / 2) + "\n";
}

// A data folder made read-only during play: the configuration written at a menu click cannot
// be created. The old file stays, the player is told the cause once, and play goes on.
TEST(ConfigurationWrite, AFileThatCannotBeCreatedIsAWarningAndPlayGoesOn) {
    ScriptedGame game;
    // 640 by 480, to match the sprite placement MouseOnto uses.
    game.SetWindowSize(640, 480);
    const std::string before = game.Read("Datas/Kelmora3.cfg");
    // A folder where the temporary goes refuses it as a read-only folder would, even to root (not
    // empty, so that the start's clean-up of temporaries leaves it).
    game.Write("Datas/Kelmora3.cfg.tmp/in-the-way", "x");
    RunOptions options;
    // 40 ms passes, so the clicks fall where a player's would.
    options.stepMs = 40;
    options.timeoutSeconds = 100;
    // Loads a game, returns to the game menu with Escape, clicks save, then answers the next page
    // with bt_non; the log line at pass 80 shows play went on after the warning.
    const std::string script = "2 expect-mode 6\n" + MouseOnto(3, "bt_load1") +
                               "27 click left\n36 expect-mode 3\n39 key-down Escape\n40 key-up Escape\n"
                               "42 expect-mode 6\n" +
                               MouseOnto(43, "bt_sauver") + "45 click left\n" + MouseOnto(71, "bt_non") +
                               "73 click left\n80 log test: played on\n90 quit\n";
    const ScriptedRun run = game.Run(script, options);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.log;
    const std::string box =
        "[message box, warning] Kelmora3 - Error: Les réglages n'ont pas pu être enregistrés, "
        "le fichier précédent est gardé.\ncréation de Datas/Kelmora3.cfg.tmp : Is a directory\n";
    // The warning box shows the cause once, naming the temporary that could not be created.
    EXPECT_NE(run.output.find(box), std::string::npos) << run.output;
    // No error box: the failed write ends nothing.
    EXPECT_EQ(run.output.find("[message box, error]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Fichier de donnees manquant"), std::string::npos) << run.output;
    EXPECT_TRUE(
        LogInOrder(run, {"KelConfig_MainWrite : Impossible d'écrire dans le fichier .cfg, l'ancien est gardé",
                         "test: played on", "Exiting Kelmora 3."}))
        << run.log;
    // The old configuration is left exactly as it was before the run.
    EXPECT_EQ(game.Read("Datas/Kelmora3.cfg"), before);
}

} // namespace
