// The interdimension hub: the dolphin's subjects by the world of origin and the story, the
// bubbles of the first view after a load, and the rebuild asked through flag 868.
#include "game/kernel/variables.h"
#include "game/puzzles/interdim.h"
#include "game/puzzles/units.h"
#include "tests/game/puzzles/told/told_game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test starts from the ToldTest state with VUE at 1, and reads the dolphin's subjects and the
// shown bubbles back from the recorded commands.
class InterdimTest : public ToldTest {
protected:
    void SetUp() override {
        ToldTest::SetUp();
        Var("VUE") = 1;
    }
    // The subject commands after the thirteen removals, without their brackets.
    std::vector<std::string> Subjects() const {
        std::vector<std::string> out;
        for (const std::string& command : Commands()) {
            // Keeps the enable and disable commands and drops the kills, then strips the first and
            // last character, so "(EnableSuj,INT_DAUPHIN,DIAL_INT_BOSS)" becomes
            // "EnableSuj,INT_DAUPHIN,DIAL_INT_BOSS".
            if (command.find("Suj,") == std::string::npos || command.find("KillSuj") != std::string::npos) continue;
            out.push_back(command.substr(1, command.size() - 2));
        }
        return out;
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        // The prefix "(ShowObjet=" is 11 characters long, and the length minus 12 also drops the
        // closing bracket, so "(ShowObjet=INT_BULLESFLOUES)" gives "INT_BULLESFLOUES".
        for (const std::string& command : CommandsStarting("(ShowObjet="))
            out.push_back(command.substr(11, command.size() - 12));
        return out;
    }
};

TEST_F(InterdimTest, SubjectsFollowTheWorldOfOriginAndTheStory) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> flags;
        std::vector<std::string> subjects;
    };
    // Flags are flag and value pairs, and flag 890 picks the world of origin. Expected subjects
    // keep their order and their repeats: DIAL_INT_BAGDAD is enabled twice in the bagdad case.
    const Case cases[] = {
        {"hoggar without progress", {890, 1}, {}},
        {"hoggar at the end",
         {890, 1, 26, 1, 991, 1},
         {"EnableSuj,INT_DAUPHIN,DIAL_INT_BOSS", "EnableSuj,INT_DAUPHIN,DIAL_INT_TARGUI",
          "DisableSuj,INT_DAUPHIN,DIAL_INT_TARGUI", "EnableSuj,INT_DAUPHIN,DIAL_INT_OMEGA",
          "EnableSuj,INT_DAUPHIN,DIAL_INT_HEROINE"}},
        {"hoggar after 159, paleo visited, boss used up",
         {890, 1, 159, 1, 894, 1, 982, 1},
         {"EnableSuj,INT_DAUPHIN,DIAL_INT_BOSS", "DisableSuj,INT_DAUPHIN,DIAL_INT_BOSS",
          "EnableSuj,INT_DAUPHIN,DIAL_INT_DAUPHIN", "EnableSuj,INT_DAUPHIN,DIAL_INT_CRANE",
          "EnableSuj,INT_DAUPHIN,DIAL_INT_HEROINE", "EnableSuj,INT_DAUPHIN,DIAL_INT_COULOIR",
          "EnableSuj,INT_DAUPHIN,DIAL_INT_OMEGA", "EnableSuj,INT_DAUPHIN,DIAL_INT_PALEO"}},
        {"bagdad without 866", {890, 3, 891, 1}, {}},
        {"bagdad after hoggar and paleo",
         {890, 3, 866, 1, 891, 1, 894, 1},
         {"EnableSuj,INT_DAUPHIN,DIAL_INT_BAGDAD", "EnableSuj,INT_DAUPHIN,DIAL_INT_HOGGAR",
          "EnableSuj,INT_DAUPHIN,DIAL_INT_BAGDAD", "EnableSuj,INT_DAUPHIN,DIAL_INT_PALEO"}},
        {"paleo after bagdad, its subject used up",
         {890, 4, 867, 1, 893, 1, 987, 1},
         {"EnableSuj,INT_DAUPHIN,DIAL_INT_PALEO", "EnableSuj,INT_DAUPHIN,DIAL_INT_BAGDAD",
          "DisableSuj,INT_DAUPHIN,DIAL_INT_BAGDAD"}},
    };
    for (const Case& c : cases) {
        Restart();
        // The bound i + 1 < size reads whole pairs only. Six values give i = 0, 2 and 4.
        for (std::size_t i = 0; i + 1 < c.flags.size(); i += 2)
            Interp_Flags[c.flags[i]] = c.flags[i + 1];
        InitDialDauphin();
        // Every case, even one that enables nothing, first kills the same 13 subjects.
        EXPECT_EQ(CommandsStarting("(KillSuj,INT_DAUPHIN,").size(), 13u) << c.what;
        EXPECT_EQ(Subjects(), c.subjects) << c.what;
    }
    // 890 = 2 is not a world of origin: it is logged once and no subject is enabled.
    Restart();
    Interp_Flags[890] = 2;
    InitDialDauphin();
    EXPECT_EQ(CountLog("Monde de provenance pour l'interdimension mal initialisé (2)"), 1u);
    EXPECT_TRUE(Subjects().empty());
}

