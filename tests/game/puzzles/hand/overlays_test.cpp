// The overlays an object in hand opens, driven as the frame task drives them: Start, Continue
// every frame with the mouse state, Close (or Stop) when Continue reports the end.
#include "game/kernel/chapter.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/variables.h"
#include "game/puzzles/hand_overlays.h"
#include "tests/game/puzzles/hand/hand_fakes.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace hand_fakes;
using Calls = std::vector<std::string>;

namespace {

constexpr double Tick = 1.0 / 15.0 + 1e-6;

class HandOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        KelCarte_MainInit();
        KelCraneBagdad_MainInit();
        KelEcrin_MainInit();
        KelScarabee_MainInit();
        PuzzleTelecommande_MainInit();
        rec.calls.clear();
    }
    void TearDown() override {
        KelCarte_Close();
        KelCraneBagdad_Stop();
        KelEcrin_Stop();
        KelScarabee_Close();
        PuzzleTelecommande_Close();
    }
    // One frame as the frame task runs it: Continue, then Close when it has finished.
    bool Frame(bool (*p_Continue)(), void (*p_Close)()) {
        const bool goesOn = p_Continue();
        if (!goesOn) p_Close();
        return goesOn;
    }
    void Click(std::int32_t p_X, std::int32_t p_Y) {
        KelMouse_X = p_X;
        KelMouse_Y = p_Y;
        KelMouse_LeftClick = 1;
    }
    testing_support::ManualClock clock;
};

// ---- The jewel case ---------------------------------------------------------------------------

class JewelCase : public HandOverlay {
protected:
    void SetUp() override {
        HandOverlay::SetUp();
        KelEcrin_Start();
        KelMouse_X = 405;
        KelMouse_Y = 305;
    }
    bool Frame() { return HandOverlay::Frame(&KelEcrin_Continue, &KelEcrin_Stop); }
    std::size_t GemsDrawn() {
        std::size_t n = 0;
        for (int gem = 1; gem <= 3; ++gem)
            n += Count("KelSpr_Aff(spr\\Ecrin16.spr," + std::to_string(gem) + ",400,300)");
        return n;
    }
};

TEST_F(JewelCase, StartsTransparentAndTakesNothingBeforeTheFirstTick) {
    EXPECT_EQ(rec.calls,
              (Calls{"KelMain_SetLoop(14)", "KelMouse_ResetPosition", "KelInterfaceJeu_ResetCurseur",
                     "KelInterfaceJeu_SetCurseur(Interface.spr,40)"}));
    rec.calls.clear();
    KelMouse_LeftClick = 1;
    EXPECT_TRUE(Frame());
    EXPECT_EQ(KelMouse_LeftClick, 0);
    EXPECT_EQ(GemsDrawn(), 0u); // drawn at opacity 0
    EXPECT_EQ(Count("KelInterfaceJeu_AffCurseur"), 0u);
    clock.Advance(Tick);
    rec.calls.clear();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(CountLog("Ecrin transp : 1.0"), 1u);
    EXPECT_EQ(GemsDrawn(), 3u);
    // Its own cursor: the gems overlap under it, so the hand shows.
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Count("KelSpr_AffCentre(spr\\Interface.spr,13,405,305)"), 1u);
}

TEST_F(JewelCase, TheLastGemHitIsTakenAndTheCaseClosesOneTickAfterTheThird) {
    clock.Advance(Tick);
    EXPECT_TRUE(Frame());
    for (int taken = 1; taken <= 3; ++taken) {
        rec.calls.clear();
        KelMouse_LeftClick = 1;
        EXPECT_TRUE(Frame());
        // Overlapping gems: the highest index still there goes first.
        EXPECT_EQ(GemsDrawn(), static_cast<std::size_t>(4 - taken));
        EXPECT_EQ(Count("KelSpr_Aff(spr\\Ecrin16.spr," + std::to_string(4 - taken) + ",400,300)"), 1u);
    }
    rec.calls.clear();
    EXPECT_TRUE(Frame()); // the empty case until the tick
    EXPECT_EQ(Count("KelSpr_Aff(spr\\Ecrin16.spr,0,400,300)"), 1u);
    EXPECT_EQ(GemsDrawn(), 0u);
    clock.Advance(Tick);
    rec.calls.clear();
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Count("KelWarp_Draw"), 0u);
    EXPECT_EQ(rec.calls.front(), "KelMain_SetLoop(3)"); // Stop
    EXPECT_EQ(CallsStarting("RunOneCommand"),
              (Calls{"RunOneCommand((SacADos=BAG_SAPHIR))", "RunOneCommand((SacADos=BAG_RUBIS))",
                     "RunOneCommand((SacADos=BAG_EMERAUDE))"}));
}

