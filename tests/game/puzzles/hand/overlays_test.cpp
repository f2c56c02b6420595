// The jewel case, the scarab and the remote control an object in hand opens, in the real game
// started by the puzzle kit on the demo tree, driven as the frame task drives them: Start,
// Continue every frame with the mouse state, Close (or Stop) when Continue reports the end.
// Their pictures are probes, so the working surface tells which were drawn and where.
#include "game/kernel/display.h"
#include "game/kernel/input.h"
#include "game/kernel/main.h"
#include "game/puzzles/hand_overlays.h"
#include "game/sprite/kelspr.h"
#include "game/ui/interfacejeu.h"
#include "tests/support/puzzle_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using testing_support::DrawnSprite;
using Calls = std::vector<std::string>;
using Sprites = std::vector<DrawnSprite>;

namespace {

constexpr double Tick = 1.0 / 15.0 + 1e-6;
// The interface bank: the bar, the centre cursor, the arrow (40) and the subject grid.
constexpr std::int32_t InterfaceCount = 44;

class HandOverlay : public testing_support::PuzzleUnitTest {
protected:
    // The game in the garden, every flag clear, the probes given written over the demo's banks.
    void Open(const std::string& p_Wam, std::int32_t p_Vue, std::vector<testing_support::ProbeBank> p_Probes) {
        p_Probes.emplace_back("Interface.spr", InterfaceCount);
        StartIn(p_Wam, p_Vue, {}, 1, p_Probes);
        ClearFlags();
        ClearRecords();
    }
    // One frame as the frame task runs it, on a cleared surface: Continue, then Close when it
    // has finished.
    static bool Frame(bool (*p_Continue)(), void (*p_Close)()) {
        ClearSurface();
        const bool goesOn = p_Continue();
        if (!goesOn) p_Close();
        return goesOn;
    }
    // The game's own cursor as it stands, drawn alone on a cleared surface: empty for none.
    Sprites GameCursor() const {
        ClearSurface();
        KelSpr_SetSurface(KelDisplay_GetWorkingSurface());
        KelInterfaceJeu_AffCurseur();
        return DrawnOf("Interface.spr");
    }
    // The debug line index of the first line holding the fragment; lines.size() for none.
    std::size_t LineOf(const std::string& p_Fragment) const {
        const std::vector<std::string> lines = Lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(p_Fragment) != std::string::npos) return i;
        return lines.size();
    }
};

// ---- The jewel case ---------------------------------------------------------------------------

class JewelCase : public HandOverlay {
protected:
    // The gems overlap at one corner and are hit-tested there, so each is smaller than the one
    // below it: every gem drawn still shows its own corner and colour around the next one.
    void SetUp() override {
        const std::string bank = "Ecrin32.spr"; // the case's bank is named by the pixel depth
        Open("jardin.wam", 19, {{bank, 4, true, {{0, {40, 40}}, {1, {30, 30}}, {2, {20, 20}}, {3, {10, 10}}}}});
        ASSERT_EQ(KelDisplay_GetScreenDepth(), 32);
        m_Bank = bank;
        KelEcrin_MainInit();
        KelEcrin_Start();
        KelMouse_X = 405;
        KelMouse_Y = 305;
    }
    void TearDown() override {
        if (KelMain_GetLoop() == KelMain_loop_ECRIN) KelEcrin_Stop();
        HandOverlay::TearDown();
    }
    static bool Frame() { return HandOverlay::Frame(&KelEcrin_Continue, &KelEcrin_Stop); }
    Sprites Gems() const {
        Sprites gems;
        for (const DrawnSprite& s : DrawnOf(m_Bank))
            if (s.number >= 1 && s.number <= 3) gems.push_back(s);
        return gems;
    }
    DrawnSprite Gem(std::int32_t p_Number) const { return {m_Bank, p_Number, 400, 300}; }
    Sprites Cursor() const { return DrawnOf("Interface.spr", true); }
    std::string m_Bank;
};

