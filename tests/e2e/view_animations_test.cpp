// View animations end to end in the demo world: the guard of view 1 sways at the pace of the
// game's ticks and is heard, stays in view cycling its animations and is drawn over the movie to
// view 2, the chapter waiting for its animation goes on, and the lamp of view 2 is taken by a
// click.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_interface.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

using testing_support::Capture;
using testing_support::LogInOrder;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

constexpr std::uint32_t Robe = tools::DemoGuardRobe;

std::string SmallConfig() {
    return tools::ConfigFileWriter()
        .Set("Resolution", "640 480")
        .Set("PixelFormat", "32bits")
        .Set("FullScreen", "false")
        .Set("Langue", "fra")
        .Set("SousTitre", "fra")
        .Set("LogFile", "true")
        .Text();
}

// The robe's pixels of the lower left quarter, where the guard stands, as a signature of its
// frame: their count and the sum of their columns.
std::pair<int, long> Guard(const Capture& p_Shot) {
    int count = 0;
    long columns = 0;
    for (int y = p_Shot.height / 2; y < p_Shot.height; ++y)
        for (int x = 0; x < p_Shot.width / 2; ++x)
            if (p_Shot.At(x, y) == Robe) {
                ++count;
                columns += x;
            }
    return {count, columns};
}

TEST(DemoViewAnimations, TheGuardSwaysAtTheTicksPaceAndIsHeard) {
    tools::DemoTreeOptions options;
    options.sounds = true;
    ScriptedGame game(options);
    game.Write("Datas/Kelmora3.cfg", SmallConfig());
    // Without the first chapter's music and chime, the view holds the wind and the guard.
    std::string chapter = game.Read("Datas/scenar/chapi600.con");
    for (const std::string line : {"/set(STARTMUSIK=1)\r\n", "/set(PLAYSOUND=1)\r\n"}) {
        const std::size_t found = chapter.find(line);
        ASSERT_NE(found, std::string::npos) << line;
        chapter.erase(found, line.size());
    }
    game.Write("Datas/scenar/chapi600.con", chapter);
    const std::string audio = (game.Root() / "audio.raw").string();
    // Passes of 20 ms: a game tick (1/15 s) comes every third or fourth pass. View 1 is
    // entered facing its north door; a quarter turn left faces the guard, who sways or raises
    // its arm all the time.
    // A new game from the start page enters view 1 at about pass 5.
    std::string script = tools::DemoStartGameLines(640, 2) + "11 move-by -785 0\n";
    constexpr int First = 117, Last = 139;
    for (int pass = First; pass <= Last; ++pass)
        script += std::to_string(pass) + " shot guard" + std::to_string(pass) + "\n";
    script += "141 close\n";
    testing_support::RunOptions run;
    run.stepMs = 20;
    run.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio};
    const ScriptedRun result = game.Run(script, run);
    ASSERT_EQ(result.exitCode, 0) << result.output << result.log;

    // The guard shows in every shot; its frame changes once a tick at most: never on two
    // passes running, since ticks come three or four passes apart.
    std::vector<bool> changed;
    for (int pass = First; pass <= Last; ++pass) {
        const auto guard = Guard(result.shots.at("guard" + std::to_string(pass)));
        ASSERT_GT(guard.first, 1000) << "pass " << pass;
        if (pass > First)
            changed.push_back(guard != Guard(result.shots.at("guard" + std::to_string(pass - 1))));
    }
    const auto changes = std::count(changed.begin(), changed.end(), true);
    EXPECT_GE(changes, 4);
    EXPECT_LE(changes, 8);
    for (std::size_t i = 1; i < changed.size(); ++i)
        EXPECT_FALSE(changed[i] && changed[i - 1]) << "changes on passes running at " << First + i;

    // The guard's sound, two low pings each time a cycle starts, is in the audio.
    EXPECT_TRUE(result.LogHas("KelSound_LoadSfx(sfx\\GAa1.apc) : OK")) << result.log;
    const std::vector<double> mono = testing_support::ReadDiskAudio(audio);
    if (mono.empty()) GTEST_SKIP() << "SDL has no disk audio driver here";
    // In tenths of a second: the loudest at 180 Hz holds a ping, far above that frequency in the
    // other tenths and above other frequencies in the same tenth.
    constexpr std::size_t Tenth = 2205;
    std::vector<double> pings;
    double loudest = 0.0, others = 0.0;
    for (std::size_t start = 0; start + Tenth <= mono.size(); start += Tenth) {
        const std::vector<double> window(mono.begin() + static_cast<std::ptrdiff_t>(start),
                                         mono.begin() + static_cast<std::ptrdiff_t>(start + Tenth));
        pings.push_back(testing_support::TonePower(window, 180.0));
        if (pings.back() > loudest) {
            loudest = pings.back();
            others = std::max(testing_support::TonePower(window, 400.0),
                              testing_support::TonePower(window, 1000.0));
        }
    }
    ASSERT_GE(pings.size(), 20u);
    std::sort(pings.begin(), pings.end());
    EXPECT_GT(loudest, 20.0 * std::max(pings[pings.size() / 2], 1e-3));
    EXPECT_GT(loudest, 20.0 * std::max(others, 1e-3));
}

