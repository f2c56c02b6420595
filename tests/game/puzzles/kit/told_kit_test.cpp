// The voiced puzzles played by input alone. Rhea's questions in the demo's rhea.wam: each
// dialogue runs in dialogue mode to its end, the old man or the old woman is clicked, a subject
// is chosen in the subjects' grid, and the chapter turns the choice into the answer code the
// unit reads. The star room of pmagi.wam: its tips, its five constellations and the path. The
// market of mmarchd.wam: the stone taken from the bag and used on the stone zone under the
// guard's eyes, its 40 frames and the guard's reactions to their end.
#include "game/kernel/main.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/sound/sound.h"
#include "game/sound/sound_testing.h"
#include "tests/support/puzzle_kit.h"
#include "tests/support/subtitle_shot.h"
#include "tools/demo/told_worlds.h"
#include "tools/writers/scenario_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using testing_support::PuzzleKit;

namespace {

constexpr float Ahead = 1.5707964f;
const tools::PuzzleSpot Vieux{Ahead + 0.3f, 0.0f}, Vieille{Ahead - 0.3f, 0.0f}, OnToNextView{0.0f, 0.0f};

// The new game enters view 10; the unit's state 6 is the scenario's to give, after state 5: a
// timer block armed for good gives it.
std::string Chapter() {
    tools::ChapterWriter chapter;
    chapter.Init()
        .Set("(MONDE=1)")
        .Set("(CHANGEWAM=rhea.wam)")
        .Set("(VUE=10)")
        .Set("(TESTTIME1=1)")
        .FinInit();
    tools::RheaAnswerBlock(chapter, 1);
    chapter.Timer(1, "(FLAG875=5)").Set("(FLAG875=6)");
    return chapter.Text();
}

class RheaKit : public ::testing::Test {
protected:
    // Until the dialogue under way (if any) has ended and the warp view is back; a click now and
    // then moves on to the next line before its voice ends.
    bool DialogueEnds() {
        for (int pass = 0; pass < 600; ++pass) {
            if (kit.Mode() == KelMain_loop_WARP) return true;
            if (kit.Mode() == KelMain_loop_DIAL && pass % 2 == 1) kit.Input("click left");
            kit.Passes(1);
        }
        return false;
    }

    // The character clicked, then the subject's cell of the grid at 640 x 480: the six subjects
    // the unit enables stand in two columns of four cells of 64 pixels from (450, 160).
    void Choose(const tools::PuzzleSpot& p_Who, const std::string& p_Subject) {
        SCOPED_TRACE(p_Subject);
        kit.Aim(p_Who);
        kit.Click();
        ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == KelMain_loop_CHOOSESUJET; }, 10)) << kit.Log();
        const auto& subjects = tools::RheaSubjects();
        const int slot =
            static_cast<int>(std::find(subjects.begin(), subjects.end(), p_Subject) - subjects.begin());
        kit.MoveCursorTo(450 + 64 * (slot / 4) + 32, 160 + 64 * (slot % 4) + 32);
        kit.Click();
        kit.Passes(2);
    }

    // Dialogue n started and played to its end.
    void Hears(int p_Dialogue) {
        const std::string line = "(Dial=" + std::to_string(p_Dialogue) + ")";
        ASSERT_TRUE(kit.PassUntil([&] { return kit.LogHas(line); }, 20)) << line << "\n" << kit.Log();
        ASSERT_TRUE(DialogueEnds()) << line << "\n" << kit.Log();
    }

    // Steps of a tenth of a second keep the dialogues' passes few.
    static testing_support::KitOptions Options() {
        testing_support::KitOptions options;
        options.stepMs = 100;
        return options;
    }
    PuzzleKit kit{Options()};
};

TEST_F(RheaKit, TheRightSubjectsLeadFromTheFirstQuestionToTheLastState) {
    kit.WriteChapter(0, Chapter());
    kit.Start();
    Hears(242);
    EXPECT_EQ(kit.Flag(875), 0);
    // Both speakers oriented the view by the headings of view 10.
    EXPECT_TRUE(kit.LogHas("DAME init")) << kit.Log();
    EXPECT_TRUE(kit.LogHas("(AngleWarpXNow=485)")) << kit.Log();
    EXPECT_TRUE(kit.LogHas("(AngleWarpXNow=100)")) << kit.Log();
    Choose(Vieille, "DIAL_INT_VIEUX"); // code 22
    Hears(251);
    EXPECT_EQ(kit.Flag(875), 1);
    // View 11 in state 1 is the next question, without a subject.
    kit.Aim(OnToNextView);
    kit.Click();
    Hears(252);
    EXPECT_EQ(kit.Flag(875), 2);
    for (const auto& [who, subject, dialogue, state] : {std::tuple{Vieux, "DIAL_INT_CRANE", 259, 3},
                                                        {Vieux, "DIAL_INT_HEROINE", 260, 4},
                                                        {Vieux, "DIAL_INT_HUMANITE", 261, 6},
                                                        {Vieille, "DIAL_INT_EXPAND", 262, 7},
                                                        {Vieille, "DIAL_INT_OMEGA", 263, 8}}) {
        Choose(who, subject);
        Hears(dialogue);
        const int wanted = state; // clang before 16 cannot capture a structured binding
        EXPECT_TRUE(kit.PassUntil([&] { return kit.Flag(875) == wanted; }, 10))
            << subject << " " << kit.Flag(875);
        EXPECT_EQ(kit.Flag(877), 0) << subject;
    }
}

