// The star dial of cfuner.wam: the left and right zones turn the star one of five positions back
// or on; the last five turns left, right, right, left, right solve it. The position is saved in
// flag 500, the turns are not.
#include "game/puzzles/picture_units.h"
#include "game/puzzles/puzzles_testing.h"

#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/interp_frame.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/unit_support.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace puzzle_support;

constexpr std::int32_t Positions = 5;
constexpr std::int32_t PositionFlag = 500;
constexpr std::int32_t SolvedFlag = 45;
constexpr std::int32_t Left = 1;
constexpr std::int32_t Right = 2;
constexpr std::int32_t HistoryLength = 5;
constexpr std::int32_t Solution[HistoryLength] = {Left, Right, Right, Left, Right};

struct State {
    std::int32_t id = 0;
    std::int32_t position = 0;
    std::int32_t history[HistoryLength] = {-1, -1, -1, -1, -1}; // oldest first
};
State S;

void Turn(std::int32_t p_Direction) {
    std::copy(S.history + 1, S.history + HistoryLength, S.history);
    S.history[HistoryLength - 1] = p_Direction;
    SubSpwToFrameTab(S.id, S.position);
    S.position =
        p_Direction == Left ? (S.position + Positions - 1) % Positions : (S.position + 1) % Positions;
    Interp_Flags[PositionFlag] = S.position;
    Run(p_Direction == Left ? "(PlaySound = 101)" : "(PlaySound = 102)");
    AddSpwToFrameTab(S.id, S.position);
}

} // namespace

void PuzzleEtoilesCFuner_Init() {
    std::uint8_t& first = PuzzleFirstEntry(PuzzleUnit::EtoilesCFuner);
    if (first != 0) {
        S.id = DefName_GetIdName(DefName_SectionObjets, "CHF_ETOILE01");
        for (std::int32_t frame = 0; frame < Positions; ++frame)
            if (KelSpw_IsInFrameTab(S.id, frame) != 0) SubSpwToFrameTab(S.id, frame);
        std::fill(S.history, S.history + HistoryLength, -1);
        S.position = Interp_Flags[PositionFlag];
        // The flag comes back from a saved game and becomes a frame number.
        if (S.position < 0 || S.position >= Positions) {
            KelError_Log("PuzzleEtoilesCFuner_Init() : position %d hors de 0..4, remise à 0.",
                         static_cast<int>(S.position));
            S.position = 0;
        }
    }
    // Compared as loaded, case kept: under another case the star shows from the first turn on.
    if (KelWam_GetWamName() == "CFuner.wam") AddSpwToFrameTab(S.id, S.position);
    first = 0;
}

void PuzzleEtoilesCFuner_Continue(wam_zclic p_Zone) {
    if (Interp_Flags[SolvedFlag] == 1) return;
    if (p_Zone.id != 0) {
        if (std::strcmp(p_Zone.nom, "CHF_ETOILEZONEG") == 0) Turn(Left);
        if (std::strcmp(p_Zone.nom, "CHF_ETOILEZONED") == 0) Turn(Right);
    }
    if (std::equal(S.history, S.history + HistoryLength, Solution)) {
        Run("(flag45=1)");
        CtrlScenarIN();
    }
}

void PuzzleEtoiles_ResetState() {
    S = State{};
}
