// The demo's tower board game (tourmagi.wam) played by input alone: a click on the next-square
// zone, the demon's moves, a press on the handheld console's button and the player's move.
#include "game/kernel/main.h"
#include "tests/support/puzzle_kit.h"
#include "tools/demo/demo_menus.h"
#include "tools/demo/tower_garden_worlds.h"
#include "tools/writers/scenario_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

using testing_support::PuzzleKit;

namespace {

constexpr float Ahead = 1.5707964f;

std::string Chapter(const char* p_Wam, int p_Vue, bool p_Map = false,
                    const std::vector<std::string>& p_Flags = {}) {
    tools::ChapterWriter chapter;
    chapter.Init();
    for (const std::string& flag : p_Flags)
        chapter.Set(flag);
    chapter.Set("(MONDE=1)").Set(std::string("(CHANGEWAM=") + p_Wam + ")");
    chapter.Set("(VUE=" + std::to_string(p_Vue) + ")");
    if (p_Map) chapter.Set("(SACADOS=BAG_MAP_TOUR)");
    return chapter.FinInit().Text();
}

// Whether the pawn of that colour channel (16 red, the demon's; 0 blue, the player's) is drawn
// at the place of the square's table entry, scaled from 800 to 1024.
bool PawnAt(const testing_support::Capture& p_Frame, int p_X, int p_Y, int p_Lift, int p_Channel) {
    const int x = static_cast<int>(static_cast<float>(p_X) * 1.28f) + 8;
    const int y = static_cast<int>(static_cast<float>(p_Y - p_Lift) * 1.28f) + 12;
    const std::uint32_t pixel = p_Frame.At(x, y);
    for (int shift : {0, 8, 16}) {
        const std::uint32_t value = (pixel >> shift) & 0xFF;
        if (shift == p_Channel ? value < 0x80 : value > 0x10) return false;
    }
    return true;
}

// The map in the hand opens at once and leaves the hand empty.
void OpenTheMap(PuzzleKit& p_Kit) {
    ASSERT_TRUE(p_Kit.Carries("BAG_MAP_TOUR"));
    p_Kit.TakeObject("BAG_MAP_TOUR");
    ASSERT_TRUE(p_Kit.PassUntil([&] { return p_Kit.Mode() == 10; }, 10)) << p_Kit.Log();
    p_Kit.Passes(3);
}

// The throw logged by the board game, 0 when none was.
int LoggedThrow(const PuzzleKit& p_Kit) {
    const std::string log = p_Kit.Log();
    const std::string mark = "Resultat console : ";
    const std::size_t at = log.find(mark);
    return at == std::string::npos ? 0 : std::stoi(log.substr(at + mark.size()));
}

TEST(TowerKit, OneTurnTheDemonsMovesTheConsolesThrowAndThePlayersMove) {
    PuzzleKit kit;
    kit.WriteChapter(0, Chapter("tourmagi.wam", 39));
    kit.Start();
    ASSERT_EQ(kit.Variable("VUE"), 39) << kit.Log();
    EXPECT_EQ(kit.Flag(800), 39);
    EXPECT_EQ(kit.Flag(801), 40);

    kit.Aim({Ahead, -0.2f});
    kit.Click();
    // The demon throws 6 from 40: a lion on 46 sends it on to 56; then the console opens.
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == 12; }, 300)) << kit.Log();
    EXPECT_EQ(kit.Flag(801), 56);
    EXPECT_TRUE(kit.LogHas("Démon Lion"));

    // The indicator starts at 42 and moves 15 frames a second: about five seconds later it is
    // near 118, in the window of a throw of 2.
    kit.MoveCursorTo(640 - 97, 480 - 32);
    kit.Passes(125);
    kit.Click();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == 3; }, 200)) << kit.Log();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Flag(800) != 39; }, 50)) << kit.Log();
    const int throwValue = LoggedThrow(kit);
    EXPECT_GE(throwValue, 1);
    EXPECT_LE(throwValue, 3);
    EXPECT_EQ(kit.Flag(800), 39 + throwValue);
    kit.Passes(5);
    EXPECT_EQ(kit.Variable("VUE"), 39 + throwValue);
}