TEST_F(JewelCase, StartsTransparentAndTakesNothingBeforeTheFirstTick) {
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_ECRIN);
    // Start put the mouse at the centre and the arrow as the game's cursor.
    KelEcrin_Stop();
    KelMain_SetLoop(KelMain_loop_WARP);
    KelMouse_X = KelMouse_Y = 7;
    KelEcrin_Start();
    EXPECT_EQ(KelMouse_X, 400);
    EXPECT_EQ(KelMouse_Y, 300);
    EXPECT_EQ(GameCursor(), (Sprites{{"Interface.spr", 40, 400, 300}}));
    KelMouse_X = 405;
    KelMouse_Y = 305;
    ClearRecords();
    KelMouse_LeftClick = 1;
    EXPECT_TRUE(Frame());
    EXPECT_EQ(KelMouse_LeftClick, 0);
    EXPECT_EQ(Gems(), Sprites{}); // drawn at opacity 0
    EXPECT_EQ(DrawnOf("Interface.spr"), Sprites{}) << "no cursor, neither its own nor the game's";
    Advance(Tick);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(CountLog("Ecrin transp : 1.0"), 1u);
    EXPECT_EQ(Gems(), (Sprites{Gem(1), Gem(2), Gem(3)}));
    // Its own cursor: the gems overlap under it, so the hand shows.
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Cursor(), (Sprites{{"Interface.spr", 13, 405, 305}}));
}

TEST_F(JewelCase, TheLastGemHitIsTakenAndTheCaseClosesOneTickAfterTheThird) {
    Advance(Tick);
    EXPECT_TRUE(Frame());
    Sprites left{Gem(1), Gem(2), Gem(3)};
    for (int taken = 1; taken <= 3; ++taken) {
        KelMouse_LeftClick = 1;
        EXPECT_TRUE(Frame());
        // Overlapping gems: the highest index still there goes first.
        EXPECT_EQ(Gems(), left);
        left.pop_back();
    }
    EXPECT_TRUE(Frame()); // the empty case until the tick
    EXPECT_EQ(DrawnOf(m_Bank), (Sprites{{m_Bank, 0, 400, 300}}));
    ClearRecords();
    Advance(Tick);
    const std::uint64_t shown = kit->FramesShown();
    EXPECT_FALSE(Frame());
    EXPECT_EQ(kit->FramesShown(), shown) << "nothing drawn on the closing frame";
    EXPECT_EQ(DrawnOf(m_Bank), Sprites{});
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP); // Stop
    EXPECT_EQ(Commands(), (Calls{"(SacADos=BAG_SAPHIR)", "(SacADos=BAG_RUBIS)", "(SacADos=BAG_EMERAUDE)"}));
}

TEST_F(JewelCase, TheHandCursorCyclesEachTickAndARightClickIsIgnored) {
    Advance(Tick);
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame()); // hand 13
    for (int tick = 1; tick <= 12; ++tick) {
        Advance(Tick);
        KelMouse_RightClick = 1;
        EXPECT_TRUE(Frame());
        EXPECT_EQ(KelMouse_RightClick, 0);
        const int expected = tick == 12 ? 13 : 13 + tick;
        EXPECT_EQ(Cursor(), (Sprites{{"Interface.spr", expected, 405, 305}})) << tick;
    }
    EXPECT_EQ(Gems().size(), 3u) << "a right click takes nothing";
    KelMouse_X = KelMouse_Y = 0; // off the gems: the arrow
    EXPECT_TRUE(Frame());
    EXPECT_EQ(DrawnOf("Interface.spr"), (Sprites{{"Interface.spr", 40, 0, 0}}));
}

TEST_F(JewelCase, StopPutsTheThreeGemsInTheBagEvenWithNoneTaken) {
    KelMouse_SpeedX = KelMouse_SpeedY = 3.0f;
    ClearRecords();
    KelEcrin_Stop(); // as Escape does
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    EXPECT_EQ(KelMouse_SpeedX, 0.0f);
    EXPECT_EQ(KelMouse_SpeedY, 0.0f);
    EXPECT_EQ(Commands(), (Calls{"(SacADos=BAG_SAPHIR)", "(SacADos=BAG_RUBIS)", "(SacADos=BAG_EMERAUDE)"}));
    EXPECT_EQ(GameCursor(), Sprites{}) << "the cursor reset";
    EXPECT_EQ(CountLog("Ecrin stop"), 1u);
    // The scenario pass comes last, after the gems are in the bag.
    EXPECT_EQ(CountLog("# CtrlScenarIN #"), 1u);
    EXPECT_LT(LineOf("(SacADos=BAG_EMERAUDE)"), LineOf("# CtrlScenarIN #"));
    EXPECT_LT(LineOf("Ecrin stop"), LineOf("(SacADos=BAG_SAPHIR)"));
}

