// The ankh chest of LDMorts.wam played by input alone: a click on the chest in view 30 rings the
// lid's sound, opens the lid frame by frame and frees the sceptre inside; the lid stays open in
// the other views and across a save.
#include "tests/support/puzzle_kit.h"
#include "tools/writers/scenario_writer.h"

#include <gtest/gtest.h>

#include <vector>

using testing_support::PuzzleKit;

namespace {

constexpr float Ahead = 1.5707964f, Right = 0.0f, Left = 3.1415927f;
const tools::PuzzleSpot Chest{Right, -0.25f}, Sceptre{Right, -0.02f};

// The lid frame shown at an offset from the centre (beside the centre cursor), -1 when none is:
// the world writer paints its six frames in shades of 0xC08030.
int LidFrameAtCentre(const PuzzleKit& p_Kit, int p_Dx = 30, int p_Dy = 30) {
    return p_Kit.FrameShownAt(0xC08030, 6, p_Dx, p_Dy);
}

// Chapter 0 of these runs: the chest world's view 30, the chest closed.
std::string ChestChapter() {
    return tools::ChapterWriter()
        .Init()
        .Set("(MONDE=1)")
        .Set("(CHANGEWAM=LDMorts.wam)")
        .Set("(VUE=30)")
        .FinInit()
        .Text();
}

void StartInChestView(PuzzleKit& p_Kit) {
    p_Kit.WriteChapter(0, ChestChapter());
    p_Kit.Start();
    ASSERT_EQ(p_Kit.Variable("VUE"), 30) << p_Kit.Log();
}

// Clicks the chest and follows the lid; the frames it showed, in order, each once.
std::vector<int> OpenChest(PuzzleKit& p_Kit) {
    p_Kit.Aim(Chest);
    p_Kit.Passes(2);
    std::vector<int> shown = {LidFrameAtCentre(p_Kit)};
    p_Kit.Click();
    for (int i = 0; i < 20; ++i) {
        const int frame = LidFrameAtCentre(p_Kit);
        if (frame != shown.back()) shown.push_back(frame);
        p_Kit.Passes(1);
    }
    return shown;
}

TEST(AnkhChestKit, AClickOnTheChestRingsOpensTheLidAndFreesTheSceptre) {
    testing_support::KitOptions options;
    options.tree.sounds = true;
    PuzzleKit kit(options);
    StartInChestView(kit);
    // Shut, the sceptre inside cannot be taken.
    kit.Aim(Sceptre);
    kit.Click();
    kit.Passes(2);
    EXPECT_FALSE(kit.Carries("ANK_SCEPTRE"));
    EXPECT_EQ(kit.Flag(501), 0);

    EXPECT_EQ(OpenChest(kit), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(kit.LogCount("KelSound_LoadSfx(sfx\\sound111.apc) : OK"), 1) << kit.Log();
    EXPECT_EQ(kit.Flag(501), 1);

    // A second click on the open chest does nothing more.
    kit.Click();
    kit.Passes(3);
    EXPECT_EQ(LidFrameAtCentre(kit), 5);
    EXPECT_EQ(kit.LogCount("KelSound_LoadSfx(sfx\\sound111.apc)"), 1);

    kit.Aim(Sceptre);
    kit.Click();
    kit.Passes(2);
    EXPECT_TRUE(kit.Carries("ANK_SCEPTRE"));
    EXPECT_TRUE(kit.LogHas("Objet pris en spw : ANK_SCEPTRE"));
}

TEST(AnkhChestKit, TheOpenLidShowsFromViewTwentyEight) {
    PuzzleKit kit;
    StartInChestView(kit);
    ASSERT_EQ(OpenChest(kit).back(), 5);
    // Back to view 27 behind, then ahead to view 28, looking at the chest far ahead.
    kit.Aim({Left, 0.0f});
    kit.Click();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.LogHas("Warp ldmo27.tga"); }, 100)) << kit.Log();
    kit.Passes(5);
    kit.Aim({Ahead, 0.0f});
    kit.Click();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.LogHas("Warp ldmo28.tga"); }, 100)) << kit.Log();
    kit.Passes(5);
    kit.Aim({Ahead, -0.25f});
    kit.Passes(2);
    // Far off, the lid is small: looked at just beside the cursor.
    EXPECT_EQ(LidFrameAtCentre(kit, -12, -12), 5);
}

TEST(AnkhChestKit, ASaveMadeInViewThirtyLoadsOpenAndPickable) {
    PuzzleKit kit;
    StartInChestView(kit);
    kit.QuickSave(2); // shut
    ASSERT_EQ(OpenChest(kit).back(), 5);
    kit.QuickSave(1); // open
    ASSERT_FALSE(kit.Read("Datas/save/quick0_1.sav").empty()) << kit.Log();

    kit.QuickLoad(2);
    kit.Passes(5);
    EXPECT_EQ(kit.Flag(501), 0);
    kit.Aim(Chest);
    kit.Passes(2);
    EXPECT_EQ(LidFrameAtCentre(kit), 0) << "the earlier save shows the chest shut";

    kit.QuickLoad(1);
    kit.Passes(5);
    EXPECT_EQ(kit.Flag(501), 1);
    EXPECT_EQ(kit.Variable("VUE"), 30);
    kit.Aim(Chest);
    kit.Passes(2);
    EXPECT_EQ(LidFrameAtCentre(kit), 5);
    kit.Aim(Sceptre);
    kit.Click();
    kit.Passes(2);
    EXPECT_TRUE(kit.Carries("ANK_SCEPTRE"));
}

} // namespace
