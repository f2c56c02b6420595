// Condition lines: their "&" and "|" grouping, the comparisons, and the special values some
// variables take when they are tested.
#include "tests/game/kernel/scenario/scenario_fixture.h"

#include "game/warp/spw.h"
#include "game/warp/warp.h"

#include <string>

namespace {

// Each test runs on the scenario fixture with the standard names loaded, so name values such as
// FENETRE, CHAC, CMP_CORDE or SUJ_ADIEU resolve through DefName_GetIdName.
class ConditionTest : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        LoadStandardNames();
    }

    // Evaluates a condition line (without its marker) ended by CR LF, as in a chapter.
    bool Holds(const std::string& p_Conditions) {
        // The text is kept in a member so it lives for the whole parse. The CR LF ending matches
        // chapter lines, and a line that holds makes Interp_ParseCondition return a pointer to its
        // CR.
        line = p_Conditions + "\r\n";
        // The call returns null when the conditions fail, and otherwise the position where the
        // line ends.
        const char* end = Interp_ParseCondition(line.c_str());
        if (end != nullptr) {
            EXPECT_EQ(*end, '\r') << "a line that holds gives its line end";
        }
        return end != nullptr;
    }

    std::string line;
};

TEST_F(ConditionTest, AndAndOrGroupLeftToRight) {
    // A | B & C is (A or B) and C; A & B | C is A and (B or C).
    for (int bits = 0; bits < 8; ++bits) {
        // The eight values of bits cover every combination of A, B and C. For example, bits 3
        // gives a=1, b=1, c=0, so the first line ((A or B) and C) fails while the second (A and (B
        // or C)) holds. With bits 5 (a=1, b=0, c=1) both lines hold.
        const bool a = bits & 1, b = bits & 2, c = bits & 4;
        Var("A") = a;
        Var("B") = b;
        Var("C") = c;
        EXPECT_EQ(Holds("(A=1)|(B=1)&(C=1)"), (a || b) && c) << bits;
        EXPECT_EQ(Holds("(A=1)&(B=1)|(C=1)"), a && (b || c)) << bits;
        // Spaces around and between the groups are skipped.
        EXPECT_EQ(Holds(" (A=1) & (B=1) "), a && b) << bits;
        EXPECT_EQ(Holds("(A=1)|(B=1)|(C=1)"), a || b || c) << bits;
    }
}

TEST_F(ConditionTest, AndStopsAtTheFirstFailureAndOrAtTheFirstSuccess) {
    Var("A") = 0;
    // The second name is not declared: looking it up would end the game.
    EXPECT_FALSE(Holds("(A=1)&(NONDECLAREE=1)"));
    Var("A") = 1;
    EXPECT_TRUE(Holds("(A=1)|(NONDECLAREE=1)"));
    // With A at 1, the "&" has to evaluate the second group. Looking up the undeclared name then
    // ends the game with error 8, and the expected message names the section and the name.
    EXPECT_GAME_ENDS(Holds("(A=1)&(NONDECLAREE=1)"), true, "error 8",
                     "Nom de #VARIABLES# inconnu:NONDECLAREE");
}