TEST_F(InterdimTest, TheFirstViewAfterALoadSetsTheBubblesOnce) {
    // Flag 897 marks a load. Init consumes it, so only the first view after a load rebuilds the
    // subjects and sets the bubbles.
    Interp_Flags[897] = 1;
    Interp_Flags[890] = 1;
    Interp_Flags[891] = 1;
    Interp_Flags[892] = 1;
    PuzzleInterdim_Init();
    EXPECT_EQ(Interp_Flags[897], 0);
    EXPECT_EQ(CountLog("1er Warp de interdim.wam"), 1u);
    EXPECT_EQ(CommandsStarting("(KillSuj").size(), 13u);
    EXPECT_TRUE(Subjects().empty());
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"INT_BULLESFLOUES", "INT_BULLEF3FIN", "INT_BULLENETCOMPLEXE",
                                        "INT_BULLEF3MAGICIEN", "INT_BULLEF3MARAIS", "INT_BULLENETCOULOIR"}));
    // Again without a load: nothing is rebuilt.
    const std::size_t lines = Log().size();
    // With 897 now 0, a second Init writes no log line at all.
    PuzzleInterdim_Init();
    EXPECT_EQ(Log().size(), lines);

    // From paleo, three worlds seen, the story at its end.
    Restart();
    // The first element fixes the list's type as std::pair<int, int>, and the other braces convert
    // to it.
    for (auto [flag, value] : {std::pair{897, 1}, {890, 4}, {892, 3}, {893, 1}, {26, 1}, {873, 1}})
        Interp_Flags[flag] = value;
    PuzzleInterdim_Init();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"INT_BULLESNETTES", "INT_BULLENETFIN",
                                                 "INT_BULLEFLOUCOMPLEXE", "INT_BULLEF2MAGICIEN",
                                                 "INT_BULLENETMARAIS", "INT_BULLEFLOUCOULOIR"}));
}

TEST_F(InterdimTest, TheDolphinGreetsOnceInView8AndFlag868Rebuilds) {
    Var("VUE") = 8;
    Interp_Flags[890] = 1;
    // Two Inits in view 8 still play each cut animation once. The looping animation 2 is started
    // on both calls.
    PuzzleInterdim_Init();
    PuzzleInterdim_Init();
    EXPECT_EQ(CommandsStarting("(PlayCut").size(), 2u);
    EXPECT_EQ(CountCommand("(PlayCutAnimP=INT_DAUPHIN,1)"), 1u);
    EXPECT_EQ(CountCommand("(PlayCutAnimP=INT_DAUPHIN,2)"), 1u);
    EXPECT_EQ(CountCommand("(PlayAnimP=INT_DAUPHIN,2)"), 2u);

    // Without flag 868, a frame kills no subject.
    PuzzleInterdim_Continue(wam_zclic{});
    EXPECT_TRUE(CommandsStarting("(KillSuj").empty());
    Interp_Flags[868] = 1;
    // Setting 868 asks for a rebuild: the frame clears the flag and kills all 13 subjects again.
    PuzzleInterdim_Continue(wam_zclic{});
    EXPECT_EQ(Interp_Flags[868], 0);
    EXPECT_EQ(CommandsStarting("(KillSuj").size(), 13u);
    EXPECT_EQ(Interp_Flags[25], 0);
    // Flag 25 stays 0 until 159, 866 and 867 are set, and then the next frame raises it.
    for (std::int32_t flag : {159, 866, 867})
        Interp_Flags[flag] = 1;
    PuzzleInterdim_Continue(wam_zclic{});
    EXPECT_EQ(Interp_Flags[25], 1);
}

} // namespace
