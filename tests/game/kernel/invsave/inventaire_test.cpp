// The inventory: the list and its per-object tables, the strip's layout, edge scrolling on a
// manual clock, hover labels and clicks, and Objects.txt.
#include "game/kernel/kernel_testing.h"
#include "tests/game/kernel/invsave/invsave_fixture.h"
#include "tests/support/manual_clock.h"
#include "tools/writers/font_txt_writer.h"
#include "tools/writers/text_tables.h"

#include "game/text/fonts.h"
#include "platform/message_box_testing.h"

#include <filesystem>
#include <stdexcept>

namespace {

// The fixture builds on InvSaveTest and adds helpers for the strip, the mouse and the fonts, plus
// a manual clock for the timed scrolling.
class InventaireTest : public InvSaveTest {
protected:
    // The base setup runs first. Then the layout is set from the current display, the object bank
    // is opened and the inventory is initialised.
    void SetUp() override {
        InvSaveTest::SetUp();
        KelInventaire_SetLayout();
        KelInventaire_OpenObjetBank("spr\\HoggarObjets.spr");
        KelInventaire_MainInit();
    }

    // Objects 0..n-1 of the name table.
    void CarryFirst(int p_Count) {
        // Adds ids 0 to p_Count-1, each with the param from the second member of its Objets entry.
        // The tests read these params back as the slot sprites.
        for (int id = 0; id < p_Count; ++id)
            KelInventaire_AddObjet(id, Objets[id].second);
    }

    // Checks for any draw from the arrow bank with that sprite. The tests show sprite 0 as the
    // left arrow, drawn at x 0, and sprite 1 as the right arrow, drawn at the width minus 16.
    static bool ArrowDrawn(const std::vector<Drawn>& p_Draws, int p_Sprite) {
        return std::any_of(p_Draws.begin(), p_Draws.end(),
                           [&](const Drawn& d) { return d.bank == ArrowBank && d.sprite == p_Sprite; });
    }
    static std::vector<Drawn> Slots(const std::vector<Drawn>& p_Draws) {
        // Only the object-bank draws, kept in draw order, so index 0 is the leftmost slot drawn.
        std::vector<Drawn> slots;
        for (const Drawn& d : p_Draws)
            if (d.bank == ObjetBank) slots.push_back(d);
        return slots;
    }
    std::vector<Drawn> DrawStrip(float p_Opacity = 1.0f) {
        // Captures the draws of one strip draw at the given opacity.
        return Draws([&] { KelInventaire_Draw(p_Opacity); });
    }

    void Hover(int p_X, int p_Y, bool p_Click = false) {
        // The update reads these globals. When the inventory consumes a click, it clears the
        // left-click flag.
        KelMouse_X = p_X;
        KelMouse_Y = p_Y;
        KelMouse_LeftClick = p_Click ? 1 : 0;
    }

    // The game's fonts, KelFont_Default a sans face of 16 pixels.
    void UseFont() {
        // One font, KelFont_Default, is written to the data tree before the fonts start. The
        // ASSERT ends only this helper, not the test that called it.
        tree->Write("font/font.txt", WriteFontTxt({{"KelFont_Default", "DejaVuSans", -16, 0, "FW_NORMAL",
                                                    false, "ANSI_CHARSET"}}));
        KelFont_MainInit();
        ASSERT_NE(KelFont_GetFont("KelFont_Default"), nullptr);
    }
    void TearDown() override {
        // The fonts are closed before the base teardown, whether or not the test called UseFont.
        KelFont_MainClose();
        InvSaveTest::TearDown();
    }

