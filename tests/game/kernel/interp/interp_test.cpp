// The scenario commands and the interpreter frame on the real game: the puzzle kit starts the
// game on the demo tree (world 1, demo.wam, view 1) and the tests run commands, chapters and
// frames in its process, reading what each command did from the modules it reached or, where a
// module keeps nothing to read, from their log lines.
#include "framework/clock.h"
#include "game/kernel/chapter.h"
#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/main.h"
#include "game/kernel/memory.h"
#include "game/kernel/save.h"
#include "game/kernel/timer.h"
#include "game/kernel/variables.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/sound/sound.h"
#include "game/ui/menu.h"
#include "game/warp/spw.h"
#include "game/warp/wam.h"
#include "game/warp/warp.h"
#include "tests/support/debug_capture.h"
#include "tests/support/puzzle_kit.h"
#include "tools/writers/scenario_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using testing_support::KitQuit;
using testing_support::PuzzleKit;
using tools::ChapterFileName;
using tools::ChapterWriter;

namespace {

// The demo's name tables with the names these tests add, each at the end of its section so that
// the demo's own names keep their numbers: the characters whose events the frame watches and the
// tests' variables.
std::string WithTestNames(std::string p_Text) {
    // Inserts each name on its own CR LF line just before the section header, that is at the end
    // of the section before it, so every earlier name keeps its number.
    const auto addBefore = [&](const std::string& p_Header, std::initializer_list<const char*> p_Names) {
        const std::size_t at = p_Text.find(p_Header);
        ASSERT_NE(at, std::string::npos) << p_Header;
        std::string lines;
        for (const char* name : p_Names)
            lines += std::string(name) + "\r\n";
        p_Text.insert(at, lines);
    };
    // The three characters are the ones the special events check; the names before the click zones
    // are the tests' variables, DNUM among them.
    addBefore("#OBJETS#", {"DEMON_RAT", "DEMON_DOGUE", "CHAC"});
    addBefore("#ZONES_CLIC#", {"A", "B", "C", "D", "E", "DNUM"});
    return p_Text;
}

// Where every test starts: world 1, the demo's first world file, view 1.
std::string StartChapter() {
    // The start chapter's INIT sets world 1, loads demo.wam and enters view 1, which SetUp then
    // asserts.
    return ChapterWriter().Init().Set("(MONDE=1)").Set("(CHANGEWAM=demo.wam)").Set("(VUE=1)").FinInit().Text();
}

// A block whose actions start a movie (the board game's first, 8 frames) between two
// assignments.
std::string MovieChapter() {
    // Block 1 holds while A is 0: it sets B, starts movie 67, and C is left for after the movie.
    // Block 2 holds only when A is 9, so it never runs unless a test sets A.
    return ChapterWriter()
        .Init()
        .FinInit()
        .Label(1)
        .Con("(A=0)")
        .Set("(B=1)")
        .Set("(Cinema=67)")
        .Set("(C=1)")
        .Label(2)
        .Con("(A=9)")
        .Set("(E=1)")
        .Text();
}

class InterpTest : public ::testing::Test {
protected:
    // The test names are written into the name tables before Start so the game loads them with its
    // own; the debug capture is cleared last so each test sees only its own lines.
    void SetUp() override {
        testing_support::KitOptions options;
        options.tree.sounds = true;
        options.tree.movies = true;
        kit = std::make_unique<PuzzleKit>(options);
        kit->WriteDefNames(WithTestNames(kit->Read("Datas/scenar/defnames.con")));
        kit->WriteChapter(0, StartChapter());
        kit->Start();
        ASSERT_EQ(V("VUE"), 1) << kit->Log();
        ASSERT_EQ(Interp_CurrentWorld, 1);
        debug.Clear();
    }

    // Destroying the kit ends this test's game before the next test builds its own.
    void TearDown() override { kit.reset(); }

    void WriteChapter(int p_Chapter, const std::string& p_Text) {
        kit->Write("Datas/scenar/" + ChapterFileName(p_Chapter), p_Text);
    }

    // Writes the chapter file, loads it and makes it the current chapter, so control passes walk
    // it and reports name its file.
    void Load(int p_Chapter, const std::string& p_Text) {
        WriteChapter(p_Chapter, p_Text);
        ASSERT_TRUE(LoadCurrentChap(p_Chapter));
        Interp_Chapter = p_Chapter;
    }

    // Returns a reference into the interpreter's variables, so tests set variables through it as
    // well as read them.
    static std::int32_t& V(const char* p_Name) { return Interp_Var(p_Name); }
    static std::int32_t Id(std::int32_t p_Section, const char* p_Name) { return DefName_GetIdName(p_Section, p_Name); }

    // Runs one chapter-style line through SetVariables, as a walk does.
    static const char* Set(const std::string& p_Line) {
        static std::string text;
        text = "/set" + p_Line + "\r\n";
        return SetVariables(text.c_str());
    }

    // Passes until the movie mode has ended (at most p_Limit); whether it did.
    bool UntilBackInTheWarpView(int p_Limit = 200) {
        return kit->PassUntil([] { return KelMain_GetLoop() == KelMain_loop_WARP; }, p_Limit);
    }

