// The fixture of the scenario tests: the real kernel over a fresh data tree for each test, with
// a standard defnames.con, numbered error texts "error <code>", the game's end turned into an
// exception that tells how it ended, and helpers to load texts and to read variables by name.
#pragma once

#include "framework/cstring.h"
#include "framework/pixelformat.h"
#include "game/kernel/chapter.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/main.h"
#include "game/kernel/variables.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/text_tables.h"
#include "platform/message_box_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using tools::ChapterFileName;
using tools::ChapterWriter;
using tools::DefNamesWriter;

// The variables of the standard tables, in their order.
inline constexpr const char* StandardVariables[] = {
    "FLAG",    "FLAGRECALAGE", "NUMFRAMEOBJET", "NUMFRAMEPERSO", "CLICZONE2", "CLICZONE", "CLICPERSO",
    "CLICOBJET", "DEPOSEOBJ", "OBJETENMAIN", "SACADOS", "SUJET", "CHAPTER", "VUE", "A", "B", "C", "D",
    "ANGLEWARPX"};

// The tables most tests run on, with more variables when asked. Object and subject parameters
// are what the conditions read.
inline DefNamesWriter StandardNames(const std::vector<const char*>& p_MoreVariables = {}) {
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
    for (const char* name : StandardVariables)
        names.Name(name);
    for (const char* name : p_MoreVariables)
        names.Name(name);
    names.Section(4).Name("Z_AUCUNE").Name("PORTE").Name("FENETRE").Name("VUE12");
    return names;
}

// The standard tables with every variable the command runner looks up, as a game's tables have
// them: chapters whose action lines run need them. The standard names keep their numbers.
inline std::string CommandNames() {
    std::vector<const char*> more;
    for (const char* name : tools::InterpreterVariableNames())
        if (std::none_of(std::begin(StandardVariables), std::end(StandardVariables),
                         [&](const char* p_Standard) { return std::string(p_Standard) == name; }))
            more.push_back(name);
    return StandardNames(more).End().Text();
}

// Where the game would have ended: by KelError_Quit (fatal false, with its message) or by
// KelError_Fatal (fatal true, with the text of its message box, "error <code>" here).
struct GameEnded : std::runtime_error {
    GameEnded(bool p_Fatal, const std::string& p_Message) : std::runtime_error(p_Message), fatal(p_Fatal) {}
    bool fatal;
};

class ScenarioTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        std::vector<std::pair<int, std::string>> errors;
        for (int code = 1; code <= 12; ++code)
            errors.emplace_back(code, "error " + std::to_string(code));
        tree->Write("loc/text/fra/Errors.txt", tools::WriteErrorsText(errors));
        // The log's lines reach DebugOut, where the capture reads them; no log file is written.
        KelDebug_LogOn = 1;
        Capture = &debug;
        EndTheGameOnErrors(true);
        DefName_Release();
        Interp_FreeChapter();
        Interp_ResetChapterWalks();
        Interp_ResetCommands();
        Interp_ResetFrame();
        Interp_ClearVariables();
        KelInventaire_Reset();
        Interp_Chapter = 0;
        Interp_CurrentWorld = 1;
        KelNav_Recalage = 0;
        KelSpw_Tab = KelSpw_Table{};
        KelWarp_WaitState = KelWarp_Waits{};
    }

    void TearDown() override {
        DefName_Release();
        Interp_FreeChapter();
        Interp_ResetCommands();
        Interp_ResetFrame();
        KelInventaire_Reset();
        Capture = nullptr;
        KernelTest::TearDown();
    }

    // True: Quit and Fatal end the game (GameEnded is thrown). False: they return, as while
    // another report is being handled; each is still logged.
    static void EndTheGameOnErrors(bool p_End) { KelError_SetQuitFunction(p_End ? &EndGame : &GoOn); }

    void LoadNames(const std::string& p_Text) {
        tree->Write("scenar/defnames.con", p_Text);
        LoadDefNames();
    }
    void LoadStandardNames() { LoadNames(StandardNames().End().Text()); }

    // Loads the text as chapter p_Chapter; the tables the command runner needs are loaded first
    // when none are.
    void LoadChapter(const std::string& p_Text, int p_Chapter = 1) {
        if (!DefName_IsReady()) LoadNames(CommandNames());
        WriteChapter(p_Chapter, p_Text);
        ASSERT_TRUE(LoadCurrentChap(p_Chapter));
    }
    void WriteChapter(int p_Chapter, const std::string& p_Text) {
        tree->Write("scenar/" + ChapterFileName(p_Chapter), p_Text);
    }

    static std::int32_t& Var(const char* p_Name) { return Interp_Var(p_Name); }

    // The action lines the command runner ran since the capture was last cleared, as it logs them.
    std::vector<std::string> Ran() const {
        static const std::string prefix = "interp: SET ";
        std::vector<std::string> lines;
        for (const std::string& line : debug.Lines())
            if (line.rfind(prefix, 0) == 0) lines.push_back(WithoutLineEnd(line.substr(prefix.size())));
        return lines;
    }

private:
    static inline testing_support::DebugCapture* Capture = nullptr;

    static std::string WithoutLineEnd(std::string p_Line) {
        while (!p_Line.empty() && (p_Line.back() == '\n' || p_Line.back() == '\r'))
            p_Line.pop_back();
        return p_Line;
    }

    // The report is over once the exception leaves it: the next one is not taken for a second
    // report made while this one is handled.
    static void EndGame() {
        // Both show the box; a quit has written its "ERREUR: " line last, a fatal error its banner.
        const std::vector<platform::RecordedMessageBox> boxes = platform::RecordedMessageBoxes();
        // The last line only: the capture grows over a whole test, and a sweep ends the game
        // thousands of times.
        // A quit during a scenario command adds, after its line, where the command stands.
        std::string last;
        if (Capture != nullptr && !Capture->Lines().empty()) {
            const auto& lines = Capture->Lines();
            last = lines.back();
            if (last.rfind("    dans ", 0) == 0 && lines.size() > 1) last = lines[lines.size() - 2];
        }
        const bool quit = last.rfind("ERREUR: ", 0) == 0;
        const bool fatal = !quit && !boxes.empty();
        std::string message = fatal ? boxes.back().text : std::string();
        if (quit) message = WithoutLineEnd(last.substr(8));
        platform::ClearRecordedMessageBoxes();
        KelError_Reset();
        throw GameEnded(fatal, message);
    }
    static void GoOn() {
        platform::ClearRecordedMessageBoxes();
        KelError_Reset();
    }
};

// Runs the statement and expects the game to end, fatally (with "error <code>") or through a
// quit, with a box that begins with the text and names the fault (the fragment), as the log does.
#define EXPECT_GAME_ENDS(statement, isFatal, text, fragment)                                                 \
    do {                                                                                                     \
        try {                                                                                                \
            statement;                                                                                       \
            ADD_FAILURE() << "the game did not end: " #statement;                                            \
        } catch (const GameEnded& ended) {                                                                   \
            EXPECT_EQ(ended.fatal, isFatal);                                                                 \
            EXPECT_EQ(std::string(ended.what()).rfind(text, 0), 0u) << ended.what();                         \
            EXPECT_NE(std::string(ended.what()).find(fragment), std::string::npos) << ended.what();          \
            EXPECT_TRUE(debug.Contains(fragment)) << "no log line with: " << (fragment);                     \
        }                                                                                                    \
    } while (0)
