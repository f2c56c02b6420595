// The in-game interface on the real game modules: the overlays and their shared previous mode,
// the inventory pass in its order, the fade, the cursors, the centre cursor's ranges and the
// object in hand. Draws are read back from the working surface by colour (bank, picture,
// position and opacity), the presented frames through the display stand-in.
#include "game/kernel/kernel_testing.h"
#include "game/kernel/main.h"
#include "game/puzzles/puzzles_testing.h"
#include "game/puzzles/tigre.h"
#include "game/puzzles/units.h"
#include "game/ui/ui_testing.h"
#include "tests/game/kernel/invsave/invsave_fixture.h"
#include "tests/support/manual_clock.h"
#include "tools/demo/demo_tree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string Bank = "spr\\Interface.spr";
const std::string ObjetsEnMain = "spr\\HoggarObjetsEnMain.spr";
constexpr std::int32_t InterfacePictures = 44;

class InterfaceJeuTest : public InvSaveTest {
protected:
    InterfaceJeuTest() {
        // The stone of the tiger puzzle, and what the puzzles' frame looks for in the hand.
        extraObjets = {{"PAL_CAILLOU", 4}};
        for (const char* objet : tools::PuzzleHandObjetNames())
            extraObjets.emplace_back(objet, 1);
    }

    void SetUp() override {
        InvSaveTest::SetUp();
        // The interface's art: the bar, 39 centre cursor frames, the arrow and three grid cells.
        WriteBank("spr/Interface.spr", FrameBank, 8, 8, true, InterfacePictures);
        KelInterfaceJeu_Reset();
        StartDisplay(640, 480);
        KelInventaire_SetLayout();
        KelInventaire_OpenObjetBank("spr\\HoggarObjets.spr");
        KelInventaire_OpenObjetEnMainBank(ObjetsEnMain.c_str());
        KelInventaire_MainInit();
        PuzzleTigre_ResetState();
        KelMain_SetLoop(KelMain_loop_WARP);
        KelMain_TestMode = 0;
        KelMain_FlagQuit = 0;
        KelWarp_SpwClic = 0;
        platform::SetDirectDrawPresentHook([this](const platform::DDFrame& p_Frame) {
            ++presented;
            shown.width = p_Frame.width;
            shown.height = p_Frame.height;
            shown.pitch = p_Frame.pitchBytes / 4;
            const auto* pixels = static_cast<const std::uint32_t*>(p_Frame.pixels);
            shown.pixels.assign(pixels, pixels + std::size_t(shown.pitch) * std::size_t(p_Frame.height));
        });
        debug.Clear();
    }
    void TearDown() override {
        KelMain_TestMode = 0;
        KelMain_FlagQuit = 0;
        KelInterfaceJeu_Reset();
        InvSaveTest::TearDown();
    }

    // The interface back to its start state with its bank open.
    static void Restart() {
        KelInterfaceJeu_Reset();
        KelInterfaceJeu_MainInit();
    }
    // One frame of the interface, which locks the surface itself: what it presented, or when it
    // presented nothing (the warp view presents), what it left on the working surface.
    std::vector<Drawn> Pass() {
        const int before = presented;
        std::vector<Drawn> left = DrawsUnlocked([] { KelInterfaceJeu_Continue(); });
        if (presented == before) return left;
        return Scan(shown.pixels.data(), shown.width, shown.height, shown.pitch);
    }
    static std::vector<Drawn> Of(const std::vector<Drawn>& p_Draws, std::uint32_t p_Bank, std::int32_t p_Sprite = -1) {
        std::vector<Drawn> of;
        for (const Drawn& d : p_Draws)
            if (d.bank == p_Bank && (p_Sprite < 0 || d.sprite == p_Sprite)) of.push_back(d);
        return of;
    }
    // A drawing step outside the interface's passes, on the working surface as a frame of the
    // warp view targets it (a flip may have moved the surface's pixels since the last pass).
    template <class Step> std::vector<Drawn> Drawing(Step p_Step) {
        return Draws([&] {
            KelSpr_SetSurface(KelDisplay_GetWorkingSurface());
            p_Step();
        });
    }
    // The bar's opacity in a frame's draws, 0 when it was not drawn.
    static float BarOpacity(const std::vector<Drawn>& p_Draws) {
        const std::vector<Drawn> bar = Of(p_Draws, FrameBank, 0);
        return bar.empty() ? 0.0f : bar[0].opacity;
    }
    // The centre cursor's draws for one call.
    std::vector<Drawn> Centre(std::int32_t p_Kind, std::int32_t p_Pointed) {
        return Drawing([&] { KelInterfaceJeu_AffCurseurCentre(p_Kind, p_Pointed); });
    }
    static std::int32_t CentreFrame() {
        std::int32_t first, end, frame;
        KelInterfaceJeu_GetCentre(first, end, frame);
        return frame;
    }

