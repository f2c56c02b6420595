// Animation and visibility state over a small view-animation table.
#include "game/kernel/kernel_testing.h"
#include "table_fixture.h"

namespace {

using AnimTest = SpwTableTest;

TEST_F(AnimTest, StateListKeepsOneEntryPerOwnerAndKind) {
    // An owner never recorded reads as state 2; Stop records 0 and Start records 1.
    EXPECT_EQ(KelAnim_GetState(7, KelAnim_Perso), 2);
    KelAnim_Stop(7, KelAnim_Perso, 0);
    KelAnim_Start(7, KelAnim_Perso, 0);
    KelAnim_Stop(7, KelAnim_Objet, 0);
    // Start after Stop updates the Perso entry instead of adding one. The Objet entry for id 7 is
    // separate, which makes two.
    EXPECT_EQ(KelAnim_GetStateCount(), 2);
    EXPECT_EQ(KelAnim_GetState(7, KelAnim_Perso), 1);
    EXPECT_EQ(KelAnim_GetState(7, KelAnim_Objet), 0);
    EXPECT_EQ(KelAnim_GetStateEntry(0).id, 7);
    EXPECT_EQ(KelAnim_GetStateEntry(0).kind, KelAnim_Perso);
}

TEST_F(AnimTest, FullStateListRefusesNewOwnersButUpdatesKnownOnes) {
    for (std::int32_t id = 0; id < KelAnim_MaxStates; ++id)
        KelAnim_SetState(id, 1, KelAnim_Objet);
    KelAnim_SetState(5000, 0, KelAnim_Objet);
    EXPECT_EQ(KelAnim_GetStateCount(), KelAnim_MaxStates);
    // The refused owner stays unrecorded, and a debug message is logged instead.
    EXPECT_EQ(KelAnim_GetState(5000, KelAnim_Objet), 2);
    EXPECT_TRUE(debug.Contains("liste pleine"));
    KelAnim_SetState(3, 0, KelAnim_Objet);
    EXPECT_EQ(KelAnim_GetState(3, KelAnim_Objet), 0);
}

TEST_F(AnimTest, StartRestartsTheMatchingSlotAndRecordsEvenWithoutOne) {
    AddEntry(0, KelAnim_Perso, 4, 1);
    KelSpw_Entry& second = AddEntry(1, KelAnim_Perso, 4, 2);
    second.finished = 1;
    second.clock.m_Start = 10.0;
    // Only the slot holding animation 2 restarts: shown and restart are set, finished is cleared,
    // the baseline is zeroed and the clock start moves to the current reading.
    KelAnim_Start(4, KelAnim_Perso, 2);
    EXPECT_EQ(KelSpw_Tab.entries[0].shown, 0);
    EXPECT_EQ(second.shown, 1);
    EXPECT_EQ(second.restart, 1);
    EXPECT_EQ(second.finished, 0);
    EXPECT_DOUBLE_EQ(second.clock.m_Start, 500.0);
    EXPECT_DOUBLE_EQ(second.baseline, 0.0);

    KelAnim_Start(4, KelAnim_Perso, 0); // any animation: the first slot
    EXPECT_EQ(KelSpw_Tab.entries[0].shown, 1);

    KelAnim_Start(9, KelAnim_Objet, 3); // nothing loaded
    // With no slot loaded, the state is still recorded.
    EXPECT_EQ(KelAnim_GetState(9, KelAnim_Objet), 1);
}

TEST_F(AnimTest, StopWithoutKeepStopsEverySlotOfTheOwnerOnly) {
    KelSpw_Entry& a = AddEntry(0, KelAnim_Perso, 4, 1);
    KelSpw_Entry& b = AddEntry(1, KelAnim_Perso, 4, 2);
    KelSpw_Entry& other = AddEntry(2, KelAnim_Objet, 4, 1); // same id, other kind
    for (KelSpw_Entry* e : {&a, &b, &other}) {
        e->shown = 1;
        e->current_frame = 5;
        e->clock.m_Start = 3.0;
    }
    KelAnim_Stop(4, KelAnim_Perso, 1); // keep: only recorded
    EXPECT_EQ(a.shown, 1);
    EXPECT_EQ(KelAnim_GetState(4, KelAnim_Perso), 0);
    // Without keep, every slot of id 4 as a character is cleared, frame and clock start included.
    // The object with the same id is left alone.
    KelAnim_Stop(4, KelAnim_Perso, 0);
    for (KelSpw_Entry* e : {&a, &b}) {
        EXPECT_EQ(e->shown, 0);
        EXPECT_EQ(e->current_frame, 0);
        EXPECT_DOUBLE_EQ(e->clock.m_Start, 0.0);
    }
    EXPECT_EQ(other.shown, 1);
    EXPECT_EQ(other.current_frame, 5);
}

TEST_F(AnimTest, ChainSetsBothSlotsAndCutRestarts) {
    KelSpw_Entry& playing = AddEntry(0, KelAnim_Perso, 4, 1, 12);
    KelSpw_Entry& next = AddEntry(1, KelAnim_Perso, 4, 2, 20, 8);
    KelSpw_Entry& whole = AddEntry(2, KelAnim_Perso, 4, 3, 30, 0);
    playing.shown = 1;
    next.current_frame = 7;
    next.chain_pending = 1;
    // Chain marks the playing slot with a pending chain whose target is the table index (1) of the
    // animation-2 slot, and rewinds that slot to frame 0.
    KelAnim_Dispatch(4, 2, KelAnim_Perso, KelAnim_Chain);
    EXPECT_EQ(playing.end_frame, 12);
    EXPECT_EQ(playing.chain_pending, 1);
    EXPECT_EQ(playing.chain_target, 1);
    EXPECT_EQ(next.chain_pending, 0);
    EXPECT_EQ(next.current_frame, 0);
    // The end frame comes from the entry's last AddEntry value: 8 gives 7 here, and 0 gives the
    // whole frame count, 30, below.
    EXPECT_EQ(next.end_frame, 7);
    KelAnim_Dispatch(4, 3, KelAnim_Perso, KelAnim_Chain);
    EXPECT_EQ(whole.end_frame, 30);
    EXPECT_EQ(KelAnim_GetStateCount(), 0); // chaining records nothing

    // Cut hides the playing slot, shows the target and records the owner as started.
    KelAnim_Dispatch(4, 2, KelAnim_Perso, KelAnim_Cut);
    EXPECT_EQ(playing.shown, 0);
    EXPECT_EQ(next.shown, 1);
    EXPECT_EQ(KelAnim_GetCurrentAnim(4, KelAnim_Perso), 2);
    EXPECT_EQ(KelAnim_GetState(4, KelAnim_Perso), 1);
}

TEST_F(AnimTest, ChainChangesNothingWithoutTargetOrPlayingSlot) {
    KelSpw_Entry& a = AddEntry(0, KelAnim_Perso, 4, 1, 12);
    KelSpw_Entry& b = AddEntry(1, KelAnim_Perso, 4, 2, 20);
    // Reads the fields by reference on each call, so a second call sees any change.
    const auto before = [&] {
        return std::make_tuple(a.end_frame, a.chain_pending, a.chain_target, b.end_frame, b.chain_target);
    };
    const auto snapshot = before();
    KelAnim_Dispatch(4, 2, KelAnim_Perso, KelAnim_Chain); // nothing playing
    a.shown = 1;
    KelAnim_Dispatch(4, 9, KelAnim_Perso, KelAnim_Chain); // animation 9 not loaded
    KelAnim_Dispatch(4, 2, KelAnim_Perso, 5);             // unknown request
    EXPECT_EQ(before(), snapshot);
}

TEST_F(AnimTest, QueriesOverTheSlots) {
    // LAMPE's id in name section 1 of the fixture's table.
    const std::int32_t lampe = Id(1, "LAMPE");
    KelSpw_Entry& lamp = AddEntry(1, KelAnim_Objet, lampe, 4);
    AddEntry(0, KelAnim_Perso, lampe, 1); // a character with the same id comes first
    lamp.current_frame = 3;
    lamp.finished = 1;
    // The search matches the kind as well as the id, so it skips the character at index 0.
    EXPECT_EQ(KelAnim_FindSlot(lampe, KelAnim_Objet), &lamp);
    EXPECT_EQ(KelAnim_GetSlotName(lampe, KelAnim_Objet, 4), &lamp);
    EXPECT_EQ(KelAnim_GetSlotName(lampe, KelAnim_Objet, 5), nullptr);
    // Names are matched regardless of case.
    EXPECT_EQ(KelAnim_GetFrame("lampe", KelAnim_Objet), 3);
    EXPECT_EQ(KelAnim_GetFlag("lampe", KelAnim_Objet), 1);
    // No Zone slot exists, so the frame is −1 and the flag 0.
    EXPECT_EQ(KelAnim_GetFrame("lampe", KelAnim_Zone), -1);
    EXPECT_EQ(KelAnim_GetFlag("lampe", KelAnim_Zone), 0);
    // A current animation is reported only for a shown slot.
    EXPECT_EQ(KelAnim_GetCurrentAnim(lampe, KelAnim_Objet), -1);
    lamp.shown = 1;
    EXPECT_EQ(KelAnim_GetCurrentAnim(lampe, KelAnim_Objet), 4);
}

TEST_F(AnimTest, SearchesStopAtTheFirstFreeEntry) {
    AddEntry(0, KelAnim_Objet, 1, 1);
    AddEntry(2, KelAnim_Objet, 2, 1); // entry 1 is free: entry 2 is not in use
    // Entry 1 is unused, so the search stops there and logs a message without reaching entry 2.
    EXPECT_EQ(KelAnim_FindSlot(2, KelAnim_Objet), nullptr);
    EXPECT_TRUE(debug.Contains("KelSpw_GetNbSpw"));
    // An unknown name is only looked up when a slot is examined.
    KelSpw_Tab = KelSpw_Table{};
    // With an empty table no slot is examined, so the unknown name just gives −1.
    EXPECT_EQ(KelAnim_GetFrame("NOBODY", KelAnim_Objet), -1);
}

} // namespace
