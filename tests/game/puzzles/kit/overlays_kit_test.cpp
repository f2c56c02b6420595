// Overlays reached through their real triggers by input alone: the skull taken from the bag in
// hoggar jumps to a landing view of the hub, which sets up its bubbles for a player from hoggar;
// the skulls of bagdad and paleo do the same from their worlds, and the hub gives the dolphin the
// subjects of that world of origin;
// the garden's zone opens the jewel case, whose three gems go into the bag; the map of ldm taken
// in LDMorts.wam starts the journey to a place through chapter 500; the scarab case changes the
// psychopomp's subjects; the remote control switches hoggar's world objects.
#include "game/kernel/main.h"
#include "tests/support/puzzle_kit.h"
#include "tools/writers/scenario_writer.h"
#include "tools/demo/told_worlds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using testing_support::PuzzleKit;

namespace {

std::string Chapter(const std::string& p_Wam, int p_Vue, const std::vector<std::string>& p_Sets,
                    int p_World = 1) {
    tools::ChapterWriter chapter;
    chapter.Init().Set("(MONDE=" + std::to_string(p_World) + ")");
    for (const std::string& set : p_Sets)
        chapter.Set(set);
    return chapter.Set("(CHANGEWAM=" + p_Wam + ")")
        .Set("(VUE=" + std::to_string(p_Vue) + ")")
        .FinInit()
        .Text();
}

TEST(SkullKit, TheSkullFromHoggarLandsInTheHubWhichSetsItsBubbles) {
    PuzzleKit kit;
    // The hoggar skull is allowed once flag 891 is set.
    kit.WriteChapter(0, Chapter("demo.wam", 1, {"(SACADOS=CLE)", "(SACADOS=HOG_OBJ_CRANE)", "(FLAG891=1)"}));
    kit.Start();
    // The skull leaves the hand as soon as it opens its overlay.
    kit.TakeObject("HOG_OBJ_CRANE");
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == KelMain_loop_CRANEBAGDAD; }, 10)) << kit.Log();
    kit.Click();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Flag(952) == 1; }, 40)) << "chapter 52\n" << kit.Log();
    EXPECT_EQ(kit.Mode(), KelMain_loop_WARP);
    EXPECT_EQ(kit.Variable("MONDE"), 5);
    const int vue = kit.Variable("VUE");
    EXPECT_GE(vue, 2);
    EXPECT_LE(vue, 7);
    for (const auto& [flag, value] : {std::pair{890, 1}, {891, 1}, {892, 1}, {901, 1}})
        EXPECT_EQ(kit.Flag(flag), value) << flag;
    EXPECT_FALSE(kit.Carries("HOG_OBJ_CRANE") && kit.ObjetEnMain() == "HOG_OBJ_CRANE");
    // The hub's first view: every subject of the dolphin removed, none given without progress,
    // and the blurred bubbles of a player who came from one world, hoggar.
    EXPECT_EQ(kit.LogCount("PuzzleInterdim_Init : 1er Warp de interdim.wam"), 1) << kit.Log();
    EXPECT_EQ(kit.LogCount("(KillSuj,INT_DAUPHIN,"), 13);
    EXPECT_EQ(kit.LogCount("(EnableSuj,INT_DAUPHIN,"), 0);
    for (const char* bubble : {"INT_BULLESFLOUES", "INT_BULLEF3FIN", "INT_BULLENETCOMPLEXE",
                               "INT_BULLEF3MAGICIEN", "INT_BULLEF3MARAIS", "INT_BULLENETCOULOIR"})
        EXPECT_EQ(kit.LogCount(std::string("(ShowObjet=") + bubble + ")"), 1) << bubble;
}

// A jump to the hub from a world other than hoggar, with the story's flags before it.
struct HubJump {
    const char* name;
    int world;
    const char* wam;
    int vue;
    const char* skull;
    std::vector<std::string> sets;    // the skull's permission first
    int worldsComeFrom;               // flag 892 after the jump
    std::vector<std::string> bubbles; // those shown; the other bubbles are hidden
    std::vector<PuzzleKit::Subject> subjects;
};

