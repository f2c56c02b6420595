// The game program from start-up to shut-down: started headless on a demo tree, closed like a
// window is closed, and ended early by the registry, the install kind, a second instance and
// the display modes.
#include "platform/gdi_text.h"
#include "tests/support/demo_tree_cache.h"
#include "tests/support/noise.h"
#include "tests/support/output_file.h"
#include "tests/support/run_program.h"
#include "tools/demo/demo_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using testing_support::ProgramResult;
using testing_support::ReadOutputFile;

namespace {

std::size_t Count(const std::string& p_Text, const std::string& p_Fragment) {
    std::size_t count = 0;
    for (std::size_t at = p_Text.find(p_Fragment); at != std::string::npos;
         at = p_Text.find(p_Fragment, at + 1))
        ++count;
    return count;
}

// One demo tree in a fresh folder, which is also the folder of the single-instance locks.
class Game {
public:
    explicit Game(const tools::DemoTreeOptions& p_Options = {}) {
        char pattern[] = "/tmp/kelmora-e2e-XXXXXX";
        m_Root = mkdtemp(pattern);
        testing_support::WriteDemoTreeOnce(m_Root.string(), p_Options);
        m_LockDir = m_Root;
    }
    ~Game() {
        std::error_code error;
        fs::remove_all(m_Root, error);
    }

    void SetRegistry(const std::string& p_Text) { std::ofstream(m_Root / "registry.ini") << p_Text; }
    const fs::path& Root() const { return m_Root; }
    void RemoveData(const std::string& p_Path) { fs::remove(m_Root / "Datas" / p_Path); }
    void ShareLocksWith(const Game& p_Other) { m_LockDir = p_Other.m_Root; }
    // Removes the logs of an earlier run, so that the next run's are read.
    void ForgetLogs() const {
        std::error_code error;
        std::vector<fs::path> logs;
        for (const auto& entry : fs::directory_iterator(m_Root / "Datas", error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("KeLog_", 0) == 0 || name == "kelmora3.log") logs.push_back(entry.path());
        }
        for (const fs::path& log : logs)
            fs::remove(log, error);
    }
    void OfferModes(const std::string& p_Modes) { m_Modes = p_Modes; }
    void ShowDebugOutput() { m_DebugOutput = true; }

    // Runs until it ends by itself.
    ProgramResult Run() const {
        return testing_support::RunProgram(KELMORA3_PATH, {}, Environment(), m_Root);
    }

    // Runs until its first chapter has run for two seconds (or p_Until answers true), then closes
    // it. Timed from the chapter, not the window: on a loaded machine the start-up between the two
    // can take a good part of those seconds.
    ProgramResult RunAndClose(std::function<bool()> p_Until = nullptr, int p_TimeoutSeconds = 60) const {
        std::chrono::steady_clock::time_point started{};
        return testing_support::RunProgramUntil(KELMORA3_PATH, {}, Environment(), m_Root, [&, p_Until] {
            if (p_Until) return p_Until();
            if (started == std::chrono::steady_clock::time_point{}) {
                if (RunningLog().find("interp: SET/set(TIME1=0)") != std::string::npos)
                    started = std::chrono::steady_clock::now();
                return false;
            }
            return std::chrono::steady_clock::now() - started > std::chrono::seconds(2);
        }, p_TimeoutSeconds);
    }

    // The log of a game that ran through its shut-down, and the running log of one that did not.
    std::string FinalLog() const { return ReadOutputFile(m_Root / "Datas" / "kelmora3.log").value_or(""); }
    std::string RunningLog() const { return LogStartingWith("KeLog_Crash"); }
    bool ReportedAnError() const { return !LogStartingWith("KeLog_ERR").empty(); }

private:
    std::vector<std::string> Environment() const {
        std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                        "KELMORA_REGISTRY=" + (m_Root / "registry.ini").string(),
                                        "KELMORA_LOCK_DIR=" + m_LockDir.string()};
        if (!m_Modes.empty()) env.push_back("KELMORA_DISPLAY_MODES=" + m_Modes);
        if (m_DebugOutput) env.push_back("KELMORA_DEBUG_OUTPUT=1");
        return env;
    }

    std::string LogStartingWith(const std::string& p_Prefix) const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_Root / "Datas", error))
            if (entry.path().filename().string().rfind(p_Prefix, 0) == 0)
                return ReadOutputFile(entry.path()).value_or("");
        return {};
    }

    fs::path m_Root;
    fs::path m_LockDir;
    std::string m_Modes;
    bool m_DebugOutput = false;
};

