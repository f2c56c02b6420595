// Scripted runs of the game program: the demo's script, repeatability under the fixed clock,
// the script's errors and checks, a recorded session replayed, and the kit's region compare.
#include "tests/e2e/route_start.h"
#include "tests/support/run_program.h"
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_dialogue.h"
#include "tools/demo/demo_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testing_support::Capture;
using testing_support::LogInOrder;
using testing_support::Region;
using testing_support::RegionMatches;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;
using testing_support::ShowsMenuSprite;

namespace {

// A recording with a script's shot lines put back: each shot goes before the first recorded line
// of its pass or a later one, so that it is taken at its pass's first read of the input, as the
// script took it, and a line recorded at a later read of that pass (N:K) still plays there.
std::string WithShots(const std::string& p_Recorded, const std::string& p_Shots) {
    std::istringstream shots(p_Shots), recorded(p_Recorded);
    std::string out, shot;
    const auto pass = [](const std::string& p_Line) { return std::stoi(p_Line); };
    bool pending = static_cast<bool>(std::getline(shots, shot));
    for (std::string line; std::getline(recorded, line);) {
        // The head's settings ("fixed-step 20", "seed 1") stay first.
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line.front()))) {
            out += line + "\n";
            continue;
        }
        for (; pending && pass(shot) <= pass(line); pending = static_cast<bool>(std::getline(shots, shot)))
            out += shot + "\n";
        out += line + "\n";
    }
    for (; pending; pending = static_cast<bool>(std::getline(shots, shot)))
        out += shot + "\n";
    return out;
}

// The head of a recording made with --fixed-step 20 --seed 1, its start (the moment it began)
// taken from the recording itself.
std::string RecordedHead(const std::string& p_Recorded) {
    const std::string head = "fixed-step 20\nseed 1\nstart ";
    if (p_Recorded.rfind(head, 0) != 0) return head;
    return p_Recorded.substr(0, p_Recorded.find('\n', head.size()) + 1);
}

// The local date and time now, as a recording's head writes it.
std::string LocalStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// The dates a player reads (p_Format, as strftime writes it) from a head's start (YYYY-MM-DD
// HH:MM:SS) to p_Seconds after it, on the recording's calendar.
std::vector<std::string> DatesAfter(const std::string& p_Start, int p_Seconds, const char* p_Format) {
    std::tm start{};
    if (!strptime(p_Start.c_str(), "%Y-%m-%d %H:%M:%S", &start)) return {};
    const std::time_t first = timegm(&start);
    std::vector<std::string> dates;
    for (int second = 0; second <= p_Seconds; ++second) {
        const std::time_t at = first + second;
        std::tm parts{};
        gmtime_r(&at, &parts);
        char text[32];
        std::strftime(text, sizeof text, p_Format, &parts);
        dates.push_back(text);
    }
    return dates;
}

TEST(ScriptedRun, TheDemoScriptDrivesTheGameAndRepeatsByteForByte) {
    ScriptedGame game;
    // The demo's window at 640 x 480: the walk draws a few hundred frames with the sanitizers.
    game.SetWindowSize(640, 480);
    // The demo's script clicks the first slot where an 800-wide window shows it.
    std::string script = game.Read("demo.script");
    const std::string start800 = tools::DemoStartGameLines(800, 20);
    ASSERT_NE(script.find(start800), std::string::npos);
    script.replace(script.find(start800), start800.size(), tools::DemoStartGameLines(640, 20));
    testing_support::RunOptions options;
    options.timeoutSeconds = 100;
    const ScriptedRun run = game.Run(script, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The intro (this tree has none) gave way to the start page, whose first slot started a new
    // game in view 1 (as expect-mode checked); the clicks walked from view to view, the close box
    // ended the game.
    EXPECT_TRUE(LogInOrder(run, {"KelDisplay_OpenWindow()", "demo: start", "Chargement d'un fichier init",
                                 "demo: view 1", "bruitages vent1.apc", "demo: clicked",
                                 "------- Warp vue02.jp6 ------- chapter 600 --",
                                 "------- Warp vue03.tga ------- chapter 600 --", "Exiting Kelmora 3."}));
    EXPECT_FALSE(run.LogHas("<<< erreur : expect-mode"));
    ASSERT_EQ(run.shots.count("start"), 1u);
    const Capture& start = run.shots.at("start");
    EXPECT_EQ(start.width, 640);
    EXPECT_EQ(start.height, 480);
    // The start page: its slots and its quit button, none hovered.
    for (const char* button : {"bt_load1", "bt_load3", "bt_load5", "bt_quit"})
        EXPECT_TRUE(ShowsMenuSprite(start, button, 0));
    EXPECT_EQ(run.shots.size(), 6u);

    const ScriptedRun again = game.Run(script, options);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.log, run.log);
    EXPECT_EQ(again.shotFiles, run.shotFiles);
}

