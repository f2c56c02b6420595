// Name tables: loading defnames.con, the lookups in both directions, enumeration, parameters
// and the fatal paths.
#include "tests/game/kernel/scenario/scenario_fixture.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using DefNameTest = ScenarioTest;

// A zero byte sits after the HERO line, before the end marker. Taken with sizeof minus one, the
// text keeps that inner zero and drops only the literal's own terminator.
constexpr char ZeroInside[] = "#PERSONNAGES#\r\nHERO\r\n\0#END_OF_FILE#\r\n\r\n";

// Lists a section's names through the shared cursor. FindFirst fills the buffer with the first
// name, each FindNext with the next one, and an empty name ends the walk.
std::vector<std::string> Enumerate(std::int32_t p_Section) {
    std::vector<std::string> names;
    char name[DefName_NameBufferSize];
    for (DefName_FindFirst(p_Section, name); name[0] != 0; DefName_FindNext(name))
        names.push_back(name);
    return names;
}

TEST_F(DefNameTest, LooksUpNamesWithoutRegardToCaseAndByTheirLeadingNameCharacters) {
    LoadStandardNames();
    struct Case {
        std::int32_t section;
        const char* search;
        std::int32_t id;
    };
    // Ids are declaration positions. CLICZONE2 is the fifth variable, id 4, and CLICZONE is the
    // sixth, id 5. "CLICZONE=3)\r\n" still gives 5 because the search stops at '='.
    const Case cases[] = {
        {DefName_SectionVariables, "CLICZONE", 5},
        {DefName_SectionVariables, "cliczone", 5},
        {DefName_SectionVariables, "ClicZone", 5},
        {DefName_SectionVariables, "CLICZONE2", 4},       // a longer name is another name
        {DefName_SectionVariables, "CLICZONE=3)\r\n", 5}, // only the leading name characters count
        {DefName_SectionVariables, "ANGLEWARPX)=12", 18},
        {DefName_SectionObjets, "CMP_CLEF", 0},
        {DefName_SectionObjets, "CMP_CLEF1", 1},
        {DefName_SectionPersonnages, "CHAC", 2}, // declared as "Chac"
        {DefName_SectionZonesClic, "vue12", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefName_GetIdName(c.section, c.search), c.id) << c.search;
}

TEST_F(DefNameTest, NamesAreUpperCasedAndEnumeratedInOrderOfDeclaration) {
    LoadStandardNames();
    // "Chac" was declared in mixed case and enumerates as CHAC.
    EXPECT_EQ(Enumerate(DefName_SectionPersonnages),
              (std::vector<std::string>{"HERO", "DEMON_RAT", "CHAC", "VOL"}));
    char name[DefName_NameBufferSize];
    // Each of the four ids goes to a name and comes back as the same id.
    for (std::int32_t id = 0; id < 4; ++id)
        EXPECT_EQ(DefName_GetIdName(DefName_SectionZonesClic,
                                    DefName_GetNameFromId(name, DefName_SectionZonesClic, id)),
                  id);
    EXPECT_STREQ(DefName_GetNameFromId(name, DefName_SectionPersonnages, 2), "CHAC");
}

TEST_F(DefNameTest, BlankAndCommentLinesDoNotShiftIds) {
    DefNamesWriter names;
    names.Comment("header").Blank().Blank();
    names.Section(0).Name("HERO");
    // The indented // line counts as a comment. The leading tab and blanks of TWO and three are
    // dropped before the names are upper-cased.
    names.Section(1).Blank().Name("ONE").Comment("between").Line("   // indented comment").Blank().Blank();
    names.Line("\tTWO").Line("  three,3").Blank();
    names.Section(2).Name("S").Section(3).Name("V").Section(4).Name("Z").End();
    LoadNames(names.Text());
    EXPECT_EQ(Enumerate(DefName_SectionObjets), (std::vector<std::string>{"ONE", "TWO", "THREE"}));
    EXPECT_EQ(DefName_GetIdName(DefName_SectionObjets, "THREE"), 2);
    EXPECT_EQ(DefName_GetParamInt(DefName_SectionObjets, "three"), 3);
    std::int32_t lines = 0;
    // The last out parameter gets the section's count of names. The blank and comment lines add
    // nothing, so the count is 3.
    DefName_GetSectionInfo(DefName_SectionObjets, nullptr, nullptr, &lines);
    EXPECT_EQ(lines, 3);
}

TEST_F(DefNameTest, ParametersAfterTheName) {
    LoadStandardNames();
    // Parameter 1 points into the loaded text at the first parameter, without the writer's blank
    // before 5. Parameter 3 is past CMP_COUTEAU's two and gives null. A name with no parameter
    // reads as 0.
    const char* first = DefName_GetParam(DefName_SectionObjets, "CMP_COUTEAU", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first, 3), "5,7");
    const char* second = DefName_GetParam(DefName_SectionObjets, "CMP_COUTEAU", 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[0], '7');
    EXPECT_EQ(DefName_GetParam(DefName_SectionObjets, "CMP_COUTEAU", 3), nullptr);
    EXPECT_EQ(DefName_GetParamInt(DefName_SectionObjets, "CMP_COUTEAU"), 5);
    EXPECT_EQ(DefName_GetParamInt(DefName_SectionObjets, "CMP_CORDE"), 0);
    EXPECT_EQ(DefName_GetParamInt(DefName_SectionSujets, "SUJ_ADIEU"), 30);
}

