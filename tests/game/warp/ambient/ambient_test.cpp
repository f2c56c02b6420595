// The ambient sounds of a world: the position file with its quirks, the sounds chosen when a
// view is entered, and the frame's listener and weighted restarts, over recording fakes of the
// file layer, the log and the sound service.
#include "framework/camera.h"
#include "framework/random.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/sound/sound.h"
#include "game/warp/bruitages.h"
#include "game/warp/warp.h"
#include "game/warp/warp_testing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct GameEnded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Play {
    std::string path;
    float x, y, z;
};

struct Recorder {
    std::map<std::string, std::string> files; // data path -> text
    std::vector<std::string> errors;
    std::vector<std::string> debug; // the debug log's lines
    std::vector<std::string> loads;
    std::vector<Play> plays;
    std::set<std::string> playing;
    std::vector<std::array<float, 2>> listener;
};
Recorder rec;
CCamera Camera;

std::string Format(const char* p_Format, va_list p_Arguments) {
    char text[1024];
    std::vsnprintf(text, sizeof text, p_Format, p_Arguments);
    return text;
}

} // namespace

wam_vue* current_vue = nullptr;
wam_root wam_game;

CString KelFile_GetScenarPath(const CString& p_Name) {
    return CString("scenar\\") + p_Name;
}
CString KelFile_GetSfxPath(const CString& p_Name) {
    return CString("sfx\\") + p_Name;
}
bool KelFile_LoadTextFile(const CString& p_Name, CString& p_Text) {
    const auto found = rec.files.find(p_Name.c_str());
    if (found == rec.files.end()) {
        KelError_Log("KelFile_LoadTextFile() : impossible d'ouvrir le fichier %s.", p_Name.c_str());
        return false;
    }
    p_Text = CString(found->second.c_str());
    return !found->second.empty();
}
void KelError_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.errors.push_back(Format(p_Format, arguments));
    va_end(arguments);
}
void KelDebug_Log(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    rec.debug.push_back(Format(p_Format, arguments));
    va_end(arguments);
}
void KelError_Fatal(const char* p_Format, ...) {
    va_list arguments;
    va_start(arguments, p_Format);
    const std::string text = Format(p_Format, arguments);
    va_end(arguments);
    throw GameEnded("Fatal: " + text);
}
CString KelError_GetErrorText(int p_Code) {
    return CString(("error " + std::to_string(p_Code)).c_str());
}
bool KelSound_LoadSfx(const CString& p_Name, std::int32_t p_Keep, std::int32_t p_Kind) {
    rec.loads.push_back(std::string(p_Name.c_str()) + " " + std::to_string(p_Keep) + " " +
                        std::to_string(p_Kind));
    return true;
}
bool KelSound_IsSfxPlaying(const CString& p_Name) {
    return rec.playing.count(p_Name.c_str()) != 0;
}
bool KelSound_PlaySfx3d(const CString& p_Name, const float* p_Position) {
    rec.plays.push_back({p_Name.c_str(), p_Position[0], p_Position[1], p_Position[2]});
    return true;
}
void KelSound_UpdateListener(const float* p_Position, const CTransform* p_Camera) {
    EXPECT_EQ(p_Camera, &Camera.Transform());
    rec.listener.push_back({p_Position[0], p_Position[1]});
}
CCamera& KelWarp_GetCamera() {
    return Camera;
}

namespace {

using Pos = KelBruitages_Pos;

class AmbientTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec = Recorder{};
        KelBruitages_Reset();
        current_vue = nullptr;
        wam_game = wam_root{};
        RandomSeed(7);
    }

    void Load(const std::string& p_Text, const std::string& p_Name = "CoordA.txt") {
        rec.files["scenar\\" + p_Name] = p_Text;
        KelBruitages_InitWam(CString(p_Name.c_str()));
    }

    std::size_t CountErrors(const std::string& p_Fragment) const {
        std::size_t count = 0;
        for (const std::string& line : rec.errors)
            count += line.find(p_Fragment) != std::string::npos;
        return count;
    }

    // A sound record with its files and weights, added to the world.
    wam_son& Son(std::int32_t p_Id, const char* p_Name, std::vector<std::pair<const char*, int>> p_Files,
                 Pos p_Pos = {}) {
        auto& son = sons.emplace_back();
        son.id = p_Id;
        std::snprintf(son.nom, sizeof son.nom, "%s", p_Name);
        for (std::size_t i = 0; i < p_Files.size(); ++i) {
            std::snprintf(son.fichiers[i], sizeof son.fichiers[i], "%s", p_Files[i].first);
            son.poids[i] = static_cast<std::int8_t>(p_Files[i].second);
        }
        std::memcpy(son.pos, p_Pos.data(), sizeof son.pos);
        return son;
    }

    // View p_Id referring to the sounds in order; the world's sound list is linked first.
    void EnterVue(std::int32_t p_Id, const std::vector<std::int32_t>& p_SoundIds) {
        for (std::size_t i = 0; i < sons.size(); ++i)
            sons[i].next = i + 1 < sons.size() ? &sons[i + 1] : nullptr;
        wam_game.sons = sons.empty() ? nullptr : &sons.front();
        refs.assign(p_SoundIds.size(), wam_bruitage{});
        for (std::size_t i = 0; i < refs.size(); ++i) {
            refs[i].id_son = p_SoundIds[i];
            refs[i].next = i + 1 < refs.size() ? &refs[i + 1] : nullptr;
        }
        vue = wam_vue{};
        vue.id = p_Id;
        vue.bruitages = refs.empty() ? nullptr : &refs.front();
        current_vue = &vue;
        KelBruitages_InitWarp();
    }

    std::deque<wam_son> sons; // stable addresses
    std::vector<wam_bruitage> refs;
    wam_vue vue;
};