TEST_F(JewelCase, TheHandCursorCyclesEachTickAndARightClickIsIgnored) {
    clock.Advance(Tick);
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame()); // hand 13
    for (int tick = 1; tick <= 12; ++tick) {
        clock.Advance(Tick);
        KelMouse_RightClick = 1;
        rec.calls.clear();
        EXPECT_TRUE(Frame());
        EXPECT_EQ(KelMouse_RightClick, 0);
        const int expected = tick == 12 ? 13 : 13 + tick;
        EXPECT_EQ(CallsStarting("KelSpr_AffCentre(spr\\Interface.spr,"),
                  Calls{"KelSpr_AffCentre(spr\\Interface.spr," + std::to_string(expected) + ",405,305)"});
    }
    KelMouse_X = KelMouse_Y = 0; // off the gems: the arrow
    rec.calls.clear();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Count("KelSpr_Aff(spr\\Interface.spr,40,0,0)"), 1u);
}

TEST_F(JewelCase, StopPutsTheThreeGemsInTheBagEvenWithNoneTaken) {
    rec.calls.clear();
    KelEcrin_Stop(); // as Escape does
    EXPECT_EQ(rec.calls,
              (Calls{"KelMain_SetLoop(3)", "KelMouse_ResetWarpSpeed", "RunOneCommand((SacADos=BAG_SAPHIR))",
                     "RunOneCommand((SacADos=BAG_RUBIS))", "RunOneCommand((SacADos=BAG_EMERAUDE))",
                     "KelInterfaceJeu_ResetCurseur", "CtrlScenarIN"}));
    EXPECT_EQ(CountLog("Ecrin stop"), 1u);
}

// ---- The scarab -------------------------------------------------------------------------------

class Scarab : public HandOverlay {
protected:
    void SetUp() override {
        HandOverlay::SetUp();
        Var("VUE") = 20;
    }
    bool Frame() { return HandOverlay::Frame(&KelScarabee_Continue, &KelScarabee_Close); }
    void OpenCase() {
        KelScarabee_Start();
        EXPECT_TRUE(Frame()); // closed
        KelMouse_LeftClick = 1;
        EXPECT_TRUE(Frame());
        EXPECT_EQ(KelMouse_LeftClick, 1); // left set
        rec.calls.clear();
    }
    void PutAway() {
        KelMouse_RightClick = 1;
        EXPECT_FALSE(Frame());
    }
};

TEST_F(Scarab, WhatTheOpenCaseHoldsFollowsTheStage) {
    struct Case {
        int flag53, flag54;
        int onceFlag; // 0: none
        const char* content;
    };
    const Case cases[] = {
        {1, 0, 56, "KelSpr_AffCentre(spr\\Scarabee.spr,2,343,263)"},
        {1, 1, 57, "KelSpr_AffCentre(spr\\Scarabee.spr,3,343,263)"},
        {0, 1, 0, nullptr},
        {1, 2, 0, nullptr},
        {2, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flag53) + "," + std::to_string(c.flag54));
        Interp_Flags[53] = c.flag53;
        Interp_Flags[54] = c.flag54;
        OpenCase();
        EXPECT_TRUE(Frame());
        const std::size_t opened = Count("KelSpr_AffCentre(spr\\Scarabee.spr,1,400,300)");
        EXPECT_EQ(opened, c.content != nullptr ? 1u : 0u);
        if (c.content != nullptr) {
            EXPECT_EQ(Count(c.content), 1u);
        }
        if (c.onceFlag != 0) {
            EXPECT_EQ(Interp_Flags[c.onceFlag], 1);
        }
        EXPECT_EQ(CallsStarting("RunOneCommand((enablesuj").size() +
                      CallsStarting("RunOneCommand((killsuj").size(),
                  c.onceFlag == 57   ? 3u
                  : c.onceFlag == 56 ? 2u
                                     : 0u);
        PutAway();
    }
}

