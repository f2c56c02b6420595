// Missing data in the real program, and mistakes it is started with: a dialogue's head or clip,
// or a walk's transition movie, missing or in a folder that cannot be read, is told in the log
// naming the file and why, and play goes on; a chapter that cannot start a new game, or a
// scenario command that ends the game, says which file and line.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

namespace fs = std::filesystem;

// Whether one line of the log holds every fragment.
::testing::AssertionResult LineHolds(const ScriptedRun& p_Run, const std::vector<std::string>& p_Fragments) {
    for (const std::string& line : p_Run.logLines)
        if (std::all_of(p_Fragments.begin(), p_Fragments.end(),
                        [&](const std::string& f) { return line.find(f) != std::string::npos; }))
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no line holds all of " << ::testing::PrintToString(p_Fragments) << "\n"
           << p_Run.log;
}

std::size_t LinesHolding(const ScriptedRun& p_Run, const std::string& p_Fragment) {
    return static_cast<std::size_t>(
        std::count_if(p_Run.logLines.begin(), p_Run.logLines.end(),
                      [&](const std::string& l) { return l.find(p_Fragment) != std::string::npos; }));
}

testing_support::RunOptions FixedStep() {
    testing_support::RunOptions options;
    options.stepMs = 40;
    return options;
}

// The guard's dialogue opens in view 1 (its block asks for view 1 instead of view 4) at the first
// walk over the chapter's blocks, which a click in the view brings: the run
// reaches it in a few passes.
void DialogueInTheFirstView(ScriptedGame& p_Game) {
    std::string chapter = p_Game.Read("Datas/scenar/chapi600.con");
    const std::size_t at = chapter.find("/con(ARRIVEEVUE=4)");
    ASSERT_NE(at, std::string::npos);
    chapter.replace(at, std::string("/con(ARRIVEEVUE=4)").size(), "/con(VUE=1)");
    p_Game.Write("Datas/scenar/chapi600.con", chapter);
}

TEST(MissingData, ADialoguesHeadOrClipMissingIsToldOnceAndTheDialogueGoesOn) {
    tools::DemoTreeOptions options;
    options.dialogueClips = true;
    ScriptedGame game(options);
    DialogueInTheFirstView(game);
    const std::string mesh = "Datas/mesh/hhs1.db", clip = "Datas/hnmdial/HNM640/hoggar/hhs1c1.hnm";
    const std::string meshBytes = game.Read(mesh), clipBytes = game.Read(clip);
    ASSERT_FALSE(meshBytes.empty());
    ASSERT_FALSE(clipBytes.empty());
    const struct {
        const char* what;
        std::string removed;
        std::vector<std::string> told;
    } cases[] = {
        {"the head", mesh, {"CDialogue : la tête ", "mesh\\hhs1.db : No such file or directory"}},
        {"the clip", clip, {"CDialogue : le film ", "hhs1c1.hnm : No such file or directory"}},
    };
    // The guard speaks first, then the hero: the run ends once the hero's line has begun.
    const std::string script = tools::DemoStartGameLines(800, 2) +
                               "11 expect-mode 3\n13 click left\n14 wait 400 log SpeakerName : gardien\n"
                               "+0 wait 400 log dial0102\n+1 close\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game.Write(mesh, meshBytes);
        game.Write(clip, clipBytes);
        fs::remove(game.Root() / c.removed);
        const ScriptedRun run = game.Run(script, FixedStep());
        ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
        EXPECT_TRUE(LineHolds(run, c.told));
        EXPECT_EQ(LinesHolding(run, c.told.back()), 1u) << run.log;
    }
}

