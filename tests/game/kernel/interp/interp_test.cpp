// The scenario commands and the interpreter frame over written name tables and chapters.
#include "recording_fakes.h"

#include "framework/task.h"

#include "game/kernel/chapter.h"
#include "game/kernel/defname.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/inventaire.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/main.h"
#include "game/kernel/timer.h"
#include "game/kernel/variables.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/support/manual_clock.h"
#include "tools/writers/scenario_writer.h"
#include "game/ui/ui.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <cstring>
#include <string>
#include <vector>

using interp_fakes::Answer;
using interp_fakes::Calls;
using interp_fakes::CallsOf;
using Strings = std::vector<std::string>;
using tools::ChapterFileName;
using tools::ChapterWriter;
using tools::DefNamesWriter;

namespace {

std::string DefNames() {
    DefNamesWriter names;
    names.Section(0).Name("NOBODY").Name("HERO").Name("DEMON_RAT").Name("DEMON_DOGUE").Name("CHAC");
    names.Section(1).Name("NOOBJ").Name("CMP_COUTEAU", {"2"}).Name("CMP_CLEF", {"7"});
    names.Section(2).Name("S0", {"1"});
    names.Section(3);
    for (const char* name : tools::InterpreterVariableNames())
        names.Name(name);
    for (const char* name : {"A", "B", "C", "D", "E", "DNUM"})
        names.Name(name);
    names.Section(4).Name("Z0").Name("PORTE");
    return names.End().Text();
}

// A block whose actions start a movie between two assignments.
std::string MovieChapter() {
    return ChapterWriter()
        .Init()
        .FinInit()
        .Label(1)
        .Con("(A=0)")
        .Set("(B=1)")
        .Set("(Cinema=5)")
        .Set("(C=1)")
        .Label(2)
        .Con("(A=9)")
        .Set("(E=1)")
        .Text();
}

class InterpTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
        interp_fakes::Reset();
        Interp_ResetCommands();
        Interp_ResetFrame();
        Interp_ClearVariables();
        Interp_ResetChapterWalks();
        Interp_CurrentWorld = 1;
        tree->Write("scenar/defnames.con", DefNames());
        Interp_Init();
    }

    void TearDown() override {
        Interp_Close();
        Interp_ResetFrame();
        KernelTest::TearDown();
    }

    void WriteChapter(int p_Chapter, const std::string& p_Text) {
        tree->Write("scenar/" + ChapterFileName(p_Chapter), p_Text);
    }

    void Load(int p_Chapter, const std::string& p_Text) {
        WriteChapter(p_Chapter, p_Text);
        ASSERT_TRUE(LoadCurrentChap(p_Chapter));
        Interp_Chapter = p_Chapter;
    }

    static std::int32_t& V(const char* p_Name) { return Interp_Var(p_Name); }

    // Runs one chapter-style line through SetVariables, as a walk does.
    static const char* Set(const std::string& p_Line) {
        static std::string text;
        text = "/set" + p_Line + "\r\n";
        return SetVariables(text.c_str());
    }
};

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

    RunOneCommand("(FLAG2048=1)", 0);
    EXPECT_TRUE(debug.Contains("FLAG2048 hors de 0..2047"));

    RunOneCommand("(LIMITEANGLEWARPX=999)", 0);
    RunOneCommand("(LimiteAngleWarpY=70)", 0);
    EXPECT_EQ(V("LIMITEANGLEWARPX"), -1);
    EXPECT_EQ(V("LIMITEANGLEWARPY"), 70);

    RunOneCommand("(DEPOSEOBJ=5)", 0);
    EXPECT_TRUE(debug.Contains("SetVariables() : DEPOSEOBJ a faire"));
    EXPECT_EQ(V("DEPOSEOBJ"), 5);

    V("CINEMA") = 4;
    RunOneCommand("(CINEMA=?)", 0);
    EXPECT_EQ(V("CINEMA"), 0);
    EXPECT_TRUE(CallsOf("KelHnm_Start").empty());
    EXPECT_TRUE(debug.Contains("interp: SET(A=5)"));

    // A name of 32 characters or more is refused by the name tables, even one longer than any
    // buffer of the command.
    for (std::size_t length : {32u, 200u}) {
        KelError_Reset();
        const std::string command = "(" + std::string(length, 'N') + "=1)";
        EXPECT_THROW(RunOneCommand(command.c_str(), 0), GameQuit) << length;
    }
    EXPECT_EQ(SetVariables("/set A=1\r\n"), nullptr);
    EXPECT_TRUE(debug.Contains("SetVariables(): pas de commande"));
}

