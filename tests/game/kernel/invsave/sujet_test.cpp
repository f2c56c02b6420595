// Dialogue subjects: the script commands, the grid's layout and hit test, the scenario pass and
// the bank by screen width.
#include "tests/game/kernel/invsave/invsave_fixture.h"

namespace {

// Every test here starts with the subject sprite bank open and the script variable CLICPERSO
// holding MARCHAND's id. The draw and click tests enable subjects only for MARCHAND.
class SujetTest : public InvSaveTest {
protected:
    void SetUp() override {
        InvSaveTest::SetUp();
        // The path names no size. The width test below shows that the file opened is the bank for
        // the current screen width, for example HoggarSujets52.spr at 640.
        KelSujet_OpenSprBank("spr\\HoggarSujets.spr");
        Interp_Var("CLICPERSO") = Id(DefName_SectionPersonnages, "MARCHAND");
    }

    // The params of the character's slots 0..count-1 and their enabled bytes.
    std::vector<std::pair<int, int>> Slots(const char* p_Perso) const {
        std::vector<std::pair<int, int>> slots;
        // The record is assumed to exist: an unknown id such as 300 gives nullptr, which this
        // would dereference.
        const KelSujet_Record* record = KelSujet_GetRecord(Id(DefName_SectionPersonnages, p_Perso));
        // Only the first count slots are read. Slots past count keep their old contents after a
        // clear, so reading further would show stale subjects.
        for (int i = 0; i < record->count; ++i)
            slots.emplace_back(record->slots[i].param, record->slots[i].enabled);
        return slots;
    }

    // Enables the first n subjects of the table for MARCHAND.
    void EnableFirst(int p_Count) {
        // Builds the script form of the argument, closing parenthesis included. For example, 3
        // gives "MARCHAND,SUJ_A,SUJ_B,SUJ_C)". The tests expect SUJ_A to carry param 10, SUJ_B 11,
        // and so on, so the nth subject has param 9+n.
        std::string argument = "MARCHAND";
        for (int i = 0; i < p_Count; ++i)
            argument += std::string(",SUJ_") + char('A' + i);
        KelSujet_EnableSuj((argument + ")").c_str());
    }

    std::vector<Drawn> DrawChoice() {
        return Draws([] { KelSujet_DrawChoice(); });
    }
    // Keeps the draws of one bank in their drawing order, so index i is the i-th subject's icon or
    // frame.
    static std::vector<Drawn> Of(const std::vector<Drawn>& p_Draws, std::uint32_t p_Bank) {
        std::vector<Drawn> of;
        for (const Drawn& d : p_Draws)
            if (d.bank == p_Bank) of.push_back(d);
        return of;
    }

