// The feathers on the scales of ldmorts.wam: a chest opened with its key holds ten feathers of
// different hidden weights; a scale hung from its hook compares two of them; the feather laid on
// the judgement zone is the player's choice, its weight + 1 recorded in flag 84.
#include "game/puzzles/picture_units.h"
#include "game/puzzles/puzzles_testing.h"

#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/inventaire.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/unit_support.h"
#include "game/ui/interfacejeu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace puzzle_support;

constexpr std::int32_t FeatherCount = 10;
constexpr std::int32_t ChestOpenedFlag = 76;
constexpr std::int32_t ScaleHungFlag = 79;
constexpr std::int32_t ChosenFlag = 84;
constexpr std::int32_t WeightsFixedFlag = 85;
// Flags 535 to 544 belong to the ten feathers in order; Subjects sums them to count the feathers
// carried.
constexpr std::int32_t FirstCarriedFlag = 535;
// Flags 545 to 554 keep each feather's weight, so a loaded game rebuilds the same weights.
constexpr std::int32_t FirstWeightFlag = 545;
// Each pan's flag holds its feather's weight + 1, or 0 when the pan is empty.
constexpr std::int32_t PanFlags[2] = {562, 563};
constexpr std::int32_t JudgementView = 20;
constexpr std::int32_t ChestView = 3;
constexpr std::int32_t LidEntry = 3; // the lid's opening in the chest's views
constexpr std::int32_t LidClosed = 0;
constexpr std::int32_t LidOpenHere = 14; // seen from view 3
constexpr std::int32_t LidOpenElsewhere = 1;
constexpr std::int32_t ScaleTippedLeft = 1;
constexpr std::int32_t ScaleLevel = 0;

// The name is LDM_PLUMEk for k from 0 to 9. param, which is 27 + k, goes back to the inventory
// with the feather. panFrame is the frame the feather shows in a pan.
struct Feather {
    char name[16] = {};
    std::int32_t id = 0;
    std::int32_t weight = 0;
    std::int32_t param = 0;
    std::int32_t panFrame = 0;
};

struct Pan {
    Feather* feather = nullptr;
    // An empty pan weighs -1, below every drawn weight, so a lone feather of weight 0 still
    // outweighs the other side.
    std::int32_t weight = -1;
};

struct State {
    Feather feathers[FeatherCount];
    Pan pans[2]; // left, right
    std::int32_t lidId = 0, plumesId = 0, scaleId = 0;
    std::int32_t lidFrame = 0, plumesFrame = 0, scaleFrame = 0;
    bool soundedTipped = false;
    // Starting true makes the first level weighing silent, while the first tip sounds.
    bool soundedLevel = true;
    bool allFeathersSubject = false; // once per run
    // Tracks whether DIAL_PLUME_CHOISIE is enabled, so Subjects enables or kills it only when that
    // changes.
    bool choiceSubjectOpen = false;
};
State S;

// The guards keep each frame in the frame table at most once and never remove one that is absent.
void ShowFrame(std::int32_t p_Id, std::int32_t p_Frame) {
    if (KelSpw_IsInFrameTab(p_Id, p_Frame) == 0) AddSpwToFrameTab(p_Id, p_Frame);
}
void HideFrame(std::int32_t p_Id, std::int32_t p_Frame) {
    if (KelSpw_IsInFrameTab(p_Id, p_Frame) != 0) SubSpwToFrameTab(p_Id, p_Frame);
}
void MoveFrame(std::int32_t p_Id, std::int32_t& p_Frame, std::int32_t p_New) {
    HideFrame(p_Id, p_Frame);
    p_Frame = p_New;
    ShowFrame(p_Id, p_Frame);
}

bool HandHolds(const char* p_Objet) {
    const std::int32_t hand = Interp_Var("OBJETENMAIN");
    // An empty hand (0) is never taken for the named object.
    return hand != 0 && hand == DefName_GetIdName(DefName_SectionObjets, p_Objet);
}

// The feather in hand, compared by name; null for anything else.
Feather* FeatherInHand() {
    const std::int32_t hand = Interp_Var("OBJETENMAIN");
    if (hand == 0) return nullptr;
    char name[DefName_NameBufferSize] = {};
    DefName_GetNameFromId(name, DefName_SectionObjets, hand);
    for (Feather& feather : S.feathers)
        if (std::strcmp(feather.name, name) == 0) return &feather;
    return nullptr;
}