    // Tests move this clock by hand to drive the timed edge scrolling.
    testing_support::ManualClock clock;
};

TEST_F(InventaireTest, AddingKeepsOrderAndRecordsWorldAndParam) {
    // Every add records the current world, here 3, in the per-object table.
    Interp_CurrentWorld = 3;
    Carry({"CORDE", "CLE", "EPEE"});
    EXPECT_EQ(CarriedNames(), (std::vector<std::string>{"CORDE", "CLE", "EPEE"}));
    EXPECT_EQ(KelInventaire_ObjetWorld[Id(DefName_SectionObjets, "CLE")], 3);
    EXPECT_EQ(KelInventaire_ObjetParam[Id(DefName_SectionObjets, "CLE")], 3);
    EXPECT_EQ(KelInventaire_GetObjetParam(Id(DefName_SectionObjets, "EPEE")), 5);
    // An object that is not carried has the param -1.
    EXPECT_EQ(KelInventaire_GetObjetParam(Id(DefName_SectionObjets, "PAIN")), -1);
    EXPECT_TRUE(KelInventaire_HasObjet(Id(DefName_SectionObjets, "CORDE")));
    EXPECT_FALSE(KelInventaire_HasObjet(Id(DefName_SectionObjets, "PAIN")));
}

TEST_F(InventaireTest, AddingTwiceKeepsOneEntryAndTheFirstRecord) {
    const int cle = Id(DefName_SectionObjets, "CLE");
    KelInventaire_AddObjet(cle, 3);
    // The second add, with a new world and param, is refused: the first record stays at world 1
    // with param 3, and one error line is logged.
    Interp_CurrentWorld = 2;
    KelInventaire_AddObjet(cle, 9);
    EXPECT_EQ(KelInventaire_GetCount(), 1);
    EXPECT_EQ(KelInventaire_ObjetWorld[cle], 1);
    EXPECT_EQ(KelInventaire_ObjetParam[cle], 3);
    EXPECT_EQ(ErrorLines("l'objet CLE est déjà dans l'inventaire"), 1);
}

TEST_F(InventaireTest, RemovingClearsTheRecordAndRefusesAbsentObjects) {
    const int cle = Id(DefName_SectionObjets, "CLE"), pain = Id(DefName_SectionObjets, "PAIN");
    Carry({"CLE", "EPEE", "CORDE"});
    KelInventaire_RemoveObjet(Id(DefName_SectionObjets, "EPEE"));
    EXPECT_EQ(CarriedNames(), (std::vector<std::string>{"CLE", "CORDE"}));
    EXPECT_EQ(KelInventaire_ObjetWorld[Id(DefName_SectionObjets, "EPEE")], 0);
    EXPECT_EQ(KelInventaire_ObjetParam[Id(DefName_SectionObjets, "EPEE")], 0);

    // An object taken in another world: recorded, but not in the list of this world.
    KelInventaire_AddObjet(pain, 4);
    // Clear empties the list but keeps the tables. Because of this, PAIN's record survives, and
    // removing PAIN is refused as absent.
    KelInventaire_Clear();
    EXPECT_EQ(KelInventaire_GetCount(), 0);
    EXPECT_EQ(KelInventaire_ObjetWorld[cle], 1) << "clearing keeps the tables";
    KelInventaire_RemoveObjet(pain);
    EXPECT_EQ(ErrorLines("l'objet PAIN n'est pas dans l'inventaire"), 1);
    EXPECT_EQ(KelInventaire_ObjetWorld[pain], 1);
    EXPECT_EQ(KelInventaire_ObjetParam[pain], 4);
}

TEST_F(InventaireTest, IdsOutsideTheTablesAreRefused) {
    // Each id is both added and removed. Three ids times two refusals gives the 6 error lines
    // checked below.
    for (int id : {-1, 400, 100000}) {
        KelInventaire_AddObjet(id, 1);
        KelInventaire_RemoveObjet(id);
    }
    EXPECT_EQ(KelInventaire_GetCount(), 0);
    EXPECT_EQ(ErrorLines("id d'objet invalide"), 6);
}

TEST_F(InventaireTest, SlotLayoutFollowsTheScreenWidth) {
    struct Case {
        int width, height, slots, firstX;
    };
    // At 640 the 8 slots and at 800 the 10 slots fill the width exactly, 80 pixels each, so the
    // first centre is 40. At 1024 there are 12 slots, and the first centre is 74.
    for (const Case& c : {Case{640, 480, 8, 40}, Case{800, 600, 10, 40}, Case{1024, 768, 12, 74}}) {
        SCOPED_TRACE(c.width);
        StartDisplay(c.width, c.height);
        KelInventaire_SetLayout();
        // The display started again: the banks opened as the game opens them.
        KelInventaire_MainInit();
        KelInventaire_OpenObjetBank("spr\\HoggarObjets.spr");
        KelInventaire_Clear();
        CarryFirst(10);
        const std::vector<Drawn> draws = DrawStrip();
        const std::vector<Drawn> slots = Slots(draws);
        // With 10 objects, only 10 slots are drawn even when 12 are visible.
        ASSERT_EQ(static_cast<int>(slots.size()), std::min(c.slots, 10));
        EXPECT_EQ(slots[0].CentreX(), c.firstX) << "centred on the slot";
        EXPECT_EQ(slots[1].CentreX(), c.firstX + 80);
        EXPECT_EQ(slots[0].CentreY(), c.height - 40);
        EXPECT_EQ(slots[0].sprite, 3) << "the entry's param is its sprite";
        EXPECT_EQ(slots[1].sprite, 5);
        // The right arrow appears only when the objects outnumber the visible slots, that is at
        // 640.
        EXPECT_EQ(ArrowDrawn(draws, 1), c.slots < 10);
        const std::vector<Drawn> faded = Slots(DrawStrip(0.5f));
        ASSERT_EQ(faded.size(), slots.size());
        EXPECT_FLOAT_EQ(faded[0].opacity, 0.5f);
        EXPECT_FLOAT_EQ(slots[0].opacity, 1.0f);
    }
    // Any other width (a stretch surface of that size) keeps the layout.
    KelDisplay_OpenStretchSurface(1280, 1024, CPixelFormat().SetById(PIXFMT_X8R8G8B8));
    ASSERT_EQ(KelDisplay_GetScreenWidth(), 1280);
    KelInventaire_SetLayout();
    EXPECT_EQ(KelInventaire_GetVisibleSlots(), 12);
    KelDisplay_CloseStretchSurface();
}

TEST_F(InventaireTest, EdgeScrollingStepsOncePerQuarterSecond) {
    // 10 objects with 8 visible slots, so the first shown index can go from 0 to 2.
    CarryFirst(10); // 8 visible at 640: the first index goes from 0 to 2
    clock.Advance(1.0);
    Hover(639, 100);
    EXPECT_EQ(KelInventaire_Update(), -1);
    EXPECT_EQ(KelInventaire_GetFirst(), 1) << "the stopwatch ran meanwhile: the first step is at once";
    // A further step needs more than 0.25 s since the last one: 0.25 s gives nothing, and 0.26 s
    // steps to 2.
    clock.Advance(0.25);
    KelInventaire_Update();
    EXPECT_EQ(KelInventaire_GetFirst(), 1) << "not above 0.25 s yet";
    clock.Advance(0.01);
    KelInventaire_Update();
    EXPECT_EQ(KelInventaire_GetFirst(), 2);
    clock.Advance(1.0);
    KelInventaire_Update();
    EXPECT_EQ(KelInventaire_GetFirst(), 2) << "never beyond count - visible slots";

    std::vector<Drawn> draws = DrawStrip();
    EXPECT_TRUE(ArrowDrawn(draws, 0));
    EXPECT_FALSE(ArrowDrawn(draws, 1));
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.front().bank, ArrowBank);
    EXPECT_EQ(draws.front().left, 0);
    // The left arrow is drawn first, at x 0 and 110 pixels above the bottom.
    EXPECT_EQ(draws.front().top, 480 - 110);