// The robe's pixels of the whole shot: their count, the leftmost, rightmost and topmost.
struct RobeSpan {
    int count = 0, left = 1 << 30, right = -1, top = 1 << 30;
};
RobeSpan RobeIn(const Capture& p_Shot) {
    RobeSpan span;
    for (int y = 0; y < p_Shot.height; ++y)
        for (int x = 0; x < p_Shot.width; ++x)
            if (p_Shot.At(x, y) == Robe) {
                ++span.count;
                span.left = std::min(span.left, x);
                span.right = std::max(span.right, x);
                span.top = std::min(span.top, y);
            }
    return span;
}

TEST(DemoViewAnimations, TheGuardStaysInViewOneCyclingItsAnimationsAndWalksThroughTheMovieToViewTwo) {
    tools::DemoTreeOptions options;
    options.movies = true;
    ScriptedGame game(options);
    game.Write("Datas/Kelmora3.cfg", SmallConfig());
    std::filesystem::remove(game.Root() / "Datas/hnm/intro.hnm"); // straight to the start page
    // Passes of 100 ms: half a minute facing the guard, a shot every half second; then a click
    // on the zone ahead, under him, walks to view 2 through the movie, a shot each pass.
    std::string script = tools::DemoStartGameLines(640, 2) + "11 move-by -785 0\n";
    constexpr int FirstView = 30, LastView = 330, Click = 332, LastMovie = 352;
    for (int pass = FirstView; pass <= LastView; pass += 5)
        script += std::to_string(pass) + " shot view" + std::to_string(pass) + "\n";
    script += std::to_string(Click) + " click left\n";
    for (int pass = Click + 1; pass <= LastMovie; ++pass)
        script += std::to_string(pass) + " shot movie" + std::to_string(pass) + "\n";
    script += std::to_string(LastMovie + 2) + " close\n";
    testing_support::RunOptions run;
    run.stepMs = 100;
    run.timeoutSeconds = 240;
    const ScriptedRun result = game.Run(script, run);
    ASSERT_EQ(result.exitCode, 0) << result.output << result.log;
    EXPECT_TRUE(LogInOrder(result, {"------- Warp vue01.hnm", "------- Warp vue02.jp6",
                                    "KelHnm_Start() : hnm hnmtraj\\HNM640\\hoggar\\traj0102.hnm"}));
    EXPECT_FALSE(result.LogHas("pb lors du chargement du spf")) << result.log;

    // In every shot of view 1; both its animations show in turn: the sway moves him sideways,
    // the raised arm reaches above his head.
    std::set<int> lefts, tops;
    for (int pass = FirstView; pass <= LastView; pass += 5) {
        const RobeSpan guard = RobeIn(result.shots.at("view" + std::to_string(pass)));
        EXPECT_GT(guard.count, 1000) << "pass " << pass;
        if (guard.count > 0) lefts.insert(guard.left), tops.insert(guard.top);
    }
    EXPECT_GE(lefts.size(), 3u) << "swaying";
    EXPECT_GE(tops.size(), 2u) << "raising an arm";

    // Over the movie his bank's figure, one a frame, steps to the left as the walk nears him:
    // a robe 32 pixels wide (the movie's 320 x 240 drawn at 640 x 480), narrower than in view 1.
    int drawn = 0, previousLeft = 1 << 30, stepsLeft = 0;
    for (int pass = Click + 1; pass <= LastMovie; ++pass) {
        const RobeSpan figure = RobeIn(result.shots.at("movie" + std::to_string(pass)));
        if (figure.count == 0 || figure.right - figure.left > 40) continue;
        ++drawn;
        stepsLeft += figure.left < previousLeft && previousLeft != 1 << 30;
        previousLeft = figure.left;
    }
    EXPECT_GE(drawn, 8) << "movie frames with the guard";
    EXPECT_GE(stepsLeft, 5);
}