// ---- The scarab -------------------------------------------------------------------------------

class Scarab : public HandOverlay {
protected:
    void SetUp() override {
        Open("jardin.wam", 19, {{"Scarabee.spr", 25}});
        KelScarabee_MainInit();
        Var("VUE") = 20;
    }
    void TearDown() override {
        if (KelMain_GetLoop() == KelMain_loop_SCARABEE) KelScarabee_Close();
        HandOverlay::TearDown();
    }
    static bool Frame() { return HandOverlay::Frame(&KelScarabee_Continue, &KelScarabee_Close); }
    void OpenCase() {
        KelScarabee_Start();
        EXPECT_TRUE(Frame()); // closed
        KelMouse_LeftClick = 1;
        EXPECT_TRUE(Frame());
        EXPECT_EQ(KelMouse_LeftClick, 1); // left set
        ClearRecords();
    }
    static void PutAway() {
        KelMouse_RightClick = 1;
        EXPECT_FALSE(Frame());
    }
    bool Shows(std::int32_t p_Number, std::int32_t p_X, std::int32_t p_Y) const {
        const Sprites drawn = DrawnOf("Scarabee.spr", true);
        return std::find(drawn.begin(), drawn.end(), DrawnSprite{"Scarabee.spr", p_Number, p_X, p_Y}) !=
               drawn.end();
    }
    int ScarabFrame() const {
        for (int frame = 5; frame <= 24; ++frame)
            if (Shows(frame, 343, 263)) return frame;
        return -1;
    }
};

TEST_F(Scarab, WhatTheOpenCaseHoldsFollowsTheStage) {
    struct Case {
        int flag53, flag54;
        int onceFlag; // 0: none
        int content;  // the picture inside, 0: none
    };
    const Case cases[] = {
        {1, 0, 56, 2}, {1, 1, 57, 3}, {0, 1, 0, 0}, {1, 2, 0, 0}, {2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flag53) + "," + std::to_string(c.flag54));
        Interp_Flags[53] = c.flag53;
        Interp_Flags[54] = c.flag54;
        OpenCase();
        EXPECT_TRUE(Frame());
        EXPECT_EQ(Shows(1, 400, 300), c.content != 0);
        if (c.content != 0) {
            EXPECT_TRUE(Shows(c.content, 343, 263));
        }
        if (c.onceFlag != 0) {
            EXPECT_EQ(Interp_Flags[c.onceFlag], 1);
        }
        EXPECT_EQ(CommandsStarting("(enablesuj").size() + CommandsStarting("(killsuj").size(),
                  c.onceFlag == 57   ? 3u
                  : c.onceFlag == 56 ? 2u
                                     : 0u);
        PutAway();
    }
}

TEST_F(Scarab, TheFirstStageChangesTheSubjectsOnceAndTheScarabResumes) {
    OpenCase();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Commands(),
              (Calls{"(killsuj,CHF_PSYCHOP,DIAL_ECRIN_SCARABEE)", "(enablesuj,CHF_PSYCHOP,DIAL_SCARABEE)"}));
    const int first = ScarabFrame();
    ASSERT_NE(first, -1);
    for (int tick = 0; tick < 3; ++tick) {
        Advance(Tick);
        EXPECT_TRUE(Frame());
    }
    EXPECT_TRUE(Frame());
    const int stopped = ScarabFrame();
    EXPECT_EQ(stopped, (first - 5 + 3) % 20 + 5);
    PutAway();
    // Opened again: no subject change, the scarab where it stopped.
    OpenCase();
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(CommandsStarting("(killsuj").empty());
    EXPECT_EQ(ScarabFrame(), stopped);
    // Twenty ticks bring it round.
    for (int tick = 0; tick < 20; ++tick) {
        Advance(Tick);
        EXPECT_TRUE(Frame());
    }
    EXPECT_TRUE(Frame());
    EXPECT_EQ(ScarabFrame(), stopped);
    PutAway();
}

