// The ambient sounds of a world: the position file with its quirks, the sounds chosen when a
// view is entered, and the frame's listener and weighted restarts, over the real file service,
// log and sound service (the hand-driven mixer plays the sounds out).
#include "framework/random.h"
#include "framework/transform.h"
#include "game/kernel/display.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/timer.h"
#include "game/sound/sound.h"
#include "game/warp/bruitages.h"
#include "game/warp/camera.h"
#include "game/warp/wam.h"
#include "game/warp/warp.h"
#include "game/warp/warp_testing.h"
#include "media/sound/apc_codec.h"
#include "platform/ddraw_testing.h"
#include "platform/dsound_testing.h"
#include "platform/message_box_testing.h"
#include "tests/game/warp/warp_fixture.h"
#include "tests/support/noise.h"
#include "tests/support/sound_probe.h"
#include "tools/writers/apc_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

using Pos = KelBruitages_Pos;
using testing_support::SoundProbe;

// A sine of p_Frames mono frames at 22050 Hz, as an APC file.
std::string ApcTone(std::size_t p_Frames) {
    std::vector<std::int16_t> samples(p_Frames);
    for (std::size_t i = 0; i < p_Frames; ++i)
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(6.283185307179586 * 440.0 * i / 22050.0));
    const std::vector<std::uint8_t> bytes = ApcEncodeFile(samples, false, 22050);
    return std::string(bytes.begin(), bytes.end());
}

// Short sounds end within one mix of MixFrames; long ones outlast a test.
constexpr std::size_t ShortFrames = 100, LongFrames = 22050, MixFrames = 256;

class AmbientTest : public WarpTest {
protected:
    void SetUp() override {
        WarpTest::SetUp();
        platform::ResetDirectSoundStandIn();
        platform::SetDirectSoundHandMixing(true);
        OpenDisplay(); // the window the sound device cooperates with
        KelSound_MainInit();
        ASSERT_TRUE(KelSound_On);
        probe = std::make_unique<SoundProbe>();
        RandomSeed(7);
        debug.Clear();
    }

    void TearDown() override {
        current_vue = nullptr;
        wam_game.sons = nullptr;
        probe.reset();
        KelSound_MainClose();
        platform::ResetDirectSoundStandIn();
        Adpcm_Reset();
        WarpTest::TearDown();
    }

    void Load(const std::string& p_Text, const std::string& p_Name = "CoordA.txt") {
        tree->Write("scenar/" + p_Name, p_Text);
        KelBruitages_InitWam(CString(p_Name.c_str()));
    }

    // The sound files whose loading the sound service logged, in order.
    std::vector<std::string> Loads() const {
        const std::string prefix = "KelSound_LoadSfx(";
        std::vector<std::string> loads;
        for (const std::string& line : Lines())
            if (line.rfind(prefix, 0) == 0)
                loads.push_back(line.substr(prefix.size(), line.find(')') - prefix.size()));
        return loads;
    }
    // Mixes p_Frames of the output; the short sounds end in it.
    static std::int64_t Mix(std::size_t p_Frames = MixFrames) {
        std::vector<std::int16_t> out(p_Frames * 2);
        platform::MixDirectSound(out);
        std::int64_t energy = 0;
        for (const std::int16_t s : out)
            energy += std::abs(static_cast<int>(s));
        return energy;
    }
    // One warp frame's ambient sounds, then the output mixed past the end of the short ones:
    // the sounds the frame started.
    std::vector<std::string> Frame() {
        debug.Clear();
        KelBruitages_Play();
        const std::vector<std::string> plays = SoundProbe::Plays(debug);
        Mix();
        return plays;
    }

