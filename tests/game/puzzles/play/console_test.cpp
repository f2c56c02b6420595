// The handheld console played by presses on its button on the manual clock: the throw each
// indicator frame gives, the result animation, the blinks and the close, in the real game with
// probe pictures for the console's.
#include "game/kernel/config.h"
#include "game/kernel/input.h"
#include "game/kernel/main.h"
#include "game/puzzles/gboy.h"
#include "game/sound/sound.h"
#include "tests/support/puzzle_unit.h"

#include <gtest/gtest.h>

using testing_support::DrawnSprite;
using Strings = std::vector<std::string>;
using Sprites = std::vector<DrawnSprite>;

namespace {

// The console's screen background; the indicator's pictures lie between the columns' and it.
constexpr std::int32_t ScreenBackground = 240;

class Console : public testing_support::PuzzleUnitTest {
protected:
    // Each test opens the console on its screen.
    void Open(std::int32_t p_Width = 800, std::int32_t p_Height = 600) {
        StartIn("tourmagi.wam", 39, {}, 1, {{"GBoy.spr", ScreenBackground + 1}, {"Boitier.spr", 9}},
                Screen(p_Width, p_Height));
        KelGBoy_ReloadSprBank();
        KelGBoy_Start();
        Frame(0.0);
    }
    void TearDown() override {
        if (KelMain_GetLoop() == KelMain_loop_GBOY) KelGBoy_Close();
        PuzzleUnitTest::TearDown();
    }

    // One frame after the clock moved on; false once the console has finished.
    bool Frame(double p_Seconds) {
        Advance(p_Seconds);
        ClearSurface();
        const bool goesOn = KelGBoy_Continue();
        sprites = PuzzleUnitTest::Drawn(false);
        return goesOn;
    }

    // The indicator: the picture drawn last, among the console screen's beyond its columns.
    std::int32_t Indicator() const {
        std::int32_t indicator = -1;
        for (const DrawnSprite& s : sprites)
            if (s.bank == "GBoy.spr" && s.number >= 42 && s.number < ScreenBackground) indicator = s.number;
        return indicator;
    }

    // Frames shorter than a tick until the indicator shows p_Frame.
    void RunTo(std::int32_t p_Frame) {
        for (int i = 0; i < 1000 && Indicator() != p_Frame; ++i)
            Frame(0.04);
        ASSERT_EQ(Indicator(), p_Frame);
    }

    void Press(std::int32_t p_Dx = 0, std::int32_t p_Dy = 0) {
        KelMouse_X = 800 - 97 + p_Dx;
        KelMouse_Y = 600 - 32 + p_Dy;
        KelMouse_LeftClick = 1;
        Frame(0.0);
    }

    // Frames until the console finishes; the times the throw display went off meanwhile.
    int RunToEnd() {
        int blinks = 0;
        bool shown = false;
        for (int i = 0; i < 2000; ++i) {
            if (!Frame(0.04)) return blinks;
            bool now = false;
            for (const DrawnSprite& s : sprites)
                now = now || (s.bank == "Boitier.spr" && s.number >= 3 && s.number <= 8);
            if (shown && !now) ++blinks;
            shown = now;
        }
        ADD_FAILURE() << "the console never finished";
        return blinks;
    }