    // The left edge, x 0, steps back once after 0.3 s. A cursor in the middle never scrolls,
    // however long it waits.
    Hover(0, 100);
    clock.Advance(0.3);
    KelInventaire_Update();
    EXPECT_EQ(KelInventaire_GetFirst(), 1);
    Hover(320, 100);
    clock.Advance(5.0);
    KelInventaire_Update();
    EXPECT_EQ(KelInventaire_GetFirst(), 1) << "only the edges scroll";
}

TEST_F(InventaireTest, NineObjectsAt640ShowTheRightArrowThenTheLeftOne) {
    CarryFirst(9);
    std::vector<Drawn> draws = DrawStrip();
    EXPECT_FALSE(ArrowDrawn(draws, 0));
    EXPECT_TRUE(ArrowDrawn(draws, 1));
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().bank, ArrowBank);
    // The right arrow is drawn last, 16 pixels from the right edge.
    EXPECT_EQ(draws.back().left, 640 - 16);
    EXPECT_EQ(draws.back().top, 480 - 110);
    clock.Advance(1.0);
    Hover(639, 0);
    KelInventaire_Update();
    draws = DrawStrip();
    EXPECT_TRUE(ArrowDrawn(draws, 0));
    EXPECT_FALSE(ArrowDrawn(draws, 1));
    EXPECT_EQ(Slots(draws).size(), 8u);
    // One step shows objects 1 to 8: the eight slots, starting with the second object.
    EXPECT_EQ(Slots(draws)[0].sprite, Objets[1].second) << "the second object first";
}

