// The scale and the feathers of LDMorts.wam played by input alone. The scale of view 11: the
// chapter raises flag 87 on arrival, the weighing plays with input frozen, then the scale rests
// on its result beside the fish. The feathers of view 3: the chest opened with its key, the scale
// hung from its hook, feathers compared in its pans, and the heaviest laid on the judgement zone
// of view 20.
#include "game/kernel/input.h"
#include "game/kernel/main.h"
#include "tests/support/puzzle_kit.h"
#include "tools/writers/scenario_writer.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/ui_testing.h"
#include "game/warp/spwdraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// As the demo lays out the chest's view (3) and the judgement's (20).
const tools::PuzzleSpot Chest{Right, -0.3f}, Hook{Left, 0.35f}, ScaleSpot{Left, 0.1f},
    LeftPan{Left + 0.2f, -0.1f}, RightPan{Left - 0.2f, -0.1f}, Judgement{Ahead, 0.0f};
constexpr std::uint32_t ScaleColour = 0xC0A060, FeatherColour = 0xE0E0FF;

std::string Feather(int p_K) {
    return "LDM_PLUME" + std::to_string(p_K);
}

std::string FeathersChapter() {
    tools::ChapterWriter chapter;
    chapter.Init()
        .Set("(MONDE=1)")
        .Set("(CHANGEWAM=LDMorts.wam)")
        .Set("(VUE=3)")
        .Set("(SACADOS=LDM_CLEFCOFFRE)")
        .Set("(SACADOS=LDM_BALANCE_PR)")
        .FinInit();
    chapter.Label(1).Con("(CLICZONE=LDM_COUVERCLEPLUMES)&(FLAG76=1)&(FLAG85=0)");
    for (int k = 0; k < 10; ++k)
        chapter.Set("(SACADOS=" + Feather(k) + ")").Set("(FLAG" + std::to_string(535 + k) + "=1)");
    chapter.Set("(FLAG85=1)").Set("(HIDEOBJET=LDM_PLUMES)");
    return chapter.Text();
}

void ClickAt(PuzzleKit& p_Kit, const tools::PuzzleSpot& p_Spot) {
    p_Kit.Aim(p_Spot);
    p_Kit.Click();
    p_Kit.Passes(2);
}

// Opening the inventory puts the object in hand back; closing it, once its bar is in, leaves
// the hand empty.
void EmptyHand(PuzzleKit& p_Kit) {
    p_Kit.RightClick();
    ASSERT_TRUE(p_Kit.PassUntil([&] { return p_Kit.Mode() == KelMain_loop_INVENTAIRE; }, 10));
    p_Kit.PassUntil([] { return KelInterfaceJeu_GetFade() >= 1.0f; }, 30);
    p_Kit.RightClick();
    ASSERT_TRUE(p_Kit.PassUntil([&] { return p_Kit.Mode() == KelMain_loop_WARP; }, 10));
    ASSERT_EQ(p_Kit.ObjetEnMain(), "");
}

// Whether the scale, as it shows, is tipped to the left (its frame 1) or not (frame 0).
bool TippedLeft(PuzzleKit& p_Kit) {
    p_Kit.Aim(ScaleSpot);
    p_Kit.Passes(1);
    const int frame = p_Kit.FrameShownAt(ScaleColour, 2, -20, -20);
    EXPECT_GE(frame, 0) << "the scale hangs";
    return frame == 1;
}