    std::unique_ptr<PuzzleKit> kit;
    testing_support::DebugCapture debug;
};

// Each of =, <, # and , assigns its value to the flag here: FLAG13<8 leaves 8 and FLAG15,-2 leaves
// -2.
TEST_F(InterpTest, PlainVariablesFlagsAndIncrements) {
    RunOneCommand("(A=5)", 0);
    RunOneCommand("(a++)", 0);
    RunOneCommand("(B= -3)", 0);
    RunOneCommand("(B--)", 0);
    EXPECT_EQ(V("A"), 6);
    EXPECT_EQ(V("B"), -4);
    RunOneCommand("(C = 12 )", 0);
    RunOneCommand("(d=3)", 0);
    EXPECT_EQ(V("C"), 12) << "blanks around the operator";
    EXPECT_EQ(V("D"), 3) << "names in any case";
    for (const char* command : {"(FLAG12=7)", "(flag13<8)", "(Flag14#9)", "(FLAG15,-2)"})
        RunOneCommand(command, 0);
    EXPECT_EQ(Interp_Flags[12], 7);
    EXPECT_EQ(Interp_Flags[13], 8);
    EXPECT_EQ(Interp_Flags[14], 9);
    EXPECT_EQ(Interp_Flags[15], -2);

    // Flags run from 0 to 2047; one past that is only logged.
    RunOneCommand("(FLAG2048=1)", 0);
    EXPECT_TRUE(debug.Contains("FLAG2048 hors de 0..2047"));

    // LIMITEANGLEWARPX=999 is stored as -1, while the Y limit keeps its 70.
    RunOneCommand("(LIMITEANGLEWARPX=999)", 0);
    RunOneCommand("(LimiteAngleWarpY=70)", 0);
    EXPECT_EQ(V("LIMITEANGLEWARPX"), -1);
    EXPECT_EQ(V("LIMITEANGLEWARPY"), 70);

    // DEPOSEOBJ is logged as not yet done, yet its value is still assigned.
    RunOneCommand("(DEPOSEOBJ=5)", 0);
    EXPECT_TRUE(debug.Contains("SetVariables() : DEPOSEOBJ a faire"));
    EXPECT_EQ(V("DEPOSEOBJ"), 5);

    // CINEMA=? resets the variable to 0 without opening any movie or leaving the warp loop.
    V("CINEMA") = 4;
    RunOneCommand("(CINEMA=?)", 0);
    EXPECT_EQ(V("CINEMA"), 0);
    EXPECT_FALSE(debug.Contains("KelHnm_start")) << "no movie is opened";
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    EXPECT_TRUE(debug.Contains("interp: SET(A=5)"));

    // A name of 32 characters or more is refused by the name tables, even one longer than any
    // buffer of the command.
    for (std::size_t length : {32u, 200u}) {
        KelError_Reset();
        const std::string command = "(" + std::string(length, 'N') + "=1)";
        EXPECT_THROW(RunOneCommand(command.c_str(), 0), KitQuit) << length;
    }
    // A /set line without its parentheses returns null and logs the missing command.
    KelError_Reset();
    EXPECT_EQ(SetVariables("/set A=1\r\n"), nullptr);
    EXPECT_TRUE(debug.Contains("SetVariables(): pas de commande"));
}

// Each keyword reaches its module: what the module holds afterwards, or its log line where it
// keeps nothing to read.
TEST_F(InterpTest, KeywordsMakeTheirCalls) {
    // Each case runs its before step, clears the log, runs the command and checks its effect. The
    // cases run in order on one game, so later ones rely on earlier ones: DisableSuj and KillSuj
    // act on the subject EnableSuj added, and AngleWarpY keeps the heading AngleWarpX set.
    const std::int32_t key = Id(DefName_SectionObjets, "CLE");
    const std::int32_t lamp = Id(DefName_SectionObjets, "LAMPE");
    const CString sfx = KelFile_GetSfxPath("sound111.apc");
    const CString music = KelFile_GetMusicPath("Muzik01.apc");
    struct Case {
        const char* command;
        std::function<void()> before;
        std::function<void()> check;
    };
    const auto nothing = [] {};
    // Read by the Display case's before step so its check counts only the frame the command
    // showed.
    std::uint64_t framesBefore = 0;
    const Case cases[] = {
        {"(PlaySound=111)", nothing,
         [&] {
             EXPECT_TRUE(debug.Contains("KelSound_LoadSfx(" + std::string(sfx.c_str()) + ") : OK"));
             EXPECT_TRUE(KelSound_IsSfxLoaded(sfx));
             EXPECT_TRUE(KelSound_IsSfxPlaying(sfx));
         }},
        {"(SacADos=LAMPE)", nothing,
         [&] {
             EXPECT_TRUE(KelInventaire_HasObjet(lamp));
             EXPECT_EQ(KelInventaire_GetObjetParam(lamp), 2) << "the object's parameter";
         }},
        {"(SACADOS=not_CLE)", [&] { KelInventaire_AddObjet(key, 1); },
         [&] { EXPECT_FALSE(KelInventaire_HasObjet(key)); }},
        {"(PersoJoueur=VOL)", nothing, [] { EXPECT_TRUE(KelDial_IsPlayerPerso("VOL")); }},
        {"(PersoJoueur=Not_VOL)", nothing, [] { EXPECT_FALSE(KelDial_IsPlayerPerso("VOL")); }},
        {"(EnableSuj=MARCHAND,VOYAGE)", nothing,
         [&] {
             EXPECT_EQ(kit->Subjects("MARCHAND"), (std::vector<PuzzleKit::Subject>{{"VOYAGE", true}}));
         }},
        {"(DisableSuj=MARCHAND,VOYAGE)", nothing,
         [&] {
             EXPECT_EQ(kit->Subjects("MARCHAND"), (std::vector<PuzzleKit::Subject>{{"VOYAGE", false}}));
         }},
        {"(KillSuj=MARCHAND,VOYAGE)", nothing, [&] { EXPECT_TRUE(kit->Subjects("MARCHAND").empty()); }},
        {"(ClearSuj=MARCHAND)", [] { RunOneCommand("(EnableSuj=MARCHAND,PORTE)", 0); },
         [&] { EXPECT_TRUE(kit->Subjects("MARCHAND").empty()); }},
        {"(PlayVoice=1,1, 5 ,6,7)", nothing,
         [&] {
             const std::string voice = CDialogue::GetApcNameFromDial(1, 1).c_str();
             EXPECT_FALSE(voice.empty());
             EXPECT_TRUE(debug.Contains("KelSound_LoadSfx(" + voice)) << "the voice of dialogue 1, line 1";
         }},
        {"(PlayVoice=1,2)", nothing,
         [&] {
             const std::string voice = CDialogue::GetApcNameFromDial(1, 2).c_str();
             EXPECT_TRUE(debug.Contains("KelSound_LoadSfx(" + voice)) << "the voice of dialogue 1, line 2";
         }},
        {"(StartMusik=1)", nothing, [&] { EXPECT_TRUE(KelSound_IsMusic(music)); }},
        {"(StopMusik=1)", nothing,
         [&] {
             // Faded out: gone after the fade's ticks.
             kit->PassUntil([&] { return !KelSound_IsMusic(music); }, 200);
             EXPECT_FALSE(KelSound_IsMusic(music));
         }},
        {"(Display=1)", [&] { framesBefore = kit->FramesShown(); },
         [&] { EXPECT_EQ(kit->FramesShown(), framesBefore + 1) << "one frame drawn and shown"; }},
        {"(ObjetEnMain=LAMPE)", nothing, [&] { EXPECT_EQ(V("OBJETENMAIN"), lamp); }},
        {"(ObjetEnMain=0)", nothing, [] { EXPECT_EQ(V("OBJETENMAIN"), 0); }},
        {"(Save=2)", nothing,
         [&] {
             // A quick save in slot 2 is named after the game number and the slot: game 3 gives
             // "quick3_2.sav".
             const std::string name =
                 "quick" + std::to_string(KelSave_GetGameNumber()) + "_2.sav";
             EXPECT_TRUE(KelFile_Exists(KelFile_GetSavePath(name.c_str()))) << name;
         }},
        {"(ChangeCD=7)", nothing, [] { EXPECT_EQ(Menu_NeededDiscs, 7); }},
        // The dialogue's camera angles are kept for the next dialogue: taken by the keyword, not
        // assigned to the variable.
        {"(AngleMons=180)", nothing, [] { EXPECT_EQ(V("ANGLEMONS"), 0); }},
        {"(AngleDame=90)", nothing, [] { EXPECT_EQ(V("ANGLEDAME"), 0); }},
        {"(AngleWarpX=90)", nothing,
         [] {
             // 90 degrees is π/2, about 1.5708 radians.
             EXPECT_NEAR(KelWarp_TargetAngles[0], 1.5708f, 1e-4f);
             EXPECT_NEAR(KelWarp_TargetAngles[1], 0.0f, 1e-4f);
         }},
        {"(AngleWarpY=45)", nothing,
         [] {
             EXPECT_NEAR(KelWarp_TargetAngles[0], 1.5708f, 1e-4f) << "the heading is kept";
             EXPECT_NEAR(KelWarp_TargetAngles[1], 0.785398f, 1e-4f);
         }},
        {"(InitRecalage=1)", [] { KelNav_Recalage = 0; },
         [] { EXPECT_NE(KelNav_Recalage, 0) << "the view is not at the target: a re-alignment"; }},
        {"(AngleWarpXNow=180)", nothing,
         [] {
             // The view's heading runs the other way from the command's angle, from a quarter
             // turn: 90 - 180 degrees.
             float heading = 0.0f, pitch = 0.0f;
             KelWarp_GetAngles(heading, pitch);
             EXPECT_NEAR(heading, -1.5708f, 1e-3f);
         }},
        {"(WaitForFlag=12)", nothing,
         [] {
             EXPECT_EQ(KelWarp_WaitState.flag, 12);
             EXPECT_FALSE(Interp_InterruptBusy) << "a command run at once does not make the interpreter busy";
         }},
        {"(Disable=1)", nothing, [] { EXPECT_EQ(V("DISABLE"), 0); }},
        {"(Sujet=3)", nothing, [] { EXPECT_EQ(V("SUJET"), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        c.before();
        debug.Clear();
        RunOneCommand(c.command, 0);
        c.check();
    }

    // The quick save loaded back: the flags return as they were saved.
    ASSERT_EQ(Interp_Flags[40], 0);
    Interp_Flags[40] = 77;
    RunOneCommand("(Load=2)", 0);
    kit->Passes(1);
    EXPECT_EQ(Interp_Flags[40], 0);

    RunOneCommand("(Exit=1)", 0);
    EXPECT_EQ(V("EXIT"), 1);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_MENU) << "the credits";

    // The key and the world's music are set up first so that the world change to 4 is seen
    // stopping the music at once, putting world 1's inventory away and opening world 4's banks.
    KelInventaire_AddObjet(key, 1);
    RunOneCommand("(StartMusik=1)", 0);
    ASSERT_TRUE(KelSound_IsMusic(music));
    RunOneCommand("(Monde=4)", 0);
    EXPECT_FALSE(KelSound_IsMusic(music)) << "the world's music stopped at once";
    EXPECT_EQ(V("MONDE"), 4);
    EXPECT_EQ(Interp_CurrentWorld, 4);
    EXPECT_FALSE(KelInventaire_HasObjet(key)) << "the inventory of world 1 is put away";
    EXPECT_EQ(std::string(KelInventaire_GetObjetEnMainBank().c_str()),
              KelFile_GetSprPath("PaleoObjetsEnMain.spr").c_str())
        << "world 4's banks";

    // An unknown character is character 0: its subjects are cleared.
    RunOneCommand("(EnableSuj=HERO,VOYAGE)", 0);
    ASSERT_FALSE(kit->Subjects("HERO").empty());
    RunOneCommand("(ClearSuj=STRANGER)", 0);
    EXPECT_TRUE(debug.Contains("SetVariables(): Problème avec un 'clearsuj'STRANGER) :"));
    EXPECT_TRUE(kit->Subjects("HERO").empty());

    // NextVue sets the pending view and the variable both.
    RunOneCommand("(NextVue=2)", 0);
    ASSERT_NE(KelNav_NextVue, nullptr);
    EXPECT_EQ(KelNav_NextVue->id, 2);
    EXPECT_EQ(V("NEXTVUE"), 2);

    RunOneCommand("(StopSound=1)", 0);
    EXPECT_TRUE(debug.Contains("SetVariables() : STOPSOUND a faire"));
}

// Exit and Load make SetVariables return the empty result, which ends the walk. A plain line
// returns the place just past its CR: "/set(A=1)" has 9 characters, the CR is at offset 9, and the
// walk goes on from offset 10.
TEST_F(InterpTest, ExitAndLoadEndTheWalk) {
    EXPECT_EQ(Set("(Exit=2)"), Interp_EmptyResult());
    EXPECT_EQ(Set("(Load=2)"), Interp_EmptyResult());
    const char* line = "/set(A=1)\r\n/set(B=2)\r\n";
    EXPECT_EQ(SetVariables(line), line + 10);
}

// Starting the music already playing neither stops nor reloads it, and the pending click is not
// cleared as other commands clear it.
TEST_F(InterpTest, MusicAlreadyPlayingIsLeftAndKeepsTheClick) {
    RunOneCommand("(StartMusik=1)", 0);
    const CString music = KelFile_GetMusicPath("Muzik01.apc");
    ASSERT_TRUE(KelSound_IsMusic(music));
    debug.Clear();
    KelMouse_LeftClick = 1;
    RunOneCommand("(StartMusik=1 fondu)", 0);
    EXPECT_FALSE(debug.Contains("Muzik01")) << "the music is neither stopped nor loaded again";
    EXPECT_TRUE(KelSound_IsMusic(music));
    EXPECT_EQ(KelMouse_LeftClick, 1);
}

// FPS25 and dial3 are read as tokens of the Cinema command; the movie's file number is padded to
// three digits (cine068). Starting it clears the three clicks, makes the interpreter busy and
// stops the walk after that line, so A is not set.
TEST_F(InterpTest, CinemaReadsItsTokensAndSuspendsAWalk) {
    KelMouse_LeftClick = KelMouse_RightClick = KelMouse_DoubleClick = 1;
    const double started = CWin32Clock::Now();
    const char* line = "/set(Cinema=68 FPS25 dial3)\r\n/set(A=1)\r\n";
    EXPECT_EQ(SetVariables(line), std::strchr(line, '\r') + 1);
    EXPECT_TRUE(debug.Contains("cine068.hnm"));
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_HNM);
    EXPECT_EQ(KelMouse_LeftClick + KelMouse_RightClick + KelMouse_DoubleClick, 0);
    EXPECT_TRUE(Interp_InterruptBusy);
    EXPECT_EQ(Interp_ResumePos, Interp_EmptyResult()) << "a line outside the chapter is no place to resume";
    EXPECT_EQ(V("A"), 0);
    // The movie plays in its own loop, on the game's clock: its time tells its rate.
    const auto playTime = [&](double p_Start) {
        kit->PassUntil([] { return KelMain_GetLoop() == KelMain_loop_WARP; }, 200);
        return CWin32Clock::Now() - p_Start;
    };
    const double at25 = playTime(started);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    EXPECT_FALSE(Interp_InterruptBusy);

    // Without a rate the movie plays at 15 frames a second: longer.
    const double start15 = CWin32Clock::Now();
    Set("(Cinema=68)");
    const double at15 = playTime(start15);
    // At 15 frames a second the same movie should take about 25/15 ≈ 1.67 times as long; 1.4
    // leaves room for the passes around it.
    EXPECT_GT(at15, at25 * 1.4) << "FPS25 is read: " << at25 << " s against " << at15 << " s";

    // A movie that does not exist starts nothing and suspends nothing.
    debug.Clear();
    Set("(Cinema=8)");
    EXPECT_FALSE(Interp_InterruptBusy) << "a movie that did not start suspends nothing";
    EXPECT_TRUE(debug.Contains("cine008.hnm"));
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
}

// The four forms open dialogue 1: a number, a number with voixoff, a variable holding 1, and a
// number followed by another value. Each is closed and two passes are run so the next one starts
// from the warp view.
TEST_F(InterpTest, DialogueNumberVariableAndVoiceOver) {
    V("DNUM") = 1;
    for (const char* command : {"(Dial=1)", "(Dial=1 voixoff)", "(DIAL=DNUM)", "(Dial=1,x)"}) {
        SCOPED_TRACE(command);
        RunOneCommand(command, 0);
        EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_DIAL);
        EXPECT_EQ(KelDial_GetDialogue(), 1);
        EXPECT_FALSE(Interp_InterruptBusy) << "a command run at once does not make the interpreter busy";
        KelDial_Close();
        kit->Passes(2);
    }
}

// A 300-character command is logged as an overflow and cut, yet its first 5 characters still run.
TEST_F(InterpTest, OverlongCommandIsCutAndTerminated) {
    std::string command = "(A=7)" + std::string(295, ' ');
    ASSERT_EQ(command.size(), 300u);
    RunOneCommand(command.c_str(), 0);
    EXPECT_EQ(V("A"), 7);
    EXPECT_TRUE(debug.Contains(" : commande overflow"));

    // Cut inside the command: the 253 kept characters still make a line that runs.
    std::string longName = "(B=" + std::string(297, '9');
    RunOneCommand(longName.c_str(), 0);
    // The 250 nines are far past any 32-bit value; the variable holds at INT32_MAX.
    EXPECT_EQ(V("B"), 2147483647);

    // SetInterrupt(false) makes the interpreter busy without holding it, so the overlong command
    // is queued and runs only when the interrupt closes.
    Interp_SetInterrupt(false);
    RunOneCommand(command.c_str(), 0);
    ASSERT_TRUE(Interp_QueueExists());
    V("A") = 0;
    Interp_CloseInterrupt(true);
    EXPECT_EQ(V("A"), 7);
    EXPECT_FALSE(Interp_QueueExists());
}

// With the interpreter busy each RunOneCommand is queued; the queue stops taking lines once the
// next would not fit, here after the 186th, and B=1 is refused along with the rest. Closing runs
// the lines in order and frees the queue's block, so the memory count is back where it started.
TEST_F(InterpTest, QueueFillsTowardsItsSizeAndRunsInOrder) {
    const std::int32_t blocks = KelMemory_Count;
    Interp_SetInterrupt(false);
    ASSERT_TRUE(Interp_InterruptBusy);
    // "/set(A++)" CR LF is 11 bytes: 186 lines and the final zero fit in 2048 bytes.
    for (int i = 0; i < 200; ++i)
        RunOneCommand("(A++)", 0);
    RunOneCommand("(B=1)", 0);
    EXPECT_TRUE(Interp_QueueExists());
    EXPECT_EQ(V("A"), 0);
    EXPECT_TRUE(debug.Contains("RunOneCommand((A++)) : file de commandes pleine"));
    Interp_CloseInterrupt(false);
    EXPECT_EQ(V("A"), 186);
    EXPECT_EQ(V("B"), 0) << "the full queue refused it";
    EXPECT_FALSE(Interp_QueueExists());
    EXPECT_FALSE(Interp_InterruptBusy);
    EXPECT_EQ(KelMemory_Count, blocks);
}

// The control pass runs block 1 up to its movie and suspends; while the movie plays a control pass
// does nothing, not even its log line. The movie's end releases the interrupt and the block's last
// assignment runs.
TEST_F(InterpTest, MovieMidBlockSuspendsAndTheRestResumes) {
    Load(1, MovieChapter());
    CtrlScenarIN();
    EXPECT_EQ(V("B"), 1);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_HNM);
    EXPECT_TRUE(Interp_InterruptBusy);
    EXPECT_EQ(V("C"), 0);