const HubJump HubJumps[] = {
    // Bagdad after hoggar: its own subject used up (flag 987) ends disabled, hoggar's stays.
    {"FromBagdad",
     3,
     "mmarchd.wam",
     12,
     "PMA_CRANE",
     {"(FLAG893=1)", "(FLAG866=1)", "(FLAG891=1)", "(FLAG987=1)"},
     2,
     {"INT_BULLESMOYENNES", "INT_BULLEF3FIN", "INT_BULLEFLOUCOMPLEXE", "INT_BULLENETMAGICIEN",
      "INT_BULLEF3MARAIS", "INT_BULLEFLOUCOULOIR"},
     {{"DIAL_INT_BAGDAD", false}, {"DIAL_INT_HOGGAR", true}}},
    // Paleo after hoggar and bagdad: paleo's subject, enabled by both rules, is used up (988).
    {"FromPaleo",
     4,
     "paleo.wam",
     1,
     "PAL_CRANE",
     {"(FLAG117=1)", "(FLAG867=1)", "(FLAG891=1)", "(FLAG893=1)", "(FLAG988=1)"},
     3,
     {"INT_BULLESNETTES", "INT_BULLEF2FIN", "INT_BULLEFLOUCOMPLEXE", "INT_BULLEF2MAGICIEN",
      "INT_BULLENETMARAIS", "INT_BULLEFLOUCOULOIR"},
     {{"DIAL_INT_PALEO", false}, {"DIAL_INT_HOGGAR", true}, {"DIAL_INT_BAGDAD", true}}},
};

void PrintTo(const HubJump& p_Jump, std::ostream* p_Out) {
    *p_Out << p_Jump.name;
}

class HubJumpKit : public ::testing::TestWithParam<HubJump> {};

TEST_P(HubJumpKit, TheSkullLandsInTheHubWhichSetsBubblesAndSubjectsForTheWorldOfOrigin) {
    const HubJump& jump = GetParam();
    PuzzleKit kit;
    std::vector<std::string> sets = {"(SACADOS=CLE)", std::string("(SACADOS=") + jump.skull + ")"};
    sets.insert(sets.end(), jump.sets.begin(), jump.sets.end());
    // A subject the dolphin held before is removed with the rest.
    sets.emplace_back("(EnableSuj,INT_DAUPHIN,DIAL_INT_BOSS)");
    kit.WriteChapter(0, Chapter(jump.wam, jump.vue, sets, jump.world));
    kit.Start();
    // The skull leaves the hand as soon as it opens its overlay.
    kit.TakeObject(jump.skull);
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == KelMain_loop_CRANEBAGDAD; }, 10)) << kit.Log();
    kit.Click();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Flag(952) == 1; }, 40)) << "chapter 52\n" << kit.Log();
    EXPECT_EQ(kit.Variable("MONDE"), 5);
    EXPECT_EQ(kit.Flag(890), jump.world);
    EXPECT_EQ(kit.Flag(890 + jump.world), 1);
    EXPECT_EQ(kit.Flag(892), jump.worldsComeFrom);
    EXPECT_EQ(kit.LogCount("PuzzleInterdim_Init : 1er Warp de interdim.wam"), 1) << kit.Log();
    for (const std::string& bubble : tools::InterdimBubbles()) {
        const bool shown = std::find(jump.bubbles.begin(), jump.bubbles.end(), bubble) != jump.bubbles.end();
        EXPECT_EQ(kit.ObjetState(bubble), shown ? 1 : 0) << bubble;
    }
    EXPECT_EQ(kit.Subjects("INT_DAUPHIN"), jump.subjects);
}

INSTANTIATE_TEST_SUITE_P(OtherWorlds, HubJumpKit, ::testing::ValuesIn(HubJumps),
                         [](const ::testing::TestParamInfo<HubJump>& p_Info) { return p_Info.param.name; });

TEST(JewelCaseKit, TheGardensZoneOpensTheCaseAndTheThreeGemsTakenGoInTheBag) {
    PuzzleKit kit;
    kit.WriteChapter(0, Chapter("jardin.wam", 19, {"(SACADOS=CLE)", "(FLAG144=1)"}));
    kit.Start();
    kit.Aim({0.6f, 0.0f});
    kit.Click();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == KelMain_loop_ECRIN; }, 10)) << kit.Log();
    EXPECT_EQ(kit.Flag(131), 1) << "once per game";
    // The case opens at the screen centre; its gems lie 70 pixels apart below and right of it.
    kit.Passes(3);
    for (int gem = 0; gem < 3; ++gem) {
        kit.MoveCursorTo(370 + 70 * gem, 320);
        kit.Click();
        kit.Passes(1);
        if (gem < 2) {
            EXPECT_EQ(kit.Mode(), KelMain_loop_ECRIN) << gem;
        }
    }
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == KelMain_loop_WARP; }, 10)) << kit.Log();
    for (const char* gem : {"BAG_SAPHIR", "BAG_RUBIS", "BAG_EMERAUDE"})
        EXPECT_TRUE(kit.Carries(gem)) << gem;
    // The case does not open again.
    kit.Aim({0.6f, 0.0f});
    kit.Click();
    kit.Passes(3);
    EXPECT_EQ(kit.Mode(), KelMain_loop_WARP);
}

