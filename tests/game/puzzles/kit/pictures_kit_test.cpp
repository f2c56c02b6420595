// Picture units solved by input alone: the Isis tiles of LDMorts.wam view 10 (the seeded shuffle
// read from the saved places, then each tile taken from where it lies and laid on its own place,
// which swaps it with the tile there) and the star dial of CFuner.wam view 1 (turns by its left
// and right zones).
#include "tests/support/puzzle_kit.h"
#include "tools/writers/scenario_writer.h"

#include <gtest/gtest.h>

#include <string>

using testing_support::PuzzleKit;

namespace {

constexpr float Ahead = 1.5707964f;

// Place n of a set as the demo's wall has it: the first set's row above, the second's below.
tools::PuzzleSpot Place(int p_Set, int p_Place) {
    return {Ahead + 0.09f * static_cast<float>(p_Place) - 0.5f, p_Set == 4 ? 0.2f : -0.2f};
}

TEST(IsisKit, TheShuffledTilesLaidOnTheirPlacesSolveTheWall) {
    PuzzleKit kit;
    tools::ChapterWriter chapter;
    chapter.Init().Set("(MONDE=1)").Set("(CHANGEWAM=LDMorts.wam)").Set("(VUE=10)").FinInit();
    kit.WriteChapter(0, chapter.Text());
    kit.Start();
    ASSERT_EQ(kit.Flag(506), 1) << "the shuffle saved at the first visit\n" << kit.Log();
    int misplaced = 0;
    for (int flag = 510; flag <= 533; ++flag)
        misplaced += kit.Flag(flag) != (flag - 510) % 12;
    ASSERT_GT(misplaced, 0) << "a shuffle that changed nothing";
    int swaps = 0;
    for (const auto& [set, first] : {std::pair{4, 510}, {5, 522}})
        for (int tile = 0; tile < 12; ++tile) {
            const int at = kit.Flag(first + tile);
            if (at == tile) continue;
            SCOPED_TRACE(std::to_string(set) + " " + std::to_string(tile));
            ASSERT_EQ(kit.Flag(63), 0) << "solved before the last tile";
            kit.Aim(Place(set, at));
            kit.Click();
            kit.Passes(1);
            ASSERT_EQ(kit.Variable("LDM_CARREAUENMAIN"), 1) << kit.Log();
            kit.Aim(Place(set, tile));
            kit.Click();
            kit.Passes(1);
            ASSERT_EQ(kit.Flag(first + tile), tile) << kit.Log();
            ++swaps;
        }
    EXPECT_GT(swaps, 0);
    EXPECT_EQ(kit.Flag(63), 1);
    EXPECT_TRUE(kit.PassUntil([&] { return kit.Flag(899) == 1; }, 5));
    EXPECT_TRUE(kit.LogHas("(PlaySound = 104)"));
    EXPECT_TRUE(kit.LogHas("(PlaySound = 105)"));
}

std::string Chapter(const std::string& p_Wam, int p_Vue, const std::string& p_Set = "") {
    tools::ChapterWriter chapter;
    chapter.Init().Set("(MONDE=1)");
    if (!p_Set.empty()) chapter.Set(p_Set);
    return chapter.Set("(CHANGEWAM=" + p_Wam + ")")
        .Set("(VUE=" + std::to_string(p_Vue) + ")")
        .FinInit()
        .Text();
}

TEST(StarDialKit, LeftRightRightLeftRightSolvesItFromAnyStartAndAfterOtherTurns) {
    const tools::PuzzleSpot left{Ahead + 0.35f, 0.0f}, right{Ahead - 0.35f, 0.0f};
    PuzzleKit kit;
    // Position 4 saved: a turn right wraps to 0.
    kit.WriteChapter(0, Chapter("CFuner.wam", 1, "(FLAG500=4)"));
    kit.Start();
    const auto turn = [&](const tools::PuzzleSpot& p_Side) {
        kit.Aim(p_Side);
        kit.Click();
        kit.Passes(2);
    };
    turn(right);
    EXPECT_EQ(kit.Flag(500), 0);
    turn(left);
    EXPECT_EQ(kit.Flag(500), 4);
    // Other turns first, then the solution: left, right, right, left, right.
    turn(left);
    turn(left);
    for (const tools::PuzzleSpot* side : {&left, &right, &right, &left})
        turn(*side);
    EXPECT_EQ(kit.Flag(45), 0) << "four turns of the solution";
    turn(right);
    EXPECT_EQ(kit.Flag(45), 1);
    EXPECT_EQ(kit.LogCount("(PlaySound = 101)"), 5);
    EXPECT_EQ(kit.LogCount("(PlaySound = 102)"), 4);
    // Solved: the dial turns no more.
    const int position = kit.Flag(500);
    turn(left);
    EXPECT_EQ(kit.Flag(500), position);
}

} // namespace