    // Enables subjects for MARCHAND and makes him the character clicked.
    void TalkTo(const char* p_Subjects) {
        KelSujet_OpenSprBank("spr\\HoggarSujets.spr");
        KelSujet_EnableSuj((std::string("MARCHAND,") + p_Subjects + ")").c_str());
        Interp_Var("CLICPERSO") = Id(DefName_SectionPersonnages, "MARCHAND");
    }

    testing_support::ManualClock clock{500.0};
    int presented = 0; // frames the display presented
    struct {
        std::vector<std::uint32_t> pixels;
        std::int32_t width = 0, height = 0, pitch = 0;
    } shown; // the last of them
};

TEST_F(InterfaceJeuTest, BankOpenedAtStartAndAMissingOneLogged) {
    EXPECT_EQ(KelInterfaceJeu_GetBankName(), Bank.c_str());
    EXPECT_TRUE(KelSpr_IsValid(Bank.c_str(), InterfacePictures - 1));
    // A reload closes the bank before opening it again: the file's new contents are read.
    WriteBank("spr/Interface.spr", FrameBank, 8, 8, true, 20);
    KelInterfaceJeu_ReloadSprBank();
    EXPECT_EQ(KelInterfaceJeu_GetBankName(), Bank.c_str());
    EXPECT_TRUE(KelSpr_IsValid(Bank.c_str(), 19));
    EXPECT_FALSE(KelSpr_IsValid(Bank.c_str(), 20));

    std::filesystem::remove(tree->Root() + "/Datas/spr/Interface.spr");
    KelInterfaceJeu_ReloadSprBank();
    EXPECT_EQ(KelInterfaceJeu_GetBankName(), "");
    EXPECT_FALSE(KelSpr_IsValid(Bank.c_str(), 0)) << "the old bank was closed";
    EXPECT_EQ(ErrorLines("KelInterfaceJeu_MainInit() : pb ouverture spr de l'interface ()."), 1);
    KelInterfaceJeu_MainClose(); // no bank: nothing to close, nothing logged
    EXPECT_EQ(ErrorLines("KelInterfaceJeu"), 1);

    WriteBank("spr/Interface.spr", FrameBank, 8, 8, true, InterfacePictures);
    KelInterfaceJeu_ReloadSprBank();
    ASSERT_TRUE(KelSpr_IsValid(Bank.c_str(), 0));
    KelInterfaceJeu_MainClose();
    EXPECT_FALSE(KelSpr_IsValid(Bank.c_str(), 0)) << "shut-down closes the bank";
}