TEST_F(InventaireTest, RemovingWhileScrolledShowsFewerSlots) {
    CarryFirst(10);
    clock.Advance(1.0);
    Hover(639, 0);
    KelInventaire_Update();
    clock.Advance(1.0);
    KelInventaire_Update();
    ASSERT_EQ(KelInventaire_GetFirst(), 2);
    // Ten objects less three leaves seven. The first index stays at 2, so slots 2 to 6 are drawn,
    // five in all, with only the left arrow.
    KelInventaire_RemoveObjet(0);
    KelInventaire_RemoveObjet(1);
    KelInventaire_RemoveObjet(2);
    const std::vector<Drawn> draws = DrawStrip();
    EXPECT_EQ(KelInventaire_GetFirst(), 2);
    EXPECT_EQ(Slots(draws).size(), 5u);
    EXPECT_TRUE(ArrowDrawn(draws, 0));
    EXPECT_FALSE(ArrowDrawn(draws, 1));
}

TEST_F(InventaireTest, ClickingASlotGivesItsObjectAndConsumesTheClick) {
    CarryFirst(3);
    struct Case {
        int x, y;
        bool click;
        int result;
        bool consumed;
    };
    // The hit cases show the slots 80 pixels wide, the strip starting at row 403 and the margin
    // pixel x 0 matching no slot.
    const Case cases[] = {
        {1, 479, true, 0, true},      // first pixel of slot 0
        {0, 479, true, -1, true},     // the left margin itself hovers nothing
        {80, 479, true, 1, true},     // slot 1
        {239, 479, true, 2, true},    // last pixel of slot 2
        {240, 479, true, -1, true},   // an empty slot
        {100, 402, true, -1, false},  // above the strip: left for others
        {100, 403, true, 1, true},    // first row of the strip
        {100, 450, false, -1, false}, // no click
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Hover(c.x, c.y, c.click);
        EXPECT_EQ(KelInventaire_Update(), c.result);
        // The click flag must be cleared exactly when the strip consumed it. Without a click it
        // stays 0 anyway.
        EXPECT_EQ(KelMouse_LeftClick == 0, c.consumed || !c.click);
    }
}

TEST_F(InventaireTest, AnEmptyListConsumesAClickInTheStrip) {
    // An empty list still takes a click inside the strip, so nothing behind it sees the click.
    Hover(100, 470, true);
    EXPECT_EQ(KelInventaire_Update(), -1);
    EXPECT_EQ(KelMouse_LeftClick, 0);
}

