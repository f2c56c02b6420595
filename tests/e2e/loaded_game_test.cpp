// A game brought back by a load in the real program: every object the demo lets the player take
// from a view stays taken after a save and a load, a continued or loaded game plays its world's
// music without replaying the arrival the player saw, the guard stands in view 2 where the
// README says he follows the player, and a plain play-through logs nothing that is no fault.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_menus.h"
#include "tools/demo/demo_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using testing_support::Capture;
using testing_support::LogInOrder;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

std::string MouseOnto(int p_Pass, const std::string& p_Sprite) {
    const tools::SprPicture picture = tools::DemoMenuSprite(p_Sprite, 640).front();
    return std::to_string(p_Pass) + " move-by -4000 -4000\n" + std::to_string(p_Pass + 1) + " move-by " +
           std::to_string(picture.X + picture.Width / 2) + " " +
           std::to_string(picture.Y + picture.Height / 2) + "\n";
}

// Slot 1's "continue" from the start page: in the game (checked) at pass 36.
std::string ContinueSlotOne() {
    return "2 expect-mode 6\n" + MouseOnto(3, "bt_load1") + "27 click left\n36 expect-mode 3\n";
}

// Escape at p_Pass, then the save page answered yes: saved by p_Pass + 37.
std::string SaveAt(int p_Pass) {
    const auto at = [&](int p_Offset) { return std::to_string(p_Pass + p_Offset); };
    return at(0) + " key-down Escape\n" + at(1) + " key-up Escape\n" + at(3) + " expect-mode 6\n" +
           MouseOnto(p_Pass + 4, "bt_sauver") + at(6) + " click left\n" + MouseOnto(p_Pass + 32, "bt_oui") +
           at(34) + " click left\n" + at(37) + " log test: saved\n";
}

testing_support::RunOptions Options(std::vector<std::string> p_Environment = {}) {
    testing_support::RunOptions options;
    options.stepMs = 40;
    options.timeoutSeconds = 120;
    options.environment = std::move(p_Environment);
    return options;
}

// A save of game 1 in a view of a world file, with the flags given (and the new game's set-up
// done) and nothing in the bag or the subjects, without a camera: the view is entered looking
// ahead.
std::string SaveFile(const std::string& p_Wam, int p_Vue, std::map<int, int> p_Flags) {
    p_Flags[tools::DemoNewGameFlag] = 1;
    std::string text = "CurrentCD = 7\nDateAndTime = 01/02/26 10:00:00\nWam = " + p_Wam +
                       "\nMonde = 1\nVue = " + std::to_string(p_Vue) +
                       "\nChapitre = 600\nNBFlag = " + std::to_string(p_Flags.size()) + "\n";
    for (const auto& [flag, value] : p_Flags)
        text += std::to_string(flag) + " = " + std::to_string(value) + "\n";
    return text + "NBObjet = 0\n//== Sauvegarde des dialogues ==\nNBPersoAvecDial = 0\n";
}

// The value lines of a save between its "NBFlag" and "NBObjet" lines, and its object names.
struct SaveContent {
    std::map<int, int> flags;
    std::vector<std::string> objets;
};
SaveContent ReadSave(const std::string& p_Text) {
    SaveContent content;
    std::istringstream in(p_Text);
    std::string line;
    while (std::getline(in, line) && line.rfind("NBFlag", 0) != 0) {
    }
    while (std::getline(in, line) && line.rfind("NBObjet", 0) != 0)
        content.flags[std::stoi(line.substr(0, line.find('=')))] = std::stoi(line.substr(line.find('=') + 1));
    while (std::getline(in, line) && line.rfind("//", 0) != 0)
        content.objets.push_back(line);
    return content;
}

bool Near(std::uint32_t p_A, std::uint32_t p_B, int p_Tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((p_A >> shift) & 0xFF) - static_cast<int>((p_B >> shift) & 0xFF)) >
            p_Tolerance)
            return false;
    return true;
}

// The pixels of the colour in the 9 x 9 box at the screen's centre, inside the cursor's ring.
int AtTheCentre(const Capture& p_Shot, std::uint32_t p_Colour) {
    int count = 0;
    for (int y = p_Shot.height / 2 - 4; y <= p_Shot.height / 2 + 4; ++y)
        for (int x = p_Shot.width / 2 - 4; x <= p_Shot.width / 2 + 4; ++x)
            count += Near(p_Shot.At(x, y), p_Colour, 4);
    return count;
}

