// The display service over the DirectDraw stand-in: the size fallbacks, the working and stretch
// surfaces, the lock flag, the presentation with its retried stretch, and the thumbnails.
#include "framework/ddwindow.h"
#include "framework/directdraw.h"
#include "framework/draw2d.h"
#include "game/kernel/kernel_testing.h"
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"
#include "platform/present.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tests/support/manual_clock.h"

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

CPixelFormat Format(PixelFormatId p_Id) {
    return CPixelFormat().SetById(p_Id);
}

class DisplayTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        platform::ResetDirectDrawStandIn();
        platform::SetOfferedDisplayModes({});
        KelConfig_FullScreen = 1;
        OpenLog();
    }

    void TearDown() override {
        if (KelDisplay_IsLocked()) KelDisplay_UnlockSurface();
        KelDisplay_MainClose();
        platform::ResetDirectDrawStandIn();
        KernelTest::TearDown();
    }

    void Start(std::int32_t p_Width, std::int32_t p_Height, PixelFormatId p_Format = PIXFMT_R5G6B5) {
        KelConfig_ScreenWidth = p_Width;
        KelConfig_ScreenHeight = p_Height;
        KelConfig_PixelFormat = Format(p_Format);
        KelDisplay_MainInit();
    }

    std::size_t Count(const std::string& p_Pattern) {
        const std::string log = LogText();
        const std::regex re(p_Pattern);
        return static_cast<std::size_t>(
            std::distance(std::sregex_iterator(log.begin(), log.end(), re), std::sregex_iterator()));
    }

    // Frames shown in the window so far.
    static std::uint64_t Presented() { return platform::LastPresentedFrame().serial; }
};

TEST_F(DisplayTest, TheRequestedSizeFallsBackInOrder) {
    struct Case {
        std::vector<platform::DDOfferedMode> offered;
        std::int32_t width, height;
        std::int32_t expectedWidth, expectedHeight;
        std::size_t listings; // each display-mode search logs the whole list once
    } cases[] = {
        {{}, 1280, 1024, 1024, 768, 2},
        {{}, 800, 600, 800, 600, 1},
        {{{800, 600, 16}, {640, 480, 16}}, 1024, 768, 800, 600, 3},
        {{{640, 480, 16}, {1024, 768, 32}}, 800, 600, 640, 480, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        platform::SetOfferedDisplayModes(c.offered);
        const std::size_t before = Count("x y z= 640 - 480 r5g6b5");
        Start(c.width, c.height);
        EXPECT_EQ(KelDisplay_GetRequestedWidth(), c.expectedWidth);
        EXPECT_EQ(KelDisplay_GetRequestedHeight(), c.expectedHeight);
        EXPECT_EQ(KelDisplay_GetWindowWidth(), c.expectedWidth);
        EXPECT_EQ(KelDisplay_GetScreenHeight(), c.expectedHeight);
        CPixelFormat obtained;
        KelDisplay_GetPixelFormat(obtained);
        EXPECT_EQ(obtained, Format(PIXFMT_R5G6B5));
        EXPECT_EQ(Count("x y z= 640 - 480 r5g6b5") - before, c.listings);
        KelDisplay_MainClose();
    }
}

TEST_F(DisplayTest, NoModeInTheRequestedFormatShowsTheBoxAndQuits) {
    platform::SetOfferedDisplayModes({{640, 480, 32}, {1024, 768, 32}});
    EXPECT_EXIT(Start(800, 600, PIXFMT_R5G6B5), testing::ExitedWithCode(KelError_ExitCode),
                "Resolution not found. Update video driver ");
}

// A window opens in the format a full screen of the depth asked has (the desktop is 32 bits), so
// that switching between them never changes what the game draws in. The display's one 16-bit
// layout is r5g6b5: a game asking r5g5b5 is told once at each opening that it got another.
TEST_F(DisplayTest, AWindowAndAFullScreenOpenInTheSameFormat) {
    const struct {
        PixelFormatId asked, obtained;
    } cases[] = {{PIXFMT_R5G6B5, PIXFMT_R5G6B5},
                 {PIXFMT_R5G5B5, PIXFMT_R5G6B5},
                 {PIXFMT_R8G8B8, PIXFMT_R8G8B8},
                 {PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8}};
    for (const auto& c : cases) {
        for (const bool fullScreen : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << Format(c.asked).GetDescription().c_str() << ", full screen " << fullScreen);
            KelConfig_FullScreen = fullScreen ? 1 : 0;
            const std::size_t before = Count("le pixel format obtenu n'est pas celui demandé");
            Start(640, 480, c.asked);
            const std::size_t told = c.asked == c.obtained ? 0 : 1;
            for (const bool switched : {!fullScreen, fullScreen}) {
                ASSERT_EQ(KelDisplay_IsFullScreen(), !switched);
                CPixelFormat drawn, screen;
                KelDisplay_GetPixelFormat(drawn);
                KelDisplay_GetScreenPixelFormat(screen);
                EXPECT_EQ(drawn, Format(c.obtained));
                EXPECT_EQ(screen, Format(c.obtained));
                EXPECT_EQ(KelDisplay_GetScreenDepth(), c.asked == PIXFMT_X8R8G8B8 ? 32
                                                       : c.asked == PIXFMT_R8G8B8 ? 24
                                                                                  : 16);
                KelDisplay_SetFullScreen(switched);
            }
            EXPECT_EQ(Count("le pixel format obtenu n'est pas celui demandé") - before, 3 * told);
            KelDisplay_MainClose();
        }
    }
    EXPECT_EQ(Count("PixelFormat obtenu  = r5g6b5a0 - 16 bits"), 6u);
}