TEST(DemoViewAnimations, TheChapterWaitingForTheGuardGoesOnAndAClickTakesTheLamp) {
    ScriptedGame game;
    game.Write("Datas/Kelmora3.cfg", SmallConfig());
    // The player starts without the lamp here, and without the overlays' objects, so that the
    // lamp's slot shows in the bar.
    std::string chapter = game.Read("Datas/scenar/chapi600.con");
    for (const char* objet :
         {"LAMPE", "LDM_CARTELIEUX", "HOG_OBJ_CRANE", "CHF_ECRIN_SCARABEE", "CMP_TELECOMMANDE"}) {
        const std::string line = std::string("/set(SACADOS=") + objet + ")\r\n";
        const std::size_t found = chapter.find(line);
        ASSERT_NE(found, std::string::npos) << line;
        chapter.erase(found, line.size());
    }
    game.Write("Datas/scenar/chapi600.con", chapter);
    // View 1 is entered facing its north door: a click on it moves the story to chapter 1,
    // whose start waits for the end of the guard's animation. Then ahead to view 2, its arrival
    // turn over by pass 125, and down a little to the lamp; a click takes it, a right click
    // opens the inventory.
    const std::string script = tools::DemoStartGameLines(640, 2) + "11 click left\n"
                                                                   "46 move-by -785 0\n77 click left\n"
                                                                   "125 move-by -69 125\n"
                                                                   "156 click left\n"
                                                                   "158 shot taken\n159 click right\n"
                                                                   "169 shot inventory\n171 close\n";
    testing_support::RunOptions run;
    run.stepMs = 40;
    const ScriptedRun result = game.Run(script, run);
    ASSERT_EQ(result.exitCode, 0) << result.output << result.log;
    std::size_t at = 0;
    for (const char* line : {"interp: SET/set(CHAPTER=1)", "interp: SET/set(WAITFORFINANIMP=GARDIEN,0)",
                             "Waiting For Anim Perso terminé", "interp: SET/set(PLAYSOUND=1)",
                             "------- Warp vue02.jp6", "Objet pris en spw : LAMPE"}) {
        at = result.FindLine(line, at);
        ASSERT_NE(at, std::string::npos) << "\"" << line << "\" not found in order in:\n" << result.log;
    }
    // In the hand at the centre (beside the cross), and in one slot of the inventory, after the
    // objects the chapter gave.
    constexpr std::uint32_t Lamp = 0xE06020;
    int lampPixels = 0;
    for (int y = 240 - 48; y < 240 + 48; ++y)
        for (int x = 320 - 48; x < 320 + 48; ++x)
            lampPixels += result.shots.at("taken").At(x, y) == Lamp;
    EXPECT_GT(lampPixels, 50) << "the lamp in hand beside the cross";
    // The bar's icon is the lamp's, in its darker tone, at the icon's centre.
    const tools::SprPicture icon = tools::DemoObjetSprites().at(2);
    const std::uint32_t lampIcon =
        icon.Pixels[static_cast<std::size_t>(icon.Height / 2) * icon.Width + icon.Width / 2] & 0xFFFFFF;
    int slots = 0;
    for (int slot = 1; slot < 8; ++slot)
        slots += result.shots.at("inventory").At(slot * 80 + 40, 480 - 40) == lampIcon;
    EXPECT_GE(slots, 1);
    EXPECT_NE(result.shots.at("inventory").At(40, 480 - 40), lampIcon) << "the key comes first";
}

} // namespace
