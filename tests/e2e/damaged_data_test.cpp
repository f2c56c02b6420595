// Damaged data in the real program: a view's cube image damaged in its header or cut short shows
// placeholder colours where it does not load, never the picture of the view before, and the log
// names the file and the faces; a world file cut in half loads what it holds and the log says
// where it stopped; movies, clips, sounds and panoramas damaged along the walk into the guard's
// dialogue are each told in the log, and the walk plays to its end.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_dialogue.h"
#include "tools/writers/panorama_painter.h"
#include "tools/writers/tga_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>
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

// Each damage of a test's table is a test of its own, on a tree of its own: the runs are long
// under the sanitizers.
class DamagedDataCase : public ::testing::TestWithParam<std::size_t> {};

std::string CaseName(const ::testing::TestParamInfo<std::size_t>& p_Info,
                     std::initializer_list<const char*> p_Names) {
    return std::data(p_Names)[p_Info.param];
}

class DamagedCubeImage : public DamagedDataCase {};

TEST_P(DamagedCubeImage, ShowsPlaceholdersNotThePictureOfTheViewBefore) {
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
    const auto& c = cases[GetParam()];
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
        return;
    }
    const char* names[6] = {"up", "dn", "lf", "rt", "ft", "bk"};
    for (int i = 0; i < 6; ++i) {
        const std::string line = "KelWarp_LoadJp6Faces() : " + file + ", face " + names[i] +
                                 " (stored face " + std::to_string(i + 1) + " of 6) does not decode: ";
        EXPECT_EQ(run.LogHas(line), !c.decoded.contains(i)) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(DamagedData, DamagedCubeImage, ::testing::Range<std::size_t>(0, 2),
                         [](const ::testing::TestParamInfo<std::size_t>& p_Info) {
                             return CaseName(p_Info, {"HeaderBytesFlipped", "CutAtSixtyPercent"});
                         });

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

// The tree's file of that name (a path from the root), found wherever the demo puts it.
std::string FindFile(const ScriptedGame& p_Game, const std::string& p_Name) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(p_Game.Root()))
        if (entry.path().filename() == p_Name) return entry.path().lexically_relative(p_Game.Root()).string();
    ADD_FAILURE() << "no " << p_Name << " in the tree";
    return p_Name;
}

std::string FlatTga(int p_Side) {
    TgaImageSpec spec;
    spec.m_Width = spec.m_Height = static_cast<std::uint16_t>(p_Side);
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(p_Side) * p_Side * 3, 0x80);
    const std::vector<std::uint8_t> bytes = TgaEncode(spec, pixels);
    return std::string(bytes.begin(), bytes.end());
}

// The walk into the guard's dialogue over damaged files: the intro, the transition from view 1
// to view 2, view 2's cube image, a face of view 3, the voice of view 2 and the guard's first
// clip. Each damage gives its log line naming the file, and the walk plays on to the end of the
// dialogue, view 2 showing its placeholder colours.
class DamagedWalk : public DamagedDataCase {};