// The pan as a saved flag gives it: weight + 1 of a feather, 0 empty. A flag naming no feather
// leaves it empty.
Pan PanFromFlag(std::int32_t p_Flag) {
    // A flag of 0 gives weight -1, an empty pan. A flag of 4 gives the feather of weight 3, which
    // is unique because InitPlumes draws distinct weights.
    const std::int32_t weight = Interp_Flags[p_Flag] - 1;
    if (weight < 0) return {};
    for (Feather& feather : S.feathers)
        if (feather.weight == weight) return {&feather, weight};
    return {};
}

bool IsZone(const wam_zclic& p_Zone, const char* p_Name) {
    return std::strcmp(p_Zone.nom, p_Name) == 0;
}

// Outside the judgement view: the lid's opening, and the subjects the feathers carried open.
void Subjects() {
    // Once the lid's opening animation has played to its end, it is hidden and replaced by the
    // still open lid at frame 14.
    KelSpw_Entry* lid = EntryAt(LidEntry);
    if (lid != nullptr && lid->shown == 1 && lid->finished != 0) {
        lid->shown = 0;
        MoveFrame(S.lidId, S.lidFrame, LidOpenHere);
        Run("(EnableSuj,CHF_PSYCHOP,DIAL_TOUTES_PLUMES)");
    }
    // The flag in State keeps this subject from being enabled again on every frame.
    if (Interp_Flags[ChestOpenedFlag] == 1 && Interp_Flags[WeightsFixedFlag] == 1 && !S.allFeathersSubject) {
        S.allFeathersSubject = true;
        Run("(EnableSuj,CHF_PSYCHOP,DIAL_TOUTES_PLUMES)");
    }
    // Counts the feathers carried minus those lying in pans. With flags summing to 3 and both pans
    // full, one feather is left and the choice subject opens; any other count closes it.
    std::int32_t carried = 0;
    for (std::int32_t k = 0; k < FeatherCount; ++k)
        carried += Interp_Flags[FirstCarriedFlag + k];
    for (const Pan& pan : S.pans)
        if (pan.feather != nullptr) --carried;
    if (carried == 1 && !S.choiceSubjectOpen) {
        S.choiceSubjectOpen = true;
        Run("(EnableSuj,CHF_PSYCHOP,DIAL_PLUME_CHOISIE)");
    } else if (carried != 1 && S.choiceSubjectOpen) {
        S.choiceSubjectOpen = false;
        Run("(KillSuj,CHF_PSYCHOP,DIAL_PLUME_CHOISIE)");
    }
}

void OpenChest(const wam_zclic& p_Zone) {
    // Nothing happens for an opened chest, a missing or still animating lid, another zone, or a
    // hand without the key.
    if (Interp_Flags[ChestOpenedFlag] == 1) return;
    // A view without the lid's opening has no chest to open.
    KelSpw_Entry* lid = EntryAt(LidEntry);
    if (lid == nullptr || lid->shown == 1) return;
    if (!IsZone(p_Zone, "LDM_COUVERCLEPLUMES") || !HandHolds("LDM_CLEFCOFFRE")) return;
    // The lid animation restarts from frame 0 with a fresh clock; Subjects ends it once it has
    // played.
    lid->current_frame = 0;
    lid->shown = 1;
    RestartClock(*lid);
    Run("(showobjet=LDM_PLUMES)");
    Run("(ObjetEnMain=0)");
    Run("(SacADos=NOT_LDM_CLEFCOFFRE)");
    Run("(PlaySound = 10)");
    Run("(KillSuj,CHF_PSYCHOP,DIAL_CLEF_PLUMES)");
    Run("(KillSuj,CHF_PSYCHOP,DIAL_COFFRE_PLUMES)");
    Interp_Flags[ChestOpenedFlag] = 1;
}

void HangScale(const wam_zclic& p_Zone) {
    // The caller reaches this only while the scale is unhung. The scale shows at its current beam
    // frame.
    if (!IsZone(p_Zone, "LDM_ACCROCHEBALANCE") || !HandHolds("LDM_BALANCE_PR")) return;
    Run("(ObjetEnMain=0)");
    Run("(SacADos=NOT_LDM_BALANCE_PR)");
    AddSpwToFrameTab(S.scaleId, S.scaleFrame);
    Run("(KillSuj,CHF_PSYCHOP,DIAL_BALANCE)");
    Run("(KillSuj,CHF_PSYCHOP,DIAL_PLACE_BALANCE)");
    Interp_Flags[ScaleHungFlag] = 1;
}

