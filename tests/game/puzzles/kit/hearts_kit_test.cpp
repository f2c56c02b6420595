// The hearts of paleo.wam laid by input alone: each heart taken from the inventory and laid on
// an element's zone in view 5, taken back by a click with an empty hand, and the puzzle solved
// once each lies on its own element.
#include "tests/support/puzzle_kit.h"
#include "tools/demo/hand_puzzle_demo.h"
#include "tools/writers/scenario_writer.h"

#include <gtest/gtest.h>

#include <string>

using testing_support::PuzzleKit;

namespace {

constexpr const char* Hearts[] = {"PAL_COEUR_CERF", "PAL_COEUR_AVROCH", "PAL_COEUR_CHEVAL",
                                  "PAL_COEUR_BOUQUETIN"};

// The new game enters view 5 with the four hearts and the key in the bag; flag 70 is reported by
// flag 961 through the control pass the solution runs.
std::string Chapter() {
    tools::ChapterWriter chapter;
    chapter.Init().Set("(MONDE=1)").Set("(CHANGEWAM=paleo.wam)").Set("(VUE=5)").Set("(SACADOS=CLE)");
    for (const char* heart : Hearts)
        chapter.Set(std::string("(SACADOS=") + heart + ")");
    chapter.FinInit().Label(1).Con("(FLAG70=1)").Set("(FLAG961=1)");
    return chapter.Text();
}

void Lay(PuzzleKit& p_Kit, const char* p_Heart, int p_Element) {
    SCOPED_TRACE(p_Heart);
    ASSERT_TRUE(p_Kit.TakeObject(p_Heart)) << p_Kit.Log();
    p_Kit.Aim(tools::HeartsElementSpot(p_Element));
    p_Kit.Click();
    p_Kit.Passes(2);
}

TEST(HeartsKit, TheFourHeartsOnTheirElementsSolveItAndLaterClicksDoNothing) {
    PuzzleKit kit;
    kit.WriteChapter(0, Chapter());
    kit.Start();
    ASSERT_EQ(kit.Variable("VUE"), 5) << kit.Log();
    // The deer's heart first on water, then taken back with an empty hand: it returns to the hand.
    Lay(kit, Hearts[0], 2);
    EXPECT_EQ(kit.Flag(616), 3);
    EXPECT_FALSE(kit.Carries(Hearts[0]));
    kit.Aim(tools::HeartsElementSpot(2));
    kit.Click();
    kit.Passes(2);
    EXPECT_EQ(kit.Flag(616), 0);
    EXPECT_EQ(kit.ObjetEnMain(), Hearts[0]);
    // The key is no heart: sound 200, nothing laid.
    ASSERT_TRUE(kit.TakeObject("CLE"));
    kit.Aim(tools::HeartsElementSpot(0));
    kit.Click();
    kit.Passes(2);
    EXPECT_TRUE(kit.LogHas("(PlaySound=200)"));
    for (int flag = 616; flag <= 619; ++flag)
        EXPECT_EQ(kit.Flag(flag), 0) << flag;
    // Deer on air, aurochs on water, horse on fire, ibex on earth.
    const int solution[] = {1, 2, 0, 3};
    for (int h = 0; h < 4; ++h)
        Lay(kit, Hearts[h], solution[h]);
    for (int h = 0; h < 4; ++h)
        EXPECT_EQ(kit.Flag(616 + h), solution[h] + 1) << Hearts[h];
    EXPECT_EQ(kit.Flag(70), 1);
    EXPECT_EQ(kit.Flag(961), 1) << "the control pass after the solution";
    // Solved: a click with an empty hand takes nothing back.
    kit.Aim(tools::HeartsElementSpot(1));
    kit.Click();
    kit.Passes(2);
    EXPECT_EQ(kit.Flag(616), 2);
    EXPECT_FALSE(kit.Carries(Hearts[0]));
}

} // namespace