TEST_F(InterpTest, KeywordsMakeTheirCalls) {
    Answer.gameNumber = 3;
    const std::string sfx = KelFile_GetSfxPath("sound110.apc").c_str();
    const std::string music = KelFile_GetMusicPath("Muzik03.apc").c_str();
    const std::string save = KelFile_GetSavePath("quick3_2.sav").c_str();
    const std::string load = KelFile_GetSavePath("quick3_1.sav").c_str();
    struct Case {
        const char* command;
        Strings calls;
    };
    const Case cases[] = {
        {"(PlaySound=110)", {"KelSound_LoadSfx(" + sfx + ",0,1)", "KelSound_PlaySfx(" + sfx + ")"}},
        {"(SacADos=CMP_COUTEAU)", {"KelInventaire_AddObjet(1,2)"}},
        {"(SACADOS=not_CMP_CLEF)", {"KelInventaire_RemoveObjet(2)"}},
        {"(PersoJoueur=VOL)", {"KelDial_AddPlayerPerso(VOL)"}},
        {"(PersoJoueur=Not_VOL)", {"KelDial_RemovePlayerPerso(VOL)"}},
        {"(EnableSuj=HERO,S0)", {"KelSujet_EnableSuj(HERO,S0))"}},
        {"(DisableSuj=HERO,S0)", {"KelSujet_DisableSuj(HERO,S0))"}},
        {"(KillSuj=HERO,S0)", {"KelSujet_KillSuj(HERO,S0))"}},
        {"(ClearSuj=HERO)", {"KelSujet_ClearSujets(1)"}},
        {"(PlayVoice=3,4, 5 ,6,7)", {"KelDial_PlayVoice(3,4,5,6,7)"}},
        {"(PlayVoice=3,4)", {"KelDial_PlayVoice(3,4,0,0,0)"}},
        {"(StopMusik=1)", {"KelSound_StopMusic(1)"}},
        {"(StartMusik=3)", {"KelSound_StopMusic(1)", "KelSound_LoadMusic(" + music + ",1)"}},
        {"(Display=1)",
         {"KelDisplay_LockSurface()", "KelWarp_Draw()", "KelWarp_UpdateCursor()",
          "KelDisplay_UnlockSurface()", "KelDisplay_WindowFlip(0)"}},
        {"(ObjetEnMain=0)", {"KelInterfaceJeu_ClearObjetEnMain()"}},
        {"(ObjetEnMain=CMP_CLEF)", {"KelInterfaceJeu_SetObjetEnMain(2)"}},
        {"(Save=2)", {"KelSave_SaveGame(" + save + ")"}},
        {"(Load=1)", {"KelSave_LoadGame(" + load + ")"}},
        {"(ChangeCD=7)", {"Menu_TestChangeCD(7)"}},
        {"(AngleMons=180)", {"KelDial_SetAngleMons(180)"}},
        {"(AngleDame=90)", {"KelDial_SetAngleDame(90)"}},
        {"(AngleWarpX=90)", {"KelWarp_SetTargetAngles(1.5708,0)"}},
        {"(AngleWarpY=45)", {"KelWarp_SetTargetAngles(1.5708,0.785398)"}},
        {"(InitRecalage=1)", {"KelWarp_InitRecalage(1.5708,0.785398)"}},
        {"(AngleWarpXNow=180)", {"KelWarp_SetAngleXNow(3.14159)"}},
        {"(ShowObjet=CMP_COUTEAU,1)", {"Interp_RunAnimCommand(3,CMP_COUTEAU,1))"}},
        {"(WaitForFlag=12)", {"Interp_RunAnimCommand(14,12))"}},
        {"(Disable=1)", {}},
        {"(Sujet=3)", {}},
        {"(Exit=1)", {"KelMain_SetLoop(6)", "Menu_OpenCredits()"}},
        {"(Monde=5)",
         {"KelSound_StopMusic(0)", "KelDial_ClearSubtitle()", "KelInventaire_Clear()",
          "KelSujet_OpenSprBank(" + std::string(KelFile_GetSprPath("InterSujets.spr").c_str()) + ")",
          "KelInventaire_OpenObjetBank(" + std::string(KelFile_GetSprPath("InterObjets.spr").c_str()) + ")",
          "KelInventaire_OpenObjetEnMainBank(" +
              std::string(KelFile_GetSprPath("LDMObjetsEnMain.spr").c_str()) + ")",
          "KelDial_MainClose()", "KelDial_MainInit()", "KelMouse_RestartTurnClock()"}},
    };
    for (const Case& c : cases) {
        Calls.clear();
        RunOneCommand(c.command, 0);
        EXPECT_EQ(Calls, c.calls) << c.command;
    }
    EXPECT_EQ(V("EXIT"), 1);
    EXPECT_EQ(V("MONDE"), 5);
    EXPECT_EQ(Interp_CurrentWorld, 5);
    EXPECT_EQ(V("DISABLE"), 0);

    Calls.clear();
    RunOneCommand("(ClearSuj=STRANGER)", 0);
    EXPECT_EQ(Calls, Strings{"KelSujet_ClearSujets(0)"});
    EXPECT_TRUE(debug.Contains("SetVariables(): Problème avec un 'clearsuj'STRANGER) :"));

    RunOneCommand("(NextVue=12)", 0);
    EXPECT_EQ(KelNav_NextVue, interp_fakes::Vue(12));
    EXPECT_EQ(V("NEXTVUE"), 12);

    RunOneCommand("(StopSound=1)", 0);
    EXPECT_TRUE(debug.Contains("SetVariables() : STOPSOUND a faire"));
}

