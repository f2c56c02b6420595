// The unicorn race: the board's links, the path built towards the beacons, and the fixed-step run
// of the unicorn and the Tribete on the manual clock, over a recording board, the game's window
// and its sound device.
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/puzzles/licorne.h"
#include "tests/game/puzzles/common/unit_game.h"
#include "tests/game/puzzles/race/recording_scene.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace licorne;

class RaceTest : public PuzzleUnitTest {
protected:
    void SetUp() override {
        PuzzleUnitTest::SetUp();
        StartDisplay(800, 600);
        StartSound();
        // The board is built once in a process, as the program's start-up builds it.
        static const bool started = [] {
            KelLicorne_MainInit();
            return true;
        }();
        ASSERT_TRUE(started);
        SetScene(&scene);
        Race& race = State();
        race.laid = 0;
        for (std::int32_t i = 0; i < BeaconCount; ++i) {
            race.beaconX[static_cast<std::size_t>(i)] = i;
            race.beaconY[static_cast<std::size_t>(i)] = 7;
        }
        race.beaconX[FinishBeacon] = FinishX;
        race.beaconY[FinishBeacon] = FinishY;
        race.columnSpacing = 10.0f;
        race.rowSpacing = 10.0f;
        race.accumulator = 0.0f;
        KelLicorne_Reset();
    }
    void TearDown() override {
        SetScene(nullptr);
        PuzzleUnitTest::TearDown();
    }

    void Lay(std::vector<std::pair<int, int>> p_Beacons) {
        Race& race = State();
        race.laid = static_cast<std::int32_t>(p_Beacons.size());
        for (std::size_t i = 0; i < p_Beacons.size(); ++i) {
            race.beaconX[i] = p_Beacons[i].first;
            race.beaconY[i] = p_Beacons[i].second;
        }
    }
    NodeList Build() {
        NodeList list;
        KelLicorne_BuildNodeList(list, State().laid);
        return list;
    }
    // The path built and the race running, as the start click leaves it.
    void StartRace() {
        KelLicorne_BuildNodeList(State().path, State().laid);
        State().running = 1;
    }
    // Exactly one step of 1/30 s: the clock moved on by milliseconds until the step runs.
    void Step() {
        const std::int32_t before = scene.steps;
        while (scene.steps == before) {
            clock.Advance(0.001);
            KelLicorne_Avance();
        }
    }

    testing_support::ManualClock clock;
    race_scene::RecordingScene scene;
};

TEST_F(RaceTest, TheBoardKeepsItsOneWayLinkAndCountsItsLinks) {
    EXPECT_EQ(GridNode(9, 6).links[Up], 1);
    EXPECT_EQ(GridNode(9, 5).links[Down], 0);
    EXPECT_EQ(GridNode(9, 5).linkCount, 1);
    EXPECT_EQ(GridNode(10, 6).linkCount, 1);
    EXPECT_EQ(GridNode(1, 4).linkCount, 4);
    // Every other link has its reverse.
    const int dx[4] = {0, -1, 0, 1}, dy[4] = {-1, 0, 1, 0};
    int oneWay = 0;
    for (int c = 0; c < Columns; ++c)
        for (int r = 0; r < Rows; ++r)
            for (int d = 0; d < 4; ++d) {
                if (GridNode(c, r).links[d] == 0) continue;
                const int nc = c + dx[d], nr = r + dy[d];
                ASSERT_TRUE(nc >= 0 && nc < Columns && nr >= 0 && nr < Rows) << c << ";" << r;
                if (GridNode(nc, nr).links[OppositeDirection(d)] == 0) ++oneWay;
            }
    EXPECT_EQ(oneWay, 1);
    EXPECT_EQ(OppositeDirection(7), -1);
}

