// The navigation state and the world-file load of the warp view.
#include "game/warp/nav.h"
#include "game/warp/warp_testing.h"

#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "game/ui/ui.h"
#include "game/warp/bruitages.h"
#include "game/warp/camera.h"
#include "game/warp/spf.h"
#include "game/warp/warp.h"
#include "game/warp/z3d.h"

#include <cstdio>
#include <cstring>
#include <string>

// The view the player is in. It is null before a view is entered, and after KelWam_Load,
// KelWam_ForgetVue, KelNav_MainClose or a failed lookup in KelWam_ChangeVue.
wam_vue* current_vue = nullptr;
wam_lieu* KelNav_Place = nullptr;
wam_vue* KelNav_NextVue = nullptr;
wam_zclic* KelNav_ZoneList = nullptr;
wam_zclic* KelNav_CentreZone = nullptr;
// Set to 1 when the view change is to happen without a camera turn. TurnTowards sets it when
// KelWarp_InitRecalage returns 0, and KelWam_ChangeVue sets it when no departure angle is known.
std::int32_t KelNav_ChangeNow = 0;
std::int32_t KelNav_Recalage = 0;
std::uint8_t KelNav_RecalageDone = 0;

char KelWam_PendingWamName[KelWam_NameSize] = {};
char* KelWam_PendingWam = nullptr;
std::int32_t KelWam_PendingVueId = 0;
std::int32_t KelWam_DepartVueId = 0;

namespace {

// A destination angle above GivenBelow counts as not given. NotGiven marks a heading that no
// destination or zone has supplied yet.
constexpr float NotGiven = 999.0f;
constexpr float GivenBelow = 998.0f;
// Zones of this kind or above are never written to CLICZONE by KelNav_GereClic.
constexpr std::int32_t UnreportedKind = 88888;

struct WamNames {
    CString name;            // as last passed to KelWam_Load
    std::uint32_t loads = 0; // world files loaded so far: a block read before a load is gone after it
};
WamNames Names;

// Starts the re-alignment towards the departure angles; the change comes at the end of this
// frame when no turn is needed.
void TurnTowards(float p_Heading, float p_Pitch) {
    KelNav_Recalage = KelWarp_InitRecalage(p_Heading, p_Pitch);
    if (KelNav_Recalage == 0) KelNav_ChangeNow = 1;
}

// Finds the first destination in the current view's list whose view id matches. It returns null
// when there is no current view or no destination matches.
wam_destination* FirstDestinationTo(std::int32_t p_VueId) {
    if (current_vue == nullptr) return nullptr;
    for (wam_destination* destination = current_vue->destinations; destination != nullptr;
         destination = destination->next)
        if (destination->vue == p_VueId) return destination;
    return nullptr;
}

// Resolves each perso's id from its defname in the section that matches its kind: 1 for
// characters, 2 for objects, 3 for click zones. Other kinds keep the id read from the file.
void KelWam_DefNamePersos() {
    for (wam_perso* perso = wam_game.persos; perso != nullptr; perso = perso->next) {
        switch (perso->type_perso) {
        case 1:
            perso->id = DefName_GetIdName(DefName_SectionPersonnages, perso->nom_defname);
            break;
        case 2:
            perso->id = DefName_GetIdName(DefName_SectionObjets, perso->nom_defname);
            break;
        case 3:
            perso->id = DefName_GetIdName(DefName_SectionZonesClic, perso->nom_defname);
            break;
        default:
            break;
        }
    }
}

// Only the views of the first place in wam_game.lieux are walked. Only kind-3 zones get their id
// from their name; the others keep the id stored in the file.
void KelWam_DefNameZones() {
    if (wam_game.lieux == nullptr) return;
    for (wam_vue* vue = wam_game.lieux->vues; vue != nullptr; vue = vue->next)
        for (wam_zclic* zone = vue->zclics; zone != nullptr; zone = zone->next)
            if (zone->type_zone == 3) zone->id = DefName_GetIdName(DefName_SectionZonesClic, zone->nom);
}

// "Coord" + the world file's name without its extension + ".txt".
CString AmbientSoundFileName(const CString& p_WamName) {
    // Mid(0, length - 4) drops the four-character extension. For example, "hoggar.wam" (length 10)
    // gives "Coordhoggar.txt". A name shorter than 4 gives "Coord.txt".
    const std::int32_t length = p_WamName.Length();
    const CString stem = length >= 4 ? p_WamName.Mid(0, length - 4) : CString();
    return CString("Coord") + stem + ".txt";
}

} // namespace