TEST_F(DisplayTest, ScreenDepthCountsTheMasksOf16BitFormats) {
    const struct {
        PixelFormatId format;
        std::int32_t depth;
    } cases[] = {{PIXFMT_R5G6B5, 16},
                 {PIXFMT_R8G8B8, 24},
                 {PIXFMT_X8R8G8B8, 32},
                 // the display's 16-bit mode is r5g6b5: the surfaces drawn on are, whatever was asked
                 {PIXFMT_R5G5B5, 16}};
    for (const auto& c : cases) {
        Start(640, 480, c.format);
        EXPECT_EQ(KelDisplay_GetScreenDepth(), c.depth);
        KelDisplay_MainClose();
    }
}

TEST_F(DisplayTest, TheStretchSurfaceIsTheWorkingSurfaceWhileOpen) {
    Start(800, 600);
    CBitmap* back = KelDisplay_GetBackSurface();
    KelDisplay_OpenStretchSurface(640, 480, Format(PIXFMT_R5G6B5));
    EXPECT_NE(KelDisplay_GetWorkingSurface(), back);
    EXPECT_EQ(KelDisplay_GetDrawSurface(), KelDisplay_GetWorkingSurface());
    EXPECT_EQ(KelDisplay_GetScreenWidth(), 640);
    EXPECT_EQ(KelDisplay_GetScreenHeight(), 480);
    EXPECT_EQ(KelDisplay_GetWindowWidth(), 800);

    KelDisplay_OpenStretchSurface(320, 200, Format(PIXFMT_R5G6B5));
    EXPECT_EQ(Count("une surface est déjà allouée"), 1u);
    EXPECT_EQ(KelDisplay_GetScreenWidth(), 640);

    // Windowed and back keep a stretch surface of the same size.
    KelDisplay_SetFullScreen(false);
    EXPECT_FALSE(KelDisplay_IsFullScreen());
    EXPECT_EQ(KelDisplay_GetScreenWidth(), 640);
    KelDisplay_SetFullScreen(true);
    EXPECT_EQ(KelDisplay_GetScreenWidth(), 640);
    EXPECT_EQ(KelDisplay_GetWindowWidth(), 800);

    KelDisplay_CloseStretchSurface();
    EXPECT_EQ(KelDisplay_GetWorkingSurface(), back);
    EXPECT_EQ(KelDisplay_GetScreenWidth(), 800);
    KelDisplay_CloseStretchSurface();
    EXPECT_EQ(Count("pas de stretch surface"), 1u);
}