TEST_F(Scarab, TheFirstStageChangesTheSubjectsOnceAndTheScarabResumes) {
    OpenCase();
    const Calls subjects{"RunOneCommand((killsuj,CHF_PSYCHOP,DIAL_ECRIN_SCARABEE))",
                         "RunOneCommand((enablesuj,CHF_PSYCHOP,DIAL_SCARABEE))"};
    EXPECT_TRUE(Frame());
    EXPECT_EQ(CallsStarting("RunOneCommand"), subjects);
    const auto scarabFrame = [] {
        for (int frame = 5; frame <= 24; ++frame)
            if (Count("KelSpr_AffCentre(spr\\Scarabee.spr," + std::to_string(frame) + ",343,263)") == 1)
                return frame;
        return -1;
    };
    const int first = scarabFrame();
    ASSERT_NE(first, -1);
    for (int tick = 0; tick < 3; ++tick) {
        clock.Advance(Tick);
        EXPECT_TRUE(Frame());
    }
    rec.calls.clear();
    EXPECT_TRUE(Frame());
    const int stopped = scarabFrame();
    EXPECT_EQ(stopped, (first - 5 + 3) % 20 + 5);
    PutAway();
    // Opened again: no subject change, the scarab where it stopped.
    rec.calls.clear();
    OpenCase();
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(CallsStarting("RunOneCommand((killsuj").empty());
    EXPECT_EQ(scarabFrame(), stopped);
    // Twenty ticks bring it round.
    for (int tick = 0; tick < 20; ++tick) {
        clock.Advance(Tick);
        EXPECT_TRUE(Frame());
    }
    rec.calls.clear();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(scarabFrame(), stopped);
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
    EXPECT_EQ(Count("RunOneCommand((PlaySound=110))"), 1u);
    rec.calls.clear();
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Interp_Flags[570], 1);
    EXPECT_EQ(Count("KelDisplay_WindowFlip(0)"), 0u);
    EXPECT_EQ(Count("KelDisplay_UnlockSurface"), 1u);
    EXPECT_EQ(rec.loop, 3);
    // Opened again it starts closed.
    KelScarabee_Start();
    rec.calls.clear();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Count("KelSpr_AffCentre(spr\\Scarabee.spr,0,400,300)"), 1u);
}

// ---- The remote control -----------------------------------------------------------------------