TEST_F(InventaireTest, HoverShowsEveryLabelOfTheObject) {
    UseFont();
    // Two records for CLE and one for EPEE. The second CLE label has leading spaces, which are
    // dropped: the hover picture equals the printed "cle rouillee".
    tree->Write(
        "loc/text/fra/Objects.txt",
        tools::WriteObjectsText({{"CLE", "une vieille cle"}, {"EPEE", "l'epee"}, {"CLE", "  cle rouillee"}}) +
            "\n// fin\n");
    KelInventaire_LoadObjectsTxt();
    Carry({"CLE", "CORDE"});
    auto hoverAt = [&](int p_X) {
        return Picture([&] {
            Hover(p_X, 470);
            KelInventaire_Update();
        });
    };
    // What the labels print there, one over the other.
    auto labelsAt = [&](int p_X, std::initializer_list<const char*> p_Labels) {
        return Picture([&] {
            for (const char* label : p_Labels) {
                Hover(p_X, 470);
                KelInventaire_AffLabel(label);
            }
        });
    };
    // Both labels are printed one over the other. The picture differs from the second label alone,
    // so it proves the first one is drawn too.
    const std::vector<std::uint32_t> both = labelsAt(10, {"une vieille cle", "cle rouillee"});
    ASSERT_FALSE(Blank(both));
    ASSERT_NE(both, labelsAt(10, {"cle rouillee"}));
    EXPECT_EQ(hoverAt(10), both);
    // x 90 is CORDE's slot, and CORDE has no record.
    EXPECT_TRUE(Blank(hoverAt(90))) << "CORDE has no label";

    // Reading again restarts at the first pair; the pairs after the new count stay in the lookup.
    tree->Write("loc/text/fra/Objects.txt", tools::WriteObjectsText({{"CORDE", "une corde"}}));
    KelInventaire_LoadObjectsTxt();
    // The one new pair replaces the first pair, so CLE keeps only its old third pair, "cle
    // rouillee", and CORDE gets "une corde".
    EXPECT_EQ(hoverAt(10), labelsAt(10, {"cle rouillee"}));
    EXPECT_EQ(hoverAt(90), labelsAt(90, {"une corde"}));
}

// The subject choice names the subject under the cursor as the strip names an object: the labels
// Objects.txt gives the subject's name, beside the cursor. Five subjects of MARCHAND lie in two
// columns from (450, 160); a sixth, removed, leaves its slot behind the count.
TEST_F(InventaireTest, HoveringASubjectShowsItsLabel) {
    // The case table below puts SUJ_A, SUJ_B and SUJ_C down the first column and SUJ_E at the top
    // of the second, 64 pixels apart.
    UseFont();
    tree->Write("loc/text/fra/Objects.txt", tools::WriteObjectsText({{"SUJ_A", "la porte"},
                                                                     {"SUJ_B", "le voyage"},
                                                                     {"SUJ_E", "le marche"},
                                                                     {"SUJ_F", "un sujet retire"},
                                                                     {"CLE", "une vieille cle"}}));
    KelInventaire_LoadObjectsTxt();
    KelSujet_OpenSprBank("spr\\HoggarSujets.spr");
    // The clicked character, MARCHAND, picks which subjects the grid shows.
    Interp_Var("CLICPERSO") = Id(DefName_SectionPersonnages, "MARCHAND");
    // Six subjects are enabled, then SUJ_F is removed, leaving five in the count.
    KelSujet_EnableSuj("MARCHAND,SUJ_A,SUJ_B,SUJ_C,SUJ_D,SUJ_E,SUJ_F)");
    KelSujet_KillSuj("MARCHAND,SUJ_F)");
    // The grid is drawn once before hovering; those draws are thrown away.
    Draws([] { KelSujet_DrawChoice(); });
    const auto hoverAt = [&](int p_X, int p_Y) {
        return Picture([&] {
            Hover(p_X, p_Y);
            KelSujet_AffLabel();
        });
    };
    const auto labelAt = [&](int p_X, int p_Y, const char* p_Label) {
        return Picture([&] {
            Hover(p_X, p_Y);
            KelInventaire_AffLabel(p_Label);
        });
    };
    struct Case {
        int x, y;
        const char* label; // null: nothing shows
    };
    const Case cases[] = {
        {482, 192, "la porte"},  {470, 250, "le voyage"},
        {546, 192, "le marche"}, {482, 320, nullptr}, // SUJ_C has no label
        {546, 256, nullptr},                          // a cell past the count: the removed subject's old slot
        {449, 192, nullptr},                          // left of the grid
        {482, 416, nullptr},                          // below it
    };
    std::vector<std::vector<std::uint32_t>> shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const std::vector<std::uint32_t> picture = hoverAt(c.x, c.y);
        if (c.label == nullptr) {
            EXPECT_TRUE(Blank(picture));
            continue;
        }
        EXPECT_FALSE(Blank(picture));
        // Each shown label must match a direct print of the same text at the same cursor.
        EXPECT_EQ(picture, labelAt(c.x, c.y, c.label));
        shown.push_back(picture);
    }
    EXPECT_NE(shown[0], labelAt(482, 192, "le voyage")) << "each subject its own label";
    // No character clicked: no grid, nothing shows.
    Interp_Var("CLICPERSO") = Id(DefName_SectionPersonnages, "SAGE");
    EXPECT_TRUE(Blank(hoverAt(482, 192)));
}

