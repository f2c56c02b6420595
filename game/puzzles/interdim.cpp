// The interdimension hub: subjects enabled by rules on the world of origin and the story's flags
// (each disabled again at once when used up), and the bubbles set on the first view of a load.
#include "game/puzzles/interdim.h"

#include "game/kernel/error.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/log.h"
#include "game/kernel/variables.h"
#include "game/puzzles/puzzle.h"
#include "game/puzzles/units.h"

#include <string>

namespace {

constexpr std::int32_t OriginFlag = 890;
constexpr std::int32_t WorldsVisitedFlag = 892;
constexpr std::int32_t FirstViewFlag = 897;
constexpr std::int32_t GreetedFlag = 895;
constexpr std::int32_t RebuildFlag = 868;
constexpr std::int32_t HoggarFlag = 891, BagdadFlag = 893, PaleoFlag = 894;

// All subjects that can be enabled. InitDialDauphin kills every one of them first, so each rebuild
// starts from none.
constexpr const char* AllSubjects[] = {
    "DIAL_INT_HOGGAR",  "DIAL_INT_BAGDAD", "DIAL_INT_PALEO",  "DIAL_INT_COULOIR", "DIAL_INT_DAUPHIN",
    "DIAL_INT_CRANE",   "DIAL_INT_VIEUX",  "DIAL_INT_TARGUI", "DIAL_INT_OMEGA",   "DIAL_INT_HUMANITE",
    "DIAL_INT_HEROINE", "DIAL_INT_EXPAND", "DIAL_INT_BOSS"};

// disabling is the flag that, once set, marks the subject as used up.
struct Subject {
    const char* name;
    std::int32_t disabling;
};

bool Set(std::int32_t p_Flag) {
    return Interp_Flags[p_Flag] != 0;
}

void Run(const std::string& p_Command) {
    RunOneCommand(p_Command.c_str(), 0);
}

void Dolphin(const char* p_Verb, const char* p_Subject) {
    // For example, this builds (EnableSuj,INT_DAUPHIN,DIAL_INT_BOSS).
    Run(std::string("(") + p_Verb + ",INT_DAUPHIN," + p_Subject + ")");
}

// Enabled, then disabled at once when its use is over.
void Enable(const Subject& p_Subject) {
    Dolphin("EnableSuj", p_Subject.name);
    // A used-up subject is still added, but disabled, unlike the subjects left killed.
    if (Set(p_Subject.disabling)) Dolphin("DisableSuj", p_Subject.name);
}

void Show(const char* p_Objet) {
    Run(std::string("(ShowObjet=") + p_Objet + ")");
}
void Hide(const char* p_Objet) {
    Run(std::string("(HideObjet=") + p_Objet + ")");
}

// Each group of bubbles is hidden as a whole and then exactly one of its variants is shown, so a
// rebuild leaves no old bubble showing.
void Bubbles() {
    const std::int32_t origin = Interp_Flags[OriginFlag];
    for (const char* bubble : {"INT_BULLESNETTES", "INT_BULLESMOYENNES", "INT_BULLESFLOUES",
                               "INT_BULLENETFIN", "INT_BULLEF2FIN", "INT_BULLEF3FIN"})
        Hide(bubble);
    // One world visited shows the blurred set and two show the medium set; any other count, 0
    // included, shows the sharp set, with an end bubble chosen by flag 26.
    switch (Interp_Flags[WorldsVisitedFlag]) {
    case 1:
        Show("INT_BULLESFLOUES");
        Show("INT_BULLEF3FIN");
        break;
    case 2:
        Show("INT_BULLESMOYENNES");
        Show("INT_BULLEF3FIN");
        break;
    default:
        Show("INT_BULLESNETTES");
        Show(Set(26) ? "INT_BULLENETFIN" : "INT_BULLEF2FIN");
        break;
    }
    for (const char* bubble :
         {"INT_BULLENETCOMPLEXE", "INT_BULLEFLOUCOMPLEXE", "INT_BULLENETMARAIS", "INT_BULLENETMAGICIEN",
          "INT_BULLEF2MARAIS", "INT_BULLEF2MAGICIEN", "INT_BULLEF3MARAIS", "INT_BULLEF3MAGICIEN"})
        Hide(bubble);
    // The world of origin shows its own bubble sharp. Each other world shows F2 if its flag is
    // exactly 1 and F3 otherwise; for example, origin 3 with flag 894 at 1 gives NETMAGICIEN and
    // F2MARAIS.
    Show(origin == 1 ? "INT_BULLENETCOMPLEXE" : "INT_BULLEFLOUCOMPLEXE");
    Show(origin == 3                     ? "INT_BULLENETMAGICIEN"
         : Interp_Flags[BagdadFlag] == 1 ? "INT_BULLEF2MAGICIEN"
                                         : "INT_BULLEF3MAGICIEN");
    Show(origin == 4                    ? "INT_BULLENETMARAIS"
         : Interp_Flags[PaleoFlag] == 1 ? "INT_BULLEF2MARAIS"
                                        : "INT_BULLEF3MARAIS");
    Hide("INT_BULLENETCOULOIR");
    Hide("INT_BULLEFLOUCOULOIR");
    // The corridor is sharp only for origin 1 while flag 873 is clear.
    Show(origin == 1 && Interp_Flags[873] == 0 ? "INT_BULLENETCOULOIR" : "INT_BULLEFLOUCOULOIR");
}

} // namespace

