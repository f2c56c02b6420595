// The spinning tops of hoggar.wam view 1: the top set going at one of five places lights and puts
// out stars as its animation passes its marks; all five stars shining at once solve it.
#include "game/kernel/anim.h"
#include "game/kernel/error.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/inventaire.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace puzzle_support;

// Runs the spinning-top puzzle. With HOG_OBJ_TOUPIE in hand, a click on zone k starts top
// animation k, empties the hand and freezes input. Each Continue call in view 1 then reads that
// animation's frame and applies the place's star effects, and when the animation's flag is set it
// returns the top to the bag and the hand. Star states live in flags 420 to 424, which AllStars
// checks between spins. Outside view 1, a top that has left the bag before the puzzle is solved is
// stopped and put back.
constexpr std::int32_t Places = 5;
constexpr std::int32_t SolvedFlag = 13;
constexpr std::int32_t HeldFlag = 415;
constexpr std::int32_t StarFlag = 420; // stars 1 to 5: 420 to 424
constexpr const char* Top = "HOG_OBJ_TOUPIE";

// Each place's effects are applied in table order on every call, so for the same star a later
// entry wins over an earlier one.
struct Effect {
    std::int32_t frame; // applied on every frame at or beyond it
    std::int32_t star;  // 1 to 5
    bool on;
};
struct TopEffects {
    Effect effects[5];
    std::int32_t count;
};
// A solving order follows from the table. Place 4 leaves only star 4 lit, place 1 then lights 1,
// place 3 lights 3, place 5 lights 5, and place 2 lights 2, leaving stars 1 to 5 all on.
constexpr TopEffects Effects[Places] = {
    {{{45, 2, false}, {73, 5, false}, {101, 3, false}, {125, 1, true}}, 4},
    {{{45, 2, true}}, 1},
    {{{25, 2, false}, {55, 5, false}, {95, 3, true}}, 3},
    {{{25, 2, false}, {55, 5, false}, {87, 3, false}, {108, 1, false}, {150, 4, true}}, 5},
    {{{40, 2, false}, {60, 5, true}}, 2},
};

struct Tops {
    std::int32_t spinning = 0; // the place whose top spins, 0 for none
    // Set by Init; until then, clicks and frames are ignored.
    bool setUp = false;
};
Tops T;

// "HOG_ANIM_TOUPIE01", "HOG_ETOILE03" ...
void Numbered(char (&p_Name)[24], const char* p_Stem, std::int32_t p_Number) {
    std::snprintf(p_Name, sizeof p_Name, "%s%02d", p_Stem, static_cast<int>(p_Number));
}

void ApplyEffect(const Effect& p_Effect) {
    char star[24];
    Numbered(star, "HOG_ETOILE", p_Effect.star);
    // Star s uses flag 420 + s - 1.
    std::int32_t& flag = Interp_Flags[StarFlag + p_Effect.star - 1];
    // Off effects repeat on every call past their mark, stopping the star each time.
    if (!p_Effect.on) {
        KelAnim_Stop(Objet(star), KelAnim_Objet, 0);
        flag = 0;
        return;
    }
    // On effects start the star only while its flag is 0, so the start and its sound happen once.
    if (flag != 0) return;
    KelAnim_Start(Objet(star), KelAnim_Objet, 0);
    char command[48];
    std::snprintf(command, sizeof command, "(gotoframeobjet=%s,0)", star);
    Run(command);
    Run("(playsound=1)");
    flag = 1;
}

void StopTops() {
    for (std::int32_t k = 1; k <= Places; ++k) {
        char top[24];
        Numbered(top, "HOG_ANIM_TOUPIE", k);
        KelAnim_Stop(Objet(top), KelAnim_Objet, 0);
    }
}

bool AllStars() {
    for (std::int32_t k = 0; k < Places; ++k)
        if (Interp_Flags[StarFlag + k] != 1) return false;
    return true;
}

