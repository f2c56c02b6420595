// The corridor doors of couloir.wam: six doors opened in a fixed order, with five scenario flags
// set, solve the corridor; any other door sends the player back to view 15, turned about.
#include "game/kernel/anim.h"
#include "game/kernel/error.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/puzzles/objanim.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"

#include <cstdio>
#include <strings.h>

namespace {

using namespace puzzle_support;

constexpr std::int32_t DoorFrames = 20;
constexpr std::int32_t SequenceLength = 6;
constexpr const char* Sequence[SequenceLength] = {"COU_PORTE15G", "COU_PORTE17D", "COU_PORTE18G",
                                                  "COU_PORTE17G", "COU_PORTE15D", "COU_PORTE20G"};
// The chapter's door zones set flag 920 to the side of the door clicked.
constexpr std::int32_t DoorFlag = 920;
constexpr std::int32_t LeftDoor = 30;
constexpr std::int32_t RightDoor = 31;
constexpr std::int32_t SetUpFlag = 918;
constexpr std::int32_t StepFlag = 871;
constexpr std::int32_t ClicksFlag = 906;
constexpr std::int32_t SolvedAtSetUpFlag = 870;
constexpr std::int32_t OpeningFlag = 872;
constexpr std::int32_t SecondDoorFlag = 17;
constexpr std::int32_t SolvedFlag = 873;
constexpr std::int32_t RequiredFlags[] = {159, 866, 867, 908, 605};

struct Corridor {
    char door[32] = {};
    ObjAnim anim;
    std::int32_t step = 0;
    std::int32_t clicks = 0;
    bool ready = true;
    bool checking = false;
    bool solved = false;
};
Corridor C;

bool RequiredFlagsSet() {
    for (std::int32_t flag : RequiredFlags)
        if (Interp_Flags[flag] == 0) return false;
    return true;
}

void SaveStep(std::int32_t p_Step) {
    C.step = p_Step;
    Interp_Flags[StepFlag] = p_Step;
}

// The door has played its opening: the sequence moves on or starts over.
void CheckDoor() {
    C.checking = true;
    // Past a sixth door that did not solve it, no door is the expected one.
    const bool expected = C.step >= 0 && C.step < SequenceLength && strcasecmp(C.door, Sequence[C.step]) == 0;
    if (!expected) {
        SaveStep(0);
        // The first door of the sequence, opened out of turn, starts it anew.
        if (strcasecmp(C.door, Sequence[0]) == 0) {
            KelDebug_Log("Etape validée : %d", 0);
            SaveStep(1);
        }
    } else {
        KelDebug_Log("Etape validée : %d", C.step);
        SaveStep(C.step + 1);
        if (C.step == SequenceLength && RequiredFlagsSet()) {
            KelDebug_Log("Puzzle Résolu");
            C.solved = true;
        }
    }
    KelMain_InputFrozen = 0;
    C.ready = true;
    C.checking = false;
    Interp_Flags[OpeningFlag] = 0;
    if (!C.solved) {
        Run("(AngleWarpX=180)");
        Run("(Vue=15)");
    }
}

} // namespace

void PuzzleCouloir_Init() {
    std::uint8_t& restore = PuzzleFirstEntry(PuzzleUnit::Couloir);
    if (Interp_Flags[SetUpFlag] == 0) {
        Interp_Flags[SetUpFlag] = 1;
        C.checking = false;
        C.ready = true;
        C.step = 0;
        C.clicks = 0;
        Interp_Flags[StepFlag] = 0;
        Interp_Flags[ClicksFlag] = 0;
        C.solved = false;
    }
    if (restore != 0) {
        C.checking = false;
        C.clicks = Interp_Flags[ClicksFlag];
        C.step = Interp_Flags[StepFlag];
        C.ready = true;
        // Resolu records the solution in flag 873: a saved solved corridor stays solved.
        C.solved = Interp_Flags[SolvedAtSetUpFlag] != 0 || Interp_Flags[SolvedFlag] != 0;
    }
    restore = 0;
}

void PuzzleCouloir_Continue(wam_zclic) {
    const std::int32_t side = Interp_Flags[DoorFlag];
    if (!C.solved && Interp_Flags[OpeningFlag] == 0 && (side == LeftDoor || side == RightDoor)) {
        std::snprintf(C.door, sizeof C.door, "COU_PORTE%d%c", static_cast<int>(Vue()),
                      side == LeftDoor ? 'G' : 'D');
        Interp_Flags[DoorFlag] = 0;
        ObjAnim_Init(&C.anim, C.door, DoorFrames);
        // A door without an opening animation in this view would hold the input frozen for good.
        if (KelAnim_FindSlot(C.anim.id, KelAnim_Objet) == nullptr) {
            KelError_Log("PuzzleCouloir : la porte %s n'a pas d'animation dans la vue %d", C.door,
                         static_cast<int>(Vue()));
            return;
        }
        KelMain_InputFrozen = 1;
        KelDebug_Log("clic sur porte %s", C.door);
        Interp_Flags[OpeningFlag] = 1;
        C.ready = false;
        C.clicks += 1;
        Interp_Flags[ClicksFlag] = C.clicks;
        // Whatever the door.
        if (C.clicks == 2) Interp_Flags[SecondDoorFlag] = 1;
    }
    if (!C.ready && !C.checking && ObjAnim_Step(&C.anim)) CheckDoor();
}

void PuzzleCouloir_Resolu() {
    Interp_Flags[SolvedFlag] = 1;
    CtrlScenarIN();
}

bool PuzzleCouloir_IsSolved() {
    return C.solved;
}

void PuzzleCouloir_ResetState() {
    C = Corridor{};
}