TEST_F(InventaireTest, ObjectsTxtDamageAndLimits) {
    UseFont();
    // A file without records: no labels.
    Carry({"CLE"});
    const auto hover = [&] {
        return Picture([&] {
            Hover(10, 470);
            KelInventaire_Update();
        });
    };
    // No Objects.txt has been read yet, so CLE shows no label.
    EXPECT_TRUE(Blank(hover()));

    // A line that is no record is a damaged data file: fatal error 8, the line named in the log.
    tree->Write("loc/text/fra/Errors.txt", "#NEW 8 Fichier incorrect\r\n");
    tree->Write("loc/text/fra/Objects.txt", "#NEW CLE clé\r\n// note\r\nCLE sans code\r\n");
    EXPECT_THROW(KelInventaire_LoadObjectsTxt(), GameQuit);
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].text,
              "Fichier incorrect (loc\\text\\fra\\Objects.txt : ligne 3 : lecture code #NEW non trouve)");
    // The fatal state is cleared after each expected quit, so the next case starts clean.
    KelError_Reset();

    // Every object's label comes from the file: a missing or empty one is as fatal as a damaged one.
    for (const char* content : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        if (content)
            tree->Write("loc/text/fra/Objects.txt", content);
        else
            std::filesystem::remove(tree->Root() + "/Datas/loc/text/fra/Objects.txt");
        // The message boxes are cleared before each case, so each case sees exactly its own one
        // message.
        platform::ClearRecordedMessageBoxes();
        EXPECT_THROW(KelInventaire_LoadObjectsTxt(), GameQuit);
        ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
        EXPECT_EQ(platform::RecordedMessageBoxes()[0].text,
                  std::string("Fichier incorrect (Datas\\loc\\text\\fra\\Objects.txt : ") +
                      (content ? "empty)" : "No such file or directory)"));
        KelError_Reset();
    }

    // Beyond 200 records the rest is ignored, with one log line.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "#NEW OBJ" + std::to_string(i) + " label\n";
    // The first 200 records are kept; CLE and EPEE come after them, so CLE's hover stays blank and
    // one log line notes the limit.
    text += "#NEW CLE trop tard\n#NEW EPEE trop tard\n";
    tree->Write("loc/text/fra/Objects.txt", text);
    KelInventaire_LoadObjectsTxt();
    EXPECT_TRUE(Blank(hover()));
    EXPECT_EQ(ErrorLines("plus de 200 objets"), 1);
}

