// The overlay life cycle through an overlay made here, and the forms of the real overlays'
// options that differ from it: the skull and the jewel case. On the real game modules: the
// main-loop mode, the mouse, the interface's cursor drawn into the game's window, the sprite
// banks written for each test and the game's log.
#include "game/kernel/kernel_testing.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/main.h"
#include "game/puzzles/overlay.h"
#include "game/ui/interfacejeu.h"
#include "game/ui/ui_testing.h"
#include "platform/ddraw.h"
#include "tests/game/puzzles/common/unit_game.h"
#include "tests/support/manual_clock.h"
#include "tools/writers/sprite_writer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr KelOverlayOptions TestOptions{9,
                                        "Test_Start(): deja en mode",
                                        "Test_Open() : deja ouvert.",
                                        "Test_Close() : deja fermé.",
                                        KelOverlayCursor::ResetArrow,
                                        nullptr};
constexpr KelOverlayBank TestBanks[] = {
    {"Plateau%d.spr", KelOverlayBankName::WindowWidth, "Test_ReloadSprBank() : pb plateau (%s)."},
    {"Interface.spr", KelOverlayBankName::Fixed, "Test_ReloadSprBank() : pb interface (%s)."},
};

// The interface's default cursor.
constexpr int ArrowSprite = 40;

// What the callbacks given to the overlay saw, each when it ran.
struct Seen {
    std::int32_t loop = -1;
    std::int32_t mouseX = -1;
    float speedX = -1.0f;
    bool cursor = false; // the interface still had a cursor to draw
    bool locked = false;
};
std::vector<Seen> SeenByCallbacks;
std::vector<std::pair<int, int>> Drawn;

std::size_t Presented = 0; // frames the game's window showed

// The cursor is looked for by drawing it: only outside a frame.
Seen Now(bool p_WithCursor) {
    return {KelMain_GetLoop(), KelMouse_X, KelMouse_SpeedX, p_WithCursor && KelInterfaceJeu_AffCurseur(),
            KelDisplay_IsLocked()};
}
void DrawSprites(std::int32_t p_X, std::int32_t p_Y) {
    Drawn.emplace_back(p_X, p_Y);
    SeenByCallbacks.push_back(Now(false));
}
void Record() {
    SeenByCallbacks.push_back(Now(true));
}

class Overlay : public PuzzleUnitTest {
protected:
    void SetUp() override {
        PuzzleUnitTest::SetUp();
        Names({});
        for (const char* bank : {"Interface.spr", "Plateau800.spr", "Plateau1024.spr", "GrandCrane.spr"})
            WriteBank(bank);
        Display(800, 600);
        KelMain_SetLoop(KelMain_loop_WARP);
        KelMouse_LeftClick = KelMouse_RightClick = 0;
        SeenByCallbacks.clear();
        Drawn.clear();
        Presented = 0;
        ClearLog();
    }
    void TearDown() override {
        overlay.CloseBanks();
        KelInterfaceJeu_MainClose();
        KelInterfaceJeu_Reset();
        PuzzleUnitTest::TearDown();
    }

