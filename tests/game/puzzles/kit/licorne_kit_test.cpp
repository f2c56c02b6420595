// The unicorn race played by input alone: the garden's zone raises flag 147, the race opens after
// its movie, four beacons come from the reserve by cursor moves and clicks, one is picked up and
// sent back with the right button, and a click near the start node runs the race to the horn; and
// the race's 3D display opened on its own.
#include "framework/bitmap.h"
#include "framework/camera.h"
#include "game/kernel/display.h"
#include "game/kernel/input.h"
#include "game/puzzles/licorne.h"
#include "game/puzzles/licorne_display.h"
#include "game/scene3d/db_scene.h"
#include "tests/support/puzzle_kit.h"
#include "tools/writers/hnm_encoder.h"
#include "tools/demo/licorne_scene.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/tga_writer.h"
#include "tools/writers/zbf_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

using testing_support::PuzzleKit;

namespace {

// Where the garden's view 19 holds the race's zone.
const tools::PuzzleSpot RaceZone{1.5707964f, 0.0f};

std::string GardenChapter() {
    return tools::ChapterWriter()
        .Init()
        .Set("(MONDE=1)")
        .Set("(CHANGEWAM=jardin.wam)")
        .Set("(VUE=19)")
        .FinInit()
        .Label(1)
        .Con("(CLICZONE=BAG_ZONE_LICORNE)")
        .Set("(FLAG147=1)")
        .Set("(HIDEOBJET=BAG_BOULE_LAITEUSE)")
        .Text();
}

// The race opened from the garden's zone, after its movie when the tree has one.
void OpenRace(PuzzleKit& p_Kit, bool p_Movie) {
    p_Kit.WriteChapter(0, GardenChapter());
    p_Kit.Start();
    ASSERT_EQ(p_Kit.Variable("VUE"), 19) << p_Kit.Log();
    p_Kit.Aim(RaceZone);
    p_Kit.Passes(2);
    p_Kit.Click();
    if (p_Movie) {
        ASSERT_TRUE(p_Kit.PassUntil([&] { return p_Kit.Mode() == 4; }, 20)) << p_Kit.Log();
        EXPECT_TRUE(p_Kit.LogHas("cine077.hnm"));
    }
    ASSERT_TRUE(p_Kit.PassUntil([&] { return p_Kit.Mode() == 11; }, 200)) << p_Kit.Log();
    ASSERT_EQ(p_Kit.Flag(147), 1);
    p_Kit.Passes(2);
}

// The race's opening movie: eight small grey frames at 25 a second.
void WriteRaceMovie(PuzzleKit& p_Kit) {
    std::vector<HnmMovieFrame> frames(8);
    for (std::size_t f = 0; f < frames.size(); ++f)
        frames[f].rgb.assign(64 * 48, 0x101010u * static_cast<std::uint32_t>(4 + f));
    const auto movie = HnmEncodeMovie(64, 48, 8, frames);
    p_Kit.Write("Datas/hnm/HNM640/hoggar/cine077.hnm", std::string(movie.begin(), movie.end()));
}

// Window positions at 640 x 480: a node's point of the race's screen table, the reserve, and the
// cursor position that drags a pawn onto a node (the board plane spans the window).
std::pair<int, int> NodeOnScreen(int p_Column, int p_Row) {
    constexpr int rows[7][3] = {{130, 88, 698}, {183, 78, 705}, {238, 67, 713}, {296, 56, 722},
                                {359, 45, 732}, {426, 34, 743}, {497, 22, 755}};
    const int x = rows[p_Row][1] + (rows[p_Row][2] - rows[p_Row][1]) * p_Column / 10;
    return {static_cast<int>(640.0f * 0.00125f * static_cast<float>(x)),
            static_cast<int>(480.0f * 0.0016666667f * static_cast<float>(rows[p_Row][0]))};
}
constexpr std::pair<int, int> Reserve{344, 456};
std::pair<int, int> DragTo(int p_Column, int p_Row) {
    return {std::min(64 * p_Column, 639), std::min(80 * p_Row, 479)};
}

void LayFromReserve(PuzzleKit& p_Kit, int p_Column, int p_Row) {
    p_Kit.MoveCursorTo(Reserve.first, Reserve.second);
    p_Kit.Click();
    const auto [x, y] = DragTo(p_Column, p_Row);
    p_Kit.MoveCursorTo(x, y);
    p_Kit.Passes(1);
    p_Kit.Click();
    p_Kit.Passes(1);
}

TEST(UnicornRaceKit, FourBeaconsLaidByTheMouseLeadTheUnicornToItsHorn) {
    testing_support::KitOptions options;
    // Coarse passes: the race's fixed steps do not depend on them, and it runs for half a minute.
    options.stepMs = 200;
    PuzzleKit kit(options);
    WriteRaceMovie(kit);
    OpenRace(kit, true);

    const std::pair<int, int> beacons[] = {{7, 1}, {3, 6}, {0, 3}, {2, 0}};
    for (int i = 0; i < 4; ++i) {
        LayFromReserve(kit, beacons[i].first, beacons[i].second);
        EXPECT_TRUE(kit.LogHas("Balise #" + std::to_string(i) + " placée en (" +
                               std::to_string(beacons[i].first) + ";" + std::to_string(beacons[i].second) +
                               ")"))
            << kit.Log();
    }
    EXPECT_TRUE(kit.LogHas("Les 4 Balises sont placées !!!"));

    // A fifth beacon is refused: the reserve takes no click.
    LayFromReserve(kit, 5, 3);
    EXPECT_EQ(kit.LogCount("Balise #"), 4);

    // Beacon 0 picked up from its node, dragged elsewhere and sent back with the right button.
    const auto [bx, by] = NodeOnScreen(7, 1);
    kit.MoveCursorTo(bx, by);
    kit.Click();
    const auto [mx, my] = DragTo(5, 3);
    kit.MoveCursorTo(mx, my);
    kit.Passes(2);
    kit.RightClick();
    kit.Passes(2);
    EXPECT_EQ(kit.LogCount("Balise #"), 4);

    // 25 pixels from the start node still hits it.
    const auto [sx, sy] = NodeOnScreen(10, 6);
    kit.MoveCursorTo(sx - 25, sy);
    kit.Click();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.LogHas("Licorne Debut"); }, 10)) << kit.Log();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() != 11; }, 3000)) << kit.Log();
    EXPECT_TRUE(kit.LogHas("-- Victoire !!!"));
    EXPECT_TRUE(kit.LogHas("Gagné !"));
    EXPECT_FALSE(kit.LogHas("Perdu !"));
    EXPECT_EQ(kit.Mode(), 3);
    EXPECT_EQ(kit.Flag(147), 0);
    EXPECT_EQ(kit.Flag(149), 1);
    EXPECT_EQ(kit.Flag(146), 1);
    EXPECT_EQ(kit.ObjetEnMain(), "BAG_CORNE_LICORNE");
    EXPECT_TRUE(kit.Carries("BAG_CORNE_LICORNE"));
    EXPECT_TRUE(kit.LogHas("Licorne stop"));
    // Closed, it does not open again.
    kit.Passes(5);
    EXPECT_EQ(kit.Mode(), 3);
}

