// The four animal hearts of paleo.wam laid on the four element places: solved when each lies on
// its own element. The places live in flags 616 to 619 (element + 1, 0 not laid).
#include "game/puzzles/picture_units.h"
#include "game/puzzles/puzzles_testing.h"

#include "game/kernel/defname.h"
#include "game/kernel/inventaire.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/unit_support.h"
#include "game/ui/interfacejeu.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

using namespace puzzle_support;

// Hearts are indexed 0 to 3 in HeartTable order, and that index picks both the heart's flag and
// its solution.
constexpr std::int32_t HeartCount = 4;
constexpr std::int32_t ElementCount = 4;
// Heart h keeps its place in flag FirstHeartFlag + h, so heart 2 (PAL_COEUR_CHEVAL) uses flag 618.
constexpr std::int32_t FirstHeartFlag = 616;
// Once this flag is nonzero, PuzzleCoeurs_Continue returns at once and ignores every click.
constexpr std::int32_t SolvedFlag = 70;

// Runtime state of one heart: Init resolves its name and id on a first entry and rebuilds its
// place from the flags on every entry.
struct Heart {
    std::int32_t id;
    std::int32_t element; // -1 not laid, else the element it lies on: its shown frame
    std::int32_t param;
    // strncpy copies at most 59 bytes, and the last byte stays zero from the zeroed state, so the
    // name is always terminated.
    char name[60];
};

// solution is an index into ElementZones; param is handed to KelInventaire_AddObjet when the heart
// is taken back into the bag.
struct HeartDesc {
    const char* name;
    std::int32_t param;
    std::int32_t solution;
};
// For example PAL_COEUR_CERF must lie on element 1, which is the PAL_ZAIR zone.
constexpr HeartDesc HeartTable[HeartCount] = {
    {"PAL_COEUR_CERF", 2, 1},
    {"PAL_COEUR_AVROCH", 3, 2},
    {"PAL_COEUR_CHEVAL", 4, 0},
    {"PAL_COEUR_BOUQUETIN", 5, 3},
};
// The index of a zone name is its element number, and Continue finds it by comparing the clicked
// zone's name.
constexpr const char* ElementZones[ElementCount] = {"PAL_ZFEU", "PAL_ZAIR", "PAL_ZEAU", "PAL_ZTERRE"};

Heart Hearts[HeartCount] = {};

// A heart that is not laid holds -1, which matches no solution in 0..3, so all four must be laid
// for this to be true.
bool Solved() {
    for (std::int32_t h = 0; h < HeartCount; ++h)
        if (Hearts[h].element != HeartTable[h].solution) return false;
    return true;
}

} // namespace

void PuzzleCoeurs_Init() {
    // The reference is set to 0 at the end, so the ids are looked up only until the first-entry
    // flags are reset to 1.
    std::uint8_t& first = PuzzleFirstEntry(PuzzleUnit::Coeurs);
    if (first != 0)
        for (std::int32_t h = 0; h < HeartCount; ++h) {
            Heart& heart = Hearts[h];
            std::strncpy(heart.name, HeartTable[h].name, sizeof heart.name - 1);
            heart.param = HeartTable[h].param;
            heart.id = DefName_GetIdName(DefName_SectionObjets, heart.name);
        }
    // For example, if flag 617 holds 3, heart 1 is on element 2 (PAL_ZEAU); a 0 gives -1.
    for (std::int32_t h = 0; h < HeartCount; ++h) {
        // A saved flag naming no element leaves the heart off the places.
        const std::int32_t element = Interp_Flags[FirstHeartFlag + h] - 1;
        Hearts[h].element = element >= 0 && element < ElementCount ? element : -1;
    }
    // Each heart found in frame 0 is taken out of it before the laid hearts are added at their
    // element's frame.
    for (const Heart& heart : Hearts)
        if (KelSpw_IsInFrameTab(heart.id, 0) != 0) SubSpwToFrameTab(heart.id, 0);
    for (const Heart& heart : Hearts)
        if (heart.element >= 0) AddSpwToFrameTab(heart.id, heart.element);
    first = 0;
}

void PuzzleCoeurs_Continue(wam_zclic p_Zone) {
    // A zone id of 0 means no zone was clicked in this frame.
    if (Interp_Flags[SolvedFlag] != 0 || p_Zone.id == 0) return;
    for (std::int32_t e = 0; e < ElementCount; ++e)
        if (std::strcmp(p_Zone.nom, ElementZones[e]) == 0) PuzzleCoeurs_PoseCoeur(e);
    // The places are written back to the flags after each click, so a save keeps them.
    for (std::int32_t h = 0; h < HeartCount; ++h)
        Interp_Flags[FirstHeartFlag + h] = Hearts[h].element + 1;
    if (Solved()) {
        Interp_Flags[SolvedFlag] = 1;
        Puzzle_Resolu();
    }
}

// With an object in hand, the heart whose name matches it is laid on p_Element. With an empty
// hand, each heart on that element goes back into hand and bag. With any other object in hand,
// only the sound plays.
void PuzzleCoeurs_PoseCoeur(std::int32_t p_Element) {
    std::int32_t& hand = Interp_Var("OBJETENMAIN");
    if (hand != 0) {
        Run("(PlaySound=200)");
        char name[DefName_NameBufferSize] = {};
        DefName_GetNameFromId(name, DefName_SectionObjets, hand);
        for (Heart& heart : Hearts) {
            if (std::strcmp(heart.name, name) != 0) continue;
            heart.element = p_Element;
            AddSpwToFrameTab(heart.id, p_Element);
            Run("(ObjetEnMain=0)");
            KelInventaire_RemoveObjet(heart.id);
        }
        return;
    }
    for (Heart& heart : Hearts) {
        if (heart.element != p_Element) continue;
        SubSpwToFrameTab(heart.id, p_Element);
        KelInventaire_AddObjet(heart.id, heart.param);
        Interp_Var("OBJETENMAIN") = heart.id;
        KelInterfaceJeu_SetObjetEnMain(heart.id);
        heart.element = -1;
    }
}

void PuzzleCoeurs_ResetState() {
    // This also clears ids and names; they come back only through an Init that sees its
    // first-entry flag set.
    std::fill(std::begin(Hearts), std::end(Hearts), Heart{});
}
