// The Isis tiles of ldmorts.wam: two sets of twelve tiles, shuffled at the first visit, put back
// in order in view 10 by swapping a taken tile with the one on the place it is laid on. The
// second set's tiles speak and show their inscriptions while held.
#include "game/puzzles/picture_units.h"
#include "game/puzzles/puzzles_testing.h"

#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/inventaire.h"
#include "game/sound/sound.h"
#include "game/text/fonts.h"
#include "game/puzzles/unit_support.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/ui/interfacejeu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace puzzle_support;

// Zone types 4 and 5 mark the clickable places of the first and second set in PuzzleIsis_Continue,
// and each tile keeps the same value in its set field. PuzzleIsis_PrendCarreau adds 3 to it for
// the cursor, giving 7 or 8.
constexpr std::int32_t FirstSet = 4;
constexpr std::int32_t SecondSet = 5;
// Set to 1 once the first shuffle has been written to the place flags. Later inits then read the
// places back instead of saving a new shuffle.
constexpr std::int32_t SavedFlag = 506;
constexpr std::int32_t FirstPlaceFlag = 510; // 510-521 the first set, 522-533 the second
// While this flag is 1, init lays every tile at home and Continue stops handling clicks.
constexpr std::int32_t SolvedFlag = 63;
constexpr std::int32_t SolvedFrameFlag = 899;
// Dialogue and voice numbers are this base plus a tile's home index. For example, home 3 gives
// inscription 220 and voice file "pret0393.apc".
constexpr std::int32_t FirstInscription = 217;
constexpr std::int32_t FirstVoice = 390;
// A place zone's name is nine characters followed by the place number.
constexpr std::size_t PlaceNamePrefix = 9;
// These sentinels mean "no zone yet" and "no voice loaded". StopVoice skips stopping a sound while
// the voice is still NoVoice.
constexpr const char* NoZone = "Aucune_Zone_Cliquée";
constexpr const char* NoVoice = "Rien";

// All puzzle state is here. inHand points into first or second, or is null when the hand is empty;
// takenFrom names the zone the held tile came from; voice is the path of the playing inscription
// voice.
struct State {
    PuzzleIsisTile first[PuzzleIsis_TilesPerSet];
    PuzzleIsisTile second[PuzzleIsis_TilesPerSet];
    PuzzleIsisTile* inHand = nullptr;
    std::string lastClicked = NoZone;
    std::string takenFrom = NoZone;
    std::string voice = NoVoice;
};
State S;

// Any value other than FirstSet selects the second set.
PuzzleIsisTile* SetOf(std::int32_t p_Set) {
    return p_Set == FirstSet ? S.first : S.second;
}

std::int32_t& PlaceFlag(const PuzzleIsisTile& p_Tile) {
    return Interp_Flags[FirstPlaceFlag + p_Tile.number];
}

// Visits the twelve tiles of the first set, then the twelve of the second.
template <class F> void ForEachTile(F p_Do) {
    for (PuzzleIsisTile* set : {S.first, S.second})
        for (std::int32_t n = 0; n < PuzzleIsis_TilesPerSet; ++n)
            p_Do(set[n]);
}

// Copies every tile's current place into its flag. Continue calls it after each put-back or lay,
// so a saved game keeps the arrangement.
void SavePlaces() {
    ForEachTile([](PuzzleIsisTile& p_Tile) { PlaceFlag(p_Tile) = p_Tile.place; });
}