// Movies are decoded at the screen depth into surfaces of the window's format: the depth
// chosen in the options, in a window as in full screen.
TEST_F(DisplayTest, ScreenDepthIsTheDepthOfTheWindowObtained) {
    const struct {
        bool fullScreen;
        PixelFormatId started, changed;
        std::int32_t depth;
    } cases[] = {
        {false, PIXFMT_R5G6B5, PIXFMT_R5G6B5, 16},
        {false, PIXFMT_X8R8G8B8, PIXFMT_R5G6B5, 16},
        {false, PIXFMT_R5G6B5, PIXFMT_X8R8G8B8, 32},
        {false, PIXFMT_X8R8G8B8, PIXFMT_R5G5B5, 16}, // the display's 16-bit layout is r5g6b5
        {true, PIXFMT_X8R8G8B8, PIXFMT_R5G6B5, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "full screen " << c.fullScreen << ", " << c.changed);
        KelConfig_FullScreen = c.fullScreen ? 1 : 0;
        Start(800, 600, c.started);
        KelDisplay_SetNewScreenSize(800, 600, Format(c.changed));
        EXPECT_EQ(KelDisplay_GetScreenDepth(), c.depth);
        CPixelFormat drawn;
        KelDisplay_GetPixelFormat(drawn);
        EXPECT_EQ(static_cast<std::int32_t>(drawn.m_BitsPerPixel), c.depth);
        KelDisplay_MainClose();
    }
}

// A window's presentation blits the working surface, which then still holds the frame shown; a
// full-screen flip hands back an older buffer of the chain. Drawing after the presentation
// counts too.
TEST_F(DisplayTest, TheWorkingSurfaceHoldsTheFrameShownAfterABlitUntilDrawnInto) {
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "window");
        KelConfig_FullScreen = fullScreen ? 1 : 0;
        Start(640, 480);
        ASSERT_EQ(KelDisplay_IsFullScreen(), fullScreen);
        EXPECT_EQ(KelDisplay_GetWorkingSurfaceFrame(), 0u) << "nothing shown yet";
        const std::uint64_t before = Presented();
        KelDisplay_WindowFlip(0);
        EXPECT_EQ(Presented(), before + 1);
        EXPECT_NE(KelDisplay_GetShownFrame(), 0u);
        EXPECT_EQ(KelDisplay_GetWorkingSurfaceFrame(), fullScreen ? 0u : KelDisplay_GetShownFrame());
        KelDisplay_LockSurface();
        KelDisplay_UnlockSurface();
        EXPECT_EQ(KelDisplay_GetWorkingSurfaceFrame(), 0u) << "drawn into since";
        KelDisplay_MainClose();
    }
}

