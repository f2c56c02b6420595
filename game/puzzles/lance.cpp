// The spear hunt: the animal table, the throw drawn over the view at 25 steps a second and the
// hit judged from the gaze against each animal's place in its run.
#include "game/puzzles/lance.h"
#include "game/puzzles/puzzles_testing.h"

#include "framework/clock.h"
#include "framework/cstring.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/variables.h"
#include "game/sprite/kelspr.h"
#include "media/sprite/sprlib.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"
#include "game/ui/interfacejeu.h"
#include "game/warp/camera.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <cstdio>
#include <cstring>

namespace {

// Steps 0 to 25 index the throw's sprite frames, and 25 means no throw is running. The hit is
// judged only at step 12.
constexpr std::int32_t HuntVue = 4;
constexpr std::int32_t IdleStep = 25;
constexpr std::int32_t HitStep = 12;
// One throw step per 1/25 s of clock time.
constexpr double StepSeconds = 1.0 / 25.0;
// Converts the warp's radian angles to degrees.
constexpr float Degrees = 57.29747f;
// Flag 614 selects the propulseur sprite bank and is the only case in which hits are judged. Flag
// 620 is 1 while the spear is out of the bag, and flag 91 closes the hunt.
constexpr std::int32_t ThrowerFlag = 614;
constexpr std::int32_t SpearOutFlag = 620;
constexpr std::int32_t HuntOverFlag = 91;

// Per animal: the hit window's headings at frame 0, the pitch band, the frames of one full turn,
// the index in the view-animation table, the scripts for the heart, hide and show, and the flag
// that remembers the hit.
struct AnimalData {
    float start;
    float end;
    std::int32_t band;
    std::int32_t run;
    std::int32_t entry;
    const char* heart;
    std::int32_t flag;
    const char* hide;
    const char* show;
};
constexpr AnimalData Animals[4] = {
    {160, 132, 1, 141, 0, "(SacADos=PAL_COEUR_CERF)", 608, "(HideObjet=PAL_CERF)", "(ShowObjet=PAL_CERF)"},
    {-76, -104, 2, 131, 1, "(SacADos=PAL_COEUR_AVROCH)", 609, "(HideObjet=PAL_AVROCH)",
     "(ShowObjet=PAL_AVROCH)"},
    {-130, -158, 1, 121, 2, "(SacADos=PAL_COEUR_CHEVAL)", 610, "(HideObjet=PAL_CHEVAL)",
     "(ShowObjet=PAL_CHEVAL)"},
    {111, 91, 2, 170, 3, "(SacADos=PAL_COEUR_BOUQUETIN)", 611, "(HideObjet=PAL_BOUQUETIN)",
     "(ShowObjet=PAL_BOUQUETIN)"},
};
constexpr const char* HuntingZones[] = {"PAL_ZONE_LANCE1", "PAL_ZONE_LANCE2", "PAL_ZONE_LANCE3",
                                        "PAL_ZONE_LANCE4", "PAL_ZONE_LANCE5"};

// aiming is true from taking the spear until a hunting zone is clicked. shown keeps the spear
// sprite drawn. timer holds the time of the last step. bank is empty while no sprite bank is open.
struct State {
    PuzzleLance_Animal animals[4];
    bool aiming = false;
    bool shown = false;
    // No throw runs before the first spear is aimed.
    std::int32_t step = IdleStep;
    double timer = 0.0;
    CString bank;
};
State S;

using puzzle_support::Run;

// Only paleo.wam (name compared lowered), view 4.
bool InHuntView() {
    return puzzle_support::LowerWamName() == "paleo.wam" && puzzle_support::Vue() == HuntVue;
}

bool AllHit() {
    for (const PuzzleLance_Animal& a : S.animals)
        if (!a.hit) return false;
    return true;
}

bool IsHuntingZone(const wam_zclic& p_Zone) {
    for (const char* name : HuntingZones)
        if (std::strcmp(p_Zone.nom, name) == 0) return true;
    return false;
}

// Raised by 360 below -180, then by 180: the edge in the gaze's 0..360 heading.
float Normalise(float p_Heading) {
    // For example, -200 becomes 160 and then 340, and 90 becomes 270. A heading above 180 comes
    // out above 360.
    if (p_Heading < -180.0f) p_Heading += 360.0f;
    return p_Heading + 180.0f;
}

// Band 1 is the pitch window from 1 to 10 degrees; every other band uses -23 to -12.
bool InBand(std::int32_t p_Band, float p_Pitch) {
    if (p_Band == 1) return p_Pitch > 1.0f && p_Pitch < 10.0f;
    return p_Pitch > -23.0f && p_Pitch < -12.0f;
}

// One step of the throw, or of the idle spear; true when the frame ends on a hit.
bool StepThrow() {
    // At most one step per 1/25 s. Calls that come sooner do nothing, and a slow frame still
    // advances only one step.
    if (CWin32Clock::Now() - S.timer <= StepSeconds) return false;
    S.timer = CWin32Clock::Now();
    bool grew = false;
    if (S.step < IdleStep) {
        ++S.step;
        grew = true;
    } else {
        KelWarp_UnlockRotation();
        S.shown = false;
    }
    if (!grew) return false;
    // Only with the thrower, and only at step 12, the four animals are tested in table order. The
    // first one hit sends its heart to the bag and sets its flag, and the call ends.
    if (S.step == HitStep && Interp_Flags[ThrowerFlag] == 1) {
        for (std::int32_t i = 0; i < 4; ++i) {
            if (!PuzzleLance_Touche(S.animals[i])) continue;
            Run(Animals[i].heart);
            Interp_Flags[Animals[i].flag] = 1;
            return true;
        }
    }
    // When the throw reaches step 25, the spear goes back to the bag.
    if (S.step == IdleStep) {
        Run("(sacados=PAL_LANCE)");
        Interp_Flags[SpearOutFlag] = 0;
    }
    return false;
}

} // namespace