// Unlike KelNav_ResetState, this leaves KelNav_RecalageDone, the pending world change and the
// recorded names as they are.
void KelNav_MainInit() {
    KelWarp_TargetAngles[0] = 0.0f;
    KelWarp_TargetAngles[1] = 0.0f;
    KelNav_ChangeNow = 0;
    KelNav_Recalage = 0;
    KelNav_MainClose();
}

void KelNav_MainClose() {
    current_vue = nullptr;
    KelNav_Place = nullptr;
    KelNav_ZoneList = nullptr;
    KelNav_CentreZone = nullptr;
    KelNav_NextVue = nullptr;
}

void KelNav_GereClic() {
    // The click is ignored when the subject chooser or the inventory is open, or when no zone lies
    // under the screen centre.
    if (KelMouse_LeftClick == 0 || KelInterfaceJeu_IsChooseSujetOpen() ||
        KelInterfaceJeu_IsInventaireOpen() || KelNav_CentreZone == nullptr)
        return;
    wam_zclic* zone = KelNav_CentreZone;
    // While KelWarp_SpwClic is set, a click only reports the zone to the scenario; no move or
    // puzzle hook follows.
    if (KelWarp_SpwClic != -1) {
        Interp_Var("CLICZONE") = zone->id;
        return;
    }
    // DEPARTVUE is visible only during the scenario's leave pass, so that pass can refuse the move
    // through ABORTDEPART or clear the click.
    if (zone->type_zone == 1 || zone->type_zone == 2) Interp_Var("DEPARTVUE") = zone->id;
    // The load count taken before the leave pass shows whether that pass replaced the world block
    // that zone points into.
    const std::uint32_t loadsBefore = Names.loads;
    CtrlScenarOUT();
    Interp_Var("DEPARTVUE") = 0;
    if (Interp_Var("ABORTDEPART") != 0 || KelMouse_LeftClick == 0) return;
    // A world file loaded by the leave pass took the zone's record with the old block.
    if (Names.loads != loadsBefore) return;
    // The dispatch is by kind: 1 moves to a view, 2 follows a link, and every other kind goes to
    // the puzzle hook.
    if (zone->type_zone > 2 && KelWam_IsClicZone(zone)) Interp_Var("CLICZONE") = zone->id;
    if (zone->type_zone == 1)
        KelNav_GoVue(zone);
    else if (zone->type_zone == 2)
        KelNav_GoLien(zone);
    else
        Puzzle_ClicZone(zone);
}