// The place number of the last clicked zone, -1 when its name carries none from 0 to 11.
std::int32_t ClickedPlace() {
    // Names no longer than the prefix carry no number. A name with "7" after the prefix gives
    // place 7; one with "12" gives -1, since 12 is not below 12.
    if (S.lastClicked.size() <= PlaceNamePrefix) return -1;
    const std::string digits = S.lastClicked.substr(PlaceNamePrefix);
    // Allowing at most two digits keeps atoi in range, and any non-digit rejects the name.
    if (digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    const std::int32_t place = std::atoi(digits.c_str());
    return place < PuzzleIsis_TilesPerSet ? place : -1;
}

// The held tile still carries its old place while it is carried, so it is skipped here. That way
// only the tile lying on the place is found.
PuzzleIsisTile* TileAt(PuzzleIsisTile* p_Tiles, std::int32_t p_Place) {
    if (p_Place < 0) return nullptr;
    for (std::int32_t n = 0; n < PuzzleIsis_TilesPerSet; ++n)
        if (p_Tiles[n].place == p_Place && &p_Tiles[n] != S.inHand) return &p_Tiles[n];
    return nullptr;
}

// The saved places of a set, as they come back from a saved game: each of 0..11 exactly once.
bool SavedPlacesValid(const PuzzleIsisTile* p_Tiles) {
    // seen marks each place as it is read. A place outside 0..11, or one met twice (say 5 after
    // 5), rejects the whole set.
    bool seen[PuzzleIsis_TilesPerSet] = {};
    for (std::int32_t n = 0; n < PuzzleIsis_TilesPerSet; ++n) {
        const std::int32_t place = PlaceFlag(p_Tiles[n]);
        if (place < 0 || place >= PuzzleIsis_TilesPerSet || seen[place]) return false;
        seen[place] = true;
    }
    return true;
}

void StopVoice() {
    if (S.voice != NoVoice) KelSound_StopSfx(CString(S.voice.c_str()));
    S.voice = NoVoice;
}

// Drops the hand without drawing anything. PuzzleIsis_PoseCarreau has already added both swapped
// sprites before calling this.
void EmptyHand() {
    KelInterfaceJeu_ClearCurseurWarp();
    S.inHand = nullptr;
}

// Requires a held tile. The tile returns to the place it was taken from: its sprite is added back,
// a set-specific sound plays, the second set's voice stops, and the in-hand variable is cleared.
void PutBack() {
    PuzzleIsisTile& tile = *S.inHand;
    KelInterfaceJeu_ClearCurseurWarp();
    if (tile.set == FirstSet) {
        Run(" (PlaySound = 104) ");
    } else {
        StopVoice();
        Run(" (PlaySound = 105) ");
    }
    AddSpwToFrameTab(tile.id, tile.place);
    Interp_Var("LDM_CARREAUENMAIN") = 0;
    S.inHand = nullptr;
}

// A swap is tried only when the clicked zone's kind matches the held tile's set. A click on the
// other set's zone leaves the tile in hand.
void Lay(std::int32_t p_Kind) {
    PuzzleIsisTile& tile = *S.inHand;
    if (p_Kind == FirstSet && tile.set == FirstSet) {
        PuzzleIsis_PoseCarreau(S.first);
        Run(" (PlaySound = 104) ");
    } else if (p_Kind == SecondSet && tile.set == SecondSet) {
        PuzzleIsis_PoseCarreau(S.second);
        StopVoice();
        Run(" (PlaySound = 105) ");
    }
}

} // namespace

// Resolves each tile's object id from the prefix plus index, for example "LDM_ISISKI0" to
// "LDM_ISISKI11". It then removes that sprite from frame n and draws a distinct random place. Home
// is n and number is p_FirstNumber + n.
void PuzzleIsis_InitTiles(PuzzleIsisTile* p_Tiles, const char* p_Prefix, std::int32_t p_Set,
                          std::int32_t p_FirstNumber) {
    bool taken[PuzzleIsis_TilesPerSet] = {};
    for (std::int32_t n = 0; n < PuzzleIsis_TilesPerSet; ++n) {
        PuzzleIsisTile& tile = p_Tiles[n];
        char name[DefName_NameBufferSize];
        std::snprintf(name, sizeof name, "%s%d", p_Prefix, static_cast<int>(n));
        tile.id = DefName_GetIdName(DefName_SectionObjets, name);
        // Removes repeated copies of the sprite at frame n, at most twelve times.
        for (std::int32_t copy = 0; copy < PuzzleIsis_TilesPerSet && KelSpw_IsInFrameTab(tile.id, n) != 0;
             ++copy)
            SubSpwToFrameTab(tile.id, n);
        // Redraws until it hits an unused place, so the twelve places form a permutation. Each
        // later tile has fewer free places, but one always remains.
        std::int32_t place = std::rand() % PuzzleIsis_TilesPerSet;
        while (taken[place])
            place = std::rand() % PuzzleIsis_TilesPerSet;
        taken[place] = true;
        tile.place = place;
        tile.home = n;
        tile.set = p_Set;
        tile.number = p_FirstNumber + n;
    }
}

