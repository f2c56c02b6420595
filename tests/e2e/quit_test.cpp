// Ending the game end to end: the window's close and the termination signals during each kind of
// movie (the intro, a script's cinematic, a view's transition) and at the disc prompt end the
// game through its shut-down within a second of game time; a signal repeated at once (to the
// process and to its group) is the same request; one during a shut-down the game began itself
// lets it finish; a game that cannot find its display mode ends non-zero.
#include "tests/support/scripted_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using testing_support::LogInOrder;
using testing_support::RunOptions;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

// The seconds of the game clock at the shut-down's last line ("Quit at: MMDD_HHMMSS"); the fixed
// clock's day starts at midnight. -1 without that line.
int QuitSecond(const ScriptedRun& p_Run) {
    const std::size_t line = p_Run.FindLine("Quit at: ");
    if (line == std::string::npos) return -1;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const std::string& text = p_Run.logLines[line];
    if (std::sscanf(text.c_str() + text.find("Quit at: ") + 9, "%2u%2u_%2u%2u%2u", &month, &day, &hour, &minute,
                    &second) != 5)
        return -1;
    return static_cast<int>(hour * 3600 + minute * 60 + second);
}

// The run ended through the shut-down, with its report, exit code 0, by second p_LastSecond of
// the game clock; the fragments came in order before it.
::testing::AssertionResult EndedWithItsReport(const ScriptedRun& p_Run, std::initializer_list<const char*> p_Before,
                                              int p_LastSecond) {
    if (p_Run.exitCode != 0)
        return ::testing::AssertionFailure() << "exit code " << p_Run.exitCode << "\n" << p_Run.output;
    for (const char* fragment : p_Before)
        if (!p_Run.LogHas(fragment)) return ::testing::AssertionFailure() << "no \"" << fragment << "\"\n" << p_Run.log;
    if (auto inOrder = LogInOrder(p_Run, p_Before); !inOrder) return inOrder;
    if (auto report = LogInOrder(p_Run, {"OnTerminate()", "Exiting Kelmora 3.", "Quit at: "}); !report)
        return report;
    const int second = QuitSecond(p_Run);
    if (second < 0 || second > p_LastSecond)
        return ::testing::AssertionFailure() << "ended at second " << second << " of the game clock, not by "
                                             << p_LastSecond;
    return ::testing::AssertionSuccess();
}

// The ways to ask the game to end, as script lines at a time.
struct Ending {
    const char* name;
    const char* command;
};
constexpr Ending Endings[] = {{"close", "close"}, {"SIGTERM", "signal TERM"}};

tools::DemoTreeOptions WithMovies() {
    tools::DemoTreeOptions options;
    options.movies = true;
    return options;
}

// The demo's movies without its intro: the start page comes at once.
void RemoveIntro(const ScriptedGame& p_Game) {
    std::filesystem::remove(p_Game.Root() / "Datas" / "hnm" / "intro.hnm");
}

TEST(QuitDuringAMovie, TheIntro) {
    ScriptedGame game(WithMovies());
    for (const Ending& ending : Endings) {
        SCOPED_TRACE(ending.name);
        const ScriptedRun run = game.Run(
            std::string("0 wait 100 log KelHnm_Start()\n+0 log test: ending\n+0 ") + ending.command + "\n");
        EXPECT_TRUE(EndedWithItsReport(run,
                                       {"KelHnm_Start() : hnm hnm\\intro.hnm", "test: ending",
                                        "Cinématique interrompue : fin du programme"},
                                       2));
        EXPECT_FALSE(run.LogHas("Fin de la cinématique"));
    }
}

