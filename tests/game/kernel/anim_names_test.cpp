// The animation commands, the hidden test and the interpreter tick over real name tables and
// scenario variables.
#include "game/kernel/anim.h"
#include "game/kernel/animcmd.h"
#include "game/kernel/defname.h"
#include "game/kernel/kernel_testing.h"
#include "game/kernel/timer.h"
#include "game/kernel/variables.h"
#include "game/kernel/worlds.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tools/writers/scenario_writer.h"

namespace {

class AnimNamesTest : public KernelTest {
protected:
    // Sections 0 and 1 both contain GARDE, so the same name has a character id (1) and an object
    // id (2). Section 3 holds the names the timer tick writes.
    void SetUp() override {
        KernelTest::SetUp();
        tools::DefNamesWriter names;
        names.Section(0).Name("HERO").Name("GARDE");
        names.Section(1).Name("CMP_CLEF").Name("CMP_CLEF1").Name("GARDE");
        names.Section(2);
        names.Section(3).Name("RANDOM").Name("TIME1").Name("TIME2");
        names.Section(4);
        m_Names = names.End().Text();
        DefName_Reset();
        // The table is reset first, and the load must report 1.
        ASSERT_EQ(DefName_Init(m_Names.data(), static_cast<std::int32_t>(m_Names.size())), 1);
        Interp_ClearVariables();
        KelAnim_Reset();
        KelTimer_Reset();
        // The shared view-animation table is cleared in both SetUp and TearDown, so entries do not
        // carry over between tests.
        KelSpw_Tab = KelSpw_Table{};
    }
    void TearDown() override {
        DefName_Reset();
        KelSpw_Tab = KelSpw_Table{};
        KernelTest::TearDown();
    }

    std::string m_Names;
    // Serves only as the target of the entry's spw pointer.
    int m_Data = 0;
};

TEST_F(AnimNamesTest, CommandsFindTheirOwnerByTheLeadingNameCharacters) {
    KelSpw_Entry& key1 = KelSpw_Tab.entries[0];
    key1.spw = &m_Data;
    key1.owner_kind = KelAnim_Objet;
    key1.owner_id = 1;
    key1.frame_count = 4;
    KelSpw_Tab.count = 1;
    // The lower-case name resolves to object id 1, CMP_CLEF1. CMP_CLEF, id 0, stays unrecorded
    // (state 2).
    Interp_RunAnimCommand(Interp_AnimKeyword::ShowObjet, "cmp_clef1,1)");
    EXPECT_EQ(key1.shown, 1);
    EXPECT_EQ(KelAnim_GetState(1, KelAnim_Objet), 1);
    EXPECT_EQ(KelAnim_GetState(0, KelAnim_Objet), 2);
    Interp_RunAnimCommand(Interp_AnimKeyword::GotoFrameObjet, "CMP_CLEF1, 3)");
    EXPECT_EQ(KelAnim_GetFrame("CMP_CLEF1", KelAnim_Objet), 3);
    // A name missing from the object section ends the game.
    EXPECT_THROW(Interp_RunAnimCommand(Interp_AnimKeyword::HideObjet, "CMP_PORTE)"), GameQuit);
}

TEST_F(AnimNamesTest, HiddenTestOfAnOwnerThatIsBothKinds) {
    KelAnim_Stop(1, KelAnim_Perso, 1);             // the character GARDE
    EXPECT_FALSE(Interp_is_perso_hidden("GARDE")); // the object GARDE, never hidden, is tested
    KelAnim_Stop(2, KelAnim_Objet, 1);
    // Only stopping object id 2 makes the name test as hidden.
    EXPECT_TRUE(Interp_is_perso_hidden("GARDE"));
    EXPECT_FALSE(Interp_is_perso_hidden("HERO"));
}

TEST_F(AnimNamesTest, TimerTickWritesTheDeclaredVariables) {
    Interp_Var("TIME1") = 41;
    for (int i = 0; i < 300; ++i)
        ++KelTimer_RunCount;
    // The run count of 300 and the preset TIME1 of 41 fix the values read back; TIME1 goes up by
    // one.
    Interp_TimerTick();
    EXPECT_EQ(Interp_Var("RANDOM"), 44);
    EXPECT_EQ(Interp_Var("TIME1"), 42);
    EXPECT_EQ(Interp_Var("TIME2"), 1);
}

} // namespace
