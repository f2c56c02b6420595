// The options page's change of depth end to end, at every sprite bank the bag and the puzzles
// show: a game changes its depth in the game menu (Escape, Options, the other depth, back, back),
// then opens the bag, the objects in hand, the puzzles. Each shot is, pixel for pixel, what a game
// started at the new depth shows at the same pass, the same clicks changing nothing there; both
// ways, in a window and full screen.
#include "tests/e2e/puzzle_start.h"
#include "tests/e2e/route_start.h"
#include "tests/support/scripted_game.h"
#include "tools/demo/hand_puzzle_demo.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <future>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using testing_support::Capture;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

struct Moment {
    std::string name;
    tools::DemoTreeOptions tree;
    // The save the run continues, or the new game's chapter; none: the demo's new game.
    std::function<void(const ScriptedGame&)> prepare;
    bool continued; // the save continued from the start page, else a new game
    std::uint32_t stepMs;
    // The lines once the game is back in its view after the change, numbered from there.
    std::string lines;
    std::vector<std::string> shots;
    // Log lines, in order, that show the runs reached the moments.
    std::vector<std::string> logInOrder;
};

std::function<void(const ScriptedGame&)> FromSave(route_start::RouteStart p_Start) {
    return [start = std::move(p_Start)](const ScriptedGame& p_Game) {
        p_Game.Write("Datas/save/game1_1.sav", route_start::SaveText(start));
    };
}

std::function<void(const ScriptedGame&)> StartIn(std::string p_Wam, int p_Vue, std::vector<std::string> p_Sets) {
    return [=](const ScriptedGame& p_Game) { puzzle_runs::StartIn(p_Game, p_Wam, p_Vue, p_Sets); };
}

// A new game in view 1 with the objects that open the overlays in hand: slot 4 the map of
// journeys, 5 the skull, 6 the scarab's case, 7 the remote control.
void HandOverlayStart(const ScriptedGame& p_Game) {
    std::vector<std::string> sets = {"(SACADOS=CLE)", "(SACADOS=LAMPE)", "(SACADOS=PAL_LANCE)",
                                     "(SACADOS=PAL_CAILLOU)"};
    for (const std::string& command : tools::HandOverlayStartCommands())
        sets.push_back(command);
    puzzle_runs::StartIn(p_Game, "demo.wam", 1, sets);
}