// Which frame the working surface holds after each presentation: a window's blit leaves it the
// frame shown; a flip chain hands back the buffer that comes round from the front, which holds
// the frame shown as many flips before as the chain has buffers less one (at first the black of
// a new chain: not known). Each frame is painted its own colour, which the surface must show.
// Drawing into the surface, or a clear of the window's own (as on activation), forgets it.
TEST_F(DisplayTest, TheWorkingSurfaceHoldsTheFrameItsBufferShowedLast) {
    const struct {
        const char* name;
        std::int32_t fullScreen;
        std::uint32_t failedChains; // flip chains the driver refused before
        int buffers;                // of the chain; 0: presented by a blit
    } cases[] = {
        {"window", 0, 0, 0},
        {"three buffers", 1, 0, 3},
        {"two buffers", 1, 1, 2},
        {"a primary alone", 1, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KelConfig_FullScreen = c.fullScreen;
        if (c.failedChains != 0)
            platform::FailDirectDrawCall(platform::DDCall::CreateSurface, platform::DDERR_OUTOFVIDEOMEMORY, 0,
                                         c.failedChains);
        Start(640, 480, PIXFMT_X8R8G8B8);
        ASSERT_EQ(CDirectDrawWindow::Current->ChainBuffers(), c.buffers);
        EXPECT_EQ(KelDisplay_GetWorkingSurfaceFrame(), 0u) << "nothing shown yet";
        std::map<std::uint64_t, std::uint32_t> colours; // of the frames shown
        std::vector<std::uint64_t> shown;
        const std::size_t behind = c.buffers == 0 ? 0 : static_cast<std::size_t>(c.buffers - 1);
        for (std::uint32_t flip = 0; flip < 6; ++flip) {
            const std::uint64_t held = KelDisplay_GetWorkingSurfaceFrame();
            EXPECT_EQ(held, flip > behind ? shown[flip - 1 - behind] : 0u) << "before flip " << flip;
            KelDisplay_LockSurface();
            CBitmap& surface = *KelDisplay_GetWorkingSurface();
            if (held != 0) {
                EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(surface.m_Pixels)[0] & 0xFFFFFF,
                          colours[held])
                    << "before flip " << flip;
            }
            const std::uint32_t colour = 0x102030u * (flip + 1);
            Clear(surface, 0xFF000000 | colour);
            KelDisplay_UnlockSurface();
            EXPECT_EQ(KelDisplay_GetWorkingSurfaceFrame(), 0u) << "drawn into";
            KelDisplay_WindowFlip(0);
            shown.push_back(KelDisplay_GetShownFrame());
            EXPECT_EQ(colours.count(shown.back()), 0u) << "each frame has a name of its own";
            colours[shown.back()] = colour;
            EXPECT_EQ(KelDisplay_GetWorkingSurfaceFrame() == KelDisplay_GetShownFrame(), c.buffers == 0);
        }
        CDirectDrawWindow::Current->Clear(0, false);
        EXPECT_EQ(KelDisplay_GetWorkingSurfaceFrame(), 0u) << "cleared";
        KelDisplay_WindowFlip(0);
        EXPECT_EQ(KelDisplay_GetWorkingSurfaceFrame(), c.buffers == 0 ? KelDisplay_GetShownFrame() : 0u)
            << "the chain's buffers forgotten";
        KelDisplay_MainClose();
    }
}

TEST_F(DisplayTest, AScreenSizeChangeKeepsTheStretchSurfaceWhenAnyDimensionDiffers) {
    const struct {
        std::int32_t width, height;
        PixelFormatId format;
        bool stretched; // the 640x480 16-bit logical surface stays
    } cases[] = {
        {1024, 768, PIXFMT_X8R8G8B8, true}, // all three differ
        {1024, 768, PIXFMT_R5G6B5, true},   // only the size differs
        {640, 480, PIXFMT_X8R8G8B8, true},  // only the depth differs
        {640, 480, PIXFMT_R5G6B5, false},   // the new mode is the logical size itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Start(800, 600);
        KelDisplay_OpenStretchSurface(640, 480, Format(PIXFMT_R5G6B5));
        KelDisplay_SetNewScreenSize(c.width, c.height, Format(c.format));
        EXPECT_EQ(KelDisplay_GetWindowWidth(), c.width);
        EXPECT_EQ(KelDisplay_GetWorkingSurface() != KelDisplay_GetBackSurface(), c.stretched);
        EXPECT_EQ(KelDisplay_GetScreenWidth(), 640);
        EXPECT_EQ(KelDisplay_GetScreenHeight(), 480);
        CPixelFormat screen;
        KelDisplay_GetScreenPixelFormat(screen);
        EXPECT_EQ(screen, Format(c.format));
        KelDisplay_CloseStretchSurface();
        KelDisplay_MainClose();
    }
}

// The modules above the display hear of a new size once the window re-opened at it, in the
// order they registered, each once; a switch between window and full screen changes neither
// size nor format and tells nobody; a module that left is not told.
std::vector<std::string> Heard;
void FirstHears(std::int32_t p_Width, std::int32_t p_Height) {
    Heard.push_back("first " + std::to_string(p_Width) + "x" + std::to_string(p_Height) + " window " +
                    std::to_string(KelDisplay_GetWindowWidth()) + " " +
                    std::to_string(KelDisplay_GetScreenDepth()));
}
void SecondHears(std::int32_t p_Width, std::int32_t) {
    Heard.push_back("second " + std::to_string(p_Width));
}

