// Not yet converted to the real game modules: the puzzle dispatcher over recording units, for
// which unit hooks run at each view entry and frame, the solved units and the unicorn race.
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "tests/game/puzzles/fakes.h"
#include "game/warp/spw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace puzzle_fakes;
using Calls = std::vector<std::string>;

namespace {

class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }

    void In(const char* p_Wam, std::int32_t p_Vue) {
        rec.wam = p_Wam;
        Var("VUE") = p_Vue;
    }
    void Hold(const char* p_Objet) { Var("OBJETENMAIN") = ObjetId(p_Objet); }
    static wam_zclic Zone(std::int32_t p_Kind, std::int32_t p_Id, const char* p_Name) {
        wam_zclic zone;
        zone.type_zone = p_Kind;
        zone.id = p_Id;
        std::strncpy(zone.nom, p_Name, sizeof zone.nom - 1);
        return zone;
    }
};

struct FrameCase {
    const char* wam;
    std::int32_t vue;
    Calls calls;
    std::int32_t idAfter;
};

// Hooks given the clicked zone clear its id after the call; the rest leave it.
TEST_F(Dispatcher, FramesRunTheUnitOfTheViewAndClearTheZoneAfterHooksGivenIt) {
    const FrameCase cases[] = {
        {"Paleo.WAM", 1, {"PuzzleLoups_Continue(7)"}, 0},
        {"paleo.wam", 4, {"PuzzleLance_Continue(7)"}, 0},
        {"paleo.wam", 8, {"PuzzleCoeurs_Continue(7)"}, 0},
        {"paleo.wam", 9, {}, 7}, // hearts: an Init but no frames
        {"paleo.wam", 22, {"PuzzleOurs_Continue"}, 7},
        {"paleo.wam", 26, {"PuzzleOurs_Continue", "PuzzleTigre_Continue(7)"}, 0},
        {"hoggar.wam", 2, {"PuzzleToupies_Continue"}, 7},
        {"cfuner.wam", 1, {"PuzzleEtoilesCFuner_Continue(7)"}, 0},
        {"cfuner.wam", 2, {}, 7},
        {"ldmorts.wam", 2, {}, 7}, // feathers: an Init but no frames
        {"ldmorts.wam", 20, {"PuzzlePlumes_Continue(7)"}, 0},
        {"ldmorts.wam", 9, {}, 7},
        {"ldmorts.wam", 10, {"PuzzleIsis_Continue(7)"}, 0},
        {"ldmorts.wam", 11, {"PuzzleBalance_Continue(7)"}, 0},
        {"mmarchd.wam", 3, {"PuzzleGarde_Continue(7)"}, 0},
        {"jardin.wam", 19, {"PuzzleBananes_Continue"}, 7},
        {"pmagi.wam", 10, {"PuzzleSalleEtoile_Continue(7)"}, 0},
        {"pmagi.wam", 112, {"PuzzleTiroirs_Continue(7)"}, 0},
        {"interdim.wam", 4, {"PuzzleInterdim_Continue(7)"}, 0},
        {"rhea.wam", 1, {"PuzzleRhea_Continue(7)"}, 0},
        {"demo.wam", 1, {}, 7}, // no unit: the click stays until the next overwrites it
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(std::string(c.wam) + " view " + std::to_string(c.vue));
        Reset();
        In(c.wam, c.vue);
        Puzzle_ZoneCliquee.id = 7;
        Puzzle_Continue();
        EXPECT_EQ(rec.calls, c.calls);
        EXPECT_EQ(Puzzle_ZoneCliquee.id, c.idAfter);
        EXPECT_EQ(Puzzle_FlagTour, 0);
    }
}

} // namespace
