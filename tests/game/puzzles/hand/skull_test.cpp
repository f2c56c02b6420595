// The skull an object in hand opens, in the real game: Start, Continue every frame with the
// mouse state, Stop when Continue reports the end; and the same jump to the hub without it.
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/main.h"
#include "game/puzzles/hand_overlays.h"
#include "tests/support/puzzle_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

using testing_support::DrawnSprite;
using Calls = std::vector<std::string>;

namespace {

class Skull : public testing_support::PuzzleUnitTest {
protected:
    // The game in hoggar, the skull's picture a probe.
    void SetUp() override { StartIn("hoggar.wam", 1, {}, 1, {{"GrandCrane.spr", 1}}); }
    void TearDown() override {
        if (KelMain_GetLoop() == KelMain_loop_CRANEBAGDAD) KelCraneBagdad_Stop();
        PuzzleUnitTest::TearDown();
    }
    // One frame as the frame task runs it: Continue, then Stop when it has finished.
    static bool Frame() {
        const bool goesOn = KelCraneBagdad_Continue();
        if (!goesOn) KelCraneBagdad_Stop();
        return goesOn;
    }
    static void Click(std::int32_t p_X, std::int32_t p_Y) {
        KelMouse_X = p_X;
        KelMouse_Y = p_Y;
        KelMouse_LeftClick = 1;
    }
    // The commands of the jump itself: the first six, up to the hub's view, and the chapter
    // after them. Entering the hub's view runs the hub's own commands in between.
    Calls Jump() const {
        const Calls commands = Commands();
        Calls jump(commands.begin(), commands.begin() + std::min<std::size_t>(6, commands.size()));
        for (std::size_t i = jump.size(); i < commands.size(); ++i)
            if (commands[i].rfind("(chapter=", 0) == 0) {
                jump.push_back(commands[i]);
                break;
            }
        return jump;
    }
    static Calls JumpTo(std::int32_t p_Vue) {
        return {"(ChangeCD=7)",   "(monde=5)",      "(changewam=Interdim.wam)",
                "(AngleWarpX=0)", "(AngleWarpY=0)", "(vue=" + std::to_string(p_Vue) + ")",
                "(chapter=52)"};
    }
};

TEST_F(Skull, ALeftClickJumpsToTheHubAndReturnsToTheWarpView) {
    std::srand(7);
    const int expectedVue = (std::srand(7), std::rand() % 6 + 2);
    std::srand(7);
    KelMain_SetLoop(KelMain_loop_INVENTAIRE);
    KelCraneBagdad_Start();
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_CRANEBAGDAD);
    Interp_CurrentWorld = 1;
    Click(10, 10);
    ClearRecords();
    ClearSurface();
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Jump(), JumpTo(expectedVue));
    EXPECT_EQ(DrawnOf("GrandCrane.spr"), (std::vector<DrawnSprite>{{"GrandCrane.spr", 0, 400, 300}}));
    EXPECT_EQ(Interp_Flags[890], 1);
    EXPECT_EQ(Interp_Flags[891], 1);
    EXPECT_EQ(Interp_Flags[892], 1);
    EXPECT_EQ(Interp_Flags[901], 1);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 0u);
    EXPECT_EQ(CountLog("Crane Bagdad stop"), 1u);

    // From paleo after hoggar: both marked, two of hoggar, bagdad and paleo counted.
    Interp_CurrentWorld = 4;
    KelCraneBagdad_Start();
    Click(10, 10);
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Interp_Flags[890], 4);
    EXPECT_EQ(Interp_Flags[894], 1);
    EXPECT_EQ(Interp_Flags[892], 2);
}

TEST_F(Skull, TheJumpWithoutTheOverlayMarksTheWorldOnly) {
    struct Case {
        int world;
        int marked; // 0: none
    };
    for (const Case& c : {Case{5, 895}, Case{3, 893}, Case{0, 0}, Case{7, 0}}) {
        SCOPED_TRACE(c.world);
        ClearFlags();
        ClearRecords();
        Interp_CurrentWorld = c.world;
        KelMouse_LeftClick = KelMouse_RightClick = 1;
        KelCraneBagdad_GotoInterdim();
        EXPECT_EQ(Interp_Flags[890], c.world);
        EXPECT_EQ(Interp_Flags[901], 0);
        EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP) << "no overlay opened";
        const Calls jump = Jump();
        ASSERT_EQ(jump.size(), 7u);
        EXPECT_EQ(jump.back(), "(chapter=52)");
        int marks = 0;
        for (int flag = 891; flag <= 897; ++flag)
            if (flag != 892) marks += Interp_Flags[flag];
        EXPECT_EQ(marks, c.marked != 0 ? 1 : 0);
        if (c.marked != 0) {
            EXPECT_EQ(Interp_Flags[c.marked], 1);
        }
        EXPECT_EQ(CountLog("hors de 1..5"), c.marked != 0 ? 0u : 1u);
    }
}

TEST_F(Skull, TheArrivalViewIsNeverTheFirst) {
    // Each jump loads the hub's world file and enters its view. With this seed every view from
    // 2 to 7 comes within the first ten jumps, and no other in forty.
    std::srand(1234);
    std::set<std::string> views;
    for (int jump = 0; jump < 40; ++jump) {
        ClearRecords();
        KelCraneBagdad_GotoInterdim();
        views.insert(Jump().at(5));
    }
    std::set<std::string> expected;
    for (int vue = 2; vue <= 7; ++vue)
        expected.insert("(vue=" + std::to_string(vue) + ")");
    EXPECT_EQ(views, expected);
}

TEST_F(Skull, ARightClickPutsItAwayToTheWarpViewWithFlagsUnchanged) {
    ClearFlags();
    KelMain_SetLoop(KelMain_loop_INVENTAIRE);
    KelCraneBagdad_Start();
    ClearRecords();
    ClearSurface();
    KelMouse_RightClick = 1;
    EXPECT_FALSE(Frame());
    EXPECT_EQ(DrawnOf("GrandCrane.spr"), (std::vector<DrawnSprite>{{"GrandCrane.spr", 0, 400, 300}}));
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    EXPECT_EQ(KelMouse_RightClick, 0);
    for (int flag = 890; flag <= 901; ++flag)
        EXPECT_EQ(Interp_Flags[flag], 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 0u);
    // Without a click it stays.
    KelCraneBagdad_Start();
    EXPECT_TRUE(Frame());
}

} // namespace
