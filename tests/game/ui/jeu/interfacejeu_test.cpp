// The in-game interface: the overlays and their shared previous mode, the inventory pass in its
// order, the fade, the cursors, the centre cursor's ranges and the object in hand.
#include "game/ui/interfacejeu.h"
#include "game/ui/ui_testing.h"

#include "game/kernel/input.h"
#include "tests/support/manual_clock.h"
#include "tests/game/ui/jeu/fake_peers.h"
#include "game/warp/warp.h"

#include <gtest/gtest.h>

namespace {

const std::string Bank = "spr\\Interface.spr";

class InterfaceJeuTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        KelInterfaceJeu_Reset();
        KelInterfaceJeu_MainInit();
        fake::Get().calls.clear();
    }
    void TearDown() override { KelInterfaceJeu_Reset(); }

    // The calls made by one step.
    template <class Step> std::vector<std::string> Calls(Step&& p_Step) {
        fake::Get().calls.clear();
        p_Step();
        return fake::Get().calls;
    }
    // The opacities the bar was drawn with during the steps.
    std::vector<float> BarOpacities() {
        std::vector<float> out;
        for (const fake::Draw& d : fake::DrawsOf(Bank))
            if (d.sprite == 0) out.push_back(d.opacity);
        return out;
    }

    testing_support::ManualClock clock{500.0};
};

TEST_F(InterfaceJeuTest, BankOpenedAtStartAndAMissingOneLogged) {
    EXPECT_EQ(KelInterfaceJeu_GetBankName(), Bank.c_str());
    EXPECT_EQ(Calls([] { KelInterfaceJeu_ReloadSprBank(); }),
              (std::vector<std::string>{"KelSpr_CloseBank(" + Bank + ")", "KelSpr_OpenBank(" + Bank + ")"}));
    fake::Get().banks.erase(Bank);
    KelInterfaceJeu_ReloadSprBank();
    EXPECT_EQ(KelInterfaceJeu_GetBankName(), "");
    EXPECT_EQ(fake::Get().errors.back(), "KelInterfaceJeu_MainInit() : pb ouverture spr de l'interface ().");
    EXPECT_EQ(Calls([] { KelInterfaceJeu_MainClose(); }), (std::vector<std::string>{"KelSpr_CloseBank()"}));
}

TEST_F(InterfaceJeuTest, OpeningTheInventoryEmptiesTheHandAndShowsTheArrow) {
    fake::Get().inventory = {{5, 3}};
    KelInterfaceJeu_SetObjetEnMain(5);
    EXPECT_EQ(fake::Var("OBJETENMAIN"), 5);
    EXPECT_EQ(Calls([] { KelInterfaceJeu_OpenInventaire(); }),
              (std::vector<std::string>{"KelMain_SetLoop(7)", "KelMouse_ResetPosition", "CtrlScenarIN"}));
    EXPECT_TRUE(KelInterfaceJeu_IsInventaireOpen());
    EXPECT_EQ(fake::Var("OBJETENMAIN"), 0);
    EXPECT_FALSE(KelInterfaceJeu_AffObjetEnMain());
    KelMouse_X = 123, KelMouse_Y = 45;
    EXPECT_TRUE(KelInterfaceJeu_AffCurseur());
    const fake::Draw cursor = fake::Get().draws.back();
    EXPECT_EQ(std::tuple(cursor.bank, cursor.sprite, cursor.x, cursor.y, cursor.opacity, cursor.centred),
              std::tuple(Bank, 40, 123, 45, 1.0f, false));

    KelInterfaceJeu_OpenInventaire();
    EXPECT_EQ(fake::Get().errors.back(), "KelInterfaceJeu_OpenInventaire() : inventaire déjà ouvert.");
    KelMouse_LeftClick = KelMouse_RightClick = 1;
    EXPECT_EQ(Calls([] { KelInterfaceJeu_CloseInventaire(); }),
              (std::vector<std::string>{"KelMain_SetLoop(3)", "KelMouse_ResetWarpSpeed"}));
    EXPECT_EQ(KelMouse_LeftClick + KelMouse_RightClick, 0);
    EXPECT_FALSE(KelInterfaceJeu_AffCurseur());
    KelInterfaceJeu_CloseInventaire();
    EXPECT_EQ(fake::Get().errors.back(), "KelInterfaceJeu_CloseInventaire() : inventaire déjà fermé.");
}