TEST_F(DisplayTest, ASizeOrFormatChangeTellsTheRegisteredModulesInTheirOrder) {
    Heard.clear();
    Start(800, 600, PIXFMT_X8R8G8B8);
    KelDisplay_AddModeChangeHandler(&FirstHears);
    KelDisplay_AddModeChangeHandler(&SecondHears);
    KelDisplay_AddModeChangeHandler(&FirstHears);
    KelDisplay_SetFullScreen(false);
    KelDisplay_SetFullScreen(true);
    EXPECT_TRUE(Heard.empty());
    KelDisplay_SetNewScreenSize(640, 480, Format(PIXFMT_R5G6B5));
    KelDisplay_RemoveModeChangeHandler(&FirstHears);
    KelDisplay_RemoveModeChangeHandler(&FirstHears);
    KelDisplay_SetNewScreenSize(1024, 768, Format(PIXFMT_R5G6B5));
    KelDisplay_RemoveModeChangeHandler(&SecondHears);
    KelDisplay_SetNewScreenSize(800, 600, Format(PIXFMT_R5G6B5));
    EXPECT_EQ(Heard, (std::vector<std::string>{"first 640x480 window 640 16", "second 640", "second 1024"}));
}

// A handler may end another module's registration or start one during the round: the one that
// left is not told (it may be gone), the one that came is told from the next change on.
void ThirdHears(std::int32_t p_Width, std::int32_t);
void RemovesSecondAddsThird(std::int32_t p_Width, std::int32_t) {
    Heard.push_back("first " + std::to_string(p_Width));
    KelDisplay_RemoveModeChangeHandler(&SecondHears);
    KelDisplay_AddModeChangeHandler(&ThirdHears);
}
void ThirdHears(std::int32_t p_Width, std::int32_t) {
    Heard.push_back("third " + std::to_string(p_Width));
}
// One removed and added again during the round is a new registration: it waits too.
void AddsSecondAgain(std::int32_t p_Width, std::int32_t) {
    Heard.push_back("again " + std::to_string(p_Width));
    KelDisplay_RemoveModeChangeHandler(&SecondHears);
    KelDisplay_AddModeChangeHandler(&SecondHears);
}

TEST_F(DisplayTest, AHandlerRemovedDuringTheRoundIsNotCalledAndOneAddedWaitsForTheNext) {
    Heard.clear();
    Start(800, 600, PIXFMT_X8R8G8B8);
    KelDisplay_AddModeChangeHandler(&RemovesSecondAddsThird);
    KelDisplay_AddModeChangeHandler(&SecondHears);
    KelDisplay_SetNewScreenSize(640, 480, Format(PIXFMT_R5G6B5));
    KelDisplay_SetNewScreenSize(1024, 768, Format(PIXFMT_R5G6B5));
    KelDisplay_RemoveModeChangeHandler(&RemovesSecondAddsThird);
    KelDisplay_RemoveModeChangeHandler(&ThirdHears);
    EXPECT_EQ(Heard, (std::vector<std::string>{"first 640", "first 1024", "third 1024"}));

    Heard.clear();
    KelDisplay_AddModeChangeHandler(&AddsSecondAgain);
    KelDisplay_AddModeChangeHandler(&SecondHears);
    KelDisplay_SetNewScreenSize(640, 480, Format(PIXFMT_R5G6B5));
    KelDisplay_RemoveModeChangeHandler(&AddsSecondAgain);
    KelDisplay_SetNewScreenSize(800, 600, Format(PIXFMT_R5G6B5));
    KelDisplay_RemoveModeChangeHandler(&SecondHears);
    EXPECT_EQ(Heard, (std::vector<std::string>{"again 640", "second 800"}));
}

// What the modules above draw over each frame presented: drawn in the order they registered, once
// each however often registered, only while registered; and known to draw while one is shown.
std::vector<std::string> Overlaid;
bool OverlayShown = false;
void FirstOverlay(CBitmap&) {
    Overlaid.push_back("first");
}
void SecondOverlay(CBitmap&) {
    Overlaid.push_back("second");
}
bool Shown() {
    return OverlayShown;
}
bool NeverShown() {
    return false;
}
constexpr KelDisplay_Overlay First{&FirstOverlay, &NeverShown}, Second{&SecondOverlay, &Shown};