TEST(ScriptedRun, TheDemoScriptPlaysWithTheLogOnAsOne) {
    // The configuration as the README writes it.
    ScriptedGame game;
    std::string configuration = game.Read("Datas/Kelmora3.cfg");
    const std::size_t key = configuration.find("LogFile");
    ASSERT_NE(key, std::string::npos) << configuration;
    const std::size_t end = configuration.find_first_of("\r\n", key);
    configuration.replace(key, end - key, "LogFile = 1");
    game.Write("Datas/Kelmora3.cfg", configuration);
    testing_support::RunOptions options;
    options.timeoutSeconds = 100;
    const ScriptedRun run = game.Run(game.Read("demo.script"), options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(LogInOrder(run, {"demo: start", "demo: view 1", "Exiting Kelmora 3.", "Quit at: "}));
    EXPECT_FALSE(run.LogHas("<<< erreur : expect-mode"));
}

// The environment of a run started by hand on the game's tree, headless.
std::vector<std::string> HeadlessEnvironment(const ScriptedGame& p_Game) {
    const std::string root = p_Game.Root().string();
    return {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "KELMORA_REGISTRY=" + root + "/registry.ini",
            "KELMORA_LOCK_DIR=" + root};
}

TEST(CommandLine, AMistakeIsRefusedWithTheUsageAndHelpListsTheOptions) {
    ScriptedGame game;
    const std::string root = game.Root().string();
    const std::vector<std::string> environment = HeadlessEnvironment(game);
    struct Mistake {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Mistake mistakes[] = {
        {{"--bogus"}, "kelmora3: unknown option '--bogus'\n"},
        {{"--replay", "demo.script"}, "kelmora3: unknown option '--replay'\n"},
        {{"--scirpt", "demo.script"}, "kelmora3: unknown option '--scirpt'\n"},
        {{"--seed", "3", "demo.script"}, "kelmora3: unexpected argument 'demo.script'\n"},
        {{"--script"}, "kelmora3: --script: expected a value after it\n"},
        {{"--seed", "1", "--fixed-step"}, "kelmora3: --fixed-step: expected a value after it\n"},
        {{"--seed", "abc"}, "kelmora3: --seed: expected a whole number from 0 to 4294967295, found 'abc'\n"},
        // An empty file name plays no script and records nothing: refused, not taken in silence.
        {{"--script", ""}, "kelmora3: --script: expected a file name, found an empty value\n"},
        {{"--record", ""}, "kelmora3: --record: expected a file name, found an empty value\n"},
        // A left-over argument is refused wherever it stands, beside --help too.
        {{"--help", "extra"}, "kelmora3: unexpected argument 'extra'\n"},
        {{"extra", "--help"}, "kelmora3: unexpected argument 'extra'\n"},
        {{"--help", "--bogus"}, "kelmora3: unknown option '--bogus'\n"},
        {{"--help", "--help"}, "kelmora3: unexpected argument '--help'\n"},
    };
    const auto refused = [&](const std::string& p_Program, const Mistake& p_Mistake) {
        SCOPED_TRACE(p_Program + " " + p_Mistake.arguments.front() + " " + p_Mistake.arguments.back());
        const testing_support::ProgramResult result =
            testing_support::RunProgram(p_Program, p_Mistake.arguments, environment, root);
        EXPECT_EQ(result.exitCode, 2) << result.output;
        EXPECT_NE(result.output.find(p_Mistake.message), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("usage: kelmora3 [--script FILE] [--record FILE] [--fixed-step MS] "
                                     "[--seed N] [--help]\n"),
                  std::string::npos)
            << result.output;
        EXPECT_EQ(result.output.find(p_Program), std::string::npos) << "one name for the program";
        for (const auto& entry : fs::directory_iterator(game.Root() / "Datas"))
            EXPECT_FALSE(entry.path().filename().string().starts_with("KeLog_")) << "the game started";
    };
    for (const Mistake& mistake : mistakes)
        refused(KELMORA3_PATH, mistake);
    // Started through a link of another name, the program keeps its one name, in the refusals of
    // the options the process entry takes as in those of the start-up.
    const std::string link = (game.Root() / "k3").string();
    fs::create_symlink(KELMORA3_PATH, link);
    refused(link, mistakes[0]);
    refused(link, {{"--seed", "abc"}, "kelmora3: --seed: expected a whole number"});
    const testing_support::ProgramResult help =
        testing_support::RunProgram(KELMORA3_PATH, {"--seed", "1", "--help"}, environment, root);
    EXPECT_EQ(help.exitCode, 0) << help.output;
    for (const char* option : {"--script FILE", "--record FILE", "--fixed-step MS", "--seed N", "--help"})
        EXPECT_NE(help.output.find("\n  " + std::string(option) + " "), std::string::npos)
            << option << help.output;
    // What a recording runs on and begins with; what a fixed step repeats, and where.
    for (const char* words :
         {"paced to real time", "its step, its seed", "date and time it began", "same video driver"})
        EXPECT_NE(help.output.find(words), std::string::npos) << words << help.output;
}

// A script's own fault names its file and line, without the usage line that answers a mistaken
// command line.
TEST(CommandLine, AScriptsFaultIsToldWithoutTheUsage) {
    ScriptedGame game;
    game.Write("bad.script", "1 log fine\n2 jump\n");
    const testing_support::ProgramResult script = testing_support::RunProgram(
        KELMORA3_PATH, {"--script", "bad.script"}, HeadlessEnvironment(game), game.Root().string());
    EXPECT_EQ(script.exitCode, 2) << script.output;
    EXPECT_NE(script.output.find("script bad.script, line 2: expected a command"), std::string::npos)
        << script.output;
    EXPECT_EQ(script.output.find("usage: "), std::string::npos) << script.output;
}

// A script or a recording that cannot serve ends the program at once, before the game starts,
// naming the file and the cause, with code 2 and without the usage line: a folder named as the
// script (by the option or the environment), the script's own file named as the recording
// (which is left as it was), a named pipe named as the recording (nothing reads it: the game
// would wait on its open). A recording is written only by a game that runs: --help leaves it as it
// was.
TEST(CommandLine, AScriptOrRecordingThatCannotServeEndsTheStartNamingItsCause) {
    ScriptedGame game;
    const std::string root = game.Root().string();
    const std::vector<std::string> environment = HeadlessEnvironment(game);
    fs::create_directories(game.Root() / "scripts");
    const std::string script = "0 log fine\n5 quit\n";
    game.Write("play.script", script);
    fs::create_symlink("play.script", game.Root() / "link.script");
    ASSERT_EQ(::mkfifo((game.Root() / "pipe.script").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        const char* message;
    } refused[] = {
        {{"--script", "scripts"}, {}, "kelmora3: cannot read the script scripts: is a folder\n"},
        {{}, {"KELMORA_SCRIPT=scripts"}, "kelmora3: cannot read the script scripts: is a folder\n"},
        {{"--script", "none.script"},
         {},
         "kelmora3: cannot read the script none.script: No such file or directory\n"},
        {{"--script", "play.script", "--record", "play.script"},
         {},
         "kelmora3: --record: cannot write play.script: it is the script being played"},
        {{"--script", "play.script", "--record", "link.script"},
         {},
         "kelmora3: --record: cannot write link.script: it is the script being played"},
        {{"--record", "pipe.script"},
         {},
         "kelmora3: --record: cannot write pipe.script: is a named pipe, not a file\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> variables = environment;
        variables.insert(variables.end(), c.environment.begin(), c.environment.end());
        const testing_support::ProgramResult result =
            testing_support::RunProgram(KELMORA3_PATH, c.arguments, variables, root);
        EXPECT_EQ(result.exitCode, 2) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("usage: "), std::string::npos) << result.output;
        EXPECT_EQ(game.Read("play.script"), script);
        for (const auto& entry : fs::directory_iterator(game.Root() / "Datas"))
            EXPECT_FALSE(entry.path().filename().string().starts_with("KeLog_")) << "the game started";
    }

    game.Write("kept.script", script);
    const testing_support::ProgramResult help =
        testing_support::RunProgram(KELMORA3_PATH, {"--record", "kept.script", "--help"}, environment, root);
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_EQ(game.Read("kept.script"), script);
}

// A script saved with a UTF-8 byte-order mark, or with lines that end with CR alone, plays as
// it would with neither.
TEST(ScriptedRun, AScriptWithAByteOrderMarkOrCrLineEndsPlays) {
    ScriptedGame game;
    for (const std::string& script : {std::string("\xEF\xBB\xBF") + "0 log marked: start\n5 quit\n",
                                      std::string("0 log marked: start\r30 close\r")}) {
        SCOPED_TRACE(testing::PrintToString(script));
        const ScriptedRun run = game.Run(script);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(LogInOrder(run, {"marked: start", "Exiting Kelmora 3."}));
    }
}

// A recording that cannot be written once the game runs (here a device that is always full) is
// told at the write that failed, on standard error and in the log, naming the file and the
// cause; the game plays on to its end, and the run ends with a non-zero code.
TEST(ScriptedRun, ARecordingThatCannotBeWrittenIsToldAndTheRunFails) {
    ScriptedGame game;
    const ScriptedRun run = game.Run("3 key-down Escape\n4 key-up Escape\n6 log test: after\n10 close\n",
                                     {.record = "/dev/full"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const char* message = "--record: cannot write /dev/full: No space left on device";
    EXPECT_NE(run.output.find(std::string("kelmora3: ") + message), std::string::npos) << run.output;
    EXPECT_TRUE(LogInOrder(run, {message, "test: after", "Exiting Kelmora 3."}));
}

TEST(ScriptedRun, ABadLineStopsTheRunAtStartWithItsNumber) {
    const struct {
        std::string script;
        const char* message;
    } cases[] = {
        {"0 log a\nfive shot x\n", "line 2: expected a pass number or a time in milliseconds"},
        {"# comment\n\n3 jump\n", "line 3: expected a command (key-down"},
        {"1 key-down NoSuchKey\n", "line 1: expected a key name after key-down, found 'NoSuchKey'"},
        {"1 move 10\n", "line 1: expected two whole numbers after move"},
        {"1 click both\n", "line 1: expected a button (left, right, middle or x1) after click"},
        {"1 shot ../outside\n", "line 1: expected a shot name"},
        {"1 expect-mode menu\n", "line 1: expected a mode number after expect-mode, found 'menu'"},
        {"1 quit now\n", "line 1: expected nothing more after quit, found 'now'"},
        // "0 quit" saved as UTF-16 with its mark.
        {std::string("\xFF\xFE\x30\0 \0q\0u\0i\0t\0\n\0", 16),
         "kelmora3: script run.script: UTF-16 text, UTF-8 or ASCII expected\n"},
        {"0 quit\n" + std::string(10 * 1024 * 1024, 'z') + "\n",
         "line 2: expected a pass number or a time in milliseconds (like 12 or 1500ms), found "
         "'zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...' (10485760 bytes)\n"},
    };
    ScriptedGame game;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.script.substr(0, 40)));
        const ScriptedRun run = game.Run(c.script);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output.substr(0, 1000);
        EXPECT_LT(run.output.size(), 1000u) << "a line of the message, not of the script";
        EXPECT_TRUE(run.log.empty()) << "the game did not start";
    }
}

TEST(ScriptedRun, AFailedModeCheckEndsTheRunNamingBothModes) {
    ScriptedGame game;
    const ScriptedRun run = game.Run("3 expect-mode 3\n100 close\n");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const char* message = "expect-mode at line 1: the main-loop mode is 6 (MENU), expected 3 (WARP)";
    EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    EXPECT_TRUE(LogInOrder(run, {message, "Exiting Kelmora 3."}));
}

TEST(ScriptedRun, AWaitHoldsTheScriptUntilItsModeOrLogLineAndEndsTheRunPastItsLimit) {
    ScriptedGame game;
    // A new game from the start page's first slot, each step once the one before is there,
    // however many passes that took.
    const tools::SprPicture slot = tools::DemoMenuSprite("bt_load1", 800).front();
    const ScriptedRun run =
        game.Run("0 wait 100 mode 6\n+0 log test: menus\n+0 move-by -4000 -4000\n+1 move-by " +
                 std::to_string(slot.X + slot.Width / 2) + " " + std::to_string(slot.Y + slot.Height / 2) +
                 "\n+1 click left\n"
                 "+0 wait 100 mode 3\n+0 log test: in the game\n"
                 "0 wait 1000ms log test: in the game\n+0 expect-mode 3\n+1 close\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(LogInOrder(run, {"test: menus", "------- Warp vue01.hnm ------- chapter 600 --",
                                 "test: in the game", "Exiting Kelmora 3."}));

    const struct {
        const char* script;
        const char* message;
    } late[] = {
        {"0 wait 5 mode 3\n100 close\n",
         "wait at line 1: the main-loop mode is still 6 (MENU) after 5 passes, expected 3 (WARP)"},
        {"2 log test: here\n3 wait 400ms log test: there\n100 close\n",
         "wait at line 2: no line of the log holds 'test: there' after 400 ms"},
    };
    for (const auto& c : late) {
        SCOPED_TRACE(c.script);
        const ScriptedRun failed = game.Run(c.script);
        EXPECT_EQ(failed.exitCode, 1) << failed.output;
        EXPECT_NE(failed.output.find(c.message), std::string::npos) << failed.output;
        EXPECT_TRUE(LogInOrder(failed, {c.message, "Exiting Kelmora 3."}));
    }
}

