// The wolves: a table of five wolves, each submitting to two others, two fighting slots and a
// fight that steps every four seconds.
#include "game/puzzles/loups.h"
#include "game/puzzles/puzzles_testing.h"

#include "framework/clock.h"
#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"
#include "game/warp/spw.h"

#include <cstring>

namespace {

// Set to 1 once solved; from then on fights and checks stop, and view 1 hides the standing wolves
// once.
constexpr std::int32_t SolvedFlag = 105;
constexpr double FightSeconds = 4.0;
constexpr std::int32_t None = -1;
constexpr std::int32_t WolfCount = 5;

// masters holds the indices of the two wolves this one submits to; fight and submit are indexed by
// side, 0 left and 1 right.
struct WolfData {
    const char* zone;
    const char* standing;
    std::int32_t masters[2];
    const char* fight[2]; // left, right
    const char* submit[2];
};
// The brown wolf has no right submitting pose of its own: it keeps its right fighting pose.
constexpr WolfData Wolves[WolfCount] = {
    {"PAL_ZLBLANC",
     "PAL_LOUP_BLANC",
     {3, 2},
     {"PAL_BLANC_COMBAT_G", "PAL_BLANC_COMBAT_D"},
     {"PAL_BLANC_SOUMIS_G", "PAL_BLANC_SOUMIS_D"}},
    {"PAL_ZLGRIS",
     "PAL_LOUP_GRIS",
     {0, 4},
     {"PAL_GRIS_COMBAT_G", "PAL_GRIS_COMBAT_D"},
     {"PAL_GRIS_SOUMIS_G", "PAL_GRIS_SOUMIS_D"}},
    {"PAL_ZLNOIR",
     "PAL_LOUP_NOIR",
     {1, 3},
     {"PAL_NOIR_COMBAT_G", "PAL_NOIR_COMBAT_D"},
     {"PAL_NOIR_SOUMIS_G", "PAL_NOIR_SOUMIS_D"}},
    {"PAL_ZLMARRON",
     "PAL_LOUP_MARRON",
     {1, 4},
     {"PAL_MARRON_COMBAT_G", "PAL_MARRON_COMBAT_D"},
     {"PAL_MARRON_SOUMIS_G", "PAL_MARRON_COMBAT_D"}},
    {"PAL_ZLJAUNE",
     "PAL_LOUP_JAUNE",
     {0, 2},
     {"PAL_JAUNE_COMBAT_G", "PAL_JAUNE_COMBAT_D"},
     {"PAL_JAUNE_SOUMIS_G", "PAL_JAUNE_SOUMIS_D"}},
};

struct Wolf {
    bool engaged = false; // set to fight; kept after it submitted until the next reset
    bool submitted = false;
};

struct State {
    Wolf wolves[WolfCount];
    // The wolf index in the left and right fighting slots, or None.
    std::int32_t slot[2] = {None, None};
    // Clock time of the last fight step, or of the moment the right slot was filled.
    double timer = 0.0;
    bool solvedHidden = false; // view 1 hid the wolves once after the solution
};
State S;

using puzzle_support::Vue;

// Changes only the first view-table entry owned by the object, and nothing when none is found.
void SetShown(const char* p_Objet, std::int32_t p_Shown) {
    const std::int32_t id = DefName_GetIdName(DefName_SectionObjets, p_Objet);
    for (std::int32_t i = 0; i < KelSpw_Tab.count && i < KelSpw_MaxEntries; ++i) {
        KelSpw_Entry& entry = KelSpw_Tab.entries[i];
        if (entry.owner_kind == KelAnim_Objet && entry.owner_id == id) {
            entry.shown = p_Shown;
            return;
        }
    }
}

void HideStanding() {
    for (const WolfData& w : Wolves)
        PuzzleLoups_Hide(w.standing);
}

// The wolf enters a slot in its fighting pose of that side.
void Engage(std::int32_t p_Wolf, std::int32_t p_Side) {
    PuzzleLoups_Hide(Wolves[p_Wolf].standing);
    PuzzleLoups_Show(Wolves[p_Wolf].fight[p_Side]);
    S.wolves[p_Wolf].engaged = true;
    S.slot[p_Side] = p_Wolf;
}

bool IsMasterOf(std::int32_t p_Master, std::int32_t p_Wolf) {
    return Wolves[p_Wolf].masters[0] == p_Master || Wolves[p_Wolf].masters[1] == p_Master;
}

// The loser first shows its submitting pose, then leaves its slot at the next step.
void Lose(std::int32_t p_Side) {
    // A fight therefore takes two steps: four seconds to submit, then four more before the slot is
    // free for another wolf.
    const std::int32_t w = S.slot[p_Side];
    if (!S.wolves[w].submitted) {
        S.wolves[w].submitted = true;
        PuzzleLoups_Hide(Wolves[w].fight[p_Side]);
        PuzzleLoups_Show(Wolves[w].submit[p_Side]);
    } else {
        PuzzleLoups_Hide(Wolves[w].submit[p_Side]);
        S.slot[p_Side] = None;
    }
}

} // namespace

