// The demo's tower board game (tourmagi.wam) played by input alone: a click on the next-square
// zone, the demon's moves, a press on the handheld console's button and the player's move.
#include "tests/support/puzzle_kit.h"
#include "tools/writers/scenario_writer.h"

#include <gtest/gtest.h>

#include <string>

using testing_support::PuzzleKit;

namespace {

constexpr float Ahead = 1.5707964f;

std::string Chapter(const char* p_Wam, int p_Vue, bool p_Map = false) {
    tools::ChapterWriter chapter;
    chapter.Init().Set("(MONDE=1)").Set(std::string("(CHANGEWAM=") + p_Wam + ")");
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

} // namespace