TEST(QuitDuringAMovie, AScriptsCinematic) {
    // The click on view 1's north door plays the first cinematic (three seconds) from the
    // chapter's script, from about 0.3 s to 3.1 s of the clock. Its frames play without passes of
    // the main loop, so the ending comes by the clock, halfway through it.
    ScriptedGame game(WithMovies());
    RemoveIntro(game);
    game.SetWindowSize(640, 480);
    std::string chapter = game.Read("Datas/scenar/chapi600.con");
    const std::size_t door = chapter.find("(CLICZONE=PORTE_NORD)");
    ASSERT_NE(door, std::string::npos);
    chapter.insert(chapter.find('\n', door) + 1, "/set(CINEMA=1)\r\n");
    game.Write("Datas/scenar/chapi600.con", chapter);
    for (const Ending& ending : Endings) {
        SCOPED_TRACE(ending.name);
        const ScriptedRun run = game.Run(tools::DemoStartGameLines(640, 2) + "12 click left\n" +
                                         "1500ms log test: ending\n1500ms " + ending.command + "\n");
        EXPECT_TRUE(EndedWithItsReport(run,
                                       {"interp: SET/set(CINEMA=1)",
                                        "KelHnm_Start() : hnm loc\\hnm\\HNM640\\fra\\hoggar\\cine001.hnm",
                                        "Lecture Ciné", "test: ending", "Cinématique interrompue : fin du programme"},
                                       2));
        EXPECT_FALSE(run.LogHas("Fin de la cinématique"));
    }
}

TEST(QuitDuringAMovie, AViewsTransition) {
    // A new game in view 1; a quarter turn left faces the zone to view 2, whose click plays the
    // transition (a second) frame by frame in the main loop, from pass 57 to pass 117: the ending
    // comes at pass 85, halfway through it.
    ScriptedGame game(WithMovies());
    RemoveIntro(game);
    game.SetWindowSize(640, 480);
    const std::string walk = tools::DemoStartGameLines(640, 2) + "12 move-by -785 0\n43 click left\n";
    for (const Ending& ending : Endings) {
        SCOPED_TRACE(ending.name);
        const ScriptedRun run = game.Run(walk + "85 log test: ending\n85 " + ending.command + "\n");
        const char* const transition = "KelHnm_Start() : hnm hnmtraj\\HNM640\\hoggar\\traj0102.hnm";
        EXPECT_TRUE(EndedWithItsReport(
            run, {"--> HnmTraj : hnmtraj\\HNM640\\hoggar\\traj0102.hnm", transition, "test: ending"}, 2));
        // The missing intro's stop wrote its figures too; the transition's stop would write them
        // again after its start.
        const std::size_t started = run.FindLine(transition);
        EXPECT_TRUE(started == std::string::npos || run.FindLine("Temps effectif", started) == std::string::npos)
            << "the transition had ended";
    }
}

class QuitAtTheDiscPrompt : public ::testing::Test {
protected:
    // A new game's first view asks for the second CD, which is not in its drive.
    QuitAtTheDiscPrompt() { std::filesystem::remove(game.Root() / "discs" / "cd2" / "Kelmora3.cd2"); }
    // The start from the start page, without its check of the game's mode: the prompt opens
    // from the menu's click, in the menu's mode.
    static std::string Start() {
        std::string start = tools::DemoStartGameLines(800, 2);
        start.erase(start.rfind(" expect-mode 3\n") - 2);
        return start + "10 expect-mode 6\n";
    }
    ScriptedGame game;
};

TEST_F(QuitAtTheDiscPrompt, ACloseOrASignalFromTheScript) {
    for (const Ending& ending : Endings) {
        SCOPED_TRACE(ending.name);
        const ScriptedRun run = game.Run(
            Start() + "0 wait 200 log Debut ChangeCDLoop\n+1 log test: ending\n+0 " + ending.command + "\n");
        EXPECT_TRUE(EndedWithItsReport(run, {"Debut ChangeCDLoop", "test: ending"}, 4));
        EXPECT_FALSE(run.LogHas("Fin ChangeCDLoop"));
    }
}

TEST_F(QuitAtTheDiscPrompt, ASigtermFromOutside) {
    // The script has nothing left to play once the prompt shows: the prompt waits for the player
    // in real time until the signal comes.
    RunOptions options;
    options.terminateWhen = [this] { return game.RunningLog().find("Debut ChangeCDLoop") != std::string::npos; };
    const ScriptedRun run = game.Run(Start(), options);
    EXPECT_TRUE(EndedWithItsReport(run, {"Debut ChangeCDLoop"}, 1000));
    EXPECT_FALSE(run.LogHas("Fin ChangeCDLoop"));
}