TEST_F(Scarab, TheLastStageBeyondTheChestViewsEndsWithoutPresenting) {
    Interp_Flags[53] = 1;
    Interp_Flags[54] = 1;
    Var("VUE") = 28;
    KelScarabee_Start();
    EXPECT_TRUE(Frame());
    KelMouse_LeftClick = 1;
    EXPECT_TRUE(Frame()); // the click opens it after this frame's drawing
    EXPECT_EQ(CommandsStarting("(PlaySound=110)").size(), 1u);
    const std::uint64_t shown = kit->FramesShown();
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Interp_Flags[570], 1);
    EXPECT_EQ(kit->FramesShown(), shown) << "not presented";
    EXPECT_EQ(DrawnOf("Scarabee.spr"), Sprites{});
    CBitmap* surface = KelDisplay_GetWorkingSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_FALSE(surface->IsLocked()) << "the surface it locked is unlocked";
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    // Opened again it starts closed.
    KelScarabee_Start();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(DrawnOf("Scarabee.spr", true), (Sprites{{"Scarabee.spr", 0, 400, 300}}));
}

// ---- The remote control -----------------------------------------------------------------------

class Remote : public HandOverlay {
protected:
    // The buttons' pictures are hit-tested, so solid; the remote itself a small block at the
    // centre, clear of them.
    void SetUp() override {
        testing_support::ProbeBank::Sizes sizes;
        for (int sprite = 0; sprite <= 58; ++sprite)
            sizes[sprite] = {10, 10};
        sizes[59] = sizes[60] = {2, 2};
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const bool elsewhere = test == "ElsewhereOnlyDAnimatesAndActsAndTheRemoteStaysOpen";
        Open(elsewhere ? "paleo.wam" : "Hoggar.WAM", 1, {{"Telecommande.spr", 61, true, sizes}});
        PuzzleTelecommande_MainInit();
        PuzzleTelecommande_Start();
        ClearRecords();
    }
    void TearDown() override {
        if (KelMain_GetLoop() == KelMain_loop_TELECOMMANDE) PuzzleTelecommande_Close();
        HandOverlay::TearDown();
    }
    static bool Frame() { return HandOverlay::Frame(&PuzzleTelecommande_Continue, &PuzzleTelecommande_Close); }
    // The point inside a button's test sprite.
    static constexpr int At[4][2] = {{249, 89}, {261, 282}, {449, 156}, {272, 161}};
    static void Hover(int p_Button) {
        KelMouse_X = At[p_Button][0];
        KelMouse_Y = At[p_Button][1];
    }
    static void Press(int p_Button) {
        Hover(p_Button);
        KelMouse_LeftClick = 1;
    }
    // The frame each button is drawn with, -1 when not drawn.
    std::vector<int> Frames() const {
        const int first[4] = {0, 14, 29, 44};
        std::vector<int> frames(4, -1);
        for (const DrawnSprite& s : DrawnOf("Telecommande.spr")) {
            if (s.number >= 59) continue;
            for (int b = 3; b >= 0; --b)
                if (s.number >= first[b]) {
                    EXPECT_EQ(frames[b], -1) << "button " << b << " drawn twice";
                    frames[b] = s.number - first[b];
                    break;
                }
        }
        return frames;
    }
};

