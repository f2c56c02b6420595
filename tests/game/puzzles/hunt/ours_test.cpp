// The bear: its random sounds, the splash on its fishing's first frame and the salmon's leap,
// each hidden once it has played; seeded random draws.
#include "framework/random.h"
#include "game/kernel/variables.h"
#include "game/puzzles/ours.h"
#include "game/puzzles/units.h"
#include "tests/game/puzzles/hunt/hunt_game.h"
#include "game/warp/spw.h"

#include <gtest/gtest.h>

namespace {

class OursTest : public HuntTest {
protected:
    void SetUp() override {
        HuntTest::SetUp();
        Var("VUE") = 25;
        AddEntry(1, PersoId("PAL_OURS"), 0, 0);
        // Only this second bear entry is the one the tests drive. Its frame starts at 5, so no
        // splash starts until a test sets frame 0.
        bear = AddEntry(1, PersoId("PAL_OURS"), 1);
        splash = AddEntry(2, ObjetId("PAL_GERBEOURS"), 0, 0);
        salmon = AddEntry(2, ObjetId("PAL_FLYINGSALMON"), 0, 0);
        KelSpw_Tab.entries[bear].current_frame = 5;
    }
    KelSpw_Entry& E(std::int32_t p_Index) { return KelSpw_Tab.entries[p_Index]; }
    // A seed whose first draw the predicate accepts.
    static std::uint32_t SeedFor(bool (*p_Accept)(std::int32_t)) {
        for (std::uint32_t seed = 1; seed < 1000000; ++seed) {
            RandomSeed(seed);
            if (p_Accept(Random())) return seed;
        }
        return 0;
    }
    std::int32_t bear = 0, splash = 0, salmon = 0;
    testing_support::ManualClock clock;
};

TEST_F(OursTest, SoundsFollowTheDrawAndEightPlaysNothing) {
    struct Case {
        std::int32_t low, high;
        const char* command;
    };
    // Cases on the draw masked to 1023: 0 to 7 play sound 202, 8 plays nothing, 9 to 15 play 203
    // and 16 and up play nothing. Both ends of each range are tested.
    const Case cases[] = {{0, 7, "(PlaySound=202)"}, {8, 8, nullptr}, {9, 15, "(PlaySound=203)"}, {16, 1023, nullptr}};
    for (const Case& c : cases) {
        for (std::int32_t value : {c.low, c.high}) {
            std::uint32_t seed = 0;
            // Each edge value needs its own seed, searched up to 3000000 seeds.
            for (std::uint32_t s = 1; s < 3000000 && seed == 0; ++s) {
                RandomSeed(s);
                if ((Random() & 1023) == value) seed = s;
            }
            ASSERT_NE(seed, 0u) << value;
            ClearLog();
            RandomSeed(seed);
            PuzzleOurs_SonsOurs();
            if (c.command == nullptr)
                EXPECT_TRUE(Log().empty()) << value;
            else
                EXPECT_EQ(Commands(), std::vector<std::string>{c.command}) << value;
        }
    }
}

TEST_F(OursTest, TheSplashStartsOnlyOnTheBearsFirstFrameAndIsNotRestartedWhileShown) {
    PuzzleOurs_Init();
    // At frame 5 the bear is not on its first frame, so the splash stays hidden.
    PuzzleOurs_Continue();
    EXPECT_EQ(E(splash).shown, 0);

    E(bear).current_frame = 0;
    // The splash's frame and click action are dirtied first, to show that a start resets both and
    // sets the baseline to the clock's current time.
    E(splash).current_frame = 7;
    E(splash).click_action = 3;
    clock.Advance(1.0);
    PuzzleOurs_Continue();
    EXPECT_EQ(E(splash).shown, 1);
    EXPECT_EQ(E(splash).current_frame, 0);
    EXPECT_EQ(E(splash).click_action, 0);
    EXPECT_NEAR(E(splash).clock.Elapsed() - E(splash).baseline, 0.0, 1e-9);

    // While the splash is shown, a later frame-0 Continue leaves its frame alone rather than
    // restarting it.
    E(splash).current_frame = 3;
    clock.Advance(0.02);
    PuzzleOurs_Continue();
    EXPECT_EQ(E(splash).current_frame, 3);

    // Ended: hidden on a frame where the bear is elsewhere, its end byte cleared.
    E(splash).finished = 1;
    PuzzleOurs_Continue(); // the bear still on frame 0: it stays
    EXPECT_EQ(E(splash).shown, 1);
    E(bear).current_frame = 1;
    PuzzleOurs_Continue();
    EXPECT_EQ(E(splash).shown, 0);
    EXPECT_EQ(E(splash).finished, 0);

    // A bear hidden or standing still throws no splash.
    E(bear).current_frame = 0;
    E(bear).timed = 0;
    PuzzleOurs_Continue();
    EXPECT_EQ(E(splash).shown, 0);
}

TEST_F(OursTest, NoSalmonLeapsInTheViewsWithoutOne) {
    // In these views the bear on frame 0 still starts the splash, but over 20 seeds the salmon
    // never shows.
    for (std::int32_t vue : {22, 32, 49, 50}) {
        Var("VUE") = vue;
        E(splash).shown = 0;
        E(bear).current_frame = 0;
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            RandomSeed(seed);
            PuzzleOurs_Continue();
            EXPECT_EQ(E(salmon).shown, 0) << vue;
        }
        EXPECT_EQ(E(splash).shown, 1) << vue;
    }
}