    // The game's window at that size, the sprite library and the interface with its bank.
    void Display(std::int32_t p_Width, std::int32_t p_Height) {
        KelInterfaceJeu_MainClose();
        KelSpr_MainClose();
        KelDisplay_MainClose();
        StartDisplay(p_Width, p_Height);
        KelInterfaceJeu_Reset();
        KelInterfaceJeu_MainInit();
        WriteBank("Ecrin" + std::to_string(KelDisplay_GetScreenDepth()) + ".spr");
        // Opening the window sets its own hook: the frames it shows are counted from here.
        platform::SetDirectDrawPresentHook([](const platform::DDFrame&) { ++Presented; });
        ClearLog(); // what opening the window logged is not the test's
    }
    // A bank of 44 sprites, sprite n a 4 x 4 square of Colour(n).
    void WriteBank(const std::string& p_Name) {
        std::vector<tools::SprPicture> pictures;
        for (int n = 0; n < 44; ++n)
            pictures.push_back({4, 4, 0, 0, std::vector<std::uint32_t>(16, Colour(n))});
        const std::vector<std::uint8_t> bytes = tools::WriteSpriteFile(pictures);
        tree->Write("spr/" + p_Name, std::string(bytes.begin(), bytes.end()));
    }
    static std::uint32_t Colour(int p_Sprite) {
        return 0xFF000000u | static_cast<std::uint32_t>(30 + 5 * p_Sprite) << 16 | 0x6070u;
    }
    // The pixel of the working surface at (x, y), without its alpha; and one painted there.
    static std::uint32_t Pixel(int p_X, int p_Y) {
        KelDisplay_LockSurface();
        CBitmap* surface = KelDisplay_GetWorkingSurface();
        const std::uint32_t pixel =
            reinterpret_cast<const std::uint32_t*>(surface->m_Pixels)[p_Y * surface->m_Pitch + p_X];
        KelDisplay_UnlockSurface();
        return pixel & 0xFFFFFFu;
    }
    static void Paint(int p_X, int p_Y, std::uint32_t p_Colour) {
        KelDisplay_LockSurface();
        CBitmap* surface = KelDisplay_GetWorkingSurface();
        reinterpret_cast<std::uint32_t*>(surface->m_Pixels)[p_Y * surface->m_Pitch + p_X] = p_Colour;
        KelDisplay_UnlockSurface();
    }
    // The arrow shows at the mouse on the working surface.
    static bool ArrowAtMouse() { return Pixel(KelMouse_X + 1, KelMouse_Y + 1) == (Colour(ArrowSprite) & 0xFFFFFFu); }
    static bool BankOpen(const CString& p_Handle) { return KelSpr_IsValid(p_Handle, 0); }
    static CString Spr(const std::string& p_Name) { return KelFile_GetSprPath(p_Name.c_str()); }
    // The error lines the game logged, without their frame.
    std::vector<std::string> Errors() const {
        static const std::string Open = "<<< erreur : ", Close = " >>>";
        std::vector<std::string> errors;
        for (const std::string& line : Log())
            if (line.rfind(Open, 0) == 0 && line.size() >= Open.size() + Close.size())
                errors.push_back(line.substr(Open.size(), line.size() - Open.size() - Close.size()));
        return errors;
    }

    KelOverlay overlay{TestOptions, TestBanks};
};

TEST_F(Overlay, StartEntersItsModeAfterTheOwnResetsAndSetsTheCursor) {
    KelMouse_X = KelMouse_Y = 5;
    Var("OBJETENMAIN") = 2;
    overlay.opacity = 0.25f;
    EXPECT_TRUE(overlay.Start(&Record));
    // The own resets run in the new mode, before the mouse is put back in the centre.
    ASSERT_EQ(SeenByCallbacks.size(), 1u);
    EXPECT_EQ(SeenByCallbacks[0].loop, 9);
    EXPECT_EQ(SeenByCallbacks[0].mouseX, 5);
    EXPECT_EQ(KelMain_GetLoop(), 9);
    EXPECT_EQ(KelMouse_X, 400);
    EXPECT_EQ(KelMouse_Y, 300);
    EXPECT_EQ(Var("OBJETENMAIN"), 0); // the cursor reset empties the hand
    // The arrow is set after the reset: it is the cursor left to draw.
    KelDisplay_LockSurface();
    KelSpr_SetSurface(KelDisplay_GetWorkingSurface());
    KelDisplay_UnlockSurface();
    EXPECT_TRUE(KelInterfaceJeu_AffCurseur());
    EXPECT_TRUE(ArrowAtMouse());
    EXPECT_TRUE(overlay.IsOpen());
    EXPECT_EQ(overlay.PreviousMode(), 3);
    EXPECT_EQ(overlay.opacity, 1.0f);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Overlay, RefusedStartsAreLoggedAndKeepTheFirstPreviousMode) {
    ASSERT_TRUE(overlay.Start());
    KelMouse_X = 5;
    EXPECT_FALSE(overlay.Start(&Record)); // the mode is current
    KelMain_SetLoop(7);                   // something else took the loop meanwhile
    EXPECT_FALSE(overlay.Start(&Record)); // still open
    // Refused: nothing ran, the mode and the mouse are as they were.
    EXPECT_TRUE(SeenByCallbacks.empty());
    EXPECT_EQ(KelMain_GetLoop(), 7);
    EXPECT_EQ(KelMouse_X, 5);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Test_Start(): deja en mode", "Test_Open() : deja ouvert."}));
    EXPECT_EQ(overlay.PreviousMode(), 3);
    EXPECT_TRUE(overlay.Close());
    EXPECT_EQ(KelMain_GetLoop(), 3);
}