TEST_F(ConditionTest, Comparisons) {
    Var("A") = 5;
    Var("B") = -3;
    struct Case {
        const char* conditions;
        bool holds;
    };
    // From this table: "!" means not equal, names match in any case, and spaces inside a group are
    // allowed. An empty line and a line without a parenthesised test both hold, and so do groups
    // using "#" or "+" as their operator.
    const Case cases[] = {
        {"(A=5)", true},  {"(A=4)", false}, {"(A<6)", true},  {"(A<5)", false},         {"(A>4)", true},
        {"(A>5)", false}, {"(A!4)", true},  {"(A!5)", false}, {"(a = 5)", true},        {"(A= 5 )", true},
        {"(B<0)", true},  {"(A#4)", true},  {"", true},       {"/set sans test", true}, {"(A+1)&(A=5)", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Holds(c.conditions), c.holds) << c.conditions;
}

TEST_F(ConditionTest, FlagTestsCopyTheFlagIntoFlag) {
    // Testing FLAGn copies Interp_Flags[n] into the variable FLAG whether or not the test holds.
    // Here flag 12 at 3 fails "=1" but still leaves FLAG at 3. The highest index used, 2047, is
    // accepted; the next test shows 2048 is refused.
    Interp_Flags[12] = 1;
    EXPECT_TRUE(Holds("(FLAG12=1)"));
    EXPECT_EQ(Var("FLAG"), 1);
    Interp_Flags[12] = 3;
    EXPECT_FALSE(Holds("(flag12=1)"));
    EXPECT_EQ(Var("FLAG"), 3);
    Interp_Flags[2047] = 9;
    EXPECT_TRUE(Holds("(FLAG2047>8)"));
    EXPECT_EQ(Var("FLAG"), 9);
    // The bare name FLAG tests flag 0.
    Interp_Flags[0] = 4;
    EXPECT_TRUE(Holds("(FLAG=4)"));
}

TEST_F(ConditionTest, FlagNumbersOutsideTheArrayAreRefused) {
    // FLAG is set to 7 first so the test can show that a refused flag number leaves it unchanged.
    // The debug text is cleared on each pass so every message is checked on its own.
    Var("FLAG") = 7;
    for (const char* conditions : {"(FLAG2048=0)", "(FLAG99999999999=0)", "(FLAG2048!1)"}) {
        debug.Clear();
        EXPECT_FALSE(Holds(conditions)) << conditions;
        EXPECT_TRUE(debug.Contains("hors limites")) << conditions;
        EXPECT_EQ(Var("FLAG"), 7);
    }
    Var("A") = 1;
    // A refused flag number only makes its own group fail, so an "|" with a group that holds still
    // holds.
    EXPECT_TRUE(Holds("(FLAG3000=0)|(A=1)"));
}

TEST_F(ConditionTest, NameValuesAreLookedUpInTheVariablesSection) {
    struct Case {
        const char* variable;
        std::int32_t section;
        const char* name;
    };
    // For these variables, the right side of "=" is a name looked up in the section given. A plain
    // variable such as A is looked up among the click zones.
    const Case cases[] = {
        {"CLICZONE", DefName_SectionZonesClic, "FENETRE"},
        {"VUE", DefName_SectionZonesClic, "VUE12"},
        {"A", DefName_SectionZonesClic, "PORTE"},
        {"CLICPERSO", DefName_SectionPersonnages, "CHAC"},
        {"CLICOBJET", DefName_SectionObjets, "CMP_CORDE"},
        {"DEPOSEOBJ", DefName_SectionObjets, "CMP_CLEF1"},
        {"OBJETENMAIN", DefName_SectionObjets, "CMP_COUTEAU"},
    };
    for (const Case& c : cases) {
        const std::int32_t id = DefName_GetIdName(c.section, c.name);
        Var(c.variable) = id;
        // For example, the first case builds "(CLICZONE=FENETRE)".
        const std::string test = std::string("(") + c.variable + "=" + c.name + ")";
        EXPECT_TRUE(Holds(test)) << test;
        // Adding one to the id gives a value that is sure to differ, so the same test must now
        // fail.
        Var(c.variable) = id + 1;
        EXPECT_FALSE(Holds(test)) << test;
    }
    // CMP_CLEF is not a click-zone name, so the game ends. The expected message carries the
    // group's closing parenthesis after the name.
    EXPECT_GAME_ENDS(Holds("(CLICZONE=CMP_CLEF)"), true, "error 8", "Nom de #ZONES_CLIC# inconnu:CMP_CLEF)");
    // A negative number is a name here.
    EXPECT_GAME_ENDS(Holds("(A=-1)"), true, "error 8", "name_rech_size=0");
}

TEST_F(ConditionTest, SubjectIsComparedWithTheSubjectsParameter) {
    // SUJET holds at 30 but fails at SUJ_ADIEU's own id in the subjects section. So the value it
    // is compared with is not the name's section id.
    Var("SUJET") = 30;
    EXPECT_TRUE(Holds("(SUJET=SUJ_ADIEU)"));
    Var("SUJET") = DefName_GetIdName(DefName_SectionSujets, "SUJ_ADIEU");
    EXPECT_FALSE(Holds("(SUJET=SUJ_ADIEU)"));
}

// Adds a view animation of the owner at the frame to the current view.
void AddAnimation(std::int32_t p_OwnerId, std::int32_t p_Frame) {
    // The entry is appended after those already in the table. Order matters because only the first
    // entry of an owner is read.
    KelSpw_Entry& entry = KelSpw_Tab.entries[KelSpw_Tab.count++];
    entry.owner_id = p_OwnerId;
    entry.current_frame = p_Frame;
}

TEST_F(ConditionTest, AnimationFrameTests) {
    const std::int32_t chac = DefName_GetIdName(DefName_SectionPersonnages, "CHAC");
    const std::int32_t corde = DefName_GetIdName(DefName_SectionObjets, "CMP_CORDE");
    // The owner id chac + 10 is not CHAC's, so this entry must not match CHAC.
    AddAnimation(chac + 10, 50);
    EXPECT_TRUE(Holds("(NUMFRAMEPERSO<CHAC,10)"));
    // With no animation of the character, NUMFRAMEPERSO reads -1, so "<10" holds. The same case
    // for an object reads 0, as checked below for the rope.
    EXPECT_EQ(Var("NUMFRAMEPERSO"), -1); // no view animation of CHAC
    AddAnimation(chac, 12);
    AddAnimation(chac, 3); // only the first entry of an owner counts
    EXPECT_FALSE(Holds("(NUMFRAMEPERSO<CHAC,10)"));
    // Frame 12 comes from the first CHAC entry, so ">11" holds. The later entry at frame 3 is
    // ignored.
    EXPECT_TRUE(Holds("(NUMFRAMEPERSO>CHAC, 11)"));
    EXPECT_EQ(Var("NUMFRAMEPERSO"), 12);
    EXPECT_TRUE(Holds("(NUMFRAMEOBJET=CMP_CORDE,0)"));
    EXPECT_EQ(Var("NUMFRAMEOBJET"), 0); // no view animation of the rope
    AddAnimation(corde, 4);
    EXPECT_TRUE(Holds("(NUMFRAMEOBJET=CMP_CORDE,4)&(NUMFRAMEOBJET>CMP_CORDE,3)"));
    EXPECT_TRUE(Holds("(NUMFRAMEOBJET>CMP_CORDE)")); // no frame number reads as 0
}

TEST_F(ConditionTest, ObjectInHand) {
    const std::int32_t knife = DefName_GetIdName(DefName_SectionObjets, "CMP_COUTEAU");
    struct Case {
        std::int32_t hand;
        const char* conditions;
        bool holds;
    };
    // NOT_ before the name, or "!" after "=", makes the group hold when the hand holds anything
    // but that object, including nothing (0). The rows also show that a space after "=" and a
    // preceding "&" group work with the negated form.
    const Case cases[] = {
        {0, "(OBJETENMAIN=NOT_CMP_COUTEAU)", true},
        {0, "(OBJETENMAIN=!CMP_COUTEAU)", true},
        {knife, "(OBJETENMAIN=NOT_CMP_COUTEAU)", false},
        {knife, "(OBJETENMAIN=!CMP_COUTEAU)", false},
        {knife, "(OBJETENMAIN=CMP_COUTEAU)", true},
        {0, "(OBJETENMAIN=CMP_COUTEAU)", false},
        {1, "(OBJETENMAIN= NOT_CMP_COUTEAU)", true},
        {knife, "(A=0)&(OBJETENMAIN=NOT_CMP_COUTEAU)", false},
    };
    for (const Case& c : cases) {
        Var("OBJETENMAIN") = c.hand;
        EXPECT_EQ(Holds(c.conditions), c.holds) << c.conditions << " hand " << c.hand;
    }
}

TEST_F(ConditionTest, BagTestsSetSacadosToTheObjectsParameter) {
    const std::int32_t knife = DefName_GetIdName(DefName_SectionObjets, "CMP_COUTEAU");
    struct Case {
        bool inBag;
        const char* conditions;
        bool holds;
        // SACADOS is set to 99 before each test, so a value still at 99 shows the test did not
        // write it.
        std::int32_t sacados; // after the test; 99 = unchanged
    };
    const Case cases[] = {
        {true, "(SACADOS=CMP_COUTEAU)", true, 5},
        {false, "(SACADOS=CMP_COUTEAU)", false, 99},
        {true, "(SACADOS=NOT_CMP_COUTEAU)", false, 5},
        {false, "(SACADOS=not_CMP_COUTEAU)", true, 5},
    };
    for (const Case& c : cases) {
        // The bag is emptied on every row so no row depends on the knife added by an earlier one.
        KelInventaire_Clear();
        if (c.inBag) KelInventaire_AddObjet(knife, 5);
        ASSERT_EQ(KelInventaire_HasObjet(knife), c.inBag);
        Var("SACADOS") = 99;
        EXPECT_EQ(Holds(c.conditions), c.holds) << c.conditions << " in bag " << c.inBag;
        // In these rows, only a plain test that fails leaves SACADOS at 99. Every other row leaves
        // 5, including the negated test with an empty bag.
        EXPECT_EQ(Var("SACADOS"), c.sacados) << c.conditions;
    }
}

TEST_F(ConditionTest, RealignmentStateIsReadOnlyForANameValue) {
    // A numeric test reads the variable as it is (0). A test against a name value loads
    // KelNav_Recalage (1) into FLAGRECALAGE first, so "1 > FINI" holds and the variable stays at
    // 1.
    KelNav_Recalage = 1;
    Var("FLAGRECALAGE") = 0;
    EXPECT_TRUE(Holds("(FLAGRECALAGE=0)"));
    EXPECT_EQ(Var("FLAGRECALAGE"), 0);
    EXPECT_TRUE(Holds("(FLAGRECALAGE>FINI)"));
    EXPECT_EQ(Var("FLAGRECALAGE"), 1);
}

TEST_F(ConditionTest, OverlongNames) {
    const std::string name64(64, 'N');
    // A 64-character name fails the group without ending the game. The debug message then shows
    // only the first 63 characters.
    EXPECT_FALSE(Holds("(" + name64 + "=1)"));
    EXPECT_TRUE(debug.Contains("      Nom de Variable Trop long!! " + std::string(63, 'N')));
    const std::string name40(40, 'N');
    // A 40-character name also ends the game as too long, with error 8.
    EXPECT_GAME_ENDS(Holds("(" + name40 + "=1)"), true, "error 8", "trop long");
}

TEST_F(ConditionTest, LineWithoutLineEndEndsAtTheTextsEnd) {
    Var("A") = 1;
    // None of these texts has a line end, so the parse must stop at the terminating zero. The
    // results are not checked, only that each parse ends. Game-ending errors are switched off
    // again before every call.
    for (const char* text : {"(A=1)", "(A=1)|", "(A=1)&(", "(A", "(A=", "(OBJETENMAIN=NOT_"}) {
        const std::string copy = text; // its zero byte ends the text
        EndTheGameOnErrors(false);
        Interp_ParseCondition(copy.c_str());
    }
    const std::string holds = "(A=1)";
    // A line that holds without a line end returns a pointer to its terminating zero.
    EXPECT_EQ(Interp_ParseCondition(holds.c_str()), holds.c_str() + holds.size());
}

TEST_F(ConditionTest, ReadValueOutsideAConditionLine) {
    Interp_Flags[0] = 6;
    Var("FLAG") = 2;
    // Reading a number for FLAG gives the number itself. It neither reads flag 0 (6) nor changes
    // the variable FLAG (2).
    EXPECT_EQ(Interp_ReadValue("17)", Interp_GetVarId("FLAG")), 17);
    EXPECT_EQ(Var("FLAG"), 2);
    EXPECT_EQ(Interp_ReadValue(" 42", Interp_GetVarId("A")), 42);
    // For VUE a name is read through the click-zone section, where FENETRE gives 2. So A at 2
    // equals FENETRE and differs from PORTE.
    EXPECT_EQ(Interp_ReadValue("FENETRE)", Interp_GetVarId("VUE")), 2);
    Var("A") = 2;
    EXPECT_TRUE(Interp_IsEqual("FENETRE", Interp_GetVarId("A")));
    EXPECT_TRUE(Interp_IsLess("3", Interp_GetVarId("A")));
    EXPECT_TRUE(Interp_IsGreater("1", Interp_GetVarId("A")));
    EXPECT_TRUE(Interp_IsNotEqual("PORTE", Interp_GetVarId("A")));
}

} // namespace
