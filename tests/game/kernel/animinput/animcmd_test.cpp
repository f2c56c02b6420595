// The show, animation, frame and wait commands on the view-animation table.
#include "table_fixture.h"

#include "game/kernel/animcmd.h"
#include "game/warp/warp.h"

namespace {

using K = Interp_AnimKeyword;

class AnimCommandTest : public SpwTableTest {
protected:
    // True when the command suspends the script, as the wait commands do below.
    bool Run(K p_Keyword, const char* p_Arg) { return Interp_RunAnimCommand(p_Keyword, p_Arg); }

    // Runs the command through the fixture's helper and returns the text carried by the
    // game-ending error.
    std::string QuitText(K p_Keyword, const char* p_Arg) {
        return SpwTableTest::QuitText([&] { Interp_RunAnimCommand(p_Keyword, p_Arg); });
    }
};

TEST_F(AnimCommandTest, KeywordsAreFoundByTheirUpperCaseNames) {
    EXPECT_EQ(Interp_FindAnimKeyword("ANIM_THE_FRAME"), K::AnimTheFrame);
    EXPECT_EQ(Interp_FindAnimKeyword("WAITFORRECALAGE"), K::WaitForRecalage);
    EXPECT_EQ(Interp_FindAnimKeyword("PLAYCUTANIMO"), K::PlayCutAnimO);
    // A word that is not a keyword gives no value at all rather than a default keyword.
    EXPECT_EQ(Interp_FindAnimKeyword("CHAPTER"), std::nullopt);
}

TEST_F(AnimCommandTest, ShowObjetIgnoresANumberAndShowPersoStartsIt) {
    KelSpw_Entry& lamp1 = AddEntry(0, KelAnim_Objet, 4, 1);
    KelSpw_Entry& lamp2 = AddEntry(1, KelAnim_Objet, 4, 2);
    KelSpw_Entry& hero1 = AddEntry(2, KelAnim_Perso, 3, 1);
    KelSpw_Entry& hero2 = AddEntry(3, KelAnim_Perso, 3, 2);
    // ShowObjet shows the owner's first slot whatever number is given, and it does not suspend.
    EXPECT_FALSE(Run(K::ShowObjet, "LAMPE,2)"));
    EXPECT_EQ(lamp1.shown, 1);
    EXPECT_EQ(lamp2.shown, 0);
    // Leading spaces and lower case still resolve, and ShowPerso picks the slot holding animation
    // 2.
    Run(K::ShowPerso, " hero,2)");
    EXPECT_EQ(hero1.shown, 0);
    EXPECT_EQ(hero2.shown, 1);
    EXPECT_EQ(KelAnim_GetState(4, KelAnim_Objet), 1);
    EXPECT_EQ(KelAnim_GetState(3, KelAnim_Perso), 1);
}

TEST_F(AnimCommandTest, HideWithATrailingCommaOnlyRecords) {
    KelSpw_Entry& hero = AddEntry(0, KelAnim_Perso, 3, 1);
    KelSpw_Entry& lamp = AddEntry(1, KelAnim_Objet, 4, 1);
    hero.shown = lamp.shown = 1;
    // A comma before the closing parenthesis, with or without a number after it, only records
    // state 0 and leaves the slot shown.
    Run(K::HidePerso, "HERO,1)");
    Run(K::HideObjet, "LAMPE,)");
    EXPECT_EQ(hero.shown, 1);
    EXPECT_EQ(lamp.shown, 1);
    EXPECT_EQ(KelAnim_GetState(3, KelAnim_Perso), 0);
    EXPECT_EQ(KelAnim_GetState(4, KelAnim_Objet), 0);
    hero.shown = lamp.shown = 1;
    Run(K::HidePerso, "HERO)\r\n/set(ShowPerso=HERO,1)"); // a comma on a later line does not count
    EXPECT_EQ(hero.shown, 0);
    Run(K::HideObjet, "LAMPE)");
    EXPECT_EQ(hero.shown, 0);
    EXPECT_EQ(lamp.shown, 0);
}

TEST_F(AnimCommandTest, PlayCommandsChainOrCut) {
    KelSpw_Entry& walk = AddEntry(0, KelAnim_Perso, 3, 1, 12);
    KelSpw_Entry& wave = AddEntry(1, KelAnim_Perso, 3, 2, 20);
    walk.shown = 1;
    // While walk plays, PlayAnimP chains to the slot at index 1 and leaves walk shown.
    Run(K::PlayAnimP, "HERO,2)");
    EXPECT_EQ(walk.chain_target, 1);
    EXPECT_EQ(walk.shown, 1);
    // PlayCutAnimP switches at once, and a space after the comma is accepted.
    Run(K::PlayCutAnimP, "HERO, 2)");
    EXPECT_EQ(walk.shown, 0);
    EXPECT_EQ(wave.shown, 1);

    KelSpw_Entry& key = AddEntry(2, KelAnim_Objet, 6, 1, 5);
    KelSpw_Entry& turn = AddEntry(3, KelAnim_Objet, 6, 3, 5, 4);
    key.shown = 1;
    // The object chain targets index 3, and turn's end frame becomes 4 − 1 = 3.
    Run(K::PlayAnimO, "CLEF,3)");
    EXPECT_EQ(key.chain_target, 3);
    EXPECT_EQ(turn.end_frame, 3);
    Run(K::PlayCutAnimO, "CLEF,3)");
    EXPECT_EQ(turn.shown, 1);
    EXPECT_EQ(key.shown, 0);
}

TEST_F(AnimCommandTest, ContinueAndStopAnim) {
    KelSpw_Entry& idle = AddEntry(0, KelAnim_Perso, 3, 1, 12);
    KelSpw_Entry& wave = AddEntry(1, KelAnim_Perso, 3, 2, 20);
    KelSpw_Entry& wave2 = AddEntry(2, KelAnim_Perso, 3, 2, 20);
    wave.shown = wave2.shown = 1;
    wave.end_frame = 4;
    wave.current_frame = wave2.current_frame = 3;
    // ContinueAnim restores the shown slot's end frame to its frame count, 20, while the hidden
    // idle slot keeps 0.
    Run(K::ContinueAnim, "HERO)");
    EXPECT_EQ(idle.end_frame, 0);
    EXPECT_EQ(wave.end_frame, 20);
    // Every slot of animation 2 is stopped and rewound, not only the first one.
    Run(K::StopAnim, "HERO,2)");
    for (KelSpw_Entry* e : {&wave, &wave2}) {
        EXPECT_EQ(e->shown, 0);
        EXPECT_EQ(e->current_frame, 0);
    }
    // An owner found in neither section ends the game with this text.
    EXPECT_EQ(QuitText(K::ContinueAnim, "NOBODY)"),
              "SetVariables(): CONTINUEANIM : ni obj ni perso : 'NOBODY'");
}

TEST_F(AnimCommandTest, GotoFrameObjetAcceptsTheFrameCountAndEndsTheGameAbove) {
    KelSpw_Entry& lamp = AddEntry(0, KelAnim_Objet, 4, 1, 8);
    // A frame equal to the frame count, 8, is accepted.
    Run(K::GotoFrameObjet, "LAMPE,8)");
    EXPECT_EQ(lamp.current_frame, 8);
    EXPECT_TRUE(debug.Contains("GOTOFRAMEOBJET id=4 val= 8"));
    // Since 9 > 8, the game ends and the frame stays where it was.
    EXPECT_EQ(QuitText(K::GotoFrameObjet, "LAMPE,9)"), "SetVariables(): GOTOFRAMEOBJET! 9>8 : 'LAMPE'");
    EXPECT_EQ(lamp.current_frame, 8);
    Run(K::GotoFrameObjet, "CLEF,3)"); // no entry: nothing
}

TEST_F(AnimCommandTest, GotoFramePersoIsBoundedAndTakesTheFirstEntryOfThatId) {
    KelSpw_Entry& lampWithHeroId = AddEntry(0, KelAnim_Objet, 3, 1, 6);
    KelSpw_Entry& hero = AddEntry(1, KelAnim_Perso, 3, 1, 6);
    // The first entry with id 3 is an object, and it takes the frame even though the command names
    // a character.
    Run(K::GotoFramePerso, "HERO,5)");
    EXPECT_EQ(lampWithHeroId.current_frame, 5);
    EXPECT_EQ(hero.current_frame, 0);
    // Frames above the count of 6 or below 0 are refused with only a debug message, where
    // GotoFrameObjet ends the game.
    for (const char* arg : {"HERO,7)", "HERO,-1)"}) {
        debug.Clear();
        Run(K::GotoFramePerso, arg);
        EXPECT_EQ(lampWithHeroId.current_frame, 5) << arg;
        EXPECT_TRUE(debug.Contains("GOTOFRAMEPERSO")) << arg;
    }
}

TEST_F(AnimCommandTest, AnimateAndUnanimateTakeAnIndexInTheTable) {
    clock.Set(700.0);
    KelSpw_Entry& e = AddEntry(5, KelAnim_Objet, 4, 1);
    e.current_frame = 3;
    e.click_action = 2;
    e.baseline = -3.0; // a stale baseline would put the animation three seconds on
    // The argument is the table index 5, not an owner name.
    Run(K::Animate, "5)");
    // The switch the animation driver reads: the frames follow the clock from its restart.
    EXPECT_EQ(e.timed, 1);
    EXPECT_EQ(e.current_frame, 0);
    EXPECT_EQ(e.click_action, 0);
    EXPECT_DOUBLE_EQ(e.clock.m_Start, 700.0);
    clock.Advance(0.2);
    // The frame is (elapsed − baseline) × rate. It reads 3 after 0.2 s only because Animate
    // replaced the stale baseline.
    EXPECT_EQ(static_cast<int>((e.clock.Elapsed() - e.baseline) * e.frame_rate), 3);
    Run(K::Unanimate, "5)");
    EXPECT_EQ(e.timed, 0);
    // Indices outside 0..63 are refused with a debug message, including one beyond the 32-bit
    // range.
    for (const char* index : {"64)", "-1)", "99999999999)"}) {
        debug.Clear();
        Run(K::Animate, index);
        EXPECT_TRUE(debug.Contains("hors de 0..63")) << index;
    }
}

TEST_F(AnimCommandTest, AnimTheFrameTakesOnlyZeroOrOne) {
    KelSpw_Entry& hero = AddEntry(0, KelAnim_Perso, 3, 1);
    Run(K::AnimTheFrame, "HERO,1)");
    EXPECT_EQ(hero.frame_anim, 1);
    Run(K::AnimTheFrame, "HERO,0)");
    EXPECT_EQ(hero.frame_anim, 0);
    // Any value other than 0 or 1 ends the game, and so does an unknown owner.
    EXPECT_EQ(QuitText(K::AnimTheFrame, "HERO,2)"), "SetVariables(): ANIM_THE_FRAME != 0 ou 1 : 'HERO' 2");
    EXPECT_EQ(QuitText(K::AnimTheFrame, "NOBODY,1)"),
              "SetVariables(): ANIM_THE_FRAME : ni obj ni perso : 'NOBODY'");
}

// The frame tables belong to the object entries of the id the name has in its own section.
TEST_F(AnimCommandTest, FrameTableCommandsPassIdAndFrame) {
    AddEntry(0, KelAnim_Objet, 4, 1); // GARDE's id as a character
    AddEntry(1, KelAnim_Objet, 6, 1); // CLEF's
    AddEntry(2, KelAnim_Objet, 3, 1); // a bystander
    // Each frame goes to the object entries of the named owner's id: GARDE as a character is 4 and
    // CLEF is 6. Neither frame reaches the other id, and the bystander id 3 gets none.
    Run(K::AddFramePerso, "GARDE,7)");
    Run(K::AddFrameObjet, "CLEF,2)");
    EXPECT_EQ(KelSpw_IsInFrameTab(4, 7), 1);
    EXPECT_EQ(KelSpw_IsInFrameTab(6, 2), 1);
    EXPECT_EQ(KelSpw_IsInFrameTab(4, 2), 0);
    EXPECT_EQ(KelSpw_IsInFrameTab(6, 7), 0);
    EXPECT_EQ(KelSpw_IsInFrameTab(3, 7) + KelSpw_IsInFrameTab(3, 2), 0);
    // Removing one frame leaves the other owner's frame in place.
    Run(K::SupFramePerso, "GARDE,7)");
    EXPECT_EQ(KelSpw_IsInFrameTab(4, 7), 0);
    EXPECT_EQ(KelSpw_IsInFrameTab(6, 2), 1);
    Run(K::SupFrameObjet, "CLEF,2)");
    EXPECT_EQ(KelSpw_IsInFrameTab(6, 2), 0);
    // None of the adds or removes reported a failure.
    EXPECT_FALSE(debug.Contains("impossible"));
}

TEST_F(AnimCommandTest, WaitsSetTheWaitStateAndSuspend) {
    // Each wait returns true so the caller suspends, and stores its parameters in the shared wait
    // state.
    EXPECT_TRUE(Run(K::WaitForFlag, "12)"));
    EXPECT_EQ(KelWarp_WaitState.flag, 12);
    EXPECT_TRUE(Run(K::WaitForFinAnimP, "GARDE,3)"));
    // GARDE resolves to its character id, 4, for the wait on a character animation.
    EXPECT_EQ(KelWarp_WaitState.owner, 4);
    EXPECT_EQ(KelWarp_WaitState.anim, 3);
    EXPECT_TRUE(Run(K::WaitForFinAnimO, "CLEF,1)"));
    EXPECT_EQ(KelWarp_WaitState.owner, 6);
    EXPECT_EQ(KelWarp_WaitState.anim, 1);
    EXPECT_TRUE(Run(K::WaitForRecalage, ")"));
    EXPECT_EQ(KelWarp_WaitState.recalage, 1);
    // Loading an animation does not suspend the script.
    EXPECT_FALSE(Run(K::LoadAnim, "HERO,1)"));
    // A flag outside the table is refused and does not suspend the script.
    EXPECT_FALSE(Run(K::WaitForFlag, "2048)"));
    EXPECT_EQ(KelWarp_WaitState.flag, 12);
}

} // namespace