// The order matters: shuffle both sets, save on the first visit only, and repair invalid saved
// places. Then each tile moves from its fresh place to the saved place (or home once solved).
// Sprites are drawn only in LDMorts.wam views 7 to 10.
void PuzzleIsis_Init() {
    Interp_Var("LDM_CARREAUENMAIN") = 0;
    PuzzleIsis_InitTiles(S.first, "LDM_ISISKI", FirstSet, 0);
    PuzzleIsis_InitTiles(S.second, "LDM_ISISKS", SecondSet, PuzzleIsis_TilesPerSet);
    if (Interp_Flags[SavedFlag] == 0) {
        SavePlaces();
        Interp_Flags[SavedFlag] = 1;
    }
    // Places from a saved game become frame numbers: a set whose places are not a permutation
    // keeps its fresh shuffle, which is saved in their stead.
    for (PuzzleIsisTile* set : {S.first, S.second})
        if (!SavedPlacesValid(set)) {
            KelError_Log("PuzzleIsis_Init(): places sauvées invalides (carreaux %d à %d), nouveau mélange.",
                         static_cast<int>(set[0].number), static_cast<int>(set[0].number + 11));
            for (std::int32_t n = 0; n < PuzzleIsis_TilesPerSet; ++n)
                PlaceFlag(set[n]) = set[n].place;
        }
    const bool solved = Interp_Flags[SolvedFlag] == 1;
    ForEachTile([solved](PuzzleIsisTile& p_Tile) {
        // Removes any sprite at the freshly shuffled place before the place is overwritten by the
        // saved or home value.
        if (KelSpw_IsInFrameTab(p_Tile.id, p_Tile.place) != 0) SubSpwToFrameTab(p_Tile.id, p_Tile.place);
        p_Tile.place = solved ? p_Tile.home : PlaceFlag(p_Tile);
    });
    const std::int32_t vue = Vue();
    if (KelWam_GetWamName() == "LDMorts.wam" && vue >= 7 && vue <= 10)
        ForEachTile([](PuzzleIsisTile& p_Tile) { AddSpwToFrameTab(p_Tile.id, p_Tile.place); });
    // A tile still held from an earlier run is logged, then dropped by EmptyHand either way.
    if (S.inHand != nullptr) KelError_Log("PuzzleIsis_Init(): Carreau en main pas NULL");
    EmptyHand();
}

void PuzzleIsis_Continue(wam_zclic p_Zone) {
    const bool objectHeld = Interp_Var("OBJETENMAIN") != 0;
    // Taking an inventory object while a tile is held puts the tile's sprite back at its place
    // silently. While a second-set tile is held with no object, its inscription is drawn on every
    // call.
    if (objectHeld && S.inHand != nullptr) {
        KelInterfaceJeu_ClearCurseurWarp();
        AddSpwToFrameTab(S.inHand->id, S.inHand->place);
        S.inHand = nullptr;
    } else if (!objectHeld && S.inHand != nullptr && S.inHand->set == SecondSet) {
        KelDisplay_LockSurface();
        PuzzleIsis_AfficheTexte(KelDisplay_GetWorkingSurface(), FirstInscription + S.inHand->home, 1);
        KelDisplay_UnlockSurface();
    }
    // Once solved, and with KelNav_Recalage at 0, flag 899 is set and the scenario runs. Clicks
    // are handled again only if the scenario cleared flag 63 and KelNav_Recalage is 0.
    if (Interp_Flags[SolvedFlag] == 1) {
        if (KelNav_Recalage == 0) {
            Interp_Flags[SolvedFrameFlag] = 1;
            CtrlScenarIN();
        }
        if (Interp_Flags[SolvedFlag] == 1 || KelNav_Recalage != 0) return;
    }
    // An id of 0 means no zone was clicked this call.
    if (p_Zone.id == 0) return;
    S.lastClicked = p_Zone.nom;
    // With an empty hand, any click records the taking zone, but only zones of kind 4 or 5 try to
    // pick up a tile.
    if (S.inHand == nullptr) {
        S.takenFrom = p_Zone.nom;
        if (p_Zone.type_zone == FirstSet || p_Zone.type_zone == SecondSet)
            PuzzleIsis_PrendCarreau(SetOf(p_Zone.type_zone));
        return;
    }
    // Clicking the taking zone again puts the tile back; any other zone tries a swap there.
    if (S.lastClicked == S.takenFrom)
        PutBack();
    else
        Lay(p_Zone.type_zone);
    // After every click made with a tile in hand, the places are saved and the solution is
    // checked, even if nothing moved.
    SavePlaces();
    PuzzleIsis_Verifie();
}