TEST_F(Overlay, CloseRestoresTheModeItCameFromOnceAndIsRefusedTheSecondTime) {
    for (const std::int32_t from : {3, 7}) {
        SCOPED_TRACE(from);
        KelMain_SetLoop(from);
        ASSERT_TRUE(overlay.Start());
        ClearLog();
        KelMouse_LeftClick = KelMouse_RightClick = 1;
        KelMouse_SpeedX = 2.0f;
        EXPECT_TRUE(overlay.Close());
        EXPECT_EQ(KelMain_GetLoop(), from);
        EXPECT_EQ(KelMouse_SpeedX, 0.0f);
        EXPECT_FALSE(KelInterfaceJeu_AffCurseur()); // the cursor reset
        EXPECT_EQ(CountLine("# CtrlScenarIN #"), 1u);
        EXPECT_EQ(KelMouse_LeftClick, 0);
        EXPECT_EQ(KelMouse_RightClick, 0);
        EXPECT_FALSE(overlay.IsOpen());

        KelMain_SetLoop(12);
        KelMouse_SpeedX = 2.0f;
        EXPECT_FALSE(overlay.Close());
        EXPECT_EQ(KelMain_GetLoop(), 12);
        EXPECT_EQ(KelMouse_SpeedX, 2.0f);
        EXPECT_EQ(CountLine("# CtrlScenarIN #"), 1u);
        EXPECT_EQ(Errors(), std::vector<std::string>{"Test_Close() : deja fermé."});
    }
}

TEST_F(Overlay, SkullReturnsToTheWarpModeWithoutTheScenarioPassOrRefusal) {
    KelOverlay skull(KelOverlays::CraneBagdad, KelOverlays::CraneBagdadBanks);
    KelMain_SetLoop(7);
    KelInterfaceJeu_SetCurseur(KelInterfaceJeu_GetBankName(), ArrowSprite);
    KelMouse_X = 5;
    ASSERT_TRUE(skull.Start());
    EXPECT_EQ(KelMain_GetLoop(), 15);
    EXPECT_EQ(KelMouse_X, 400);
    EXPECT_FALSE(KelInterfaceJeu_AffCurseur()); // reset, and no arrow set
    for (int close = 0; close < 2; ++close) { // no refusal when closed
        SCOPED_TRACE(close);
        KelMain_SetLoop(7);
        KelMouse_SpeedX = 2.0f;
        KelInterfaceJeu_SetCurseur(KelInterfaceJeu_GetBankName(), ArrowSprite);
        EXPECT_TRUE(skull.Close());
        EXPECT_EQ(KelMain_GetLoop(), 3);
        EXPECT_EQ(KelMouse_SpeedX, 0.0f);
        EXPECT_FALSE(KelInterfaceJeu_AffCurseur());
    }
    EXPECT_EQ(CountLine("Crane Bagdad stop"), 2u);
    EXPECT_EQ(CountLog("CtrlScenarIN"), 0u);
    EXPECT_EQ(CountLog("erreur"), 0u);
}

TEST_F(Overlay, JewelCasePutsItsGemsBackBeforeTheCursorResetAndDrawsWhenClosed) {
    KelOverlay ecrin(KelOverlays::Ecrin, KelOverlays::EcrinBanks);
    // It draws even when closed, with its own cursor: the interface's arrow is not drawn.
    KelInterfaceJeu_SetCurseur(KelInterfaceJeu_GetBankName(), ArrowSprite);
    Paint(KelMouse_X + 1, KelMouse_Y + 1, 0);
    ecrin.Frame(&DrawSprites);
    EXPECT_EQ(Drawn, (std::vector<std::pair<int, int>>{{400, 300}}));
    EXPECT_FALSE(ArrowAtMouse());
    EXPECT_FALSE(KelDisplay_IsLocked());
    EXPECT_EQ(Presented, 1u);

    ASSERT_TRUE(ecrin.Start());
    ClearLog();
    SeenByCallbacks.clear();
    KelMouse_SpeedX = 2.0f;
    KelInterfaceJeu_SetCurseur(KelInterfaceJeu_GetBankName(), ArrowSprite);
    ecrin.Close(&Record);
    // The gems go back in the mode it returns to, after the mouse and before the cursor reset.
    ASSERT_EQ(SeenByCallbacks.size(), 1u);
    EXPECT_EQ(SeenByCallbacks[0].loop, 3);
    EXPECT_EQ(SeenByCallbacks[0].speedX, 0.0f);
    EXPECT_TRUE(SeenByCallbacks[0].cursor);
    EXPECT_FALSE(KelInterfaceJeu_AffCurseur());
    EXPECT_EQ(CountLine("# CtrlScenarIN #"), 1u);
    EXPECT_EQ(CountLine("Ecrin stop"), 1u);
}