TEST_F(InterfaceJeuTest, PickingAnObjectClosesTheInventoryThenPutsItInHand) {
    fake::Get().inventory = {{5, 3}};
    KelInterfaceJeu_OpenInventaire();
    fake::Get().picked = 5;
    EXPECT_EQ(Calls([] { KelInterfaceJeu_Continue(); }),
              (std::vector<std::string>{"Lock", "KelSpr_SetSurface", "KelWarp_Draw", "KelInventaire_Draw",
                                        "KelSpr_AffCentre", "KelSpr_Aff", "Unlock", "KelInventaire_Update",
                                        "KelDisplay_WindowFlip(0)", "Interp_GereFrame", "KelMain_SetLoop(3)",
                                        "KelMouse_ResetWarpSpeed", "Puzzle_Continue"}));
    EXPECT_FALSE(KelInterfaceJeu_IsInventaireOpen());
    EXPECT_EQ(fake::Get().loop, 3);
    // Closing emptied the hand first; the object went into it after.
    EXPECT_EQ(fake::Var("OBJETENMAIN"), 5);
    fake::Get().draws.clear();
    EXPECT_TRUE(KelInterfaceJeu_AffObjetEnMain());
    const fake::Draw hand = fake::Get().draws.back();
    EXPECT_EQ(std::tuple(hand.bank, hand.sprite, hand.x, hand.y, hand.centred),
              std::tuple(std::string("objets"), 3, 400, 300, true));
    // The tiger puzzle's aim hides it without emptying the hand.
    fake::Get().aiming = true;
    EXPECT_FALSE(KelInterfaceJeu_AffObjetEnMain());
    EXPECT_EQ(fake::Var("OBJETENMAIN"), 5);
    fake::Get().aiming = false;
    // The scenario takes the object away: the next frame empties the hand.
    fake::Get().inventory.clear();
    EXPECT_FALSE(KelInterfaceJeu_AffObjetEnMain());
    EXPECT_EQ(fake::Var("OBJETENMAIN"), 0);
}

TEST_F(InterfaceJeuTest, InvalidObjectsAndSpritesKeepThePreviousState) {
    fake::Get().inventory = {{5, 3}, {6, 99}};
    KelInterfaceJeu_SetObjetEnMain(5);
    KelInterfaceJeu_SetObjetEnMain(7);
    EXPECT_EQ(fake::Get().errors.back(), "KelInterfaceJeu_SetObjetEnMain() : id invalide (7).");
    KelInterfaceJeu_SetObjetEnMain(6);
    EXPECT_EQ(fake::Get().errors.back(),
              "KelInterfaceJeu_SetObjetEnMain() : sprite objet en main invalide (objets,99).");
    EXPECT_EQ(fake::Var("OBJETENMAIN"), 5);

    KelInterfaceJeu_SetCurseur(Bank, 40);
    KelInterfaceJeu_SetCurseur(Bank, 44);
    EXPECT_EQ(fake::Get().errors.back(),
              "KelInterfaceJeu_SetCurseur() : sprite curseur invalide (spr\\Interface.spr,44).");
    KelInterfaceJeu_AffCurseur();
    EXPECT_EQ(fake::Get().draws.back().sprite, 40);
    // ResetCurseur also empties the hand.
    KelInterfaceJeu_ResetCurseur();
    EXPECT_FALSE(KelInterfaceJeu_AffCurseur());
    EXPECT_EQ(fake::Var("OBJETENMAIN"), 0);

    EXPECT_FALSE(KelInterfaceJeu_AffCurseurWarp());
    KelInterfaceJeu_SetCurseurWarp("objets", 2);
    KelInterfaceJeu_SetCurseurWarp("objets", -1);
    EXPECT_EQ(fake::Get().errors.back(), "KelInterfaceJeu_SetCurseurWarp() : sprite invalide.");
    // Outside the overlays each pass draws the puzzle's cursor at the centre.
    fake::Get().draws.clear();
    KelInterfaceJeu_Continue();
    ASSERT_EQ(fake::Get().draws.size(), 1u);
    EXPECT_EQ(std::tuple(fake::Get().draws[0].sprite, fake::Get().draws[0].x, fake::Get().draws[0].centred),
              std::tuple(2, 400, true));
    KelInterfaceJeu_ClearCurseurWarp();
    EXPECT_FALSE(KelInterfaceJeu_AffCurseurWarp());
}