// Takes the tile on the clicked place only when no inventory object is held and the hand is empty.
// The in-hand variable is set to 1 in every case.
void PuzzleIsis_PrendCarreau(PuzzleIsisTile* p_Tiles) {
    if (Interp_Var("OBJETENMAIN") == 0 && S.inHand == nullptr) {
        if (PuzzleIsisTile* tile = TileAt(p_Tiles, ClickedPlace())) {
            S.inHand = tile;
            KelInterfaceJeu_SetCurseurWarp(KelInventaire_GetObjetEnMainBank(), tile->set + 3);
            SubSpwToFrameTab(tile->id, tile->place);
            if (tile->set == SecondSet) {
                char name[24];
                // For example, a tile with home 3 loads "pret0393.apc" from the voice path. The
                // path is remembered only if loading succeeds, so StopVoice can stop it.
                std::snprintf(name, sizeof name, "pret0%d", static_cast<int>(FirstVoice + tile->home));
                const CString path = KelFile_GetVoicePath(CString(name) + ".apc");
                if (KelSound_LoadSfx(path, 0, KelSound_KindVoice)) {
                    S.voice = path.c_str();
                    KelSound_PlaySfx(path);
                }
            }
        }
    }
    Interp_Var("LDM_CARREAUENMAIN") = 1;
}

// Swaps the held tile with the one on the clicked place. With the held tile at 2 and tile B on 7,
// B goes to 2 and the held tile to 7, and both sprites are added at their new places. The held
// sprite was already removed when it was taken.
void PuzzleIsis_PoseCarreau(PuzzleIsisTile* p_Tiles) {
    PuzzleIsisTile* hand = S.inHand;
    PuzzleIsisTile* there = TileAt(p_Tiles, ClickedPlace());
    if (hand == nullptr || there == nullptr) return;
    const std::int32_t place = there->place;
    SubSpwToFrameTab(there->id, there->place);
    there->place = hand->place;
    hand->place = place;
    AddSpwToFrameTab(there->id, there->place);
    AddSpwToFrameTab(hand->id, hand->place);
    EmptyHand();
    Interp_Var("LDM_CARREAUENMAIN") = 0;
}

void PuzzleIsis_AfficheTexte(CBitmap* p_Surface, std::int32_t p_Dialogue, std::int32_t p_Line) {
    KelFont_SetWorkingSurface(p_Surface, 10, 10, 20, 20, 0, 1);
    KelFont_Print(CString("KelFont_Default"), CDialogue::GetTextFromDial(p_Dialogue, p_Line));
}

// Counts as solved only when all 24 tiles of both sets sit at home.
void PuzzleIsis_Verifie() {
    bool home = true;
    ForEachTile([&home](PuzzleIsisTile& p_Tile) { home = home && p_Tile.place == p_Tile.home; });
    if (home) PuzzleIsis_Resolu();
}

// Sets the solved flag and runs the scenario. The next Continue call then sees the flag.
void PuzzleIsis_Resolu() {
    Interp_Flags[SolvedFlag] = 1;
    CtrlScenarIN();
}

// Restores the tiles, an empty hand and the sentinel names; the interpreter flags are left
// untouched.
void PuzzleIsis_ResetState() {
    S = State{};
}
