// The puzzle dispatcher: fixed tables of world files and views choose the unit hooks to run at a
// view entry and on every frame; the object in hand starts the overlay screens.
#include "game/puzzles/puzzle.h"
#include "game/puzzles/puzzles_testing.h"

#include "framework/cstring.h"
#include "game/kernel/defname.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/variables.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"
#include "game/scene3d/dial.h"
#include "game/ui/ui.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <span>

// The last clicked zone, copied in Puzzle_ClicZone. WithZone zeroes its id after each zone hook,
// so within a frame only the first zone hook that runs sees the click.
wam_zclic Puzzle_ZoneCliquee;
// Set to 1 only while frames run in tourmagi.wam.
std::uint8_t Puzzle_FlagTour = 0;
std::uint8_t Puzzle_FlagInterdim = 0;
// One entry per unit, where 1 means the next entry is a first one. Units reach it through
// PuzzleFirstEntry and set it to 0 once they are set up.
std::uint8_t PuzzleFirstEntryFlags[Puzzle_FirstEntryCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                              1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
static_assert(Puzzle_FirstEntryCount == 21);

namespace {

using Hook = void (*)();
using ZoneHook = void (*)(wam_zclic);

// An inclusive range of view numbers.
struct Views {
    std::int32_t first;
    std::int32_t last;
};

// An empty list of views stands for every view of the world file.
struct ViewHooks {
    const char* wam;
    std::span<const Views> views;
    // second runs right after first when it is not null.
    Hook first;
    Hook second;
    bool clearsZone = false; // the clicked zone's id is cleared before the hooks
};

// A frame hook given the clicked zone (whose id is then cleared), or one given nothing.
struct FrameHook {
    const char* wam;
    std::span<const Views> views;
    // When both are set, plain runs before withZone.
    ZoneHook withZone;
    Hook plain;
};

struct Launcher {
    const char* objet;
    Hook start;
};

struct BankReload {
    const char* wam;
    std::int32_t vue; // 0: any view
    Hook first;
    Hook second;
};

// Each row applies only when the current view falls inside one of its ranges.
constexpr Views HoggarToupies[] = {{1, 3}};
constexpr Views PaleoLoups[] = {{1, 2}};
constexpr Views PaleoLance[] = {{4, 4}};
// The hearts are set up in views 5 to 11 but get frames only in views 5 to 8.
constexpr Views PaleoCoeursInit[] = {{5, 11}};
constexpr Views PaleoCoeurs[] = {{5, 8}};
constexpr Views PaleoOurs[] = {{22, 22}, {25, 25}, {27, 29}, {31, 32}, {35, 44}, {48, 51}};
constexpr Views PaleoTigre[] = {{26, 26}};
constexpr Views CfunerInit[] = {{1, 4}};
constexpr Views CfunerEtoiles[] = {{1, 1}};
constexpr Views LdmPlumesInit[] = {{2, 4}, {20, 20}};
constexpr Views LdmPlumes[] = {{3, 4}, {20, 20}};
constexpr Views LdmIsisInit[] = {{7, 10}};
constexpr Views LdmIsis[] = {{10, 10}};
constexpr Views LdmBalance[] = {{11, 11}};
constexpr Views PmagiTiroirs[] = {{111, 112}};
constexpr Views PmagiSalleEtoile[] = {{10, 10}};

// Every matching row runs, in table order. Rows may overlap: paleo.wam view 26 runs the bear's
// Init and then the tiger's.
constexpr ViewHooks InitHooks[] = {
    {"hoggar.wam", HoggarToupies, &PuzzleToupies_Init, nullptr},
    {"paleo.wam", PaleoLoups, &PuzzleLoups_Init, nullptr},
    {"paleo.wam", PaleoLance, &PuzzleLance_Init, nullptr},
    {"paleo.wam", PaleoCoeursInit, &PuzzleCoeurs_Init, nullptr},
    {"paleo.wam", PaleoOurs, &PuzzleOurs_Init, nullptr},
    {"paleo.wam", PaleoTigre, &PuzzleOurs_Init, &PuzzleTigre_Init},
    {"cfuner.wam", CfunerInit, &PuzzleEtoilesCFuner_Init, nullptr},
    {"ldmorts.wam", LdmPlumesInit, &PuzzlePlumes_Init, nullptr},
    {"ldmorts.wam", LdmIsisInit, &PuzzleIsis_Init, nullptr, true},
    {"ldmorts.wam", LdmBalance, &PuzzleBalance_Init, nullptr},
    {"mmarchd.wam", {}, &PuzzleGarde_Init, nullptr},
};

// The frame hooks before the unicorn race and the object-in-hand launchers.
constexpr FrameHook UnitFrames[] = {
    {"hoggar.wam", HoggarToupies, nullptr, &PuzzleToupies_Continue},
    {"paleo.wam", PaleoLoups, &PuzzleLoups_Continue, nullptr},
    {"paleo.wam", PaleoLance, &PuzzleLance_Continue, nullptr},
    {"paleo.wam", PaleoCoeurs, &PuzzleCoeurs_Continue, nullptr},
    {"paleo.wam", PaleoOurs, nullptr, &PuzzleOurs_Continue}, // the bear takes no zone: the id stays
    {"paleo.wam", PaleoTigre, &PuzzleTigre_Continue, &PuzzleOurs_Continue},
    {"cfuner.wam", CfunerEtoiles, &PuzzleEtoilesCFuner_Continue, nullptr},
    {"ldmorts.wam", LdmPlumes, &PuzzlePlumes_Continue, nullptr},
    {"ldmorts.wam", LdmIsis, &PuzzleIsis_Continue, nullptr},
    {"ldmorts.wam", LdmBalance, &PuzzleBalance_Continue, nullptr},
};

// Each launcher is tested in turn against the object in hand; the skull stands between the
// scarab and the remote control.
constexpr Launcher LaunchersBeforeSkull[] = {
    {"LDM_CARTELIEUX", &KelCarte_Start},
    {"BAG_MAP_TOUR", &KelCarteTour_Start},
    {"CHF_ECRIN_SCARABEE", &KelScarabee_Start},
};
// These run after the skull, so a skull jump done in the same frame comes first.
constexpr Launcher LaunchersAfterSkull[] = {
    {"CMP_TELECOMMANDE", &PuzzleTelecommande_Start},
    {"BAG_TELECOMMANDE", &PuzzleTelecommande_Start},
    {"PAL_TELECOMMANDE", &PuzzleTelecommande_Start},
};

struct Skull {
    const char* objet;
    std::int32_t flag; // the skull opens only once this flag is set
};
// 891 and 893 are the marks that crane.cpp sets when the hub was reached from worlds 1 and 3.
constexpr Skull Skulls[] = {{"HOG_OBJ_CRANE", 891}, {"PMA_CRANE", 893}, {"PAL_CRANE", 117}};

// Every matching row reloads; for example paleo.wam view 4 reloads both the lance and the tiger
// banks.
constexpr BankReload BankReloads[] = {
    {"paleo.wam", 4, &PuzzleLance_ReloadSprBank, &PuzzleTigre_ReloadSprBank},
    {"paleo.wam", 26, &PuzzleTigre_ReloadSprBank, nullptr},
    {"mmarchd.wam", 0, &PuzzleGarde_ReloadSprBank, nullptr},
    {"jardin.wam", 0, &KelCarteTour_ReloadSprBank, &KelEcrin_ReloadSprBank},
    {"tourmagi.wam", 0, &KelCarteTour_ReloadSprBank, nullptr},
};

// Once the guard's animation at position has finished, command shows the object it guarded and
// flag records that this happened.
struct GardenGuard {
    std::int32_t vue;
    const char* perso;
    std::int32_t position;
    std::int32_t flag;
    const char* command;
};
constexpr GardenGuard GardenGuards[] = {
    {3, "BAG_SOLDAT_TERRE", 3, 827, "(ShowObjet=BAG_POT_TERRE)"},
    {6, "BAG_SOLDAT_PIERRE", 2, 828, "(ShowObjet=BAG_PIERRES_GARDE)"},
};

struct HouriView {
    std::int32_t vue;
    const char* show;
    const char* hide;
};
// Entering view 31, 32 or 33 shows that houri inside and hides her outside.
constexpr HouriView HouriViews[] = {
    {31, "(showperso=BAG_HOURISBLEUE_DEDANS)", "(hideperso=BAG_HOURISBLEUE_DEHORS)"},
    {32, "(showperso=BAG_HOURISVERTE_DEDANS)", "(hideperso=BAG_HOURISVERTE_DEHORS)"},
    {33, "(showperso=BAG_HOURISROUGE_DEDANS)", "(hideperso=BAG_HOURISROUGE_DEHORS)"},
};

using puzzle_support::LowerWamName;
using puzzle_support::Run;
using puzzle_support::Vue;

// For example, in view 37, PaleoOurs matches through its range {35, 44}.
bool InViews(std::span<const Views> p_Views) {
    if (p_Views.empty()) return true;
    const std::int32_t vue = Vue();
    for (const Views& v : p_Views)
        if (vue >= v.first && vue <= v.last) return true;
    return false;
}

bool Matches(const CString& p_Name, const char* p_Wam, std::span<const Views> p_Views) {
    return p_Name == p_Wam && InViews(p_Views);
}

// A hook given the clicked zone: the id is cleared once it has had it.
void WithZone(ZoneHook p_Hook) {
    // The hook gets a copy, and the id is cleared afterwards, whatever the hook did.
    p_Hook(Puzzle_ZoneCliquee);
    Puzzle_ZoneCliquee.id = 0;
}

// An empty hand (0) holds nothing, even when the name table's first object is a launcher's.
bool HandHolds(const char* p_Objet) {
    // OBJETENMAIN holds the id of the object in hand.
    const std::int32_t hand = Interp_Var("OBJETENMAIN");
    return hand != 0 && hand == DefName_GetIdName(DefName_SectionObjets, p_Objet);
}

// Each launcher whose object is in hand starts its screen, and the hand is cleared afterwards.
void Launch(std::span<const Launcher> p_Launchers) {
    for (const Launcher& launcher : p_Launchers)
        if (HandHolds(launcher.objet)) {
            launcher.start();
            KelInterfaceJeu_ClearObjetEnMain();
        }
}

// A set flag 900 asks for a direct jump: the hand is cleared, the jump to the hub is made and flag
// 901 is set, which also keeps the skull overlay from opening again.
void LaunchSkull() {
    if (Interp_Flags[900] == 1) {
        KelInterfaceJeu_ClearObjetEnMain();
        KelCraneBagdad_GotoInterdim();
        Interp_Flags[900] = 0;
        Interp_Flags[901] = 1;
        return;
    }
    // After one skull jump, a skull held in hand opens nothing.
    if (Interp_Flags[901] != 0) return;
    // Only the first skull that is in hand and whose flag is set starts the overlay.
    for (const Skull& skull : Skulls)
        if (HandHolds(skull.objet) && Interp_Flags[skull.flag] != 0) {
            KelCraneBagdad_Start();
            KelInterfaceJeu_ClearObjetEnMain();
            return;
        }
}

// Runs on every garden entry, so the soldiers and objects match the saved flags; voice 199 plays
// once, since flag 829 is set first.
void GardenFixUps() {
    if (Interp_Flags[128] != 0) Run("(HidePerso=BAG_SOLDAT_BOIS)");
    if (Interp_Flags[134] != 0) {
        Run("(ShowObjet=BAG_POT_TERRE)");
        Run("(HidePerso=BAG_SOLDAT_TERRE)");
    }
    if (Interp_Flags[139] != 0) {
        Run("(HidePerso=BAG_SOLDAT_PIERRE)");
        Run("(HideObjet=BAG_PIERRES_GARDE)");
    }
    if (Interp_Flags[829] == 0) {
        Interp_Flags[829] = 1;
        KelDial_PlayVoice(199, 1, 200, 255, 255);
    }
}

void GardenInit() {
    GardenFixUps();
    PuzzleSinge_Init();
    // The banana unit runs only in view 19, while the monkey unit runs in every garden view.
    if (Vue() == 19) PuzzleBananes_Init();
    for (const HouriView& houri : HouriViews)
        if (Vue() == houri.vue) {
            Run(houri.show);
            Run(houri.hide);
        }
}

// A guard whose animation at that position has ended leaves the object it guarded.
void GardenFrame() {
    // A guard already handled (flag set) or in another view is skipped.
    for (const GardenGuard& guard : GardenGuards) {
        if (Vue() != guard.vue || Interp_Flags[guard.flag] != 0) continue;
        const std::int32_t index =
            GetSPWid(DefName_GetIdName(DefName_SectionPersonnages, guard.perso), guard.position);
        // A negative index means the guard has no entry at that position in the view table.
        if (index < 0 || KelSpw_Tab.entries[index].finished == 0) continue;
        Run(guard.command);
        Interp_Flags[guard.flag] = 1;
    }
    if (Vue() == 19) PuzzleBananes_Continue();
}

// A unit with a solved state gets no frames once solved; Resolu follows the frame that solved it.
void UntilSolved(bool (*p_IsSolved)(), ZoneHook p_Continue, Hook p_Resolu) {
    if (p_IsSolved()) return;
    WithZone(p_Continue);
    if (p_IsSolved()) p_Resolu();
}

} // namespace

void Puzzle_MainInit() {
    Puzzle_FlagTour = 0;
}

void Puzzle_InitVue() {
    const CString name = LowerWamName();
    // The default vertical limit is set first, so the star room's 85 below overrides it.
    Run("(LIMITEANGLEWARPY=70)");
    for (const ViewHooks& row : InitHooks) {
        if (!Matches(name, row.wam, row.views)) continue;
        if (row.clearsZone) Puzzle_ZoneCliquee.id = 0;
        row.first();
        if (row.second != nullptr) row.second();
    }
    if (name == "jardin.wam") GardenInit();
    if (name == "tourmagi.wam") PuzzleTour_Init();
    // The star room's tips speak only there: any other view entered ends the one under way.
    if (name != "pmagi.wam" || !InViews(PmagiSalleEtoile)) PuzzleSalleEtoile_Quitte();
    if (name == "pmagi.wam") {
        if (InViews(PmagiSalleEtoile)) {
            Run("(LIMITEANGLEWARPY=85)");
            PuzzleSalleEtoile_Init();
        }
        const std::int32_t vue = Vue();
        if (vue == 11 || vue == 12) PuzzleTiroirsVerrou_Init();
        if (InViews(PmagiTiroirs)) PuzzleTiroirs_Init();
    }
    // The flag follows the world file at each entry and is cleared everywhere else.
    if (name == "interdim.wam") {
        Puzzle_FlagInterdim = 1;
        PuzzleInterdim_Init();
    } else {
        Puzzle_FlagInterdim = 0;
    }
    if (name == "couloir.wam") PuzzleCouloir_Init();
    if (name == "rhea.wam") PuzzleRhea_Init();
}

void Puzzle_Continue() {
    const CString name = LowerWamName();
    for (const FrameHook& row : UnitFrames) {
        if (!Matches(name, row.wam, row.views)) continue;
        if (row.plain != nullptr) row.plain();
        if (row.withZone != nullptr) WithZone(row.withZone);
    }

    // The race starts on every frame while flag 147 stays at 1.
    if (Interp_Flags[147] == 1) KelLicorne_Start();

    Launch(LaunchersBeforeSkull);
    LaunchSkull();
    Launch(LaunchersAfterSkull);
    // The omega object jumps straight to the hub, without the skull overlay.
    if (HandHolds("CMP_OMEGA")) KelCraneBagdad_GotoInterdim();

    if (name == "mmarchd.wam") WithZone(&PuzzleGarde_Continue);
    if (name == "jardin.wam") GardenFrame();
    if (name == "tourmagi.wam") {
        WithZone(&PuzzleTour);
        Puzzle_FlagTour = 1;
    } else {
        Puzzle_FlagTour = 0;
    }
    if (name == "pmagi.wam") {
        if (InViews(PmagiSalleEtoile)) WithZone(&PuzzleSalleEtoile_Continue);
        const std::int32_t vue = Vue();
        // The cabinet gets frames only until it is solved, and its Resolu follows the solving
        // frame.
        if (vue == 11 || vue == 12)
            UntilSolved(&PuzzleTiroirsVerrou_IsSolved, &PuzzleTiroirsVerrou_Continue,
                        &PuzzleTiroirsVerrou_Resolu);
        if (InViews(PmagiTiroirs)) WithZone(&PuzzleTiroirs_Continue);
    }
    if (name == "interdim.wam") WithZone(&PuzzleInterdim_Continue);
    if (name == "couloir.wam")
        UntilSolved(&PuzzleCouloir_IsSolved, &PuzzleCouloir_Continue, &PuzzleCouloir_Resolu);
    if (name == "rhea.wam") WithZone(&PuzzleRhea_Continue);
}

void Puzzle_ClicZone(const wam_zclic* p_Zone) {
    // A null zone leaves the previous clicked zone in place.
    if (p_Zone == nullptr) return;
    Puzzle_ZoneCliquee = *p_Zone;
    const CString name = LowerWamName();
    if (name == "hoggar.wam" && Vue() == 1) PuzzleToupies_ClicZone(p_Zone);
    // The jewel case opens once: it needs flag 144 and sets flag 131 when it starts.
    if (name == "jardin.wam" && std::strcmp(Puzzle_ZoneCliquee.nom, "BAG_ZONE_ECRIN") == 0 &&
        Interp_Flags[144] == 1 && Interp_Flags[131] == 0) {
        KelEcrin_Start();
        Interp_Flags[131] = 1;
    }
}

void Puzzle_ReloadSprBank() {
    const CString name = LowerWamName();
    for (const BankReload& row : BankReloads) {
        // A row with vue 0 matches every view of its world file.
        if (name != row.wam || (row.vue != 0 && Vue() != row.vue)) continue;
        row.first();
        if (row.second != nullptr) row.second();
    }
}

void Puzzle_ResetState() {
    // The first-entry flags go back to 1, so each unit's next Init does its full setup again.
    Puzzle_ZoneCliquee = wam_zclic{};
    Puzzle_FlagTour = 0;
    Puzzle_FlagInterdim = 0;
    std::fill(std::begin(PuzzleFirstEntryFlags), std::end(PuzzleFirstEntryFlags), std::uint8_t{1});
}
