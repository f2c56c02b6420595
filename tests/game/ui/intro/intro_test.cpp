// The intro movies by language, from the cinematics mode's recorded calls: the list and its
// order, the rates, the world while a movie opens, the stop after a refused start, and the menus
// after it.
#include "game/kernel/config.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/main.h"
#include "game/movie/cinema.h"
#include "game/ui/menu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// What the intro reaches of its peers, recorded.
CString KelConfig_Langue;
std::int32_t Interp_CurrentWorld = 1;
std::uint8_t KelKeyboard_SkipEscape = 0;
std::int32_t Menu_CurrentPage = 0;

namespace {

struct Recorder {
    std::vector<std::string> calls;
    std::set<std::string> refused; // movies whose start fails
    int continues = 0;             // KelHnm_Continue answers true this many times per movie
    int left = 0;
    std::int32_t mode = KelMain_loop_INTRO;
};
Recorder R;

} // namespace

bool KelHnm_Start(const CString& p_Movie, const CString& p_Subtitles, std::int32_t p_Fps,
                  std::int32_t p_Choice) {
    R.calls.push_back("Start " + std::string(p_Movie.c_str()) + " " + p_Subtitles.c_str() + " " +
                      std::to_string(p_Fps) + " " + std::to_string(p_Choice) + " world " +
                      std::to_string(Interp_CurrentWorld));
    R.left = R.continues;
    return !R.refused.count(p_Movie.c_str());
}

bool KelHnm_Continue() {
    R.calls.push_back("Continue world " + std::to_string(Interp_CurrentWorld));
    return R.left-- > 0;
}

void KelHnm_Stop() {
    R.calls.push_back("Stop");
}

std::int32_t KelMain_SetLoop(std::int32_t p_Mode) {
    return std::exchange(R.mode, p_Mode);
}

namespace {

class IntroTest : public ::testing::Test {
protected:
    void SetUp() override {
        R = Recorder{};
        Interp_CurrentWorld = 1;
        Menu_CurrentPage = 5;
        KelKeyboard_SkipEscape = 1;
    }
    // The movies started, with their rates.
    static std::vector<std::string> Movies() {
        std::vector<std::string> movies;
        for (const std::string& call : R.calls)
            if (call.rfind("Start ", 0) == 0) {
                const std::size_t name = call.find(' ') + 1, subtitles = call.find(' ', name);
                const std::size_t fps = call.find(' ', subtitles + 1) + 1;
                movies.push_back(call.substr(name, subtitles - name) + " " +
                                 call.substr(fps, call.find(' ', fps) - fps));
            }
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
        SetUp();
        KelConfig_Langue = c.language;
        EXPECT_TRUE(Menu_PlayIntro());
        EXPECT_EQ(Movies(), c.movies);
        EXPECT_EQ(R.mode, KelMain_loop_MENU);
        EXPECT_EQ(Menu_CurrentPage, 0);
        EXPECT_EQ(KelKeyboard_SkipEscape, 0);
    }
}

TEST_F(IntroTest, EachMovieOpensInWorldZeroPlaysInWorldOneAndIsStoppedEvenWhenRefused) {
    KelConfig_Langue = "gre";
    R.refused = {"intro_gre1.hnm"};
    R.continues = 2;
    Menu_PlayIntro();
    const std::vector<std::string> expected = {"Start intro.hnm Rien.txt 15 0 world 0",
                                               "Continue world 1",
                                               "Continue world 1",
                                               "Continue world 1",
                                               "Stop",
                                               "Start intro_gre1.hnm Rien.txt 15 0 world 0",
                                               "Stop", // refused: no Continue, but a stop
                                               "Start intro_gre2.hnm Rien.txt 15 0 world 0",
                                               "Continue world 1",
                                               "Continue world 1",
                                               "Continue world 1",
                                               "Stop"};
    EXPECT_EQ(R.calls, expected);
    EXPECT_EQ(Interp_CurrentWorld, 1);
}

TEST_F(IntroTest, ALastMovieThatCannotStartLeavesWorldZero) {
    KelConfig_Langue = "fra";
    R.refused = {"intro.hnm"};
    Menu_PlayIntro();
    EXPECT_EQ(Interp_CurrentWorld, 0);
    EXPECT_EQ(R.mode, KelMain_loop_MENU);
}

} // namespace