void SetPanFrame(Pan& p_Pan, std::int32_t p_Frame) {
    if (p_Pan.feather != nullptr) MoveFrame(p_Pan.feather->id, p_Pan.feather->panFrame, p_Frame);
}

} // namespace

void PuzzlePlumes_InitObjets() {
    S.lidId = DefName_GetIdName(DefName_SectionObjets, "LDM_COUVERCLE");
    S.plumesId = DefName_GetIdName(DefName_SectionObjets, "LDM_PLUMES");
    S.scaleId = DefName_GetIdName(DefName_SectionObjets, "LDM_BALANCE");
    // Frames 0 to 13 of the lid and of the chest's feathers, and frames 0 and 1 of the scale, are
    // cleared before the state is rebuilt.
    for (std::int32_t frame = 0; frame <= 13; ++frame) {
        HideFrame(S.lidId, frame);
        HideFrame(S.plumesId, frame);
    }
    HideFrame(S.scaleId, 0);
    HideFrame(S.scaleId, 1);
    S.lidFrame = S.plumesFrame = S.scaleFrame = 0;
    PuzzlePlumes_InitPlumes();
}

void PuzzlePlumes_InitPlumes() {
    // A non-zero flag 85 reads the weights back from flags 545 to 554 instead of drawing them.
    const bool fixed = Interp_Flags[WeightsFixedFlag] != 0;
    bool taken[FeatherCount] = {};
    for (std::int32_t k = 0; k < FeatherCount; ++k) {
        Feather& feather = S.feathers[k];
        // k is below ten: one digit, which the byte type lets the compiler see fits the name.
        std::snprintf(feather.name, sizeof feather.name, "LDM_PLUME%d", static_cast<unsigned char>(k));
        feather.id = DefName_GetIdName(DefName_SectionObjets, feather.name);
        feather.param = 27 + k;
        feather.panFrame = 0;
        if (fixed) {
            feather.weight = Interp_Flags[FirstWeightFlag + k];
            continue;
        }
        // Each feather redraws until it gets a weight no earlier feather took. The ten weights are
        // therefore 0 to 9 in random order, and the last feather waits for the one weight left.
        std::int32_t weight = std::rand() % FeatherCount;
        while (taken[weight])
            weight = std::rand() % FeatherCount;
        taken[weight] = true;
        feather.weight = weight;
        Interp_Flags[FirstWeightFlag + k] = weight;
        KelError_Log("flagptr[%d] poid plume %d = %d", static_cast<int>(FirstWeightFlag + k),
                     static_cast<int>(k), static_cast<int>(weight));
    }
}

void PuzzlePlumes_Init() {
    std::uint8_t& restore = PuzzleFirstEntry(PuzzleUnit::Plumes);
    // Objects and weights are rebuilt only when a new or loaded game has set the unit's restore
    // byte.
    if (restore != 0) PuzzlePlumes_InitObjets();
    HideFrame(S.lidId, S.lidFrame);
    S.lidFrame = Interp_Flags[ChestOpenedFlag] == 1 ? LidOpenHere : LidClosed;
    S.pans[0] = PanFromFlag(PanFlags[0]);
    S.pans[1] = PanFromFlag(PanFlags[1]);
    // A hung scale is weighed with no zone. This matches neither pan and only sets the beam and
    // pan frames from the restored pans.
    if (Interp_Flags[ScaleHungFlag] == 1) PuzzlePlumes_Pese(wam_zclic{});
    PuzzlePlumes_Affiche();
    restore = 0;
}

void PuzzlePlumes_Continue(wam_zclic p_Zone) {
    if (Vue() != JudgementView) Subjects();
    // Once a feather is chosen, or when nothing was clicked this frame, clicks do nothing more;
    // Subjects still runs first.
    if (Interp_Flags[ChosenFlag] != 0 || p_Zone.id == 0) return;
    OpenChest(p_Zone);
    // A single click either hangs the scale or weighs, never both. Weighing waits for the scale
    // and does not run in the judgement view.
    if (Interp_Flags[ScaleHungFlag] != 1)
        HangScale(p_Zone);
    else if (Vue() != JudgementView)
        PuzzlePlumes_Pese(p_Zone);
    if (IsZone(p_Zone, "LDM_ZONE_PLUME"))
        if (Feather* feather = FeatherInHand()) {
            PuzzlePlumes_ChoisitPlume(feather->weight);
            PuzzlePlumes_Affiche();
        }
}

