// The bear: each time its fishing animation comes back to its first frame a splash shows and,
// about every other time, a salmon leaps; the unit hides them once they have played.
#include "game/puzzles/ours.h"

#include "framework/random.h"
#include "game/kernel/defname.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"
#include "game/warp/spw.h"

namespace {

// The bear's fishing is its second animation; the splash and salmon their first.
constexpr std::int32_t FishingPosition = 1;
constexpr std::int32_t LeapPosition = 0;

using puzzle_support::Vue;

// Views 40 to 43 take the second splash and salmon objects; every other view takes the first ones.
bool DownRiver(std::int32_t p_Vue) {
    return p_Vue >= 40 && p_Vue <= 43;
}

const char* SplashName(std::int32_t p_Vue) {
    return DownRiver(p_Vue) ? "PAL_GERBEOURS2" : "PAL_GERBEOURS";
}

// The salmon of the view, or null where none leaps.
const char* SalmonName(std::int32_t p_Vue) {
    // Views 40 to 43 always have a salmon. Elsewhere only the listed views have one, so view 30
    // gives null and no salmon is launched or hidden there.
    if (DownRiver(p_Vue)) return "PAL_FLYINGSALMON2";
    constexpr std::int32_t Views[] = {25, 26, 27, 28, 29, 31, 35, 36, 37, 38, 39, 44, 48, 51};
    for (std::int32_t v : Views)
        if (v == p_Vue) return "PAL_FLYINGSALMON";
    return nullptr;
}

// GetSPWid gives a negative index when the owner has no entry at that position, and the table is
// then not indexed.
KelSpw_Entry* EntryOf(std::int32_t p_Owner, std::int32_t p_Position) {
    const std::int32_t i = GetSPWid(p_Owner, p_Position);
    return i < 0 ? nullptr : &KelSpw_Tab.entries[i];
}

std::int32_t ObjetId(const char* p_Name) {
    return DefName_GetIdName(DefName_SectionObjets, p_Name);
}

// An object is reset only once its animation is shown and finished, which hides it and lets the
// next LanceGerbe, refused while shown is 1, start it again.
void HideWhenEnded(const char* p_Objet) {
    KelSpw_Entry* entry = EntryOf(ObjetId(p_Objet), LeapPosition);
    if (entry == nullptr || entry->shown != 1 || entry->finished == 0) return;
    entry->shown = 0;
    entry->finished = 0;
}

} // namespace

void PuzzleOurs_Init() {
    PuzzleFirstEntry(PuzzleUnit::Ours) = 0;
}

void PuzzleOurs_Continue() {
    const std::int32_t vue = Vue();
    PuzzleOurs_SonsOurs();
    const KelSpw_Entry* bear =
        EntryOf(DefName_GetIdName(DefName_SectionPersonnages, "PAL_OURS"), FishingPosition);
    const char* salmon = SalmonName(vue);
    // The splash is launched on every frame the bear sits on frame 0, but LanceGerbe refuses while
    // it is shown, so one cycle starts one splash.
    if (bear != nullptr && bear->shown == 1 && bear->timed == 1 && bear->current_frame == 0) {
        PuzzleOurs_LanceGerbe(ObjetId(SplashName(vue)));
        if (salmon != nullptr) PuzzleOurs_LanceSaumon(ObjetId(salmon));
    } else {
        // While the bear is on frame 0 the splash is never hidden; the salmon is checked on every
        // frame.
        HideWhenEnded(SplashName(vue));
    }
    if (salmon != nullptr) HideWhenEnded(salmon);
}

void PuzzleOurs_SonsOurs() {
    // A draw of 0 to 1023 plays sound 202 or 203 only for a few of its lowest values, so most
    // frames stay silent.
    const std::int32_t r = Random() & 1023;
    if (r >= 0 && r <= 7)
        RunOneCommand("(PlaySound=202)", 0);
    else if (r >= 9 && r <= 15)
        RunOneCommand("(PlaySound=203)", 0);
}

void PuzzleOurs_LanceGerbe(std::int32_t p_Objet) {
    KelSpw_Entry* entry = EntryOf(p_Objet, LeapPosition);
    if (entry == nullptr || entry->shown == 1) return;
    entry->current_frame = 0;
    entry->click_action = 0;
    // The baseline is the clock's elapsed time read just after the restart.
    entry->clock.Restart();
    entry->baseline = entry->clock.Elapsed();
    entry->shown = 1;
}

void PuzzleOurs_LanceSaumon(std::int32_t p_Objet) {
    KelSpw_Entry* entry = EntryOf(p_Objet, LeapPosition);
    if (entry == nullptr || entry->shown == 1) return;
    // The draw divided by 10 runs from 0 to 102. Draw 509 gives 50 and the salmon leaps; draw 510
    // gives 51 and it does not.
    if ((Random() & 1023) / 10 > 50) return;
    PuzzleOurs_LanceGerbe(p_Objet);
}