TEST_F(DefNameTest, CoolLookupGivesZeroForTheFirstNameAndForAnUnknownOne) {
    LoadStandardNames();
    // The cool lookup gives 0 both for the first name and for an unknown one, and it logs nothing.
    // A caller cannot tell the two apart.
    EXPECT_EQ(DefName_GetIdNameCool(DefName_SectionObjets, "CMP_CLEF"), 0);
    EXPECT_EQ(DefName_GetIdNameCool(DefName_SectionObjets, "CMP_INCONNU"), 0);
    EXPECT_EQ(DefName_GetIdNameCool(DefName_SectionObjets, "cmp_couteau"), 2);
    EXPECT_TRUE(debug.Lines().empty());
}

TEST_F(DefNameTest, NameLengthLimitAtLoad) {
    const std::string name31(31, 'N');
    DefNamesWriter names;
    names.Section(0).Name("HERO").Section(1).Name(name31).Section(2).Name("S").Section(3).Name("V");
    names.Section(4).Name("Z").End();
    LoadNames(names.Text());
    EXPECT_EQ(DefName_GetIdName(DefName_SectionObjets, name31.c_str()), 0);

    DefNamesWriter longer;
    longer.Section(0).Name("HERO").Section(1).Name(name31 + "X").Section(2).Name("S").End();
    // One character more ends the game fatally at load, with error 8 and the long name in the
    // message.
    EXPECT_GAME_ENDS(LoadNames(longer.Text()), true, "error 8",
                     "DefName_Init: nom #OBJETS# trop long : " + name31 + "X");
}