void PuzzleLoups_Show(const char* p_Objet) {
    SetShown(p_Objet, 1);
}

void PuzzleLoups_Hide(const char* p_Objet) {
    SetShown(p_Objet, 0);
}

void PuzzleLoups_Init() {
    // Non-zero on the first entry or after ResetState, in which case the wolves and the view start
    // afresh.
    std::uint8_t& restore = PuzzleFirstEntry(PuzzleUnit::Loups);
    if (restore != 0) {
        for (Wolf& w : S.wolves)
            w = Wolf{};
        PuzzleLoups_Reset();
    }
    // Otherwise the kept state is shown again: submitted wolves out of their places, and slot
    // wolves in their fighting poses.
    for (std::int32_t i = 0; i < WolfCount; ++i)
        if (S.wolves[i].submitted) PuzzleLoups_Hide(Wolves[i].standing);
    for (std::int32_t side = 0; side < 2; ++side) {
        const std::int32_t w = S.slot[side];
        if (w == None) continue;
        PuzzleLoups_Hide(Wolves[w].standing);
        PuzzleLoups_Show(Wolves[w].fight[side]);
    }
    restore = 0;
}

void PuzzleLoups_Reset() {
    for (std::int32_t side = 0; side < 2; ++side) {
        const std::int32_t w = S.slot[side];
        if (w == None) continue;
        // Hides whichever pose the slotted wolf shows before the slot is cleared; a wolf that
        // already left its slot shows neither pose.
        PuzzleLoups_Hide(S.wolves[w].submitted ? Wolves[w].submit[side] : Wolves[w].fight[side]);
    }
    for (Wolf& w : S.wolves)
        w = Wolf{};
    S.slot[0] = S.slot[1] = None;
    for (const WolfData& w : Wolves)
        PuzzleLoups_Show(w.standing);
}

void PuzzleLoups_Continue(wam_zclic p_Zone) {
    const std::int32_t vue = Vue();
    if (vue == 1) {
        // View 1 puts everything back at each call.
        PuzzleLoups_Reset();
        if (Interp_Flags[SolvedFlag] == 1 && !S.solvedHidden) {
            HideStanding();
            S.solvedHidden = true;
        }
    }
    if (vue == 2 && Interp_Flags[SolvedFlag] == 0 && p_Zone.id != 0) {
        for (std::int32_t i = 0; i < WolfCount; ++i) {
            // A zone names one wolf. An engaged wolf, even one that submitted and left, cannot
            // enter again until a reset. The left slot fills first, and filling the right one
            // starts the fight's clock.
            if (std::strcmp(Wolves[i].zone, p_Zone.nom) != 0 || S.wolves[i].engaged) continue;
            if (S.slot[0] == None) {
                Engage(i, 0);
            } else if (S.slot[1] == None) {
                Engage(i, 1);
                S.timer = CWin32Clock::Now();
            }
        }
        // The fight zone clears the fight.
        if (std::strcmp(p_Zone.nom, "PAL_ZLCOMBAT") == 0) PuzzleLoups_Reset();
    }
    // Runs on any view; Combat itself does nothing unless both slots are full.
    if (CWin32Clock::Now() - S.timer > FightSeconds) {
        PuzzleLoups_Combat();
        S.timer = CWin32Clock::Now();
    }
    PuzzleLoups_Verifie();
}

void PuzzleLoups_Combat() {
    if (Interp_Flags[SolvedFlag] != 0 || S.slot[0] == None || S.slot[1] == None) return;
    // The right wolf loses only when the left is one of its masters; otherwise the left loses,
    // even when neither rules the other. For example, with brown on the left and white on the
    // right, white lists 3 among its masters, so white loses.
    if (IsMasterOf(S.slot[0], S.slot[1]))
        Lose(1);
    else
        Lose(0);
}

void PuzzleLoups_Verifie() {
    if (Interp_Flags[SolvedFlag] != 0) return;
    std::int32_t submitted = 0;
    for (const Wolf& w : S.wolves)
        if (w.submitted) ++submitted;
    // Nothing is judged while two wolves still fight.
    if (S.slot[0] != None && S.slot[1] != None) return;
    if (submitted != 4) return;
    // With four submitted, the puzzle is solved if the one left standing is the white wolf (index
    // 0); otherwise everything goes back.
    if (!S.wolves[0].submitted)
        PuzzleLoups_Resolu();
    else
        PuzzleLoups_Reset();
}

void PuzzleLoups_Resolu() {
    // Set before Reset, so later calls skip fights and checks.
    Interp_Flags[SolvedFlag] = 1;
    PuzzleLoups_Reset();
    HideStanding();
    CtrlScenarIN();
}

std::int32_t PuzzleLoups_Slot(std::int32_t p_Side) {
    return S.slot[p_Side];
}

bool PuzzleLoups_Submitted(std::int32_t p_Wolf) {
    return S.wolves[p_Wolf].submitted;
}

void PuzzleLoups_ResetState() {
    // Also marks the next Init as a first entry, so the view is reset too.
    S = State{};
    PuzzleFirstEntry(PuzzleUnit::Loups) = 1;
}