const std::vector<Moment>& Moments() {
    using route_start::Bag;
    using route_start::Flags;
    using route_start::TakeFromSlot;
    const std::map<int, int> garden = {{13, 1}, {144, 1}};
    static const std::vector<Moment> moments = {
        // The inventory bar, then each overlay of an object in hand, one after the other.
        {"BagAndHandOverlays",
         {},
         HandOverlayStart,
         false,
         20,
         TakeFromSlot(10, 6) + "17 shot bar\n24 expect-mode 13\n25 shot scarab\n36 click left\n"
                               "40 shot scarab-open\n52 click right\n62 expect-mode 3\n" +
             TakeFromSlot(66, 7) + "80 expect-mode 18\n81 shot remote\n92 click right\n100 expect-mode 3\n" +
             TakeFromSlot(104, 5) + "118 expect-mode 15\n119 shot skull\n130 click right\n138 expect-mode 3\n" +
             TakeFromSlot(142, 4) + "156 expect-mode 9\n157 shot map\n168 expect-mode 9\n169 quit\n",
         {"bar", "scarab", "scarab-open", "remote", "skull", "map"},
         {"(PlaySound=110)", "(killsuj,CHF_PSYCHOP,DIAL_ECRIN_SCARABEE)"}},
        // The jewel case the garden's zone opens; its bank is named after the depth.
        {"JewelCase",
         {},
         StartIn("jardin.wam", 19, {"(SACADOS=CLE)", "(FLAG144=1)"}),
         false,
         20,
         "2 move-by -300 0\n20 click left\n24 expect-mode 14\n25 shot case\n36 expect-mode 14\n37 quit\n",
         {"case"},
         {"Ecrin"}},
        // The tower's map taken in the garden's view 20.
        {"TowerMap",
         {},
         FromSave({"jardin.wam", 20, Flags(garden), Bag()}),
         true,
         40,
         "1 move-by -1570 -150\n71 click left\n75 expect-mode 10\n79 shot map\n92 key-down Escape\n"
         "93 key-up Escape\n97 expect-mode 3\n98 quit\n",
         {"map"},
         {"Objet pris en spw : BAG_MAP_TOUR"}},
        // The spear taken from the bag and aimed at the deer of paleo.wam's view 4.
        {"Spear",
         {},
         StartIn("paleo.wam", 4, {"(SACADOS=CLE)", "(SACADOS=PAL_LANCE)", "(FLAG614=1)"}),
         false,
         40,
         "1 click right\n3 expect-mode 7\n3 move-by -200 200\n7 click left\n10 expect-mode 3\n"
         "13 move-by 0 45\n60 shot aim\n72 quit\n",
         {"aim"},
         {"(sacados=NOT_PAL_LANCE)"}},
        // The tower's board, then the handheld console the demon's turn opens.
        {"BoardAndConsole",
         [] {
             tools::DemoTreeOptions tree;
             tree.movies = true;
             return tree;
         }(),
         FromSave({"couloir.wam", 20, Flags(garden), Bag({"BAG_SAPHIR", "BAG_RUBIS", "BAG_EMERAUDE"})}),
         true,
         40,
         "1 move-by -1085 0\n31 click left\n34 shot board\n46 move-by 994 -274\n76 click left\n90 shot console\n"
         "102 quit\n",
         {"board", "console"},
         {"------- Warp tour39.tga", "---------------- DemonGotoCase", "-------- Lancement console portable"}},
        // The merchant of demo2.wam's view 5 and his grid of subjects.
        {"Subjects",
         {},
         {},
         false,
         40,
         "2 move-by -785 0\n4 move-by -785 0\n34 click left\n40 move-by -785 0\n41 move-by 140 140\n"
         "72 click left\n78 expect-mode 8\n80 shot subjects\n92 expect-mode 8\n93 quit\n",
         {"subjects"},
         {"------- Warp annexe05.jp6"}},
    };
    return moments;
}

// The game menu's round at passes of that step, from p_Pass in the view: Escape, Options, the
// button of the depth, back to the game menu, back to the game; a shot of the view once there.
// Returns the lines and sets p_End to the pass from which the game is back in its view.
std::string DepthRound(int p_Pass, std::uint32_t p_StepMs, int p_Bits, int& p_End) {
    const auto at = [&](int p_At40) { return p_Pass + p_At40 * 40 / int(p_StepMs); };
    const auto click = [&](int p_At40, const std::string& p_Sprite) {
        return route_start::MouseOnto(at(p_At40), p_Sprite) + std::to_string(at(p_At40) + 2) + " click left\n";
    };
    p_End = at(70);
    return std::to_string(at(0)) + " key-down Escape\n" + std::to_string(at(0) + 1) + " key-up Escape\n" +
           std::to_string(at(3)) + " expect-mode 6\n" + click(4, "bt_option") +
           click(22, p_Bits == 16 ? "bt_16bits" : "bt_32bits") + click(30, "bt_retour_option") +
           click(48, "bt_retour") + std::to_string(at(66)) + " expect-mode 3\n" + std::to_string(at(68)) +
           " shot view\n";
}

// The moment's whole script for a game that ends at p_Bits.
std::string Script(const Moment& p_Moment, int p_Bits) {
    const int inView = p_Moment.continued ? route_start::ContinuedPass : 12;
    const std::string start = p_Moment.continued ? route_start::ContinueLines()
                                                 : tools::DemoStartGameLines(640, 2) + "12 expect-mode 3\n";
    int end = 0;
    const std::string round = DepthRound(inView + 2, p_Moment.stepMs, p_Bits, end);
    return start + round + route_start::Shifted(p_Moment.lines, end);
}

