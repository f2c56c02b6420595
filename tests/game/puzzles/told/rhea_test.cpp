// Rhea's questions: the cameras of views 10 to 13, the sequence from dialogue 242 through the
// answers the scenario writes in flag 877, the rebukes, and the codes that end the game.
#include "game/kernel/variables.h"
#include "game/puzzles/units.h"
#include "game/scene3d/dial.h"
#include "tests/game/puzzles/told/told_game.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads the Rhea world so the rebukes' jump to view 10 has a target. It then clears the log so the
// loading lines do not count.
class RheaTest : public ToldTest {
protected:
    void SetUp() override {
        ToldTest::SetUp();
        LoadWorld(tools::RheaWorld()); // the rebukes send the player back to its view 10
        ClearLog();
        Var("VUE") = 10;
    }
    // One puzzle frame with an empty click zone. Answer writes the code into flag 877, where the
    // scenario puts the player's answer, and runs one frame.
    void Frame() { PuzzleRhea_Continue(wam_zclic{}); }
    void Answer(std::int32_t p_Code) {
        Interp_Flags[877] = p_Code;
        Frame();
    }
    std::vector<std::string> Dials() const { return CommandsStarting("(Dial="); }
};

TEST_F(RheaTest, EachViewSetsItsCamerasAndAnyOtherIsReported) {
    struct Case {
        std::int32_t vue;
        float dame, mons, focaleDame, focaleMons;
    };
    const Case cases[] = {
        {10, 485, 100, 50, 50}, {11, 165, 100, 60, 80}, {12, 115, 15, 80, 60}, {13, 90, 20, 40, 40}};
    for (const Case& c : cases) {
        Var("VUE") = c.vue;
        PuzzleRhea_Init();
        // Only the focal lengths are checked; the dame and mons columns of the table are not read
        // here.
        EXPECT_EQ(KelDial_FocaleDame, c.focaleDame);
        EXPECT_EQ(KelDial_FocaleMons, c.focaleMons);
    }
    // After the four valid views, Init has left flag 919 at 1.
    EXPECT_EQ(Interp_Flags[919], 1);
    Var("VUE") = 14;
    PuzzleRhea_Init();
    EXPECT_EQ(CountLog("PuzzleRhea_Init : Vue invalide !!! (14)"), 1u);
}

TEST_F(RheaTest, TheRightAnswersLeadFromDialogue242ToState8) {
    // The first frame at state 0 enables six subjects for each speaker, turns the warp once and
    // sets flag 874.
    Frame();
    EXPECT_EQ(CommandsStarting("(EnableSuj,INT_VIEUX,").size(), 6u);
    EXPECT_EQ(CommandsStarting("(EnableSuj,INT_VIEILLE,").size(), 6u);
    EXPECT_EQ(CountCommand("(AngleWarpXNow=100.0f)"), 1u);
    EXPECT_EQ(Interp_Flags[874], 1);
    Frame();
    // Code 22 is the right answer at state 0 and moves flag 875 to 1.
    Answer(22);
    EXPECT_EQ(Interp_Flags[875], 1);
    Frame(); // state 1 waits for view 11
    Var("VUE") = 11;
    Frame();
    // Codes 15, 16 and 13 take the state from 2 to 5, each by one step.
    Answer(15);
    Answer(16);
    Answer(13);
    EXPECT_EQ(Interp_Flags[875], 5);
    Interp_Flags[875] = 6; // the scenario's own step
    Answer(24);
    Answer(21);
    // State 8 is reached, and every accepted answer has cleared flag 877.
    EXPECT_EQ(Interp_Flags[875], 8);
    EXPECT_EQ(Interp_Flags[877], 0);
    EXPECT_EQ(Dials(), (std::vector<std::string>{"(Dial=242)", "(Dial=251)", "(Dial=252)", "(Dial=259)",
                                                 "(Dial=260)", "(Dial=261)", "(Dial=262)", "(Dial=263)"}));
}

TEST_F(RheaTest, AWrongAnswerPlaysItsRebukeAndRestartsFromView10) {
    struct Case {
        std::int32_t state, code, rebuke;
    };
    // For example {0, 11, 249}: code 11 at state 0 plays rebuke 249.
    const Case cases[] = {{0, 11, 249}, {0, 26, 250}, {1, 12, 257}, {2, 22, 265}, {3, 11, 264},
                          {4, 21, 265}, {5, 13, 257}, {7, 14, 249}, {8, 25, 256}};
    for (const Case& c : cases) {
        Restart();
        Interp_Flags[874] = 1;
        Interp_Flags[875] = c.state;
        Answer(c.code);
        EXPECT_EQ(Dials(), std::vector<std::string>{"(Dial=" + std::to_string(c.rebuke) + ")"})
            << c.state << " " << c.code;
        // The rebuke sets 876 and clears the answer. The next frame sends the player to view 10,
        // resets the state to 0 and plays dialogue 242 again.
        EXPECT_EQ(Interp_Flags[876], 1);
        EXPECT_EQ(Interp_Flags[877], 0);
        Frame();
        EXPECT_EQ(CountCommand("(Vue=10)"), 1u);
        EXPECT_EQ(Interp_Flags[875], 0);
        EXPECT_EQ(CountCommand("(Dial=242)"), 1u);
    }
}

TEST_F(RheaTest, CodesAndStatesOutsideTheTablesEndTheGame) {
    struct Case {
        std::int32_t state, code;
        const char* message;
    };
    // 17 at state 0 and 10 or 27 at state 2 are codes outside the tables. States 9 and -1 are
    // reported by flag 875 even with code 12.
    const Case cases[] = {{0, 17, "flag877 possède une valeur non autorisée : 17"},
                          {2, 10, "flag877 possède une valeur non autorisée : 10"},
                          {2, 27, "flag877 possède une valeur non autorisée : 27"},
                          {9, 12, "flag875 possède une valeur non autorisée : 9"},
                          {-1, 12, "flag875 possède une valeur non autorisée : -1"}};
    for (const Case& c : cases) {
        Restart();
        Interp_Flags[874] = 1;
        Interp_Flags[875] = c.state;
        Interp_Flags[877] = c.code;
        // KelError_Quit throws GameQuit in these fakes, so the end of the game stops the frame
        // before any dialogue is played.
        EXPECT_THROW(Frame(), GameQuit) << "the game went on for code " << c.code;
        EXPECT_EQ(CountLog(std::string("<<< ERREUR : PuzzleRhea_Continue : ") + c.message), 1u) << c.code;
        EXPECT_TRUE(Dials().empty());
    }
}

} // namespace
