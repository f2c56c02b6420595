// The demo's spinning tops (hoggar.wam view 1) and drawer chest (pmagi.wam view 111) played by
// input alone: the top taken from the inventory and set going at its places, the drawers clicked.
#include "tests/support/puzzle_kit.h"
#include "tools/writers/scenario_writer.h"

#include <gtest/gtest.h>

using testing_support::PuzzleKit;

namespace {

constexpr float Ahead = 1.5707964f;

std::string Chapter(const char* p_Wam, int p_Vue, std::initializer_list<const char*> p_Bag) {
    tools::ChapterWriter chapter;
    chapter.Init()
        .Set("(MONDE=1)")
        .Set(std::string("(CHANGEWAM=") + p_Wam + ")")
        .Set("(VUE=" + std::to_string(p_Vue) + ")");
    for (const char* objet : p_Bag)
        chapter.Set(std::string("(SACADOS=") + objet + ")");
    return chapter.FinInit().Text();
}

TEST(TopsKit, TheOrder41352LightsTheFiveStarsAndTakesTheTop) {
    // Each top spins for ten seconds: longer steps of the fixed clock keep the run short.
    testing_support::KitOptions options;
    options.stepMs = 200;
    PuzzleKit kit(options);
    kit.WriteChapter(0, Chapter("hoggar.wam", 1, {"HOG_OBJ_TOUPIE"}));
    kit.Start();
    ASSERT_EQ(kit.Variable("VUE"), 1) << kit.Log();
    for (const int place : {4, 1, 3, 5, 2}) {
        SCOPED_TRACE(place);
        if (kit.ObjetEnMain() != "HOG_OBJ_TOUPIE") {
            ASSERT_TRUE(kit.TakeObject("HOG_OBJ_TOUPIE")) << kit.Log();
        }
        kit.Aim({Ahead + 0.32f * static_cast<float>(place - 3), -0.3f});
        kit.Click();
        kit.Passes(2);
        ASSERT_NE(kit.ObjetEnMain(), "HOG_OBJ_TOUPIE") << "set going";
        // The top spins about ten seconds, then comes back to the hand.
        ASSERT_TRUE(kit.PassUntil([&] { return kit.ObjetEnMain() == "HOG_OBJ_TOUPIE"; }, 300)) << kit.Log();
    }
    for (int star = 420; star <= 424; ++star)
        EXPECT_EQ(kit.Flag(star), 1) << star;
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Flag(13) == 1; }, 20));
    kit.Passes(2);
    EXPECT_FALSE(kit.Carries("HOG_OBJ_TOUPIE"));
}

TEST(DrawersKit, TheFourDrawersInOrderOpenTheCupboardAndTakeTheClues) {
    PuzzleKit kit;
    kit.WriteChapter(0,
                     Chapter("pmagi.wam", 111, {"PMA_INDICE1", "PMA_INDICE2", "PMA_INDICE3", "PMA_INDICE4"}));
    kit.Start();
    ASSERT_EQ(kit.Variable("VUE"), 111) << kit.Log();
    for (const auto& [row, column] : {std::pair{4, 3}, {1, 3}, {2, 4}, {1, 1}}) {
        kit.Aim(
            {Ahead + 0.16f * static_cast<float>(column) - 0.4f, 0.3f - 0.14f * static_cast<float>(row - 1)});
        kit.Click();
        kit.Passes(3);
        EXPECT_EQ(kit.Flag(850 + 4 * (row - 1) + (column - 1)), 1) << row << column << kit.Log();
    }
    EXPECT_EQ(kit.LogCount("Passage à l'étape supérieure"), 4);
    EXPECT_EQ(kit.Flag(818), 4);
    EXPECT_EQ(kit.Flag(812), 1);
    kit.Passes(2);
    for (const char* clue : {"PMA_INDICE1", "PMA_INDICE2", "PMA_INDICE3", "PMA_INDICE4"})
        EXPECT_FALSE(kit.Carries(clue)) << clue;
    // The cupboard opens, then the lamp and the cord play, and the unit hands over to the scenario
    // with one control pass once they have ended, about a second later.
    EXPECT_EQ(kit.LogCount("SET(ShowObjet=PMA_LAMPE)"), 1);
    const int before = kit.LogCount("# CtrlScenarIN #");
    kit.Passes(15);
    EXPECT_EQ(kit.LogCount("# CtrlScenarIN #"), before) << "the cupboard is still opening";
    ASSERT_TRUE(kit.PassUntil([&] { return kit.LogCount("# CtrlScenarIN #") > before; }, 150)) << kit.Log();
    kit.Passes(60);
    EXPECT_EQ(kit.LogCount("# CtrlScenarIN #"), before + 1);
}

} // namespace
