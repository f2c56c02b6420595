// The inventory: the list and its per-object tables, the strip's layout, edge scrolling on a
// manual clock, hover labels and clicks, and Objects.txt.
#include "game/kernel/kernel_testing.h"
#include "tests/game/kernel/invsave/invsave_fixture.h"
#include "tests/support/manual_clock.h"
#include "tools/writers/text_tables.h"

#include <stdexcept>

namespace {

class InventaireTest : public InvSaveTest {
protected:
    void SetUp() override {
        InvSaveTest::SetUp();
        KelInventaire_SetLayout();
        KelInventaire_OpenObjetBank("spr\\HoggarObjets.spr");
        KelInventaire_MainInit();
        peers.draws.clear();
    }

    // Objects 0..n-1 of the name table.
    void CarryFirst(int p_Count) {
        for (int id = 0; id < p_Count; ++id)
            KelInventaire_AddObjet(id, peers.sections[1][id].param);
    }

    bool ArrowDrawn(int p_Sprite) const {
        for (const fakes::Draw& draw : peers.draws)
            if (draw.bank == "spr\\fleche.SPR" && draw.sprite == p_Sprite) return true;
        return false;
    }

    void Hover(int p_X, int p_Y, bool p_Click = false) {
        KelMouse_X = p_X;
        KelMouse_Y = p_Y;
        KelMouse_LeftClick = p_Click ? 1 : 0;
    }

