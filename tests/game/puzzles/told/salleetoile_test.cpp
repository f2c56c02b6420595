// The star room: tips chained on their voices, constellations completed by clicks on star zones
// with their blinks, the path of phase 2, and a room restored from a saved game.
#include "game/kernel/variables.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/puzzles/salleetoile.h"
#include "game/puzzles/units.h"
#include "tests/game/puzzles/told/told_game.h"
#include "game/warp/spw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>
#include <vector>

namespace {

// Stars of each constellation by index. Completing list 0 (stars 15 to 22) raises flag 922. Star
// 33, the start of the phase-two path, is in no list.
const std::vector<std::vector<std::int32_t>> ConstellationStars = {{15, 16, 17, 18, 19, 20, 21, 22},
                                                                   {9, 10, 11, 12, 13, 14},
                                                                   {0, 1, 2, 3, 4, 5, 6, 7, 8},
                                                                   {23, 24, 25, 26, 27, 28, 29, 30, 31, 32},
                                                                   {34, 35, 36, 37, 38, 39, 40, 41, 42}};

class SalleEtoileTest : public ToldTest {
protected:
    void SetUp() override {
        ToldTest::SetUp();
        Fresh();
    }
    // The room as a new game enters it.
    void Fresh() {
        // Resets both the kernel and the puzzle's own state, then registers two sprite entries,
        // one for the stars and one for the links. linksEntry keeps the links entry's index so
        // tests can read its shown flag.
        Restart();
        PuzzleSalleEtoile_ResetState();
        Var("VUE") = 10;
        stars = ObjetId("PMA_ETOILESLIGHT");
        links = ObjetId("PMA_LIENSLIGHT");
        AddEntry(2, stars, 0);
        linksEntry = AddEntry(2, links, 0);
    }
    std::size_t TipsStarted() const { return CountLog("Tip Salle Etoile #"); }
    // A sound the game asked for whose file the tree does not hold: each play is logged.
    std::size_t MissingPlays(const std::string& p_Sound) const {
        return CountLog("le son " + p_Sound + " n'existe pas");
    }
    // The second and later visits: no tips.
    void Enter(bool p_FirstVisit = false) {
        // Flag 915 records that the tips were given, so only an explicit first visit leaves it
        // clear.
        if (!p_FirstVisit) Interp_Flags[915] = 1;
        PuzzleSalleEtoile_Init();
    }
    // -1 is a frame with no click. A star click is a zone of type 3 with id 100 + star and a
    // two-digit name, such as PMA_ZONE_ETOILE05 for star 5. Each frame moves the clock 0.05 s.
    void Frame(std::int32_t p_Star = -1) {
        wam_zclic zone{};
        if (p_Star >= 0) {
            zone.type_zone = 3;
            zone.id = 100 + p_Star;
            std::snprintf(zone.nom, sizeof zone.nom, "PMA_ZONE_ETOILE%.2d", static_cast<int>(p_Star));
        }
        clock.Advance(0.05);
        PuzzleSalleEtoile_Continue(zone);
    }
    // A frame, which starts the blink of a full path, then frames until the blink has ended.
    void Settle() {
        Frame();
        // 60 frames of 0.05 s cap the wait at 3 s, so a blink that never ends cannot hang the
        // test.
        for (int i = 0; i < 60 && PuzzleSalleEtoile_Blinking(); ++i)
            Frame();
    }
    void Click(std::initializer_list<std::int32_t> p_Stars) {
        for (std::int32_t star : p_Stars) {
            Frame(star);
            Settle();
        }
    }
    void CompleteAll() {
        // Clicks every star of every constellation in table order, settling each blink before the
        // next click.
        for (const auto& c : ConstellationStars)
            for (std::int32_t star : c) {
                Frame(star);
                Settle();
            }
    }
    std::vector<std::int32_t> Path() {
        std::vector<std::int32_t> path;
        for (std::int32_t i = 0; i < PuzzleSalleEtoile_PathLength(); ++i)
            path.push_back(PuzzleSalleEtoile_PathStar(i));
        return path;
    }
    std::int32_t stars = 0, links = 0, linksEntry = 0;
    testing_support::ManualClock clock;
};

// Stars run from 0 to 42. Each link appears for both orders and never from a star to itself. 103
// links map to 103 distinct frames, and frames 14 and 102 are not used.
TEST_F(SalleEtoileTest, TheLinkTableIsSymmetricWithEveryLinkOnce) {
    std::set<std::int32_t> frames;
    int count = 0;
    for (std::int32_t a = 0; a < 43; ++a)
        for (std::int32_t b = 0; b < 43; ++b) {
            const std::int32_t link = PuzzleSalleEtoile_Link(a, b);
            EXPECT_EQ(link, PuzzleSalleEtoile_Link(b, a));
            if (a == b) {
                EXPECT_EQ(link, -1);
            }
            if (a < b && link >= 0) {
                ++count;
                frames.insert(link);
            }
        }
    EXPECT_EQ(count, 103);
    EXPECT_EQ(frames.size(), 103u);
    EXPECT_FALSE(frames.count(14) || frames.count(102));
    EXPECT_EQ(PuzzleSalleEtoile_Link(39, 42), 24);
    // Out-of-range stars have no link.
    EXPECT_EQ(PuzzleSalleEtoile_Link(-1, 3), -1);
    EXPECT_EQ(PuzzleSalleEtoile_Link(3, 43), -1);
}

TEST_F(SalleEtoileTest, TheFirstVisitPlaysTheThreeTipsInTurn) {
    Enter(true);
    EXPECT_EQ(Interp_Flags[915], 1);
    EXPECT_EQ(CountCommand("(ShowObjet=PMA_ETOILESLIGHT)"), 1u);
    // Loop 7 is not the warp loop: the tip state stays 0.
    KelMain_SetLoop(7); // nothing outside the warp mode
    Frame();
    EXPECT_EQ(PuzzleSalleEtoile_TipState(), 0);
    KelMain_SetLoop(KelMain_loop_WARP);
    Frame();
    EXPECT_TRUE(Playing(Voice(216, 1)));
    EXPECT_EQ(VoicesLoaded(216, 1), 1u);
    EXPECT_EQ(CountLog("Tip Salle Etoile #1"), 1u);
    Frame();
    EXPECT_EQ(PuzzleSalleEtoile_TipState(), 1);
    // The tip advances only after the test ends the playing voice.
    Ends(Voice(216, 1));
    Frame();
    EXPECT_TRUE(Playing(Voice(216, 2)));
    EXPECT_EQ(VoicesLoaded(216, 2), 1u);
    // A voice that does not load has ended at once: the third tip passes in the same frame.
    RemoveData(Voice(216, 3));
    Ends(Voice(216, 2));
    Frame();
    // The missing third voice is logged once, and the state jumps to 4 with the end log.
    EXPECT_EQ(MissingPlays(Voice(216, 3)), 1u);
    EXPECT_EQ(PuzzleSalleEtoile_TipState(), 4);
    EXPECT_EQ(CountLog("Fin Tip Salle Etoile"), 1u);

    // Later visits play no tip.
    PuzzleSalleEtoile_Init();
    // Flag 915 is already set, so this visit adds no fourth tip.
    Frame();
    EXPECT_EQ(TipsStarted(), 3u);
}

TEST_F(SalleEtoileTest, FiveConstellationsByClicksThenThePathSolvesTheRoom) {
    Enter();
    Click({15, 16, 17, 18, 19, 20, 21});
    EXPECT_EQ(Interp_Flags[922], 0);
    // Flag 930 + star holds each selected star: 951 for star 21.
    EXPECT_EQ(Interp_Flags[930 + 21], 1);
    Frame(22);
    EXPECT_EQ(Interp_Flags[922], 1);
    EXPECT_EQ(CountLog("Constellation 0 Complétée"), 1u);
    EXPECT_EQ(FrameTab(links), (std::set<std::int32_t>{12, 2, 44, 13, 5, 20, 6, 16}));
    EXPECT_EQ(FrameTab(stars).size(), 8u);
    // Completion clears the selection of its stars and adds its eight links to the links frame
    // table.
    EXPECT_FALSE(PuzzleSalleEtoile_Selected(15));
    // The blink: six toggles 0.3 s apart, clicks ignored meanwhile, then the sound.
    std::vector<std::int32_t> shown;
    // Clicks on star 9 during the blink are ignored. Each frame's shown value is recorded, and
    // std::unique collapses the repeats left by the 0.3 s spacing (six frames).
    for (int i = 0; i < 60 && PuzzleSalleEtoile_Blinking(); ++i) {
        Frame(9);
        shown.push_back(KelSpw_Tab.entries[linksEntry].shown);
    }
    EXPECT_FALSE(PuzzleSalleEtoile_Selected(9));
    EXPECT_EQ(KelSpw_Tab.entries[linksEntry].shown, 1);
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    // Six toggles leave the links shown, and the completion sound is then asked for. sound804 is
    // not in the tree, so its play is logged.
    EXPECT_EQ(shown, (std::vector<std::int32_t>{1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(MissingPlays(KelFile_GetSfxPath("sound804.apc").c_str()), 1u);

    // A star of a complete constellation only logs.
    Frame(15);
    EXPECT_EQ(CountLog("l'étoile 15 est déjà dans une constellation"), 1u);
    for (std::size_t c = 1; c < ConstellationStars.size(); ++c)
        for (std::int32_t star : ConstellationStars[c]) {
            Frame(star);
            Settle();
        }
    // Flag 921 starts phase two: the path holds only star 33, and the links are cleared.
    EXPECT_EQ(Interp_Flags[921], 1);
    EXPECT_EQ(Path(), (std::vector<std::int32_t>{33}));
    EXPECT_EQ(FrameTab(stars), (std::set<std::int32_t>{33}));
    EXPECT_TRUE(FrameTab(links).empty());

    // 33, 20, 34, 21, 40, 42 is the winning path: it emits Flag154=1, sets flag 154 and hands
    // control to the scenario.
    Click({20, 34, 21, 40, 42});
    EXPECT_EQ(CountCommand("(Flag154=1)"), 1u);
    EXPECT_EQ(Interp_Flags[154], 1);
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);
    EXPECT_EQ(FrameTab(stars), (std::set<std::int32_t>{33, 20, 34, 21, 40, 42}));
    // Solved: clicks do nothing more.
    const std::size_t lines = Log().size();
    Frame(15);
    EXPECT_EQ(Log().size(), lines);
}

TEST_F(SalleEtoileTest, AStrayStarOrStar33BlocksACompletionUntilItIsUnselected) {
    // Star 9 of another constellation, or star 33, left selected stops constellation 0 from
    // completing.
    for (std::int32_t stray : {9, 33}) {
        Fresh();
        Enter();
        Click({stray, 15, 16, 17, 18, 19, 20, 21, 22});
        EXPECT_EQ(Interp_Flags[922], 0) << stray;
        Frame(stray); // unselected: the check completes constellation 0
        EXPECT_EQ(Interp_Flags[922], 1) << stray;
    }
}

TEST_F(SalleEtoileTest, PathsThatEndElsewhereOrRunIntoADeadEndStartAgainFrom33) {
    Interp_Flags[921] = 1;
    for (std::int32_t c = 922; c <= 926; ++c)
        Interp_Flags[c] = 1;
    Enter();
    // The flags put the room in phase two with all five constellations complete. ResetEtoiles sets
    // the path back to 33 alone.
    PuzzleSalleEtoile_ResetEtoiles();
    // After 33, a full path of six that does not end on the winning one starts again from 33. Flag
    // 819 then holds length 1 and 821 holds -1.
    Click({15, 16, 17, 18, 19});
    EXPECT_EQ(Path(), (std::vector<std::int32_t>{33}));
    EXPECT_EQ(CountCommand("(Flag154=1)"), 0u);
    EXPECT_EQ(Interp_Flags[819], 1);
    EXPECT_EQ(Interp_Flags[821], -1);

    // 33, 15, 17, 16: 16 is linked only to 15 and 17.
    Click({15, 17});
    // Flag 819 is the path length and 820 onward its stars, so 33, 15, 17 gives 819 = 3 and 822 =
    // 17.
    EXPECT_EQ(Interp_Flags[819], 3);
    EXPECT_EQ(Interp_Flags[822], 17);
    Frame(16);
    EXPECT_EQ(CountLog("Cul de sac"), 1u);
    EXPECT_EQ(Path(), (std::vector<std::int32_t>{33}));
    EXPECT_TRUE(FrameTab(links).empty());
    // A star not linked to the last changes nothing; one in the path neither.
    Frame(42);
    Frame(33);
    EXPECT_EQ(Path(), (std::vector<std::int32_t>{33}));
}

TEST_F(SalleEtoileTest, ALoadInPhaseTwoJudgesAFullPathAndRefusesAnOutOfRangeOne) {
    struct Case {
        std::int32_t length;
        std::vector<std::int32_t> path;
        bool solved;
        std::vector<std::int32_t> after;
    };
    // Each case gives the saved length, the stars written from flag 820, whether the room is
    // solved, and the path after one settled frame.
    const Case cases[] = {
        {6, {33, 20, 34, 21, 40, 42}, true, {33, 20, 34, 21, 40, 42}},
        {6, {33, 15, 16, 17, 18, 19}, false, {33}},
        {3, {33, 20, 34}, false, {33, 20, 34}},
        {7, {33, 20, 34, 21, 40, 42}, false, {33}},
        {-1, {}, false, {33}},
        {2, {33, 43}, false, {33}},
        {2, {-5, 20}, false, {33}},
    };
    for (const Case& c : cases) {
        Fresh();
        Interp_Flags[921] = 1;
        Interp_Flags[819] = c.length;
        for (std::size_t i = 0; i < c.path.size(); ++i)
            Interp_Flags[820 + i] = c.path[i];
        Enter();
        // Refused are a negative length, one over 6, and the two-star saves that hold star 43 or
        // -5. A full wrong path such as 33, 15 to 19 is accepted and only reset by the check.
        const bool refused =
            c.length < 0 || c.length > 6 || (c.path.size() == 2 && c.path != std::vector{33, 20});
        EXPECT_EQ(CountLog("chemin sauvegardé invalide"), refused ? 1u : 0u) << c.length;
        Frame();
        Settle();
        EXPECT_EQ(CountCommand("(Flag154=1)"), c.solved ? 1u : 0u) << c.length;
        EXPECT_EQ(Path(), c.after) << c.length;
    }
}

TEST_F(SalleEtoileTest, ALoadInPhaseOneRestoresTheSelectionAndTheCompleteConstellations) {
    // Flag 922 restores constellation 0 as complete, and 939 and 940 restore stars 9 and 10 as
    // selected.
    Interp_Flags[922] = 1;
    for (std::int32_t star : {9, 10})
        Interp_Flags[930 + star] = 1;
    Enter();
    EXPECT_TRUE(PuzzleSalleEtoile_Selected(9));
    EXPECT_FALSE(PuzzleSalleEtoile_Selected(11));
    // The frame table shows both selected stars next to the eight stars of the complete
    // constellation, with only that constellation's eight links.
    EXPECT_EQ(FrameTab(stars), (std::set<std::int32_t>{9, 10, 15, 16, 17, 18, 19, 20, 21, 22}));
    EXPECT_EQ(FrameTab(links).size(), 8u);
}

} // namespace