TEST_F(InterfaceJeuTest, OpeningTheInventoryEmptiesTheHandAndShowsTheArrow) {
    KelInventaire_AddObjet(5, 3);
    KelInterfaceJeu_SetObjetEnMain(5);
    EXPECT_EQ(Interp_Var("OBJETENMAIN"), 5);
    KelMouse_X = 7, KelMouse_Y = 9;
    KelInterfaceJeu_OpenInventaire();
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_INVENTAIRE);
    EXPECT_EQ(std::tuple(KelMouse_X, KelMouse_Y), std::tuple(320, 240)) << "the mouse is put at the centre";
    EXPECT_TRUE(debug.Contains("# CtrlScenarIN #")) << "the scenario's pass runs on the opening";
    EXPECT_TRUE(KelInterfaceJeu_IsInventaireOpen());
    EXPECT_EQ(Interp_Var("OBJETENMAIN"), 0);
    EXPECT_TRUE(Drawing([] { EXPECT_FALSE(KelInterfaceJeu_AffObjetEnMain()); }).empty());
    KelMouse_X = 123, KelMouse_Y = 45;
    const std::vector<Drawn> cursor = Drawing([] { EXPECT_TRUE(KelInterfaceJeu_AffCurseur()); });
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(std::tuple(cursor[0].bank, cursor[0].sprite, cursor[0].left, cursor[0].top, cursor[0].opacity),
              std::tuple(FrameBank, 40, 123, 45, 1.0f));

    KelInterfaceJeu_OpenInventaire();
    EXPECT_EQ(ErrorLines("KelInterfaceJeu_OpenInventaire() : inventaire déjà ouvert."), 1);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_INVENTAIRE);
    KelMouse_LeftClick = KelMouse_RightClick = 1;
    KelMouse_SpeedX = KelMouse_SpeedY = 3.0f;
    KelInterfaceJeu_CloseInventaire();
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    EXPECT_EQ(std::tuple(KelMouse_SpeedX, KelMouse_SpeedY), std::tuple(0.0f, 0.0f)) << "the warp speed is reset";
    EXPECT_EQ(KelMouse_LeftClick + KelMouse_RightClick, 0);
    EXPECT_TRUE(Drawing([] { EXPECT_FALSE(KelInterfaceJeu_AffCurseur()); }).empty());
    KelInterfaceJeu_CloseInventaire();
    EXPECT_EQ(ErrorLines("KelInterfaceJeu_CloseInventaire() : inventaire déjà fermé."), 1);
}

TEST_F(InterfaceJeuTest, PickingAnObjectClosesTheInventoryThenPutsItInHand) {
    KelInventaire_AddObjet(5, 3);
    KelInterfaceJeu_OpenInventaire();
    for (int i = 0; i < 6; ++i) { // the bar fades in fully
        clock.Advance(0.021);
        Pass();
    }
    // The cursor is drawn after the bar: over it, the bar's corner is the cursor's.
    KelMouse_X = 316, KelMouse_Y = 437;
    presented = 0;
    const std::vector<Drawn> frame = Pass();
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(ErrorLines("lockée"), 0) << "unlocked before the flip";
    EXPECT_FALSE(KelDisplay_IsLocked());
    ASSERT_EQ(Of(frame, ObjetBank).size(), 1u);
    EXPECT_EQ(std::tuple(Of(frame, ObjetBank)[0].sprite, Of(frame, ObjetBank)[0].opacity), std::tuple(3, 1.0f));
    ASSERT_EQ(Of(frame, FrameBank, 40).size(), 1u);
    EXPECT_EQ(std::tuple(Of(frame, FrameBank, 40)[0].left, Of(frame, FrameBank, 40)[0].top), std::tuple(316, 437));
    EXPECT_TRUE(Of(frame, FrameBank, 0).empty());

    // A click on the first slot: the frame's scenario checks and the puzzles run, the
    // inventory closes and the object goes into the hand.
    Interp_Var("EXIT") = 1;
    Puzzle_FlagTour = 1;
    KelMouse_X = 40, KelMouse_Y = 450, KelMouse_LeftClick = 1;
    presented = 0;
    Pass();
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(KelMain_FlagQuit, 1) << "the frame's scenario checks ran";
    EXPECT_EQ(Puzzle_FlagTour, 0) << "the puzzles' frame ran";
    EXPECT_FALSE(KelInterfaceJeu_IsInventaireOpen());
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    // Closing emptied the hand first; the object went into it after.
    EXPECT_EQ(Interp_Var("OBJETENMAIN"), 5);
    const std::vector<Drawn> hand = Drawing([] { EXPECT_TRUE(KelInterfaceJeu_AffObjetEnMain()); });
    ASSERT_EQ(hand.size(), 1u);
    EXPECT_EQ(std::tuple(hand[0].bank, hand[0].sprite, hand[0].CentreX(), hand[0].CentreY(), hand[0].opacity),
              std::tuple(ObjetBank, 3, 320, 240, 1.0f));

    // The tiger puzzle's aim hides the stone in hand without emptying the hand.
    tools::PuzzleWorld world;
    world.wam = "PALEO.wam";
    tools::PuzzleView view;
    view.id = 26;
    world.views = {view};
    tools::WritePuzzleWorld(tree->Root() + "/Datas", "hoggar", world, false);
    KelWam_Load("PALEO.wam");
    Interp_Var("VUE") = 26;
    const std::int32_t stone = Id(DefName_SectionObjets, "PAL_CAILLOU");
    KelInventaire_AddObjet(stone, 4);
    KelInterfaceJeu_SetObjetEnMain(stone);
    PuzzleTigre_Continue(wam_zclic{});
    ASSERT_TRUE(PuzzleTigre_Aiming());
    EXPECT_TRUE(Drawing([] { EXPECT_FALSE(KelInterfaceJeu_AffObjetEnMain()); }).empty());
    EXPECT_EQ(Interp_Var("OBJETENMAIN"), stone);
    Interp_Var("VUE") = 1; // out of the tiger's view the aim no longer hides it
    EXPECT_EQ(Drawing([] { EXPECT_TRUE(KelInterfaceJeu_AffObjetEnMain()); }).size(), 1u);

    // The scenario takes the object away: the next frame empties the hand.
    KelInventaire_RemoveObjet(stone);
    EXPECT_FALSE(KelInterfaceJeu_AffObjetEnMain());
    EXPECT_EQ(Interp_Var("OBJETENMAIN"), 0);
}