    // During the movie the control pass does nothing.
    V("B") = 0;
    debug.Clear();
    CtrlScenarIN();
    EXPECT_EQ(V("B"), 0);
    EXPECT_FALSE(debug.Contains("# CtrlScenarIN #"));

    // The movie's end releases the interrupt: the rest of the block runs.
    ASSERT_TRUE(UntilBackInTheWarpView());
    EXPECT_TRUE(debug.Contains("On va pouvoir executer le reste de la commande"));
    EXPECT_EQ(V("C"), 1);
    EXPECT_FALSE(Interp_InterruptBusy);

    // Resumed once: a later interrupt with nothing suspended runs nothing again.
    V("C") = 0;
    // A is moved off 0 so block 1 no longer holds and C can only come from a resume.
    V("A") = 5; // no block holds on the next control passes
    Interp_SetInterrupt(true);
    Interp_CloseInterrupt(true);
    EXPECT_EQ(V("C"), 0);
}

// A is set to 5 before the close so that C=1 can only come from the resume of the suspended block,
// not from a new control pass.
TEST_F(InterpTest, DialogueMidBlockResumesWhenTheDialogueCloses) {
    Load(1,
         ChapterWriter().Init().FinInit().Label(1).Con("(A=0)").Set("(Dial=1)").Set("(C=1)").Label(2).Text());
    CtrlScenarIN();
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_DIAL);
    EXPECT_EQ(KelDial_GetDialogue(), 1);
    EXPECT_TRUE(Interp_InterruptBusy);
    EXPECT_EQ(V("C"), 0);
    // The dialogue's close releases nothing but resumes, the hold being clear.
    V("A") = 5;
    KelDial_Close();
    EXPECT_EQ(V("C"), 1);
    EXPECT_FALSE(Interp_InterruptBusy);
}