TEST_F(InterpTest, ExitAndLoadEndTheWalk) {
    EXPECT_EQ(Set("(Exit=2)"), Interp_EmptyResult());
    EXPECT_EQ(Set("(Load=2)"), Interp_EmptyResult());
    const char* line = "/set(A=1)\r\n/set(B=2)\r\n";
    EXPECT_EQ(SetVariables(line), line + 10);
}

TEST_F(InterpTest, MusicAlreadyPlayingIsLeftAndKeepsTheClick) {
    Answer.isMusic = true;
    KelMouse_LeftClick = 1;
    RunOneCommand("(StartMusik=3 fondu)", 0);
    EXPECT_TRUE(CallsOf("KelSound_").empty());
    EXPECT_EQ(KelMouse_LeftClick, 1);
}

TEST_F(InterpTest, CinemaReadsItsTokensAndSuspendsAWalk) {
    KelMouse_LeftClick = KelMouse_RightClick = KelMouse_DoubleClick = 1;
    const char* line = "/set(Cinema=7 FPS25 dial3)\r\n/set(A=1)\r\n";
    EXPECT_EQ(SetVariables(line), std::strchr(line, '\r') + 1);
    EXPECT_EQ(Calls, Strings{"KelHnm_Start(cine007.hnm,cine007.txt,25,0)"});
    EXPECT_EQ(KelMouse_LeftClick + KelMouse_RightClick + KelMouse_DoubleClick, 0);
    EXPECT_TRUE(Interp_InterruptBusy);
    EXPECT_EQ(Interp_ResumePos, Interp_EmptyResult()) << "a line outside the chapter is no place to resume";

    Interp_ResetFrame();
    Answer.hnmStarts = false;
    Set("(Cinema=8)");
    EXPECT_FALSE(Interp_InterruptBusy) << "a movie that did not start suspends nothing";
    EXPECT_EQ(CallsOf("KelHnm_Start").back(), "KelHnm_Start(cine008.hnm,cine008.txt,15,0)");
}