// A shot that failed its check, kept as "frames/LoadedGame/<name>.tga" in the working directory.
void Keep(const Capture& p_Shot, const std::string& p_Name) {
    const std::filesystem::path folder = std::filesystem::path("frames") / "LoadedGame";
    std::filesystem::create_directories(folder);
    testing_support::WriteCapture(folder / (p_Name + ".tga"), p_Shot);
}

// An object a view lets the player take: where it lies from the view's centre (radians, the
// heading and the pitch, down positive; a view loaded without a camera is entered at heading 0
// and level, and turns 500 pixels of motion a radian), its colour at rest, and the flags that
// show it in that view.
struct Takeable {
    const char* name;
    const char* wam;
    int vue;
    double heading, pitch;
    std::uint32_t colour;
    std::map<int, int> flags;
};

constexpr double Ahead = 1.5707964, Left = 3.1415927;
const Takeable Takeables[] = {
    {"LAMPE", "demo.wam", 2, Ahead + 0.138, 0.35, 0xB08020, {}},
    {"ANK_SCEPTRE", "LDMorts.wam", 30, 0.0, -0.05, 0x40E0F0, {{501, 1}}},
    {"HOG_OBJ_TOUPIE", "hoggar.wam", 1, 0.0, -0.3, 0xD07020, {}},
    {"BAG_MAP_TOUR", "jardin.wam", 20, Left, -0.3, 0xE0D0A0, {}},
    {"BAG_PERCHE", "jardin.wam", 19, 0.0, -0.2, 0x806040, {}},
    {"BAG_BANANE", "jardin.wam", 19, Ahead, -0.3, 0xF0F020, {{802, 1}, {803, 1}}},
    {"PMA_INDICE1", "pmagi.wam", 11, Ahead - 0.24, -0.36, 0xF0F0F0, {{916, 1}, {846, 1}}},
    {"PMA_INDICE2", "pmagi.wam", 11, Ahead - 0.08, -0.36, 0xF0F0F0, {{916, 1}, {847, 1}}},
    {"PMA_INDICE3", "pmagi.wam", 12, Ahead + 0.08, -0.36, 0xF0F0F0, {{916, 1}, {848, 1}}},
    {"PMA_INDICE4", "pmagi.wam", 12, Ahead + 0.24, -0.36, 0xF0F0F0, {{916, 1}, {849, 1}}},
    {"PMA_CHIFFON", "pmagi.wam", 111, 0.3, -0.2, 0xA0A0F0, {{917, 1}, {812, 1}}},
};

// Takes the object after a load that shows it, saves, and loads that save in a new start of
// the program.
void TakeSaveAndLoad(const Takeable& object) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    game.Write("Datas/save/game1_1.sav", SaveFile(object.wam, object.vue, object.flags));
    // Continue loads the save; a turn onto the object (settled within 60 passes), a shot,
    // a click takes it; the game saved (game1_2) with it in hand. The tower's map in hand
    // opens its overlay, which a first Escape closes; the game menu takes no Escape.
    const int dx = static_cast<int>(std::lround(-500.0 * object.heading));
    const int dy = static_cast<int>(std::lround(500.0 * object.pitch));
    ScriptedRun run =
        game.Run(ContinueSlotOne() + "37 move-by " + std::to_string(dx) + " " + std::to_string(dy) +
                     "\n98 shot before\n99 click left\n104 key-down Escape\n105 key-up Escape\n" +
                     SaveAt(110) + "155 quit\n",
                 Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.LogHas("expect-mode")) << run.log;
    const int before = AtTheCentre(run.shots.at("before"), object.colour);
    EXPECT_GT(before, 40) << "the aim is on the object";
    if (before <= 40) Keep(run.shots.at("before"), std::string(object.name) + "-before");
    EXPECT_TRUE(LogInOrder(run, {(std::string("Objet pris en spw : ") + object.name).c_str(),
                                 "-- Fin de la sauvegarde --", "test: saved"}))
        << run.log;
    const SaveContent saved = ReadSave(game.Read("Datas/save/game1_2.sav"));
    EXPECT_EQ(saved.objets, std::vector<std::string>{object.name});

    // A new start of the program: Continue loads game1_2, the camera where it was saved.
    // The object is not in the view, a click there takes nothing, and the bag holds it
    // once (a save made now says so).
    run =
        game.Run(ContinueSlotOne() + "40 shot after\n41 click left\n" + SaveAt(50) + "95 quit\n", Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.LogHas("expect-mode")) << run.log;
    EXPECT_TRUE(LogInOrder(run, {"-- Debut Load --", "-- Fin de Load --", "test: saved"})) << run.log;
    const int after = AtTheCentre(run.shots.at("after"), object.colour);
    EXPECT_EQ(after, 0);
    if (after != 0) Keep(run.shots.at("after"), std::string(object.name) + "-after");
    EXPECT_FALSE(run.LogHas("Objet pris en spw")) << run.log;
    EXPECT_FALSE(run.LogHas("dans l'inventaire")) << run.log;
    const SaveContent again = ReadSave(game.Read("Datas/save/game1_3.sav"));
    EXPECT_EQ(again.objets, std::vector<std::string>{object.name});
}