TEST_F(InterfaceJeuTest, InvalidObjectsAndSpritesKeepThePreviousState) {
    KelInventaire_AddObjet(5, 3);
    KelInventaire_AddObjet(6, 99);
    KelInterfaceJeu_SetObjetEnMain(5);
    KelInterfaceJeu_SetObjetEnMain(7);
    EXPECT_EQ(ErrorLines("KelInterfaceJeu_SetObjetEnMain() : id invalide (7)."), 1);
    KelInterfaceJeu_SetObjetEnMain(6);
    EXPECT_EQ(ErrorLines("KelInterfaceJeu_SetObjetEnMain() : sprite objet en main invalide (" + ObjetsEnMain + ",99)."),
              1);
    EXPECT_EQ(Interp_Var("OBJETENMAIN"), 5);
    EXPECT_EQ(Of(Drawing([] { KelInterfaceJeu_AffObjetEnMain(); }), ObjetBank, 3).size(), 1u);

    KelInterfaceJeu_SetCurseur(Bank.c_str(), 40);
    KelInterfaceJeu_SetCurseur(Bank.c_str(), InterfacePictures);
    EXPECT_EQ(ErrorLines("KelInterfaceJeu_SetCurseur() : sprite curseur invalide (spr\\Interface.spr,44)."), 1);
    const std::vector<Drawn> cursor = Drawing([] { KelInterfaceJeu_AffCurseur(); });
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(cursor[0].sprite, 40);
    // ResetCurseur also empties the hand.
    KelInterfaceJeu_ResetCurseur();
    EXPECT_FALSE(KelInterfaceJeu_AffCurseur());
    EXPECT_EQ(Interp_Var("OBJETENMAIN"), 0);

    EXPECT_FALSE(KelInterfaceJeu_AffCurseurWarp());
    KelInterfaceJeu_SetCurseurWarp(ObjetsEnMain.c_str(), 2);
    KelInterfaceJeu_SetCurseurWarp(ObjetsEnMain.c_str(), -1);
    EXPECT_EQ(ErrorLines("KelInterfaceJeu_SetCurseurWarp() : sprite invalide."), 1);
    // Outside the overlays each pass draws the puzzle's cursor at the centre.
    presented = 0;
    const std::vector<Drawn> pass = Drawing([] { KelInterfaceJeu_Continue(); });
    ASSERT_EQ(pass.size(), 1u);
    EXPECT_EQ(std::tuple(pass[0].bank, pass[0].sprite, pass[0].CentreX(), pass[0].CentreY()),
              std::tuple(ObjetBank, 2, 320, 240));
    EXPECT_EQ(presented, 0) << "the warp view presents its own frames";
    KelInterfaceJeu_ClearCurseurWarp();
    EXPECT_FALSE(KelInterfaceJeu_AffCurseurWarp());
}