void Spin(std::int32_t p_Place) {
    char top[24];
    Numbered(top, "HOG_ANIM_TOUPIE", p_Place);
    const std::int32_t frame = KelAnim_GetFrame(CString(top), KelAnim_Objet);
    const TopEffects& row = Effects[p_Place - 1];
    // Effects are not remembered: every effect whose mark the current frame has reached is applied
    // again on each call.
    for (std::int32_t i = 0; i < row.count; ++i)
        if (frame >= row.effects[i].frame) ApplyEffect(row.effects[i]);
    // A nonzero animation flag ends the spin: the top goes back to the bag and the hand, and input
    // is freed.
    if (KelAnim_GetFlag(CString(top), KelAnim_Objet) == 0) return;
    KelAnim_Stop(Objet(top), KelAnim_Objet, 0);
    Run("(sacados=HOG_OBJ_TOUPIE)");
    Run("(ObjetEnMain=HOG_OBJ_TOUPIE)");
    T.spinning = 0;
    KelMain_InputFrozen = 0;
}

} // namespace

void PuzzleToupies_Init() {
    T.setUp = true;
}

void PuzzleToupies_ClicZone(const wam_zclic* p_Zone) {
    if (!T.setUp || p_Zone == nullptr || Interp_Flags[SolvedFlag] == 1) return;
    // Only a click with the top in hand can start a spin, and only on zones HOG_TOUPIE_ZONE01 to
    // HOG_TOUPIE_ZONE05.
    if (Interp_Var("OBJETENMAIN") != Objet(Top)) return;
    for (std::int32_t k = 1; k <= Places; ++k) {
        char zone[24];
        Numbered(zone, "HOG_TOUPIE_ZONE", k);
        if (std::strcmp(p_Zone->nom, zone) != 0) continue;
        char top[24];
        Numbered(top, "HOG_ANIM_TOUPIE", k);
        // A top that has no animation here would never stop, with the input frozen for good:
        // it stays in the hand.
        if (KelAnim_FindSlot(Objet(top), KelAnim_Objet) == nullptr) {
            KelError_Log("PuzzleToupies : pas d'animation pour %s dans la vue %d", top,
                         static_cast<int>(Vue()));
            return;
        }
        char command[48];
        std::snprintf(command, sizeof command, "(showobjet=%s)", top);
        Run(command);
        std::snprintf(command, sizeof command, "(gotoframeobjet=%s,0)", top);
        Run(command);
        Run("(objetenmain=0)");
        Run("(sacados=NOT_HOG_OBJ_TOUPIE)");
        // The place number, counted from 1, which Spin uses to pick both the animation and the
        // Effects row.
        T.spinning = k;
        KelMain_InputFrozen = 1;
        return;
    }
}

void PuzzleToupies_Continue() {
    if (!T.setUp) return;
    const bool inBag = KelInventaire_HasObjet(Objet(Top));
    if (Vue() != 1) {
        // Outside view 1, a top that has been in the bag once (flag 415) but is now out of it, for
        // instance while still spinning, is stopped and put back in the bag, and input is freed.
        if (Interp_Flags[SolvedFlag] != 1 && Interp_Flags[HeldFlag] == 1 && !inBag) {
            StopTops();
            Run("(sacados=HOG_OBJ_TOUPIE)");
            T.spinning = 0;
            KelMain_InputFrozen = 0;
        }
        return;
    }
    // Flag 415 records that the top has been in the bag while in view 1.
    if (inBag) Interp_Flags[HeldFlag] = 1;
    if (T.spinning != 0) {
        Spin(T.spinning);
        return;
    }
    // Solved once: the control pass is not repeated on every later frame.
    if (Interp_Flags[SolvedFlag] != 1 && AllStars()) {
        Run("(sacados=NOT_HOG_OBJ_TOUPIE)");
        Interp_Flags[SolvedFlag] = 1;
        KelMain_InputFrozen = 0;
        CtrlScenarIN();
    }
}

void PuzzleToupies_ResetState() {
    T = Tops{};
}