TEST_F(OursTest, TheSalmonLeapsForDrawsUpTo50Of102) {
    // The salmon leaps when the masked draw divided by 10 is at most 50. For example, 509 gives 50
    // and leaps, while 510 gives 51 and stays.
    const std::uint32_t leaps = SeedFor([](std::int32_t r) { return (r & 1023) / 10 == 50; });
    const std::uint32_t stays = SeedFor([](std::int32_t r) { return (r & 1023) / 10 == 51; });
    ASSERT_NE(leaps, 0u);
    ASSERT_NE(stays, 0u);
    const std::int32_t id = ObjetId("PAL_FLYINGSALMON");
    RandomSeed(stays);
    PuzzleOurs_LanceSaumon(id);
    EXPECT_EQ(E(salmon).shown, 0);
    RandomSeed(leaps);
    PuzzleOurs_LanceSaumon(id);
    EXPECT_EQ(E(salmon).shown, 1);

    // 510 of the 1024 masked values leap, so about 996 of 2000 seeds are expected; 800 and 1200
    // bound that loosely.
    int leapt = 0;
    for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
        RandomSeed(seed);
        const bool expected = (Random() & 1023) / 10 <= 50;
        E(salmon).shown = 0;
        RandomSeed(seed);
        PuzzleOurs_LanceSaumon(id);
        ASSERT_EQ(E(salmon).shown == 1, expected) << seed;
        leapt += expected ? 1 : 0;
    }
    EXPECT_GT(leapt, 800);
    EXPECT_LT(leapt, 1200);
}

TEST_F(OursTest, DownRiverTheSecondSplashAndSalmonPlay) {
    Var("VUE") = 41;
    const std::int32_t splash2 = AddEntry(2, ObjetId("PAL_GERBEOURS2"), 0, 0);
    const std::int32_t salmon2 = AddEntry(2, ObjetId("PAL_FLYINGSALMON2"), 0, 0);
    E(bear).current_frame = 0;
    // The first draw above 15 makes the sound draw silent, and the second draw leaps. Continue is
    // expected to draw for the sound before it draws for the salmon.
    const std::uint32_t leaps = SeedFor([](std::int32_t r) {
        const std::int32_t second = Random();
        return (r & 1023) > 15 && (second & 1023) / 10 <= 50;
    });
    ASSERT_NE(leaps, 0u);
    RandomSeed(leaps);
    PuzzleOurs_Continue();
    EXPECT_EQ(E(splash2).shown, 1);
    EXPECT_EQ(E(salmon2).shown, 1);
    EXPECT_EQ(E(splash).shown, 0);
    EXPECT_EQ(E(salmon).shown, 0);
    // A finished salmon is hidden on the next Continue.
    E(salmon2).finished = 1;
    PuzzleOurs_Continue();
    EXPECT_EQ(E(salmon2).shown, 0);
}

TEST_F(OursTest, ABearWithoutItsFishingThrowsNoSplash) {
    // With the count at zero, the bear entries are gone and the lone splash becomes entry 0. The
    // bear lookup fails, logs GetSPWid and starts nothing.
    KelSpw_Tab.count = 0;
    const std::int32_t alone = AddEntry(2, ObjetId("PAL_GERBEOURS"), 0, 0);
    PuzzleOurs_Continue();
    EXPECT_EQ(E(alone).shown, 0);
    EXPECT_GE(CountLog("GetSPWid"), 1u);
}

} // namespace
