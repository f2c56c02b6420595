// Faults the program used to pass over in silence, or told where there was none: a registry file
// saved by an ordinary editor, one that cannot be read, a save folder that is a dangling link, a
// named pipe in the font's place or in a shot's.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

namespace fs = std::filesystem;

// A byte-order mark and CR LF line ends, as an editor may save the file: the game plays.
TEST(SilentFaults, ARegistryWithAByteOrderMarkAndCrLfIsRead) {
    ScriptedGame game;
    std::string text;
    for (const char c : tools::DemoRegistryText("fra", "CD")) {
        if (c == '\n') text += '\r';
        text += c;
    }
    game.Write("registry.ini", "\xEF\xBB\xBF" + text);
    const ScriptedRun run = game.Run("10 quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(run.LogHas("Registry Key")) << run.log;
    EXPECT_TRUE(run.LogHas("KelDisplay_OpenWindow")) << run.log;
}

// A registry "file" that is a folder ends the start as before, and the box says why.
TEST(SilentFaults, ARegistryThatIsAFolderNamesItsCause) {
    ScriptedGame game;
    fs::remove(game.Root() / "registry.ini");
    fs::create_directory(game.Root() / "registry.ini");
    const ScriptedRun run = game.Run("10 quit\n");
    EXPECT_EQ(run.exitCode, 253) << run.output;
    EXPECT_NE(run.output.find("Cannot read HKEY_LOCAL_MACHINE/Software Registry Key\nregistry file: " +
                              (game.Root() / "registry.ini").string() + " (is a folder)"),
              std::string::npos)
        << run.output;
}

// A save folder that is a symbolic link to nothing: the slot starts a new game, and the log says
// which folder could not be read and why.
TEST(SilentFaults, ADanglingSaveFolderIsNamedWithItsCause) {
    ScriptedGame game;
    const fs::path save = game.Root() / "Datas" / "save";
    fs::remove_all(save);
    fs::create_symlink(game.Root() / "gone", save);
    game.SetWindowSize(640, 480);
    const ScriptedRun run = game.Run(tools::DemoStartGameLines(640, 2) + "14 quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.LogHas("Chargement d'un fichier init")) << run.log;
    EXPECT_TRUE(
        run.LogHas("le dossier des sauvegardes Datas/save ne peut pas être lu (is a symbolic link to " +
                   (game.Root() / "gone").string() + ": No such file or directory)"))
        << run.log;
}

// A named pipe in the place of the game's font: the game never waits on it (nothing writes to
// it, so an open would hold the start for ever), names it in its log with its kind and plays on
// with the system's face.
TEST(SilentFaults, ANamedPipeInTheFontsPlaceIsNamedAndNeverWaitedOn) {
    ScriptedGame game;
    const fs::path font = game.Root() / "Datas" / "font" / "Kelmora.ttf";
    fs::remove(font);
    ASSERT_EQ(::mkfifo(font.c_str(), 0600), 0);
    const ScriptedRun run = game.Run("10 quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_TRUE(run.LogHas("Kelmora.ttf (is a named pipe, not a file)")) << run.log;
    EXPECT_TRUE(run.LogHas("KelDisplay_OpenWindow")) << run.log;
    EXPECT_TRUE(fs::is_fifo(font));
}

// A named pipe at a shot's name, made while the game starts (a run begins by clearing the shots):
// the shot takes its place instead of waiting for a reader that never comes.
TEST(SilentFaults, ANamedPipeAtAShotsNameIsReplacedByTheShot) {
    ScriptedGame game;
    const fs::path shots = game.Root() / "shots";
    bool made = false;
    testing_support::RunOptions options;
    options.terminateWhen = [&] {
        if (!made) {
            fs::create_directories(shots);
            made = ::mkfifo((shots / "start.tga").c_str(), 0600) == 0;
        }
        return false;
    };
    const ScriptedRun run = game.Run("200 shot start\n210 quit\n", options);
    ASSERT_TRUE(made);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_TRUE(fs::is_regular_file(shots / "start.tga"));
    EXPECT_EQ(run.shots.count("start"), 1u) << run.output;
}

} // namespace