    // A sound record with its files and weights, added to the world; every named file is written
    // short unless listed in p_Long.
    wam_son& Son(std::int32_t p_Id, const char* p_Name, std::vector<std::pair<const char*, int>> p_Files,
                 Pos p_Pos = {}) {
        auto& son = sons.emplace_back();
        son.id = p_Id;
        std::snprintf(son.nom, sizeof son.nom, "%s", p_Name);
        for (std::size_t i = 0; i < p_Files.size(); ++i) {
            std::snprintf(son.fichiers[i], sizeof son.fichiers[i], "%s", p_Files[i].first);
            son.poids[i] = static_cast<std::int8_t>(p_Files[i].second);
            if (p_Files[i].first[0] != 0)
                tree->Write(std::string("sfx/") + p_Files[i].first, ApcTone(ShortFrames));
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

    std::unique_ptr<SoundProbe> probe;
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
        KelBruitages_Reset();
        debug.Clear();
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
    const struct {
        const char* text;
        const char* end; // the closing tag that was missing
    } cases[] = {{"[WarpList]\nWarp1 1 2 3\n", "[EndWarpList]"},
                 {"[PersoList]\nPerso K1 1 2 3\n[EndWarpList]\n", "[EndPersoList]"},
                 {"[WarpList]", "[EndWarpList]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        KelError_Reset(); // the game ended by the case before
        debug.Clear();
        platform::ClearRecordedMessageBoxes();
        EXPECT_THROW(Load(c.text), GameQuit);
        ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u) << "the fatal error's box";
        EXPECT_NE(platform::RecordedMessageBoxes()[0].text.find(
                      std::string(" (scenar\\CoordA.txt : fin du fichier avant ") + c.end + ")"),
                  std::string::npos)
            << platform::RecordedMessageBoxes()[0].text;
    }
}

// A position file that holds no list leaves every view listening at the origin: told naming the
// file (and its first byte that no text holds); a missing one is told by its load alone.
TEST_F(AmbientTest, APositionFileWithoutAListIsToldNamingIt) {
    const struct {
        const char* name;
        std::string text;
        const char* told; // null: nothing told
    } cases[] = {
        {"noise", testing_support::NoiseBytes(183, 21), " (not text: byte 0x"},
        {"comments only", "// positions\r\n\r\n", ""},
        {"a list of views", "[WarpList]\r\nWarp1 1 2 3\r\n[EndWarpList]\r\n", nullptr},
        {"a list of characters", "[PersoList]\r\n[EndPersoList]\r\n", nullptr},
    };
    const std::string told =
        "KelBruitages_InitWam() : scenar\\CoordA.txt ne contient ni [WarpList] ni [PersoList]";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        debug.Clear();
        Load(c.text);
        EXPECT_EQ(CountErrors(told), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(CountErrors(told + c.told), 1u);
        }
    }
    debug.Clear();
    KelBruitages_InitWam("CoordB.txt");
    EXPECT_EQ(CountErrors("impossible d'ouvrir le fichier scenar\\CoordB.txt."), 1u);
    EXPECT_EQ(CountErrors("ne contient ni"), 0u);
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
    EXPECT_EQ(Loads(), (std::vector<std::string>{"sfx\\vent1.apc", "sfx\\vent2.apc", "sfx\\oiseaux.apc"}));
    EXPECT_FALSE(KelSound_IsSfxLoaded("sfx\\jamais.apc")) << "the files after an empty name are not loaded";
    EXPECT_FALSE(KelSound_IsSfxLoaded("sfx\\autre.apc"));
    EXPECT_EQ(refs[0].son, nullptr);
    EXPECT_EQ(refs[1].son, &sons[0]);
    EXPECT_EQ(refs[4].son, &sons[2]) << "the reference is filled even when the name is already active";

    // Loaded to be kept: a tick after the sound fell silent leaves it loaded.
    ASSERT_TRUE(KelSound_PlaySfx("sfx\\vent1.apc"));
    Mix();
    KelTimer_SoundTick = 1;
    KelSound_Update();
    KelTimer_SoundTick = 0;
    EXPECT_TRUE(KelSound_IsSfxLoaded("sfx\\vent1.apc"));
    // Loaded as an effect: it plays at the effects' volume, not the voices'.
    KelSound_SetVoicesVolume(99);
    KelSound_SetSfxVolume(0);
    ASSERT_TRUE(KelSound_PlaySfx("sfx\\vent2.apc"));
    EXPECT_EQ(Mix(), 0);
    KelSound_SetSfxVolume(99);
    ASSERT_TRUE(KelSound_PlaySfx("sfx\\vent2.apc"));
    EXPECT_GT(Mix(), 0);

    // Every non-empty file name, in name order, in the debug log: nothing went wrong.
    debug.Clear();
    KelBruitages_Dump();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"bruitages oiseaux.apc ", "bruitages jamais.apc ",
                                                 "bruitages vent1.apc ", "bruitages vent2.apc "}));
    EXPECT_TRUE(Errors().empty());

    KelBruitages_ClearVue();
    EXPECT_TRUE(KelBruitages_GetActifNames().empty());
    current_vue = nullptr;
    KelBruitages_InitWarp();
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back(), "KelBruitages_InitWarp(): current_vue=NULL!!!");
    KelSound_UpdateListener(std::array<float, 2>{-7, -8}.data(), &KelWarp_GetCamera().Transform());
    debug.Clear();
    KelBruitages_Play(); // without a view: nothing
    EXPECT_EQ(SoundProbe::Listener(), (std::array<float, 3>{-7, 0, -8})) << "the listener did not move";
    EXPECT_TRUE(SoundProbe::Plays(debug).empty());
}

