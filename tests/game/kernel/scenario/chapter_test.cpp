// Chapter files: loading, the INIT walk, the body search with guards and alternatives, running
// a block's actions with jumps, and the timer blocks.
#include "tests/game/kernel/scenario/scenario_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Commands = std::vector<std::string>;

class ChapterTest : public ScenarioTest {
protected:
    // One control pass over the body: the search, then the block's actions.
    Commands ControlPass() {
        fakes().commands.clear();
        const char* found = Interp_NextCondition(Interp_SkipInitZone());
        if (found != nullptr) Interp_RunSets(found);
        return fakes().commands;
    }

    Commands RunInit() {
        fakes().commands.clear();
        EXPECT_TRUE(Interp_RunInitZone());
        return fakes().commands;
    }
};

TEST_F(ChapterTest, LoadsChapterFilesUpToTheirSizeLimit) {
    LoadStandardNames();
    fakes().files["scenar\\chapi042.con"] = std::string(Interp_MaxChapterLength, 'x');
    ASSERT_TRUE(LoadCurrentChap(42));
    EXPECT_STREQ(Interp_GetChapterPath(), "scenar\\chapi042.con");
    EXPECT_EQ(Interp_GetChapterLength(), Interp_MaxChapterLength);
    EXPECT_EQ(Interp_ChapterBuffer[Interp_MaxChapterLength], 0);

    fakes().files["scenar\\chapi666.con"] = std::string(Interp_ChapterBufferSize, 'x');
    EXPECT_GAME_ENDS(LoadCurrentChap(666), false,
                     "LoadCurrentChap(): Buffer scenario insuffisant!!!!! pour : scenar\\chapi666.con",
                     "Buffer scenario insuffisant");

    EXPECT_FALSE(LoadCurrentChap(7));
    EXPECT_STREQ(Interp_GetChapterPath(), "scenar\\chapi007.con");

    // Later loads reuse the buffer.
    LoadChapter("/INIT\r\n/FININIT\r\n", 2);
    EXPECT_EQ(Interp_GetChapterLength(), 17);
    EXPECT_EQ(fakes().blocks["CHAPTER POINTER"], 1);
    Interp_FreeChapter();
    EXPECT_EQ(fakes().blocks["CHAPTER POINTER"], 0);

    Interp_Chapter = 12;
    Interp_SetChapterVar();
    EXPECT_EQ(Var("CHAPTER"), 12);
}

TEST_F(ChapterTest, BodySearchSkipsABlockWhoseGuardFails) {
    ChapterWriter chapter;
    chapter.Init().FinInit();
    chapter.Label(1).Con("(A=1)").Set("(B=1)");
    chapter.Label(2).Con("(C=1)").Set("(D=1)").Set("(D=2)");
    chapter.Label(3).Con("(C=1)").Set("(B=3)");
    LoadChapter(chapter.Text());
    Var("A") = 0;
    Var("C") = 1;
    EXPECT_EQ(ControlPass(), (Commands{"/set(D=1)", "/set(D=2)"}));
    EXPECT_TRUE(fakes().Logged("Condition verifiée:(C=1)"));
    Var("C") = 0;
    EXPECT_EQ(ControlPass(), Commands{});
}

TEST_F(ChapterTest, GuardWithAlternatives) {
    ChapterWriter chapter;
    chapter.Init().FinInit();
    chapter.Label(1).Con("(A=1)").Con("(B=1)").Set("(D=1)").Con("(C=1)").Set("(D=2)");
    chapter.Label(2).Set("(D=9)");
    chapter.Label(3).Con("(D=0)").Set("(D=3)");
    LoadChapter(chapter.Text());
    struct Case {
        int a, b, c;
        Commands commands;
    };
    const Case cases[] = {
        {0, 1, 1, {"/set(D=3)"}}, // the guard fails: the next block with a guard
        {1, 1, 1, {"/set(D=1)"}}, // the first alternative that holds wins
        {1, 0, 1, {"/set(D=2)"}},
        {1, 0, 0, {"/set(D=3)"}}, // neither holds: the search goes on
    };
    for (const Case& c : cases) {
        Var("A") = c.a;
        Var("B") = c.b;
        Var("C") = c.c;
        EXPECT_EQ(ControlPass(), c.commands) << c.a << c.b << c.c;
    }
}