void PuzzleLance_InitAnimaux() {
    for (std::int32_t i = 0; i < 4; ++i) {
        const AnimalData& d = Animals[i];
        PuzzleLance_Animal& a = S.animals[i];
        a.start_heading = d.start;
        a.end_heading = d.end;
        a.band = d.band;
        a.run_length = d.run;
        a.entry = d.entry;
        a.current_frame = 0;
        a.hit = Interp_Flags[d.flag] == 1;
    }
}

// Animals and bank are reloaded only while the first-entry marker is nonzero, and the marker is
// then cleared. The timer is always reset, so the first step waits 1/25 s.
void PuzzleLance_Init() {
    std::uint8_t& restore = PuzzleFirstEntry(PuzzleUnit::Lance);
    if (restore != 0) {
        PuzzleLance_InitAnimaux();
        PuzzleLance_ReloadSprBank();
        restore = 0;
    }
    S.timer = CWin32Clock::Now();
}

void PuzzleLance_ReloadSprBank() {
    if (Interp_Var("VUE") != HuntVue) return;
    const bool thrower = Interp_Flags[ThrowerFlag] != 0;
    const char* file = nullptr;
    // The bank depends on window width and the thrower flag. Any width other than 640, 800 or 1024
    // closes the bank, and the throw then runs unseen.
    switch (KelDisplay_GetWindowWidth()) {
    case 640:
        file = thrower ? "propulseur640.spr" : "Lance640.spr";
        break;
    case 800:
        file = thrower ? "propulseur800.spr" : "Lance800.spr";
        break;
    case 1024:
        file = thrower ? "propulseur1024.SPR" : "Lance1024.spr";
        break;
    default:
        break;
    }
    if (file != nullptr) {
        S.bank = KelSpr_ReopenBank(S.bank, KelFile_GetSprPath(CString(file)));
    } else {
        if (!S.bank.IsEmpty()) KelSpr_CloseBank(S.bank);
        S.bank = CString();
    }
    if (S.bank.IsEmpty()) KelError_Log("pb ouverture spr de la lance (%s).", S.bank.c_str());
    // Hit animals are hidden and the others shown, every time the bank is reloaded in view 4.
    for (const AnimalData& d : Animals)
        Run(Interp_Flags[d.flag] == 1 ? d.hide : d.show);
}