    Sprites sprites; // the last frame's
};

// The indicator frame the press lands on, and the throw it gives (0: the press is lost). One
// test per frame: each plays the indicator up to its frame on the console's own clock, and under
// the sanitizers on a busy machine twelve in a row came near the time limit.
struct ThrowCase {
    std::int32_t frame, expected;
};
void PrintTo(const ThrowCase& p_Case, std::ostream* p_Out) {
    *p_Out << "frame " << p_Case.frame << ", throw " << p_Case.expected;
}
class ConsoleThrow : public Console, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(ConsoleThrow, EachIndicatorFrameGivesItsThrow) {
    const auto [frame, expected] = GetParam();
    Open();
    RunTo(frame);
    Press();
    if (expected == 0) {
        // The press is lost: the indicator runs on and wraps from 141 to 43.
        RunTo(141);
        Frame(0.07);
        EXPECT_EQ(Indicator(), 43);
        EXPECT_EQ(KelGBoy_Resultat, 0);
        return;
    }
    EXPECT_EQ(RunToEnd(), 3) << "three blinks";
    EXPECT_EQ(KelGBoy_Resultat, expected);
}

INSTANTIATE_TEST_SUITE_P(Frames, ConsoleThrow,
                         ::testing::Values(ThrowCase{112, 0}, ThrowCase{113, 1}, ThrowCase{115, 1},
                                           ThrowCase{116, 2}, ThrowCase{122, 2}, ThrowCase{123, 3},
                                           ThrowCase{126, 4}, ThrowCase{128, 5}, ThrowCase{129, 6},
                                           ThrowCase{132, 6}, ThrowCase{133, 0}, ThrowCase{141, 0}),
                         [](const ::testing::TestParamInfo<ThrowCase>& p_Info) {
                             return "Frame" + std::to_string(p_Info.param.frame);
                         });

TEST_F(Console, PressesAfterTheResultChangeNothingAndTheIndicatorStopsAt141) {
    Open();
    RunTo(113);
    Press();
    RunTo(116 + 26); // the result's strip from its threshold on
    for (int i = 0; i < 30; ++i) {
        Press();
        Frame(0.07);
    }
    EXPECT_EQ(Indicator(), 141 + 26);
    RunToEnd();
    EXPECT_EQ(KelGBoy_Resultat, 1);
}

TEST_F(Console, TheButtonIsADiscOfFifteenPixels) {
    Open();
    const struct {
        std::int32_t dx, dy;
        bool on;
    } cases[] = {{0, 0, true},   {14, 5, true},   {-10, 11, true},
                 {15, 0, false}, {12, -9, false}, {0, 16, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        Press(c.dx, c.dy);
        std::vector<std::int32_t> buttons;
        for (const DrawnSprite& s : sprites)
            if (s.bank == "Boitier.spr" && (s.number == 1 || s.number == 2)) buttons.push_back(s.number);
        EXPECT_EQ(buttons, std::vector<std::int32_t>{c.on ? 1 : 2}) << "the pressed button";
    }
}

TEST_F(Console, AFrameDrawsTheCasingScreenColumnsAndIndicatorFromTheFullSize) {
    Open(1024, 768);
    Frame(0.0);
    EXPECT_EQ(sprites, (Sprites{{"Boitier.spr", 0, 624, 468},
                                {"Boitier.spr", 2, 624, 468},
                                {"GBoy.spr", 0, 774, 558},
                                {"GBoy.spr", 7, 774, 558},
                                {"GBoy.spr", 14, 774, 558},
                                {"GBoy.spr", 21, 774, 558},
                                {"GBoy.spr", 28, 774, 558},
                                {"GBoy.spr", 35, 774, 558},
                                {"GBoy.spr", 42, 774, 558},
                                {"GBoy.spr", 240, 774, 558}}));
}

TEST_F(Console, TheFirstReadingAddsNothingAndAPauseRunsEveryMissedTick) {
    Open();
    EXPECT_EQ(Indicator(), 42);
    Frame(0.5);
    EXPECT_EQ(Indicator(), 42) << "the first reading of the timer";
    Frame(1.0);
    EXPECT_EQ(Indicator(), 57) << "fifteen ticks at once";
}

TEST_F(Console, EscapeMidAnimationKeepsTheColumnsLitSoFar) {
    Open();
    KelSound_SetMusicVolume(99);
    KelGBoy_SavedMusicVolume = 40;
    RunTo(129);
    Press();
    for (int i = 0; i < 1000 && KelGBoy_Resultat < 2; ++i)
        Frame(0.04);
    ASSERT_EQ(KelGBoy_Resultat, 2);
    ClearRecords();
    KelGBoy_Close();
    EXPECT_EQ(KelGBoy_Resultat, 2);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    EXPECT_EQ(KelSound_MusicVolume, 40);
    EXPECT_EQ(Commands(), (Strings{"(StopMusik=1)", "(StartMusik=6)"}));
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);
    ClearRecords();
    KelGBoy_Close();
    EXPECT_EQ(Lines(), (Strings{"<<< erreur : KelGBoy_Close() : déjà fermé. >>>"}));
    EXPECT_TRUE(Commands().empty());
    KelGBoy_Start();
}

} // namespace