TEST_F(RaceTest, FourBeaconsLeadToTheFinishSwitchingAtTheNodesAfterEachBeacon) {
    Lay({{7, 1}, {3, 6}, {0, 3}, {2, 0}});
    const NodeList list = Build();
    ASSERT_EQ(list.count, 37);
    EXPECT_EQ(list.entries[36].x, 0);
    EXPECT_EQ(list.entries[36].y, 0);
    EXPECT_EQ(Log().back(), "-- Victoire !!!");
    // The first entry of each followed beacon.
    const std::pair<int, int> firsts[] = {{6, 1}, {2, 6}, {0, 2}, {1, 0}};
    const int beacons[] = {1, 2, 3, 4};
    for (int k = 0; k < 4; ++k) {
        int first = -1;
        for (int i = 0; i < list.count && first < 0; ++i)
            if (list.entries[i].beacon == beacons[k]) first = i;
        ASSERT_GE(first, 1) << "beacon " << beacons[k];
        EXPECT_EQ(list.entries[first].x, firsts[k].first) << "beacon " << beacons[k];
        EXPECT_EQ(list.entries[first].y, firsts[k].second) << "beacon " << beacons[k];
        const NodeEntry& left = list.entries[first - 1];
        EXPECT_EQ(left.beacon, beacons[k] - 1);
    }
    // Each entry's direction leads to the next entry.
    const int dx[4] = {0, -1, 0, 1}, dy[4] = {-1, 0, 1, 0};
    for (int i = 0; i + 1 < list.count; ++i) {
        EXPECT_EQ(list.entries[i].x + dx[list.entries[i].direction], list.entries[i + 1].x) << i;
        EXPECT_EQ(list.entries[i].y + dy[list.entries[i].direction], list.entries[i + 1].y) << i;
    }
}

TEST_F(RaceTest, WithoutBeaconsThePathEndsInTheDeadEndAfterElevenEntries) {
    const NodeList list = Build();
    ASSERT_EQ(list.count, 11);
    EXPECT_EQ(list.entries[10].x, 5);
    EXPECT_EQ(list.entries[10].y, 5);
    EXPECT_EQ(Log().back(), "Cul de Sac...");
    for (int i = 0; i < list.count; ++i)
        EXPECT_EQ(list.entries[i].beacon, 0);
}

TEST_F(RaceTest, AfterTheLastLaidBeaconThePathFollowsTheFinish) {
    Lay({{7, 1}, {3, 6}});
    const NodeList list = Build();
    int leftBeaconOne = -1;
    for (int i = 0; i < list.count && leftBeaconOne < 0; ++i)
        if (list.entries[i].x == 3 && list.entries[i].y == 6 && list.entries[i].beacon == 1)
            leftBeaconOne = i;
    ASSERT_GE(leftBeaconOne, 0);
    ASSERT_LT(leftBeaconOne + 1, list.count);
    for (int i = leftBeaconOne + 1; i < list.count; ++i)
        EXPECT_EQ(list.entries[i].beacon, FinishBeacon) << i;
}

TEST_F(RaceTest, ChoosingTheNextNode) {
    struct Case {
        const char* name;
        std::pair<int, int> beacon, at, from;
        int lastDirection;
        bool found;
        int x, y, direction;
    };
    const Case cases[] = {
        // Up and left tie at 4; the column difference 3 beats the row difference 2.
        {"longer axis", {7, 1}, {10, 3}, {10, 4}, Up, true, 9, 3, Left},
        // The one-way node opens only to the left, even with the beacon straight below.
        {"one-way link", {9, 6}, {9, 5}, {9, 6}, Up, true, 8, 5, Left},
        // The beacon straight above behind a closed link, left and right tied: nearest the finish.
        {"no candidate along the longer axis", {4, 1}, {4, 4}, {4, 5}, Up, true, 3, 4, Left},
        // On the beacon's diagonal the path goes straight on.
        {"diagonal, straight on", {2, 2}, {4, 4}, {4, 5}, Up, true, 3, 4, Left},
        {"no link left", {0, 0}, {5, 5}, {5, 6}, Up, false, -1, -1, -1},
    };
    for (const Case& c : cases) {
        State().beaconX[0] = c.beacon.first;
        State().beaconY[0] = c.beacon.second;
        int x = 0, y = 0, direction = 0;
        EXPECT_EQ(ChooseNeighbour(0, c.at.first, c.at.second, c.from.first, c.from.second, c.lastDirection, x,
                                  y, direction),
                  c.found)
            << c.name;
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
        EXPECT_EQ(direction, c.direction) << c.name;
    }
    EXPECT_EQ(CountLine("Nombre de possibilites:0"), 1u);
}

