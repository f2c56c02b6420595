// The world list, the per-world fix-up commands as golden lists, and the hidden test.
#include "table_fixture.h"

#include "game/kernel/interp.h"
#include "game/kernel/worlds.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

using Commands = std::vector<std::string>;

// These four helpers spell a command as the fix-up list records it, "(Verb=name)", so the golden
// lists below stay readable.
std::string ShowO(const std::string& n) {
    return "(ShowObjet=" + n + ")";
}
std::string HideO(const std::string& n) {
    return "(HideObjet=" + n + ")";
}
std::string ShowP(const std::string& n) {
    return "(ShowPerso=" + n + ")";
}
std::string HideP(const std::string& n) {
    return "(HidePerso=" + n + ")";
}

// Compares the fix-up command lists that KelWorlds_FixUpCommands builds from a given flag array,
// without running the commands.
class WorldsTest : public SpwTableTest {
protected:
    // Builds an array of Interp_FlagCount flags, all zero except those listed, so each test states
    // only the flags it needs. Each listed index must be below Interp_FlagCount. A later pair for
    // the same flag overwrites an earlier one.
    Commands FixUp(const std::string& p_File, std::initializer_list<std::pair<int, int>> p_Flags) {
        std::vector<std::int32_t> flags(Interp_FlagCount, 0);
        for (const auto& [flag, value] : p_Flags)
            flags[flag] = value;
        return KelWorlds_FixUpCommands(p_File, flags.data());
    }
};

// The lookup ignores case but needs the ".wam" ending: "hoggar" alone and the empty string both
// give -1.
TEST_F(WorldsTest, WorldIndexIgnoresCase) {
    EXPECT_EQ(Interp_GetWorldIndex("HOGGAR.WAM"), 4);
    EXPECT_EQ(Interp_GetWorldIndex("ankh.wam"), 0);
    EXPECT_EQ(Interp_GetWorldIndex("TourMagi.wam"), 13);
    EXPECT_EQ(Interp_GetWorldIndex("hoggar"), -1);
    EXPECT_EQ(Interp_GetWorldIndex(""), -1);
}

// Even with flag 1 set, these files, an unknown one among them, give an empty list.
TEST_F(WorldsTest, FilesWithoutFixUps) {
    for (const char* file : {"ankh.wam", "check.wam", "pyram.wam", "couloir.wam", "rhea.wam", "tourmagi.wam",
                             "interdim.wam", "unknown.wam"})
        EXPECT_TRUE(FixUp(file, {{1, 1}}).empty()) << file;
}

// With no flag set, the bird and the first cover are shown, the second cover is hidden and the
// character is hidden. The second call reverses the two covers and the character.
TEST_F(WorldsTest, Cfuner) {
    EXPECT_EQ(FixUp("cfuner.wam", {}), (Commands{ShowO("CHF_OISEAUBOIS"), ShowO("CHF_COUVERCLE01"),
                                                 HideO("CHF_COUVERCLE02"), HideP("CHF_PSYCHOP")}));
    // 2 is set but not 1: tests for 1 see it as clear.
    EXPECT_EQ(FixUp("cfuner.wam", {{46, 2}, {45, 1}}),
              (Commands{ShowO("CHF_OISEAUBOIS"), HideO("CHF_COUVERCLE01"), ShowO("CHF_COUVERCLE02"),
                        ShowP("CHF_PSYCHOP")}));
}

// The list with every flag clear is 30 commands long. It fixes the exact order the fix-up emits
// them in, not only which names are shown.
TEST_F(WorldsTest, HoggarWithNoFlag) {
    const Commands expected = {HideO("HOG_DISQUE_TOUPIE"), ShowO("CMP_MENBRANE"),
                               HideO("HOG_ETOILE01"),      HideO("HOG_ETOILE02"),
                               HideO("HOG_ETOILE03"),      HideO("HOG_ETOILE04"),
                               HideO("HOG_ETOILE05"),      HideP("HOG_BOSS"),
                               HideP("HOG_GARDIEN03"),     HideP("HOG_TOUAREGBLESSE"),
                               HideP("CMP_BOSS"),          HideP("CMP_GARDIEN03"),
                               HideP("CMP_BOSS2"),         HideP("GRO_GARDIEN03"),
                               HideO("HOG_OBJ_CRANE"),     ShowP("CMP_KELMOREFIGE"),
                               HideP("CMP_KELMORE"),       HideO("CMP_CLOCHE"),
                               HideO("CMP_TELECOMMANDE"),  HideO("CMP_HOGGAR"),
                               HideO("CMP_BAGDAD"),        HideO("CMP_BAGDADFIN"),
                               HideO("CMP_PALEO"),         HideO("CMP_PALEOFIN"),
                               ShowP("HOG_GARDIEN04"),     ShowO("CMP_TORCHE_ELECTRIQUE"),
                               ShowO("CMP_CLEF1"),         ShowO("CMP_COUTEAU"),
                               ShowP("HOG_TOUAREGBL"),     HideP("HOG_TOUAREGLI")};
    EXPECT_EQ(FixUp("hoggar.wam", {}), expected);
}