TEST_F(DisplayTest, OverlaysAreDrawnOverEachFramePresentedInTheirOrderWhileRegistered) {
    Start(640, 480);
    Overlaid.clear();
    KelDisplay_AddOverlay(&Second);
    KelDisplay_AddOverlay(&First);
    KelDisplay_AddOverlay(&Second);
    KelDisplay_WindowFlip(0);
    EXPECT_EQ(Overlaid, (std::vector<std::string>{"second", "first"}));
    OverlayShown = false;
    EXPECT_FALSE(KelDisplay_FlipDrawsOverlays());
    OverlayShown = true;
    EXPECT_TRUE(KelDisplay_FlipDrawsOverlays());
    KelDisplay_RemoveOverlay(&Second);
    KelDisplay_RemoveOverlay(&Second);
    EXPECT_FALSE(KelDisplay_FlipDrawsOverlays());
    Overlaid.clear();
    KelDisplay_WindowFlipArea(CPixelRect(0, 0, 9, 9));
    KelDisplay_RemoveOverlay(&First);
    KelDisplay_WindowFlip(0);
    EXPECT_EQ(Overlaid, (std::vector<std::string>{"first"}));
}

TEST_F(DisplayTest, LockedSurfaceRefusesPresentationAndChanges) {
    Start(640, 480);
    KelDisplay_WindowFlip(0);
    const std::uint64_t before = Presented();
    EXPECT_GT(before, 0u);

    KelDisplay_LockSurface();
    CBitmap* working = KelDisplay_GetWorkingSurface();
    EXPECT_NE(working->m_Pixels, nullptr);
    EXPECT_EQ(working->m_Flags & (CBitmap::ReadLock | CBitmap::WriteLock),
              CBitmap::ReadLock | CBitmap::WriteLock);
    KelDisplay_LockSurface();
    EXPECT_EQ(Count("surface déjà lockée"), 1u);

    KelDisplay_WindowFlip(0);
    KelDisplay_SetFullScreen(false);
    KelDisplay_OpenStretchSurface(320, 200, Format(PIXFMT_R5G6B5));
    KelDisplay_SetNewScreenSize(1024, 768, Format(PIXFMT_R5G6B5));
    EXPECT_EQ(Presented(), before);
    EXPECT_TRUE(KelDisplay_IsFullScreen());
    EXPECT_EQ(KelDisplay_GetWindowWidth(), 640);
    EXPECT_EQ(Count("KelDisplay_WindowFlip\\(\\): surface lockée\\."), 1u);
    EXPECT_EQ(Count("surface lockée\\."), 4u);

    KelDisplay_UnlockSurface();
    EXPECT_EQ(working->m_Flags & CBitmap::LockBits, 0u);
    KelDisplay_UnlockSurface();
    EXPECT_EQ(Count("surface déjà unlockée"), 1u);
    KelDisplay_WindowFlip(0);
    EXPECT_EQ(Presented(), before + 1);
}

TEST_F(DisplayTest, TheStretchIsRetriedWhileStillDrawing) {
    testing_support::ManualClock clock; // the 1 ms sleeps only yield
    Start(640, 480);
    KelDisplay_OpenStretchSurface(320, 240, Format(PIXFMT_R5G6B5));
    platform::FailDirectDrawCall(platform::DDCall::Blt, platform::DDERR_WASSTILLDRAWING, 0, 5);
    const std::uint64_t before = Presented();
    KelDisplay_WindowFlip(0);
    EXPECT_EQ(Presented(), before + 1);
    EXPECT_EQ(Count("Pb lors du blit direct draw\\. erreur No -2005532132"), 1u);
    EXPECT_EQ(Count("BUSY erreur No"), 4u);
    EXPECT_EQ(Count("apres un Busy"), 0u);
}

