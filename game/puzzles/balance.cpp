// The scale of view 11 of ldmorts.wam: flag 87 plays the weighing with the view's animations, at
// the end of which the scale rests on its result and the fish appears.
#include "game/puzzles/picture_units.h"
#include "game/puzzles/puzzles_testing.h"

#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/interp_frame.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/unit_support.h"

namespace {

using namespace puzzle_support;

constexpr std::int32_t WeighingFrames = 210;
constexpr std::int32_t ScaleView = 11;
// The view's animations by position in its table.
constexpr std::int32_t Resting = 2;
constexpr std::int32_t Weighing = 3;
constexpr std::int32_t WeighingSecond = 4;
constexpr std::int32_t WeighingThird = 6;
constexpr std::int32_t PickUp = 1;

struct State {
    // Between the start of the weighing and its end; cleared at the first entry of each game.
    bool weighing = false;
};
State S;

// Input stays frozen until the weighing's first entry ends. An entry that is hidden (as the
// world's entry leaves it when flag 87 is already raised at load), held on its frame or of a
// single frame never ends, and would leave every click and key ignored for good.
bool CannotEnd(const KelSpw_Entry& p_Entry) {
    return p_Entry.shown != 1 || p_Entry.frame_anim != 1 || p_Entry.end_frame <= 1;
}

void StartEntry(KelSpw_Entry& p_Entry) {
    p_Entry.current_frame = 0;
    p_Entry.timed = 1;
    p_Entry.click_action = 0;
    RestartClock(p_Entry);
}

void StartWeighing(KelSpw_Entry& p_Resting, KelSpw_Entry& p_Weighing) {
    KelSpw_Entry* second = EntryAt(WeighingSecond);
    KelSpw_Entry* third = EntryAt(WeighingThird);
    if (second == nullptr || third == nullptr) return;
    KelMain_InputFrozen = 1;
    S.weighing = true;
    p_Resting.timed = 0;
    StartEntry(p_Weighing);
    StartEntry(*second);
    StartEntry(*third);
}

void EndWeighing(KelSpw_Entry& p_Resting, KelSpw_Entry& p_Weighing) {
    KelMain_InputFrozen = 0;
    S.weighing = false;
    p_Weighing.timed = 0;
    p_Weighing.click_action = PickUp;
    Run("(Hideobjet=LDM_BALANCEPE)");
    Run("(showobjet=LDM_BALANCE_PR)");
    p_Resting.timed = 1;
    p_Resting.click_action = 0;
    RestartClock(p_Resting);
    if (KelSpw_Entry* third = EntryAt(WeighingThird)) third->timed = 0;
    if (KelSpw_Entry* second = EntryAt(WeighingSecond)) second->timed = 0;
    Run("(showobjet=LDM_POISSON2)");
    Interp_Flags[561] = 1;
}

} // namespace

void Puzzle_Resolu() {
    CtrlScenarIN();
}

void PuzzleBalance_Init() {
    std::uint8_t& first = PuzzleFirstEntry(PuzzleUnit::Balance);
    if (first == 0) return;
    S = State{};
    const std::int32_t id = DefName_GetIdName(DefName_SectionObjets, "LDM_BALANCEPE");
    for (std::int32_t frame = 0; frame < WeighingFrames; ++frame)
        if (KelSpw_IsInFrameTab(id, frame) != 0) SubSpwToFrameTab(id, frame);
    first = 0;
}

void PuzzleBalance_Continue(wam_zclic) {
    KelSpw_Entry* resting = EntryAt(Resting);
    KelSpw_Entry* weighing = EntryAt(Weighing);
    // A view without the scale's animations has nothing to weigh.
    if (Vue() == ScaleView && resting != nullptr && weighing != nullptr) {
        if (Interp_Flags[87] == 1) {
            if (Interp_Flags[69] == 0) resting->click_action = 0;
            if (Interp_Flags[561] == 0 && weighing->timed != 1) StartWeighing(*resting, *weighing);
        }
        if (weighing->timed == 1) {
            const bool stalled = weighing->finished == 0 && S.weighing && CannotEnd(*weighing);
            if (stalled)
                KelError_Log("PuzzleBalance_Continue() : la pesée (animation %d) ne peut pas finir, "
                             "elle est terminée aussitôt.",
                             static_cast<int>(Weighing));
            if (weighing->finished != 0 || stalled) EndWeighing(*resting, *weighing);
        }
    }
    if (Interp_Flags[69] == 1) Puzzle_Resolu();
}

void PuzzleBalance_ResetState() {
    S = State{};
}