TEST(TowerKit, TheTowerMapOpenedFromTheBagDrawsBothPawnsScaledToTheScreen) {
    testing_support::KitOptions options;
    options.width = 1024;
    options.height = 768;
    PuzzleKit kit(options);
    kit.WriteChapter(0, Chapter("tourmagi.wam", 39, true));
    kit.Start();
    OpenTheMap(kit);
    const testing_support::Capture frame = kit.Frame();
    EXPECT_TRUE(PawnAt(frame, 356, 440, 15, 16)) << "the demon on 40";
    EXPECT_TRUE(PawnAt(frame, 312, 442, 25, 0)) << "the player on 39";
    kit.Click();
    kit.Passes(2);
    EXPECT_EQ(kit.Mode(), 3);
}

TEST(TowerKit, TheTowerMapInTheGardenDrawsNoPawn) {
    testing_support::KitOptions options;
    options.width = 1024;
    options.height = 768;
    PuzzleKit kit(options);
    kit.WriteChapter(0, Chapter("jardin.wam", 20, true));
    kit.Start();
    OpenTheMap(kit);
    const testing_support::Capture frame = kit.Frame();
    EXPECT_FALSE(PawnAt(frame, 356, 440, 15, 16));
    EXPECT_FALSE(PawnAt(frame, 312, 442, 25, 0));
}

// Pixels near a colour in a box of the frame's middle.
int CentrePixels(const testing_support::Capture& p_Frame, std::uint32_t p_Colour, int p_Half) {
    int count = 0;
    for (int y = p_Frame.height / 2 - p_Half; y < p_Frame.height / 2 + p_Half; ++y)
        for (int x = p_Frame.width / 2 - p_Half; x < p_Frame.width / 2 + p_Half; ++x) {
            bool near = true;
            for (int shift : {0, 8, 16})
                near = near && std::abs(static_cast<int>((p_Frame.At(x, y) >> shift) & 0xFF) -
                                        static_cast<int>((p_Colour >> shift) & 0xFF)) <= 6;
            count += near;
        }
    return count;
}

// The same once the view is turned to the spot.
int PixelsAt(PuzzleKit& p_Kit, const tools::PuzzleSpot& p_Spot, std::uint32_t p_Colour, int p_Half) {
    p_Kit.Aim(p_Spot);
    p_Kit.Passes(2);
    return CentrePixels(p_Kit.Frame(), p_Colour, p_Half);
}

// The square's plate (its ground and its ink) around the middle of the last frame, the view
// left as the game turned it.
std::pair<int, int> PlateAhead(const PuzzleKit& p_Kit, std::int32_t p_Square) {
    const testing_support::Capture frame = p_Kit.Frame();
    return {CentrePixels(frame, tools::TowerPlateColour(p_Square), 60), CentrePixels(frame, 0xF8F4E0, 60)};
}

// Every way onto a square turns the player to its plate: the corridor's link onto the first
// square, a move by the console's throw, and a game saved there and loaded back.
TEST(TowerKit, EveryArrivalFacesTheSquaresPlate) {
    {
        SCOPED_TRACE("from the corridor");
        PuzzleKit kit;
        kit.WriteChapter(0, Chapter("couloir.wam", 20));
        kit.Start();
        kit.Aim({Ahead + 0.6f, 0.0f}); // the link into the tower
        kit.Click();
        ASSERT_TRUE(kit.PassUntil([&] { return kit.LogHas("------- Warp tour39"); }, 60)) << kit.Log();
        kit.Passes(2);
        const auto [ground, ink] = PlateAhead(kit, 39);
        EXPECT_GE(ground, 1000);
        EXPECT_GE(ink, 300);
    }
    SCOPED_TRACE("after a throw");
    PuzzleKit kit;
    // Set up once: a load runs the chapter's opening again, which must leave the loaded view.
    tools::ChapterWriter chapter;
    chapter.Init()
        .Label(1)
        .Con("(FLAG700=0)")
        .Set("(MONDE=1)")
        .Set("(CHANGEWAM=tourmagi.wam)")
        .Set("(VUE=39)")
        .Set("(FLAG700=1)")
        .Label(2)
        .FinInit();
    kit.WriteChapter(0, chapter.Text());
    kit.Start();
    kit.Aim({Ahead, -0.2f});
    kit.Click();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == 12; }, 300)) << kit.Log();
    kit.MoveCursorTo(640 - 97, 480 - 32);
    kit.Passes(125);
    kit.Click();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == 3 && kit.Variable("VUE") != 39; }, 250))
        << kit.Log();
    kit.Passes(2);
    const std::int32_t square = kit.Variable("VUE");
    ASSERT_EQ(square, 39 + LoggedThrow(kit));
    auto [ground, ink] = PlateAhead(kit, square);
    EXPECT_GE(ground, 1000);
    EXPECT_GE(ink, 300);

    SCOPED_TRACE("from a save");
    // The menu keeps the view's orientation for the save.
    kit.Escape();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == KelMain_loop_MENU; }, 10));
    kit.QuickSave(1);
    const tools::SprPicture back = tools::DemoMenuSprite("bt_retour", 640).front();
    kit.MoveCursorTo(back.X + back.Width / 2, back.Y + back.Height / 2);
    kit.Click();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == 3; }, 10));
    kit.Aim({Ahead, 0.0f});
    ASSERT_LT(PlateAhead(kit, square).first, 100) << "turned away";
    kit.QuickLoad(1);
    kit.Passes(3);
    ASSERT_EQ(kit.Variable("VUE"), square) << kit.Log();
    std::tie(ground, ink) = PlateAhead(kit, square);
    EXPECT_GE(ground, 1000);
    EXPECT_GE(ink, 300);
}

