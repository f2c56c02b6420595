// Chapter files: loading, the INIT walk, the body search with guards and alternatives, running
// a block's actions with jumps, and the timer blocks. The actions run through the real command
// runner; the lines it ran are read from its log.
#include "tests/game/kernel/scenario/scenario_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Commands = std::vector<std::string>;

class ChapterTest : public ScenarioTest {
protected:
    // One control pass over the body: the search, then the block's actions.
    Commands ControlPass() {
        debug.Clear();
        const char* found = Interp_NextCondition(Interp_SkipInitZone());
        if (found != nullptr) Interp_RunSets(found);
        return Ran();
    }

    Commands RunInit() {
        debug.Clear();
        EXPECT_TRUE(Interp_RunInitZone());
        return Ran();
    }
};

// The script line at the position, without its line end.
std::string LineAt(const char* p_Position) {
    return std::string(p_Position, std::strcspn(p_Position, "\r\n"));
}

TEST_F(ChapterTest, LoadsChapterFilesUpToTheirSizeLimit) {
    LoadStandardNames();
    WriteChapter(42, std::string(Interp_MaxChapterLength, 'x'));
    ASSERT_TRUE(LoadCurrentChap(42));
    EXPECT_STREQ(Interp_GetChapterPath(), "scenar\\chapi042.con");
    EXPECT_EQ(Interp_GetChapterLength(), Interp_MaxChapterLength);
    EXPECT_EQ(Interp_ChapterBuffer[Interp_MaxChapterLength], 0);

    WriteChapter(666, std::string(Interp_ChapterBufferSize, 'x'));
    EXPECT_GAME_ENDS(
        LoadCurrentChap(666), false,
        "LoadCurrentChap(): Buffer scenario insuffisant!!!!! pour : scenar\\chapi666.con (64000 octets, "
        "63999 au plus)",
        "Buffer scenario insuffisant");

    EXPECT_FALSE(LoadCurrentChap(7));
    EXPECT_STREQ(Interp_GetChapterPath(), "scenar\\chapi007.con");

    // Later loads reuse the buffer: the name tables' text and the chapter's are the blocks held.
    LoadChapter("/INIT\r\n/FININIT\r\n", 2);
    EXPECT_EQ(Interp_GetChapterLength(), 17);
    EXPECT_EQ(KelMemory_Count, 2);
    Interp_FreeChapter();
    EXPECT_EQ(KelMemory_Count, 1);

    Interp_Chapter = 12;
    Interp_SetChapterVar();
    EXPECT_EQ(Var("CHAPTER"), 12);
}

std::string WithLfEnds(std::string p_Text) {
    std::erase(p_Text, '\r');
    return p_Text;
}

// A chapter saved with LF line ends runs as its CR LF twin: the same INIT zone, the same blocks
// of the body, the same lines named in reports, and no line merged into the next.
TEST_F(ChapterTest, AChapterWithLfLineEndsRunsAsItsCrLfTwin) {
    ChapterWriter chapter;
    chapter.Comment("a chapter").Init().Set("(A=1)").Set("(B=2)");
    chapter.Label(90).Con("(A=1)").Set("(C=3)").Set("(D=4)").FinInit();
    chapter.Label(1).Con("(A=1)").Set("(C=5)").Set("(D=6)").Label(2).Con("(B=2)").Set("(A=7)");
    const std::string crlf = chapter.Text();
    ASSERT_NE(crlf.find("\r\n"), std::string::npos);
    const std::string lf = WithLfEnds(crlf);
    // Mixed ends, as an editor leaves a file it was given with the other kind: every other line LF.
    std::string mixed;
    bool crlfEnd = false;
    for (const char c : lf) {
        if (c == '\n' && (crlfEnd = !crlfEnd)) mixed += '\r';
        mixed += c;
    }
    struct Run {
        Commands init, body;
        std::string place;
    };
    const auto run = [&](const std::string& p_Text) {
        LoadChapter(p_Text);
        Run result{RunInit(), ControlPass(), ""};
        result.place = Interp_DescribePosition(std::strstr(Interp_ChapterBuffer, "/set(D=6)")).c_str();
        EXPECT_FALSE(debug.Contains("Overflow"));
        return result;
    };
    const Run twin = run(crlf);
    ASSERT_EQ(twin.init.size(), 5u);
    ASSERT_EQ(twin.body, (Commands{"/set(C=5)", "/set(D=6)"}));
    for (const std::string& text : {lf, mixed}) {
        SCOPED_TRACE(text);
        const Run ran = run(text);
        EXPECT_EQ(ran.init, twin.init);
        EXPECT_EQ(ran.body, twin.body);
        EXPECT_EQ(ran.place, twin.place);
        EXPECT_EQ(Interp_GetChapterLength(), std::int32_t(crlf.size()));
    }
}

