// The fixture of the scenario tests: fresh fakes, name tables and chapter for each test, a
// standard defnames.con, and helpers to load texts and to read variables by name.
#pragma once

#include "framework/cstring.h"
#include "framework/pixelformat.h"
#include "game/kernel/chapter.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/main.h"
#include "game/kernel/variables.h"
#include "tests/game/kernel/scenario/scenario_fakes.h"
#include "tools/writers/scenario_writer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using tools::ChapterFileName;
using tools::ChapterWriter;
using tools::DefNamesWriter;

// The tables most tests run on, with more variables when asked. Object and subject parameters
// are what the conditions read.
inline DefNamesWriter StandardNames(std::initializer_list<const char*> p_MoreVariables = {}) {
    DefNamesWriter names;
    names.Comment("scenario names").Blank();
    names.Section(0).Name("HERO").Name("DEMON_RAT").Name("Chac").Name("VOL");
    names.Section(1)
        .Name("CMP_CLEF", {"1"})
        .Name("CMP_CLEF1", {"4"})
        .Name("CMP_COUTEAU", {" 5", "7"})
        .Name("CMP_CORDE");
    names.Section(2).Name("SUJ_BONJOUR", {"12"}).Name("SUJ_ADIEU", {"30"});
    names.Section(3);
    for (const char* name : {"FLAG", "FLAGRECALAGE", "NUMFRAMEOBJET", "NUMFRAMEPERSO", "CLICZONE2",
                             "CLICZONE", "CLICPERSO", "CLICOBJET", "DEPOSEOBJ", "OBJETENMAIN", "SACADOS",
                             "SUJET", "CHAPTER", "VUE", "A", "B", "C", "D", "ANGLEWARPX"})
        names.Name(name);
    for (const char* name : p_MoreVariables)
        names.Name(name);
    names.Section(4).Name("Z_AUCUNE").Name("PORTE").Name("FENETRE").Name("VUE12");
    return names;
}

class ScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        scenario_fakes::Reset();
        DefName_Release();
        Interp_FreeChapter();
        Interp_ResetChapterWalks();
        Interp_ClearVariables();
        Interp_Chapter = 0;
    }

    void TearDown() override {
        DefName_Release();
        Interp_FreeChapter();
    }

    scenario_fakes::Fakes& fakes() { return scenario_fakes::Get(); }

    void LoadNames(const std::string& p_Text) {
        fakes().files["scenar\\defnames.con"] = p_Text;
        LoadDefNames();
    }
    void LoadStandardNames() { LoadNames(StandardNames().End().Text()); }

    // Loads the text as chapter p_Chapter; the standard tables are loaded first when none are.
    void LoadChapter(const std::string& p_Text, int p_Chapter = 1) {
        if (!DefName_IsReady()) LoadStandardNames();
        fakes().files["scenar\\" + ChapterFileName(p_Chapter)] = p_Text;
        ASSERT_TRUE(LoadCurrentChap(p_Chapter));
    }

    static std::int32_t& Var(const char* p_Name) { return Interp_Var(p_Name); }
};

// Runs the statement and expects the game to end, fatally (with "error <code>") or through a
// quit, with a log line holding the fragment.
#define EXPECT_GAME_ENDS(statement, isFatal, text, fragment)                                                 \
    do {                                                                                                     \
        try {                                                                                                \
            statement;                                                                                       \
            ADD_FAILURE() << "the game did not end: " #statement;                                            \
        } catch (const scenario_fakes::GameEnded& ended) {                                                   \
            EXPECT_EQ(ended.fatal, isFatal);                                                                 \
            EXPECT_EQ(std::string(ended.what()), text);                                                      \
            EXPECT_TRUE(scenario_fakes::Get().Logged(fragment)) << "no log line with: " << (fragment);       \
        }                                                                                                    \
    } while (0)