// Commands queued while a block is suspended replace the rest of that block when the movie ends: D
// and E run, C never does.
TEST_F(InterpTest, QueuedCommandReplacesTheRestOfTheBlock) {
    Load(1, MovieChapter());
    CtrlScenarIN();
    ASSERT_TRUE(Interp_InterruptBusy);
    RunOneCommand("(D=4)", 0);
    RunOneCommand("(E=5)", 0);
    EXPECT_EQ(V("D"), 0);
    V("A") = 5;
    ASSERT_TRUE(UntilBackInTheWarpView());
    EXPECT_EQ(V("D"), 4);
    EXPECT_EQ(V("E"), 5);
    EXPECT_EQ(V("C"), 0);
    EXPECT_FALSE(Interp_QueueExists());
}

// SetInterrupt(true) holds the interrupt: CloseInterrupt(false) leaves the block suspended and
// only CloseInterrupt(true) resumes it. With nothing busy, a close runs nothing.
TEST_F(InterpTest, HeldInterruptResumesOnlyOnRelease) {
    Load(1, MovieChapter());
    CtrlScenarIN();
    Interp_SetInterrupt(true);
    Interp_CloseInterrupt(false);
    EXPECT_EQ(V("C"), 0);
    EXPECT_TRUE(Interp_InterruptBusy);
    Interp_CloseInterrupt(true);
    EXPECT_EQ(V("C"), 1);
    EXPECT_FALSE(Interp_InterruptBusy);

    // Not busy: nothing happens.
    V("C") = 0;
    Interp_CloseInterrupt(true);
    EXPECT_EQ(V("C"), 0);
}