TEST_F(RaceTest, AnUnreachableBeaconEndsOnTheLoopsSecondPass) {
    Lay({{7, 0}});
    const NodeList list = Build();
    ASSERT_EQ(CountLine("-- Boucle Detectée"), 1u);
    EXPECT_EQ(Log().back(), "-- Nombre de boucles : 2");
    // The last entry is the node that closed the loop, met for the third time.
    const NodeEntry& last = list.entries[list.count - 1];
    int seen = 0;
    for (int i = 0; i < list.count; ++i)
        if (list.entries[i].x == last.x && list.entries[i].y == last.y &&
            list.entries[i].beacon == last.beacon)
            ++seen;
    EXPECT_EQ(seen, 3);
    EXPECT_LT(list.count, NodeListCapacity);
}

TEST_F(RaceTest, EasesAndHeadings) {
    const CVector3 a{0, 0, 0}, b{16, 0, 0};
    EXPECT_FLOAT_EQ(Interpolate(a, b, 8, 16, 0).x, 8.0f);
    EXPECT_FLOAT_EQ(Interpolate(a, b, 8, 16, 1).x, 4.0f);
    EXPECT_FLOAT_EQ(Interpolate(a, b, 8, 16, 2).x, 12.0f);
    EXPECT_FLOAT_EQ(Interpolate(a, b, 24, 16, 0).x, 24.0f); // not clamped
    const float pi = 3.14159265f;
    EXPECT_NEAR(InterpolateAngle(0.1f, 2 * pi - 0.1f, 8, 16), 0.0f, 1e-5f); // the short way, backwards
    EXPECT_NEAR(InterpolateAngle(pi, pi / 2, 8, 16), 3 * pi / 4, 1e-5f);
    EXPECT_NEAR(InterpolateAngle(pi, pi / 2, 40, 16), pi / 2, 1e-5f); // clamped
    EXPECT_FLOAT_EQ(DirectionAngle(Up), pi);
    EXPECT_FLOAT_EQ(DirectionAngle(Right), 3 * pi / 2);
    EXPECT_FLOAT_EQ(DirectionAngle(9), 0.0f);
}

TEST_F(RaceTest, ATurnRunsAQuarterCircleBetweenTheTwoMidpoints) {
    RunnerState runner;
    // Up into (5;5), then left: from the midpoint below it to the midpoint on its left.
    const CVector3 before = scene.GetNodePosition(5, 6), at = scene.GetNodePosition(5, 5),
                   next = scene.GetNodePosition(4, 5);
    SetupTurn(runner, before, at, next, Up, Left);
    runner.progress = 0.0f;
    CVector3 p = TurnStep(runner);
    EXPECT_NEAR(p.x, 50.0f, 1e-4f);
    EXPECT_NEAR(p.z, 5.0f, 1e-4f);
    runner.progress = 16.0f;
    p = TurnStep(runner);
    EXPECT_NEAR(p.x, 45.0f, 1e-4f);
    EXPECT_NEAR(p.z, 10.0f, 1e-4f);
    EXPECT_NEAR(runner.heading, DirectionAngle(Left), 1e-5f);
}

TEST_F(RaceTest, ASecondRunsThirtyStepsAndTheRemainderCarries) {
    const std::int32_t before = scene.steps;
    clock.Advance(1.01);
    KelLicorne_Avance();
    EXPECT_EQ(scene.steps - before, 30);
    clock.Advance(0.02);
    KelLicorne_Avance();
    EXPECT_EQ(scene.steps - before, 30);
    clock.Advance(0.01);
    KelLicorne_Avance();
    EXPECT_EQ(scene.steps - before, 31);
}