TEST(MapKit, APlaceClickedOnTheMapStartsItsJourneyThroughChapter500) {
    PuzzleKit kit;
    // The guide met (flag 80): the map opens.
    kit.WriteChapter(0,
                     Chapter("LDMorts.wam", 27, {"(SACADOS=CLE)", "(SACADOS=LDM_CARTELIEUX)", "(FLAG80=1)"}));
    kit.Start();
    kit.TakeObject("LDM_CARTELIEUX");
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == KelMain_loop_CARTE; }, 10)) << kit.Log();
    // A click off the places is consumed and the map stays.
    kit.MoveCursorTo(600, 40);
    kit.Click();
    kit.Passes(2);
    EXPECT_EQ(kit.Mode(), KelMain_loop_CARTE);
    // Place 2 is drawn from (cx - 68, cy + 102); its journey leads to chapter 14.
    kit.MoveCursorTo(270, 360);
    kit.Click();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Flag(950) == 1; }, 20)) << "chapter 500\n" << kit.Log();
    EXPECT_EQ(kit.Variable("CHAPTER"), 500);
    EXPECT_EQ(kit.Variable("LDM_CHAPITRE_DEPART"), 0);
    EXPECT_EQ(kit.Variable("LDM_CHAPITRE_ARRIVEE"), 14);
    EXPECT_EQ(kit.Mode(), KelMain_loop_WARP);
}

TEST(ScarabKit, TheScarabCaseOpenedFromTheBagChangesThePsychopompsSubjects) {
    PuzzleKit kit;
    kit.WriteChapter(0, Chapter("LDMorts.wam", 27, {"(SACADOS=CLE)", "(SACADOS=CHF_ECRIN_SCARABEE)"}));
    kit.Start();
    kit.TakeObject("CHF_ECRIN_SCARABEE");
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == KelMain_loop_SCARABEE; }, 10)) << kit.Log();
    kit.Click();
    kit.Passes(5);
    EXPECT_TRUE(kit.LogHas("(PlaySound=110)")) << kit.Log();
    EXPECT_TRUE(kit.LogHas("(killsuj,CHF_PSYCHOP,DIAL_ECRIN_SCARABEE)")) << kit.Log();
    // Escape does nothing in the scarab's mode; a right click puts the case away.
    kit.Escape();
    EXPECT_EQ(kit.Mode(), KelMain_loop_SCARABEE);
    kit.RightClick();
    EXPECT_TRUE(kit.PassUntil([&] { return kit.Mode() == KelMain_loop_WARP; }, 10));
}

TEST(RemoteKit, InHoggarItsButtonsSwitchTheWorldObjectsAndTheFirstActsOnce) {
    PuzzleKit kit;
    // The finished paleo objects are chosen (flag 605).
    kit.WriteChapter(
        0, Chapter("hoggar.wam", 1, {"(SACADOS=CLE)", "(SACADOS=CMP_TELECOMMANDE)", "(FLAG605=1)"}));
    kit.Start();
    kit.TakeObject("CMP_TELECOMMANDE");
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == KelMain_loop_TELECOMMANDE; }, 10)) << kit.Log();
    // The buttons' test anchors from the screen centre: A (-152, -212), B (-140, -19), C (48, -145).
    const auto press = [&](int p_X, int p_Y) {
        kit.MoveCursorTo(320 + p_X + 16, 240 + p_Y + 16);
        kit.Click();
        kit.Passes(2);
    };
    press(-140, -19);
    EXPECT_EQ(kit.Flag(427), 1) << "the first click";
    for (const auto& [flag, value] : {std::pair{400, 1}, {401, 0}, {402, 0}, {403, 0}})
        EXPECT_EQ(kit.Flag(flag), value) << "B " << flag;
    press(48, -145);
    for (const auto& [flag, value] : {std::pair{400, 0}, {401, 0}, {402, 0}, {403, 1}})
        EXPECT_EQ(kit.Flag(flag), value) << "C " << flag;
    EXPECT_TRUE(kit.LogHas("(ShowObjet=CMP_PALEOFIN)"));
    press(-152, -212);
    EXPECT_EQ(kit.Flag(404), 1);
    EXPECT_EQ(kit.LogCount("(PlaySound=51)"), 1);
    press(-152, -212);
    EXPECT_EQ(kit.LogCount("(PlaySound=51)"), 1) << "A acts once";
    // D does not work in hoggar.wam; every click leaves the remote open until a right click.
    press(-129, -140);
    EXPECT_FALSE(kit.LogHas("(Chapter=607)"));
    EXPECT_EQ(kit.Mode(), KelMain_loop_TELECOMMANDE);
    kit.RightClick();
    EXPECT_TRUE(kit.PassUntil([&] { return kit.Mode() == KelMain_loop_WARP; }, 10));
}

} // namespace