TEST(GameProgram, StartsRunsAndQuitsWhenTheWindowIsClosed) {
    Game game;
    const ProgramResult result = game.RunAndClose();
    EXPECT_TRUE(result.closeSent) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string log = game.FinalLog();
    EXPECT_EQ(log.rfind("****** Kelmora3.Log - ", 0), 0u) << log;
    // In order: the registry, the window, the first chapter's INIT zone with its world file, the
    // variables at shut-down (the world of chapter 0; the start page started no game, so no view;
    // the game tick counted the seconds), the reports.
    std::size_t at = 0;
    for (const char* line :
         {"Test de la base de registre...", "KelDisplay_OpenWindow() : PixelFormat() rgba=8880",
          "interp: SET/set(MONDE=1)", "Interp_SetInterdimFlag pour le wam : demo.wam",
          "---- Variables ----<OnTerminate()>", "\nMONDE=1\r", "TIME1=", "Exiting Kelmora 3.",
          "Nombre de fichiers non fermés : 0"}) {
        const std::size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << log;
        if (found != std::string::npos) at = found;
    }
    EXPECT_FALSE(game.ReportedAnError()) << log;
}

TEST(GameProgram, WithoutItsWorldFileTheFirstChapterEndsTheGame) {
    Game game;
    game.RemoveData("wam/demo.wam");
    const ProgramResult result = game.Run();
    EXPECT_EQ(result.exitCode, 1) << result.output;
    const std::string log = game.FinalLog();
    EXPECT_NE(log.find("<<< ERREUR : KelWam_Load(): Can't load WAM : Datas\\wam\\demo.wam : No such file or "
                       "directory >>>"),
              std::string::npos)
        << log;
    EXPECT_NE(result.output.find("[message box, error] Kelmora3 - Error: KelWam_Load(): Can't load WAM : "
                                 "Datas\\wam\\demo.wam : No such file or directory\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(log.find("Exiting Kelmora 3."), std::string::npos);
    EXPECT_TRUE(game.ReportedAnError());
}

TEST(GameProgram, ASecondInstanceQuitsAtOnce) {
    // Every tree is made before the first instance starts: it runs until the others are done.
    // The instance's name comes from the registry's language, so the demo tree with another
    // registry stands for a tree of that language (the demo writes the "usa" texts too).
    Game first;
    Game second;
    Game mixedCase; // only "usa" and "USA" name the other instance
    mixedCase.SetRegistry(tools::DemoRegistryText("Usa", "CD"));
    Game american; // "Beyond Kelmora 2" is another instance
    american.SetRegistry(tools::DemoRegistryText("USA", "CD"));
    std::atomic<bool> secondDone{false};
    ProgramResult firstResult;
    // It lives while the others start and end one after another: a loaded machine may take most
    // of the test's time limit over them.
    std::thread running([&] { firstResult = first.RunAndClose([&] { return secondDone.load(); }, 110); });
    // The first instance holds its name once its window opens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (first.RunningLog().find("KelDisplay_OpenWindow()") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    second.ShareLocksWith(first);
    const ProgramResult secondResult = second.Run();
    mixedCase.ShareLocksWith(first);
    const ProgramResult mixedCaseResult = mixedCase.Run();
    american.ShareLocksWith(first);
    // Closed once its first chapter runs: it opened its window and started.
    const ProgramResult americanResult = american.RunAndClose(
        [&] { return american.RunningLog().find("interp: SET/set(TIME1=0)") != std::string::npos; });
    secondDone = true;
    running.join();

    EXPECT_EQ(secondResult.exitCode, 0) << secondResult.output;
    EXPECT_NE(secondResult.output.find("kelmora3: Kelmora 3 is already running; this copy quits.\n"),
              std::string::npos)
        << secondResult.output;
    // A second copy leaves the last log to the copy that runs: its own stays under its running name.
    EXPECT_TRUE(second.FinalLog().empty());
    const std::string log = second.RunningLog();
    EXPECT_NE(log.find("Exiting Kelmora 3."), std::string::npos) << log;
    EXPECT_EQ(log.find("KelDisplay_OpenWindow"), std::string::npos) << log;
    EXPECT_EQ(mixedCaseResult.exitCode, 0) << mixedCaseResult.output;
    EXPECT_NE(mixedCase.RunningLog().find("Exiting Kelmora 3."), std::string::npos);
    EXPECT_EQ(mixedCase.RunningLog().find("KelDisplay_OpenWindow"), std::string::npos);
    EXPECT_EQ(americanResult.exitCode, 0);
    EXPECT_NE(american.FinalLog().find("KelDisplay_OpenWindow"), std::string::npos);
    EXPECT_EQ(firstResult.exitCode, 0) << firstResult.output;
}

// A registry refused names the key or value it lacks and, for a file that names no key at all,
// what the file holds instead.
TEST(GameProgram, AnUnreadableRegistryEndsAtOnceWithMinus3) {
    const std::string key = "[HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 3]\n";
    std::string utf16 = "\xFF\xFE", crAlone = key + "Language=fra\nInstall=CD\n";
    for (const char c : crAlone)
        utf16 += std::string{c, '\0'};
    std::replace(crAlone.begin(), crAlone.end(), '\n', '\r');
    const std::string noise = testing_support::NoiseBytes(10u << 20, 7);
    constexpr const char* Software = "Cannot read HKEY_LOCAL_MACHINE/Software Registry Key";
    const struct {
        std::string registry;
        const char* message;
        std::string cause; // of a file that names no key
    } cases[] = {
        {"", Software, "empty"},
        {"Language=fra\nInstall=CD\n", Software, "no [key] section"},
        {utf16, Software, "UTF-16 text, UTF-8 or ASCII expected"},
        {crAlone, Software, "lines end with CR alone, LF or CR LF expected"},
        {"\x7F\x45LF\x02\x01", Software, "not text: byte 0x7F at offset 0"},
        {noise, Software, "not text: byte 0x"},
        {"[HKEY_LOCAL_MACHINE\\Software\\Other]\nx=1\n",
         "Cannot read HKEY_LOCAL_MACHINE/Software/VESK Registry Key", ""},
        {"[HKEY_LOCAL_MACHINE\\Software\\VESK\\KELMORA 2]\nx=1\n",
         "Cannot read HKEY_LOCAL_MACHINE/Software/VESK/KELMORA 3", ""},
        {key + "Install=CD\n", "Cannot read Language value", ""},
        {key + "Language=fra\n", "Cannot read Install value", ""},
        {key + "Language=francais\nInstall=CD\n", "Cannot read Language value", ""}, // 8 bytes and more
    };
    // One tree for every case: the game quits before it reads anything but the registry.
    Game game;
    const std::string file = (game.Root() / "registry.ini").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + (" (" + c.cause + ")"));
        game.ForgetLogs();
        game.SetRegistry(c.registry);
        const ProgramResult result = game.Run();
        EXPECT_EQ(result.exitCode, 253) << result.output;
        const std::string log = game.RunningLog();
        // The line the game logs, with the file and its cause after it.
        const std::string logged = std::string("<<< erreur : ") + c.message;
        EXPECT_NE(log.find(c.cause.empty() ? logged + " >>>" : logged + " (" + file + " : " + c.cause),
                  std::string::npos)
            << log;
        // Told whatever the log says: in a box, which also goes to standard error, with the file.
        const std::string box = std::string("[message box, error] Kelmora3 - Error: ") + c.message +
                                "\nregistry file: " + file + (c.cause.empty() ? "\n" : " (" + c.cause);
        EXPECT_NE(result.output.find(box), std::string::npos) << result.output.substr(0, 2000);
        EXPECT_EQ(log.find("Exiting Kelmora 3."), std::string::npos) << "no shut-down";
        EXPECT_EQ(log.find("KelDisplay_OpenWindow"), std::string::npos);
    }
}