// The limit holds for the text as the walks read it: an LF chapter that fits only without its
// CRs ends the game as a larger one does.
TEST_F(ChapterTest, AnLfChapterTooLargeOnceReadWithCrLfEndsTheGame) {
    LoadStandardNames();
    const std::string line = "/set(A=1)\n";
    std::string text;
    while (text.size() + line.size() <= std::size_t(Interp_MaxChapterLength))
        text += line;
    WriteChapter(5, text);
    EXPECT_GAME_ENDS(LoadCurrentChap(5), false,
                     "LoadCurrentChap(): Buffer scenario insuffisant!!!!! pour : scenar\\chapi005.con",
                     "fins de ligne LF lues en CR LF");
    EXPECT_EQ(Interp_GetChapterLength(), 0);
    const std::string fits = text.substr(0, text.size() / 2);
    WriteChapter(6, fits);
    ASSERT_TRUE(LoadCurrentChap(6));
    EXPECT_EQ(Interp_GetChapterLength(), std::int32_t(fits.size() + fits.size() / line.size()));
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
    EXPECT_TRUE(debug.Contains("Condition verifiée:(C=1)"));
    EXPECT_EQ(Var("D"), 2);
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
        Var("D") = 0;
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
        Var("A") = 0;
        debug.Clear();
        Interp_RunHoldingBlocks(Interp_SkipInitZone());
        EXPECT_EQ(Ran(), c.commands) << c.sujet;
    }

    // A run that makes the interpreter busy (a wait) ends the pass.
    ChapterWriter waiting;
    waiting.Init().FinInit();
    waiting.Label(1).Con("(CLICPERSO=1)").Con("(SUJET=12)").Set("(B=1)").Con("(A=0)").Set("(B=2)");
    waiting.Label(3).Con("(A=0)").Set("(WAITFORFLAG=1)").Set("(C=3)");
    waiting.Label(4).Con("(A=0)").Set("(D=4)");
    LoadChapter(waiting.Text());
    debug.Clear();
    Interp_RunHoldingBlocks(Interp_SkipInitZone());
    EXPECT_EQ(Ran(), (Commands{"/set(B=2)", "/set(WAITFORFLAG=1)"}));
    EXPECT_TRUE(Interp_InterruptBusy);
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
    EXPECT_TRUE(debug.Contains("Interp_RunSets(): boucle de /go sans fin, arret : /2"));
}

TEST_F(ChapterTest, BodyStartsAfterFinInitOrAtTheStart) {
    LoadChapter("/INIT\r\n/set(A=1)\r\n/fininit\r\n/con(A=0)\r\n/set(B=1)\r\n");
    EXPECT_STREQ(Interp_SkipInitZone(), "/con(A=0)\r\n/set(B=1)\r\n");
    EXPECT_EQ(ControlPass(), Commands{"/set(B=1)"});

    LoadChapter("/con(A=0)\r\n/set(B=1)\r\n");
    EXPECT_EQ(Interp_SkipInitZone(), Interp_ChapterBuffer);
    EXPECT_EQ(ControlPass(), Commands{"/set(B=1)"});

    // Lines end with CR LF, LF or CR alone; a zero byte ends the text.
    for (const char* end : {"\n", "\r", "\r\n"}) {
        const std::string text =
            std::string("/INIT") + end + "/set(A=1)" + end + "/fininit" + end + "/con(A=0)";
        LoadChapter(text);
        EXPECT_STREQ(Interp_SkipInitZone(), "/con(A=0)") << text;
    }
    LoadChapter(std::string("/INIT\r\n/set(A=1)") + '\0' + "\r\n/FININIT\r\n/con(A=0)");
    EXPECT_EQ(Interp_SkipInitZone(), Interp_ChapterBuffer) << "no FININIT before the zero";
}