class Remote : public HandOverlay {
protected:
    void SetUp() override {
        HandOverlay::SetUp();
        for (int sprite = 0; sprite <= 58; ++sprite)
            SetSpriteSize("Telecommande.spr", sprite, 10, 10);
        rec.wam = "Hoggar.WAM";
        PuzzleTelecommande_Start();
        rec.calls.clear();
    }
    bool Frame() { return HandOverlay::Frame(&PuzzleTelecommande_Continue, &PuzzleTelecommande_Close); }
    // The point inside a button's test sprite.
    static constexpr int At[4][2] = {{249, 89}, {261, 282}, {449, 156}, {272, 161}};
    void Hover(int p_Button) {
        KelMouse_X = At[p_Button][0];
        KelMouse_Y = At[p_Button][1];
    }
    void Press(int p_Button) {
        Hover(p_Button);
        KelMouse_LeftClick = 1;
    }
    // The frame each button is drawn with.
    std::vector<int> Frames() {
        const int first[4] = {0, 14, 29, 44};
        std::vector<int> frames(4, -1);
        for (const std::string& call : CallsStarting("KelSpr_Aff(spr\\Telecommande.spr,")) {
            const int sprite =
                std::atoi(call.c_str() + std::string("KelSpr_Aff(spr\\Telecommande.spr,").size());
            for (int b = 3; b >= 0; --b)
                if (sprite >= first[b]) {
                    frames[b] = sprite - first[b];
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
        clock.Advance(Tick);
        EXPECT_TRUE(Frame());
    }
    rec.calls.clear();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Frames(), (std::vector<int>{0, 3, 0, 0}));
    Hover(2); // another button starts from its first frame, the first back to its own
    EXPECT_TRUE(Frame());
    clock.Advance(Tick);
    EXPECT_TRUE(Frame());
    rec.calls.clear();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Frames(), (std::vector<int>{0, 0, 1, 0}));
    // D does nothing in hoggar.
    Hover(3);
    clock.Advance(Tick);
    EXPECT_TRUE(Frame());
    clock.Advance(Tick);
    rec.calls.clear();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Frames(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(Remote, TheFirstClickAndTheButtonsInHoggar) {
    Interp_Flags[425] = 1;
    KelMouse_X = KelMouse_Y = 0;
    KelMouse_LeftClick = 1;
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Interp_Flags[427], 1);
    EXPECT_EQ(Interp_Flags[425], 0);
    EXPECT_EQ(CallsStarting("RunOneCommand"), (Calls{"RunOneCommand((ShowPerso=CMP_KELMOREFIGE))",
                                                     "RunOneCommand((HidePerso=CMP_KELMORE))"}));
    EXPECT_EQ(KelMouse_LeftClick, 0);

    struct Case {
        int button;
        int flag908, flag605;
        std::vector<int> flags; // 400-403
        const char* shown;
    };
    const Case cases[] = {
        {1, 0, 0, {1, 0, 0, 0}, "RunOneCommand((ShowObjet=CMP_BAGDAD))"},
        {1, 1, 0, {0, 1, 0, 0}, "RunOneCommand((ShowObjet=CMP_BAGDADFIN))"},
        {2, 0, 0, {0, 0, 1, 0}, "RunOneCommand((ShowObjet=CMP_PALEO))"},
        {2, 0, 1, {0, 0, 0, 1}, "RunOneCommand((ShowObjet=CMP_PALEOFIN))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Interp_Flags[908] = c.flag908;
        Interp_Flags[605] = c.flag605;
        for (int flag = 400; flag <= 403; ++flag)
            Interp_Flags[flag] = 1;
        rec.calls.clear();
        Press(c.button);
        EXPECT_TRUE(Frame());
        EXPECT_EQ(
            (std::vector<int>{Interp_Flags[400], Interp_Flags[401], Interp_Flags[402], Interp_Flags[403]}),
            c.flags);
        const Calls commands = CallsStarting("RunOneCommand");
        ASSERT_EQ(commands.size(), 7u);
        EXPECT_EQ(commands[0], "RunOneCommand((HideObjet=CMP_BAGDAD))");
        EXPECT_EQ(commands[5], c.shown);
        EXPECT_EQ(commands[6], "RunOneCommand((PlaySound=50))");
    }
    EXPECT_EQ(Count("RunOneCommand((ShowPerso=CMP_KELMOREFIGE))"), 0u);

    // A acts once; then its place, no longer drawn, still takes the click.
    rec.calls.clear();
    Press(0);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Interp_Flags[404], 1);
    EXPECT_EQ(CallsStarting("RunOneCommand"), Calls{"RunOneCommand((PlaySound=51))"});
    rec.calls.clear();
    Press(0);
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(CallsStarting("RunOneCommand").empty());
    EXPECT_EQ(Count("KelSpr_AffCentre(spr\\Telecommande.spr,60,400,300)"), 1u);
    EXPECT_EQ(Frames()[0], -1);
    KelMouse_RightClick = 1;
    EXPECT_FALSE(Frame());
}

TEST_F(Remote, ElsewhereOnlyDAnimatesAndActsAndTheRemoteStaysOpen) {
    rec.wam = "paleo.wam";
    Interp_Flags[427] = 1;
    for (int button = 0; button < 3; ++button) {
        Hover(button);
        EXPECT_TRUE(Frame());
        clock.Advance(Tick);
        EXPECT_TRUE(Frame());
        rec.calls.clear();
        Press(button);
        EXPECT_TRUE(Frame());
        EXPECT_EQ(Frames(), (std::vector<int>{0, 0, 0, 0}));
        EXPECT_TRUE(CallsStarting("RunOneCommand").empty());
    }
    Hover(3);
    EXPECT_TRUE(Frame());
    clock.Advance(Tick);
    EXPECT_TRUE(Frame());
    rec.calls.clear();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Frames(), (std::vector<int>{0, 0, 0, 1}));
    rec.calls.clear();
    Press(3);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(CallsStarting("RunOneCommand"),
              (Calls{"RunOneCommand((HideObjet=CMP_PALEO))", "RunOneCommand((HideObjet=CMP_PALEOFIN))",
                     "RunOneCommand((HideObjet=CMP_BAGDAD))", "RunOneCommand((HideObjet=CMP_BAGDADFIN))",
                     "RunOneCommand((PlaySound=50))", "RunOneCommand((Chapter=607))"}));
    EXPECT_EQ(rec.loop, 18);
    rec.calls.clear();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Frames(), (std::vector<int>{0, 0, 0, 0})); // the hovers reset by D
    KelMouse_RightClick = 1;
    EXPECT_FALSE(Frame());
    EXPECT_EQ(rec.loop, 3);
}

} // namespace