TEST(ScriptedRun, ARecordedSessionReplaysToTheSameCapturesAndLog) {
    ScriptedGame game;
    const std::string shots = "2 shot first\n12 shot last\n";
    // The shots at their passes. Escape on the start page opens the game menu.
    const ScriptedRun played =
        game.Run("2 shot first\n3 key-down Escape\n4 key-up Escape\n6 move-by 15 -7\n7 button-down left\n"
                 "9 button-up left\n10 wheel -2\n12 shot last\n14 close\n",
                 {.record = "session.script"});
    ASSERT_EQ(played.exitCode, 0) << played.output;
    const std::string recorded = game.Read("session.script");
    EXPECT_EQ(recorded, RecordedHead(recorded) +
                            "3 key-down Escape\n4 key-up Escape\n6 move-by 15 -7\n7 button-down left\n"
                            "9 button-up left\n10 wheel -2\n14 close\n");

    // The recording holds the input only: the shots go back in at their passes.
    const ScriptedRun replayed = game.Run(WithShots(recorded, shots));
    EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
    EXPECT_EQ(replayed.log, played.log);
    EXPECT_EQ(replayed.shotFiles, played.shotFiles);
    EXPECT_EQ(replayed.shotFiles.size(), 2u);
}

// A session played with an absolute pointer (a tablet, a remote desktop) as well as a mouse: the
// pointer onto the first slot, a click, a turn of the view by the mouse, Escape, the pointer onto
// "Retour au jeu" and a click, then Escape again and a save from the game menu. The recording holds
// the pointer's places and the local date and time it began, which dates the save and the log (not
// 2001-01-01, the calendar of a script that sets no start); played back on that start it starts the
// same game, goes back to it and saves it, to the same frames, log and save, byte for byte.
TEST(ScriptedRun, ARecordedAbsolutePointerReplaysToTheSameCapturesAndLog) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    const auto centre = [](const char* p_Sprite) {
        const tools::SprPicture button = tools::DemoMenuSprite(p_Sprite, 640).front();
        return std::to_string(button.X + button.Width / 2) + " " +
               std::to_string(button.Y + button.Height / 2);
    };
    const std::string input = "4 point " + centre("bt_load1") +
                              "\n6 button-down left\n7 button-up left\n16 move-by -200 0\n"
                              "32 key-down Escape\n33 key-up Escape\n36 point " +
                              centre("bt_retour") +
                              "\n38 button-down left\n39 button-up left\n"
                              "52 key-down Escape\n53 key-up Escape\n56 point " +
                              centre("bt_sauver") + "\n58 button-down left\n59 button-up left\n96 point " +
                              centre("bt_oui") + "\n98 button-down left\n99 button-up left\n110 close\n";
    const std::string shots = "2 shot start\n5 shot pointed\n14 shot view\n30 shot turned\n35 shot menu\n"
                              "50 shot back\n94 shot save\n";
    const std::string before = LocalStamp();
    const ScriptedRun played = game.Run(WithShots(input, shots), {.record = "session.script"});
    const std::string after = LocalStamp();
    ASSERT_EQ(played.exitCode, 0) << played.output;
    EXPECT_TRUE(LogInOrder(played, {"Bouton Load 1", "Chargement d'un fichier init", "Return to game demandé",
                                    "-- Fin de la sauvegarde --", "Exiting Kelmora 3."}));
    const std::string recorded = game.Read("session.script");
    EXPECT_EQ(recorded, RecordedHead(recorded) + input);
    const std::string start = RecordedHead(recorded).substr(RecordedHead(recorded).rfind("start ") + 6, 19);
    EXPECT_LE(before, start);
    EXPECT_GE(after, start);
    // The save and the log read the recording's calendar: its start, moved on by the few seconds of
    // the game's clock the session took.
    const std::string save = game.Read("Datas/save/game1_1.sav");
    const std::size_t date = save.find("DateAndTime = ");
    ASSERT_NE(date, std::string::npos) << save;
    const auto dated = [&](const char* p_Format, const std::string& p_Date) {
        const std::vector<std::string> dates = DatesAfter(start, 60, p_Format);
        return std::find(dates.begin(), dates.end(), p_Date) != dates.end();
    };
    EXPECT_TRUE(dated("%m/%d/%y %H:%M:%S", save.substr(date + 14, 17)))
        << save.substr(date, 31) << " for a recording begun at " << start;
    const std::size_t banner = played.log.find("Kelmora3.Log - ");
    ASSERT_NE(banner, std::string::npos) << played.log;
    EXPECT_TRUE(dated("%m/%d/%y - %H:%M:%S", played.log.substr(banner + 15, 19)))
        << played.log.substr(banner, 34) << " for a recording begun at " << start;

    // The replay starts from the tree the recording started from: no save.
    for (const char* file : {"Datas/save/game1_1.sav", "Datas/menu/spr_640/32bits/save/game1_1.sav.spr"})
        ASSERT_TRUE(fs::remove(game.Root() / file)) << file;
    const ScriptedRun replayed = game.Run(WithShots(recorded, shots));
    EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
    EXPECT_EQ(replayed.log, played.log);
    EXPECT_EQ(replayed.shotFiles, played.shotFiles);
    EXPECT_EQ(replayed.shotFiles.size(), 7u);
    EXPECT_EQ(game.Read("Datas/save/game1_1.sav"), save);
    // The view turned, and came back as it was left.
    EXPECT_NE(played.shotFiles.at("view"), played.shotFiles.at("turned"));
}