TEST_F(Remote, InHoggarAButtonAnimatesUnderTheCursorAndAtMostOne) {
    Hover(1);
    EXPECT_TRUE(Frame());
    for (int tick = 0; tick < 3; ++tick) {
        Advance(Tick);
        EXPECT_TRUE(Frame());
    }
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Frames(), (std::vector<int>{0, 3, 0, 0}));
    Hover(2); // another button starts from its first frame, the first back to its own
    EXPECT_TRUE(Frame());
    Advance(Tick);
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Frames(), (std::vector<int>{0, 0, 1, 0}));
    // D does nothing in hoggar.
    Hover(3);
    Advance(Tick);
    EXPECT_TRUE(Frame());
    Advance(Tick);
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame()); // a frame is drawn before the hover moves it on
    EXPECT_EQ(Frames(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(Remote, TheFirstClickAndTheButtonsInHoggar) {
    Interp_Flags[425] = 1;
    KelMouse_X = KelMouse_Y = 0;
    KelMouse_LeftClick = 1;
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Interp_Flags[427], 1);
    EXPECT_EQ(Interp_Flags[425], 0);
    EXPECT_EQ(Commands(), (Calls{"(ShowPerso=CMP_KELMOREFIGE)", "(HidePerso=CMP_KELMORE)"}));
    EXPECT_EQ(KelMouse_LeftClick, 0);

    struct Case {
        int button;
        int flag908, flag605;
        std::vector<int> flags; // 400-403
        const char* shown;
    };
    const Case cases[] = {
        {1, 0, 0, {1, 0, 0, 0}, "(ShowObjet=CMP_BAGDAD)"},
        {1, 1, 0, {0, 1, 0, 0}, "(ShowObjet=CMP_BAGDADFIN)"},
        {2, 0, 0, {0, 0, 1, 0}, "(ShowObjet=CMP_PALEO)"},
        {2, 0, 1, {0, 0, 0, 1}, "(ShowObjet=CMP_PALEOFIN)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Interp_Flags[908] = c.flag908;
        Interp_Flags[605] = c.flag605;
        for (int flag = 400; flag <= 403; ++flag)
            Interp_Flags[flag] = 1;
        ClearRecords();
        Press(c.button);
        EXPECT_TRUE(Frame());
        EXPECT_EQ(
            (std::vector<int>{Interp_Flags[400], Interp_Flags[401], Interp_Flags[402], Interp_Flags[403]}),
            c.flags);
        const Calls commands = Commands();
        ASSERT_EQ(commands.size(), 7u);
        EXPECT_EQ(commands[0], "(HideObjet=CMP_BAGDAD)");
        EXPECT_EQ(commands[5], c.shown);
        EXPECT_EQ(commands[6], "(PlaySound=50)");
        EXPECT_EQ(CountLog("(ShowPerso=CMP_KELMOREFIGE)"), 0u);
    }

    // A acts once; then its place, no longer drawn, still takes the click.
    ClearRecords();
    Press(0);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Interp_Flags[404], 1);
    EXPECT_EQ(Commands(), Calls{"(PlaySound=51)"});
    ClearRecords();
    Press(0);
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Commands().empty());
    const Sprites drawn = DrawnOf("Telecommande.spr", true);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), DrawnSprite{"Telecommande.spr", 60, 400, 300}), drawn.end());
    EXPECT_EQ(Frames()[0], -1);
    KelMouse_RightClick = 1;
    EXPECT_FALSE(Frame());
}

TEST_F(Remote, ElsewhereOnlyDAnimatesAndActsAndTheRemoteStaysOpen) {
    Interp_Flags[427] = 1;
    for (int button = 0; button < 3; ++button) {
        Hover(button);
        EXPECT_TRUE(Frame());
        Advance(Tick);
        EXPECT_TRUE(Frame());
        ClearRecords();
        Press(button);
        EXPECT_TRUE(Frame());
        EXPECT_EQ(Frames(), (std::vector<int>{0, 0, 0, 0}));
        EXPECT_TRUE(Commands().empty());
    }
    Hover(3);
    EXPECT_TRUE(Frame());
    Advance(Tick);
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Frames(), (std::vector<int>{0, 0, 0, 1}));
    ClearRecords();
    Press(3);
    EXPECT_TRUE(Frame());
    // The remote's own commands; the chapter's own follow them.
    const Calls commands = Commands();
    EXPECT_EQ(Calls(commands.begin(), commands.begin() + std::min<std::size_t>(6, commands.size())),
              (Calls{"(HideObjet=CMP_PALEO)", "(HideObjet=CMP_PALEOFIN)", "(HideObjet=CMP_BAGDAD)",
                     "(HideObjet=CMP_BAGDADFIN)", "(PlaySound=50)", "(Chapter=607)"}));
    EXPECT_EQ(Interp_Flags[957], 1) << "the chapter ran";
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_TELECOMMANDE);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Frames(), (std::vector<int>{0, 0, 0, 0})); // the hovers reset by D
    KelMouse_RightClick = 1;
    EXPECT_FALSE(Frame());
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
}

} // namespace