TEST_F(RaceTest, BeforeTheRaceOnlyTheAnimationsRun) {
    for (int i = 0; i < 60; ++i)
        Step();
    EXPECT_EQ(scene.unicornAnimation, 0);
    EXPECT_FLOAT_EQ(scene.unicorn.x, 100.0f);
    EXPECT_FLOAT_EQ(scene.unicorn.z, 0.0f);
    EXPECT_FLOAT_EQ(scene.tribete.x, FarAway.x);
    EXPECT_EQ(CountLine("Licorne Debut"), 0u);
}

TEST_F(RaceTest, AWinSetsTheWonFlagOneStepAfterBraking) {
    Lay({{7, 1}, {3, 6}, {0, 3}, {2, 0}});
    StartRace();
    int brakedAt = -1, wonAt = -1;
    for (int step = 1; step <= 4000 && wonAt < 0; ++step) {
        Step();
        if (brakedAt < 0 && CountLine("Gagné !") == 1) brakedAt = step;
        if (State().won != 0) wonAt = step;
    }
    ASSERT_GT(brakedAt, 0);
    EXPECT_EQ(wonAt, brakedAt + 1);
    EXPECT_EQ(CountLine("Perdu !"), 0u);
    EXPECT_EQ(State().caught, 0);
    EXPECT_EQ(State().tribete.state, 6);
    // The unicorn stands on the finish, each beacon's pawn sent away on its way.
    EXPECT_NEAR(scene.unicorn.x, 0.0f, 0.05f);
    EXPECT_NEAR(scene.unicorn.z, 60.0f, 0.05f);
    for (const CVector3& pawn : scene.pawns)
        EXPECT_FLOAT_EQ(pawn.x, FarAway.x);
    EXPECT_EQ(CountLine("Licorne Arrivée sur une balise - state 2"), 5u);
    // The beacon's sound is asked for at each: its file is not in the tree, which the log says
    // once.
    const CString beaconSound = KelFile_GetSfxPath("sound809.apc");
    EXPECT_EQ(CountLog(std::string("le son ") + beaconSound.c_str() + " n'existe pas"), 1u);
}

TEST_F(RaceTest, ALossLeapsOnTheUnicornAndCatchesItAtTheLeapsEnd) {
    StartRace(); // no beacon: the dead end (5;5)
    int leapAt = -1, lostAt = -1, caughtAt = -1;
    for (int step = 1; step <= 4000 && caughtAt < 0; ++step) {
        Step();
        if (leapAt < 0 && State().tribete.state == 3) {
            leapAt = step;
            EXPECT_EQ(State().leapRequested, 0);
            EXPECT_EQ(State().unicorn.state, 3); // braking onto the last node
        }
        if (lostAt < 0 && CountLine("Perdu !") == 1) lostAt = step;
        if (State().caught != 0) caughtAt = step;
    }
    ASSERT_GT(leapAt, 0);
    ASSERT_GT(lostAt, leapAt);
    // Sent away once the leap has run more than 8 frames, 10 steps of 5/6 frame in.
    EXPECT_EQ(scene.farAwayAtStep, leapAt + 10);
    EXPECT_FLOAT_EQ(scene.unicorn.x, FarAway.x);
    // The leap animation's 20 frames have passed 25 steps in.
    ASSERT_GT(caughtAt, 0);
    EXPECT_EQ(caughtAt - leapAt, 25);
    EXPECT_EQ(State().won, 0);

    // The beacons stay where they were for the next attempt.
    Lay({{7, 1}});
    KelLicorne_Reset();
    EXPECT_FLOAT_EQ(scene.pawns[0].x, 70.0f);
    EXPECT_FLOAT_EQ(scene.pawns[0].z, 50.0f);
    EXPECT_FLOAT_EQ(scene.pawns[1].z, -15.0f);
    EXPECT_FLOAT_EQ(scene.unicorn.x, 100.0f);
    EXPECT_EQ(State().running, 0);
    EXPECT_EQ(State().caught, 0);
}