// A session through the moments where the input is read past a pass's first read: Space ending
// the intro, which holds the passes; a save continued from the start page and Alt+Enter as soon
// as the log says it is loaded, within that pass; the walk into view 4, whose arrival plays a
// cinematic (which holds the passes too) before the guard's dialogue, Alt+Enter and Space in the
// cinematic; the dialogue. Its recording, played with the script's shots, gives the same log and
// every shot byte for byte: each key reached the loop that read it, at the same moment.
TEST(ScriptedRun, ARecordingReplaysEveryMomentToTheSameShotsAndLog) {
    tools::DemoTreeOptions tree;
    tree.movies = true;
    ScriptedGame game(tree);
    game.SetWindowSize(640, 480);
    std::string chapter = game.Read("Datas/scenar/chapi600.con");
    const std::size_t arrival = chapter.find("/con(ARRIVEEVUE=4)");
    ASSERT_NE(arrival, std::string::npos);
    chapter.insert(chapter.find('\n', arrival) + 1, "/set(CINEMA=1)\r\n");
    game.Write("Datas/scenar/chapi600.con", chapter);
    game.Write("Datas/save/game1_1.sav",
               route_start::SaveText(
                   {"demo.wam", 3, {{80, 1}, {614, 1}, {891, 1}, {tools::DemoNewGameFlag, 1}}, {"CLE"}}));
    // Each shot at its pass's first read, once every line before it has played.
    const std::string script =
        "0 wait 10 log intro.hnm\n+300ms key-down Space\n+40ms key-up Space\n"
        "2 expect-mode 6\n" +
        route_start::MouseOnto(3, "bt_load1") +
        "20 shot start\n27 click left\n27 wait 40 log -- Fin de Load --\n"
        "+0 key-down scancode-226\n+0 key-down Return\n+1 key-up Return\n"
        "+0 key-up scancode-226\n" +
        std::to_string(route_start::ContinuedPass) +
        " expect-mode 3\n38 shot view\n40 move-by -785 0\n68 shot turned\n70 click left\n"
        "70 wait 60 log cine001.hnm\n"
        "+400ms key-down scancode-226\n+0ms key-down Return\n+40ms key-up Return\n"
        "+0ms key-up scancode-226\n+400ms key-down Space\n+40ms key-up Space\n"
        "90 shot dialogue\n120 shot guard\n150 shot hero\n160 close\n";
    std::string shots;
    std::istringstream scriptLines(script);
    for (std::string line; std::getline(scriptLines, line);)
        if (line.find(" shot ") != std::string::npos) shots += line + "\n";
    testing_support::RunOptions options;
    options.stepMs = 40;
    options.record = "session.script";
    options.timeoutSeconds = 300;
    const ScriptedRun played = game.Run(script, options);
    ASSERT_EQ(played.exitCode, 0) << played.output;
    EXPECT_TRUE(LogInOrder(played, {"KelHnm_Start() : hnm hnm\\intro.hnm",
                                    "Cinématique interrompue par l'utilisateur", "-- Fin de Load --",
                                    "KelDisplay_OpenWindow()", "cine001.hnm",
                                    "Cinématique interrompue par l'utilisateur", "interp: SET/set(DIAL=1)",
                                    "Exiting Kelmora 3."}));
    const std::string recorded = game.Read("session.script");
    // The keys read in the movies name their reads within the pass the movie holds.
    std::istringstream lines(recorded);
    int spaces = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("key-down Space") == std::string::npos) continue;
        ++spaces;
        EXPECT_NE(line.find(':'), std::string::npos) << line;
    }
    EXPECT_EQ(spaces, 2) << recorded;

    options.record.clear();
    const ScriptedRun replayed = game.Run(WithShots(recorded, shots), options);
    EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
    EXPECT_EQ(replayed.log, played.log);
    EXPECT_EQ(replayed.shotFiles.size(), 6u);
    for (const auto& [name, bytes] : played.shotFiles)
        EXPECT_TRUE(replayed.shotFiles.count(name) && replayed.shotFiles.at(name) == bytes) << name;
}