TEST_F(ChapterTest, InitZoneRunsLaterActionLinesOfAHoldingBlockTwice) {
    ChapterWriter chapter;
    chapter.Init().Set("(D=5)");
    chapter.Con("(A=0)").Set("(B=1)").Set("(B=2)");
    chapter.Label(1).Con("(C=1)").Set("(C=2)");
    chapter.Label(2).Set("(D=1)");
    chapter.FinInit().Set("(D=9)");
    LoadChapter(chapter.Text());
    EXPECT_EQ(RunInit(), (Commands{"/set(D=5)", "/set(B=1)", "/set(B=2)", "/set(B=2)", "/set(D=1)"}));
    EXPECT_EQ(Var("D"), 1) << "the zone ends before the line after FININIT";
    Var("C") = 1;
    EXPECT_EQ(RunInit(),
              (Commands{"/set(D=5)", "/set(B=1)", "/set(B=2)", "/set(B=2)", "/set(C=2)", "/set(D=1)"}));
}

TEST_F(ChapterTest, InitZoneWithoutItsMarkersEndsAtTheTextsEnd) {
    LoadChapter("/set(A=1)\r\n/con(A=0)\r\n/set(B=1)");
    EXPECT_EQ(RunInit(), Commands{});
    EXPECT_TRUE(debug.Contains("scenar\\chapi001.con : pas de /INIT"));
    LoadChapter("");
    EXPECT_EQ(RunInit(), Commands{});
    EXPECT_TRUE(debug.Contains("scenar\\chapi001.con : chapitre vide")) << "an empty file is told as empty";
    EXPECT_FALSE(debug.Contains("pas de /INIT"));
    LoadChapter("/INIT\r\n/set(A=1)\r\n/con(A=2)\r\n/set(B=1)\r\n#fin");
    EXPECT_EQ(RunInit(), Commands{"/set(A=1)"});
    LoadChapter("/INIT");
    EXPECT_EQ(RunInit(), Commands{});
}

TEST_F(ChapterTest, ABusyInterpreterStopsTheWalks) {
    ChapterWriter chapter;
    chapter.Init().Set("(C=1)").Set("(WAITFORFLAG=1)").Set("(C=2)").FinInit();
    chapter.Label(1).Con("(A=0)").Set("(B=1)").Set("(WAITFORFLAG=2)").Set("(B=2)");
    LoadChapter(chapter.Text());
    EXPECT_EQ(RunInit(), (Commands{"/set(C=1)", "/set(WAITFORFLAG=1)"}));
    EXPECT_TRUE(Interp_InterruptBusy);
    Interp_InterruptBusy = 0;
    EXPECT_EQ(ControlPass(), (Commands{"/set(B=1)", "/set(WAITFORFLAG=2)"}));
    EXPECT_EQ(KelWarp_WaitState.flag, 2);
    Interp_InterruptBusy = 0;
    // A second walk may start once the first has ended.
    EXPECT_EQ(RunInit(), (Commands{"/set(C=1)", "/set(WAITFORFLAG=1)"}));
}

TEST_F(ChapterTest, ChapterChangeInsideTheInitWalkRestartsItOnTheNewText) {
    ChapterWriter first;
    first.Init().Set("(A=1)").Set("(CHAPTER=2)").Set("(A=3)").FinInit();
    ChapterWriter second;
    second.Init().Set("(B=1)").FinInit().Label(1).Set("(B=2)");
    WriteChapter(2, second.Text());
    LoadChapter(first.Text());
    // The chapter command loads the new text and asks for its INIT walk, which does not start a
    // second walk inside this one: this walk restarts on the new text and stops at its label.
    EXPECT_EQ(RunInit(), (Commands{"/set(A=1)", "/set(CHAPTER=2)", "/set(B=1)"}));
    EXPECT_FALSE(debug.Contains("PB avec la zone INIT"));
    EXPECT_EQ(Interp_Chapter, 2);
    EXPECT_EQ(Var("A"), 1);
    EXPECT_EQ(Var("B"), 1);
}