TEST_F(InterpTest, DialogueNumberVariableAndVoiceOver) {
    V("DNUM") = 12;
    struct Case {
        const char* command;
        const char* call;
    };
    const Case cases[] = {
        {"(Dial=12)", "KelDial_Start(12,0)"},
        {"(Dial=5 voixoff)", "KelDial_Start(5,1)"},
        {"(DIAL=DNUM)", "KelDial_Start(12,0)"},
        {"(Dial=3,x)", "KelDial_Start(3,1)"},
    };
    for (const Case& c : cases) {
        Calls.clear();
        RunOneCommand(c.command, 0);
        EXPECT_EQ(Calls, Strings{c.call}) << c.command;
        EXPECT_FALSE(Interp_InterruptBusy) << "a command run at once does not make the interpreter busy";
    }
}

TEST_F(InterpTest, OverlongCommandIsCutAndTerminated) {
    std::string command = "(A=7)" + std::string(295, ' ');
    ASSERT_EQ(command.size(), 300u);
    RunOneCommand(command.c_str(), 0);
    EXPECT_EQ(V("A"), 7);
    EXPECT_TRUE(debug.Contains(" : commande overflow"));

    // Cut inside the command: the 253 kept characters still make a line that runs.
    std::string longName = "(B=" + std::string(297, '9');
    RunOneCommand(longName.c_str(), 0);
    EXPECT_EQ(V("B"), 2147483647);

    Interp_SetInterrupt(false);
    RunOneCommand(command.c_str(), 0);
    ASSERT_TRUE(Interp_QueueExists());
    V("A") = 0;
    Interp_CloseInterrupt(true);
    EXPECT_EQ(V("A"), 7);
    EXPECT_FALSE(Interp_QueueExists());
}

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

TEST_F(InterpTest, MovieMidBlockSuspendsAndTheRestResumes) {
    Load(1, MovieChapter());
    CtrlScenarIN();
    EXPECT_EQ(V("B"), 1);
    EXPECT_EQ(CallsOf("KelHnm_Start").size(), 1u);
    EXPECT_TRUE(Interp_InterruptBusy);
    EXPECT_EQ(V("C"), 0);

    // During the movie the control pass does nothing.
    V("B") = 0;
    debug.Clear();
    CtrlScenarIN();
    EXPECT_EQ(V("B"), 0);
    EXPECT_FALSE(debug.Contains("# CtrlScenarIN #"));

    Interp_CloseInterrupt(true);
    EXPECT_TRUE(debug.Contains("On va pouvoir executer le reste de la commande"));
    EXPECT_EQ(V("C"), 1);
    EXPECT_EQ(V("B"), 0) << "only the rest of the block runs";
    EXPECT_FALSE(Interp_InterruptBusy);

    // Resumed once: a later interrupt with nothing suspended runs nothing again.
    V("C") = 0;
    Interp_SetInterrupt(true);
    Interp_CloseInterrupt(true);
    EXPECT_EQ(V("C"), 0);
}

TEST_F(InterpTest, DialogueMidBlockResumesWhenTheDialogueCloses) {
    Load(1,
         ChapterWriter().Init().FinInit().Label(1).Con("(A=0)").Set("(Dial=4)").Set("(C=1)").Label(2).Text());
    CtrlScenarIN();
    EXPECT_EQ(CallsOf("KelDial_Start"), Strings{"KelDial_Start(4,0)"});
    EXPECT_TRUE(Interp_InterruptBusy);
    EXPECT_EQ(V("C"), 0);
    // The dialogue's close releases nothing but resumes, the hold being clear.
    Interp_CloseInterrupt(false);
    EXPECT_EQ(V("C"), 1);
    EXPECT_FALSE(Interp_InterruptBusy);
}

TEST_F(InterpTest, QueuedCommandReplacesTheRestOfTheBlock) {
    Load(1, MovieChapter());
    CtrlScenarIN();
    ASSERT_TRUE(Interp_InterruptBusy);
    RunOneCommand("(D=4)", 0);
    RunOneCommand("(E=5)", 0);
    EXPECT_EQ(V("D"), 0);
    Interp_CloseInterrupt(true);
    EXPECT_EQ(V("D"), 4);
    EXPECT_EQ(V("E"), 5);
    EXPECT_EQ(V("C"), 0);
    EXPECT_FALSE(Interp_QueueExists());
}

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