// A session recorded as a player records one (no step, no seed: the recording keeps both, and
// the clock is paced to real time), its input timed in milliseconds as a person gives it: the
// demo's walk into the guard's dialogue, the intro skipped, a new game, views 1 to 4, two seconds
// of the dialogue's first line, the close box. Its replay, given nothing but the recording, plays
// the same game: the same log, line for line. (What the pacing waits is the paced clock's own
// test: PacedClock.*.)
TEST(ScriptedRun, ASessionRecordedAsAPlayerPlaysItReplaysTheSameGame) {
    tools::DemoTreeOptions tree;
    tree.movies = true;
    ScriptedGame game(tree);
    game.SetWindowSize(640, 480);
    // The demo's walk into the dialogue with each line timed from the one before, as a person
    // gives it; no shots (the recording holds input only).
    std::string start;
    std::istringstream startLines(tools::DemoStartGameLines(640, 0));
    for (std::string line; std::getline(startLines, line);)
        if (line.find("expect-mode") == std::string::npos) start += "+40ms" + line.substr(line.find(' ')) + "\n";
    const std::string timed = "300ms key-down Space\n340ms key-up Space\n+0 wait 5000ms mode 6\n+400ms" +
                              start.substr(start.find(' ')) +
                              "+0 wait 5000ms mode 3\n"
                              "+400ms move-by -785 0\n+800ms click left\n"
                              "+3200ms move-by 785 0\n+800ms click left\n"
                              "+900ms move-by -785 0\n+1200ms click left\n"
                              "+0 wait 20000ms log dial0101\n+2000ms close\n";
    testing_support::RunOptions options;
    options.stepMs = 0;
    options.seed.reset();
    options.record = "session.script";
    options.timeoutSeconds = 300;
    const ScriptedRun played = game.Run(timed, options);
    ASSERT_EQ(played.exitCode, 0) << played.output;
    EXPECT_TRUE(
        LogInOrder(played, {"KelHnm_Start() : hnm hnm\\intro.hnm", "dial0101", "Exiting Kelmora 3."}));
    const std::string recorded = game.Read("session.script");
    EXPECT_EQ(recorded.rfind("fixed-step 20\nseed ", 0), 0u) << recorded;

    options.record.clear();
    const ScriptedRun replayed = game.Run(recorded, options);
    EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
    EXPECT_EQ(replayed.log, played.log);
}