void KelNav_GoVue(wam_zclic* p_Zone) {
    // A nonzero NEXTVUE means KelNav_NextVue is kept as it stands and the variable is cleared.
    // Otherwise the next view is the one whose id is the zone's id in the current place.
    std::int32_t& nextVue = Interp_Var("NEXTVUE");
    if (nextVue != 0)
        nextVue = 0;
    else
        KelNav_NextVue = wam_cherche_vue_id(KelNav_Place, p_Zone->id);

    float zoneHeading = 0.0f;
    float zonePitch = 0.0f;
    z3d_zone_angles(p_Zone, zoneHeading, zonePitch);
    // Without a target view, only a turn towards the zone starts. ChangeNow is not set here, even
    // when no turn is needed.
    if (KelNav_NextVue == nullptr) {
        KelNav_Recalage = KelWarp_InitRecalage(zoneHeading, zonePitch);
        return;
    }

    float heading = NotGiven;
    float pitch = NotGiven;
    // Every destination to the zone's view restarts the turn, so the last match decides the
    // angles. A forced destination uses its departure and arrival angles as stored.
    for (wam_destination* destination = current_vue != nullptr ? current_vue->destinations : nullptr;
         destination != nullptr; destination = destination->next) {
        if (destination->vue != p_Zone->id) continue;
        if (destination->angles_forces != 0) {
            heading = destination->depart_x;
            pitch = destination->depart_y;
            KelWarp_SetTargetAngles(destination->arrivee_x, destination->arrivee_y);
        } else {
            // An unset departure falls back to the zone's angles. For example, depart_x 999 gives
            // heading = zoneHeading. An unset arrival means the camera arrives at the departure
            // angles.
            const bool departGiven = !(destination->depart_x > GivenBelow);
            heading = departGiven ? destination->depart_x : zoneHeading;
            pitch = departGiven ? destination->depart_y : zonePitch;
            if (destination->arrivee_x > GivenBelow)
                KelWarp_SetTargetAngles(heading, pitch);
            else
                KelWarp_SetTargetAngles(destination->arrivee_x, destination->arrivee_y);
        }
        TurnTowards(heading, pitch);
    }
    if (heading == NotGiven) {
        // Already facing the zone, no turn runs to end in the change: it comes at once.
        TurnTowards(zoneHeading, zonePitch);
        KelWarp_SetTargetAngles(zoneHeading, zonePitch);
    }
}

// Takes the first link of the current place that starts at the current view from this zone. The
// zone's id is passed as the view to enter. Without a matching link, nothing happens.
void KelNav_GoLien(wam_zclic* p_Zone) {
    if (KelNav_Place == nullptr || current_vue == nullptr) return;
    for (const wam_lien* lien = KelNav_Place->liens; lien != nullptr; lien = lien->next)
        if (lien->vue_depart == current_vue->id && lien->zone == p_Zone->id) {
            KelWam_ChangeVue(CString(lien->nom_wam), lien->zone);
            return;
        }
}

void KelWam_ChangeVue(const CString& p_Name, std::int32_t p_VueId) {
    KelWam_DepartVueId = 0;
    // With a destination, the world file is only recorded as pending, together with the view to
    // enter. It loads when the view change comes after the re-alignment.
    if (const wam_destination* destination = FirstDestinationTo(p_VueId)) {
        KelWam_DepartVueId = current_vue->id;
        if (wam_vue* target = wam_cherche_vue_id(KelNav_Place, p_VueId)) KelSpr_InitSpf(current_vue, target);
        // snprintf cuts the name to KelWam_NameSize - 1 characters and always ends it with a
        // terminating zero.
        std::snprintf(KelWam_PendingWamName, sizeof KelWam_PendingWamName, "%s", p_Name.c_str());
        KelWam_PendingWam = KelWam_PendingWamName;
        KelWam_PendingVueId = p_VueId;
        float heading = NotGiven;
        float pitch = NotGiven;
        if (destination->angles_forces != 0) {
            KelWarp_SetTargetAngles(destination->arrivee_x, destination->arrivee_y);
            TurnTowards(destination->depart_x, destination->depart_y);
            return;
        }
        // An unset departure takes the centre zone's angles. With no centre zone, heading stays
        // 999, which fails the test below: no turn starts and the change is asked for at once.
        if (!(destination->depart_x > GivenBelow)) {
            heading = destination->depart_x;
            pitch = destination->depart_y;
        } else if (KelNav_CentreZone != nullptr) {
            z3d_zone_angles(KelNav_CentreZone, heading, pitch);
        }
        if (destination->arrivee_x > GivenBelow)
            KelWarp_SetTargetAngles(heading, pitch);
        else
            KelWarp_SetTargetAngles(destination->arrivee_x, destination->arrivee_y);
        if (heading < GivenBelow) {
            TurnTowards(heading, pitch);
        } else {
            KelNav_Recalage = 0;
            KelNav_ChangeNow = 1;
        }
        return;
    }
    // Without a destination, the world file loads now. If the view is not in its first place,
    // current_vue stays null as KelWam_Load left it, and the cursor is still centred.
    KelWam_Load(p_Name);
    KelNav_Place = wam_game.lieux;
    if (wam_vue* vue = wam_cherche_vue_id(KelNav_Place, p_VueId)) {
        KelWam_SetCurrentVue(vue);
        KelWarp_EnterVue(current_vue);
        // No arrival is reported on this path, but a save made here must name the view entered:
        // the one left behind belongs to another world file, which a load refuses.
        Interp_SetRecordedVueId(current_vue->id);
    }
    KelMouse_CenterCursor();
}