// Where the demon's pawn is drawn: the offset from the player's square of the one place among
// the four that shows it (0 for none), with the pixels seen at each place.
int PawnShownAt(PuzzleKit& p_Kit, std::string& p_Counts) {
    int shown = 0;
    p_Counts.clear();
    for (const int offset : {1, 2, -1, -2}) {
        const int pixels = PixelsAt(p_Kit, tools::TowerPawnSpot(offset), tools::TowerDemonColour, 40);
        p_Counts += std::to_string(offset) + ": " + std::to_string(pixels) + " ";
        if (pixels >= 100) shown = shown == 0 ? offset : 99;
    }
    return shown;
}

// A board as saved: the pawn's offset in the player's view (0 none), then after the demon's turn.
struct Board {
    int player, demon;
    int pawnBefore;
    int demonAfter;
    int pawnAfter;
};

class TowerPawnKit : public ::testing::TestWithParam<Board> {};

TEST_P(TowerPawnKit, TheDemonsPawnIsDrawnWhereTheRacePutsItAndTheSquareShowsItsPlate) {
    const Board& c = GetParam();
    PuzzleKit kit;
    std::vector<std::string> flags;
    if (c.player != 39 || c.demon != 40)
        flags = {"(FLAG800=" + std::to_string(c.player) + ")", "(FLAG801=" + std::to_string(c.demon) + ")",
                 "(FLAG914=1)"};
    kit.WriteChapter(0, Chapter("tourmagi.wam", c.player, false, flags));
    kit.Start();
    ASSERT_EQ(kit.Variable("VUE"), c.player) << kit.Log();
    ASSERT_EQ(kit.Flag(801), c.demon);
    std::string counts;
    EXPECT_EQ(PawnShownAt(kit, counts), c.pawnBefore) << counts;
    // The square's plate where the game turns the player who arrives: its ground and its ink.
    EXPECT_GE(PixelsAt(kit, tools::TowerPlateSpot(c.player), tools::TowerPlateColour(c.player), 60), 1000);
    EXPECT_GE(PixelsAt(kit, tools::TowerPlateSpot(c.player), 0xF8F4E0, 60), 300);

    kit.Aim({Ahead, -0.2f});
    kit.Click();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == 12; }, 300)) << kit.Log();
    EXPECT_EQ(kit.Flag(801), c.demonAfter);
    // Out of the console at once: no throw, the player stays.
    kit.Escape();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == 3; }, 100)) << kit.Log();
    ASSERT_EQ(kit.Variable("VUE"), c.player);
    EXPECT_EQ(PawnShownAt(kit, counts), c.pawnAfter) << counts;
}

// A new board, where a lion sends the demon far ahead; from out of sight to two squares ahead;
// to one behind; from two behind to four ahead; the player on a lion, and a serpent sends the
// demon back.
constexpr Board Boards[] = {
    {39, 40, 1, 56, 0}, {88, 84, 0, 90, 2}, {91, 84, 0, 90, -1}, {80, 78, -2, 84, 0}, {46, 44, -2, 40, 0}};
INSTANTIATE_TEST_SUITE_P(Boards, TowerPawnKit, ::testing::ValuesIn(Boards),
                         [](const ::testing::TestParamInfo<Board>& p_Info) {
                             return "Player" + std::to_string(p_Info.param.player) + "Demon" +
                                    std::to_string(p_Info.param.demon);
                         });

} // namespace