TEST(MissingData, AWalksTransitionMovieMissingOrInAFolderThatCannotBeReadIsTold) {
    const struct {
        const char* what;
        bool folderIsAFile;
        const char* told;
    } cases[] = {
        {"missing", false, "traj0102.hnm : No such file or directory"},
        {"its folder a file", true, "traj0102.hnm : Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tools::DemoTreeOptions options;
        options.movies = true;
        ScriptedGame game(options);
        const fs::path folder = game.Root() / "Datas/hnmtraj/HNM640/hoggar";
        ASSERT_TRUE(fs::exists(folder / "traj0102.hnm"));
        fs::remove(folder / "traj0102.hnm");
        if (c.folderIsAFile) {
            fs::remove_all(folder);
            game.Write("Datas/hnmtraj/HNM640/hoggar", "not a folder");
        }
        // From view 1 towards view 2, whose walk plays that movie.
        const ScriptedRun run = game.Run(tools::DemoStartGameLines(800, 2) +
                                             "11 expect-mode 3\n13 move-by -785 0\n33 click left\n"
                                             "+0 wait 100 log ------- Warp vue02\n+1 close\n",
                                         FixedStep());
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(LineHolds(run, {"ChangeVue() : film de transition ", c.told}));
    }
}

// Besides a chapter that is empty or has no INIT zone, one whose INIT zone enters no view would
// leave the new game on a black screen. Each case is a run of its own: the demo's chapter is read
// from the tree that run plays.
struct BrokenChapter {
    const char* what;
    std::string (*chapter)(const std::string& p_Demo);
    const char* told;
};

void PrintTo(const BrokenChapter& p_Case, std::ostream* p_Out) {
    *p_Out << p_Case.what;
}

// The box's accented letters are left out: the test reads the program's output as bytes.
constexpr const char* NoWorld = "chapter, scenar\\chapi600.con (monde 0)";

const BrokenChapter BrokenChapters[] = {
    {"Empty", [](const std::string&) { return std::string(); }, "(scenar\\chapi600.con : chapitre vide)"},
    {"NoInitZone",
     [](const std::string&) {
         return std::string("# chapter 600\r\n/1\r\n/con(VUE=1)\r\n/set(FLAG5=1)\r\n");
     },
     "(scenar\\chapi600.con : pas de /INIT)"},
    {"AnInitZoneAndNothingInIt", [](const std::string&) { return std::string("/INIT\r\n/FININIT\r\n"); },
     NoWorld},
    {"WithoutItsFirstSetVue1",
     [](const std::string& p_Demo) {
         std::string chapter = p_Demo;
         const std::string set = "/set(VUE=1)\r\n";
         const std::size_t vue = chapter.find(set);
         // The test has checked the line is there.
         if (vue != std::string::npos) chapter.erase(vue, set.size());
         return chapter;
     },
     "(scenar\\chapi600.con : aucune vue charg"},
    {"CutToItsFirstTenth", [](const std::string& p_Demo) { return p_Demo.substr(0, p_Demo.size() / 10); },
     NoWorld},
};

class ChapterThatCannotStart : public ::testing::TestWithParam<BrokenChapter> {};

TEST_P(ChapterThatCannotStart, EndsTheNewGameWithABoxNamingIt) {
    const BrokenChapter& c = GetParam();
    ScriptedGame game;
    const std::string demo = game.Read("Datas/scenar/chapi600.con");
    ASSERT_NE(demo.find("/set(VUE=1)\r\n"), std::string::npos);
    game.Write("Datas/scenar/chapi600.con", c.chapter(demo));
    const ScriptedRun run = game.Run(tools::DemoStartGameLines(800, 2) + "200 quit\n");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("[message box, error] Kelmora3 - Error: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.told), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(MissingData, ChapterThatCannotStart, ::testing::ValuesIn(BrokenChapters),
                         [](const ::testing::TestParamInfo<BrokenChapter>& p_Info) {
                             return p_Info.param.what;
                         });

TEST(MissingData, AScenarioCommandThatEndsTheGameNamesItsChapterLineAndName) {
    ScriptedGame game;
    std::string chapter = game.Read("Datas/scenar/chapi600.con");
    const std::size_t init = chapter.find("/INIT\r\n");
    ASSERT_NE(init, std::string::npos);
    const std::size_t at = init + std::string("/INIT\r\n").size();
    chapter.insert(at, "/set(ANIM_THE_FRAME=STATUE_INCONNUE,1)\r\n");
    game.Write("Datas/scenar/chapi600.con", chapter);
    const auto line =
        1 + std::count(chapter.begin(), chapter.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    const ScriptedRun run = game.Run(tools::DemoStartGameLines(800, 2) + "200 quit\n");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string box =
        "[message box, error] Kelmora3 - Error: SetVariables(): ANIM_THE_FRAME : ni obj ni perso : "
        "'STATUE_INCONNUE'\ndans scenar\\chapi600.con, ligne " +
        std::to_string(line) + " : /set(ANIM_THE_FRAME=STATUE_INCONNUE,1)";
    EXPECT_NE(run.output.find(box), std::string::npos) << box << "\n" << run.output;
    EXPECT_TRUE(run.LogHas("dans scenar\\chapi600.con, ligne " + std::to_string(line) + " : ")) << run.log;
}

} // namespace