void PuzzlePlumes_Pese(wam_zclic p_Zone) {
    for (std::int32_t pan = 0; pan < 2; ++pan)
        if (IsZone(p_Zone, pan == 0 ? "LDM_BALANCEG" : "LDM_BALANCED")) {
            PuzzlePlumes_PosePlume(pan);
            Interp_Flags[PanFlags[pan]] = S.pans[pan].weight + 1;
        }
    const std::int32_t left = S.pans[0].weight;
    const std::int32_t right = S.pans[1].weight;
    // Equal weights level the beam and leave the pan frames untouched. A heavier left tips the
    // beam to frame 1, with the pans at 1 and 3.
    if (left == right) {
        MoveFrame(S.scaleId, S.scaleFrame, ScaleLevel);
    } else if (left > right) {
        MoveFrame(S.scaleId, S.scaleFrame, ScaleTippedLeft);
        SetPanFrame(S.pans[0], 1);
        SetPanFrame(S.pans[1], 3);
    } else {
        MoveFrame(S.scaleId, S.scaleFrame, ScaleLevel);
        SetPanFrame(S.pans[0], 0);
        SetPanFrame(S.pans[1], 2);
    }
    const bool tipped = S.scaleFrame == ScaleTippedLeft;
    // The sound plays only on a change from the last sounded state. Going from level to tipped
    // plays it and marks tipped; a second tip stays silent.
    if (tipped ? !S.soundedTipped : !S.soundedLevel) {
        Run("(PlaySound = 103)");
        S.soundedTipped = tipped;
        S.soundedLevel = !tipped;
    }
}

void PuzzlePlumes_PosePlume(std::int32_t p_Pan) {
    Pan& pan = S.pans[p_Pan];
    // An empty pan takes the feather in hand, which then leaves the bag and the hand. A full pan
    // gives its feather back only to an empty hand.
    if (pan.feather == nullptr) {
        Feather* feather = FeatherInHand();
        if (feather == nullptr) return;
        pan = {feather, feather->weight};
        Interp_Var("OBJETENMAIN") = 0;
        KelInventaire_RemoveObjet(feather->id);
        KelInterfaceJeu_ResetCurseur();
        return;
    }
    if (Interp_Var("OBJETENMAIN") != 0) return;
    Feather& feather = *pan.feather;
    // The feather returns with its param and becomes the object in hand. Its pan frame is hidden
    // before the pan empties.
    KelInventaire_AddObjet(feather.id, feather.param);
    Interp_Var("OBJETENMAIN") = feather.id;
    KelInterfaceJeu_SetObjetEnMain(feather.id);
    HideFrame(feather.id, feather.panFrame);
    pan = {};
}

void PuzzlePlumes_ChoisitPlume(std::int32_t p_Weight) {
    // Storing weight + 1 keeps 0 for no choice, so choosing the feather of weight 0 stores 1.
    // Every feather then leaves the bag.
    Interp_Flags[ChosenFlag] = p_Weight + 1;
    Run("(ObjetEnMain=0)");
    for (std::int32_t k = 0; k < FeatherCount; ++k) {
        char command[40];
        std::snprintf(command, sizeof command, "(SacADos=NOT_LDM_PLUME%d)", static_cast<int>(k));
        Run(command);
    }
    Run("(KillSuj,CHF_PSYCHOP,DIAL_GP)");
    Run("(KillSuj,CHF_PSYCHOP,DIAL_PLUME_CHOISIE)");
    CtrlScenarIN();
}

void PuzzlePlumes_Affiche() {
    if (Vue() == JudgementView) {
        for (const Feather& feather : S.feathers) {
            HideFrame(feather.id, 0);
            // The judgement view shows only the chosen feather, at frame 0.
            if (feather.weight + 1 == Interp_Flags[ChosenFlag]) AddSpwToFrameTab(feather.id, 0);
        }
        return;
    }
    // Away from the chest view, an opened lid is drawn at frame 1 instead of its view-3 frame.
    if (Interp_Flags[ChestOpenedFlag] == 1 && Vue() != ChestView)
        ShowFrame(S.lidId, LidOpenElsewhere);
    else
        ShowFrame(S.lidId, S.lidFrame);
    if (Interp_Flags[ScaleHungFlag] == 1) ShowFrame(S.scaleId, S.scaleFrame);
    for (const Pan& pan : S.pans)
        if (pan.feather != nullptr) ShowFrame(pan.feather->id, pan.feather->panFrame);
}

void PuzzlePlumes_ResetState() {
    // All fields return to their defaults, allFeathersSubject included, so that subject can be
    // enabled again.
    S = State{};
}