TEST_F(InterfaceJeuTest, BarFadesInOverFiveStepsAndOutAfterTheClose) {
    KelInventaire_AddObjet(5, 3);
    KelInterfaceJeu_OpenInventaire();
    std::vector<float> bar;
    std::vector<Drawn> firstBar;
    for (int i = 0; i < 7; ++i) {
        for (double advance : {0.01, 0.011}) { // 0.01 is not above 1/50 s: no step
            const std::vector<Drawn> frame = Pass();
            bar.push_back(BarOpacity(frame));
            // The inventory's slots are drawn with the same opacity.
            const std::vector<Drawn> slots = Of(frame, ObjetBank);
            EXPECT_EQ(slots.empty() ? 0.0f : slots[0].opacity, bar.back()) << "frame " << bar.size();
            if (firstBar.empty()) firstBar = Of(frame, FrameBank, 0);
            clock.Advance(advance);
        }
    }
    // Drawn before the pass's step: 0 until the first step, then five steps of 0.2.
    EXPECT_EQ(bar, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.2f, 0.2f, 0.4f, 0.4f, 0.6f, 0.6f, 0.8f, 0.8f, 1.0f, 1.0f,
                                       1.0f}));
    // At the bottom centre.
    ASSERT_EQ(firstBar.size(), 1u);
    EXPECT_EQ(std::tuple(firstBar[0].CentreX(), firstBar[0].CentreY()), std::tuple(320, 480 - 39));

    KelInterfaceJeu_CloseInventaire();
    bar.clear();
    std::vector<float> fades;
    presented = 0;
    for (int i = 0; i < 8; ++i) {
        clock.Advance(0.021);
        bar.push_back(BarOpacity(Pass()));
        fades.push_back(KelInterfaceJeu_GetFade());
    }
    // Five steps down: the fifth lands near zero and is still drawn (invisibly), the sixth below
    // zero, and then the fade-out stops.
    EXPECT_EQ(bar, (std::vector<float>{0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(fades[0], 0.8f);
    EXPECT_FLOAT_EQ(fades[3], 0.2f);
    EXPECT_GT(fades[4], 0.0f);
    EXPECT_LT(fades[4], 1e-6f);
    EXPECT_LT(fades[5], 0.0f);
    EXPECT_EQ(fades[7], fades[5]) << "no step once below zero";
    EXPECT_EQ(presented, 0) << "the warp view presents the fade-out's frames";
}

TEST_F(InterfaceJeuTest, CentreCursorRanges) {
    // (kind, pointed) and the first frame drawn after the call that chose the range.
    struct Case {
        std::int32_t kind, pointed, first, end;
    } cases[] = {{1, 0, 1, 13},  {2, 0, 1, 13},  {3, 0, 25, 40}, {1, 1, 13, 25},
                 {2, 1, 13, 25}, {3, 1, 25, 40}, {1, 2, 25, 40}, {4, 7, 25, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "," << c.pointed);
        Restart();
        Centre(c.kind == 1 && c.pointed == 0 ? 3 : 1, 0); // another range first
        const std::vector<Drawn> drawn = Centre(c.kind, c.pointed);
        std::int32_t first, end, frame;
        KelInterfaceJeu_GetCentre(first, end, frame);
        EXPECT_EQ(std::tuple(first, end), std::tuple(c.first, c.end));
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].sprite, c.first);
    }
    // Kind 0 or less over no animation keeps the range, which starts valid.
    Restart();
    const std::vector<Drawn> drawn = Centre(0, 0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].sprite, 1);
}

