// The intro movies by language, played by the real cinematics mode on short movies of a data
// tree: the list and its order, the rates, the world while a movie opens, a refused start told
// in one line, and the menus after it.
#include "game/kernel/config.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/main.h"
#include "game/movie/cinema.h"
#include "game/sound/sound.h"
#include "game/ui/menu.h"
#include "media/sound/apc_codec.h"
#include "platform/ddraw_testing.h"
#include "platform/dsound_testing.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/media/movie/movie_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const AllMovies[] = {"intro.hnm",      "intro_usa.hnm",  "intro_ger.hnm",
                                 "intro_ita.hnm",  "intro_cze.hnm",  "intro_gre1.hnm",
                                 "intro_gre2.hnm", "intro_rus1.hnm", "intro_rus2.hnm"};

class IntroTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
        platform::ResetDirectDrawStandIn();
        platform::ResetDirectSoundStandIn();
        platform::SetDirectSoundHandMixing(true);
        KelConfig_ScreenWidth = 640;
        KelConfig_ScreenHeight = 480;
        KelDisplay_MainInit();
        KelSound_MainInit();
        KelHnm_MainInit();
        KelInput_Reset();
        KelMain_SetLoop(KelMain_loop_INTRO);
        Menu_CurrentPage = 5;
        KelKeyboard_SkipEscape = 1;
        // The movies sit where the intro opens them: the folder of no world.
        for (const char* name : AllMovies)
            WriteMovie(name);
    }
    void TearDown() override {
        KelHnm_MainClose();
        KelSound_MainClose();
        KelDisplay_MainClose();
        KelMain_SetLoop(KelMain_loop_IDLE);
        Interp_ResetCommands();
        platform::ResetDirectDrawStandIn();
        platform::ResetDirectSoundStandIn();
        Adpcm_Reset();
        KernelTest::TearDown();
    }
    void WriteMovie(const std::string& p_Name) {
        tree->Write("hnm/" + p_Name, FlatMovie(16, 8, {0x20E020, 0x2020E0}));
    }
    void RemoveMovie(const std::string& p_Name) {
        std::remove((tree->Root() + "/Datas/hnm/" + p_Name).c_str());
    }

    // What the cinematics mode did, in order: each accepted start with its rate, each refused
    // start, each end of a played movie and each stop.
    std::vector<std::string> Steps() const {
        std::vector<std::string> steps;
        const std::string started = "KelHnm_Start() : hnm hnm\\", missing = "): cinématique introuvable";
        for (const std::string& line : debug.Lines()) {
            if (line.rfind(started, 0) == 0) {
                const std::size_t name = started.size(), end = line.find(' ', name);
                const std::size_t rate = line.find("à ", end) + std::string("à ").size();
                steps.push_back("start " + line.substr(name, end - name) + " " +
                                line.substr(rate, line.find(' ', rate) - rate));
            } else if (line.find(missing) != std::string::npos) {
                const std::size_t name = line.find("hnm\\") + 4;
                steps.push_back("refused " + line.substr(name, line.find(missing) - name));
            } else if (line.find("Fin de la cinématique") != std::string::npos) {
                steps.push_back("ended");
            } else if (line.find("KelHnm_Stop : Stop effectué avec succès") != std::string::npos) {
                steps.push_back("stop");
            }
        }
        return steps;
    }
    // The movies started, with their rates.
    std::vector<std::string> Movies() const {
        std::vector<std::string> movies;
        for (const std::string& step : Steps())
            if (step.rfind("start ", 0) == 0) movies.push_back(step.substr(6));
        return movies;
    }
};

TEST_F(IntroTest, TheMoviesOfEachLanguageInOrder) {
    using List = std::vector<std::string>;
    const struct {
        const char* language;
        List movies;
    } cases[] = {
        {"usa", {"intro_usa.hnm 15"}},
        {"USA", {"intro.hnm 15"}}, // compared as it stands
        {"fra", {"intro.hnm 15"}},
        {"ger", {"intro.hnm 15", "intro_ger.hnm 15"}},
        {"ita", {"intro.hnm 15", "intro_ita.hnm 15"}},
        {"cze", {"intro.hnm 15", "intro_cze.hnm 15"}},
        {"gre", {"intro.hnm 15", "intro_gre1.hnm 15", "intro_gre2.hnm 15"}},
        {"rus", {"intro_rus1.hnm 15", "intro_rus2.hnm 25", "intro.hnm 15"}},
        {"Rus", {"intro.hnm 15"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        debug.Clear();
        KelMain_SetLoop(KelMain_loop_INTRO);
        Menu_CurrentPage = 5;
        KelKeyboard_SkipEscape = 1;
        KelConfig_Langue = c.language;
        EXPECT_TRUE(Menu_PlayIntro());
        EXPECT_EQ(Movies(), c.movies);
        EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_MENU);
        EXPECT_EQ(Menu_CurrentPage, 0);
        EXPECT_EQ(KelKeyboard_SkipEscape, 0);
        EXPECT_EQ(Interp_CurrentWorld, 1);
    }
}

// The log lines from the refusal of the movie to the next movie's start (or the end).
std::vector<std::string> LinesAfterRefusal(const std::vector<std::string>& p_Lines,
                                           const std::string& p_Movie) {
    std::vector<std::string> lines;
    bool after = false;
    for (const std::string& line : p_Lines) {
        if (line.find("KelHnm_start ****") != std::string::npos) after = false;
        if (after) lines.push_back(line);
        if (line.find(p_Movie + "): cinématique introuvable") != std::string::npos) after = true;
    }
    return lines;
}

TEST_F(IntroTest, EachMovieOpensInWorldZeroPlaysInWorldOneAndARefusedOneIsOneLine) {
    const struct {
        const char* language;
        const char* missing;
        std::vector<std::string> steps;
        std::int32_t world;
    } cases[] = {
        // Each movie was found in the folder of no world, and each played to its end; the missing
        // one is only refused.
        {"gre",
         "intro_gre1.hnm",
         {"start intro.hnm 15", "ended", "stop", "refused intro_gre1.hnm", "start intro_gre2.hnm 15", "ended",
          "stop"},
         1},
        {"ger", "intro_ger.hnm", {"start intro.hnm 15", "ended", "stop", "refused intro_ger.hnm"}, 0},
        {"fra", "intro.hnm", {"refused intro.hnm"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        for (const char* name : AllMovies)
            WriteMovie(name);
        RemoveMovie(c.missing);
        debug.Clear();
        KelMain_SetLoop(KelMain_loop_INTRO);
        KelConfig_Langue = c.language;
        Menu_PlayIntro();
        EXPECT_EQ(Steps(), c.steps);
        // Nothing was opened for it, so nothing is closed: no line after its refusal, no error.
        EXPECT_EQ(LinesAfterRefusal(debug.Lines(), c.missing), std::vector<std::string>{});
        EXPECT_FALSE(debug.Contains("pas de stretch surface"));
        EXPECT_FALSE(debug.Contains("Rien.txt")) << "no subtitles were asked for";
        // A last movie that cannot start leaves world 0.
        EXPECT_EQ(Interp_CurrentWorld, c.world);
        EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_MENU);
    }
}

} // namespace
