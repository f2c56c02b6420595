// The world list, the per-world fix-ups and the hidden test.
#include "game/kernel/worlds.h"

#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/interp.h"
#include "game/kernel/log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

// Keeps the table of world files, whose position is the world index, and builds the command texts
// that set a loaded world's objects and characters from the story flags. Each world's fix-up list
// is a sequence of steps made with small builder functions. KelWorlds_FixUpCommands finds the list
// for a lower-cased file name. For every step and every counter value it checks the guard, picks
// the "then" or "otherwise" commands and formats them as text. KelWorlds_FixUp feeds those texts
// to RunOneCommand in order. Interp_is_perso_hidden answers from the animation state of whichever
// name section knows the name.
const char* const Interp_WorldList[Interp_WorldCount] = {
    "ankh.wam",    "cfuner.wam",  "check.wam", "couloir.wam", "hoggar.wam", "interdim.wam", "jardin.wam",
    "ldmorts.wam", "mmarchd.wam", "paleo.wam", "pmagi.wam",   "pyram.wam",  "rhea.wam",     "tourmagi.wam",
};

namespace {

// Index into the flag array that Interp_SetInterdimFlag and KelWorlds_FixUp write for
// "interdim.wam".
constexpr std::int32_t InterdimFlag = 897;

// A test of one flag; with plus_k the flag number is offset by the step's counter k.
enum class Test { Eq1, Not1, Set, Clear };
// flag is an index into the flag array passed to the evaluator; with plus_k the index read is flag
// + k.
struct Term {
    std::int32_t flag;
    Test test;
    bool plus_k = false;
};

// Eq1 and Set differ when a flag holds something other than 0 or 1: a flag at 2 passes Set and
// Not1 but fails Eq1 and Clear.
Term Eq1(std::int32_t f) {
    return {f, Test::Eq1};
}
Term Not1(std::int32_t f) {
    return {f, Test::Not1};
}
Term Set(std::int32_t f) {
    return {f, Test::Set};
}
Term Clr(std::int32_t f) {
    return {f, Test::Clear};
}
// Only these two builders set plus_k; Not1 and Set have no per-counter form.
Term Eq1K(std::int32_t f) {
    return {f, Test::Eq1, true};
}
Term ClrK(std::int32_t f) {
    return {f, Test::Clear, true};
}

// A command: show or hide an object or a character, or a command text as it stands. A "%d" in
// the name stands for the step's counter k.
enum class Op { ShowObjet, HideObjet, ShowPerso, HidePerso, Raw };
// name is passed to snprintf as the format, with k as its only argument, so it must hold at most
// one "%d" and no other directive.
struct Cmd {
    Op op;
    const char* name;
};

Cmd ShowO(const char* n) {
    return {Op::ShowObjet, n};
}
Cmd HideO(const char* n) {
    return {Op::HideObjet, n};
}
Cmd ShowP(const char* n) {
    return {Op::ShowPerso, n};
}
Cmd HideP(const char* n) {
    return {Op::HidePerso, n};
}
Cmd Raw(const char* text) {
    return {Op::Raw, text};
}

// One step of a fix-up list: skipped unless every guard term holds; then the "then" commands
// when the condition holds (every term, or any term with any_of; an empty condition holds),
// else the "otherwise" commands; repeated for k = k_first .. k_last.
struct Step {
    std::vector<Term> guard;
    std::vector<Term> when;
    bool any_of = false;
    std::vector<Cmd> then;
    std::vector<Cmd> otherwise;
    std::int32_t k_first = 0;
    std::int32_t k_last = 0;
};

// A step with empty guard and condition, so its commands are emitted once, for k = 0, whatever the
// flags.
Step Do(std::vector<Cmd> cmds) {
    Step s;
    s.then = std::move(cmds);
    return s;
}
// otherwise defaults to empty, so a false condition emits nothing unless an else list is given.
Step If(std::vector<Term> when, std::vector<Cmd> then, std::vector<Cmd> otherwise = {}) {
    Step s;
    s.when = std::move(when);
    s.then = std::move(then);
    s.otherwise = std::move(otherwise);
    return s;
}
Step IfAny(std::vector<Term> when, std::vector<Cmd> then, std::vector<Cmd> otherwise = {}) {
    Step s = If(std::move(when), std::move(then), std::move(otherwise));
    s.any_of = true;
    return s;
}
// Swaps show and hide for the same kind and name; a Raw command comes back unchanged, so When with
// a Raw would emit it in both branches.
Cmd Opposite(Cmd c) {
    switch (c.op) {
    case Op::ShowObjet:
        return HideO(c.name);
    case Op::HideObjet:
        return ShowO(c.name);
    case Op::ShowPerso:
        return HideP(c.name);
    case Op::HidePerso:
        return ShowP(c.name);
    case Op::Raw:
        break;
    }
    return c;
}
// "X shown when ..., else hidden" (pass the show command) or "X hidden when ..." (the hide).
Step When(std::vector<Term> when, Cmd c) {
    return If(std::move(when), {c}, {Opposite(c)});
}
Step WhenAny(std::vector<Term> when, Cmd c) {
    return IfAny(std::move(when), {c}, {Opposite(c)});
}
// Overwrites the step's guard rather than adding to it, so an outer Under around an inner Under
// keeps only the outer terms.
Step Under(std::vector<Term> guard, Step s) {
    s.guard = std::move(guard);
    return s;
}
// Steps built any other way keep k_first = k_last = 0, a single pass. For example, ForK(1, 5,
// When({Eq1K(419)}, ShowO("HOG_ETOILE0%d"))) tests flags 420 to 424 and names HOG_ETOILE01 to
// HOG_ETOILE05.
Step ForK(std::int32_t first, std::int32_t last, Step s) {
    s.k_first = first;
    s.k_last = last;
    return s;
}

// file must be lower case, since it is compared exactly with the lower-cased name the caller
// passes.
struct WorldFixUp {
    const char* file;
    std::vector<Step> steps;
};

// The fix-up list of each world file that has one, in the order the names are compared. In the
// garden, each soldier group has four flags: a (the soldier has left), b (the houri left her
// place outside), c (she is inside) and d (the soldier is back).
const std::vector<WorldFixUp>& FixUps() {
    // Built once, on the first call. Worlds with an empty list match but emit nothing. Inside a
    // list the steps emit in table order, so a later command for the same name overrides an
    // earlier one. In ldmorts.wam, for example, all three frescoes are hidden first, and each
    // later flag shows the one that applies.
    static const std::vector<WorldFixUp> table = {
        {"cfuner.wam",
         {
             When({Eq1(46)}, HideO("CHF_OISEAUBOIS")),
             If({Eq1(45)}, {HideO("CHF_COUVERCLE01"), ShowO("CHF_COUVERCLE02"), ShowP("CHF_PSYCHOP")},
                {ShowO("CHF_COUVERCLE01"), HideO("CHF_COUVERCLE02"), HideP("CHF_PSYCHOP")}),
         }},
        {"couloir.wam", {}},
        {"hoggar.wam",
         {
             When({Set(416)}, ShowO("HOG_DISQUE_TOUPIE")),
             If({Set(13)},
                {HideO("CMP_MENBRANE"), HideO("HOG_ETOILE01"), HideO("HOG_ETOILE02"), HideO("HOG_ETOILE03"),
                 HideO("HOG_ETOILE04"), HideO("HOG_ETOILE05")},
                {ShowO("CMP_MENBRANE")}),
             Under({Clr(13)}, ForK(1, 5, When({Eq1K(419)}, ShowO("HOG_ETOILE0%d")))),
             If({Eq1(15), Clr(10)}, {ShowP("HOG_BOSS"), ShowP("HOG_GARDIEN03"), ShowP("HOG_TOUAREGBLESSE")},
                {HideP("HOG_BOSS"), HideP("HOG_GARDIEN03"), HideP("HOG_TOUAREGBLESSE")}),
             IfAny({Not1(9), Set(10)}, {HideP("CMP_BOSS"), HideP("CMP_GARDIEN03")},
                   {ShowP("CMP_BOSS"), ShowP("CMP_GARDIEN03")}),
             IfAny({Eq1(25), Eq1(26), Eq1(27)}, {ShowP("CMP_BOSS"), ShowP("CMP_GARDIEN03")}),
             If({Eq1(28)}, {HideP("CMP_BOSS"), ShowP("CMP_BOSS2")}, {HideP("CMP_BOSS2")}),
             WhenAny({Not1(10), Set(27)}, HideP("GRO_GARDIEN03")),
             WhenAny({Not1(6), Set(8)}, HideO("HOG_OBJ_CRANE")),
             If({Eq1(425)}, {ShowP("CMP_KELMORE"), HideP("CMP_KELMOREFIGE")},
                {ShowP("CMP_KELMOREFIGE"), HideP("CMP_KELMORE")}),
             WhenAny({Not1(21), Set(22)}, HideO("CMP_CLOCHE")),
             WhenAny({Not1(22), Set(23)}, HideO("CMP_TELECOMMANDE")),
             When({Not1(400), Not1(401), Not1(402), Not1(403), Eq1(404)}, ShowO("CMP_HOGGAR")),
             When({Eq1(400)}, ShowO("CMP_BAGDAD")),
             When({Not1(400), Eq1(401)}, ShowO("CMP_BAGDADFIN")),
             When({Not1(400), Not1(401), Eq1(402)}, ShowO("CMP_PALEO")),
             When({Not1(400), Not1(401), Not1(402), Eq1(403)}, ShowO("CMP_PALEOFIN")),
             When({Eq1(30)}, HideP("HOG_GARDIEN04")),
             When({Eq1(31)}, HideO("CMP_TORCHE_ELECTRIQUE")),
             When({Eq1(32)}, HideO("CMP_CLEF1")),
             When({Eq1(34)}, HideO("CMP_COUTEAU")),
             If({Eq1(36)}, {HideP("HOG_TOUAREGBL"), ShowP("HOG_TOUAREGLI")},
                {ShowP("HOG_TOUAREGBL"), HideP("HOG_TOUAREGLI")}),
         }},
        {"interdim.wam", {}},
        {"jardin.wam",
         {
             When({Set(803)}, ShowO("BAG_BANANE")),
             When({Set(127)}, HideO("BAG_PERCHE")),
             When({Set(804)}, HideP("BAG_SINGE")),
             When({Set(125)}, ShowO("BAG_3BATONS")),
             When({Set(145)}, HideO("BAG_BOULE_LAITEUSE")),
             When({Set(148)}, ShowO("BAG_BOULE_LAITEUSEPOSEE")),
             If({Set(144)}, {HideO("BAG_CAGE"), ShowO("BAG_CAGEBAISSEE"), ShowO("BAG_CORNESERRURE")},
                {ShowO("BAG_CAGE"), HideO("BAG_CAGEBAISSEE"), HideO("BAG_CORNESERRURE")}),
             // Green group: a F128, b F805, c F808, d F129.
             Under({Set(128)}, Do({HideP("BAG_SOLDAT_BOIS")})),
             Under({Set(128), Set(805)},
                   If({Set(808)}, {HideP("BAG_HOURISVERTE_DEHORS"), HideP("BAG_HOURISVERTE_DEDANS")},
                      {HideP("BAG_HOURISVERTE_DEHORS"), ShowP("BAG_HOURISVERTE_DEDANS")})),
             Under({Set(128), Clr(805)},
                   Do({ShowP("BAG_HOURISVERTE_DEHORS"), HideP("BAG_HOURISVERTE_DEDANS")})),
             Under({Clr(128)}, If({Set(129)},
                                  {ShowP("BAG_HOURISVERTE_DEHORS"), HideP("BAG_HOURISVERTE_DEDANS"),
                                   ShowP("BAG_SOLDAT_BOIS"), Raw("(PlayAnimp=BAG_SOLDAT_BOIS,2)")},
                                  {ShowP("BAG_HOURISVERTE_DEHORS"), HideP("BAG_HOURISVERTE_DEDANS"),
                                   HideP("BAG_SOLDAT_BOIS")})),
             // Red group: a F134, b F806, c F809, d F135, with the earthen pot.
             Under({Set(134)}, Do({ShowO("BAG_POT_TERRE"), HideP("BAG_SOLDAT_TERRE")})),
             Under({Set(134), Set(806)},
                   If({Set(809)}, {HideP("BAG_HOURISROUGE_DEHORS"), HideP("BAG_HOURISROUGE_DEDANS")},
                      {HideP("BAG_HOURISROUGE_DEHORS"), ShowP("BAG_HOURISROUGE_DEDANS")})),
             Under({Set(134), Clr(806)},
                   Do({ShowP("BAG_HOURISROUGE_DEHORS"), HideP("BAG_HOURISROUGE_DEDANS")})),
             Under({Clr(134)}, If({Set(135)},
                                  {ShowP("BAG_HOURISROUGE_DEHORS"), HideP("BAG_HOURISROUGE_DEDANS"),
                                   ShowP("BAG_SOLDAT_TERRE"), HideO("BAG_POT_TERRE"),
                                   Raw("(PlayAnimp=BAG_SOLDAT_TERRE,2)")},
                                  {ShowP("BAG_HOURISROUGE_DEHORS"), HideP("BAG_HOURISROUGE_DEDANS"),
                                   ShowO("BAG_POT_TERRE"), HideP("BAG_SOLDAT_TERRE")})),
             // Blue group: a F139, b F807, c F810, d F140, with the guard's stones.
             Under({Set(139)}, Do({HideP("BAG_SOLDAT_PIERRE"), HideO("BAG_PIERRES_GARDE")})),
             Under({Set(139), Set(807)},
                   If({Set(810)}, {HideP("BAG_HOURISBLEUE_DEHORS"), HideP("BAG_HOURISBLEUE_DEDANS")},
                      {HideP("BAG_HOURISBLEUE_DEHORS"), ShowP("BAG_HOURISBLEUE_DEDANS")})),
             Under({Set(139), Clr(807)},
                   Do({ShowP("BAG_HOURISBLEUE_DEHORS"), HideP("BAG_HOURISBLEUE_DEDANS")})),
             Under({Clr(139)}, If({Set(140)},
                                  {ShowP("BAG_HOURISBLEUE_DEHORS"), HideP("BAG_HOURISBLEUE_DEDANS"),
                                   ShowP("BAG_SOLDAT_PIERRE"), ShowO("BAG_PIERRES_GARDE"),
                                   Raw("(PlayAnimp=BAG_SOLDAT_PIERRE,2)")},
                                  {ShowP("BAG_HOURISBLEUE_DEHORS"), HideP("BAG_HOURISBLEUE_DEDANS"),
                                   HideP("BAG_SOLDAT_PIERRE"), HideO("BAG_PIERRES_GARDE")})),
         }},
        {"ldmorts.wam",
         {
             When({Eq1(85)}, HideO("LDM_PLUMES")),
             Do({HideO("LDM_FRESQUE1"), HideO("LDM_FRESQUE2"), HideO("LDM_FRESQUE3")}),
             If({Eq1(80)}, {ShowO("LDM_FRESQUE1")}),
             If({Eq1(44)}, {HideO("LDM_FRESQUE1"), ShowO("LDM_FRESQUE2")}),
             If({Eq1(54)}, {ShowO("LDM_ANKHPR"), HideO("LDM_FRESQUE2"), ShowO("LDM_FRESQUE3")}),
             IfAny({Not1(87), Set(69)}, {ShowO("LDM_BALANCEPE"), HideO("LDM_BALANCE_PR")},
                   {ShowO("LDM_BALANCE_PR"), HideO("LDM_BALANCEPE")}),
             If({Set(560)}, {HideP("LDM_PECHEUR01"), HideP("LDM_PECHEUR02")},
                {ShowP("LDM_PECHEUR01"), ShowP("LDM_PECHEUR02")}),
             WhenAny({Not1(87), Set(560)}, HideO("LDM_POISSON2")),
             When({Eq1(66)}, HideO("LDM_ANKH")),
             When({Eq1(54)}, ShowO("LDM_ANKHPR")),
             Under({Eq1(85)}, Do({HideO("LDM_PLUMES")})),
             Under({Eq1(85)}, ForK(0, 9,
                                   If({Eq1K(535)}, {Raw("(showobjet=LDM_PLUME%d,1)"), HideO("COF_PLUME%d")},
                                      {ShowO("COF_PLUME%d")}))),
             Under({Not1(85)}, When({Eq1(76)}, ShowO("LDM_PLUMES"))),
             Under({Not1(85)}, ForK(0, 9, Do({HideO("COF_PLUME%d")}))),
             Do({ShowP("CHF_PSYCHOP")}),
         }},
        {"mmarchd.wam",
         {
             If({Set(119)}, {HideP("MMA_CHAT"), HideO("MMA_COUVERCLE"), ShowO("MMA_COUVERCLEOUVERT")},
                {ShowP("MMA_CHAT"), ShowO("MMA_COUVERCLE"), HideO("MMA_COUVERCLEOUVERT")}),
             When({Set(123)}, HideO("MMA_PIERRE")),
             When({Set(121)}, HideO("MMA_ECHELLE")),
             When({Set(124)}, ShowO("MMA_ECHELLEBALCON")),
             If({Set(889)}, {HideO("MMA_VASE"), ShowO("MMA_VASEBRISE")},
                {ShowO("MMA_VASE"), HideO("MMA_VASEBRISE")}),
         }},
        {"paleo.wam",
         {
             If({Eq1(604)},
                {HideO("PAL_HERO_MORTE"), HideO("PAL_COEUR_CERF"), HideO("PAL_COEUR_AVROCH"),
                 HideO("PAL_COEUR_CHEVAL"), HideO("PAL_COEUR_BOUQUETIN")},
                {ShowO("PAL_HERO_MORTE"), ShowO("PAL_COEUR_CERF"), ShowO("PAL_COEUR_AVROCH"),
                 ShowO("PAL_COEUR_CHEVAL"), ShowO("PAL_COEUR_BOUQUETIN")}),
             When({Eq1(101)}, HideO("PAL_SOUCHE")),
             When({Eq1(107)}, ShowO("PAL_SOUCHE2")),
             When({Eq1(109)}, HideO("PAL_CAILLOU")),
             When({Eq1(111)}, HideP("PAL_TIGRE")),
             When({Eq1(112)}, HideO("PAL_LEVIER")),
             When({Eq1(613)}, HideO("PAL_PERCHE")),
             WhenAny({Not1(600), Set(114)}, HideP("PAL_LOUP_NOIR")),
             When({Eq1(117)}, HideO("PAL_CRANE")),
             When({Eq1(614)}, HideO("PAL_PROPULSEUR")),
             When({Eq1(608)}, HideO("PAL_CERF")),
             When({Eq1(609)}, HideO("PAL_AVROCH")),
             When({Eq1(610)}, HideO("PAL_CHEVAL")),
             When({Eq1(611)}, HideO("PAL_BOUQUETIN")),
             If({Eq1(615)}, {HideO("PAL_LANCE"), Raw("(SacADos=PAL_LANCE)")}, {ShowO("PAL_LANCE")}),
         }},
        {"pmagi.wam",
         {
             Under({Set(812), Set(158)}, If({Set(156)}, {HideO("PMA_CRANE"), ShowO("PMA_SUPPORTCRANE")},
                                            {ShowO("PMA_CRANE"), HideO("PMA_SUPPORTCRANE")})),
             Under({Set(812), Set(158)}, Do({HideO("PMA_LAMPE")})),
             Under({Set(812), Clr(158)},
                   Do({HideO("PMA_CRANE"), HideO("PMA_SUPPORTCRANE"), ShowO("PMA_LAMPE")})),
             Under({Set(812)}, When({Set(58)}, HideO("PMA_CHIFFON"))),
             Under({Set(812)}, Do({ShowO("PMA_TIRETTE")})),
             Under({Clr(812)}, Do({HideO("PMA_CRANE"), HideO("PMA_SUPPORTCRANE"), HideO("PMA_CHIFFON"),
                                   HideO("PMA_LAMPE"), HideO("PMA_TIRETTE")})),
             When({Set(154)}, HideO("PMA_COBRAS")),
             ForK(1, 4, When({Eq1K(845), ClrK(901)}, ShowO("PMA_INDICE%d"))),
             Do({ShowO("PMA_LIENSLIGHT"), ShowO("PMA_ETOILESLIGHT")}),
         }},
        {"rhea.wam", {}},
        {"tourmagi.wam", {}},
    };
    return table;
}

// Reads the flag at flag + k only when plus_k is set. For example, Eq1K(845) in the pmagi.wam loop
// reads flag 848 at k = 3. The final return is reached only for a value outside the four tests.
bool Holds(const Term& p_Term, const std::int32_t* p_Flags, std::int32_t p_K) {
    const std::int32_t value = p_Flags[p_Term.flag + (p_Term.plus_k ? p_K : 0)];
    switch (p_Term.test) {
    case Test::Eq1:
        return value == 1;
    case Test::Not1:
        return value != 1;
    case Test::Set:
        return value != 0;
    case Test::Clear:
        return value == 0;
    }
    return false;
}

// True for an empty list, so a step with no guard is never skipped.
bool AllHold(const std::vector<Term>& p_Terms, const std::int32_t* p_Flags, std::int32_t p_K) {
    return std::all_of(p_Terms.begin(), p_Terms.end(), [&](const Term& t) { return Holds(t, p_Flags, p_K); });
}

// False for an empty list; the caller never relies on that, because it treats an empty condition
// as holding before it calls this.
bool AnyHolds(const std::vector<Term>& p_Terms, const std::int32_t* p_Flags, std::int32_t p_K) {
    return std::any_of(p_Terms.begin(), p_Terms.end(), [&](const Term& t) { return Holds(t, p_Flags, p_K); });
}

// Every name goes through snprintf with k, even one without "%d", and the result is cut to 127
// characters. A Raw text is returned as the formatted text itself. For example,
// "(showobjet=LDM_PLUME%d,1)" at k = 4 gives "(showobjet=LDM_PLUME4,1)".
std::string CommandText(const Cmd& p_Cmd, std::int32_t p_K) {
    char name[128];
    std::snprintf(name, sizeof name, p_Cmd.name, p_K);
    switch (p_Cmd.op) {
    case Op::ShowObjet:
        return std::string("(ShowObjet=") + name + ")";
    case Op::HideObjet:
        return std::string("(HideObjet=") + name + ")";
    case Op::ShowPerso:
        return std::string("(ShowPerso=") + name + ")";
    case Op::HidePerso:
        return std::string("(HidePerso=") + name + ")";
    case Op::Raw:
        break;
    }
    return name;
}

// Each character is cast to unsigned char before tolower, so bytes above 127 do not pass a
// negative value.
std::string Lower(const CString& p_Name) {
    std::string name = p_Name.c_str();
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

} // namespace

// A linear search for an exact match after lower-casing. For example, "JARDIN.WAM" gives 6. A name
// that carries a directory, or any other text, gives -1.
std::int32_t Interp_GetWorldIndex(const CString& p_Name) {
    const std::string name = Lower(p_Name);
    for (std::int32_t i = 0; i < Interp_WorldCount; ++i)
        if (name == Interp_WorldList[i]) return i;
    return -1;
}

// Both branches write the flag, so entering any other world clears it.
void Interp_SetInterdimFlag(const CString& p_Name) {
    const std::string name = Lower(p_Name);
    KelDebug_Log("Interp_SetInterdimFlag pour le wam : %s", name.c_str());
    if (name == "interdim.wam") {
        KelDebug_Log("Flag 897 initialisé à 1");
        Interp_Flags[InterdimFlag] = 1;
    } else {
        Interp_Flags[InterdimFlag] = 0;
    }
}

// Reads nothing but p_Flags, so it can be run against any flag array. That array must cover every
// index the table reads, the highest being 901 + 4 = 905 in the pmagi.wam loop. For each step and
// each k, a failing guard emits nothing for that k. For example, in hoggar.wam with flag 13 at 0,
// flag 420 at 1 and flag 421 at 0, the star loop emits "(ShowObjet=HOG_ETOILE01)" and then
// "(HideObjet=HOG_ETOILE02)".
std::vector<std::string> KelWorlds_FixUpCommands(const std::string& p_LowerName,
                                                 const std::int32_t* p_Flags) {
    std::vector<std::string> commands;
    // Every entry is visited and the name is compared against each one; the table has no repeated
    // file, so at most one list is used.
    for (const WorldFixUp& world : FixUps()) {
        if (p_LowerName != world.file) continue;
        for (const Step& step : world.steps) {
            for (std::int32_t k = step.k_first; k <= step.k_last; ++k) {
                if (!AllHold(step.guard, p_Flags, k)) continue;
                // An empty condition counts as holding, so the "then" list runs; otherwise any_of
                // picks between any-term and every-term evaluation.
                const bool holds = step.when.empty() || (step.any_of ? AnyHolds(step.when, p_Flags, k)
                                                                     : AllHold(step.when, p_Flags, k));
                for (const Cmd& cmd : holds ? step.then : step.otherwise)
                    commands.push_back(CommandText(cmd, k));
            }
        }
    }
    return commands;
}

// Unlike Interp_SetInterdimFlag, this only sets the flag and never clears it for other worlds. It
// is written before the commands are built, so the flags the evaluator reads already include it.
void KelWorlds_FixUp(const CString& p_Name) {
    const std::string name = Lower(p_Name);
    if (name == "interdim.wam") Interp_Flags[InterdimFlag] = 1;
    // The commands run one by one in emitted order, so the override order of the table holds when
    // they take effect.
    for (const std::string& command : KelWorlds_FixUpCommands(name, Interp_Flags))
        RunOneCommand(command.c_str(), 0);
}

// The name is looked up both as a character and as an object. An error is logged when both lookups
// succeed or both fail. When the object lookup succeeds, its state is used; otherwise the
// character id is queried, even when it is 0. A state of zero or below counts as hidden.
bool Interp_is_perso_hidden(const CString& p_Name) {
    const std::int32_t perso = DefName_GetIdNameCool(DefName_SectionPersonnages, p_Name.c_str());
    const std::int32_t objet = DefName_GetIdNameCool(DefName_SectionObjets, p_Name.c_str());
    if ((perso != 0) == (objet != 0))
        KelError_Log("Interp_is_perso_hidden(): PB avec SPF %s ", p_Name.c_str());
    const std::int32_t state =
        objet != 0 ? KelAnim_GetState(objet, KelAnim_Objet) : KelAnim_GetState(perso, KelAnim_Perso);
    return state <= 0;
}
