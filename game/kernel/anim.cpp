// Animation and visibility state.
#include "game/kernel/anim.h"
#include "game/kernel/kernel_testing.h"

#include "game/kernel/defname.h"
#include "game/kernel/error.h"

namespace {

// The record of every owner ever shown or hidden; never emptied by the game.
struct AnimState {
    // Only entries 0..count-1 are in use; entries past count are stale and no lookup reads them.
    KelAnim_StateEntry entries[KelAnim_MaxStates];
    std::int32_t count = 0;
};
AnimState State;

// An owner is the pair (kind, id): the same id under two kinds is two owners.
bool IsOwner(const KelSpw_Entry& p_Entry, std::int32_t p_Id, std::int32_t p_Kind) {
    return p_Entry.owner_kind == p_Kind && p_Entry.owner_id == p_Id;
}

// Index of the first slot of the owner that matches, -1 when none.
template <class Match> std::int32_t FindIndex(std::int32_t p_Id, std::int32_t p_Kind, Match p_Match) {
    // Only the first KelSpw_GetNbSpw slots of the view table are searched, in index order, so the
    // lowest matching index wins.
    const std::int32_t n = KelSpw_GetNbSpw();
    for (std::int32_t i = 0; i < n; ++i) {
        KelSpw_Entry& entry = KelSpw_Tab.entries[i];
        if (IsOwner(entry, p_Id, p_Kind) && p_Match(entry)) return i;
    }
    return -1;
}

// Turns the -1 of FindIndex into null for the callers.
KelSpw_Entry* SlotAt(std::int32_t p_Index) {
    return p_Index < 0 ? nullptr : &KelSpw_Tab.entries[p_Index];
}

// The first slot whose owner id is the id of the object name; the name is looked up only when
// a slot is examined, so an unknown name in an empty view is not fatal.
KelSpw_Entry* FindByObjectName(const CString& p_Name, std::int32_t p_Kind) {
    const std::int32_t n = KelSpw_GetNbSpw();
    std::int32_t id = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        // With no slot the loop never runs, id stays 0, and the result is null.
        if (i == 0) id = DefName_GetIdName(DefName_SectionObjets, p_Name.c_str());
        if (IsOwner(KelSpw_Tab.entries[i], id, p_Kind)) return &KelSpw_Tab.entries[i];
    }
    return nullptr;
}

} // namespace

// Linear search by (id, kind); a match is overwritten in place, so each owner holds one entry, in
// the order owners were first recorded.
void KelAnim_SetState(std::int32_t p_Id, std::int32_t p_State, std::int32_t p_Kind) {
    for (std::int32_t i = 0; i < State.count; ++i) {
        KelAnim_StateEntry& entry = State.entries[i];
        if (entry.id == p_Id && entry.kind == p_Kind) {
            entry = {p_Id, p_State, p_Kind};
            return;
        }
    }
    // When full, a new owner's state is dropped after the log, while owners already listed can
    // still change.
    if (State.count >= KelAnim_MaxStates) {
        KelError_Log("KelAnim_SetState(): liste pleine, etat de %d (type %d) perdu", p_Id, p_Kind);
        return;
    }
    State.entries[State.count++] = {p_Id, p_State, p_Kind};
}

std::int32_t KelAnim_GetState(std::int32_t p_Id, std::int32_t p_Kind) {
    for (std::int32_t i = 0; i < State.count; ++i)
        if (State.entries[i].id == p_Id && State.entries[i].kind == p_Kind) return State.entries[i].state;
    // 2 marks an owner never recorded, apart from 1 shown and 0 hidden.
    return 2;
}

void KelAnim_Start(std::int32_t p_Id, std::int32_t p_Kind, std::int32_t p_Anim) {
    // Anim 0 matches every slot of the owner, so Start(5, KelAnim_Objet, 0) restarts the
    // lowest-index slot of object 5.
    const std::int32_t i = FindIndex(
        p_Id, p_Kind, [&](const KelSpw_Entry& e) { return p_Anim == 0 || e.animation.num_anim == p_Anim; });
    if (KelSpw_Entry* slot = SlotAt(i)) {
        slot->shown = 1;
        slot->restart = 1;
        // finished is cleared, so KelAnim_GetFlag reads 0 right after a start.
        slot->finished = 0;
        slot->clock.Restart();
        slot->baseline = slot->clock.Elapsed();
    }
    // Recorded shown even when no slot matched, so GetState gives 1 for an owner absent from the
    // view.
    KelAnim_SetState(p_Id, 1, p_Kind);
}