TEST_F(QuitAtTheDiscPrompt, AScriptAnswersItByPass) {
    // The prompt's polls are passes: lines for later passes reach it, its mode check included.
    // A click retries without the disc; once it is in, a click resumes play.
    const std::string start = Start();
    const ScriptedRun escaped = game.Run(start + "40 log test: retry\n40 click left\n80 key-down Escape\n");
    EXPECT_TRUE(EndedWithItsReport(escaped, {"Debut ChangeCDLoop", "test: retry", "retry = true"}, 1000));
    EXPECT_FALSE(escaped.LogHas("<<< erreur : expect-mode"));

    std::filesystem::create_symlink(game.Root() / "shots" / "cd2.tga",
                                    game.Root() / "discs" / "cd2" / "Kelmora3.cd2");
    const ScriptedRun resumed = game.Run(start + "40 shot cd2\n42 click left\n60 expect-mode 3\n60 close\n");
    EXPECT_TRUE(EndedWithItsReport(resumed, {"Debut ChangeCDLoop", "Path CD trouvé : e:\\", "Fin ChangeCDLoop"},
                                   1000));
    EXPECT_FALSE(resumed.LogHas("<<< erreur : expect-mode"));
}

TEST(QuitBySignal, HangupQuitAndInterruptEndTheGameAsTermDoes) {
    ScriptedGame game(WithMovies());
    for (const char* signal : {"HUP", "QUIT", "INT"}) {
        SCOPED_TRACE(signal);
        const ScriptedRun run =
            game.Run(std::string("0 wait 100 log KelHnm_Start()\n+0 signal ") + signal + "\n");
        EXPECT_TRUE(EndedWithItsReport(run, {"KelHnm_Start() : hnm hnm\\intro.hnm"}, 2));
    }
}

TEST(QuitBySignal, ASignalRepeatedAtOnceEndsTheGameThroughItsShutDown) {
    // As timeout or a group kill sends it: to the program, and at once again to its group. A
    // later signal ends the game at once only well after the first (the platform's tests).
    ScriptedGame game(WithMovies());
    for (const char* second : {"TERM", "INT"}) {
        SCOPED_TRACE(second);
        const ScriptedRun run = game.Run(
            std::string("0 wait 100 log KelHnm_Start()\n+0 signal TERM\n+0 signal ") + second + "\n");
        EXPECT_TRUE(EndedWithItsReport(run, {"KelHnm_Start() : hnm hnm\\intro.hnm"}, 2));
        for (const auto& entry : std::filesystem::directory_iterator(game.Root() / "Datas"))
            EXPECT_NE(entry.path().filename().string().rfind("KeLog_Crash", 0), 0u) << entry.path();
    }
}

TEST(QuitBySignal, ASignalDuringAShutDownTheGameBeganLetsItFinishWithItsLog) {
    // The game quits of its own (the script's quit, a failed check); the signal comes as its
    // shut-down begins, and asks for nothing more than what is under way.
    ScriptedGame game;
    const struct {
        const char* name;
        const char* script;
        int exitCode;
    } cases[] = {{"quit", "10 quit\n", 0}, {"a failed check", "10 expect-mode 3\n", 1}};
    RunOptions options;
    options.environment = {"KELMORA_SHUTDOWN_SIGNAL=" + std::to_string(SIGTERM)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptedRun run = game.Run(c.script, options);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(game.Root() / "Datas"))
            names.push_back(entry.path().filename().string());
        EXPECT_NE(std::find(names.begin(), names.end(), "kelmora3.log"), names.end());
        for (const std::string& name : names) {
            EXPECT_FALSE(name.ends_with(".tmp")) << name;
            EXPECT_FALSE(name.starts_with("KeLog_Crash")) << name;
        }
        EXPECT_TRUE(LogInOrder(run, {"OnTerminate()", "Exiting Kelmora 3.", "Quit at: "})) << run.log;
    }
}

TEST(QuitOnFailure, NoDisplayModeEndsNonZero) {
    // The display offers 16-bit modes only; the configuration asks for 32 bits.
    ScriptedGame game;
    RunOptions options;
    options.environment = {"KELMORA_DISPLAY_MODES=640x480x16,800x600x16,1024x768x16"};
    const ScriptedRun run = game.Run("100 close\n", options);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.exitCode, -1) << "it ended by itself";
    EXPECT_NE(run.output.find("Resolution not found. Update video driver"), std::string::npos) << run.output;
}

} // namespace