TEST_F(InterfaceJeuTest, BarFadesInOverFiveStepsAndOutAfterTheClose) {
    KelInterfaceJeu_OpenInventaire();
    for (int i = 0; i < 7; ++i) {
        KelInterfaceJeu_Continue();
        clock.Advance(0.01); // not above 1/50 s: no step
        KelInterfaceJeu_Continue();
        clock.Advance(0.011);
    }
    // Drawn before the pass's step: 0 until the first step, then five steps of 0.2.
    EXPECT_EQ(BarOpacities(), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.2f, 0.2f, 0.4f, 0.4f, 0.6f, 0.6f, 0.8f,
                                                  0.8f, 1.0f, 1.0f, 1.0f}));
    // The inventory's slots are drawn with the same opacity, at the bottom centre.
    const fake::Draw bar = fake::DrawsOf(Bank)[0];
    EXPECT_EQ(std::tuple(bar.x, bar.y, bar.centred), std::tuple(400, 600 - 39, true));
    EXPECT_EQ(fake::DrawsOf("inventaire").size(), 14u);

    KelInterfaceJeu_CloseInventaire();
    fake::Get().draws.clear();
    fake::Get().calls.clear();
    for (int i = 0; i < 8; ++i) {
        clock.Advance(0.021);
        KelInterfaceJeu_Continue();
    }
    const std::vector<float> out = BarOpacities();
    ASSERT_EQ(out.size(), 6u); // five steps down, once more near zero, then none
    EXPECT_FLOAT_EQ(out[0], 0.8f);
    EXPECT_FLOAT_EQ(out[3], 0.2f);
    EXPECT_GT(out[4], 0.0f);
    EXPECT_LT(out[4], 1e-6f);
    EXPECT_LT(out[5], 0.0f);
    EXPECT_EQ(std::count(fake::Get().calls.begin(), fake::Get().calls.end(), "KelDisplay_WindowFlip(0)"), 0);
}

TEST_F(InterfaceJeuTest, CentreCursorRanges) {
    // (kind, pointed) and the first frame drawn after the call that chose the range.
    struct Case {
        std::int32_t kind, pointed, first, end;
    } cases[] = {{1, 0, 1, 13},  {2, 0, 1, 13},  {3, 0, 25, 40}, {1, 1, 13, 25},
                 {2, 1, 13, 25}, {3, 1, 25, 40}, {1, 2, 25, 40}, {4, 7, 25, 40}};
    for (const Case& c : cases) {
        KelInterfaceJeu_Reset();
        KelInterfaceJeu_AffCurseurCentre(c.kind == 1 && c.pointed == 0 ? 3 : 1, 0); // another range first
        KelInterfaceJeu_AffCurseurCentre(c.kind, c.pointed);
        std::int32_t first, end, frame;
        KelInterfaceJeu_GetCentre(first, end, frame);
        EXPECT_EQ(std::tuple(first, end), std::tuple(c.first, c.end)) << c.kind << "," << c.pointed;
    }
    // Kind 0 or less over no animation keeps the range, which starts valid.
    KelInterfaceJeu_Reset();
    fake::Get().draws.clear();
    KelInterfaceJeu_AffCurseurCentre(0, 0);
    EXPECT_EQ(fake::Get().draws.back().sprite, 1);
}