TEST(FeathersKit, TheChestOpenedTheScaleHungAndTheHeaviestFeatherFoundLaidOnTheJudgement) {
    PuzzleKit kit;
    kit.WriteChapter(0, FeathersChapter());
    kit.Start();
    ASSERT_EQ(kit.Variable("VUE"), 3) << kit.Log();

    // The chest, opened with the key from the bag.
    ASSERT_TRUE(kit.TakeObject("LDM_CLEFCOFFRE")) << kit.Log();
    ClickAt(kit, Chest);
    EXPECT_EQ(kit.Flag(76), 1) << kit.Log();
    EXPECT_FALSE(kit.Carries("LDM_CLEFCOFFRE"));
    EXPECT_EQ(kit.ObjetEnMain(), "");
    EXPECT_TRUE(kit.LogHas("(PlaySound = 10)"));
    // Once the lid's opening has played, the psychopomp has something to say of the feathers.
    EXPECT_TRUE(kit.PassUntil([&] { return kit.LogHas("(EnableSuj,CHF_PSYCHOP,DIAL_TOUTES_PLUMES)"); }, 60));
    // The feathers, taken out of the open chest by the chapter.
    ClickAt(kit, Chest);
    for (int k = 0; k < 10; ++k)
        ASSERT_TRUE(kit.Carries(Feather(k))) << k << kit.Log();
    int weight[10];
    for (int k = 0; k < 10; ++k)
        weight[k] = kit.Flag(545 + k);
    EXPECT_TRUE(std::is_permutation(std::begin(weight), std::end(weight),
                                    std::begin({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})));

    // The scale, hung from its hook: level with both pans empty.
    ASSERT_TRUE(kit.TakeObject("LDM_BALANCE_PR")) << kit.Log();
    ClickAt(kit, Hook);
    EXPECT_EQ(kit.Flag(79), 1);
    EXPECT_FALSE(kit.Carries("LDM_BALANCE_PR"));
    EXPECT_FALSE(TippedLeft(kit));

    // The heaviest found by the scale alone: the heavier of each weighing stays in its pan, the
    // other goes back into the bag, and the next feather goes into the free pan.
    int champion = 0;
    tools::PuzzleSpot championPan = LeftPan, freePan = RightPan;
    ASSERT_TRUE(kit.TakeObject(Feather(0)));
    ClickAt(kit, LeftPan);
    ASSERT_FALSE(kit.Carries(Feather(0))) << "laid in the pan";
    EXPECT_TRUE(TippedLeft(kit)) << "a feather against an empty pan";
    for (int k = 1; k < 10; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(kit.TakeObject(Feather(k))) << kit.Log();
        ClickAt(kit, freePan);
        ASSERT_EQ(kit.ObjetEnMain(), "") << "laid in the pan";
        const bool leftHeavier = TippedLeft(kit);
        const bool championLeft = championPan.heading == LeftPan.heading;
        const int left = championLeft ? champion : k, right = championLeft ? k : champion;
        EXPECT_EQ(leftHeavier, weight[left] > weight[right]) << left << " against " << right;
        // The lighter back into the hand, and so into the bag.
        const bool championHeavier = leftHeavier == championLeft;
        ClickAt(kit, championHeavier ? freePan : championPan);
        const int lighter = championHeavier ? k : champion;
        ASSERT_EQ(kit.ObjetEnMain(), Feather(lighter));
        if (!championHeavier) {
            champion = k;
            std::swap(championPan, freePan);
        }
    }
    EXPECT_EQ(weight[champion], 9);
    EmptyHand(kit);
    ClickAt(kit, championPan);
    ASSERT_EQ(kit.ObjetEnMain(), Feather(champion));

    // To the judgement, view 20, past the Isis wall and the scale's view.
    for (const int vue : {4, 7, 8, 9, 10, 11, 20})
        WalkTo(kit, {Ahead, 0.0f}, vue);
    kit.Aim(Judgement);
    kit.Passes(2);
    EXPECT_NE(kit.FrameShownAt(FeatherColour, 1, 4, 4), 0) << "no feather on the judgement yet";
    ASSERT_TRUE(kit.TakeObject(Feather(champion))) << kit.Log();
    ClickAt(kit, Judgement);
    EXPECT_EQ(kit.Flag(84), 10) << "the heaviest's weight + 1";
    for (int k = 0; k < 10; ++k)
        EXPECT_FALSE(kit.Carries(Feather(k))) << k;
    EXPECT_EQ(kit.ObjetEnMain(), "");
    EXPECT_TRUE(kit.LogHas("(KillSuj,CHF_PSYCHOP,DIAL_GP)"));
    kit.Aim(Judgement);
    kit.Passes(2);
    EXPECT_EQ(kit.FrameShownAt(FeatherColour, 1, 4, 4), 0) << "the chosen feather lies on the judgement";
}

} // namespace