    testing_support::ManualClock clock;
};

TEST_F(InventaireTest, AddingKeepsOrderAndRecordsWorldAndParam) {
    Interp_CurrentWorld = 3;
    Carry({"CORDE", "CLE", "EPEE"});
    EXPECT_EQ(CarriedNames(), (std::vector<std::string>{"CORDE", "CLE", "EPEE"}));
    EXPECT_EQ(KelInventaire_ObjetWorld[fakes::Id(1, "CLE")], 3);
    EXPECT_EQ(KelInventaire_ObjetParam[fakes::Id(1, "CLE")], 3);
    EXPECT_EQ(KelInventaire_GetObjetParam(fakes::Id(1, "EPEE")), 5);
    EXPECT_EQ(KelInventaire_GetObjetParam(fakes::Id(1, "PAIN")), -1);
    EXPECT_TRUE(KelInventaire_HasObjet(fakes::Id(1, "CORDE")));
    EXPECT_FALSE(KelInventaire_HasObjet(fakes::Id(1, "PAIN")));
}

TEST_F(InventaireTest, AddingTwiceKeepsOneEntryAndTheFirstRecord) {
    const int cle = fakes::Id(1, "CLE");
    KelInventaire_AddObjet(cle, 3);
    Interp_CurrentWorld = 2;
    KelInventaire_AddObjet(cle, 9);
    EXPECT_EQ(KelInventaire_GetCount(), 1);
    EXPECT_EQ(KelInventaire_ObjetWorld[cle], 1);
    EXPECT_EQ(KelInventaire_ObjetParam[cle], 3);
    EXPECT_EQ(ErrorLines("l'objet CLE est déjà dans l'inventaire"), 1);
}

TEST_F(InventaireTest, RemovingClearsTheRecordAndRefusesAbsentObjects) {
    const int cle = fakes::Id(1, "CLE"), pain = fakes::Id(1, "PAIN");
    Carry({"CLE", "EPEE", "CORDE"});
    KelInventaire_RemoveObjet(fakes::Id(1, "EPEE"));
    EXPECT_EQ(CarriedNames(), (std::vector<std::string>{"CLE", "CORDE"}));
    EXPECT_EQ(KelInventaire_ObjetWorld[fakes::Id(1, "EPEE")], 0);
    EXPECT_EQ(KelInventaire_ObjetParam[fakes::Id(1, "EPEE")], 0);

    // An object taken in another world: recorded, but not in the list of this world.
    KelInventaire_AddObjet(pain, 4);
    KelInventaire_Clear();
    EXPECT_EQ(KelInventaire_GetCount(), 0);
    EXPECT_EQ(KelInventaire_ObjetWorld[cle], 1) << "clearing keeps the tables";
    KelInventaire_RemoveObjet(pain);
    EXPECT_EQ(ErrorLines("l'objet PAIN n'est pas dans l'inventaire"), 1);
    EXPECT_EQ(KelInventaire_ObjetWorld[pain], 1);
    EXPECT_EQ(KelInventaire_ObjetParam[pain], 4);
}

TEST_F(InventaireTest, IdsOutsideTheTablesAreRefused) {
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
    for (const Case& c : {Case{640, 480, 8, 40}, Case{800, 600, 10, 40}, Case{1024, 768, 12, 74}}) {
        SCOPED_TRACE(c.width);
        peers.screenWidth = c.width;
        peers.screenHeight = c.height;
        KelInventaire_SetLayout();
        KelInventaire_Clear();
        CarryFirst(10);
        peers.draws.clear();
        KelInventaire_Draw(0.5f);
        std::vector<fakes::Draw> slots = DrawsOf("spr\\HoggarObjets.spr");
        ASSERT_EQ(static_cast<int>(slots.size()), std::min(c.slots, 10));
        EXPECT_EQ(slots[0].x, c.firstX);
        EXPECT_EQ(slots[1].x, c.firstX + 80);
        EXPECT_EQ(slots[0].y, c.height - 40);
        EXPECT_EQ(slots[0].sprite, 3) << "the entry's param is its sprite";
        EXPECT_TRUE(slots[0].centred);
        EXPECT_FLOAT_EQ(slots[0].opacity, 0.5f);
        EXPECT_EQ(ArrowDrawn(1), c.slots < 10);
    }
    // Any other width keeps the layout.
    peers.screenWidth = 1280;
    KelInventaire_SetLayout();
    EXPECT_EQ(KelInventaire_GetVisibleSlots(), 12);
}

TEST_F(InventaireTest, EdgeScrollingStepsOncePerQuarterSecond) {
    CarryFirst(10); // 8 visible at 640: the first index goes from 0 to 2
    clock.Advance(1.0);
    Hover(639, 100);
    EXPECT_EQ(KelInventaire_Update(), -1);
    EXPECT_EQ(KelInventaire_GetFirst(), 1) << "the stopwatch ran meanwhile: the first step is at once";
    clock.Advance(0.25);
    KelInventaire_Update();
    EXPECT_EQ(KelInventaire_GetFirst(), 1) << "not above 0.25 s yet";
    clock.Advance(0.01);
    KelInventaire_Update();
    EXPECT_EQ(KelInventaire_GetFirst(), 2);
    clock.Advance(1.0);
    KelInventaire_Update();
    EXPECT_EQ(KelInventaire_GetFirst(), 2) << "never beyond count - visible slots";

    peers.draws.clear();
    KelInventaire_Draw(1.0f);
    EXPECT_TRUE(ArrowDrawn(0));
    EXPECT_FALSE(ArrowDrawn(1));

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
    KelInventaire_Draw(1.0f);
    EXPECT_FALSE(ArrowDrawn(0));
    EXPECT_TRUE(ArrowDrawn(1));
    clock.Advance(1.0);
    Hover(639, 0);
    KelInventaire_Update();
    peers.draws.clear();
    KelInventaire_Draw(1.0f);
    EXPECT_TRUE(ArrowDrawn(0));
    EXPECT_FALSE(ArrowDrawn(1));
    EXPECT_EQ(DrawsOf("spr\\HoggarObjets.spr").size(), 8u);
}

TEST_F(InventaireTest, RemovingWhileScrolledShowsFewerSlots) {
    CarryFirst(10);
    clock.Advance(1.0);
    Hover(639, 0);
    KelInventaire_Update();
    clock.Advance(1.0);
    KelInventaire_Update();
    ASSERT_EQ(KelInventaire_GetFirst(), 2);
    KelInventaire_RemoveObjet(0);
    KelInventaire_RemoveObjet(1);
    KelInventaire_RemoveObjet(2);
    peers.draws.clear();
    KelInventaire_Draw(1.0f);
    EXPECT_EQ(KelInventaire_GetFirst(), 2);
    EXPECT_EQ(DrawsOf("spr\\HoggarObjets.spr").size(), 5u);
    EXPECT_TRUE(ArrowDrawn(0));
    EXPECT_FALSE(ArrowDrawn(1));
}

TEST_F(InventaireTest, ClickingASlotGivesItsObjectAndConsumesTheClick) {
    CarryFirst(3);
    struct Case {
        int x, y;
        bool click;
        int result;
        bool consumed;
    };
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
        EXPECT_EQ(KelMouse_LeftClick == 0, c.consumed || !c.click);
    }
}

TEST_F(InventaireTest, AnEmptyListConsumesAClickInTheStrip) {
    Hover(100, 470, true);
    EXPECT_EQ(KelInventaire_Update(), -1);
    EXPECT_EQ(KelMouse_LeftClick, 0);
}