TEST_F(AmbientTest, TheFrameRestartsSilentSoundsAtTheirPositionAndListensAtTheView) {
    Load("[WarpList]\nWarp4 3 9 -2\n[EndWarpList]\n");
    // The service plays at (x, 0, z) of a position's first two values.
    Son(1, "vent", {{"vent1.apc", 5}}, {10.5f, -3, 7});
    Son(2, "zero", {{"zero.apc", 0}});
    Son(3, "neg", {{"a.apc", -1}, {"b.apc", 1}}, {1, 2, 3});
    tree->Write("sfx/b.apc", ApcTone(LongFrames));
    EnterVue(4, {1, 2, 3});
    ASSERT_TRUE(KelSound_PlaySfx("sfx\\b.apc")); // the third sound is still heard
    std::vector<std::string> played;
    for (int frame = 0; frame < 3; ++frame) {
        for (const std::string& play : Frame())
            played.push_back(play);
        if (frame == 0) {
            EXPECT_EQ(SoundProbe::Listener(), (std::array<float, 3>{3, 0, 9}));
            EXPECT_EQ(SoundProbe::Position("sfx\\vent1.apc"), (std::array<float, 3>{10.5f, 0, -3}));
            EXPECT_GT(std::abs(SoundProbe::ListenerFront()[2]), 0.99f) << "the camera looks along z at start";
        }
    }
    EXPECT_EQ(played,
              (std::vector<std::string>{"3d sfx\\vent1.apc", "3d sfx\\zero.apc", "3d sfx\\vent1.apc",
                                        "3d sfx\\zero.apc", "3d sfx\\vent1.apc", "3d sfx\\zero.apc"}));
    // The listener looks where the warp camera looks.
    KelWarp_SetAngleXNow(1.5707964f);
    Frame();
    const std::array<float, 3> front = SoundProbe::ListenerFront();
    EXPECT_NEAR(std::hypot(front[0], front[1], front[2]), 1.0f, 1e-4f);
    EXPECT_GT(std::abs(front[0]), 0.99f) << "turned a quarter round: it looks along x";

    // A total of 0 or less takes the first file.
    KelSound_StopSfx("sfx\\b.apc");
    played = Frame();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0], "3d sfx\\a.apc");
}

TEST_F(AmbientTest, WeightsOneAndThreeRestartInThatProportion) {
    Son(1, "pas", {{"pas1.apc", 1}, {"pas3.apc", 3}});
    EnterVue(1, {1});
    constexpr int Restarts = 4000;
    int three = 0, plays = 0;
    for (int i = 0; i < Restarts; ++i) {
        for (const std::string& play : Frame()) {
            ++plays;
            three += play == "3d sfx\\pas3.apc";
        }
    }
    ASSERT_EQ(plays, Restarts);
    const double ratio = static_cast<double>(three) / (Restarts - three);
    EXPECT_NEAR(ratio, 3.0, 3.0 * 0.05) << three << " of " << Restarts;
}

} // namespace