TEST_F(InterfaceJeuTest, CentreCursorLoopsAtFifteenFramesASecond) {
    std::vector<std::int32_t> drawn;
    const auto Frames = [&](std::int32_t kind, int n) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(1.0 / 15.0 + 1e-6);
            const std::vector<Drawn> frame = Centre(kind, 0);
            ASSERT_EQ(frame.size(), 1u);
            const Drawn& d = frame[0];
            EXPECT_EQ(std::tuple(d.bank, d.CentreX(), d.CentreY(), d.opacity), std::tuple(FrameBank, 320, 240, 1.0f));
            drawn.push_back(d.sprite);
        }
    };
    Frames(1, 14);
    EXPECT_EQ(drawn, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2}));
    drawn.clear();
    Frames(3, 16); // an action zone: at once frame 25, then 25 to 39
    ASSERT_EQ(drawn.size(), 16u);
    EXPECT_EQ(drawn.front(), 25);
    EXPECT_EQ(drawn[14], 39);
    EXPECT_EQ(drawn[15], 25);
    drawn.clear();
    Frames(2, 1); // back over a link: frame 1 again
    EXPECT_EQ(drawn, (std::vector<std::int32_t>{1}));
    // Faster calls keep the frame.
    const std::vector<Drawn> a = Centre(1, 0);
    const std::vector<Drawn> b = Centre(1, 0);
    ASSERT_EQ(a.size() + b.size(), 2u);
    EXPECT_EQ(a[0].sprite, b[0].sprite);
    // Kind 1000 or more, or the test chapter, advance the frames without drawing.
    Centre(3, 0);
    const std::int32_t before = CentreFrame();
    clock.Advance(0.1);
    EXPECT_TRUE(Centre(1000, 0).empty());
    KelMain_TestMode = 1;
    clock.Advance(0.1);
    EXPECT_TRUE(Centre(3, 0).empty());
    EXPECT_EQ(CentreFrame(), before + 2);
}

TEST_F(InterfaceJeuTest, ChoosingASubject) {
    // The chapter's pass sees the subject chosen.
    tree->Write("scenar/" + tools::ChapterFileName(7),
                tools::ChapterWriter().Init().FinInit().Label(1).Con("(SUJET=11)").Set("(FLAG3=1)").Text());
    ASSERT_TRUE(LoadCurrentChap(7));
    TalkTo("SUJ_A,SUJ_B");
    KelWarp_SpwClic = 4;
    KelInterfaceJeu_OpenChooseSujet();
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_CHOOSESUJET);
    EXPECT_EQ(std::tuple(KelMouse_X, KelMouse_Y), std::tuple(320, 240));
    KelInterfaceJeu_OpenChooseSujet();
    EXPECT_EQ(ErrorLines("KelInterfaceJeu_OpenChooseSujet() : la selection du sujet est déjà ouvert."), 1);

    // Without a click the grid and the cursor are drawn and presented.
    presented = 0;
    const std::vector<Drawn> grid = Pass();
    EXPECT_EQ(presented, 1);
    const std::vector<Drawn> icons = Of(grid, SujetBank);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(std::tuple(icons[0].sprite, icons[1].sprite), std::tuple(10, 11));
    EXPECT_EQ(Of(grid, FrameBank, 40).size(), 1u);
    EXPECT_TRUE(KelInterfaceJeu_IsChooseSujetOpen());
    // The cursor is drawn after the grid: over an icon, the icon's corner is the cursor's.
    KelMouse_X = icons[1].left, KelMouse_Y = icons[1].top;
    const std::vector<Drawn> over = Pass();
    ASSERT_EQ(Of(over, FrameBank, 40).size(), 1u);
    EXPECT_EQ(std::tuple(Of(over, FrameBank, 40)[0].left, Of(over, FrameBank, 40)[0].top),
              std::tuple(icons[1].left, icons[1].top));
    EXPECT_TRUE(KelInterfaceJeu_IsChooseSujetOpen());

    KelMouse_LeftClick = 1; // on subject 11's cell
    Pass();
    EXPECT_EQ(Interp_Flags[3], 1) << "the scenario pass saw SUJET 11";
    EXPECT_EQ(Interp_Var("SUJET"), -2);
    EXPECT_EQ(Interp_Var("CLICPERSO"), 0);
    EXPECT_EQ(KelWarp_SpwClic, -1);
    EXPECT_FALSE(KelInterfaceJeu_IsChooseSujetOpen());
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
    KelInterfaceJeu_CloseChooseSujet();
    EXPECT_EQ(ErrorLines("KelInterfaceJeu_CloseChooseSujet() : la selection du sujet est déjà fermée."), 1);
    EXPECT_EQ(ErrorLines("KelInterfaceJeu"), 2);
}

TEST_F(InterfaceJeuTest, BothOverlaysShareOnePreviousMode) {
    KelInterfaceJeu_OpenInventaire();  // from 3
    KelInterfaceJeu_OpenChooseSujet(); // from 7: the one variable now holds 7
    KelInterfaceJeu_CloseChooseSujet();
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_INVENTAIRE);
    KelInterfaceJeu_CloseInventaire();
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_INVENTAIRE);
}

} // namespace