TEST_F(Overlay, FrameDrawsOverThePanoramaAroundTheCentreOnlyWhileOpen) {
    overlay.Frame(&DrawSprites);
    EXPECT_TRUE(Drawn.empty());
    EXPECT_EQ(Presented, 0u);
    ASSERT_TRUE(overlay.Start());
    // The centre follows the window's size (the window offers 640, 800 and 1024 wide).
    const struct {
        std::int32_t width, height;
        std::pair<int, int> centre;
    } cases[] = {{800, 600, {400, 300}}, {1024, 768, {512, 384}}, {640, 480, {320, 240}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Display(c.width, c.height);
        Drawn.clear();
        SeenByCallbacks.clear();
        Presented = 0;
        KelInterfaceJeu_SetCurseur(KelInterfaceJeu_GetBankName(), ArrowSprite);
        KelMouse_X = 100;
        KelMouse_Y = 80;
        Paint(KelMouse_X + 1, KelMouse_Y + 1, 0x123456);
        overlay.Frame(&DrawSprites);
        EXPECT_EQ(Drawn, (std::vector<std::pair<int, int>>{c.centre}));
        ASSERT_EQ(SeenByCallbacks.size(), 1u);
        EXPECT_TRUE(SeenByCallbacks[0].locked); // drawn on the locked working surface
        EXPECT_TRUE(ArrowAtMouse());            // the cursor over what was there
        EXPECT_FALSE(KelDisplay_IsLocked());
        EXPECT_EQ(Presented, 1u);
        EXPECT_TRUE(Errors().empty()); // the flip was not refused for a locked surface
    }
}

TEST_F(Overlay, BanksAreReopenedInPlaceForANewWidthOrDepth) {
    overlay.ReloadSprBank();
    EXPECT_EQ(overlay.Bank(0), Spr("Plateau800.spr"));
    EXPECT_EQ(overlay.Bank(1), Spr("Interface.spr"));
    EXPECT_TRUE(BankOpen(overlay.Bank(0)));
    Display(1024, 768);
    overlay.ReloadSprBank();
    EXPECT_FALSE(BankOpen(Spr("Plateau800.spr")));
    EXPECT_TRUE(BankOpen(Spr("Plateau1024.spr")));
    EXPECT_EQ(overlay.Bank(0), Spr("Plateau1024.spr"));
    EXPECT_TRUE(BankOpen(overlay.Bank(1)));

    KelOverlay ecrin(KelOverlays::Ecrin, KelOverlays::EcrinBanks);
    ecrin.ReloadSprBank();
    EXPECT_EQ(ecrin.Bank(1), Spr("Ecrin" + std::to_string(KelDisplay_GetScreenDepth()) + ".spr"));
    EXPECT_TRUE(BankOpen(ecrin.Bank(1)));

    const CString plateau = overlay.Bank(0), jewels = ecrin.Bank(1);
    overlay.CloseBanks();
    ecrin.CloseBanks();
    EXPECT_FALSE(BankOpen(plateau));
    EXPECT_FALSE(BankOpen(jewels));
    EXPECT_EQ(overlay.Bank(0), "");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Overlay, ABankThatDoesNotOpenIsLoggedAndTheOverlayStillRuns) {
    RemoveData("spr/Plateau800.spr");
    overlay.ReloadSprBank();
    EXPECT_EQ(overlay.Bank(0), "");
    EXPECT_EQ(Errors(), (std::vector<std::string>{"KelSpr_OpenBank() : le fichier spr\\Plateau800.spr est introuvable.",
                                                  "Test_ReloadSprBank() : pb plateau ()."}));
    overlay.ReloadSprBank(); // an empty handle is tried again
    EXPECT_EQ(CountLog("pb plateau ()."), 2u);
    EXPECT_TRUE(BankOpen(overlay.Bank(1)));
    ASSERT_TRUE(overlay.Start());
    overlay.Frame(&DrawSprites);
    EXPECT_EQ(Drawn.size(), 1u);
    EXPECT_FALSE(KelDisplay_IsLocked());
    EXPECT_EQ(Presented, 1u);
}

TEST_F(Overlay, TimersStepAtMostOnceAFrameAtTheirRate) {
    testing_support::ManualClock clock;
    KelOverlayTimer timer;
    timer.Restart();
    clock.Advance(0.05);
    EXPECT_FALSE(timer.Tick(15.0));
    EXPECT_NEAR(timer.Elapsed(), 0.05, 1e-9);
    clock.Advance(0.5); // a long frame still gives one step
    EXPECT_TRUE(timer.Tick(15.0));
    EXPECT_FALSE(timer.Tick(15.0));
    EXPECT_NEAR(timer.Elapsed(), 0.0, 1e-9);
}

} // namespace