TEST_F(InterpTest, ForcedCommandDuringAnInterruptKeepsTheResumePosition) {
    Load(1, MovieChapter());
    CtrlScenarIN();
    const char* resume = Interp_ResumePos;
    RunOneCommand("(Dial=3)", 1);
    EXPECT_EQ(CallsOf("KelDial_Start"), Strings{"KelDial_Start(3,0)"});
    EXPECT_EQ(Interp_ResumePos, resume);
    Interp_CloseInterrupt(true);
    EXPECT_EQ(V("C"), 1);
}

TEST_F(InterpTest, QueuedCommandThatSuspendsKeepsTheQueueUntilItsRestRuns) {
    Interp_SetInterrupt(false);
    RunOneCommand("(Dial=3)", 0);
    RunOneCommand("(D=4)", 0);
    Interp_CloseInterrupt(true);
    EXPECT_EQ(CallsOf("KelDial_Start"), Strings{"KelDial_Start(3,0)"});
    EXPECT_TRUE(Interp_InterruptBusy);
    EXPECT_TRUE(Interp_QueueExists());
    EXPECT_EQ(V("D"), 0);
    RunOneCommand("(E=6)", 0);
    Interp_CloseInterrupt(false);
    EXPECT_EQ(V("D"), 4);
    EXPECT_EQ(V("E"), 6);
    EXPECT_FALSE(Interp_QueueExists());
}

TEST_F(InterpTest, NewGameChapterQueuedUnlessTheNewGameFlagIsSet) {
    WriteChapter(666, ChapterWriter().Init().Set("(A=66)").FinInit().Label(1).Text());
    Interp_SetInterrupt(false);
    RunOneCommand("(chapter=666)", 0);
    EXPECT_NE(Interp_Chapter, 666);
    EXPECT_TRUE(Interp_QueueExists());
    Interp_FreeQueue();

    KelMain_TestMode = 1;
    RunOneCommand("(chapter=666)", 0);
    EXPECT_EQ(Interp_Chapter, 666);
    EXPECT_EQ(V("CHAPTER"), 666);
    EXPECT_EQ(V("A"), 66) << "the new chapter's INIT zone ran";
    EXPECT_EQ(Interp_GetWorldReturn(1)->chapter, 666);
}

TEST_F(InterpTest, ChapterChangeInABlockStopsTheWalk) {
    WriteChapter(2, ChapterWriter().Init().FinInit().Label(1).Con("(A=0)").Set("(E=2)").Text());
    Load(1, ChapterWriter().Init().FinInit().Label(1).Con("(A=0)").Set("(chapter=2)").Set("(D=1)").Text());
    CtrlScenarIN();
    EXPECT_EQ(Interp_Chapter, 2);
    EXPECT_EQ(Interp_PreviousChapter, 1);
    EXPECT_EQ(V("D"), 0);
    EXPECT_EQ(V("E"), 0) << "the walk stops before the new text's first block";

    EXPECT_THROW(RunOneCommand("(chapter=3)", 0), GameQuit);
    EXPECT_TRUE(debug.Contains("SetVariables(): chapitre introuvable"));
}

TEST_F(InterpTest, WorldCheckEndsTheGame) {
    Load(1, MovieChapter());
    Interp_CurrentWorld = 0;
    for (const char* command : {"(chapter=1)", "(ChangeWam=hoggar.wam)", "(LoadVueMonde=1)"}) {
        KelError_Reset();
        EXPECT_THROW(RunOneCommand(command, 0), GameQuit) << command;
    }
    EXPECT_TRUE(debug.Contains("Vous vous foutez de moi ? - chapter"));
    EXPECT_TRUE(debug.Contains("Vous vous foutez de moi ? - Changewam"));
    EXPECT_TRUE(debug.Contains("Vous vous foutez de moi ? - LoadVueMonde"));
}