void InitDialDauphin() {
    for (const char* subject : AllSubjects)
        Dolphin("KillSuj", subject);
    // Origin 1 enables one of two lists, chosen by flag 26 and then flag 159, and none if both are
    // clear. Origins 3 and 4 need flags 866 and 867. Any other origin, 2 included, is logged and
    // leaves every subject killed.
    switch (Interp_Flags[OriginFlag]) {
    case 1:
        if (Set(26)) {
            for (const Subject& s : {Subject{"DIAL_INT_BOSS", 990}, Subject{"DIAL_INT_TARGUI", 991},
                                     Subject{"DIAL_INT_OMEGA", 992}, Subject{"DIAL_INT_HEROINE", 993}})
                Enable(s);
        } else if (Set(159)) {
            for (const Subject& s : {Subject{"DIAL_INT_BOSS", 982}, Subject{"DIAL_INT_DAUPHIN", 983},
                                     Subject{"DIAL_INT_CRANE", 984}, Subject{"DIAL_INT_HEROINE", 985},
                                     Subject{"DIAL_INT_COULOIR", 986}, Subject{"DIAL_INT_OMEGA", 994}})
                Enable(s);
            if (Set(BagdadFlag)) Enable({"DIAL_INT_BAGDAD", 987});
            if (Set(PaleoFlag)) Enable({"DIAL_INT_PALEO", 988});
        }
        break;
    case 3:
        if (!Set(866)) break;
        if (Set(HoggarFlag)) {
            // A subject listed twice, such as Bagdad here when Hoggar and Paleo are both set, is
            // simply enabled again.
            Enable({"DIAL_INT_BAGDAD", 987});
            Enable({"DIAL_INT_HOGGAR", 986});
        }
        if (Set(PaleoFlag)) {
            Enable({"DIAL_INT_BAGDAD", 987});
            Enable({"DIAL_INT_PALEO", 988});
        }
        break;
    case 4:
        if (!Set(867)) break;
        if (Set(HoggarFlag)) {
            Enable({"DIAL_INT_PALEO", 988});
            Enable({"DIAL_INT_HOGGAR", 986});
        }
        if (Set(BagdadFlag)) {
            Enable({"DIAL_INT_PALEO", 988});
            Enable({"DIAL_INT_BAGDAD", 987});
        }
        break;
    default:
        KelError_Log("InitDialDauphin : Monde de provenance pour l'interdimension mal initialisé (%d)",
                     Interp_Flags[OriginFlag]);
        break;
    }
}

void PuzzleInterdim_Init() {
    // In view 8 the dolphin plays animation 1 on the first entry (flag 895) and animation 2 on
    // later ones, then loops animation 2.
    if (Interp_Var("VUE") == 8) {
        if (Interp_Flags[GreetedFlag] == 0) {
            Interp_Flags[GreetedFlag] = 1;
            Run("(PlayCutAnimP=INT_DAUPHIN,1)");
        } else {
            Run("(PlayCutAnimP=INT_DAUPHIN,2)");
        }
        Run("(PlayAnimP=INT_DAUPHIN,2)");
    }
    // Subjects and bubbles are built only while flag 897 is 1; it is cleared here, so this happens
    // once.
    if (Interp_Flags[FirstViewFlag] == 1) {
        KelDebug_Log("PuzzleInterdim_Init : 1er Warp de interdim.wam");
        KelDebug_Log("-- Interdimension init de depart");
        Interp_Flags[FirstViewFlag] = 0;
        InitDialDauphin();
        Bubbles();
    }
    PuzzleFirstEntry(PuzzleUnit::Interdim) = 0;
}

void PuzzleInterdim_Continue(wam_zclic) {
    // Flag 868 lets the scenario rebuild the subjects during a visit; the bubbles are left as they
    // are.
    if (Interp_Flags[RebuildFlag] != 0) {
        Interp_Flags[RebuildFlag] = 0;
        InitDialDauphin();
    }
    // Flag 25 is set once flags 159, 866 and 867 are all set, and it is never cleared here.
    if (Set(159) && Set(866) && Set(867)) Interp_Flags[25] = 1;
}