TEST_F(RheaKit, AWrongSubjectPlaysItsRebukeAndStartsAgainFromViewTen) {
    kit.WriteChapter(0, Chapter());
    kit.Start();
    Hears(242);
    Choose(Vieille, "DIAL_INT_VIEUX");
    Hears(251);
    kit.Aim(OnToNextView);
    kit.Click();
    Hears(252);
    ASSERT_EQ(kit.Variable("VUE"), 11);
    // Code 22 again, now in state 2: the rebuke, then view 10 and the first question anew.
    Choose(Vieille, "DIAL_INT_VIEUX");
    Hears(265);
    ASSERT_TRUE(kit.PassUntil([&] { return kit.LogCount("(Dial=242)") == 2; }, 20)) << kit.Log();
    EXPECT_EQ(kit.Variable("VUE"), 10);
    EXPECT_EQ(kit.Flag(875), 0);
    EXPECT_EQ(kit.LogCount("** Reset Puzzle Rh"), 2);
}

TEST(StarRoomKit, TheFiveConstellationsThenThePathFromStar33To42SolveTheRoom) {
    PuzzleKit kit;
    tools::ChapterWriter chapter;
    chapter.Init().Set("(MONDE=1)").Set("(CHANGEWAM=pmagi.wam)").Set("(VUE=10)").FinInit();
    // The solution's control pass reports itself.
    chapter.Label(1).Con("(FLAG154=1)").Set("(FLAG963=1)");
    kit.WriteChapter(0, chapter.Text());
    kit.Start();
    // The first visit's three tips, chained on their voices, the subtitle cleared after them.
    ASSERT_TRUE(kit.PassUntil([&] { return kit.LogHas("Fin Tip Salle Etoile"); }, 400)) << kit.Log();
    for (const char* tip : {"Tip Salle Etoile #1", "Tip Salle Etoile #2", "Tip Salle Etoile #3"})
        EXPECT_EQ(kit.LogCount(tip), 1) << tip;
    const auto star = [&](int p_Star) {
        kit.Aim(tools::PmagiStarSpot(p_Star));
        kit.Click();
        kit.Passes(1);
    };
    const std::vector<std::vector<int>> constellations = {{15, 16, 17, 18, 19, 20, 21, 22},
                                                          {9, 10, 11, 12, 13, 14},
                                                          {0, 1, 2, 3, 4, 5, 6, 7, 8},
                                                          {23, 24, 25, 26, 27, 28, 29, 30, 31, 32},
                                                          {34, 35, 36, 37, 38, 39, 40, 41, 42}};
    KelSound_RecordPlays(true);
    const auto completions = [] {
        const std::vector<std::string> plays = KelSound_RecordedPlays();
        return std::count(plays.begin(), plays.end(), "sfx\\sound804.apc");
    };
    for (std::size_t c = 0; c < constellations.size(); ++c) {
        SCOPED_TRACE(c);
        for (int n : constellations[c])
            star(n);
        EXPECT_EQ(kit.Flag(922 + static_cast<int>(c)), 1);
        // Its blink ends with the completion sound.
        ASSERT_TRUE(kit.PassUntil([&] { return completions() == static_cast<std::ptrdiff_t>(c) + 1; }, 120))
            << kit.Log();
    }
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Flag(921) == 1; }, 10));
    EXPECT_EQ(kit.Flag(819), 1);
    EXPECT_EQ(kit.Flag(820), 33);
    for (int n : {20, 34, 21, 40, 42})
        star(n);
    EXPECT_EQ(kit.Flag(819), 6);
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Flag(154) == 1; }, 120)) << kit.Log();
    kit.Passes(2);
    EXPECT_EQ(kit.Flag(963), 1);
}