void KelAnim_Stop(std::int32_t p_Id, std::int32_t p_Kind, std::int32_t p_Keep) {
    // Any non-zero keep only records the owner hidden and leaves its slots as they are; keep 0
    // hides every slot of the owner, resets its clock and rewinds it to frame 0.
    if (p_Keep == 0) {
        const std::int32_t n = KelSpw_GetNbSpw();
        for (std::int32_t i = 0; i < n; ++i) {
            KelSpw_Entry& slot = KelSpw_Tab.entries[i];
            if (!IsOwner(slot, p_Id, p_Kind)) continue;
            slot.shown = 0;
            slot.clock = CStopwatch{};
            slot.current_frame = 0;
        }
    }
    KelAnim_SetState(p_Id, 0, p_Kind);
}

void KelAnim_Dispatch(std::int32_t p_Id, std::int32_t p_Anim, std::int32_t p_Kind, std::int32_t p_Type) {
    if (p_Type == KelAnim_Cut) {
        // The stop first hides every slot of the owner, so the animation started next is its only
        // shown one.
        KelAnim_Stop(p_Id, p_Kind, 0);
        KelAnim_Start(p_Id, p_Kind, p_Anim);
        return;
    }
    // Types other than Cut and Chain do nothing.
    if (p_Type != KelAnim_Chain) return;
    const std::int32_t next =
        FindIndex(p_Id, p_Kind, [&](const KelSpw_Entry& e) { return e.animation.num_anim == p_Anim; });
    const std::int32_t playing = FindIndex(p_Id, p_Kind, [](const KelSpw_Entry& e) { return e.shown == 1; });
    // Both the target animation and a shown slot must exist, or nothing changes; when they are the
    // same slot, the writes to to come last and leave chain_pending 0.
    if (next < 0 || playing < 0) return;
    KelSpw_Entry& from = KelSpw_Tab.entries[playing];
    // The playing slot is set to end at frame_count with a chain pending to index next.
    from.end_frame = from.frame_count;
    from.chain_pending = 1;
    from.chain_target = next;
    KelSpw_Entry& to = KelSpw_Tab.entries[next];
    to.chain_pending = 0;
    to.current_frame = 0;
    // e.g. frame_fin 10 gives end_frame 9; frame_fin 0 or below falls back to frame_count.
    to.end_frame = to.animation.frame_fin > 0 ? to.animation.frame_fin - 1 : to.frame_count;
}

KelSpw_Entry* KelAnim_FindSlot(std::int32_t p_Id, std::int32_t p_Kind) {
    // Any slot matches, so this is the owner's lowest-index slot.
    return SlotAt(FindIndex(p_Id, p_Kind, [](const KelSpw_Entry&) { return true; }));
}

KelSpw_Entry* KelAnim_GetSlotName(std::int32_t p_Id, std::int32_t p_Kind, std::int32_t p_Anim) {
    return SlotAt(
        FindIndex(p_Id, p_Kind, [&](const KelSpw_Entry& e) { return e.animation.num_anim == p_Anim; }));
}

std::int32_t KelAnim_GetFrame(const CString& p_Name, std::int32_t p_Kind) {
    const KelSpw_Entry* slot = FindByObjectName(p_Name, p_Kind);
    return slot ? slot->current_frame : -1;
}

std::uint8_t KelAnim_GetFlag(const CString& p_Name, std::int32_t p_Kind) {
    const KelSpw_Entry* slot = FindByObjectName(p_Name, p_Kind);
    return slot ? slot->finished : 0;
}

// Only shown slots count; a hidden owner or one with no slot gives -1.
std::int32_t KelAnim_GetCurrentAnim(std::int32_t p_Id, std::int32_t p_Kind) {
    const KelSpw_Entry* slot =
        SlotAt(FindIndex(p_Id, p_Kind, [](const KelSpw_Entry& e) { return e.shown == 1; }));
    return slot ? slot->animation.num_anim : -1;
}

std::int32_t KelAnim_GetStateCount() {
    return State.count;
}

// Performs no range check, so p_Index must lie in 0..KelAnim_GetStateCount()-1.
const KelAnim_StateEntry& KelAnim_GetStateEntry(std::int32_t p_Index) {
    return State.entries[p_Index];
}

// Only the count is cleared; the old entries stay in the array but fall outside every lookup.
void KelAnim_Reset() {
    State.count = 0;
}
