// The handheld console played by presses on its button on the manual clock: the throw each
// indicator frame gives, the result animation, the blinks and the close.
#include "game/kernel/config.h"
#include "game/kernel/input.h"
#include "game/puzzles/gboy.h"
#include "tests/game/puzzles/play/play_fakes.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace play_fakes;
using Strings = std::vector<std::string>;

namespace {

struct Sprite {
    std::string bank;
    std::int32_t number = 0, x = 0, y = 0;
};

Sprite Parse(const std::string& p_Line) {
    Sprite s;
    std::istringstream in(p_Line);
    in >> s.bank >> s.number >> s.x >> s.y;
    return s;
}

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        KelGBoy_MainInit();
        KelGBoy_Start();
        Frame(0.0);
    }
    void TearDown() override { KelGBoy_Close(); }

    // One frame after the clock moved on; false once the console has finished.
    bool Frame(double p_Seconds) {
        clock.Advance(p_Seconds);
        rec.sprites.clear();
        return KelGBoy_Continue();
    }

    // The indicator: the last sprite drawn, less the strip's offset.
    std::int32_t Drawn() { return Parse(rec.sprites.back()).number; }

    // Frames shorter than a tick until the indicator shows p_Frame.
    void RunTo(std::int32_t p_Frame) {
        for (int i = 0; i < 1000 && Drawn() != p_Frame; ++i)
            Frame(0.04);
        ASSERT_EQ(Drawn(), p_Frame);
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
            for (const std::string& line : rec.sprites) {
                const Sprite s = Parse(line);
                now = now || (s.bank == "Boitier.spr" && s.number >= 3 && s.number <= 8);
            }
            if (shown && !now) ++blinks;
            shown = now;
        }
        ADD_FAILURE() << "the console never finished";
        return blinks;
    }

    testing_support::ManualClock clock;
};

TEST_F(Console, EachIndicatorFrameGivesItsThrow) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {{112, 0}, {113, 1}, {115, 1}, {116, 2},
                                                           {122, 2}, {123, 3}, {126, 4}, {128, 5},
                                                           {129, 6}, {132, 6}, {133, 0}, {141, 0}};
    for (const auto& [frame, expected] : cases) {
        SCOPED_TRACE(frame);
        KelGBoy_Close();
        KelGBoy_Start();
        Frame(0.0);
        RunTo(frame);
        Press();
        if (expected == 0) {
            // The press is lost: the indicator runs on and wraps from 141 to 43.
            RunTo(141);
            Frame(0.07);
            EXPECT_EQ(Drawn(), 43);
            EXPECT_EQ(KelGBoy_Resultat, 0);
            continue;
        }
        EXPECT_EQ(RunToEnd(), 3) << "three blinks";
        EXPECT_EQ(KelGBoy_Resultat, expected);
    }
}

TEST_F(Console, PressesAfterTheResultChangeNothingAndTheIndicatorStopsAt141) {
    RunTo(113);
    Press();
    RunTo(116 + 26); // the result's strip from its threshold on
    for (int i = 0; i < 30; ++i) {
        Press();
        Frame(0.07);
    }
    EXPECT_EQ(Drawn(), 141 + 26);
    RunToEnd();
    EXPECT_EQ(KelGBoy_Resultat, 1);
}

TEST_F(Console, TheButtonIsADiscOfFifteenPixels) {
    const struct {
        std::int32_t dx, dy;
        bool on;
    } cases[] = {{0, 0, true},   {14, 5, true},   {-10, 11, true},
                 {15, 0, false}, {12, -9, false}, {0, 16, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        Press(c.dx, c.dy);
        const Sprite button = Parse(rec.sprites[1]);
        EXPECT_EQ(button.number, c.on ? 1 : 2) << "the pressed button";
    }
}

TEST_F(Console, AFrameDrawsTheCasingScreenColumnsAndIndicatorFromTheFullSize) {
    rec.screenWidth = 1024;
    rec.screenHeight = 768;
    Frame(0.0);
    EXPECT_EQ(rec.sprites, (Strings{"Boitier.spr 0 624 468", "Boitier.spr 2 624 468", "GBoy.spr 240 774 558",
                                    "GBoy.spr 0 774 558", "GBoy.spr 7 774 558", "GBoy.spr 14 774 558",
                                    "GBoy.spr 21 774 558", "GBoy.spr 28 774 558", "GBoy.spr 35 774 558",
                                    "GBoy.spr 42 774 558"}));
}

TEST_F(Console, TheFirstReadingAddsNothingAndAPauseRunsEveryMissedTick) {
    EXPECT_EQ(Drawn(), 42);
    Frame(0.5);
    EXPECT_EQ(Drawn(), 42) << "the first reading of the timer";
    Frame(1.0);
    EXPECT_EQ(Drawn(), 57) << "fifteen ticks at once";
}

TEST_F(Console, EscapeMidAnimationKeepsTheColumnsLitSoFar) {
    KelSound_MusicVolume = 99;
    KelGBoy_SavedMusicVolume = 40;
    RunTo(129);
    Press();
    for (int i = 0; i < 1000 && KelGBoy_Resultat < 2; ++i)
        Frame(0.04);
    ASSERT_EQ(KelGBoy_Resultat, 2);
    ClearRecords();
    KelGBoy_Close();
    EXPECT_EQ(KelGBoy_Resultat, 2);
    EXPECT_EQ(rec.loop, 3);
    EXPECT_EQ(KelSound_MusicVolume, 40);
    EXPECT_EQ(Commands(), (Strings{"(StopMusik=1)", "(StartMusik=6)"}));
    EXPECT_EQ(CallsStarting("CtrlScenarIN").size(), 1u);
    ClearRecords();
    KelGBoy_Close();
    EXPECT_EQ(rec.log, (Strings{"erreur: KelGBoy_Close() : déjà fermé."}));
    EXPECT_TRUE(Commands().empty());
    KelGBoy_Start();
}

} // namespace