// The second argument 1 runs the command at once even while the interrupt is busy; the dialogue it
// opens leaves the suspended block's resume position as it was.
TEST_F(InterpTest, ForcedCommandDuringAnInterruptKeepsTheResumePosition) {
    Load(1, MovieChapter());
    CtrlScenarIN();
    const char* resume = Interp_ResumePos;
    RunOneCommand("(Dial=1)", 1);
    EXPECT_EQ(KelDial_GetDialogue(), 1);
    EXPECT_EQ(Interp_ResumePos, resume);
    Interp_CloseInterrupt(true);
    EXPECT_EQ(V("C"), 1);
}

// A queued command that itself suspends keeps the rest of the queue; commands queued later are
// appended, and closing the dialogue runs D then E before the queue is freed.
TEST_F(InterpTest, QueuedCommandThatSuspendsKeepsTheQueueUntilItsRestRuns) {
    Interp_SetInterrupt(false);
    RunOneCommand("(Dial=1)", 0);
    RunOneCommand("(D=4)", 0);
    Interp_CloseInterrupt(true);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_DIAL);
    EXPECT_EQ(KelDial_GetDialogue(), 1);
    EXPECT_TRUE(Interp_InterruptBusy);
    EXPECT_TRUE(Interp_QueueExists());
    EXPECT_EQ(V("D"), 0);
    RunOneCommand("(E=6)", 0);
    KelDial_Close();
    EXPECT_EQ(V("D"), 4);
    EXPECT_EQ(V("E"), 6);
    EXPECT_FALSE(Interp_QueueExists());
}

// While busy, chapter 666 is queued like any command; with KelMain_TestMode set it is loaded at
// once, its INIT zone runs, and world 1's return record takes chapter 666.
TEST_F(InterpTest, NewGameChapterQueuedUnlessTheNewGameFlagIsSet) {
    WriteChapter(666, ChapterWriter().Init().Set("(A=66)").FinInit().Label(1).Text());
    Interp_SetInterrupt(false);
    RunOneCommand("(chapter=666)", 0);
    EXPECT_NE(Interp_Chapter, 666);
    EXPECT_TRUE(Interp_QueueExists());
    Interp_FreeQueue();

    KelMain_TestMode = 1;
    RunOneCommand("(chapter=666)", 0);
    KelMain_TestMode = 0;
    EXPECT_EQ(Interp_Chapter, 666);
    EXPECT_EQ(V("CHAPTER"), 666);
    EXPECT_EQ(V("A"), 66) << "the new chapter's INIT zone ran";
    EXPECT_EQ(Interp_GetWorldReturn(1)->chapter, 666);
}

// Loading chapter 2 from inside a block ends the walk at once: neither the block's next line nor
// chapter 2's first block runs in this pass. A chapter with no file ends the game.
TEST_F(InterpTest, ChapterChangeInABlockStopsTheWalk) {
    WriteChapter(2, ChapterWriter().Init().FinInit().Label(1).Con("(A=0)").Set("(E=2)").Text());
    Load(1, ChapterWriter().Init().FinInit().Label(1).Con("(A=0)").Set("(chapter=2)").Set("(D=1)").Text());
    CtrlScenarIN();
    EXPECT_EQ(Interp_Chapter, 2);
    EXPECT_EQ(Interp_PreviousChapter, 1);
    EXPECT_EQ(V("D"), 0);
    EXPECT_EQ(V("E"), 0) << "the walk stops before the new text's first block";

    EXPECT_THROW(RunOneCommand("(chapter=3)", 0), KitQuit);
    EXPECT_TRUE(debug.Contains("SetVariables(): chapitre introuvable"));
}