// While any animal is unhit, holding the spear object starts aiming at step 0. A click on a
// hunting zone then launches the throw and locks the view's rotation. Steps run only after launch,
// and a hit returns before the end check.
void PuzzleLance_Continue(wam_zclic p_Zone) {
    if (!AllHit()) {
        const std::int32_t spear = DefName_GetIdName(DefName_SectionObjets, "PAL_LANCE");
        if (Interp_Var("OBJETENMAIN") == spear && spear != 0) {
            KelInterfaceJeu_ClearObjetEnMain();
            Interp_Flags[SpearOutFlag] = 1;
            Run("(sacados=NOT_PAL_LANCE)");
            S.aiming = true;
            S.step = 0;
            S.shown = true;
            PuzzleLance_AfficheLance();
        } else if (S.shown) {
            PuzzleLance_AfficheLance();
        }
        if (S.aiming && p_Zone.id != 0 && IsHuntingZone(p_Zone)) {
            Run("(PlaySound=201)");
            KelInterfaceJeu_ClearObjetEnMain();
            S.aiming = false;
            KelWarp_LockRotation();
        }
        if (!S.aiming && StepThrow()) return;
    }
    // The hunt ends once every animal is hit, and also on any right click.
    if (AllHit() && Interp_Flags[HuntOverFlag] == 0) PuzzleLance_Fin();
    // Kept as designed, although the warp view's mouse handler takes the right click first.
    if (KelMouse_RightClick != 0) PuzzleLance_Fin();
}

// The gaze heading becomes degrees plus 180. The animal's window turns by 360/run_length degrees
// per run frame. For the deer at frame 0 the window is 312 to 345 (160 normalises to 340, plus 5),
// so a heading of 320 inside band 1 hits it.
bool PuzzleLance_Touche(PuzzleLance_Animal& p_Animal) {
    if (p_Animal.hit) return false;
    float h = 0.0f, p = 0.0f;
    KelWarp_GetAngles(h, p);
    h = h * Degrees + 180.0f;
    p = p * Degrees;
    if (!InBand(p_Animal.band, p)) return false;
    // An animal without its run in the view is never hit.
    if (p_Animal.entry < 0 || p_Animal.entry >= KelSpw_Tab.count) return false;
    p_Animal.current_frame = KelSpw_Tab.entries[p_Animal.entry].current_frame;
    const float a =
        360.0f / static_cast<float>(p_Animal.run_length) * static_cast<float>(p_Animal.current_frame);
    const float x1 = Normalise(p_Animal.start_heading - a);
    const float x2 = Normalise(p_Animal.end_heading - a);
    if (!(x2 < h && h < x1 + 5.0f)) return false;
    // Finds the animal's table row to run its hide script.
    for (std::int32_t i = 0; i < 4; ++i)
        if (&S.animals[i] == &p_Animal) Run(Animals[i].hide);
    p_Animal.hit = true;
    return true;
}

// Draws sprite `step` of the bank at its stored x and at half the screen height.
void PuzzleLance_AfficheLance() {
    if (!InHuntView() || !S.shown) return;
    // Without its bank the throw runs unseen.
    if (S.bank.IsEmpty()) return;
    KelDisplay_LockSurface();
    KelSpr_Aff(S.bank, S.step, SPR_STORED_POSITION, KelDisplay_GetScreenHeight() / 2, 1.0f);
    KelDisplay_UnlockSurface();
}

void PuzzleLance_Fin() {
    if (!S.bank.IsEmpty()) KelSpr_CloseBank(S.bank);
    S.bank = CString();
    KelMouse_RightClick = 0;
    KelWarp_UnlockRotation();
    Run("(sacados=NOT_PAL_LANCE)");
    Interp_Flags[SpearOutFlag] = 0;
    Interp_Flags[HuntOverFlag] = 1;
    CtrlScenarIN();
}

// p_Index must lie in 0..3.
PuzzleLance_Animal& PuzzleLance_GetAnimal(std::int32_t p_Index) {
    return S.animals[p_Index];
}

std::int32_t PuzzleLance_GetStep() {
    return S.step;
}

// Setting the first-entry marker makes the next Init reload the animals and the bank.
void PuzzleLance_ResetState() {
    S = State{};
    PuzzleFirstEntry(PuzzleUnit::Lance) = 1;
}