TEST(UnicornRaceKit, EscapeGivesTheRaceUpAndGivesTheBallBack) {
    PuzzleKit kit;
    OpenRace(kit, false);
    LayFromReserve(kit, 7, 1);
    // 25 pixels from a laid beacon's node picks nothing up.
    const auto [bx, by] = NodeOnScreen(7, 1);
    kit.MoveCursorTo(bx + 25, by);
    kit.Click();
    kit.Passes(2);
    // Opening the race again while it runs is refused, and leaves the input free: Escape still acts.
    KelLicorne_Start();
    EXPECT_TRUE(kit.LogHas("KelLicorne_Start(): deja en KelMain_loop_LICORNE!!"));
    EXPECT_EQ(KelMain_InputFrozen, 0);
    kit.Escape();
    kit.Passes(2);
    EXPECT_EQ(kit.Mode(), 3);
    EXPECT_TRUE(kit.LogHas("Licorne stop"));
    for (int flag : {147, 149, 146, 148})
        EXPECT_EQ(kit.Flag(flag), 0) << flag;
    EXPECT_TRUE(kit.Carries("BAG_BOULE_LAITEUSE"));
    EXPECT_FALSE(kit.LogHas("Licorne Debut"));
}

// The display on its own at 800 x 600, over the demo's files or over a background whose depth lies
// in front of everything.
class UnicornDisplayKit : public ::testing::Test {
protected:
    void SetUp() override {
        kit.WriteChapter(0, GardenChapter());
        kit.Start();
    }
    PuzzleKit kit;
};