// A recording whose folder is removed while the game runs took every line into nothing: the end of
// the game says so, naming the file, on standard error and in the log, and the run fails.
TEST(ScriptedRun, ARecordingWhoseFolderIsRemovedWhileTheGameRunsIsToldAndTheRunFails) {
    ScriptedGame game;
    const fs::path folder = game.Root() / "recordings";
    fs::create_directories(folder);
    testing_support::RunOptions options;
    options.record = "recordings/session.script";
    // Once the game has taken both keys the folder goes, then the game is asked to end (the
    // signal it takes is the third line).
    options.terminateWhen = [&] {
        if (game.RunningLog().find("test: recorded") == std::string::npos) return false;
        fs::remove_all(folder);
        return true;
    };
    const ScriptedRun run = game.Run("3 key-down Escape\n4 key-up Escape\n6 log test: recorded\n", options);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string message = "--record: cannot write recordings/session.script: it was removed while the "
                                "game ran, and the 3 lines recorded with it";
    EXPECT_NE(run.output.find("kelmora3: " + message), std::string::npos) << run.output;
    EXPECT_TRUE(LogInOrder(run, {"test: recorded", message.c_str(), "Exiting Kelmora 3."}));
}

// A session ended by a termination signal (a player's Ctrl+C, a kill): the recording ends with the
// signal, at the read that took it, so that its replay ends where the session ended, through the
// same shut-down.
TEST(ScriptedRun, ASessionEndedByASignalIsRecordedToItsEnd) {
    ScriptedGame game;
    testing_support::RunOptions options;
    options.record = "session.script";
    options.terminateWhen = [&] { return game.RunningLog().find("test: recorded") != std::string::npos; };
    const ScriptedRun played = game.Run("3 key-down Escape\n4 key-up Escape\n6 log test: recorded\n", options);
    ASSERT_EQ(played.exitCode, 0) << played.output;
    const std::string recorded = game.Read("session.script");
    ASSERT_EQ(recorded.rfind(RecordedHead(recorded) + "3 key-down Escape\n4 key-up Escape\n", 0), 0u)
        << recorded;
    ASSERT_NE(recorded.find(" signal TERM\n"), std::string::npos) << recorded;
    EXPECT_TRUE(recorded.ends_with(" signal TERM\n")) << recorded;

    options.record.clear();
    options.terminateWhen = {};
    const ScriptedRun replayed = game.Run(recorded, options);
    EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
    std::string log = played.log;
    log.erase(log.find("test: recorded"), log.find('\n', log.find("test: recorded")) + 1 - log.find("test: recorded"));
    EXPECT_EQ(replayed.log, log);
}