// The pass after a subject choice runs every block that holds, but of a block with
// alternatives only the first that holds.
TEST_F(ChapterTest, HoldingBlocksPassRunsOneAlternativePerBlock) {
    ChapterWriter chapter;
    chapter.Init().Set("(D=0)").FinInit();
    chapter.Label(1).Con("(CLICPERSO=1)").Con("(SUJET=12)").Set("(B=1)").Con("(A=0)").Set("(B=2)");
    chapter.Label(2).Con("(A=1)").Set("(C=1)");
    chapter.Label(3).Con("(A=0)").Set("(C=2)").Set("(C=3)");
    chapter.Label(4).Con("(A=0)").Set("(D=4)");
    LoadChapter(chapter.Text());
    struct Case {
        int sujet;
        Commands commands;
    };
    const Case cases[] = {
        {12, {"/set(B=1)", "/set(C=2)", "/set(C=3)", "/set(D=4)"}},
        {30, {"/set(B=2)", "/set(C=2)", "/set(C=3)", "/set(D=4)"}},
    };
    Var("CLICPERSO") = 1;
    Var("A") = 0;
    for (const Case& c : cases) {
        Var("SUJET") = c.sujet;
        fakes().commands.clear();
        Interp_RunHoldingBlocks(Interp_SkipInitZone());
        EXPECT_EQ(fakes().commands, c.commands) << c.sujet;
    }

    // A run that makes the interpreter busy ends the pass.
    fakes().commands.clear();
    fakes().runCommand = [](const char* p_Position) {
        scenario_fakes::Get().commands.push_back(scenario_fakes::LineAt(p_Position));
        if (scenario_fakes::Get().commands.size() == 2) Interp_InterruptBusy = 1;
        return scenario_fakes::AfterLine(p_Position);
    };
    Interp_RunHoldingBlocks(Interp_SkipInitZone());
    EXPECT_EQ(fakes().commands, (Commands{"/set(B=2)", "/set(C=2)"}));
}