// A tip leaves with the room: the last tip, still speaking when the player goes up into the
// market, is neither seen nor heard there, in French and in German.
TEST(StarRoomKit, TheLastTipLeavesWithTheRoomIntoTheMarket) {
    for (const char* language : {"fra", "ger"}) {
        SCOPED_TRACE(language);
        testing_support::KitOptions options;
        options.tree.language = language;
        PuzzleKit kit(options);
        tools::ChapterWriter chapter;
        chapter.Init().Set("(MONDE=1)").Set("(CHANGEWAM=pmagi.wam)").Set("(VUE=10)").FinInit();
        kit.WriteChapter(0, chapter.Text());
        kit.Start();
        ASSERT_TRUE(kit.PassUntil([&] { return kit.LogHas("Tip Salle Etoile #3"); }, 400)) << kit.Log();
        const CString voice = CDialogue::GetApcNameFromDial(216, 3);
        const std::vector<std::uint32_t> tip = testing_support::PrintsShot(testing_support::SharedSubtitle(
            CDialogue::GetTextFromDial(216, 3).c_str(), 200, 255, 255, false));
        kit.Passes(1);
        ASSERT_EQ(testing_support::SubtitleShot(), tip) << "the last tip shows in the room";
        ASSERT_TRUE(KelSound_IsSfxPlaying(voice));
        // The link to the market, above the room's entry heading.
        kit.Aim({Ahead, -0.9f});
        kit.Click();
        ASSERT_TRUE(kit.PassUntil([&] { return kit.LogHas("------- Warp mmar05"); }, 20)) << kit.Log();
        EXPECT_FALSE(KelSound_IsSfxPlaying(voice)) << "the tip still speaks in the market";
        // 45 seconds of the market, a shot a pass.
        int shots = 0, withTip = 0;
        for (; shots < 45 * 25; ++shots) {
            kit.Passes(1);
            withTip += testing_support::SubtitleShot() == tip;
        }
        EXPECT_EQ(withTip, 0) << "of " << shots << " shots in the market";
    }
}

// The stone frame a presented picture shows: the one whose whole stroke is on the screen at its
// stored position, -1 when none is.
int StoneFrameShown(const testing_support::Capture& p_Frame, const std::vector<tools::SprPicture>& p_Stones) {
    for (std::size_t k = 0; k < p_Stones.size(); ++k) {
        const tools::SprPicture& stone = p_Stones[k];
        bool whole = p_Frame.width > 0;
        for (int y = 0; whole && y < stone.Height; ++y)
            for (int x = 0; whole && x < stone.Width; ++x) {
                const std::uint32_t pixel = stone.Pixels[static_cast<std::size_t>(y * stone.Width + x)];
                if (pixel >> 24 == 0) continue;
                whole = (p_Frame.At(stone.X + x, stone.Y + y) & 0xFFFFFFu) == (pixel & 0xFFFFFFu);
            }
        if (whole) return static_cast<int>(k);
    }
    return -1;
}

TEST(MarketGuardKit, TheStoneUsedOnTheStoneZoneDrawsItsFortyFramesAndTheGuardReactsToTheirEnd) {
    PuzzleKit kit;
    tools::ChapterWriter chapter;
    chapter.Init()
        .Set("(MONDE=1)")
        .Set("(SACADOS=CLE)")
        .Set("(SACADOS=MMA_PIERRE)")
        .Set("(CHANGEWAM=mmarchd.wam)")
        .Set("(VUE=5)")
        .FinInit();
    kit.WriteChapter(0, chapter.Text());
    kit.Start();
    ASSERT_EQ(kit.Flag(885), 1);
    ASSERT_TRUE(kit.TakeObject("MMA_PIERRE")) << kit.Log();
    ASSERT_TRUE(kit.PassUntil([&] { return kit.Mode() == KelMain_loop_WARP; }, 10));
    // The stone zone lies ahead of the entry heading.
    kit.Aim({Ahead, 0.0f});
    kit.Click();
    ASSERT_TRUE(kit.LogHas("(SacADos=NOT_MMA_PIERRE)")) << kit.Log();
    EXPECT_FALSE(kit.Carries("MMA_PIERRE"));
    EXPECT_EQ(kit.ObjetEnMain(), "");
    // Flag 885 watched pass by pass until the guard is back on watch; the frames shown meanwhile.
    const std::vector<tools::SprPicture> stones = tools::MarketStoneSprites(640);
    std::vector<int> states = {kit.Flag(885)}, shown;
    int passesToState2 = 0;
    for (int pass = 1; pass <= 400 && !(states.size() > 1 && states.back() == 1); ++pass) {
        if (const int k = StoneFrameShown(kit.Frame(), stones);
            k >= 0 && (shown.empty() || shown.back() != k))
            shown.push_back(k);
        kit.Passes(1);
        if (kit.Flag(885) == states.back()) continue;
        states.push_back(kit.Flag(885));
        if (states.back() == 2) passesToState2 = pass;
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 1})) << kit.Log();
    // Every frame in turn, at 15 a second: the sequence lasts 40 / 15 s, a pass is 40 ms.
    std::vector<int> all(40);
    for (int k = 0; k < 40; ++k)
        all[static_cast<std::size_t>(k)] = k;
    EXPECT_EQ(shown, all);
    EXPECT_GE(passesToState2 * 40, 40 * 1000 / 15);
    EXPECT_LE(passesToState2 * 40, 40 * 1000 / 15 + 2 * 40);
    for (const char* step :
         {"(playcutanimp=MMA_GARDE,3)", "(playcutanimp=MMA_GARDE,4)", "(playcutanimp=MMA_GARDE,5)"})
        EXPECT_EQ(kit.LogCount(step), 1) << step;
}

} // namespace