TEST_P(DamagedWalk, DamagedMoviesClipsSoundsAndPanoramasAreToldAndTheWalkGoesOn) {
    tools::DemoTreeOptions options;
    options.panoramas = true;
    options.panoramaNames = {"vue02.jp6", "vue03.tga"};
    options.movies = true;
    options.dialogueClips = true;
    ScriptedGame game(options);
    const std::string intro = "Datas/hnm/intro.hnm", transition = FindFile(game, "traj0102.hnm"),
                      clip = FindFile(game, "hhs1c1.hnm"), voice = FindFile(game, "voix0201.apc"),
                      cube = (PanoramaDir / "vue02.jp6").string(),
                      face = (PanoramaDir / tools::PanoramaTgaName("vue03.tga", "ft")).string();
    const std::string introBytes = game.Read(intro), transitionBytes = game.Read(transition),
                      clipBytes = game.Read(clip), voiceBytes = game.Read(voice);
    std::string noisyClip = clipBytes, narrowClip = clipBytes, emptyFirstFrame = introBytes;
    std::mt19937 noise(11);
    for (int i = 0; i < 64; ++i)
        noisyClip[i] = static_cast<char>(noise());
    narrowClip[8] = static_cast<char>(320 & 0xFF);
    narrowClip[9] = static_cast<char>(320 >> 8);
    emptyFirstFrame.replace(64, 4, std::string(4, '\0'));
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // path, bytes ("" removes it)
        bool cubeFolder;
        std::vector<std::string> logged;
    } cases[] = {
        {"cut, garbled and missing",
         {{intro, introBytes.substr(0, 8000)},
          {transition, transitionBytes.substr(0, transitionBytes.size() / 2)},
          {clip, noisyClip},
          {voice, voiceBytes.substr(0, voiceBytes.size() / 2)},
          {cube, ""},
          {face, FlatTga(256)}},
         false,
         {"KelHnm_Continue(hnm\\intro.hnm): cinématique coupée ou abîmée, arrêtée à l'image ",
          "traj0102.hnm coupé ou abîmé, image ",
          "KelSound_AdpcmLoadData(loc\\voix\\fra\\hoggar\\voix0201.apc) : son coupé, ",
          "vue02.jp6 ne s'ouvre pas : No such file or directory", ", face ft de 256x256 au lieu de 512x512",
          "hhs1c1.hnm", "la réplique se joue sans lui"}},
        {"an empty first frame, a wrong width, a folder",
         {{intro, emptyFirstFrame}, {clip, narrowClip}, {face, FlatTga(0)}},
         true,
         {"KelHnm_Continue(hnm\\intro.hnm): cinématique coupée ou abîmée, arrêtée à l'image 1 sur ",
          "vue02.jp6 ne s'ouvre pas : is a folder", ", face ft de 0x0 au lieu de 512x512",
          "hhs1c1.hnm (320 x ", "ne tient pas dans l'image du dialogue"}},
    };
    // The damaged intro ends by itself: the Space that would end it whole would reach the menus.
    std::string walk = tools::DemoDialogueScriptText();
    for (const char* line : {"300ms key-down Space\n", "340ms key-up Space\n"}) {
        const std::size_t at = walk.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        walk.erase(at, std::strlen(line));
    }
    const auto& c = cases[GetParam()];
    SCOPED_TRACE(c.what);
    for (const auto& [path, bytes] : c.files) {
        std::filesystem::remove_all(game.Root() / path);
        if (!bytes.empty()) game.Write(path, bytes);
    }
    if (c.cubeFolder) {
        std::filesystem::remove_all(game.Root() / cube);
        std::filesystem::create_directories(game.Root() / cube);
    }
    testing_support::RunOptions fixed;
    fixed.stepMs = 40;
    fixed.timeoutSeconds = 100;
    const ScriptedRun run = game.Run(walk, fixed);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const std::string& line : c.logged)
        EXPECT_TRUE(run.LogHas(line)) << line << "\n" << run.log;
    EXPECT_FALSE(run.LogHas("Erreur d'initialisation des sprites ou des films.")) << run.log;
    EXPECT_TRUE(run.LogHas("interp: SET/set(FLAG5=1)")) << "the dialogue ended and the script went on";
    // View 2, entered facing its front face, shows that face's placeholder colour.
    ASSERT_TRUE(run.shots.contains("voice-line"));
    EXPECT_TRUE(RegionMatches(run.shots.at("voice-line"), {"ft", 16, 300, 80, 80},
                              [](int, int) { return 0x000080u; }));
}

INSTANTIATE_TEST_SUITE_P(
    DamagedData, DamagedWalk, ::testing::Range<std::size_t>(0, 2),
    [](const ::testing::TestParamInfo<std::size_t>& p_Info) {
        return CaseName(p_Info, {"CutGarbledAndMissing", "EmptyFirstFrameWrongWidthAFolder"});
    });