// The list is compared in order because the same name can come up more than once. CMP_BOSS is
// shown twice and then hidden, so only the last command for a name decides its final state.
TEST_F(WorldsTest, HoggarStoryFlags) {
    const Commands expected = {HideO("HOG_DISQUE_TOUPIE"),
                               ShowO("CMP_MENBRANE"),
                               HideO("HOG_ETOILE01"),
                               ShowO("HOG_ETOILE02"),
                               HideO("HOG_ETOILE03"),
                               HideO("HOG_ETOILE04"),
                               HideO("HOG_ETOILE05"),
                               ShowP("HOG_BOSS"),
                               ShowP("HOG_GARDIEN03"),
                               ShowP("HOG_TOUAREGBLESSE"),
                               ShowP("CMP_BOSS"),
                               ShowP("CMP_GARDIEN03"),
                               ShowP("CMP_BOSS"),
                               ShowP("CMP_GARDIEN03"),
                               HideP("CMP_BOSS"),
                               ShowP("CMP_BOSS2"),
                               HideP("GRO_GARDIEN03"),
                               HideO("HOG_OBJ_CRANE"),
                               ShowP("CMP_KELMORE"),
                               HideP("CMP_KELMOREFIGE"),
                               ShowO("CMP_CLOCHE"),
                               HideO("CMP_TELECOMMANDE"),
                               HideO("CMP_HOGGAR"),
                               ShowO("CMP_BAGDAD"),
                               HideO("CMP_BAGDADFIN"),
                               HideO("CMP_PALEO"),
                               HideO("CMP_PALEOFIN"),
                               ShowP("HOG_GARDIEN04"),
                               ShowO("CMP_TORCHE_ELECTRIQUE"),
                               ShowO("CMP_CLEF1"),
                               ShowO("CMP_COUTEAU"),
                               HideP("HOG_TOUAREGBL"),
                               ShowP("HOG_TOUAREGLI")};
    // Flag 8 is given the value 3, not 1, so this case also covers a branch that reads the flag's
    // value rather than only whether it is set.
    EXPECT_EQ(FixUp("hoggar.wam", {{421, 1},
                                   {400, 1},
                                   {401, 1},
                                   {15, 1},
                                   {9, 1},
                                   {26, 1},
                                   {28, 1},
                                   {6, 1},
                                   {8, 3},
                                   {425, 1},
                                   {21, 1},
                                   {36, 1}}),
              expected);
}

// The find locates the first CMP_HOGGAR hide, and the ASSERT_LE guarantees five commands follow
// before the tail is copied. Within that tail, CMP_PALEO is the only cover shown. The first seven
// commands show that these flags also hide the membrane that the no-flag list shows.
TEST_F(WorldsTest, HoggarThirdCoverWinsWhenTheFirstTwoAreNotOne) {
    const Commands commands = FixUp("hoggar.wam", {{13, 1}, {402, 1}, {403, 1}, {404, 1}});
    const auto hoggar = std::find(commands.begin(), commands.end(), HideO("CMP_HOGGAR"));
    ASSERT_LE(hoggar + 5, commands.end());
    const Commands tail(hoggar, hoggar + 5);
    EXPECT_EQ(tail, (Commands{HideO("CMP_HOGGAR"), HideO("CMP_BAGDAD"), HideO("CMP_BAGDADFIN"),
                              ShowO("CMP_PALEO"), HideO("CMP_PALEOFIN")}));
    EXPECT_EQ(Commands(commands.begin(), commands.begin() + 7),
              (Commands{HideO("HOG_DISQUE_TOUPIE"), HideO("CMP_MENBRANE"), HideO("HOG_ETOILE01"),
                        HideO("HOG_ETOILE02"), HideO("HOG_ETOILE03"), HideO("HOG_ETOILE04"),
                        HideO("HOG_ETOILE05")}));
}