TEST_F(DisplayTest, AStretchThatStaysBusyIsFatalError10) {
    testing_support::ManualClock clock;
    tree->Write("loc/text/fra/Errors.txt", "#NEW 10 blit en panne\r\n");
    Start(640, 480);
    KelDisplay_OpenStretchSurface(320, 240, Format(PIXFMT_R5G6B5));
    platform::FailDirectDrawCall(platform::DDCall::Blt, platform::DDERR_WASSTILLDRAWING, 0, 1001);
    EXPECT_THROW(KelDisplay_WindowFlip(0), GameQuit);
    EXPECT_EQ(Count("BUSY erreur No"), 1000u);
    EXPECT_EQ(Count("apres un Busy erreur No -2005532132"), 1u);
    EXPECT_EQ(Count("<<< ERREUR: blit en panne \\(KelDisplay_StretchSurface\\(\\) : blit refusé, erreur No "
                    "-2005532132\\) >>>"),
              1u);
}

TEST_F(DisplayTest, AnotherBlitFailureIsNotRetried) {
    Start(640, 480);
    KelDisplay_OpenStretchSurface(320, 240, Format(PIXFMT_R5G6B5));
    platform::FailDirectDrawCall(platform::DDCall::Blt, platform::DDERR_SURFACELOST);
    EXPECT_THROW(KelDisplay_WindowFlip(0), GameQuit);
    EXPECT_EQ(Count("BUSY erreur No"), 0u);
    EXPECT_EQ(Count("apres un Busy erreur No -2005532222"), 1u);
    // Both interface addresses are reported whole, after the first failure and the last.
    char addresses[64];
    std::snprintf(addresses, sizeof addresses, "src %llx dst %llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(
                      static_cast<CDirectDrawSurface*>(KelDisplay_GetWorkingSurface())->m_Surface)),
                  static_cast<unsigned long long>(
                      reinterpret_cast<std::uintptr_t>(CDirectDrawWindow::BackSurface.m_Surface)));
    EXPECT_EQ(Count(std::string("<<< erreur : ") + addresses + " >>>\r\n"), 2u) << LogText();
}

TEST_F(DisplayTest, ThumbnailsOfABlackScreenAreDarkGrey) {
    Start(800, 600, PIXFMT_R5G6B5);
    KelDisplay_Clear();
    KelDisplay_CopyScreen();
    KelDisplay_TakeThumbnails();
    const std::uint32_t sizes[][2] = {{85, 65}, {65, 50}, {52, 40}};
    for (int i = 0; i < KelDisplay_ThumbnailCount; ++i) {
        SCOPED_TRACE(i);
        CDirectDrawSurface& thumbnail = *KelDisplay_GetThumbnail(i);
        EXPECT_EQ(thumbnail.m_Width, sizes[i][0]);
        EXPECT_EQ(thumbnail.m_Height, sizes[i][1]);
        EXPECT_EQ(thumbnail.m_PixelFormat, Format(PIXFMT_X8R8G8B8));
        thumbnail.Lock(0);
        std::size_t grey = 0;
        for (std::uint32_t y = 0; y < thumbnail.m_Height; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(thumbnail.m_Pixels) + y * thumbnail.m_Pitch;
            for (std::uint32_t x = 0; x < thumbnail.m_Width; ++x)
                grey += (row[x] & 0xFFFFFF) == 0x080808;
        }
        thumbnail.Unlock();
        EXPECT_EQ(grey, sizes[i][0] * sizes[i][1]);
        EXPECT_GT(KelDisplay_GetThumbnailSize(i), 0);
        EXPECT_LE(KelDisplay_GetThumbnailSize(i), KelDisplay_ThumbnailBufferSize);
        EXPECT_NE(KelDisplay_GetThumbnailData(i), nullptr);
    }
    KelDisplay_FreeThumbnailData();
    EXPECT_EQ(KelDisplay_GetThumbnailData(0), nullptr);
}

TEST_F(DisplayTest, DarkPixelsAreRaisedAndOthersKept) {
    CMemorySurface surface(4, 1, Format(PIXFMT_X8R8G8B8));
    surface.Allocate();
    auto* p = reinterpret_cast<std::uint32_t*>(surface.m_Pixels);
    const std::uint32_t in[] = {0x000000, 0x070707, 0x080000, 0x123456};
    const std::uint32_t out[] = {0x080808, 0x080808, 0x080000, 0x123456}; // x8: no alpha
    std::copy(std::begin(in), std::end(in), p);
    KelDisplay_RaiseDarkPixels(surface);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p[i], out[i]) << i;
}

} // namespace