// A data file too large for its kind, here a sparse file of 2 GiB that costs no disk, is refused
// from its size before any of it is read, and named with its size: the dialogue table in the log
// as the game plays on without it; the configuration in a box, the defaults serving the session
// (their LogFile is off) and the file kept as it is; the start page's background, a menu sprite
// the page cannot do without, in the box that ends the game, and in the log.
struct TooLargeFile {
    const char* what;
    const char* path;
    const char* head; // the bytes before the hole
    const char* told;
    enum class Told { InTheLog, InAWarning, InTheEndingBox } where;
};

void PrintTo(const TooLargeFile& p_Case, std::ostream* p_Out) {
    *p_Out << p_Case.what;
}

const TooLargeFile TooLargeFiles[] = {
    {"TheDialogueTable", "Datas/scenar/com.txt", "",
     "KelFile_LoadTextFile() : fichier refusé, Datas\\scenar\\com.txt : "
     "too large for a scenario table: 2147483648 bytes, at most 8388608.",
     TooLargeFile::Told::InTheLog},
    {"TheConfiguration", "Datas/Kelmora3.cfg", "",
     "\nDatas\\Kelmora3.cfg : too large for a configuration: 2147483648 bytes, at most 1048576\n",
     TooLargeFile::Told::InAWarning},
    {"TheStartPagesBackground", "Datas/menu/spr_800/32bits/fond_debut.spr", "SPRVESK1",
     "CInterface.ReloadSpr() : imposible de charger le SPR permanent "
     "Datas\\menu\\spr_800\\32bits\\fond_debut.spr : too large for a menu sprite: 2147483648 bytes, at most "
     "67108864",
     TooLargeFile::Told::InTheEndingBox},
};

class DataFileTooLarge : public ::testing::TestWithParam<TooLargeFile> {};

TEST_P(DataFileTooLarge, IsNamedWithItsSize) {
    const TooLargeFile& c = GetParam();
    ScriptedGame game;
    const std::filesystem::path path = game.Root() / c.path;
    // The tree may share its files with others through hard links: a file of its own is made.
    std::filesystem::remove(path);
    game.Write(c.path, c.head);
    constexpr std::uintmax_t TwoGib = std::uintmax_t{1} << 31;
    std::filesystem::resize_file(path, TwoGib);
    const ScriptedRun run = game.Run("10 quit\n");
    switch (c.where) {
    case TooLargeFile::Told::InAWarning:
        EXPECT_EQ(run.exitCode, 0) << run.output << run.log;
        EXPECT_NE(run.output.find(std::string("[message box, warning] Kelmora3 - Error: ")),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(c.told), std::string::npos) << c.told << "\n" << run.output;
        break;
    case TooLargeFile::Told::InTheLog:
        EXPECT_EQ(run.exitCode, 0) << run.output << run.log;
        EXPECT_TRUE(run.LogHas(c.told)) << c.told << "\n" << run.log;
        EXPECT_EQ(run.output.find("[message box, error]"), std::string::npos) << run.output;
        break;
    case TooLargeFile::Told::InTheEndingBox:
        EXPECT_NE(run.exitCode, 0) << run.output << run.log;
        EXPECT_NE(run.output.find(std::string("[message box, error] Kelmora3 - Error: ") + c.told),
                  std::string::npos)
            << c.told << "\n"
            << run.output;
        EXPECT_TRUE(run.LogHas(c.told)) << c.told << "\n" << run.log;
        break;
    }
    EXPECT_EQ(std::filesystem::file_size(path), TwoGib) << "the file is kept as it is";
}

INSTANTIATE_TEST_SUITE_P(DamagedData, DataFileTooLarge, ::testing::ValuesIn(TooLargeFiles),
                         [](const ::testing::TestParamInfo<TooLargeFile>& p_Info) {
                             return p_Info.param.what;
                         });

} // namespace