TEST_F(InventaireTest, HoverShowsEveryLabelOfTheObject) {
    tree->Write(
        "loc/text/fra/Objects.txt",
        tools::WriteObjectsText({{"CLE", "une vieille clé"}, {"EPEE", "l'épée"}, {"CLE", "  clé rouillée"}}) +
            "\n// fin\n");
    KelInventaire_LoadObjectsTxt();
    Carry({"CLE", "CORDE"});
    auto labelsAt = [&](int p_X) {
        peers.prints.clear();
        Hover(p_X, 470);
        KelInventaire_Update();
        std::vector<std::string> printed;
        for (const std::string& p : peers.prints)
            if (p.rfind("print", 0) == 0) printed.push_back(p);
        return printed;
    };
    EXPECT_EQ(labelsAt(10), (std::vector<std::string>{"print KelFont_Default une vieille clé",
                                                      "print KelFont_Default clé rouillée"}));
    EXPECT_TRUE(labelsAt(90).empty()) << "CORDE has no label";

    // Reading again restarts at the first pair; the pairs after the new count stay in the lookup.
    tree->Write("loc/text/fra/Objects.txt", tools::WriteObjectsText({{"CORDE", "une corde"}}));
    KelInventaire_LoadObjectsTxt();
    EXPECT_EQ(labelsAt(10), (std::vector<std::string>{"print KelFont_Default clé rouillée"}));
    EXPECT_EQ(labelsAt(90), (std::vector<std::string>{"print KelFont_Default une corde"}));
}

TEST_F(InventaireTest, ObjectsTxtDamageAndLimits) {
    // A missing file: no labels.
    Carry({"CLE"});
    Hover(10, 470);
    KelInventaire_Update();
    EXPECT_TRUE(peers.prints.empty());

    // A line that is no record is a damaged data file: fatal error 8, the line named in the log.
    tree->Write("loc/text/fra/Errors.txt", "#NEW 8 Fichier incorrect\r\n");
    tree->Write("loc/text/fra/Objects.txt", "#NEW CLE clé\r\n// note\r\nCLE sans code\r\n");
    EXPECT_THROW(KelInventaire_LoadObjectsTxt(), GameQuit);
    ASSERT_EQ(platform::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::RecordedMessageBoxes()[0].text, "Fichier incorrect");
    EXPECT_EQ(ErrorLines("loc\\text\\fra\\Objects.txt ligne 3 : lecture code #NEW non trouve"), 1);
    KelError_Reset();

    // Beyond 200 records the rest is ignored, with one log line.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "#NEW OBJ" + std::to_string(i) + " label\n";
    text += "#NEW CLE trop tard\n#NEW EPEE trop tard\n";
    tree->Write("loc/text/fra/Objects.txt", text);
    KelInventaire_LoadObjectsTxt();
    peers.prints.clear();
    KelInventaire_Update();
    EXPECT_TRUE(peers.prints.empty());
    EXPECT_EQ(ErrorLines("plus de 200 objets"), 1);
}

TEST_F(InventaireTest, ALabelIsPushedBackInsideTheWindow) {
    struct Case {
        int cursorX, zoneWidth, left, right;
    };
    // Without a layout the estimate is 20 pixels per character; with one, the line's rectangle.
    const Case cases[] = {{100, 0, 150, 230}, {600, 0, 560, 640}, {100, 30, 150, 180}, {600, 30, 610, 640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursorX);
        peers.zoneWidth = c.zoneWidth;
        peers.prints.clear();
        KelMouse_X = c.cursorX;
        KelMouse_Y = 400;
        KelInventaire_AffLabel("abcd");
        std::int32_t rect[4];
        KelInventaire_GetLabelRect(rect);
        EXPECT_EQ(rect[0], c.left);
        EXPECT_EQ(rect[2], c.right);
        EXPECT_EQ(rect[1], 380);
        ASSERT_EQ(peers.prints.size(), 3u);
        EXPECT_EQ(peers.prints[2], "print KelFont_Default abcd");
    }
}

TEST_F(InventaireTest, BanksAreReopenedFromTheirPaths) {
    KelInventaire_OpenObjetEnMainBank("spr\\HoggarObjetsEnMain.spr");
    EXPECT_EQ(KelInventaire_GetObjetEnMainBank(), "spr\\HoggarObjetsEnMain.spr");
    KelInventaire_OpenObjetBank("spr\\LDMObjets.spr");
    EXPECT_EQ(peers.closed.back(), "spr\\HoggarObjets.spr");
    peers.opened.clear();
    KelInventaire_ReloadAllSprBanks();
    EXPECT_EQ(peers.opened, (std::vector<std::string>{"spr\\LDMObjets.spr", "spr\\HoggarObjetsEnMain.spr",
                                                      "spr\\fleche.SPR"}));
}

} // namespace