// Without a layout of the text (an empty label lays nothing out) the estimate is 20 pixels per
// character; with one, the laid-out line's rectangle.
TEST_F(InventaireTest, ALabelIsPushedBackInsideTheWindow) {
    UseFont();
    // Prints the label with the cursor at row 400, then returns whether anything was drawn; the
    // label's rectangle is left in p_Rect.
    auto label = [&](const char* p_Text, int p_CursorX, std::int32_t(&p_Rect)[4]) {
        const std::vector<std::uint32_t> picture = Picture([&] {
            KelMouse_X = p_CursorX;
            KelMouse_Y = 400;
            KelInventaire_AffLabel(p_Text);
        });
        KelInventaire_GetLabelRect(p_Rect);
        return !Blank(picture);
    };
    struct Case {
        int cursorX, left, right;
    };
    // An empty text has an estimated width of 0 and starts 50 pixels right of the cursor: 100
    // gives 150. From 630 the start would be 680, so it is pushed back to the right edge, 640. The
    // rows run from 380 to 398.
    for (const Case& c : {Case{100, 150, 150}, Case{630, 640, 640}}) {
        SCOPED_TRACE(c.cursorX);
        std::int32_t rect[4];
        EXPECT_FALSE(label("", c.cursorX, rect));
        EXPECT_EQ(rect[0], c.left);
        EXPECT_EQ(rect[2], c.right);
        EXPECT_EQ(rect[1], 380);
        EXPECT_EQ(rect[3], 398);
    }
    std::int32_t rect[4];
    ASSERT_TRUE(label("abcd", 100, rect)) << "the label is printed";
    const std::int32_t width = rect[2] - rect[0];
    EXPECT_EQ(rect[0], 150);
    EXPECT_GT(width, 0);
    // The estimate for "abcd" would be 4 times 20, or 80 pixels; the laid-out width is smaller.
    EXPECT_LT(width, 80) << "the line's own width, not the estimate";
    EXPECT_GE(rect[1], 380);
    const std::int32_t top = rect[1];
    // From 600 the label would pass 640, so it is moved left to end at 640 while keeping its width
    // and top.
    ASSERT_TRUE(label("abcd", 600, rect));
    EXPECT_EQ(rect[2], 640);
    EXPECT_EQ(rect[0], 640 - width);
    EXPECT_EQ(rect[1], top);
}

TEST_F(InventaireTest, BanksAreReopenedFromTheirPaths) {
    // The in-hand bank reports the path it was opened from.
    KelInventaire_OpenObjetEnMainBank("spr\\HoggarObjetsEnMain.spr");
    EXPECT_EQ(KelInventaire_GetObjetEnMainBank(), "spr\\HoggarObjetsEnMain.spr");
    KelInventaire_OpenObjetBank("spr\\LDMObjets.spr");
    // Opening another object bank closes the one opened in SetUp.
    EXPECT_FALSE(KelSpr_IsValid("spr\\HoggarObjets.spr", 0)) << "the previous bank is closed";
    EXPECT_TRUE(KelSpr_IsValid("spr\\LDMObjets.spr", 0));
    // The files grow a picture: only a bank read again from its file has it.
    const char* const paths[] = {"spr/LDMObjets.spr", "spr/HoggarObjetsEnMain.spr"};
    for (const char* path : paths)
        WriteBank(path, ObjetBank, 6, 4, false, BankPictures + 1);
    for (const char* bank : {"spr\\LDMObjets.spr", "spr\\HoggarObjetsEnMain.spr"})
        EXPECT_FALSE(KelSpr_IsValid(bank, BankPictures)) << bank;
    KelInventaire_OpenObjetBank("spr\\LDMObjets.spr");
    KelInventaire_OpenObjetEnMainBank("spr\\HoggarObjetsEnMain.spr");
    for (const char* bank : {"spr\\LDMObjets.spr", "spr\\HoggarObjetsEnMain.spr"})
        EXPECT_TRUE(KelSpr_IsValid(bank, BankPictures)) << bank;
    // Reopening the banks from their paths does not bring back the Hoggar bank that was closed
    // earlier.
    EXPECT_FALSE(KelSpr_IsValid("spr\\HoggarObjets.spr", 0));
}

} // namespace