TEST_F(InterfaceJeuTest, CentreCursorLoopsAtFifteenFramesASecond) {
    std::vector<std::int32_t> drawn;
    const auto Frames = [&](std::int32_t kind, int n) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(1.0 / 15.0 + 1e-6);
            fake::Get().draws.clear();
            KelInterfaceJeu_AffCurseurCentre(kind, 0);
            if (!fake::Get().draws.empty()) {
                const fake::Draw d = fake::Get().draws.back();
                EXPECT_EQ(std::tuple(d.x, d.y, d.opacity, d.centred), std::tuple(400, 300, 1.0f, true));
                drawn.push_back(d.sprite);
            }
        }
    };
    Frames(1, 14);
    EXPECT_EQ(drawn, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2}));
    drawn.clear();
    Frames(3, 16); // an action zone: at once frame 25, then 25 to 39
    EXPECT_EQ(drawn.front(), 25);
    EXPECT_EQ(drawn[14], 39);
    EXPECT_EQ(drawn[15], 25);
    drawn.clear();
    Frames(2, 1); // back over a link: frame 1 again
    EXPECT_EQ(drawn, (std::vector<std::int32_t>{1}));
    // Faster calls keep the frame.
    drawn.clear();
    fake::Get().draws.clear();
    KelInterfaceJeu_AffCurseurCentre(1, 0);
    KelInterfaceJeu_AffCurseurCentre(1, 0);
    EXPECT_EQ(fake::Get().draws[0].sprite, fake::Get().draws[1].sprite);
    // Kind 1000 or more, or the test chapter, advance the frames without drawing.
    KelInterfaceJeu_AffCurseurCentre(3, 0);
    std::int32_t first, end, before, after;
    KelInterfaceJeu_GetCentre(first, end, before);
    fake::Get().draws.clear();
    clock.Advance(0.1);
    KelInterfaceJeu_AffCurseurCentre(1000, 0);
    KelMain_TestMode = 1;
    clock.Advance(0.1);
    KelInterfaceJeu_AffCurseurCentre(3, 0);
    EXPECT_TRUE(fake::Get().draws.empty());
    KelInterfaceJeu_GetCentre(first, end, after);
    EXPECT_EQ(after, before + 2);
}

TEST_F(InterfaceJeuTest, ChoosingASubject) {
    KelWarp_SpwClic = 4;
    fake::Var("CLICPERSO") = 2;
    KelInterfaceJeu_OpenChooseSujet();
    EXPECT_EQ(fake::Get().loop, 8);
    KelInterfaceJeu_OpenChooseSujet();
    EXPECT_EQ(fake::Get().errors.back(),
              "KelInterfaceJeu_OpenChooseSujet() : la selection du sujet est déjà ouvert.");
    // Without a click the grid is drawn and presented.
    EXPECT_EQ(Calls([] { KelInterfaceJeu_Continue(); }),
              (std::vector<std::string>{"Lock", "KelSpr_SetSurface", "KelWarp_Draw", "KelSujet_DrawChoice",
                                        "KelSpr_Aff", "Unlock", "KelDisplay_WindowFlip(0)",
                                        "KelSujet_GetClickedSujet"}));
    fake::Get().sujet = 11;
    KelInterfaceJeu_Continue();
    EXPECT_EQ(fake::Get().sujetSeenByPass, 11);
    EXPECT_EQ(fake::Var("SUJET"), -2);
    EXPECT_EQ(fake::Var("CLICPERSO"), 0);
    EXPECT_EQ(KelWarp_SpwClic, -1);
    EXPECT_FALSE(KelInterfaceJeu_IsChooseSujetOpen());
    EXPECT_EQ(fake::Get().loop, 3);
    KelInterfaceJeu_CloseChooseSujet();
    EXPECT_EQ(fake::Get().errors.size(), 2u);
}

TEST_F(InterfaceJeuTest, BothOverlaysShareOnePreviousMode) {
    KelInterfaceJeu_OpenInventaire();  // from 3
    KelInterfaceJeu_OpenChooseSujet(); // from 7: the one variable now holds 7
    KelInterfaceJeu_CloseChooseSujet();
    EXPECT_EQ(fake::Get().loop, 7);
    KelInterfaceJeu_CloseInventaire();
    EXPECT_EQ(fake::Get().loop, 7);
}

} // namespace