// The end marker's line must be ended; its line end may be the file's last bytes, as an editor
// that keeps no blank last line saves it. A marker the text stops in is still an overflow.
TEST_F(DefNameTest, EndMarkerLineMustBeEnded) {
    // Each ending follows "#END_OF_FILE#" directly. Any CR or LF lets the text load; blanks
    // without a line end do not.
    const struct {
        const char* name;
        const char* ending; // after "#END_OF_FILE#"
        bool loads;
    } cases[] = {
        {"CR LF and a blank line", "\r\n\r\n", true},
        {"LF and a blank line", "\n\n", true},
        {"CR LF alone", "\r\n", true},
        {"LF alone", "\n", true},
        {"CR alone", "\r", true},
        {"no line end", "", false},
        {"blanks and no line end", "  ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so a log line from an earlier case cannot satisfy the fragment check
        // of EXPECT_GAME_ENDS.
        debug.Clear();
        const std::string text = std::string("#PERSONNAGES#\nHERO\n#END_OF_FILE#") + c.ending;
        if (!c.loads) {
            EXPECT_GAME_ENDS(LoadNames(text), true, "error 11", "DefName_Init : DefName overflow");
            continue;
        }
        LoadNames(text);
        EXPECT_TRUE(DefName_IsReady());
        EXPECT_EQ(DefName_GetIdName(DefName_SectionPersonnages, "HERO"), 0);
    }
    // Lines after the end marker are not read.
    DefNamesWriter trailing;
    trailing.Section(0).Name("HERO").End().Line("#OBJETS#").Line("IGNORED");
    LoadNames(trailing.Text());
    const char* first = nullptr;
    // The #OBJETS# header after the marker made no section, so its first name stays null.
    DefName_GetSectionInfo(DefName_SectionObjets, &first, nullptr, nullptr);
    EXPECT_EQ(first, nullptr);
}

// defnames.con as an editor on this system saves it: LF ends, no blank last line. Every section
// enumerates, and every parameter reads, as in the file the writer gives.
TEST_F(DefNameTest, AFileWithLfEndsReadsAsItsCrLfTwin) {
    const std::string crLf = StandardNames().End().Text();
    std::string lf;
    // Drops every CR, then trailing LFs down to one. For example, an ending "\r\n\r\n" becomes a
    // single "\n".
    for (const char c : crLf)
        if (c != '\r') lf += c;
    while (lf.ends_with("\n\n"))
        lf.pop_back();
    const auto read = [&](const std::string& p_Text) {
        // Records every name of each section with its id and first parameter. A difference in
        // splitting, numbering or parameter reading shows up as a changed entry.
        LoadNames(p_Text);
        std::vector<std::string> seen;
        for (std::int32_t section = 0; section < DefName_SectionEndOfFile; ++section)
            for (const std::string& name : Enumerate(section))
                seen.push_back(name + "=" + std::to_string(DefName_GetIdName(section, name.c_str())) + "," +
                               std::to_string(DefName_GetParamInt(section, name.c_str())));
        return seen;
    };
    const std::vector<std::string> expected = read(crLf);
    // Two empty readings would otherwise compare equal and pass.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(read(lf), expected);
}

TEST_F(DefNameTest, AtMostThreeHundredVariables) {
    auto withVariables = [](int p_Count) {
        DefNamesWriter names;
        names.Section(0).Name("HERO").Section(3);
        for (int i = 0; i < p_Count; ++i)
            names.Name("VAR" + std::to_string(i));
        return names.End().Text();
    };
    // Three hundred variables load, the last at id 299. A 301st variable ends the game through a
    // quit, not a fatal error.
    LoadNames(withVariables(300));
    EXPECT_EQ(DefName_GetIdName(DefName_SectionVariables, "VAR299"), 299);
    EXPECT_GAME_ENDS(LoadNames(withVariables(301)), false, "LoadDefNames(): Trop de Variables",
                     "Trop de Variables");
}

TEST_F(DefNameTest, FileLevelFailuresEndTheGame) {
    // No defnames.con has been written to this test's tree yet, so the load quits on the missing
    // file.
    EXPECT_GAME_ENDS(LoadDefNames(), false,
                     "LoadDefNames(): fichier DEFNAMES introuvable: scenar\\defnames.con", "introuvable");
    struct Case {
        const char* what;
        std::string text;
    };
    // Each of these files quits the load and leaves the tables unready: an empty file, no end
    // marker, a name before any header, and a zero byte inside.
    const Case cases[] = {
        {"empty file", ""},
        {"no end marker", DefNamesWriter().Section(0).Name("HERO").Text()},
        {"a name before the first header", DefNamesWriter().Name("HERO").Section(0).Name("VOL").End().Text()},
        {"a zero byte before the end marker", std::string(ZeroInside, sizeof ZeroInside - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GAME_ENDS(LoadNames(c.text), false, "LoadDefNames(): ERREUR dans <defnames.con>",
                         "ERREUR dans");
        EXPECT_FALSE(DefName_IsReady());
    }
}

TEST_F(DefNameTest, LookupFailuresAreFatal) {
    DefNamesWriter names = StandardNames();
    names.Line("-MALFORME"); // the last line of #ZONES_CLIC#
    LoadNames(names.End().Text());
    struct Case {
        std::function<void()> lookup;
        const char* error;
        std::string detail;
    };
    char name[DefName_NameBufferSize];
    // Unknown names and ill-formed searches fail with error 8, and ids outside a section fail with
    // error 11. Sections with no table fail in FindFirst. AILLEURS is unknown, so its search walks
    // on to the malformed line and fails on '-'.
    const Case cases[] = {
        {[] { DefName_GetIdName(DefName_SectionVariables, "INCONNU"); }, "error 8",
         "DefName_GetIdName: Nom de #VARIABLES# inconnu:INCONNU"},
        {[] { DefName_GetIdName(DefName_SectionVariables, "=1)"); }, "error 8",
         "DefName_GetIdName: nom #VARIABLES# name_rech_size=0 : =1)"},
        {[] { DefName_GetIdNameCool(DefName_SectionObjets, std::string(32, 'X').c_str()); }, "error 8",
         "DefName_GetIdNameCool: nom #OBJETS# trop long"},
        {[] { DefName_GetParam(DefName_SectionObjets, "CMP_INCONNU", 1); }, "error 8",
         "DefName_GetParam: Nom de #OBJETS# inconnu:CMP_INCONNU"},
        {[] { DefName_GetIdName(DefName_SectionEndOfFile, "X"); }, "error 8", "DefName_FindFirst : p=NULL"},
        {[] { DefName_GetIdName(9, "X"); }, "error 8", "DefName_FindFirst : p=NULL"},
        {[&] { DefName_GetNameFromId(name, DefName_SectionSujets, 7); }, "error 11",
         "DefName_GetNameFromId : Depassement #SUJETS# =: 7"},
        {[&] { DefName_GetNameFromId(name, DefName_SectionSujets, -1); }, "error 11", "Depassement #SUJETS#"},
        {[] { DefName_GetIdName(DefName_SectionZonesClic, "AILLEURS"); }, "error 8",
         "DefName_FindNext() : caractere non reconnu : -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        debug.Clear();
        EXPECT_GAME_ENDS(c.lookup(), true, c.error, c.detail);
    }
}

TEST_F(DefNameTest, HashLineEndsTheNamesOfItsSection) {
    DefNamesWriter names;
    // The "#" line closes the names of #PERSONNAGES#. CACHE becomes unknown, and the cool lookup
    // gives 0 for it without failing. OBJ in the next section is still found.
    names.Section(0).Name("HERO").Line("#fin des personnages").Name("CACHE").Section(1).Name("OBJ").End();
    LoadNames(names.Text());
    EXPECT_EQ(Enumerate(DefName_SectionPersonnages), std::vector<std::string>{"HERO"});
    EXPECT_EQ(DefName_GetIdNameCool(DefName_SectionPersonnages, "CACHE"), 0);
    EXPECT_EQ(DefName_GetIdName(DefName_SectionObjets, "OBJ"), 0);
}

TEST_F(DefNameTest, EnumerationPastItsEndOnlyLogs) {
    LoadStandardNames();
    EXPECT_EQ(Enumerate(DefName_SectionSujets).size(), 2u);
    char name[DefName_NameBufferSize] = "x";
    // One step past the end empties the buffer and logs an error, but the game goes on.
    DefName_FindNext(name);
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(debug.Contains("<<< erreur : DefName_FindNext : p=NULL >>>"));
}

TEST_F(DefNameTest, ReleaseFreesTheTextAndForgetsTheTables) {
    LoadStandardNames();
    // A second load leaves the count at one, so the first text has been freed.
    EXPECT_EQ(KelMemory_Count, 1);
    LoadStandardNames(); // a reload gives the first text back
    EXPECT_EQ(KelMemory_Count, 1);
    DefName_Release();
    EXPECT_EQ(KelMemory_Count, 0);
    EXPECT_FALSE(DefName_IsReady());
    // Set to non-null and non-zero beforehand, so the checks show that GetSectionInfo writes null
    // and 0 after a release.
    const char* first = reinterpret_cast<const char*>(1);
    std::int32_t lines = -1;
    DefName_GetSectionInfo(DefName_SectionObjets, &first, nullptr, &lines);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(lines, 0);
    EXPECT_GAME_ENDS(DefName_GetIdName(DefName_SectionObjets, "CMP_CLEF"), true, "error 8", "p=NULL");
}

TEST_F(DefNameTest, SplitsATextWhoseLastNameEndsAtTheBlockEnd) {
    // Exactly as long as its bytes, so that the sanitizer sees any read past it.
    const std::string text = "#PERSONNAGES#\rHERO\n#END_OF_FILE#\n#";
    auto block = std::make_unique<char[]>(text.size());
    std::memcpy(block.get(), text.data(), text.size());
    ASSERT_EQ(DefName_Init(block.get(), std::int32_t(text.size())), 1);
    EXPECT_EQ(DefName_GetIdName(DefName_SectionPersonnages, "hero"), 0);
    // A null block is refused with 0.
    EXPECT_EQ(DefName_Init(nullptr, 10), 0);
}

} // namespace