// Three flags set give one golden list, with the three soldier and houri groups in their fixed
// order. The red group's return also plays an animation with an argument.
TEST_F(WorldsTest, JardinGroups) {
    const Commands expected = {
        HideO("BAG_BANANE"), ShowO("BAG_PERCHE"), ShowP("BAG_SINGE"), HideO("BAG_3BATONS"),
        ShowO("BAG_BOULE_LAITEUSE"), HideO("BAG_BOULE_LAITEUSEPOSEE"), ShowO("BAG_CAGE"),
        HideO("BAG_CAGEBAISSEE"), HideO("BAG_CORNESERRURE"),
        // green: gone, his houri inside
        HideP("BAG_SOLDAT_BOIS"), HideP("BAG_HOURISVERTE_DEHORS"), ShowP("BAG_HOURISVERTE_DEDANS"),
        // red: back
        ShowP("BAG_HOURISROUGE_DEHORS"), HideP("BAG_HOURISROUGE_DEDANS"), ShowP("BAG_SOLDAT_TERRE"),
        HideO("BAG_POT_TERRE"), "(PlayAnimp=BAG_SOLDAT_TERRE,2)",
        // blue: never left
        ShowP("BAG_HOURISBLEUE_DEHORS"), HideP("BAG_HOURISBLEUE_DEDANS"), HideP("BAG_SOLDAT_PIERRE"),
        HideO("BAG_PIERRES_GARDE")};
    EXPECT_EQ(FixUp("jardin.wam", {{128, 1}, {805, 1}, {135, 1}}), expected);

    // With the other flags, the blue group's four commands end the list. The red group's
    // pot-and-soldier commands sit at positions 12 to 15, so both checks depend on the fixed order
    // of the groups.
    const Commands blueGone = FixUp("jardin.wam", {{139, 1}, {807, 1}, {810, 1}, {134, 1}});
    const Commands tail(blueGone.end() - 4, blueGone.end());
    EXPECT_EQ(tail, (Commands{HideP("BAG_SOLDAT_PIERRE"), HideO("BAG_PIERRES_GARDE"),
                              HideP("BAG_HOURISBLEUE_DEHORS"), HideP("BAG_HOURISBLEUE_DEDANS")}));
    // red: gone, the pot left behind
    EXPECT_EQ(Commands(blueGone.begin() + 12, blueGone.begin() + 16),
              (Commands{ShowO("BAG_POT_TERRE"), HideP("BAG_SOLDAT_TERRE"), ShowP("BAG_HOURISROUGE_DEHORS"),
                        HideP("BAG_HOURISROUGE_DEDANS")}));
}

// The first 15 commands are fixed. The ten feather commands are then built by the loop.
TEST_F(WorldsTest, LdmortsFeathers) {
    Commands expected = {HideO("LDM_PLUMES"),    HideO("LDM_FRESQUE1"),   HideO("LDM_FRESQUE2"),
                         HideO("LDM_FRESQUE3"),  ShowO("LDM_ANKHPR"),     HideO("LDM_FRESQUE2"),
                         ShowO("LDM_FRESQUE3"),  ShowO("LDM_BALANCE_PR"), HideO("LDM_BALANCEPE"),
                         ShowP("LDM_PECHEUR01"), ShowP("LDM_PECHEUR02"),  ShowO("LDM_POISSON2"),
                         ShowO("LDM_ANKH"),      ShowO("LDM_ANKHPR"),     HideO("LDM_PLUMES")};
    // The ten COF_PLUME names are shown in order, except that number 2 is replaced by a lowercase
    // showobjet of LDM_PLUME2 with the argument 1 and a hide of COF_PLUME2. The list ends by
    // showing CHF_PSYCHOP.
    for (int k = 0; k < 10; ++k) {
        if (k == 2) {
            expected.push_back("(showobjet=LDM_PLUME2,1)");
            expected.push_back(HideO("COF_PLUME2"));
        } else {
            expected.push_back(ShowO("COF_PLUME" + std::to_string(k)));
        }
    }
    expected.push_back(ShowP("CHF_PSYCHOP"));
    EXPECT_EQ(FixUp("ldmorts.wam", {{85, 1}, {537, 1}, {54, 1}, {87, 1}}), expected);

    // The tail is 12 commands long: LDM_PLUMES shown, the ten feathers hidden, and CHF_PSYCHOP
    // shown.
    const Commands noFeathers = FixUp("ldmorts.wam", {{76, 1}});
    const Commands tail(noFeathers.end() - 12, noFeathers.end());
    Commands hidden = {ShowO("LDM_PLUMES")};
    for (int k = 0; k < 10; ++k)
        hidden.push_back(HideO("COF_PLUME" + std::to_string(k)));
    hidden.push_back(ShowP("CHF_PSYCHOP"));
    EXPECT_EQ(tail, hidden);
}

// The pmagi list is checked whole. For paleo, only its last two commands, a hide followed by a
// SacADos of the same name, and the command at index 11 are checked.
TEST_F(WorldsTest, PmagiAndPaleo) {
    EXPECT_EQ(FixUp("pmagi.wam", {{812, 1}, {158, 1}, {58, 1}, {847, 1}, {849, 1}, {905, 1}}),
              (Commands{ShowO("PMA_CRANE"), HideO("PMA_SUPPORTCRANE"), HideO("PMA_LAMPE"),
                        HideO("PMA_CHIFFON"), ShowO("PMA_TIRETTE"), ShowO("PMA_COBRAS"), HideO("PMA_INDICE1"),
                        ShowO("PMA_INDICE2"), HideO("PMA_INDICE3"), HideO("PMA_INDICE4"),
                        ShowO("PMA_LIENSLIGHT"), ShowO("PMA_ETOILESLIGHT")}));
    const Commands paleo = FixUp("paleo.wam", {{615, 1}, {600, 1}});
    EXPECT_EQ(Commands(paleo.end() - 2, paleo.end()), (Commands{HideO("PAL_LANCE"), "(SacADos=PAL_LANCE)"}));
    EXPECT_EQ(paleo[11], ShowP("PAL_LOUP_NOIR"));
}