TEST_F(UnicornDisplayKit, TheNodesComeFromTheDummiesAndThe800FilesAreRead) {
    CPuzzle_Licorne display(800, 600);
    ASSERT_TRUE(display.Open());
    EXPECT_TRUE(kit.LogHas("Image en 800x600..."));
    EXPECT_TRUE(kit.LogHas("Header : W:800 H:600"));
    EXPECT_EQ(CPuzzleLicorne_GetWidth(), 800);
    EXPECT_EQ(CPuzzleLicorne_GetHeight(), 600);
    for (int c = 0; c < 11; ++c)
        for (int r = 0; r < 7; ++r) {
            const CVector3 want = tools::LicorneNodePoint(c, r), got = display.GetNodePosition(c, r);
            EXPECT_NEAR(got.x, want.x, 1e-3f) << c << ";" << r;
            EXPECT_NEAR(got.z, want.z, 1e-3f) << c << ";" << r;
        }
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(display.GetNodePosition(c, 7).x, tools::LicorneNodePoint(c, 7).x, 1e-3f);
    for (int c = 4; c < 11; ++c) {
        const CVector3 rest = display.GetNodePosition(c, 7);
        EXPECT_EQ(rest.x, 0.0f);
        EXPECT_EQ(rest.y, 0.0f);
        EXPECT_EQ(rest.z, 0.0f);
    }
    for (const auto& [c, r] : {std::pair{-1, 3}, {4, -1}}) {
        const CVector3 far = display.GetNodePosition(c, r);
        EXPECT_EQ(far.x, 100000.0f);
        EXPECT_EQ(far.z, 100000.0f);
    }
    EXPECT_EQ(display.GetLicorneFrameCount(1), 12);
    EXPECT_EQ(display.GetTribeteFrameCount(1), 20);
    // Each node seen through the scene's camera lands on the race's screen table.
    CCamera camera = display.Scene(3)->GetCamera(0);
    for (int c = 0; c < 11; ++c)
        for (int r = 0; r < 7; ++r) {
            const CVector3 p = display.GetNodePosition(c, r);
            const CVector3 rel = camera.Transform().WorldRotation().Conjugate().Rotate(
                p.Sub(camera.Transform().WorldPosition()));
            const float sx = camera.CenterX() + camera.FocalX() * rel.x / rel.z;
            const float sy = camera.CenterY() + camera.FocalY() * rel.y / rel.z;
            std::int32_t x, y;
            KelLicorne_CaseToScreen(c, r, x, y);
            EXPECT_NEAR(sx, static_cast<float>(x) * 800.0f / static_cast<float>(KelDisplay_GetScreenWidth()),
                        4.5f)
                << c << ";" << r;
            EXPECT_NEAR(sy, static_cast<float>(y) * 600.0f / static_cast<float>(KelDisplay_GetScreenHeight()),
                        4.5f)
                << c << ";" << r;
        }
}

TEST_F(UnicornDisplayKit, AMovingPawnShowsOverNearerSceneryAndAScaleOfZeroIsOne) {
    // A grey board whose every pixel lies nearer than anything of the race.
    TgaImageSpec spec;
    spec.m_Width = 800;
    spec.m_Height = 600;
    spec.m_BitsPerPixel = 24;
    spec.m_TopDown = true;
    const std::vector<std::uint8_t> grey(800 * 600 * 3, 0x80);
    const auto tga = TgaEncode(spec, grey);
    kit.Write("Datas/map/PL_Fond800.tga", std::string(tga.begin(), tga.end()));
    const float nearest = 1.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &nearest, 4);
    const std::vector<std::uint32_t> depths(800 * 600, bits);
    const auto zbf = tools::ZbfEncode(800, 600, depths);
    kit.Write("Datas/map/PL_Fond800.zbf", std::string(zbf.begin(), zbf.end()));

    CPuzzle_Licorne display(800, 600);
    ASSERT_TRUE(display.Open());
    display.SetPionPosition(0, display.GetNodePosition(5, 3));
    display.SetPionScale(0, 0.0f);
    EXPECT_EQ(display.Scene(2)->FindObject("pion-bleu_80")->m_Node.WorldScale(), 1.0f);
    CPixelFormat format;
    KelDisplay_GetPixelFormat(format);
    CMemorySurface target(800, 600, format);
    // The pawn stands on the node and rises above it on the screen.
    const auto pawnPixel = [&] {
        KelDisplay_LockSurfaceObject(target);
        const std::ptrdiff_t bytes = format.m_BitsPerPixel / 8;
        const std::uint8_t* row = target.m_Pixels + bytes * target.m_Pitch * 288;
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + bytes * 389, static_cast<std::size_t>(bytes));
        KelDisplay_UnlockSurfaceObject(target);
        return pixel;
    };
    display.Display(target, 0, -1);
    const std::uint32_t hidden = pawnPixel();
    display.Display(target, 0, 0);
    const std::uint32_t moving = pawnPixel();
    EXPECT_NE(hidden, moving);
    display.Display(target, 0, -1);
    EXPECT_EQ(pawnPixel(), hidden);
}

TEST_F(UnicornDisplayKit, ASecondInitialisationThrows) {
    EXPECT_THROW(CPuzzleLicorne_Initialize(), std::runtime_error);
}

} // namespace