TEST_F(ChapterTest, ActionsFollowJumpsAndSkipCommentLines) {
    ChapterWriter chapter;
    chapter.Init().FinInit();
    chapter.Label(1).Con("(A=1)").Set("(B=1)").Comment(" commentaire /set(X=1)").Go(7).Set("(B=2)");
    chapter.Label(70).Set("(B=70)");
    chapter.Label(7).Set("(B=7)").Comment("").Set("(C=7)").Con("(D=1)").Set("(D=7)");
    LoadChapter(chapter.Text());
    Var("A") = 1;
    EXPECT_EQ(ControlPass(), (Commands{"/set(B=1)", "/set(B=7)", "/set(C=7)"}));

    const char* label = Interp_GotoLabel(std::strstr(Interp_ChapterBuffer, "/go7"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::string(label, 4), "/7\r\n");
    const std::string missing = "/go5";
    EXPECT_EQ(Interp_GotoLabel(missing.c_str()), nullptr);
}

TEST_F(ChapterTest, AJumpBackIntoItsOwnBlockEnds) {
    ChapterWriter chapter;
    chapter.Init().FinInit().Label(1).Con("(A=0)").Set("(B=1)").Go(2).Label(2).Set("(B=2)").Go(2);
    LoadChapter(chapter.Text());
    const Commands commands = ControlPass();
    ASSERT_EQ(commands.size(), 1002u);
    EXPECT_EQ(commands.back(), "/set(B=2)");
    EXPECT_TRUE(fakes().Logged("Interp_RunSets(): boucle de /go sans fin, arret : /2"));
}

TEST_F(ChapterTest, BodyStartsAfterFinInitOrAtTheStart) {
    LoadChapter("/INIT\r\n/set(A=1)\r\n/fininit\r\n/con(A=0)\r\n/set(B=1)\r\n");
    EXPECT_STREQ(Interp_SkipInitZone(), "/con(A=0)\r\n/set(B=1)\r\n");
    EXPECT_EQ(ControlPass(), Commands{"/set(B=1)"});

    LoadChapter("/con(A=0)\r\n/set(B=1)\r\n");
    EXPECT_EQ(Interp_SkipInitZone(), Interp_ChapterBuffer);
    EXPECT_EQ(ControlPass(), Commands{"/set(B=1)"});
}

TEST_F(ChapterTest, InitZoneRunsLaterActionLinesOfAHoldingBlockTwice) {
    ChapterWriter chapter;
    chapter.Init().Set("(A=1)");
    chapter.Con("(A=0)").Set("(B=1)").Set("(B=2)");
    chapter.Label(1).Con("(C=1)").Set("(C=2)");
    chapter.Label(2).Set("(D=1)");
    chapter.FinInit().Set("(D=9)");
    LoadChapter(chapter.Text());
    // The fake runner does not change A, so the guard (A=0) holds.
    EXPECT_EQ(RunInit(), (Commands{"/set(A=1)", "/set(B=1)", "/set(B=2)", "/set(B=2)", "/set(D=1)"}));
    Var("C") = 1;
    EXPECT_EQ(RunInit(),
              (Commands{"/set(A=1)", "/set(B=1)", "/set(B=2)", "/set(B=2)", "/set(C=2)", "/set(D=1)"}));
}

TEST_F(ChapterTest, InitZoneWithoutItsMarkersEndsAtTheTextsEnd) {
    LoadChapter("/set(A=1)\r\n/con(A=0)\r\n/set(B=1)");
    EXPECT_EQ(RunInit(), Commands{});
    EXPECT_TRUE(fakes().Logged("pas de /INIT"));
    LoadChapter("/INIT\r\n/set(A=1)\r\n/con(A=1)\r\n/set(B=1)\r\n#fin");
    EXPECT_EQ(RunInit(), Commands{"/set(A=1)"});
    LoadChapter("/INIT");
    EXPECT_EQ(RunInit(), Commands{});
}

TEST_F(ChapterTest, ABusyInterpreterStopsTheWalks) {
    ChapterWriter chapter;
    chapter.Init().Set("(A=1)").Set("(FILM=1)").Set("(A=2)").FinInit();
    chapter.Label(1).Con("(A=0)").Set("(B=1)").Set("(FILM=2)").Set("(B=2)");
    LoadChapter(chapter.Text());
    fakes().runCommand = [this](const char* p_Line) {
        fakes().commands.push_back(scenario_fakes::LineAt(p_Line));
        if (std::strstr(scenario_fakes::LineAt(p_Line).c_str(), "FILM") != nullptr) Interp_InterruptBusy = 1;
        return scenario_fakes::AfterLine(p_Line);
    };
    EXPECT_EQ(RunInit(), (Commands{"/set(A=1)", "/set(FILM=1)"}));
    Interp_InterruptBusy = 0;
    EXPECT_EQ(ControlPass(), (Commands{"/set(B=1)", "/set(FILM=2)"}));
    Interp_InterruptBusy = 0;
    // A second walk may start once the first has ended.
    EXPECT_EQ(RunInit(), (Commands{"/set(A=1)", "/set(FILM=1)"}));
}

TEST_F(ChapterTest, ChapterChangeInsideTheInitWalkRestartsItOnTheNewText) {
    ChapterWriter first;
    first.Init().Set("(A=1)").Set("(CHAPTER=2)").Set("(A=3)").FinInit();
    ChapterWriter second;
    second.Init().Set("(B=1)").FinInit().Label(1).Set("(B=2)");
    fakes().files["scenar\\chapi002.con"] = second.Text();
    LoadChapter(first.Text());
    fakes().runCommand = [this](const char* p_Line) -> const char* {
        const std::string line = scenario_fakes::LineAt(p_Line);
        fakes().commands.push_back(line);
        if (line == "/set(CHAPTER=2)") {
            EXPECT_TRUE(LoadCurrentChap(2));
            // A chapter command inside the walk does not start a second one.
            EXPECT_TRUE(Interp_RunInitZone());
            Interp_SetChapterChanged();
            return std::strstr(Interp_ChapterBuffer, "/1") - 1;
        }
        return scenario_fakes::AfterLine(p_Line);
    };
    EXPECT_EQ(RunInit(), (Commands{"/set(A=1)", "/set(CHAPTER=2)", "/set(B=1)"}));
}

// A chapter whose INIT zone changes to itself restarts the walk again and again: it stops.
TEST_F(ChapterTest, AChapterChangingToItselfInItsInitZoneStopsTheWalk) {
    ChapterWriter looping;
    looping.Init().Con("(A=0)").Set("(B=1)").Set("(CHAPTER=3)").FinInit();
    fakes().files["scenar\\chapi003.con"] = looping.Text();
    LoadChapter(looping.Text(), 3);
    int changes = 0;
    fakes().runCommand = [&changes](const char* p_Line) -> const char* {
        if (scenario_fakes::LineAt(p_Line) == "/set(CHAPTER=3)") {
            ++changes;
            EXPECT_TRUE(LoadCurrentChap(3));
            Interp_SetChapterChanged();
        }
        return scenario_fakes::AfterLine(p_Line);
    };
    EXPECT_FALSE(Interp_RunInitZone());
    // Each pass of the walk runs the change once or twice; the walk stops after 64 restarts.
    EXPECT_GE(changes, 65);
    EXPECT_LE(changes, 2 * 65);
    EXPECT_TRUE(
        fakes().Logged("changements de chapitre sans fin dans la zone INIT, arret : scenar\\chapi003.con"));
}

TEST_F(ChapterTest, ActionLineThatCannotRunEndsTheGame) {
    LoadChapter("/INIT\r\n/set(IMPOSSIBLE)\r\n/FININIT\r\n");
    fakes().runCommand = [](const char*) -> const char* { return nullptr; };
    EXPECT_GAME_ENDS(Interp_RunInitZone(), false, "SearchSetCool(): /set impossible : /set(IMPOSSIBLE)",
                     "/set impossible");
    // The walk's guard does not outlive it.
    fakes().runCommand = nullptr;
    EXPECT_EQ(RunInit(), Commands{"/set(IMPOSSIBLE)"});
}

TEST_F(ChapterTest, TimerBlocks) {
    ChapterWriter chapter;
    chapter.Init().FinInit();
    chapter.Comment(" /Tim1(A=0)");
    chapter.Timer(1, "(TIME1<5)").Set("(B=1)");
    chapter.Line("/tim1(A=1)").Set("(B=2)");
    chapter.Timer(2, "(A=0)").Set("(B=3)");
    chapter.Label(1).Con("(A=1)").Set("(B=4)");
    // TIME1 is not declared in the standard tables: reaching the first head would end the game.
    LoadNames(StandardNames({"TIME1"}).End().Text());
    LoadChapter(chapter.Text());
    Var("TIME1") = 7;
    Var("A") = 1;
    const char* timer1 = Interp_SearchTimer1(Interp_ChapterBuffer);
    ASSERT_NE(timer1, nullptr);
    EXPECT_EQ(scenario_fakes::LineAt(timer1), "/set(B=2)");
    EXPECT_EQ(Interp_SearchTimer2(Interp_ChapterBuffer), nullptr);
    Var("A") = 0;
    const char* timer2 = Interp_SearchTimer2(Interp_ChapterBuffer);
    ASSERT_NE(timer2, nullptr);
    EXPECT_EQ(scenario_fakes::LineAt(timer2), "/set(B=3)");
    EXPECT_EQ(Interp_SearchTimer1(Interp_ChapterBuffer), nullptr);
}

TEST_F(ChapterTest, RunSetsEndsAtTheTextsEndAndOnTheEmptyResult) {
    LoadChapter("/set(A=1)\r\n/set(B=1)");
    EXPECT_EQ(Interp_RunSets(Interp_ChapterBuffer), Interp_EmptyResult());
    EXPECT_EQ(fakes().commands, (Commands{"/set(A=1)", "/set(B=1)"}));
    EXPECT_EQ(Interp_RunSets(Interp_EmptyResult()), Interp_EmptyResult());
    EXPECT_EQ(Interp_RunSets(nullptr), nullptr);
    EXPECT_EQ(Interp_RunNextSet(Interp_EmptyResult()), nullptr);

    // A command that ends the walk (EXIT, LOAD) returns the empty result.
    LoadChapter("/set(EXIT=1)\r\n/set(B=1)\r\n");
    fakes().commands.clear();
    fakes().runCommand = [this](const char* p_Line) {
        fakes().commands.push_back(scenario_fakes::LineAt(p_Line));
        return Interp_EmptyResult();
    };
    EXPECT_EQ(Interp_RunSets(Interp_ChapterBuffer), Interp_EmptyResult());
    EXPECT_EQ(fakes().commands, Commands{"/set(EXIT=1)"});
}

TEST_F(ChapterTest, CopyScriptLine) {
    char line[8];
    Interp_CopyScriptLine(line, "/set(A)\r\nX", sizeof line);
    EXPECT_STREQ(line, "/set(A)");
    EXPECT_TRUE(fakes().Logged("Interp_CopyScriptLine(8) Overflow [/set(A)]"));
    fakes().log.clear();
    Interp_CopyScriptLine(line, "/go1", sizeof line);
    EXPECT_STREQ(line, "/go1");
    EXPECT_TRUE(fakes().log.empty());
    const std::string longLine = "/con" + std::string(300, 'x') + "(A=0)\r\n/set(B=1)\r\n";
    LoadChapter(longLine);
    EXPECT_EQ(ControlPass(), Commands{"/set(B=1)"});
    EXPECT_TRUE(fakes().Logged("Interp_CopyScriptLine(255) Overflow"));
}

} // namespace
