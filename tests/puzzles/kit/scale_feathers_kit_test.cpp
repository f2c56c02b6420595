// The scale and the feathers of LDMorts.wam played by input alone. The scale of view 11: the
// chapter raises flag 87 on arrival, the weighing plays with input frozen, then the scale rests
// on its result beside the fish. The feathers of view 3: the chest opened with its key, the scale
// hung from its hook, feathers compared in its pans, and the heaviest laid on the judgement zone
// of view 20.
#include "game/input.h"
#include "tests/support/puzzle_kit.h"
#include "tools/writers/scenario_writer.h"
#include "warp/spwdraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <string>

using testing_support::PuzzleKit;

namespace {

constexpr float Ahead = 1.5707964f, Behind = -1.5707964f, Left = 3.1415927f, Right = 0.0f;

// As the demo paints the scale's view: the weighing picture (12 frames) ahead, the fish (one
// frame) to the right.
constexpr std::uint32_t WeighingColour = 0xE0C080, FishColour = 0x80C0E0;
constexpr int WeighingFrames = 12;
const tools::PuzzleSpot Fish{Right, -0.2f};
// Entry 3 of the view's table plays the weighing and may be picked up after it.
constexpr int WeighingEntry = 3;

// Walks through the link zone at the spot into the view, by a click.
void WalkTo(PuzzleKit& p_Kit, const tools::PuzzleSpot& p_Link, int p_Vue) {
    p_Kit.Aim(p_Link);
    p_Kit.Click();
    ASSERT_TRUE(p_Kit.PassUntil([&] { return p_Kit.Variable("VUE") == p_Vue; }, 100))
        << "still in view " << p_Kit.Variable("VUE") << "\n"
        << p_Kit.Log();
    p_Kit.Passes(3);
}

// The new game enters view 10, before the scale's view; arriving in view 11 raises flag 87.
std::string ScaleChapter(const std::string& p_Before = "") {
    tools::ChapterWriter chapter;
    chapter.Init().Set("(MONDE=1)");
    if (!p_Before.empty()) chapter.Set(p_Before);
    chapter.Set("(CHANGEWAM=LDMorts.wam)").Set("(VUE=10)").FinInit();
    chapter.Label(1).Con("(ARRIVEEVUE=11)").Set("(FLAG87=1)");
    return chapter.Text();
}

TEST(ScaleKit, Flag87PlaysTheWeighingWithInputFrozenThenShowsTheFish) {
    PuzzleKit kit;
    kit.WriteChapter(0, ScaleChapter());
    kit.Start();
    ASSERT_EQ(kit.Variable("VUE"), 10) << kit.Log();
    // The scale stands ahead in view 11, where the way from view 10 looks.
    kit.Aim({Ahead, 0.0f});
    kit.Click();
    std::vector<int> played; // the weighing's frames in the order they showed
    const auto watch = [&] {
        if (kit.Variable("VUE") != 11) return;
        const int frame = kit.FrameShownAt(WeighingColour, WeighingFrames, 40, 40);
        if (frame >= 0 && (played.empty() || played.back() != frame)) played.push_back(frame);
    };
    ASSERT_TRUE(kit.PassUntil(
        [&] {
            watch();
            return played.size() >= 3;
        },
        100))
        << kit.Log();
    EXPECT_EQ(kit.Flag(87), 1);
    EXPECT_EQ(KelMain_InputFrozen, 1);
    EXPECT_EQ(kit.Flag(561), 0);
    EXPECT_EQ(KelSpw_GetAction(WeighingEntry), 0);
    EXPECT_FALSE(kit.LogHas("(showobjet=LDM_POISSON2)"));

    // A click on the way back meanwhile goes nowhere.
    kit.Aim({Behind, 0.0f});
    kit.Click();
    kit.Aim({Ahead, 0.0f});
    ASSERT_TRUE(kit.PassUntil(
        [&] {
            watch();
            return kit.Flag(561) == 1;
        },
        200))
        << kit.Log();
    EXPECT_EQ(kit.Variable("VUE"), 11) << "input frozen during the weighing";
    EXPECT_GE(played.size(), 6u);
    EXPECT_TRUE(std::is_sorted(played.begin(), played.end())) << "frame after frame";
    EXPECT_LE(played.front(), 1);

    // Weighed: input back, the weighing's entry pickable, the fish shown.
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_EQ(KelSpw_GetAction(WeighingEntry), 1);
    kit.Aim(Fish);
    EXPECT_EQ(kit.FrameShownAt(FishColour, 1, -15, -15), 0) << "the fish";
    WalkTo(kit, {Behind, 0.0f}, 10);
    WalkTo(kit, {Ahead, 0.0f}, 11);
    kit.Passes(30);
    EXPECT_EQ(KelMain_InputFrozen, 0) << "flag 87 still raised: the weighing is not played again";
    EXPECT_EQ(kit.LogCount("(showobjet=LDM_POISSON2)"), 1);
}

// Flag 87 already raised when the world loads, as a save made after the scenario raised it and
// before the weighing brings it back: the world's entry hides the weighing's picture, which so
// can never end. The weighing ends at once instead of leaving every click ignored.
TEST(ScaleKit, AWeighingHiddenByTheWorldsEntryEndsAtOnceAndInputStaysFree) {
    PuzzleKit kit;
    kit.WriteChapter(0, ScaleChapter("(FLAG87=1)"));
    kit.Start();
    WalkTo(kit, {Ahead, 0.0f}, 11);
    EXPECT_EQ(kit.Flag(561), 1) << kit.Log();
    EXPECT_EQ(KelMain_InputFrozen, 0);
    EXPECT_EQ(KelSpw_GetAction(WeighingEntry), 1);
    EXPECT_TRUE(kit.LogHas("la pesée (animation 3) ne peut pas finir"));
    kit.Aim(Fish);
    EXPECT_EQ(kit.FrameShownAt(FishColour, 1, -15, -15), 0) << "the fish";
    WalkTo(kit, {Behind, 0.0f}, 10);
}

} // namespace