// Uses the real Interp_Flags and a name in upper case. The commands run must equal the list built
// from the same flag, and there are four of them, with the bird hidden because flag 46 is 1.
TEST_F(WorldsTest, FixUpRunsTheCommandsQueuedAndSetsTheInterdimFlag) {
    Interp_Flags[46] = 1;
    debug.Clear();
    KelWorlds_FixUp("CFUNER.WAM");
    EXPECT_EQ(CommandsRun(), FixUp("cfuner.wam", {{46, 1}}));
    ASSERT_EQ(CommandsRun().size(), 4u);
    EXPECT_EQ(CommandsRun().front(), HideO("CHF_OISEAUBOIS"));
    // Each command ran on the animation state of its owner.
    for (const std::string& command : CommandsRun()) {
        // The verb and name are cut from the text. For "(HideObjet=CHF_OISEAUBOIS)", '=' is at 10,
        // so the verb is substr(1, 9), "HideObjet". The name starts at 11 and is 26 - 10 - 2 = 14
        // long, which drops the closing parenthesis.
        SCOPED_TRACE(command);
        const std::size_t equal = command.find('=');
        const std::string verb = command.substr(1, equal - 1);
        const std::string name = command.substr(equal + 1, command.size() - equal - 2);
        const bool objet = verb.ends_with("Objet");
        // Object names are looked up in section 1 and characters in section 0, the sections the
        // fixture filled. A Show command must leave state 1 and a Hide command state 0.
        const std::int32_t id = Id(objet ? 1 : 0, name.c_str());
        EXPECT_EQ(KelAnim_GetState(id, objet ? KelAnim_Objet : KelAnim_Perso), verb.starts_with("Show") ? 1 : 0);
    }

    debug.Clear();
    // The interdim world runs no fix-up commands, but it sets flag 897.
    KelWorlds_FixUp("Interdim.wam");
    EXPECT_EQ(Interp_Flags[897], 1);
    EXPECT_TRUE(CommandsRun().empty());

    // Setting the interdim flag for another world clears it. The upper-case name sets it again and
    // is logged in lower case.
    Interp_SetInterdimFlag("hoggar.wam");
    EXPECT_EQ(Interp_Flags[897], 0);
    Interp_SetInterdimFlag("INTERDIM.WAM");
    EXPECT_EQ(Interp_Flags[897], 1);
    EXPECT_TRUE(debug.Contains("Interp_SetInterdimFlag pour le wam : interdim.wam"));
    EXPECT_TRUE(debug.Contains("Flag 897 initialisé à 1"));
}

// By position in their sections, LAMPE is object 4 and HERO is character 3. Stopping an id with 1
// records it as hidden.
TEST_F(WorldsTest, HiddenTestReadsTheObjectFirst) {
    // BOTH is character 5 and object 7.
    EXPECT_FALSE(Interp_is_perso_hidden("LAMPE")); // never recorded: shown
    KelAnim_Stop(4, KelAnim_Objet, 1);
    EXPECT_TRUE(Interp_is_perso_hidden("LAMPE"));
    KelAnim_Stop(3, KelAnim_Perso, 1);
    // The lower-case "hero" still finds character 3. Neither lookup logs a problem.
    EXPECT_TRUE(Interp_is_perso_hidden("hero"));
    EXPECT_FALSE(debug.Contains("PB avec SPF"));

    // Only character 5 is stopped, but the object 7 of the same name is read first. It was never
    // recorded, so it reads as shown, and the clash of names is logged.
    KelAnim_Stop(5, KelAnim_Perso, 1);
    EXPECT_FALSE(Interp_is_perso_hidden("BOTH")); // the object 7 is tested
    EXPECT_TRUE(debug.Contains("Interp_is_perso_hidden(): PB avec SPF BOTH "));
    debug.Clear();
    // Stopping character 0 makes the unknown name read as hidden, since its lookup lands on id 0,
    // and the failed lookup is logged.
    KelAnim_Stop(0, KelAnim_Perso, 1);
    EXPECT_TRUE(Interp_is_perso_hidden("NOBODY")); // character id 0
    EXPECT_TRUE(debug.Contains("PB avec SPF NOBODY"));
}

} // namespace