TEST(RegionCompare, FindsTheRegionThatDiffersAndWritesBothFrames) {
    // A frame the kit makes: four quadrants of a gradient, through the capture file format.
    const auto paint = [](int x, int y) -> std::uint32_t {
        return static_cast<std::uint32_t>((x < 32 ? 0x800000 : 0) | (y < 16 ? 0x008000 : 0) | (x * 4 + y));
    };
    Capture made{64, 32, {}};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            made.pixels.push_back(paint(x, y));
    const fs::path file =
        fs::temp_directory_path() / ("kelmora-region-compare-" + std::to_string(::getpid()) + ".tga");
    ASSERT_TRUE(testing_support::WriteCapture(file, made));
    const auto read = testing_support::ReadCapture(file);
    fs::remove(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(RegionMatches(*read, {"all", 0, 0, 64, 32}, paint));

    Capture changed = *read;
    changed.pixels[5 * 64 + 40] ^= 0x000004;
    const Region corner{"top-right", 32, 0, 32, 16};
    EXPECT_TRUE(RegionMatches(changed, {"top-left", 0, 0, 32, 16}, paint));
    EXPECT_TRUE(RegionMatches(changed, corner, paint, 4)) << "within the tolerance";
    const ::testing::AssertionResult result = RegionMatches(changed, corner, paint);
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("region top-right (32,0 32x16): 1 pixels differ, the first at (40,5)"),
              std::string::npos)
        << message;
    const fs::path folder =
        fs::current_path() / "frames" / "RegionCompare.FindsTheRegionThatDiffersAndWritesBothFrames";
    const auto actual = testing_support::ReadCapture(folder / "top-right-actual.tga");
    const auto expected = testing_support::ReadCapture(folder / "top-right-expected.tga");
    ASSERT_TRUE(actual && expected);
    EXPECT_EQ(actual->At(40, 5), changed.At(40, 5));
    EXPECT_EQ(expected->At(40, 5), paint(40, 5));
    fs::remove_all(folder);
    EXPECT_FALSE(RegionMatches(changed, {"outside", 60, 0, 8, 8}, paint));
}

} // namespace