ScriptedRun Play(const Moment& p_Moment, int p_StartBits, int p_EndBits, bool p_FullScreen) {
    ScriptedGame game(p_Moment.tree);
    if (p_Moment.prepare) p_Moment.prepare(game);
    game.Write("Datas/Kelmora3.cfg", tools::ConfigFileWriter()
                                         .Set("Resolution", "640 480")
                                         .Set("PixelFormat", std::to_string(p_StartBits) + "bits")
                                         .Set("FullScreen", p_FullScreen ? "true" : "false")
                                         .Set("Langue", "fra")
                                         .Set("SousTitre", "fra")
                                         .Set("LogFile", "true")
                                         .Text());
    testing_support::RunOptions options;
    options.stepMs = p_Moment.stepMs;
    options.timeoutSeconds = 110;
    options.keepShotFiles = false; // the pictures are compared, not their files
    return game.Run(Script(p_Moment, p_EndBits), options);
}

// How many pixels differ from the reference's, their colour alone; every pixel when the sizes
// differ. Both games draw at the same depth by then: the pictures are the same to the bit, which a
// game still at the other depth, rounding its colours otherwise, cannot show.
std::size_t Differing(const Capture& p_Shot, const Capture& p_Reference) {
    if (p_Shot.width != p_Reference.width || p_Shot.height != p_Reference.height)
        return p_Reference.pixels.size();
    std::size_t count = 0;
    for (std::size_t i = 0; i < p_Shot.pixels.size(); ++i)
        count += (p_Shot.pixels[i] & 0xFFFFFF) != (p_Reference.pixels[i] & 0xFFFFFF);
    return count;
}

// A moment, the depth the game starts at (it changes to the other), full screen or a window.
class DepthChangeAtMoments : public ::testing::TestWithParam<std::tuple<std::size_t, int, bool>> {};

TEST_P(DepthChangeAtMoments, EveryShotIsTheGameStartedAtTheNewDepths) {
    const Moment& moment = Moments()[std::get<0>(GetParam())];
    const int from = std::get<1>(GetParam());
    const int to = from == 16 ? 32 : 16;
    const bool fullScreen = std::get<2>(GetParam());
    std::future<ScriptedRun> referenceRun =
        std::async(std::launch::async, [&] { return Play(moment, to, to, fullScreen); });
    const ScriptedRun changed = Play(moment, from, to, fullScreen);
    const ScriptedRun reference = referenceRun.get();

    // The reference plays the moments as the script means them, or the comparison means nothing.
    ASSERT_EQ(reference.exitCode, 0) << reference.output << reference.log;
    ASSERT_FALSE(reference.LogHas("<<< erreur : expect-mode")) << reference.log;
    std::size_t at = 0;
    for (const std::string& line : moment.logInOrder) {
        at = reference.FindLine(line, at);
        ASSERT_NE(at, std::string::npos) << "\"" << line << "\" not found in order in:\n" << reference.log;
        ++at;
    }
    EXPECT_EQ(changed.exitCode, 0) << changed.output;
    EXPECT_TRUE(testing_support::NoSanitizerReport(changed));
    EXPECT_FALSE(changed.LogHas("<<< erreur : expect-mode")) << changed.log;
    std::vector<std::string> shots = moment.shots;
    shots.insert(shots.begin(), "view");
    for (const std::string& name : shots) {
        const auto expected = reference.shots.find(name);
        ASSERT_NE(expected, reference.shots.end()) << "the reference took no shot " << name;
        const auto shot = changed.shots.find(name);
        if (shot == changed.shots.end()) {
            ADD_FAILURE() << "the changed game took no shot " << name;
            continue;
        }
        const std::size_t off = Differing(shot->second, expected->second);
        EXPECT_EQ(off, 0u) << "pixels of the shot " << name << " unlike the " << to << "-bit game's";
        if (off != 0) {
            const std::string folder = "frames/DepthChangeAtMoments/" + moment.name + "-" + std::to_string(from) +
                                       (fullScreen ? "-fs" : "-window");
            testing_support::WriteCapture(folder + "/" + name + "-changed.tga", shot->second);
            testing_support::WriteCapture(folder + "/" + name + "-started.tga", expected->second);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, DepthChangeAtMoments,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Moments().size()),
                                            ::testing::Values(16, 32), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<std::size_t, int, bool>>& p_Info) {
                             return Moments()[std::get<0>(p_Info.param)].name + "_From" +
                                    std::to_string(std::get<1>(p_Info.param)) +
                                    (std::get<2>(p_Info.param) ? "_FullScreen" : "_Window");
                         });