// A chapter that cannot start anything ends the game naming its file, as the start-up's does:
// empty, or without its INIT zone.
TEST_F(InterpTest, AnEmptyChapterOrOneWithoutItsInitZoneEndsTheGameNamingIt) {
    // Each chapter is written, then loaded through a command; the game ends with the chapter's
    // file named and why it could not start.
    const struct {
        int chapter;
        const char* text;
        const char* told;
    } cases[] = {
        {3, "", "scenar\\chapi003.con : chapitre vide"},
        {4, "# nothing to start\r\n/1\r\n/con(A=0)\r\n/set(B=1)\r\n", "scenar\\chapi004.con : pas de /INIT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chapter);
        KelError_Reset();
        WriteChapter(c.chapter, c.text);
        EXPECT_THROW(RunOneCommand(("(chapter=" + std::to_string(c.chapter) + ")").c_str(), 0), KitQuit);
        EXPECT_TRUE(debug.Contains(c.told));
    }
}

// A command that ends the game names what it could not find, the chapter file and the line it
// stands on; one the game ran itself names its text.
TEST_F(InterpTest, ACommandThatEndsTheGameNamesItsChapterLineAndTheNameNotFound) {
    // The failing command's line is counted as 1 plus the line feeds before it, giving the 1-based
    // line the report must name.
    const std::string text = ChapterWriter()
                                 .Init()
                                 .FinInit()
                                 .Label(1)
                                 .Con("(A=0)")
                                 .Set("(B=1)")
                                 .Set("(ANIM_THE_FRAME=PERSONNE,1)")
                                 .Text();
    const std::size_t at = text.find("/set(ANIM_THE_FRAME");
    ASSERT_NE(at, std::string::npos);
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    Load(1, text);
    EXPECT_THROW(CtrlScenarIN(), KitQuit);
    EXPECT_TRUE(debug.Contains("ERREUR: SetVariables(): ANIM_THE_FRAME : ni obj ni perso : 'PERSONNE'"));
    EXPECT_TRUE(debug.Contains("dans scenar\\chapi001.con, ligne " + std::to_string(line) +
                               " : /set(ANIM_THE_FRAME=PERSONNE,1)"));

    KelError_Reset();
    debug.Clear();
    // A command run on its own has no chapter line, so the report names the command text instead.
    EXPECT_THROW(RunOneCommand("(CONTINUEANIM=NULLEPART)", 0), KitQuit);
    EXPECT_TRUE(debug.Contains("CONTINUEANIM : ni obj ni perso : 'NULLEPART'"));
    EXPECT_TRUE(debug.Contains("dans commande (CONTINUEANIM=NULLEPART)"));
}

// Where a command stands is worked out only for a report: a chapter's commands run without its
// lines being counted, and a report names the same line as ever, in a chapter with CR LF or LF
// line ends, and in the chapter a command was run from when it loaded another.
TEST_F(InterpTest, ACommandsChapterLineIsCountedOnlyForAReport) {
    // Fifty lines run without error must leave the line counter as it was.
    ChapterWriter quiet;
    quiet.Init().FinInit().Label(1).Con("(A=0)");
    for (int i = 0; i < 50; ++i)
        quiet.Set("(B++)");
    Load(1, quiet.Text());
    V("A") = 0;
    V("B") = 0;
    const std::uint64_t before = Interp_GetChapterLineCounts();
    CtrlScenarIN();
    EXPECT_EQ(V("B"), 50) << "the block ran";
    EXPECT_EQ(Interp_GetChapterLineCounts(), before) << "no report asked where a command stands";

    // With p_Lf, each CR of a CR LF pair is erased, giving the same chapter with LF line ends.
    const auto withEnds = [](std::string p_Text, bool p_Lf) {
        for (std::size_t at = 0; p_Lf && (at = p_Text.find("\r\n", at)) != std::string::npos;)
            p_Text.erase(at, 1);
        return p_Text;
    };
    const auto lineOf = [](const std::string& p_Text, const std::string& p_Line) {
        const std::size_t at = p_Text.find(p_Line);
        EXPECT_NE(at, std::string::npos) << p_Line;
        return std::to_string(1 + std::count(p_Text.begin(), p_Text.begin() + std::ptrdiff_t(at), '\n'));
    };
    // The command the report is about, and the chapter a command of chapter 1 loads to reach it.
    const std::string failing = "/set(ANIM_THE_FRAME=PERSONNE,1)";
    // Chapter 3's INIT runs the failing command, so loading it from chapter 1 fails inside chapter
    // 3.
    const std::string loaded = ChapterWriter().Init().Set("(C=1)").Set(failing.substr(4)).FinInit().Text();
    WriteChapter(3, loaded);
    // A report from the loaded chapter names chapter 3's place first, then "depuis" and chapter
    // 1's place.
    const std::string inLoaded =
        "dans scenar\\chapi003.con, ligne " + lineOf(loaded, failing) + " : " + failing + ", depuis ";
    const struct {
        const char* name;
        bool lf;
        std::string command; // the first action of chapter 1's block
        const char* before;  // what the report says before chapter 1's place
        std::uint64_t counts;
    } cases[] = {
        {"CR LF, in the chapter", false, failing, "", 1},
        {"LF, in the chapter", true, failing, "", 1},
        // Counted once as the command loads chapter 3, before its text is replaced.
        {"CR LF, from the chapter it loaded", false, "/set(chapter=3)", inLoaded.c_str(), 2},
        {"LF, from the chapter it loaded", true, "/set(chapter=3)", inLoaded.c_str(), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Block 4 does not hold while A is 0, and it puts lines ahead of block 1 so the reported
        // line is not the first block's.
        const std::string calling = withEnds(ChapterWriter()
                                                 .Init()
                                                 .FinInit()
                                                 .Label(4)
                                                 .Con("(A=1)")
                                                 .Set("(D=1)")
                                                 .Label(1)
                                                 .Con("(A=0)")
                                                 .Set(c.command.substr(4))
                                                 .Set("(B=1)")
                                                 .Text(),
                                             c.lf);
        Load(1, calling);
        KelError_Reset();
        Interp_ResetChapterWalks();
        debug.Clear();
        const std::uint64_t counted = Interp_GetChapterLineCounts();
        EXPECT_THROW(CtrlScenarIN(), KitQuit);
        EXPECT_TRUE(debug.Contains("ni obj ni perso : 'PERSONNE'"));
        const std::string place = std::string(c.before) + "scenar\\chapi001.con, ligne " +
                                  lineOf(calling, c.command) + " : " + c.command;
        // A report about chapter 1 alone starts with "dans"; one from chapter 3 already began with
        // it before "depuis".
        EXPECT_TRUE(debug.Contains(std::string(*c.before ? "" : "dans ") + place)) << place;
        // One count for a failure in chapter 1, two when chapter 1's command loaded chapter 3 and
        // counted its own line before its text was replaced.
        EXPECT_EQ(Interp_GetChapterLineCounts(), counted + c.counts);
    }
}

// In world 0 each of the three world commands ends the game with its own log line.
TEST_F(InterpTest, WorldCheckEndsTheGame) {
    Load(1, MovieChapter());
    Interp_CurrentWorld = 0;
    for (const char* command : {"(chapter=1)", "(ChangeWam=demo.wam)", "(LoadVueMonde=1)"}) {
        KelError_Reset();
        EXPECT_THROW(RunOneCommand(command, 0), KitQuit) << command;
    }
    EXPECT_TRUE(debug.Contains("Vous vous foutez de moi ? - chapter"));
    EXPECT_TRUE(debug.Contains("Vous vous foutez de moi ? - Changewam"));
    EXPECT_TRUE(debug.Contains("Vous vous foutez de moi ? - LoadVueMonde"));
}

// Entering view 2 records the previous view as ARRIVEEVUE and clears the click zone, the clicks
// and the object in hand.
TEST_F(InterpTest, ViewChangeAndReturnToTheWorld) {
    Load(3, MovieChapter());
    const std::int32_t arrival = Interp_GetRecordedVueId();
    RunOneCommand("(SacADos=LAMPE)", 0);
    RunOneCommand("(ObjetEnMain=LAMPE)", 0);
    ASSERT_NE(V("OBJETENMAIN"), 0);
    KelMouse_LeftClick = KelMouse_RightClick = 1;
    V("CLICZONE") = 4;
    RunOneCommand("(Vue=2)", 0);
    ASSERT_NE(current_vue, nullptr);
    EXPECT_EQ(current_vue->id, 2);
    EXPECT_EQ(V("ARRIVEEVUE"), arrival);
    EXPECT_EQ(V("VUE"), 2);
    EXPECT_EQ(V("CLICZONE"), 0);
    EXPECT_EQ(Interp_GetRecordedVueId(), 2);
    EXPECT_EQ(KelMouse_LeftClick + KelMouse_RightClick, 0);
    EXPECT_EQ(V("OBJETENMAIN"), 0) << "the hand is emptied";
    EXPECT_TRUE(debug.Contains("------- Warp vue02.jp6 -------")) << "the warp view entered it";

    RunOneCommand("(ChangeWam=LDMorts.wam)", 0);
    EXPECT_EQ(std::string(KelWam_GetWamName().c_str()), "LDMorts.wam");
    Interp_WorldReturn* record = Interp_GetWorldReturn(1);
    // LDMorts.wam is entry 7 of the world list, and that index is kept in world 1's return record.
    EXPECT_EQ(record->wam_index, 7) << "its place in the world list";
    record->chapter = 3;
    record->vue = 2;

    // Back to the world's file and view, and its chapter.
    RunOneCommand("(ChangeWam=demo.wam)", 0);
    record->wam_index = 7;
    V("D") = 1;
    RunOneCommand("(LoadVueMonde=1)", 0);
    EXPECT_EQ(std::string(KelWam_GetWamName().c_str()), "ldmorts.wam");
    ASSERT_NE(current_vue, nullptr);
    EXPECT_EQ(current_vue->id, 2);
    EXPECT_EQ(V("VUE"), 2);
    EXPECT_EQ(Interp_Chapter, 3);

    // A world file that is not in the world list leaves no index to return to.
    record->wam_index = -1;
    debug.Clear();
    RunOneCommand("(LoadVueMonde=1)", 0);
    EXPECT_EQ(std::string(KelWam_GetWamName().c_str()), "ldmorts.wam");
    EXPECT_TRUE(debug.Contains("LOADVUEMONDE : monde 1 sans fichier (-1)"));
    EXPECT_EQ(Interp_GetWorldReturn(6), nullptr);
    EXPECT_EQ(Interp_GetWorldReturn(0), nullptr);
}

// A 400-character world file name ends the game, and the name kept is cut to 259 characters.
TEST_F(InterpTest, ChangeWamNameIsBounded) {
    const std::string name(400, 'w');
    EXPECT_THROW(Set("(ChangeWam=" + name + ")"), KitQuit);
    EXPECT_EQ(std::string(KelWam_GetWamName().c_str()), std::string(259, 'w'));
}

// Opening world 4's banks rebuilds the inventory from the objects marked with world 4, with their
// parameters, and leaves out RIEN, marked for world 1.
TEST_F(InterpTest, WorldBanksRebuildTheInventoryOfThatWorld) {
    const std::int32_t key = Id(DefName_SectionObjets, "CLE");
    const std::int32_t lamp = Id(DefName_SectionObjets, "LAMPE");
    KelInventaire_Clear();
    KelInventaire_ObjetWorld[key] = 4;
    KelInventaire_ObjetParam[key] = 11;
    KelInventaire_ObjetWorld[lamp] = 4;
    KelInventaire_ObjetParam[lamp] = 12;
    const std::int32_t rien = Id(DefName_SectionObjets, "RIEN");
    KelInventaire_ObjetWorld[rien] = 1;
    debug.Clear();
    Interp_OpenWorldSprBanks(4);
    EXPECT_EQ(Interp_CurrentWorld, 4);
    EXPECT_TRUE(KelInventaire_HasObjet(key));
    EXPECT_EQ(KelInventaire_GetObjetParam(key), 11);
    EXPECT_TRUE(KelInventaire_HasObjet(lamp));
    EXPECT_EQ(KelInventaire_GetObjetParam(lamp), 12);
    EXPECT_FALSE(KelInventaire_HasObjet(rien)) << "an object of another world";
    const std::string worldBank = KelFile_GetSprPath("PaleoObjetsEnMain.spr").c_str();
    EXPECT_EQ(std::string(KelInventaire_GetObjetEnMainBank().c_str()), worldBank);

    // Outside 1..5: no bank, and objects given back (world 0) do not come back.
    Interp_OpenWorldSprBanks(0);
    EXPECT_EQ(Interp_CurrentWorld, 0);
    EXPECT_EQ(KelInventaire_GetCount(), 0);
    EXPECT_EQ(std::string(KelInventaire_GetObjetEnMainBank().c_str()), worldBank) << "no bank opened";
}

// SetAngleXNow(190.5°) gives a heading of 90 − 190.5 = −100.5°, and SetAngleYNow(1.5°) a pitch of
// −1.5°. Cut towards zero they are −100 and −1, which wrap to 260 and 359.
TEST_F(InterpTest, FrameArrivalAnglesAbortQuitAndGameOver) {
    Load(1,
         ChapterWriter().Init().FinInit().Label(1).Con("(CLICZONE=0)").Set("(E=3)").Set("(FLAG=5)").Text());
    // A heading and a pitch just past whole degrees below zero: the frame reports them as whole
    // degrees in 0..359, cut towards zero.
    constexpr float Degree = 3.1415927f / 180.0f;
    KelWarp_SetAngleXNow(190.5f * Degree); // the view's heading runs the other way, from 90 degrees
    KelWarp_SetAngleYNow(1.5f * Degree);
    float heading = 0.0f, pitch = 0.0f;
    KelWarp_GetAngles(heading, pitch);
    ASSERT_LT(heading, -100.0f * Degree);
    ASSERT_GT(heading, -101.0f * Degree);
    ASSERT_LT(pitch, -1.0f * Degree);
    ASSERT_GT(pitch, -2.0f * Degree);
    V("ARRIVEEVUE") = 1;
    V("CLICZONE") = 1;
    // Arrival in the view and the click zone are reset before the control pass, so the block
    // holding on CLICZONE=0 runs and sets E.
    Interp_GereFrame();
    EXPECT_EQ(V("E"), 3) << "the arrival ran one control pass after the events reset";
    EXPECT_EQ(V("ARRIVEEVUE"), 0);
    EXPECT_EQ(V("FLAG"), 0);
    EXPECT_EQ(V("CLICZONE"), 0);
    EXPECT_EQ(V("VUE"), 1);
    EXPECT_EQ(V("ANGLEWARPX"), 260);
    EXPECT_EQ(V("ANGLEWARPY"), 359);

    // The next frame clears the departure abort, the departure view, the left click and the
    // pending change, and sets the spw click to -1.
    V("ABORTDEPART") = 1;
    V("DEPARTVUE") = 7;
    KelMouse_LeftClick = 1;
    KelWarp_SpwClic = 3;
    KelNav_ChangeNow = 1;
    Interp_GereFrame();
    EXPECT_EQ(V("ABORTDEPART") + V("DEPARTVUE") + KelMouse_LeftClick + KelNav_ChangeNow, 0);
    EXPECT_EQ(KelWarp_SpwClic, -1);

    V("EXIT") = 1;
    V("GAMEOVER") = 1;
    Interp_GereFrame();
    EXPECT_EQ(KelMain_FlagQuit, 1);
    EXPECT_TRUE(debug.Contains("Interp_GereFrame: EXIT : KelMain_FlagQuit=true"));
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_MENU) << "Escape opened the menu";
    KelMain_FlagQuit = 0;
}

// Timer block 1, armed by TESTTIME1, runs once TIME1 passes 2 and disarms itself; timer block 2
// runs on each frame while TIME2 is 1. 130 frames at 25 a second make 5.2 seconds, so TIME1 ends
// at 5.
TEST_F(InterpTest, TimerBlocksRunOnTheGameTickWhileArmedAndTheirConditionsHold) {
    Load(1, ChapterWriter()
                .Init()
                .FinInit()
                .Timer(1, "(TIME1>2)")
                .Set("(TESTTIME1=0)")
                .Set("(E++)")
                .Label(1)
                .Timer(2, "(TIME2=1)")
                .Set("(D++)")
                .Label(2)
                .Text());
    V("TIME1") = V("TIME2") = 0;
    // The accumulator is zeroed so the second counts start from here.
    KelTimer_Accumulator = 0.0f; // the seconds count from here
    V("TESTTIME1") = 1;
    V("TESTTIME2") = 1;
    // 5.2 seconds of play at 25 frames a second (the kit's step), the game tick running 15 times
    // a second; the game's own frame runs the interpreter's, and sees the counts as they stand
    // before the pass.
    std::int32_t framesAtTime2 = 0;
    for (int frame = 1; frame <= 130; ++frame) {
        // Read before the pass because the frame sees the counts as they stood before it.
        const bool time1Holds = V("TIME1") > 2;
        if (V("TIME2") == 1) ++framesAtTime2;
        kit->Passes(1);
        if (!time1Holds) {
            EXPECT_EQ(V("E"), 0) << "frame " << frame;
        } else if (V("TIME1") == 3) {
            EXPECT_EQ(V("E"), 1) << "the block runs on the first frame its condition holds";
        }
    }
    EXPECT_EQ(V("TIME1"), 5);
    EXPECT_EQ(V("E"), 1) << "the block disarms itself";
    EXPECT_EQ(V("TESTTIME1"), 0);
    EXPECT_GT(framesAtTime2, 20);
    EXPECT_EQ(V("D"), framesAtTime2) << "an armed block runs on every frame while it holds";
}

// The event completes on the frame the watched animation reaches frame 70: done is set to 1, the
// test variable cleared, a control pass runs, and the entry is set back to frame 0 with its end
// frame 80. At 69 nothing happens.
TEST_F(InterpTest, SpecialEventCompletesAtItsFrame) {
    Load(1, ChapterWriter().Init().FinInit().Label(1).Con("(SpecialEventDone=1)").Set("(E=9)").Text());
    // Views with the numbers the events are tied to, as the world would give them.
    wam_vue* const worldVue = current_vue;
    wam_vue vue12{}, vue1{}, vue123{};
    vue12.id = 12;
    vue1.id = 1;
    vue123.id = 123;
    current_vue = &vue12;
    // The view and spw table are replaced for the test and restored at its end, so the game sees
    // its own again.
    KelSpw_Table savedSpw = KelSpw_Tab;
    KelSpw_Tab = KelSpw_Table{};
    KelSpw_Tab.count = 2;
    KelSpw_Tab.entries[1].owner_id = Id(DefName_SectionPersonnages, "DEMON_DOGUE");
    KelSpw_Tab.entries[1].current_frame = 69;
    KelSpw_Tab.entries[1].animation.frame_fin = 80;
    V("TestSpecialEvent") = 2;
    Interp_GereFrame();
    EXPECT_EQ(V("SpecialEventDone"), 0);
    EXPECT_EQ(V("TestSpecialEvent"), 2);
    KelSpw_Tab.entries[1].current_frame = 70;
    Interp_GereFrame();
    EXPECT_EQ(V("SpecialEventDone"), 1);
    EXPECT_EQ(V("TestSpecialEvent"), 0);
    EXPECT_EQ(V("E"), 9) << "a control pass ran";
    EXPECT_EQ(KelSpw_Tab.entries[1].current_frame, 0);
    EXPECT_EQ(KelSpw_Tab.entries[1].end_frame, 80);

    // Elsewhere the event completes at once; CHAC's events report their own number.
    current_vue = &vue1;
    V("SpecialEventDone") = 0;
    Interp_SpecialEvent(1);
    EXPECT_EQ(V("SpecialEventDone"), 1);
    current_vue = &vue123;
    KelSpw_Tab.entries[0].owner_id = Id(DefName_SectionPersonnages, "CHAC");
    KelSpw_Tab.entries[0].animation.num_anim = 2;
    KelSpw_Tab.entries[0].current_frame = 59;
    Interp_SpecialEvent(8);
    EXPECT_EQ(V("SpecialEventDone"), 1);
    KelSpw_Tab.entries[0].current_frame = 60;
    Interp_SpecialEvent(8);
    EXPECT_EQ(V("SpecialEventDone"), 8);
    // Event 9 leaves the test variable at 9 here.
    V("TestSpecialEvent") = 9;
    Interp_SpecialEvent(9);
    EXPECT_EQ(V("TestSpecialEvent"), 9);
    current_vue = worldVue;
    KelSpw_Tab = savedSpw;
}

// Both blocks hold: block 1 because DEPARTVUE holds PORTE_NORD's id, block 2 because A is 0. Only
// block 1 runs, and the pass logs its header.
TEST_F(InterpTest, ControlPassOutLogsAndRunsTheFirstBlockThatHolds) {
    Load(1, ChapterWriter()
                .Init()
                .FinInit()
                .Label(1)
                .Con("(DEPARTVUE=PORTE_NORD)")
                .Set("(ABORTDEPART=1)")
                .Label(2)
                .Con("(A=0)")
                .Set("(E=1)")
                .Text());
    V("DEPARTVUE") = Id(DefName_SectionZonesClic, "PORTE_NORD");
    CtrlScenarOUT();
    EXPECT_TRUE(debug.Contains("# CtrlScenarOUT #"));
    EXPECT_EQ(V("ABORTDEPART"), 1);
    EXPECT_EQ(V("E"), 0) << "one pass runs one block";
}

} // namespace