TEST_F(RaceTest, AnAnimationWithoutFramesEndsAtOnce) {
    scene.unicornFrames = {0, 0, 0, 0};
    scene.tribeteFrames = {0, 0, 0, 0};
    StartRace();
    clock.Advance(1.01);
    KelLicorne_Avance();
    EXPECT_EQ(scene.steps, 30);
}

TEST_F(RaceTest, HitTestsOnTheScreen) {
    int x = 0, y = 0;
    KelLicorne_CaseToScreen(10, 6, x, y);
    EXPECT_EQ(x, 755);
    EXPECT_EQ(y, 497);
    KelDisplay_MainClose();
    StartDisplay(1024, 768);
    ASSERT_EQ(KelDisplay_GetScreenWidth(), 1024);
    KelLicorne_CaseToScreen(5, 3, x, y);
    EXPECT_EQ(x, 497);
    EXPECT_EQ(y, 378);

    struct Case {
        int column, row, dx, dy;
        bool hit;
        int hitColumn, hitRow;
    };
    const Case cases[] = {
        {10, 6, 25, 0, true, 10, 6},  {10, 6, 0, -25, true, 10, 6}, {10, 6, 31, 0, false, -1, -1},
        {5, 3, 25, 0, false, -1, -1}, {5, 3, 20, 0, true, 5, 3},    {0, 0, 0, 25, false, -1, -1},
        {3, 6, 12, 16, true, 3, 6},
    };
    for (const Case& c : cases) {
        KelLicorne_CaseToScreen(c.column, c.row, x, y);
        KelMouse_X = x + c.dx;
        KelMouse_Y = y + c.dy;
        int column = 0, row = 0;
        EXPECT_EQ(KelLicorne_CaseUnderCursor(column, row), c.hit) << c.column << ";" << c.row << " +" << c.dx;
        EXPECT_EQ(column, c.hitColumn);
        EXPECT_EQ(row, c.hitRow);
    }

    // The reserve, in the 800 x 600 frame: below 540, between 345 and 515.
    const std::pair<std::pair<int, int>, bool> reserve[] = {
        {{550, 700}, true}, {{442, 692}, false}, {{660, 700}, false}, {{550, 760}, true}};
    for (const auto& [cursor, on] : reserve) {
        KelMouse_X = cursor.first;
        KelMouse_Y = cursor.second;
        EXPECT_EQ(KelLicorne_CursorOnReserve(), on) << cursor.first << "," << cursor.second;
    }
}

TEST_F(RaceTest, ADraggedPawnIsOfferedFreeNodesOnly) {
    // The grid's board plane spans the screen: column c at u = c / 10, row r at v = r / 6.
    const auto aim = [](double p_U, double p_V) {
        KelMouse_X = static_cast<int>(p_U * KelDisplay_GetScreenWidth());
        KelMouse_Y = static_cast<int>(p_V * KelDisplay_GetScreenHeight());
    };
    Lay({{7, 1}, {3, 6}});
    int column = 0, row = 0;
    aim(0.4, 2.0 / 6.0);
    EXPECT_TRUE(KelLicorne_DragBalise(1, column, row));
    EXPECT_EQ(column, 4);
    EXPECT_EQ(row, 2);
    EXPECT_FLOAT_EQ(scene.pawnScales[1], 3.5f);
    EXPECT_NEAR(scene.pawns[1].x, 40.0f, 0.1f);

    const std::pair<double, double> refused[] = {{1.0, 1.0}, {0.0, 0.0}, {0.7, 1.0 / 6.0}, {0.45, 2.0 / 6.0}};
    for (const auto& [u, v] : refused) {
        aim(u, v);
        EXPECT_FALSE(KelLicorne_DragBalise(1, column, row)) << u << "," << v;
        EXPECT_EQ(column, -1);
        EXPECT_FLOAT_EQ(scene.pawnScales[1], 2.0f);
    }
    // Its own node is offered back to the beacon that stands there.
    aim(0.3, 1.0);
    EXPECT_TRUE(KelLicorne_DragBalise(1, column, row));
    EXPECT_EQ(column, 3);
    EXPECT_EQ(row, 6);
}

} // namespace