TEST_F(InterpTest, ViewChangeAndReturnToTheWorld) {
    Load(3, MovieChapter());
    current_vue = interp_fakes::Vue(1);
    Interp_ResetEvents();
    KelMouse_LeftClick = KelMouse_RightClick = 1;
    V("CLICZONE") = 4;
    Calls.clear();
    RunOneCommand("(Vue=12)", 0);
    EXPECT_EQ(Calls, (Strings{"KelWam_SetCurrentVue(12)", "KelWarp_EnterVue(12)",
                              "KelInterfaceJeu_ClearObjetEnMain()"}));
    EXPECT_EQ(V("ARRIVEEVUE"), 1);
    EXPECT_EQ(V("VUE"), 12);
    EXPECT_EQ(V("CLICZONE"), 0);
    EXPECT_EQ(Interp_GetRecordedVueId(), 12);
    EXPECT_EQ(KelMouse_LeftClick + KelMouse_RightClick, 0);

    Answer.worldIndex = 4;
    Calls.clear();
    RunOneCommand("(ChangeWam=Hoggar.wam)", 0);
    EXPECT_EQ(Calls, (Strings{"KelWam_Load(Hoggar.wam)", "Interp_SetInterdimFlag(Hoggar.wam)",
                              "KelWorlds_FixUp(Hoggar.wam)", "Interp_GetWorldIndex(Hoggar.wam)"}));
    Interp_WorldReturn* record = Interp_GetWorldReturn(1);
    EXPECT_EQ(record->wam_index, 4);
    record->chapter = 3;
    record->vue = 200;

    V("D") = 1;
    Calls.clear();
    RunOneCommand("(LoadVueMonde=1)", 0);
    EXPECT_EQ(Calls, (Strings{"KelWam_Load(hoggar.wam)", "Interp_SetInterdimFlag(hoggar.wam)",
                              "KelWorlds_FixUp(hoggar.wam)", "KelWam_SetCurrentVue(200)",
                              "KelWarp_EnterVue(200)", "KelInterfaceJeu_ClearObjetEnMain()"}));
    EXPECT_EQ(V("VUE"), 200);
    EXPECT_EQ(Interp_Chapter, 3);

    // A world file that is not in the world list leaves no index to return to.
    record->wam_index = -1;
    Calls.clear();
    RunOneCommand("(LoadVueMonde=1)", 0);
    EXPECT_TRUE(CallsOf("KelWam_Load").empty());
    EXPECT_TRUE(debug.Contains("LOADVUEMONDE : monde 1 sans fichier (-1)"));
    EXPECT_EQ(Interp_GetWorldReturn(6), nullptr);
    EXPECT_EQ(Interp_GetWorldReturn(0), nullptr);
}

TEST_F(InterpTest, ChangeWamNameIsBounded) {
    Answer.worldIndex = 2;
    const std::string name(400, 'w');
    Set("(ChangeWam=" + name + ")");
    const Strings loads = CallsOf("KelWam_Load");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], "KelWam_Load(" + std::string(259, 'w') + ")");
}

TEST_F(InterpTest, WorldBanksRebuildTheInventoryOfThatWorld) {
    KelInventaire_ObjetWorld[3] = 2;
    KelInventaire_ObjetParam[3] = 11;
    KelInventaire_ObjetWorld[399] = 2;
    KelInventaire_ObjetParam[399] = 12;
    KelInventaire_ObjetWorld[5] = 1;
    Interp_OpenWorldSprBanks(2);
    EXPECT_EQ(Interp_CurrentWorld, 2);
    EXPECT_EQ(CallsOf("KelInventaire_AddObjet"),
              (Strings{"KelInventaire_AddObjet(3,11)", "KelInventaire_AddObjet(399,12)"}));
    EXPECT_EQ(
        CallsOf("KelSujet_OpenSprBank"),
        Strings{"KelSujet_OpenSprBank(" + std::string(KelFile_GetSprPath("LDMSujets.spr").c_str()) + ")"});

    // Outside 1..5: no bank, and objects given back (world 0) do not come back.
    Calls.clear();
    Interp_OpenWorldSprBanks(0);
    EXPECT_EQ(Calls, Strings{"KelInventaire_Clear()"});
}

