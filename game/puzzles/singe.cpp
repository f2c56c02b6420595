// The garden monkey of jardin.wam: it stays in view 20 or in view 100 and flees to the other
// place whenever the player arrives where it is, until the scenario declares it caught.
#include "game/kernel/anim.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"

namespace {

using namespace puzzle_support;

constexpr std::int32_t FirstEntryFlag = 912;
constexpr std::int32_t SolvedFlag = 804;
// The monkey's animations.
constexpr std::int32_t RestingAt20 = 1;
constexpr std::int32_t Leaving20 = 2;
constexpr std::int32_t RestingAt100 = 3;
constexpr std::int32_t Leaving100 = 4;

// Where the monkey is; not saved, so every run starts it in view 20.
std::int32_t Place = 20;

void Flee(std::int32_t p_Monkey, std::int32_t p_Leaving, std::int32_t p_Resting, std::int32_t p_To) {
    KelAnim_Dispatch(p_Monkey, p_Leaving, KelAnim_Perso, KelAnim_Cut);
    KelAnim_Dispatch(p_Monkey, p_Resting, KelAnim_Perso, KelAnim_Chain);
    Place = p_To;
}

} // namespace

void PuzzleSinge_Init() {
    std::uint8_t& restore = PuzzleFirstEntry(PuzzleUnit::Singe);
    const std::int32_t monkey = Perso("BAG_SINGE");
    if (Interp_Flags[FirstEntryFlag] == 0) Interp_Flags[FirstEntryFlag] = 1;
    std::int32_t& solved = Interp_Var("BAG_PUZZLESINGEOK");
    if (restore != 0) solved = Interp_Flags[SolvedFlag];
    // Kept: once solved the restore byte stays set.
    if (solved == 1) return;
    const std::int32_t vue = Vue();
    if (vue == 20 && Place == 20) {
        Flee(monkey, Leaving20, RestingAt100, 100);
    } else if (vue == 100 && Place == 100) {
        Flee(monkey, Leaving100, RestingAt20, 20);
    } else if (KelAnim_FindSlot(monkey, KelAnim_Perso) != nullptr) {
        KelAnim_Dispatch(monkey, Place == 20 ? RestingAt20 : RestingAt100, KelAnim_Perso, KelAnim_Cut);
    }
    restore = 0;
}

void PuzzleSinge_ResetState() {
    Place = 20;
}