// A chapter whose INIT zone changes to itself restarts the walk again and again: it stops.
TEST_F(ChapterTest, AChapterChangingToItselfInItsInitZoneStopsTheWalk) {
    ChapterWriter looping;
    looping.Init().Con("(A=0)").Set("(B=1)").Set("(CHAPTER=3)").FinInit();
    LoadChapter(looping.Text(), 3);
    debug.Clear();
    EXPECT_FALSE(Interp_RunInitZone());
    const Commands ran = Ran();
    const auto changes = std::count(ran.begin(), ran.end(), "/set(CHAPTER=3)");
    // Each pass of the walk runs the change once or twice; the walk stops after 64 restarts.
    EXPECT_GE(changes, 65);
    EXPECT_LE(changes, 2 * 65);
    EXPECT_TRUE(
        debug.Contains("changements de chapitre sans fin dans la zone INIT, arret : scenar\\chapi003.con"));
}

TEST_F(ChapterTest, ActionLineThatCannotRunEndsTheGame) {
    // A line without a command: the runner cannot run it.
    LoadChapter("/INIT\r\n/setIMPOSSIBLE\r\n/FININIT\r\n");
    EXPECT_GAME_ENDS(Interp_RunInitZone(), false, "SearchSetCool(): /set impossible : /setIMPOSSIBLE",
                     "/set impossible");
    EXPECT_TRUE(debug.Contains("SetVariables(): pas de commande"));
    // The walk's guard does not outlive it: the next walk runs the line again.
    debug.Clear();
    EXPECT_GAME_ENDS(Interp_RunInitZone(), false, "SearchSetCool(): /set impossible : /setIMPOSSIBLE",
                     "/set impossible");
    EXPECT_EQ(Ran(), Commands{"/setIMPOSSIBLE"});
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
    EXPECT_EQ(LineAt(timer1), "/set(B=2)");
    EXPECT_EQ(Interp_SearchTimer2(Interp_ChapterBuffer), nullptr);
    Var("A") = 0;
    const char* timer2 = Interp_SearchTimer2(Interp_ChapterBuffer);
    ASSERT_NE(timer2, nullptr);
    EXPECT_EQ(LineAt(timer2), "/set(B=3)");
    EXPECT_EQ(Interp_SearchTimer1(Interp_ChapterBuffer), nullptr);
}

TEST_F(ChapterTest, RunSetsEndsAtTheTextsEndAndOnTheEmptyResult) {
    LoadChapter("/set(A=1)\r\n/set(B=1)");
    debug.Clear();
    EXPECT_EQ(Interp_RunSets(Interp_ChapterBuffer), Interp_EmptyResult());
    EXPECT_EQ(Ran(), (Commands{"/set(A=1)", "/set(B=1)"}));
    EXPECT_EQ(Interp_RunSets(Interp_EmptyResult()), Interp_EmptyResult());
    EXPECT_EQ(Interp_RunSets(nullptr), nullptr);
    EXPECT_EQ(Interp_RunNextSet(Interp_EmptyResult()), nullptr);

    // A command that ends the walk (EXIT, LOAD) returns the empty result.
    LoadChapter("/set(LOAD=1)\r\n/set(B=1)\r\n");
    Var("B") = 0;
    debug.Clear();
    EXPECT_EQ(Interp_RunSets(Interp_ChapterBuffer), Interp_EmptyResult());
    EXPECT_EQ(Ran(), Commands{"/set(LOAD=1)"});
    EXPECT_EQ(Var("B"), 0);
}

TEST_F(ChapterTest, CopyScriptLine) {
    char line[8];
    Interp_CopyScriptLine(line, "/set(A)\r\nX", sizeof line);
    EXPECT_STREQ(line, "/set(A)");
    EXPECT_TRUE(debug.Contains("Interp_CopyScriptLine(8) Overflow [/set(A)]"));
    debug.Clear();
    Interp_CopyScriptLine(line, "/go2\nX", sizeof line);
    EXPECT_STREQ(line, "/go2");
    Interp_CopyScriptLine(line, "/go1", sizeof line);
    EXPECT_STREQ(line, "/go1");
    EXPECT_TRUE(debug.Lines().empty());
    const std::string longLine = "/con" + std::string(300, 'x') + "(A=0)\r\n/set(B=1)\r\n";
    LoadChapter(longLine);
    EXPECT_EQ(ControlPass(), Commands{"/set(B=1)"});
    EXPECT_TRUE(debug.Contains("Interp_CopyScriptLine(255) Overflow"));
}

} // namespace
