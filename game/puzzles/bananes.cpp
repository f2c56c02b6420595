// The banana bunch of jardin.wam view 19: hit with the pole, it plays its hit animation and then
// lets the banana be seen.
#include "game/kernel/anim.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"

namespace {

using namespace puzzle_support;

constexpr const char* Bunch = "BAG_REGIMEBANANE";
constexpr const char* Pole = "BAG_PERCHE";
constexpr std::int32_t SetUpFlag = 911;
constexpr std::int32_t HitFlag = 802;
constexpr std::int32_t ShowBananaFlag = 803;
constexpr std::int32_t HitAnimation = 1;
constexpr std::int32_t AfterHitAnimation = 2;

struct Bananas {
    bool done = false;
    bool hitting = false;
};
Bananas B;

} // namespace

void PuzzleBananes_Init() {
    std::uint8_t& restore = PuzzleFirstEntry(PuzzleUnit::Bananes);
    if (Interp_Flags[SetUpFlag] == 0) {
        B = Bananas{};
        restore = 0;
        Interp_Flags[SetUpFlag] = 1;
        return;
    }
    if (restore != 0) {
        B.done = Interp_Flags[HitFlag] != 0;
        // Set as soon as the bunch is hit: a game saved during the hit shows the banana at once.
        if (Interp_Flags[ShowBananaFlag] == 1) Run("(showobjet=BAG_BANANE)");
    }
    B.hitting = false;
    restore = 0;
}

void PuzzleBananes_Continue() {
    if (B.done) return;
    const std::int32_t bunch = Objet(Bunch);
    if (!B.hitting && Interp_Var("CLICOBJET") == bunch && Interp_Var("OBJETENMAIN") == Objet(Pole)) {
        KelAnim_Dispatch(bunch, HitAnimation, KelAnim_Objet, KelAnim_Cut);
        KelAnim_Dispatch(bunch, AfterHitAnimation, KelAnim_Objet, KelAnim_Chain);
        B.hitting = true;
        Interp_Flags[HitFlag] = 1;
        Interp_Flags[ShowBananaFlag] = 1;
    }
    if (!B.hitting) return;
    const KelSpw_Entry* hit = KelAnim_GetSlotName(bunch, KelAnim_Objet, HitAnimation);
    if (hit == nullptr || hit->finished == 0) return;
    Run("(showobjet=BAG_BANANE)");
    B.hitting = false;
    B.done = true;
}

void PuzzleBananes_ResetState() {
    B = Bananas{};
}