TEST(GameProgram, AnInstallKindOtherThanFlaCdDvdQuitsThroughTheShutDown) {
    for (const char* install : {"DVDX", "dvd"}) {
        SCOPED_TRACE(install);
        Game game; // the registry alone differs from the demo's
        game.SetRegistry(tools::DemoRegistryText("fra", install));
        const ProgramResult result = game.Run();
        EXPECT_EQ(result.exitCode, 1) << result.output;
        const std::string log = game.FinalLog();
        EXPECT_NE(log.find(std::string("<<< ERREUR: base de registre corrompue : Install = ") + install),
                  std::string::npos)
            << log;
        EXPECT_NE(result.output.find(std::string("[message box, error] Kelmora3 - Error: base de registre "
                                                 "corrompue : Install = ") +
                                     install + " (FLA, CD ou DVD attendu)\nregistry file: "),
                  std::string::npos)
            << result.output;
        EXPECT_NE(log.find("Exiting Kelmora 3."), std::string::npos);
        EXPECT_EQ(log.find("KelDisplay_OpenWindow"), std::string::npos);
        EXPECT_TRUE(game.ReportedAnError());
    }
}

// A language the data holds no texts for, or a value that is no plain word, would give a game
// without a word: it ends the start as a bad install kind does, the box naming the key and file.
TEST(GameProgram, AnUnusableLanguageQuitsThroughTheShutDown) {
    const struct {
        std::string language;
        std::string box;
    } cases[] = {
        {"xyz", "Language = xyz (aucun texte dans Datas\\loc\\text\\xyz)"},
        // A byte that is not text (a NUL) refuses the whole registry file before the language is read.
        {"fr-FR", "Language = fr-FR (lettres et chiffres attendus)"},
        {"..\\fra", "Language = ..\\fra (lettres et chiffres attendus)"},
    };
    Game game;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        game.ForgetLogs();
        game.SetRegistry(tools::DemoRegistryText(c.language, "CD"));
        const ProgramResult result = game.Run();
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find("[message box, error] Kelmora3 - Error: base de registre corrompue : " +
                                     c.box + "\nregistry file: " + (game.Root() / "registry.ini").string()),
                  std::string::npos)
            << result.output;
        const std::string log = game.FinalLog();
        EXPECT_NE(log.find("Exiting Kelmora 3."), std::string::npos);
        EXPECT_EQ(log.find("KelDisplay_OpenWindow"), std::string::npos);
    }
}