// The descriptors open in the game this test started (the one child of this process), -1 when it
// runs no more.
long GameDescriptors() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.find(") ") == std::string::npos) continue;
        std::istringstream fields(line.substr(line.rfind(") ") + 2));
        std::string state;
        long parent = 0;
        if (!(fields >> state >> parent) || parent != ::getpid() || state == "Z") continue;
        long count = 0;
        for (fs::directory_iterator fd(entry.path() / "fd", ignored), end; !ignored && fd != end;
             fd.increment(ignored))
            ++count;
        return ignored ? -1 : count;
    }
    return -1;
}

// The game adds its font again at every change of depth, where it sets its fonts up anew: a font
// file renamed over again and again meanwhile (as an update of the game would) leaves the game's
// descriptors as they were, and under a limit of 40 the game changes its depth to the end of its
// rounds.
TEST(DepthChangeLoop, AFontRenamedOverAtEveryChangeOfDepthKeepsTheGamesDescriptorsFlat) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    constexpr int rounds = 40;
    std::string script = tools::DemoStartGameLines(640, 2) + "12 expect-mode 3\n";
    for (int round = 0, pass = 14; round < rounds; ++round) {
        int end = 0;
        std::string lines = DepthRound(pass, 40, round % 2 ? 32 : 16, end);
        lines.replace(lines.rfind(" shot view\n"), 11, " log depth round done\n");
        script += lines;
        pass = end + 2;
        if (round + 1 == rounds) script += std::to_string(pass) + " quit\n";
    }
    const std::filesystem::path font = game.Root() / "Datas/font/Kelmora.ttf";
    const std::string bytes = game.Read("Datas/font/Kelmora.ttf");
    ASSERT_FALSE(bytes.empty());
    int renames = 0;
    long least = -1, most = -1;
    testing_support::RunOptions options;
    options.stepMs = 40;
    options.timeoutSeconds = 110;
    options.keepShotFiles = false;
    options.terminateWhen = [&] {
        std::ofstream(font.string() + ".next", std::ios::binary) << bytes;
        std::filesystem::rename(font.string() + ".next", font);
        ++renames;
        // Counted once the game changes its depth: before, it is still opening what it holds.
        if (game.RunningLog().find("depth round done") == std::string::npos) return false;
        if (const long open = GameDescriptors(); open > 0) {
            least = least < 0 ? open : std::min(least, open);
            most = std::max(most, open);
        }
        return false;
    };
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit lowered = limit;
    lowered.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 40); // the game inherits it
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const ScriptedRun run = game.Run(script, options);
    setrlimit(RLIMIT_NOFILE, &limit);

    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(testing_support::NoSanitizerReport(run));
    EXPECT_FALSE(run.LogHas("<<< erreur : expect-mode")) << run.log;
    EXPECT_EQ(std::count_if(
                  run.logLines.begin(), run.logLines.end(),
                  [](const std::string& line) { return line.find("depth round done") != std::string::npos; }),
              rounds)
        << run.log;
    EXPECT_FALSE(run.LogHas("font: ")) << run.log;
    EXPECT_GE(renames, rounds / 2) << "the font was renamed over too rarely for the test to mean anything";
    ASSERT_GT(least, 0) << "the game's descriptors were never counted";
    EXPECT_LE(most - least, 8) << "descriptors from " << least << " to " << most << " over " << renames
                               << " renames";
}

} // namespace
