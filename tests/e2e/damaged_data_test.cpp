// Damaged data in the real program: a view's cube image damaged in its header or cut short shows
// placeholder colours where it does not load, never the picture of the view before, and the log
// names the file and the faces; a world file cut in half loads what it holds and the log says
// where it stopped.
#include "tests/support/scripted_game.h"
#include "tools/writers/panorama_painter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

using testing_support::Capture;
using testing_support::RegionMatches;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

const std::filesystem::path PanoramaDir = std::filesystem::path("Datas") / "warp" / "Warp512" / "hoggar";

std::uint32_t U32At(const std::string& p_Bytes, std::size_t p_At) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(p_Bytes[p_At + static_cast<std::size_t>(i)]);
    return value;
}

TEST(DamagedData, ADamagedCubeImageShowsPlaceholdersNotThePictureOfTheViewBefore) {
    tools::DemoTreeOptions options;
    options.panoramas = true;
    options.panoramaNames = {"vue02.jp6", "vue03.tga"};
    ScriptedGame game(options);
    game.SetWindowSize(640, 480);
    // View 1 (its movie absent) shows view 3's painted TGA faces: a picture that view 2 could be
    // left with.
    for (const char* suffix : {"ft", "bk", "up", "dn", "rt", "lf"})
        game.Write((PanoramaDir / tools::PanoramaTgaName("vue01.hnm", suffix)).string(),
                   game.Read((PanoramaDir / tools::PanoramaTgaName("vue03.tga", suffix)).string()));
    const std::string jp6 = (PanoramaDir / "vue02.jp6").string();
    const std::string whole = game.Read(jp6);
    ASSERT_GT(whole.size(), 40u);
    std::string flipped = whole;
    for (int i = 6; i < 40; ++i)
        flipped[i] = static_cast<char>(~flipped[i]);
    const std::size_t cut = whole.size() * 6 / 10;
    // The stored faces (up, dn, lf, rt, ft, bk) whose streams the cut file holds whole.
    std::set<int> wholeFaces;
    for (int i = 0; i < 6; ++i)
        if ((i < 5 ? U32At(whole, 16 + 4 * (i + 1)) : whole.size()) <= cut) wholeFaces.insert(i);
    ASSERT_EQ(wholeFaces, (std::set<int>{0, 1, 2})); // the cut falls in the fourth face

    // The view is entered facing its front face; each shot after a quarter turn right.
    const struct {
        const char* shot;
        const char* face;
        int stored;
        std::uint32_t placeholder;
    } shots[] = {{"front", "ft", 4, 0x000080},
                 {"right", "rt", 3, 0x004000},
                 {"back", "bk", 5, 0x800000},
                 {"left", "lf", 2, 0x400040}};
    const std::string script = tools::DemoStartGameLines(640, 2) +
                               "12 expect-mode 3\n"
                               "14 move-by -785 0\n" // view 1: towards the zone to view 2
                               "34 click left\n"
                               "41 shot front\n43 move-by 785 0\n"
                               "73 shot right\n75 move-by 785 0\n"
                               "105 shot back\n107 move-by 785 0\n"
                               "137 shot left\n139 close\n";
    const std::string file = "Datas\\warp\\Warp512\\hoggar\\vue02.jp6";
    const struct {
        const char* what;
        std::string bytes;
        std::set<int> decoded; // stored faces
    } cases[] = {
        {"header bytes 6 to 39 flipped", flipped, {}},
        {"cut at 60%", whole.substr(0, cut), wholeFaces},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game.Write(jp6, c.bytes);
        testing_support::RunOptions fixed;
        fixed.stepMs = 40;
        fixed.timeoutSeconds = 100;
        const ScriptedRun run = game.Run(script, fixed);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_TRUE(run.LogHas("------- Warp vue02.jp6 ------- chapter 600 --")) << run.log;
        ASSERT_EQ(run.shots.size(), 4u);
        for (const auto& s : shots) {
            SCOPED_TRACE(s.shot);
            // Left of the middle, clear of the subtitles and of the zones and sprites of the view.
            const Capture& shot = run.shots.at(s.shot);
            const testing_support::Region corner{s.face, 16, 300, 80, 80};
            if (c.decoded.contains(s.stored)) {
                EXPECT_FALSE(RegionMatches(shot, corner, [&](int, int) { return s.placeholder; }));
            } else {
                EXPECT_TRUE(RegionMatches(shot, corner, [&](int, int) { return s.placeholder; }));
            }
        }
        if (c.decoded.empty()) {
            EXPECT_TRUE(run.LogHas("KelWarp_LoadJp6Faces() : " + file + " does not open as a cube image: "))
                << run.log;
            continue;
        }
        const char* names[6] = {"up", "dn", "lf", "rt", "ft", "bk"};
        for (int i = 0; i < 6; ++i) {
            const std::string line = "KelWarp_LoadJp6Faces() : " + file + ", face " + names[i] +
                                     " (stored face " + std::to_string(i + 1) + " of 6) does not decode: ";
            EXPECT_EQ(run.LogHas(line), !c.decoded.contains(i)) << line;
        }
    }
}

// A world file cut in half: the game plays on what it holds, and the log names the file, its
// length, the chunk the cut fell in and the last view read.
TEST(DamagedData, AWorldFileCutInHalfSaysWhereItStopped) {
    ScriptedGame game;
    const std::string world = game.Read("Datas/wam/demo.wam");
    ASSERT_GT(world.size(), 64u);
    const std::size_t half = world.size() / 2;
    std::size_t at = 32;
    while (at + 8 + U32At(world, at + 4) < half)
        at += 8 + U32At(world, at + 4);
    game.Write("Datas/wam/demo.wam", world.substr(0, half));
    testing_support::RunOptions fixed;
    fixed.stepMs = 40;
    const ScriptedRun run =
        game.Run(tools::DemoStartGameLines(800, 2) + "12 expect-mode 3\n13 close\n", fixed);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.LogHas("------- Warp vue01.hnm ------- chapter 600 --")) << run.log;
    const std::string stopped =
        "wam_load_game(Datas\\wam\\demo.wam): file cut short: " + std::to_string(half) + " bytes; byte " +
        std::to_string(at) + " holds ";
    EXPECT_TRUE(run.LogHas(stopped)) << stopped << "\n" << run.log;
    EXPECT_TRUE(run.LogHas("past the end; the load stops there, after ")) << run.log;
}

} // namespace