// LASTVUE receives the id of the view being left, or 0 when there is none, before VUE names the
// new one.
void KelWam_SetCurrentVue(wam_vue* p_Vue) {
    if (p_Vue == nullptr) {
        KelError_FatalText(9, "%s : vue courante introuvable", KelWam_GetWamPath().c_str());
        return;
    }
    Interp_Var("LASTVUE") = current_vue != nullptr ? current_vue->id : 0;
    current_vue = p_Vue;
    Interp_Var("VUE") = p_Vue->id;
}

// Unlike KelNav_MainClose, this keeps KelNav_Place.
void KelWam_ForgetVue() {
    current_vue = nullptr;
    KelNav_ZoneList = nullptr;
    KelNav_CentreZone = nullptr;
    KelNav_NextVue = nullptr;
}

void KelWam_Load(const CString& p_Name) {
    // The name is recorded before loading, so KelWam_GetWamPath names the failing file. A failed
    // load leaves the load count unchanged.
    Names.name = p_Name;
    const CString path = KelCdPath_GetDataRoot() + KelFile_GetWamPath(p_Name);
    if (wam_load_game(path) == 0) {
        // The player is told what is wrong: a file that does not open, or one that holds no world.
        const std::string problem = wam_read_problem();
        KelError_Quit("KelWam_Load(): Can't load WAM : %s : %s", path.c_str(),
                      problem.empty() ? "damaged (no world in it)" : problem.c_str());
        return;
    }
    // The count tells KelNav_GereClic that earlier zone pointers are gone. The view pointers are
    // cleared for the same reason, and ids, ambient sounds and the sprite bank are rebuilt for the
    // new world.
    ++Names.loads;
    KelNav_CentreZone = nullptr;
    current_vue = nullptr;
    KelNav_ZoneList = nullptr;
    KelNav_Place = wam_game.lieux;
    KelWam_DefNamePersos();
    KelWam_DefNameZones();
    KelBruitages_ClearVue();
    KelBruitages_InitWam(AmbientSoundFileName(p_Name));
    Puzzle_ReloadSprBank();
}

// Works on the named file's path, not on the world block already in wam_game.
bool KelWam_HasVue(const CString& p_Name, std::int32_t p_Vue) {
    return wam_first_lieu_has_vue(KelCdPath_GetDataRoot() + KelFile_GetWamPath(p_Name), p_Vue);
}

bool KelWam_IsClicZone(const wam_zclic* p_Zone) {
    return p_Zone != nullptr && p_Zone->type_zone < UnreportedKind;
}

CString KelWam_GetWamName() {
    return Names.name;
}

CString KelWam_GetWamPath() {
    return KelCdPath_GetDataRoot() + KelFile_GetWamPath(Names.name);
}

CString KelNav_GetVueName() {
    return current_vue != nullptr ? CString(current_vue->nom) : CString();
}

std::int32_t KelNav_GetCentreZoneId() {
    return KelNav_CentreZone != nullptr ? KelNav_CentreZone->id : 0;
}

std::int32_t KelNav_GetCentreZoneKind() {
    return KelNav_CentreZone != nullptr ? KelNav_CentreZone->type_zone : 0;
}

// Clears everything KelNav_MainInit does except the target angles. It also clears the
// recalage-done flag, the pending world change and the recorded name and load count.
void KelNav_ResetState() {
    KelNav_MainClose();
    KelNav_ChangeNow = KelNav_Recalage = 0;
    KelNav_RecalageDone = 0;
    KelWam_PendingWamName[0] = 0;
    KelWam_PendingWam = nullptr;
    KelWam_PendingVueId = KelWam_DepartVueId = 0;
    Names = WamNames{};
}
