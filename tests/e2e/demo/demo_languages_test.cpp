// Each language the demo offers plays as its own installation: its intro, then the walk into the
// guard's dialogue with the guard's lines in its own voices.
#include "tests/support/scripted_game.h"
#include "tools/demo/demo_menus.h"
#include "tools/demo/demo_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

class DemoLanguage : public ::testing::TestWithParam<std::string> {};

// The tree mkdemo writes, installed in the language: the registry names it.
TEST_P(DemoLanguage, PlaysItsIntroAndTheGuardsLinesWithItsVoices) {
    const std::string language = GetParam();
    tools::DemoTreeOptions options;
    options.sounds = true;
    options.movies = true;
    ScriptedGame game(options);
    game.Write("registry.ini", tools::DemoRegistryText(language, options.install));
    testing_support::RunOptions run;
    run.stepMs = 40;
    run.timeoutSeconds = 200;
    // The shipped walk, with the intro left to play: Space would end only the first of German's.
    std::string script = game.Read("dialogue.script");
    for (const char* skip : {"300ms key-down Space\n", "340ms key-up Space\n"}) {
        const std::size_t at = script.find(skip);
        ASSERT_NE(at, std::string::npos);
        script.erase(at, std::string(skip).size());
    }
    const ScriptedRun result = game.Run(script, run);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.LogHas("interp: SET/set(FLAG5=1)")) << "the dialogue ran to its end";

    // The intros the game plays for the language, each found and played.
    const std::vector<std::string> intros = language == "usa"   ? std::vector<std::string>{"intro_usa.hnm"}
                                            : language == "ger" ? std::vector<std::string>{"intro.hnm",
                                                                                            "intro_ger.hnm"}
                                                                : std::vector<std::string>{"intro.hnm"};
    std::size_t from = 0;
    for (const std::string& intro : intros) {
        from = result.FindLine("KelHnm_Start() : hnm hnm\\" + intro, from);
        EXPECT_NE(from, std::string::npos) << intro << " is played, in order";
        if (from == std::string::npos) from = 0;
    }
    EXPECT_FALSE(result.LogHas("cinématique introuvable"));
    // The guard's call in view 2 and his three lines of the dialogue, in the language's voices.
    for (const char* voice : {"voix0201", "dial0101", "dial0103", "dial0104"}) {
        const std::string path = "loc\\voix\\" + language + "\\hoggar\\" + voice + ".apc";
        EXPECT_TRUE(result.LogHas(path)) << path;
        for (const std::string& line : result.logLines) {
            if (line.find(path) == std::string::npos) continue;
            EXPECT_EQ(line.find("n'existe pas"), std::string::npos) << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, DemoLanguage, ::testing::ValuesIn(tools::DemoLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& p_Info) { return p_Info.param; });

} // namespace