TEST_F(InterpTest, FrameArrivalAnglesAbortQuitAndGameOver) {
    Load(1,
         ChapterWriter().Init().FinInit().Label(1).Con("(CLICZONE=0)").Set("(E=3)").Set("(FLAG=5)").Text());
    current_vue = interp_fakes::Vue(25);
    V("ARRIVEEVUE") = 25;
    V("CLICZONE") = 1;
    Answer.heading = -90.0f * 3.1415927f / 180.0f;
    Answer.pitch = 359.9f * 3.1415927f / 180.0f;
    Interp_GereFrame();
    EXPECT_EQ(V("E"), 3) << "the arrival ran one control pass after the events reset";
    EXPECT_EQ(V("ARRIVEEVUE"), 0);
    EXPECT_EQ(V("FLAG"), 0);
    EXPECT_EQ(V("CLICZONE"), 0);
    EXPECT_EQ(V("VUE"), 25);
    EXPECT_EQ(V("ANGLEWARPX"), 270);
    EXPECT_EQ(V("ANGLEWARPY"), 359);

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
    EXPECT_EQ(CallsOf("KelKeyboard_Escape").size(), 1u);
    EXPECT_TRUE(debug.Contains("Interp_GereFrame: EXIT : KelMain_FlagQuit=true"));
}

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
    testing_support::ManualClock clock{500.0};
    CTask::ResetScheduler();
    KelTimer_Reset();
    KelTimer_Start();
    CTask::RunDue();
    V("TESTTIME1") = 1;
    V("TESTTIME2") = 1;
    // 5.2 seconds of play at 25 frames a second, the game tick running 15 times a second.
    std::int32_t framesAtTime2 = 0;
    for (int frame = 1; frame <= 130; ++frame) {
        clock.Set(500.0 + frame * 0.04);
        CTask::RunDue();
        Interp_GereFrame();
        if (V("TIME2") == 1) ++framesAtTime2;
        if (V("TIME1") == 3) {
            EXPECT_EQ(V("E"), 1) << "the block runs on the first frame its condition holds";
        }
    }
    KelTimer_Stop();
    CTask::ResetScheduler();
    EXPECT_EQ(V("TIME1"), 5);
    EXPECT_EQ(V("E"), 1) << "the block disarms itself";
    EXPECT_EQ(V("TESTTIME1"), 0);
    EXPECT_GT(framesAtTime2, 20);
    EXPECT_EQ(V("D"), framesAtTime2) << "an armed block runs on every frame while it holds";
}

TEST_F(InterpTest, SpecialEventCompletesAtItsFrame) {
    Load(1, ChapterWriter().Init().FinInit().Label(1).Con("(SpecialEventDone=1)").Set("(E=9)").Text());
    current_vue = interp_fakes::Vue(12);
    KelSpw_Tab.count = 2;
    KelSpw_Tab.entries[1].owner_id = DefName_GetIdName(DefName_SectionPersonnages, "DEMON_DOGUE");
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
    current_vue = interp_fakes::Vue(1);
    V("SpecialEventDone") = 0;
    Interp_SpecialEvent(1);
    EXPECT_EQ(V("SpecialEventDone"), 1);
    current_vue = interp_fakes::Vue(123);
    KelSpw_Tab.entries[0].owner_id = DefName_GetIdName(DefName_SectionPersonnages, "CHAC");
    KelSpw_Tab.entries[0].animation.num_anim = 2;
    KelSpw_Tab.entries[0].current_frame = 59;
    Interp_SpecialEvent(8);
    EXPECT_EQ(V("SpecialEventDone"), 1);
    KelSpw_Tab.entries[0].current_frame = 60;
    Interp_SpecialEvent(8);
    EXPECT_EQ(V("SpecialEventDone"), 8);
    V("TestSpecialEvent") = 9;
    Interp_SpecialEvent(9);
    EXPECT_EQ(V("TestSpecialEvent"), 9);
}

TEST_F(InterpTest, ControlPassOutLogsAndRunsTheFirstBlockThatHolds) {
    Load(1, ChapterWriter()
                .Init()
                .FinInit()
                .Label(1)
                .Con("(DEPARTVUE=PORTE)")
                .Set("(ABORTDEPART=1)")
                .Label(2)
                .Con("(A=0)")
                .Set("(E=1)")
                .Text());
    V("DEPARTVUE") = DefName_GetIdName(DefName_SectionZonesClic, "PORTE");
    CtrlScenarOUT();
    EXPECT_TRUE(debug.Contains("# CtrlScenarOUT #"));
    EXPECT_EQ(V("ABORTDEPART"), 1);
    EXPECT_EQ(V("E"), 0) << "one pass runs one block";
}

} // namespace