TEST(LoadedGame, TheTakenObjectsTableHoldsEveryObjectTheDemoLetsThePlayerTake) {
    std::vector<std::string> demo;
    for (const tools::DemoTakenObject& taken : tools::DemoTakenObjects())
        demo.push_back(taken.name);
    std::vector<std::string> tested;
    for (const Takeable& object : Takeables)
        tested.push_back(object.name);
    EXPECT_EQ(tested, demo);
}

// One test for each object, each in its own program start and tree: every object of the table.
class LoadedGameTakenObject : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LoadedGameTakenObject, StaysTakenAfterASaveAndALoad) {
    TakeSaveAndLoad(Takeables[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(EveryObjectTakenFromAView, LoadedGameTakenObject,
                         ::testing::Range<std::size_t>(0, std::size(Takeables)),
                         [](const ::testing::TestParamInfo<std::size_t>& p_Info) {
                             return std::string(Takeables[p_Info.param].name);
                         });

} // namespace

namespace {

// The tones of the demo's music p_Music in the audio, against a tone of none of its sounds.
struct MusicPower {
    double music = 0.0, elsewhere = 0.0;
};
MusicPower PowerOfMusic(const std::vector<double>& p_Audio, int p_Music) {
    MusicPower power;
    for (const double hertz : tools::DemoMusicHertz(p_Music))
        power.music = std::max(power.music, testing_support::TonePower(p_Audio, hertz));
    power.elsewhere = testing_support::TonePower(p_Audio, 1234.0);
    return power;
}

// A new game, view 2 (the second music and the guard's line), a save there: the first save of
// game 1.
void SaveInViewTwo(const ScriptedGame& p_Game) {
    const ScriptedRun run =
        p_Game.Run(tools::DemoStartGameLines(640, 2) +
                       "14 move-by -785 0\n44 click left\n60 expect-mode 3\n" + SaveAt(64) + "105 quit\n",
                   Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    ASSERT_TRUE(LogInOrder(run, {"------- Warp vue02.jp6", "(STARTMUSIK=2)", "(PLAYVOICE=2,", "test: saved"}))
        << run.log;
}

TEST(LoadedGame, AContinuedOrLoadedGamePlaysItsMusicWithoutReplayingTheArrival) {
    tools::DemoTreeOptions options;
    options.sounds = true;
    ScriptedGame game(options);
    game.SetWindowSize(640, 480);
    SaveInViewTwo(game);
    // Continue from the start page (which stopped the music), then a load of the same save from
    // the game menu's load page; then five seconds in the game.
    const std::string audio = (game.Root() / "audio.raw").string();
    const ScriptedRun run =
        game.Run(ContinueSlotOne() +
                     "38 log test: continued\n40 key-down Escape\n41 key-up Escape\n43 expect-mode 6\n" +
                     MouseOnto(44, "bt_charger") + "46 click left\n" + MouseOnto(67, "ligne1") +
                     "69 click left\n78 expect-mode 3\n80 log test: loaded\n205 quit\n",
                 Options({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio}));
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.LogHas("expect-mode")) << run.log;
    // Each load runs the chapter's start, which asks for the second music; neither replays the
    // arrival in view 2 with its music and the guard's line.
    EXPECT_TRUE(LogInOrder(run, {"-- Debut Load --", "------- Warp vue02.jp6", "(STARTMUSIK=2)",
                                 "-- Fin de Load --", "test: continued", "-- Debut Load --", "(STARTMUSIK=2)",
                                 "-- Fin de Load --", "test: loaded"}))
        << run.log;
    EXPECT_FALSE(run.LogHas("(PLAYVOICE=2,")) << run.log;
    EXPECT_FALSE(run.LogHas("(STARTMUSIK=1)")) << run.log;
    EXPECT_FALSE(run.LogHas("CtrlScenarIN (arriv")) << run.log;
    const std::vector<double> mono = testing_support::ReadDiskAudio(audio);
    if (mono.empty()) GTEST_SKIP() << "SDL has no disk audio driver here";
    const MusicPower power = PowerOfMusic(mono, 2);
    EXPECT_GT(power.music, 20.0 * std::max(power.elsewhere, 1e-3));
}

// The robe's pixels of a shot.
int RobeCount(const Capture& p_Shot) {
    int count = 0;
    for (const std::uint32_t pixel : p_Shot.pixels)
        count += pixel == tools::DemoGuardRobe;
    return count;
}

TEST(DemoGuard, FollowsThePlayerIntoViewTwoAndStandsThere) {
    ScriptedGame game;
    game.SetWindowSize(640, 480);
    // View 2 is entered looking ahead; a shot at each eighth of a turn from there.
    std::string script =
        tools::DemoStartGameLines(640, 2) + "14 move-by -785 0\n44 click left\n60 expect-mode 3\n";
    for (int k = 0; k < 8; ++k)
        script += std::to_string(62 + 31 * k) + " shot heading" + std::to_string(k) + "\n" +
                  std::to_string(63 + 31 * k) + " move-by 393 0\n";
    script += "312 close\n";
    const ScriptedRun run = game.Run(script, Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.LogHas("expect-mode")) << run.log;
    EXPECT_TRUE(run.LogHas("------- Warp vue02.jp6"));
    std::vector<int> robes;
    for (int k = 0; k < 8; ++k)
        robes.push_back(RobeCount(run.shots.at("heading" + std::to_string(k))));
    EXPECT_GT(robes.front(), 1000) << "ahead, right of the lamp";
    EXPECT_EQ(robes[4], 0) << "not behind";
}

// A plain play-through: the intro, a new game, the guard of view 1 watched through several
// cycles of his animation (each starts his sound), the movie to view 2 with his figure over it,
// and on to view 3.
TEST(DemoLog, APlainPlayThroughLogsOnlyWhatIsWorthALook) {
    tools::DemoTreeOptions options;
    options.sounds = true;
    options.movies = true;
    ScriptedGame game(options);
    game.SetWindowSize(640, 480);
    const std::string script = "300ms key-down Space\n340ms key-up Space\n" +
                               tools::DemoStartGameLines(640, 20) +
                               "32 move-by -785 0\n"
                               "232 log test: watched\n233 click left\n"
                               "300 expect-mode 3\n"
                               "302 move-by 785 0\n332 click left\n"
                               "360 log test: view 3\n362 close\n";
    const ScriptedRun run = game.Run(script, Options());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_FALSE(run.LogHas("expect-mode")) << run.log;
    EXPECT_TRUE(LogInOrder(run, {"KelHnm_Stop : PlayLastMusik", "------- Warp vue01.hnm", "test: watched",
                                 "------- Warp vue02.jp6", "KelHnm_Start() : hnm hnmtraj",
                                 "------- Warp vue03.tga", "test: view 3"}))
        << run.log;
    EXPECT_FALSE(run.LogHas("spf not cleared")) << run.log;
    EXPECT_FALSE(run.LogHas("le fichier  n'existe pas")) << run.log;
    EXPECT_FALSE(run.LogHas("Pas de fichier trouv")) << run.log;
    int guardLoads = 0;
    for (const std::string& line : run.logLines)
        guardLoads += line.find("KelSound_LoadSfx(sfx\\GAa1.apc) : OK") != std::string::npos;
    EXPECT_EQ(guardLoads, 1);
}

} // namespace