TEST_F(AmbientTest, ThePositionFileGivesViewAndKeyPositions) {
    const struct {
        const char* what;
        const char* text;
        std::map<std::int32_t, Pos> views;
        std::map<std::string, Pos> keys;
        std::size_t badNumbers;
    } cases[] = {
        {"the example",
         "[WarpList]\r\nWarp1 10.5 0 -3\r\nWarp12 0 0 0\r\n[EndWarpList]\r\n[PersoList]\r\n"
         "Perso1 PR017 1 2 3\r\n[EndPersoList]\r\n",
         {{1, {10.5f, 0, -3}}, {12, {0, 0, 0}}},
         {{"PR017", {1, 2, 3}}},
         0},
        {"inside a list the letters decide: //Warp5 is view 5, a comment line outside is skipped",
         "// [WarpList]\n[WarpList]\n//Warp5 1 2 3\nW2arp7 4 5 6\nWarpX 9 9 9\nPersoZ 1 1 1\n"
         "\n[EndWarpList]\n",
         {{5, {1, 2, 3}}, {27, {4, 5, 6}}},
         {},
         0},
        {"Warp0 and plain Warp are refused with 0",
         "[WarpList]\nWarp0 1 1 1\nWarp 2 2 2\n[EndWarpList]\n",
         {},
         {},
         2},
        {"the later line of a view wins; separators and missing values",
         "  [WarpList]\rWarp3 1 1 1\r(Warp3, 7; 8)\r[EndWarpList]\r",
         {{3, {7, 8, 0}}},
         {},
         0},
        {"lists in any number and order, perso digits ignored, keys kept as written",
         "[PersoList]\nPerso gb012 -1.5 2 0.25\n[EndPersoList]\n[WarpList]\nWarp2 1 0 1\n[EndWarpList]\n"
         "[PersoList]\nPerso99 KB003 3 0 3\n[EndPersoList]\n",
         {{2, {1, 0, 1}}},
         {{"gb012", {-1.5f, 2, 0.25f}}, {"KB003", {3, 0, 3}}},
         0},
        {"an opening tag that is not the line's first token opens nothing",
         "x [WarpList]\nWarp4 1 1 1\n",
         {{4, {0, 0, 0}}},
         {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Load(c.text);
        EXPECT_EQ(CountErrors("n° de warp incorrect (0)."), c.badNumbers);
        for (const auto& [view, pos] : c.views)
            EXPECT_EQ(KelBruitages_GetWarpPos(view), pos) << "view " << view;
        for (const auto& [key, pos] : c.keys)
            EXPECT_EQ(KelBruitages_GetPersoPos(CString((key.substr(0, 2) + "a1000" + key.substr(2)).c_str())),
                      (key == "gb012" ? Pos{-1, -1, -1} : pos))
                << key;
        // A view the file does not place listens at the origin.
        EXPECT_EQ(KelBruitages_GetWarpPos(99), (Pos{0, 0, 0}));
    }
}

TEST_F(AmbientTest, AListLeftOpenEndsTheGame) {
    for (const char* text :
         {"[WarpList]\nWarp1 1 2 3\n", "[PersoList]\nPerso K1 1 2 3\n[EndWarpList]\n", "[WarpList]"}) {
        SCOPED_TRACE(text);
        rec.errors.clear();
        EXPECT_THROW(Load(text), GameEnded);
        EXPECT_EQ(CountErrors("KelBruitages_InitWam() : unexpected end of file. scenar\\CoordA.txt"), 1u);
    }
}

TEST_F(AmbientTest, ViewPositionsGoWithTheWorldAndKeyedPositionsStay) {
    Load("[WarpList]\nWarp1 5 0 5\n[EndWarpList]\n[PersoList]\nPerso PR017 1 2 3\nPerso pr018 4 5 6\n"
         "[EndPersoList]\n");
    // An animation file's key: its first two letters and view digits, upper-cased.
    EXPECT_EQ(KelBruitages_GetPersoPos("pra1005017.SPW"), (Pos{1, 2, 3}));
    EXPECT_EQ(KelBruitages_GetPersoPos("PRa1005018.SPW"), (Pos{-1, -1, -1}))
        << "a lower-case key is never found";
    EXPECT_EQ(KelBruitages_GetPersoPos("PR"), (Pos{-1, -1, -1})) << "a short name";

    // A second world without the file: its views listen at the origin, the key is still known.
    KelBruitages_InitWam("CoordB.txt");
    EXPECT_EQ(CountErrors("impossible d'ouvrir le fichier scenar\\CoordB.txt."), 1u);
    EXPECT_EQ(KelBruitages_GetWarpPos(1), (Pos{0, 0, 0}));
    EXPECT_EQ(KelBruitages_GetPersoPos("PRa1005017.SPW"), (Pos{1, 2, 3}));
    // A key read again takes its new position.
    Load("[PersoList]\nPerso PR017 7 7 7\n[EndPersoList]\n", "CoordC.txt");
    EXPECT_EQ(KelBruitages_GetPersoPos("PRa1005017.SPW"), (Pos{7, 7, 7}));
}

TEST_F(AmbientTest, AViewPlaysEachNamedSoundOnceFromItsLoadedFiles) {
    Son(1, "vent", {{"vent1.apc", 60}, {"vent2.apc", 40}});
    Son(2, "oiseaux", {{"oiseaux.apc", 100}, {"", 50}, {"jamais.apc", 50}});
    Son(3, "vent", {{"autre.apc", 1}});
    // Sound 9 does not exist; sound 1 twice and sound 3 by the same name make one entry.
    EnterVue(4, {9, 1, 2, 1, 3});
    EXPECT_EQ(KelBruitages_GetActifNames(), (std::vector<CString>{"oiseaux", "vent"}));
    EXPECT_EQ(rec.loads,
              (std::vector<std::string>{"sfx\\vent1.apc 1 1", "sfx\\vent2.apc 1 1", "sfx\\oiseaux.apc 1 1"}));
    EXPECT_EQ(refs[0].son, nullptr);
    EXPECT_EQ(refs[1].son, &sons[0]);
    EXPECT_EQ(refs[4].son, &sons[2]) << "the reference is filled even when the name is already active";

    // Every non-empty file name, in name order, in the debug log: nothing went wrong.
    KelBruitages_Dump();
    EXPECT_EQ(rec.debug, (std::vector<std::string>{"bruitages oiseaux.apc ", "bruitages jamais.apc ",
                                                   "bruitages vent1.apc ", "bruitages vent2.apc "}));
    EXPECT_TRUE(rec.errors.empty());

    KelBruitages_ClearVue();
    EXPECT_TRUE(KelBruitages_GetActifNames().empty());
    current_vue = nullptr;
    KelBruitages_InitWarp();
    EXPECT_EQ(rec.errors.back(), "KelBruitages_InitWarp(): current_vue=NULL!!!");
    KelBruitages_Play(); // without a view: nothing
    EXPECT_TRUE(rec.listener.empty());
}

TEST_F(AmbientTest, TheFrameRestartsSilentSoundsAtTheirPositionAndListensAtTheView) {
    Load("[WarpList]\nWarp4 3 9 -2\n[EndWarpList]\n");
    Son(1, "vent", {{"vent1.apc", 5}}, {10.5f, 0, -3});
    Son(2, "zero", {{"zero.apc", 0}});
    Son(3, "neg", {{"a.apc", -1}, {"b.apc", 1}}, {1, 2, 3});
    EnterVue(4, {1, 2, 3});
    rec.playing = {"sfx\\b.apc"}; // the third sound is still heard
    for (int frame = 0; frame < 3; ++frame)
        KelBruitages_Play();
    ASSERT_EQ(rec.listener.size(), 3u);
    EXPECT_EQ(rec.listener[0], (std::array<float, 2>{3, 9}));
    std::vector<std::string> played;
    for (const Play& play : rec.plays)
        played.push_back(play.path);
    EXPECT_EQ(played, (std::vector<std::string>{"sfx\\vent1.apc", "sfx\\zero.apc", "sfx\\vent1.apc",
                                                "sfx\\zero.apc", "sfx\\vent1.apc", "sfx\\zero.apc"}));
    EXPECT_EQ(rec.plays[0].x, 10.5f);
    EXPECT_EQ(rec.plays[0].z, -3.0f);
    // A total of 0 or less takes the first file.
    rec.playing.clear();
    rec.plays.clear();
    KelBruitages_Play();
    ASSERT_EQ(rec.plays.size(), 3u);
    EXPECT_EQ(rec.plays[0].path, "sfx\\a.apc");
}

TEST_F(AmbientTest, WeightsOneAndThreeRestartInThatProportion) {
    Son(1, "pas", {{"pas1.apc", 1}, {"pas3.apc", 3}});
    EnterVue(1, {1});
    constexpr int Restarts = 4000;
    for (int i = 0; i < Restarts; ++i)
        KelBruitages_Play();
    ASSERT_EQ(rec.plays.size(), static_cast<std::size_t>(Restarts));
    int three = 0;
    for (const Play& play : rec.plays)
        three += play.path == "sfx\\pas3.apc";
    const double ratio = static_cast<double>(three) / (Restarts - three);
    EXPECT_NEAR(ratio, 3.0, 3.0 * 0.05) << three << " of " << Restarts;
}

} // namespace