TEST(GameProgram, BadDataAtStartEndsWithAClearMessageAndAFailureCode) {
    const auto badResolution = [](const fs::path& p_Root) {
        std::string config = ReadOutputFile(p_Root / "Datas" / "Kelmora3.cfg").value_or("");
        config.replace(config.find("Resolution = 800 600"), 20, "Resolution = 123 456");
        std::ofstream(p_Root / "Datas" / "Kelmora3.cfg", std::ios::binary) << config;
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> damage;
        const char* box;
        const char* language = "fra"; // the registry's
    } cases[] = {
        {"a bad configuration value: the text of the registry's language", badResolution,
         "Fichier de donn\u00e9es manquant ou incorrect."},
        {"the same in an English game", badResolution, "Data file missing or incorrect.", "usa"},
        {"the same in a German game", badResolution, "Datendatei fehlt oder ist fehlerhaft.", "ger"},
        {"the same without Errors.txt: the file and the key",
         [&](const fs::path& p_Root) {
             badResolution(p_Root);
             fs::remove(p_Root / "Datas" / "loc" / "text" / "fra" / "Errors.txt");
         },
         "Kelmora3.cfg: bad value for Resolution"},
        {"no data folder", [](const fs::path& p_Root) { fs::remove_all(p_Root / "Datas"); },
         "Datas: the game's data folder cannot be read"},
        {"a file in place of the data folder",
         [](const fs::path& p_Root) {
             fs::remove_all(p_Root / "Datas");
             std::ofstream(p_Root / "Datas") << "not a folder";
         },
         "Datas: the game's data folder cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        if (std::string(c.language) != "fra") game.SetRegistry(tools::DemoRegistryText(c.language, "CD"));
        c.damage(game.Root());
        const ProgramResult result = game.Run();
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find(std::string("[message box, error] Kelmora3 - Error: ") + c.box + "\n"),
                  std::string::npos)
            << result.output;
    }
}

// The debug output carries the chapters' lines as the interpreter runs them, in their code page:
// every line of it reaches standard error in UTF-8, whichever writer wrote it.
TEST(GameProgram, TheDebugOutputIsUtf8) {
    Game game;
    game.ShowDebugOutput();
    std::ofstream(game.Root() / "Datas" / "scenar" / "chapi000.con", std::ios::binary)
        << "#Kelmora 3 demo: chapter 0, the start-up\r\n/INIT\r\n/set(MONDE=1)\r\n"
           "/set(TIME1=0) // d\xE9"
           "but\r\n/set(CHANGEWAM=demo.wam)\r\n/FININIT\r\n";
    const ProgramResult result = game.RunAndClose();
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::istringstream lines(result.output);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(platform::IsUtf8(line)) << "line " << count + 1 << ": " << line;
    EXPECT_GT(count, 20) << result.output;
    EXPECT_NE(result.output.find("interp: SET /set(TIME1=0) // d\u00e9but\n"), std::string::npos)
        << result.output;
}

TEST(GameProgram, TheWindowFallsBackToAnOfferedSize) {
    Game game; // the demo asks for 800x600 in 32 bits
    game.OfferModes("640x480x32,1024x768x32");
    const ProgramResult result = game.RunAndClose();
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string log = game.FinalLog();
    // 800x600 is searched, then 1024x768 is found: the driver's list is logged twice.
    EXPECT_EQ(Count(log, "x y z= 1024 - 768 x8r8g8b8"), 2u) << log;
    EXPECT_NE(log.find("KelDisplay_OpenWindow() : PixelFormat()"), std::string::npos);
    EXPECT_EQ(log.find("Resolution not found"), std::string::npos);
}

TEST(GameProgram, NoUsableDisplayModeShowsTheBoxAndQuits) {
    Game game;
    game.OfferModes("640x480x16,1024x768x16");
    const ProgramResult result = game.Run();
    // A game that cannot open its display has failed: it says so and ends with a failure code.
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("Resolution not found. Update video driver "), std::string::npos)
        << result.output;
    const std::string log = game.FinalLog();
    EXPECT_EQ(Count(log, "x y z= 640 - 480 r5g6b5"), 4u) << log;
    EXPECT_NE(log.find("Resolution not found"), std::string::npos);
    EXPECT_NE(log.find("Exiting Kelmora 3."), std::string::npos);
}

} // namespace