    // Simulates one left click at (x, y). The tests expect GetClickedSujet to clear the click flag
    // and give a param, -1 for an empty cell or no click, or -2 outside the grid.
    int ClickAt(int p_X, int p_Y) {
        KelMouse_X = p_X;
        KelMouse_Y = p_Y;
        KelMouse_LeftClick = 1;
        return KelSujet_GetClickedSujet();
    }
};

TEST_F(SujetTest, ScriptCommandsEnableDisableAndKill) {
    // The space before SUJ_C is skipped, so C is still added as param 12.
    KelSujet_EnableSuj("MARCHAND,SUJ_A,SUJ_B, SUJ_C)");
    // Only SUJ_D reaches SAGE: the argument stops at the line's end, so the /set command on the
    // next line adds no SUJ_E.
    KelSujet_EnableSuj("SAGE,SUJ_D\r\n/set(EnableSuj=SAGE,SUJ_E)\r\n");
    EXPECT_EQ(Slots("SAGE"), (std::vector<std::pair<int, int>>{{13, 1}}))
        << "the argument ends with its line";
    // SUJ_D is not among MARCHAND's subjects and is ignored. SUJ_B stays in its slot, with its
    // enabled byte set to 0.
    KelSujet_DisableSuj("MARCHAND,SUJ_B,SUJ_D)");
    EXPECT_EQ(Slots("MARCHAND"), (std::vector<std::pair<int, int>>{{10, 1}, {11, 0}, {12, 1}}));
    // SUJ_B is switched back on in place. SUJ_D, which is absent, is appended as param 13.
    KelSujet_EnableSuj("MARCHAND,SUJ_B,SUJ_D)");
    EXPECT_EQ(Slots("MARCHAND"), (std::vector<std::pair<int, int>>{{10, 1}, {11, 1}, {12, 1}, {13, 1}}))
        << "enabling a present subject only enables it";
    // Killing SUJ_A shifts the later slots down, so SUJ_B moves into slot 0. SUJ_E is absent and
    // ignored.
    KelSujet_KillSuj("MARCHAND,SUJ_A,SUJ_E)");
    EXPECT_EQ(Slots("MARCHAND"), (std::vector<std::pair<int, int>>{{11, 1}, {12, 1}, {13, 1}}));
    EXPECT_EQ(KelSujet_GetRecord(Id(DefName_SectionPersonnages, "MARCHAND"))->slots[0].id, Id(DefName_SectionSujets, "SUJ_B"));

    // Clearing only sets the count to 0.
    KelSujet_ClearSujets(Id(DefName_SectionPersonnages, "MARCHAND"));
    EXPECT_EQ(KelSujet_GetCount(Id(DefName_SectionPersonnages, "MARCHAND")), 0);
    EXPECT_EQ(KelSujet_GetRecord(Id(DefName_SectionPersonnages, "MARCHAND"))->slots[0].param, 11)
        << "the slots keep their contents";
    // An id with no record gives nullptr, and clearing it must not fail.
    EXPECT_EQ(KelSujet_GetRecord(300), nullptr);
    KelSujet_ClearSujets(300);
}

TEST_F(SujetTest, ASeventeenthSubjectIsRefused) {
    // Enables SUJ_A to SUJ_Q. The seventeenth is dropped with one logged error, and nothing spills
    // into the following record.
    EnableFirst(17);
    EXPECT_EQ(KelSujet_GetCount(Id(DefName_SectionPersonnages, "MARCHAND")), 16);
    EXPECT_EQ(ErrorLines("plus de 16 sujets"), 1);
    EXPECT_EQ(KelSujet_GetRecord(Id(DefName_SectionPersonnages, "SAGE"))->slots[0].param, -1) << "the next record is untouched";
}

TEST_F(SujetTest, TheFirstColumnIsCentredOnTheSubjectCount) {
    // 640: X0 450, Y0 160, cells 64.
    struct Case {
        int count, firstCentreY;
    };
    // Expected centres are Y0 plus whole cells plus half a 64-pixel cell. Traced: 1 subject gives
    // 320, 3 give 192, 4 give 128. With 6 the first column holds four rows from Y0, so its first
    // centre is 160+32=192.
    for (const Case& c :
         {Case{1, 160 + 2 * 64 + 32}, Case{3, 160 + 32}, Case{4, 160 - 64 + 32}, Case{6, 192}}) {
        SCOPED_TRACE(c.count);
        KelSujet_Reset();
        EnableFirst(c.count);
        const std::vector<Drawn> draws = DrawChoice();
        const std::vector<Drawn> icons = Of(draws, SujetBank);
        const std::vector<Drawn> frames = Of(draws, FrameBank);
        ASSERT_EQ(static_cast<int>(icons.size()), c.count);
        ASSERT_EQ(static_cast<int>(frames.size()), c.count);
        // 482 is X0 450 plus half a cell.
        EXPECT_EQ(icons[0].CentreX(), 482);
        EXPECT_EQ(icons[0].CentreY(), c.firstCentreY);
        EXPECT_EQ(icons[0].sprite, 10);
        EXPECT_EQ(frames[0].sprite, 41);
        EXPECT_EQ(frames[0].CentreX(), icons[0].CentreX());
        EXPECT_EQ(frames[0].CentreY(), icons[0].CentreY());
        // With more than four subjects, a column holds four. The fifth subject sits at 482+64=546,
        // back on the top row at 192. The fourth subject is three cells lower, at 384.
        if (c.count > 4) {
            EXPECT_EQ(icons[4].CentreX(), 482 + 64) << "the fifth subject starts the second column";
            EXPECT_EQ(icons[4].CentreY(), 192);
            EXPECT_EQ(icons[3].CentreY(), 192 + 3 * 64);
        }
        // Each frame is drawn over its icon: the frame's edge shows whole, the icon inside it.
        EXPECT_EQ(frames[0].width, 8);
        EXPECT_EQ(frames[0].height, 8);
        EXPECT_EQ(icons[0].width, 6);
        EXPECT_EQ(icons[0].height, 6);
    }
}

// A disabled subject dims only its icon. Its frame stays opaque, and a click on it still returns
// it.
TEST_F(SujetTest, DisabledSubjectsShowAtHalfOpacityAndCanBeChosen) {
    EnableFirst(3);
    KelSujet_DisableSuj("MARCHAND,SUJ_B)");
    const std::vector<Drawn> draws = DrawChoice();
    const std::vector<Drawn> icons = Of(draws, SujetBank);
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_FLOAT_EQ(icons[0].opacity, 1.0f);
    EXPECT_FLOAT_EQ(icons[1].opacity, 0.5f);
    EXPECT_EQ(icons[1].sprite, 11);
    EXPECT_FLOAT_EQ(icons[2].opacity, 1.0f);
    ASSERT_EQ(Of(draws, FrameBank).size(), 3u);
    for (const Drawn& frame : Of(draws, FrameBank))
        EXPECT_FLOAT_EQ(frame.opacity, 1.0f);
    // Y 234 lies in the second row of the first column (224..287), which holds SUJ_B, param 11.
    EXPECT_EQ(ClickAt(460, 160 + 64 + 10), 11);
}

TEST_F(SujetTest, AClickInTheGridGivesTheSubjectAndEdgesAreExclusive) {
    // Columns fill top to bottom: the first column holds params 10 to 13, the second 14 and 15.
    // Cells span X 450..513 and 514..577, and Y 160..415.
    EnableFirst(6); // two columns from (450, 160), 4 rows
    DrawChoice();
    struct Case {
        int x, y, result;
    };
    const Case cases[] = {
        {450, 160, 10},                            // left and top edges are inside
        {513, 223, 10},                            // last pixel of the first cell
        {450, 160 + 64, 11},                       // rows run down a column
        {514, 160, 14},                            // the second column
        {514, 160 + 64, 15}, {514, 160 + 128, -1}, // an empty cell: the slot never filled
        {577, 160, 14},                            // last pixel column of the grid
        {578, 160, -2},                            // first pixel column right of the grid
        {450, 415, 13},                            // last pixel row
        {450, 416, -2},                            // first pixel row below
        {449, 200, -2},      {500, 159, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(ClickAt(c.x, c.y), c.result);
        // Every click is consumed, including ones outside the grid.
        EXPECT_EQ(KelMouse_LeftClick, 0) << "the click is consumed";
    }
    // With no click pending, the result is -1, the same as an empty cell.
    KelMouse_LeftClick = 0;
    EXPECT_EQ(KelSujet_GetClickedSujet(), -1) << "no click";
}

TEST_F(SujetTest, TheFourthColumnCanBeClicked) {
    EnableFirst(16);
    DrawChoice();
    // 16 subjects fill four columns of four. The point falls in column 3, row 3, which is the
    // sixteenth subject: 10+15=25.
    EXPECT_EQ(ClickAt(450 + 3 * 64 + 5, 160 + 3 * 64 + 5), 25);
}

TEST_F(SujetTest, HitTestRowMajorAndColumnMajor) {
    KelMouse_X = 25;
    KelMouse_Y = 15;
    // The mouse at (25,15) with 10-pixel cells lies in column 2, row 1. With true the index counts
    // down each column (row 1 + column 2 × 2 rows = 5). With false it counts along each row (3
    // columns × row 1 + column 2 = 5).
    EXPECT_EQ(KelSujet_HitTestGrid(0, 0, 10, 10, 3, 2, true), 1 + 2 * 2);
    EXPECT_EQ(KelSujet_HitTestGrid(0, 0, 10, 10, 3, 2, false), 3 * 1 + 2);
    // With only 2 columns, column 2 is outside, which gives -1 here.
    EXPECT_EQ(KelSujet_HitTestGrid(0, 0, 10, 10, 2, 2, false), -1);
}

TEST_F(SujetTest, TheBankAndLayoutFollowTheScreenWidth) {
    struct Case {
        int width;
        const char* bank;
        int x0, y0, cell, frame;
    };
    // Each known width picks a bank file, an origin, a square cell size and a frame sprite. For
    // example, 800 gives the 64 bank, origin (560,200), 80-pixel cells and frame 42.
    const Case cases[] = {{640, "spr\\HoggarSujets52.spr", 450, 160, 64, 41},
                          {800, "spr\\HoggarSujets64.spr", 560, 200, 80, 42},
                          {1024, "spr\\HoggarSujets80.spr", 720, 256, 100, 43}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The height is three quarters of the width: 480, 600 or 768.
        StartDisplay(c.width, c.width * 3 / 4);
        KelSujet_ReloadSprBank();
        EXPECT_TRUE(KelSpr_IsValid(c.bank, 0));
        const KelSujet_Layout& layout = KelSujet_GetLayout();
        EXPECT_EQ(layout.x0, c.x0);
        EXPECT_EQ(layout.y0, c.y0);
        EXPECT_EQ(layout.cellWidth, c.cell);
        EXPECT_EQ(layout.cellHeight, c.cell);
        EXPECT_EQ(layout.frameSprite, c.frame);
    }
    // Another width (a stretch surface of that size) closes the bank and keeps layout and path.
    KelDisplay_OpenStretchSurface(1280, 1024, CPixelFormat().SetById(PIXFMT_X8R8G8B8));
    ASSERT_EQ(KelDisplay_GetScreenWidth(), 1280);
    // A real 8×8 bank file is written, so the failure to open it below comes from the width, not
    // from a missing file.
    WriteBank("spr/LDMSujets.spr", SujetBank, 8, 8);
    KelSujet_OpenSprBank("spr\\LDMSujets.spr");
    EXPECT_FALSE(KelSpr_IsValid("spr\\HoggarSujets80.spr", 0));
    EXPECT_FALSE(KelSpr_IsValid("spr\\LDMSujets.spr", 0)) << "no bank of that width to open";
    // The layout keeps the values of the last known width, 1024.
    EXPECT_EQ(KelSujet_GetLayout().x0, 720);
    // Back at a width it knows (the display's change of size), the bank of the kept path opens
    // in that size and the grid is laid out for it.
    KelDisplay_CloseStretchSurface();
    StartDisplay(640, 480);
    // Reloading at a known width reopens the Hoggar bank in the 52 size, and the layout returns to
    // its 640 values.
    KelSujet_ReloadSprBank();
    EXPECT_TRUE(KelSpr_IsValid("spr\\HoggarSujets52.spr", 0));
    EXPECT_EQ(KelSujet_GetLayout().x0, 450);
}

TEST_F(SujetTest, TheScenarioPassStartsAfterTheInitZone) {
    // Chapter 7 sets FLAG1 in its init zone. After label 1 it sets FLAG3 under the condition
    // FLAG2=0.
    tree->Write("scenar/" + tools::ChapterFileName(7), tools::ChapterWriter()
                                                           .Init()
                                                           .Set("(FLAG1=1)")
                                                           .FinInit()
                                                           .Label(1)
                                                           .Con("(FLAG2=0)")
                                                           .Set("(FLAG3=1)")
                                                           .Text());
    ASSERT_TRUE(LoadCurrentChap(7));
    debug.Clear();
    KelSujet_RunScenarioPass();
    // Only the command after the init zone runs. FLAG3 is set because FLAG2's condition holds.
    EXPECT_EQ(CommandsRun(), std::vector<std::string>{"/set(FLAG3=1)"});
    EXPECT_EQ(Interp_Flags[3], 1);
    EXPECT_EQ(Interp_Flags[1], 0) << "the init zone is not run";
}

} // namespace
