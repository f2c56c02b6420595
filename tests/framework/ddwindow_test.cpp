// The display window and its pump, headless on SDL's dummy driver.
#include "framework/ddwindow.h"
#include "framework/draw2d.h"
#include "framework/dxinput.h"
#include "framework/exceptions.h"
#include "framework/keytables.h"
#include "platform/ddraw_testing.h"
#include "platform/dinput.h"
#include "platform/dinput_testing.h"
#include "platform/present.h"
#include "platform/present_testing.h"
#include "platform/sync.h"
#include "platform/window_testing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Log of every input callback the pump makes, in order; tests compare it whole, so a missing,
// extra or reordered call fails the check.
std::vector<std::string> g_events;

// DXLastKey is read while the callback runs, so the pump must set it before calling; FeedKey(0x1E,
// true) therefore logs "down 30".
void OnKeyDown(CKeyEvent*) { g_events.push_back("down " + std::to_string(DXLastKey)); }
void OnKeyUp(CKeyEvent*) { g_events.push_back("up " + std::to_string(DXLastKey)); }
void OnMove(CMouseEvent*) { g_events.push_back("move"); }
// The test expects FeedMouseButton(0, ...) to log 1 here and button 1 to log 2.
void OnButtonDown(CMouseEvent*) { g_events.push_back("bdown " + std::to_string(DXMouseButtonChanged)); }
void OnButtonUp(CMouseEvent*) { g_events.push_back("bup " + std::to_string(DXMouseButtonChanged)); }

// Builds a format from its table id; used for both the display format and the depth format.
CPixelFormat Named(PixelFormatId p_Id) {
    CPixelFormat f;
    f.SetById(p_Id);
    return f;
}

class DisplayWindowTest : public testing::Test {
protected:
    // The video driver variable must be set before anything touches SDL, so it is set once here,
    // before any test opens the window; IsMainThread is called on the thread that runs the tests.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        IsMainThread();
    }
    // Every test starts from the same state: input reset, log empty, the logging callbacks
    // installed, the mouse at the origin with a 1:1 speed and both buttons up.
    void SetUp() override {
        ResetInput();
        g_events.clear();
        DXOnKeyDown = CKeyCallback(&OnKeyDown);
        DXOnKeyUp = CKeyCallback(&OnKeyUp);
        DXOnMouseMove = CMouseCallback(&OnMove);
        DXOnMouseButtonDown = CMouseCallback(&OnButtonDown);
        DXOnMouseButtonUp = CMouseCallback(&OnButtonUp);
        DXMousePos = {};
        DXMouseSpeed = {1.0f, 1.0f};
        DXMouseButtons = {0, 0};
    }
    // Empty holders replace the callbacks so none of this file's functions, nor a holder swapped
    // in by a test, outlives the test.
    void TearDown() override {
        DXOnKeyDown = CKeyCallbackHolder();
        DXOnKeyUp = CKeyCallbackHolder();
        DXOnMouseMove = CMouseCallbackHolder();
        DXOnMouseButtonDown = CMouseCallbackHolder();
        DXOnMouseButtonUp = CMouseCallbackHolder();
    }
    // One window, built on first use, serves every test of the suite; tests reopen it instead of
    // building another.
    static CDirectDrawWindow& Window() {
        static CDirectDrawWindow window;
        return window;
    }
    // Closing first makes each Open start from a closed window, whatever the previous test left;
    // the depth format is always D16.
    static void Open(int w, int h, PixelFormatId format, std::uint32_t flags) {
        Window().Close();
        Window().Open(w, h, Named(format), flags, Named(PIXFMT_D16), "Kelmora window test");
    }
};

} // namespace

TEST_F(DisplayWindowTest, OpensWindowedAndFullScreenInEveryDisplayFormat) {
    struct Case {
        int w, h;
        PixelFormatId format;
        std::uint32_t flags;
    } cases[] = {{640, 480, PIXFMT_R5G6B5, 0},
                 {800, 600, PIXFMT_R5G6B5, WINDOW_FULLSCREEN},
                 {640, 480, PIXFMT_R5G5B5, WINDOW_FULLSCREEN},
                 {1024, 768, PIXFMT_X8R8G8B8, WINDOW_FULLSCREEN},
                 {800, 600, PIXFMT_R8G8B8, WINDOW_FULLSCREEN},
                 {800, 600, PIXFMT_X8R8G8B8, 0},
                 {640, 480, PIXFMT_R5G5B5, 0},
                 {800, 600, PIXFMT_R8G8B8, 0}};
    // Windowed and full-screen cases alternate, so each Open also switches between the two modes.
    for (const auto& c : cases) {
        Open(c.w, c.h, c.format, c.flags);
        // The back buffer is a static of the class, reached without the instance.
        CDirectDrawSurface& back = CDirectDrawWindow::BackSurface;
        EXPECT_EQ(back.m_Width, static_cast<std::uint32_t>(c.w)) << c.w << "x" << c.h;
        EXPECT_EQ(back.m_Height, static_cast<std::uint32_t>(c.h));
        // Full screen takes the mode's format, and a window the same one (the desktop is 32
        // bits): a switch between them draws on in it. The 16-bit modes are r5g6b5.
        const PixelFormatId expected = c.format == PIXFMT_R5G5B5 ? PIXFMT_R5G6B5 : c.format;
        // For example, {640, 480, PIXFMT_R5G5B5, 0} expects an R5G6B5 back buffer, while R8G8B8
        // and X8R8G8B8 come back unchanged.
        EXPECT_EQ(back.m_PixelFormat, Named(expected)) << Named(c.format).GetDescription().c_str();
        // The mouse clip is inclusive: a 640x480 window gives (0, 0, 639, 479).
        EXPECT_EQ(DXMouseClip, CPixelRect(0, 0, c.w - 1, c.h - 1));
        EXPECT_TRUE(Window().m_Active) << "a shown window counts as active headless";
        // Flip returns 0 on success.
        EXPECT_EQ(Window().Flip(), 0);
    }
}

TEST_F(DisplayWindowTest, PresentedFrameEqualsWhatWasDrawn) {
    for (std::uint32_t flags : {0u, WINDOW_FULLSCREEN}) {
        Open(640, 480, PIXFMT_R5G6B5, flags);
        CDirectDrawSurface& back = CDirectDrawWindow::BackSurface;
        // Colours are given as 0xAARRGGBB; the captured frame holds 0xRRGGBB, so this blue reads
        // back as 0x0000FF.
        Clear(back, 0xFF0000FF);
        // The rectangle's corners are inclusive: (10, 20)-(29, 39) covers 20x20 pixels, so both
        // corners are red and (30, 39), one past the right edge, is still blue.
        FillRectangle(back, CPixelRect(10, 20, 29, 39), 0xFFFF0000);
        ASSERT_EQ(Window().Flip(), 0);
        const CapturedFrame frame = LastPresentedFrame();
        ASSERT_EQ(frame.width, 640) << flags;
        ASSERT_EQ(frame.height, 480);
        // The captured pixels are row-major with a stride of exactly 640.
        auto at = [&](int x, int y) { return frame.pixels[static_cast<std::size_t>(y * 640 + x)]; };
        EXPECT_EQ(at(0, 0), 0x0000FFu);
        EXPECT_EQ(at(10, 20), 0xFF0000u);
        EXPECT_EQ(at(29, 39), 0xFF0000u);
        EXPECT_EQ(at(30, 39), 0x0000FFu);
    }
}

// A flip of an area sends that part and compares only its rows with the frame kept, windowed
// and full screen; the frame shown is the back buffer all the same. Drawing outside the area is
// not shown by such a flip, and the next whole flip shows it.
TEST_F(DisplayWindowTest, AFlipOfAnAreaComparesOnlyItsRowsAndShowsTheBackBuffer) {
    // Windowed, and full screen with a separate back buffer.
    for (std::uint32_t flags : {0u, WINDOW_FULLSCREEN | WINDOW_SEPARATE_BACKBUFFER}) {
        Open(640, 480, PIXFMT_X8R8G8B8, flags);
        CDirectDrawSurface& back = CDirectDrawWindow::BackSurface;
        Clear(back, 0xFF0000FF);
        // A whole flip first, so the kept frame is all blue and the area flip is compared against
        // a known picture.
        ASSERT_EQ(Window().Flip(), 0);
        FillRectangle(back, CPixelRect(300, 200, 339, 229), 0xFFFF0000);
        // This green square lies outside the area; it shows whether the area flip leaks drawing
        // outside the area.
        FillRectangle(back, CPixelRect(0, 0, 9, 9), 0xFF00FF00);
        const CPixelRect area(300, 200, 339, 229);
        // The row counter is cumulative, so the difference measures one flip: rows 200 to 229 of
        // the area make 30.
        const std::uint64_t before = RowsComparedWithLastFrame();
        ASSERT_EQ(Window().Flip(&area), 0);
        EXPECT_EQ(RowsComparedWithLastFrame() - before, 30u) << flags;
        CapturedFrame frame = LastPresentedFrame();
        ASSERT_EQ(frame.width, 640);
        auto at = [&](int x, int y) { return frame.pixels[static_cast<std::size_t>(y * 640 + x)]; };
        EXPECT_EQ(at(300, 200), 0xFF0000u);
        EXPECT_EQ(at(339, 229), 0xFF0000u);
        EXPECT_EQ(at(340, 229), 0x0000FFu);
        EXPECT_EQ(at(5, 5), 0x0000FFu) << "outside the area";
        const std::uint64_t whole = RowsComparedWithLastFrame();
        ASSERT_EQ(Window().Flip(), 0);
        // A flip without an area compares every one of the 480 rows.
        EXPECT_EQ(RowsComparedWithLastFrame() - whole, 480u);
        frame = LastPresentedFrame();
        // `at` captures frame by reference, so after the reassignment it reads the newly presented
        // frame, where the green square now appears.
        EXPECT_EQ(at(5, 5), 0x00FF00u);
    }
}

// A flip chain's flip of an area: the caller promises that the back buffer differs from the
// frame shown only within it, and the presentation compares only its rows. The whole buffer
// comes to the front all the same.
TEST_F(DisplayWindowTest, AFlipChainsFlipOfAnAreaComparesOnlyItsRows) {
    Open(640, 480, PIXFMT_X8R8G8B8, WINDOW_FULLSCREEN);
    // Full screen gives a chain of three buffers.
    ASSERT_EQ(Window().ChainBuffers(), 3);
    CDirectDrawSurface& back = CDirectDrawWindow::BackSurface;
    // Three clears and flips put blue into every buffer of the chain, so each buffer matches the
    // shown frame outside the area, as the area flip's promise requires.
    for (int buffer = 0; buffer < 3; ++buffer) {
        Clear(back, 0xFF0000FF);
        ASSERT_EQ(Window().Flip(), 0);
    }
    FillRectangle(back, CPixelRect(300, 200, 339, 229), 0xFFFF0000);
    const CPixelRect area(300, 200, 339, 229);
    const std::uint64_t before = RowsComparedWithLastFrame();
    ASSERT_EQ(Window().Flip(&area), 0);
    // Only the area's 30 rows are compared, although the whole buffer comes to the front.
    EXPECT_EQ(RowsComparedWithLastFrame() - before, 30u);
    const CapturedFrame frame = LastPresentedFrame();
    ASSERT_EQ(frame.width, 640);
    auto at = [&](int x, int y) { return frame.pixels[static_cast<std::size_t>(y * 640 + x)]; };
    EXPECT_EQ(at(300, 200), 0xFF0000u);
    EXPECT_EQ(at(339, 229), 0xFF0000u);
    EXPECT_EQ(at(340, 229), 0x0000FFu);
    const std::uint64_t whole = RowsComparedWithLastFrame();
    ASSERT_EQ(Window().Flip(), 0);
    EXPECT_EQ(RowsComparedWithLastFrame() - whole, 480u) << "without an area";
}

TEST_F(DisplayWindowTest, AWindowPartlyOffTheDesktopShowsItsOwnPictureInPlace) {
    Open(640, 480, PIXFMT_X8R8G8B8, 0);
    CDirectDrawSurface& back = CDirectDrawWindow::BackSurface;
    // Each pixel is set to x | y << 12, so its value names its own position (x < 640 fits below
    // bit 12) and any shifted or misplaced pixel reads wrong; m_Pitch is counted in 32-bit pixels
    // here.
    back.Lock(0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            reinterpret_cast<std::uint32_t*>(back.m_Pixels)[y * back.m_Pitch + x] =
                std::uint32_t(x | y << 12);
    back.Unlock();
    const int desktopWidth = GetSystemMetrics(SM_CXSCREEN), desktopHeight = GetSystemMetrics(SM_CYSCREEN);
    // The window runs off the left edge, off the right edge, above the top, and off the
    // bottom-right corner.
    const Point placements[] = {
        {-100, 0}, {desktopWidth - 324, 10}, {20, -50}, {desktopWidth - 600, desktopHeight - 100}};
    for (const Point& placement : placements) {
        // The window is moved without resizing, and UpdateClientRect makes the window's client
        // area follow the move before the flip.
        SetWindowPos(Window().m_Window, placement.x, placement.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Window().UpdateClientRect();
        ASSERT_EQ(Window().Flip(), 0);
        const CapturedFrame frame = LastPresentedFrame();
        ASSERT_EQ(frame.width, 640) << placement.x << "," << placement.y;
        ASSERT_EQ(frame.height, 480);
        // The client origin is taken in screen coordinates, not from the placement, because the
        // two can differ by the window frame.
        const Point origin = ClientToScreen(Window().m_Window, {0, 0});
        // Only every 7th row and 3rd column is sampled, to keep the nested loop cheap.
        for (int y = 0; y < 480; y += 7) {
            for (int x = 0; x < 640; x += 3) {
                const bool onDesktop = origin.x + x >= 0 && origin.x + x < desktopWidth &&
                                       origin.y + y >= 0 && origin.y + y < desktopHeight;
                // Pixels off the desktop must read 0, and the others their own value unshifted:
                // with the origin at x = -100, column 102 holds 102 | y << 12.
                ASSERT_EQ(frame.pixels[static_cast<std::size_t>(y * 640 + x)],
                          onDesktop ? std::uint32_t(x | y << 12) : 0u)
                    << "at " << x << "," << y << " placed at " << placement.x << "," << placement.y;
            }
        }
    }
}

TEST_F(DisplayWindowTest, FlipFromAnotherThreadIsShownByTheMainThreadsPump) {
    Open(640, 480, PIXFMT_X8R8G8B8, WINDOW_FULLSCREEN);
    Clear(CDirectDrawWindow::BackSurface, 0xFF123456);
    // The serial counts presentations, so a difference shows whether a frame was actually
    // presented.
    const std::uint64_t before = LastPresentedFrame().serial;
    int result = -1;
    // Flip on another thread still returns 0 but presents nothing; the serial moves only when the
    // main thread's DXDispatch runs.
    Thread presenter([&] { result = Window().Flip(); });
    presenter.Join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(LastPresentedFrame().serial, before);
    CTask task;
    DXDispatch(task);
    EXPECT_EQ(LastPresentedFrame().serial, before + 1);
    EXPECT_EQ(LastPresentedFrame().pixels[0], 0x123456u);
}

TEST_F(DisplayWindowTest, PumpDispatchesKeysInOrderThenTheMouse) {
    Open(640, 480, PIXFMT_R5G6B5, 0);
    CTask task;
    DXDispatch(task); // drains what opening queued
    g_events.clear();
    // 0x1E down, 0x1D down, 0x1E up; the log shows their decimal values 30, 29 and 30 in feed
    // order.
    FeedKey(0x1E, true);
    FeedKey(0x1D, true);
    FeedKey(0x1E, false);
    // The position is set after the feed but before the dispatch, so the motion applies from (10,
    // 10): x = 10 - 50 = -40 clamps to 0, and y = 15.
    FeedMouseMotion(-50, 5);
    FeedMouseButton(0, true);
    FeedMouseButton(1, true);
    FeedMouseButton(1, false); // pressed and released within one pass: down now, up at the next
    DXMousePos = {10, 10};
    DXDispatch(task);
    // Keys come first in feed order, then one move for the whole motion, then each button pressed;
    // button 1's release is not in this pass.
    EXPECT_EQ(g_events, (std::vector<std::string>{"down 30", "down 29", "up 30", "move", "bdown 1", "bdown 2"}));
    EXPECT_EQ(DXKeyFromCode[0x1D], 121u) << "scan-code tables selected by the keyboard";
    EXPECT_EQ(DXMousePos.x, 0) << "clamped to the left edge";
    EXPECT_EQ(DXMousePos.y, 15);

    g_events.clear();
    // From x = 0, +1000 clamps to the clip's right edge, 639; button 1's release held over from
    // the last pass follows button 0's.
    FeedMouseMotion(1000, 0);
    FeedMouseButton(0, false);
    DXDispatch(task);
    EXPECT_EQ(DXMousePos.x, 639);
    EXPECT_EQ(g_events, (std::vector<std::string>{"move", "bup 1", "bup 2"}));

    // Half speed on x: 3 x 0.5 = 1.5, and from 639 the clamp still holds x at 639.
    DXMouseSpeed = {0.5f, 1.0f};
    FeedMouseMotion(3, 0);
    DXDispatch(task);
    EXPECT_EQ(DXMousePos.x, 639) << "still clamped";
    // From 100, -3 x 0.5 = -1.5 truncates to -1, giving 99.
    DXMousePos = {100, 100};
    FeedMouseMotion(-3, 0);
    DXDispatch(task);
    EXPECT_EQ(DXMousePos.x, 99) << "0.5 x -3 truncates toward zero";
}

namespace {

// Replaces DXOnKeyDown while that same holder is running; the + turns the captureless lambda into
// a function pointer.
void OnKeyDownSwitching(CKeyEvent*) {
    g_events.push_back("first " + std::to_string(DXLastKey));
    DXOnKeyDown = CKeyCallback(+[](CKeyEvent*) { g_events.push_back("second " + std::to_string(DXLastKey)); });
}

} // namespace

TEST_F(DisplayWindowTest, KeyCallbackReplacingItsHolderTakesEffectFromTheNextRecord) {
    Open(640, 480, PIXFMT_R5G6B5, 0);
    CTask task;
    DXDispatch(task);
    g_events.clear();
    // Installed after draining, so only the two keys fed below reach it.
    DXOnKeyDown = CKeyCallback(&OnKeyDownSwitching);
    FeedKey(0x02, true);
    FeedKey(0x03, true);
    DXDispatch(task);
    // The first record goes to the old callback and the second, in the same pass, to its
    // replacement.
    EXPECT_EQ(g_events, (std::vector<std::string>{"first 2", "second 3"}));
    // The keys are released so none stays down; the logged ups are not checked.
    FeedKey(0x02, false);
    FeedKey(0x03, false);
    DXDispatch(task);
}

namespace {

// Counts OnSwitchScreen calls; reset before each case.
int g_Switches = 0;
void CountSwitch(CDirectDrawWindow*) { ++g_Switches; }

// A loop of its own, as a movie or the disc prompt runs while the frame's pump waits: only the
// window's messages, no keyboard read.
void DispatchMessagesOnly() {
    Msg m;
    // PeekMessage with true takes each message off the queue, so the loop stops once the queue is
    // empty.
    while (PeekMessage(m, true))
        DispatchMessage(m);
}

} // namespace

// Alt+Enter is taken from the window's key message, which every loop that waits dispatches,
// once per press; the keyboard's records alone never take it.
TEST_F(DisplayWindowTest, AltEnterSwitchesFromAnyLoopThatDispatchesTheWindowsMessages) {
    Open(640, 480, PIXFMT_R5G6B5, 0);
    CTask task;
    DXDispatch(task);
    // Installed on the class, not the instance, and emptied again at the end of the test.
    CDirectDrawWindow::OnSwitchScreen = CFunctionCallback<CDirectDrawWindow*>(&CountSwitch);
    // Each lParam carries a repeat count of 1 in its low bits and a scan code from bit 16, plus
    // the flags named in the case; only a first, unrepeated Enter with Alt down on a window that
    // is not opening switches.
    const struct {
        const char* name;
        WPARAM key;
        LPARAM data;
        bool opening;
        int switches;
    } cases[] = {
        {"Alt+Enter", 0x0D, 1 | 0x1C << 16 | KEYDATA_ALTDOWN, false, 1},
        {"Enter alone", 0x0D, 1 | 0x1C << 16, false, 0},
        {"Alt+Enter held, repeating", 0x0D, 1 | 0x1C << 16 | KEYDATA_ALTDOWN | KEYDATA_REPEAT, false, 0},
        {"Alt+A", 'A', 1 | 0x1E << 16 | KEYDATA_ALTDOWN, false, 0},
        {"Alt+Enter while the window opens", 0x0D, 1 | 0x1C << 16 | KEYDATA_ALTDOWN, true, 0},
    };
    for (const auto& c : cases) {
        // Names the case in any failure raised inside the loop.
        SCOPED_TRACE(c.name);
        g_Switches = 0;
        // The flag is set only around the dispatch, so later cases and tests see a window that is
        // not opening.
        Window().m_Opening = c.opening ? 1 : 0;
        // The message goes through the test's own loop, not DXDispatch, so any switch here comes
        // from the window's message handling.
        PostMessage(Window().m_Window, WM_KEYDOWN, c.key, c.data);
        DispatchMessagesOnly();
        Window().m_Opening = 0;
        EXPECT_EQ(g_Switches, c.switches);
    }

    // The keyboard's records of the same keys, read by the frame's pump, switch nothing: with the
    // message the player's press brings too, that would be a second switch.
    g_Switches = 0;
    // Alt down, Enter down, Enter up, Alt up, as the keyboard records a press of the combination.
    FeedKey(0x38, true);
    FeedKey(0x1C, true);
    FeedKey(0x1C, false);
    FeedKey(0x38, false);
    DXDispatch(task);
    EXPECT_EQ(g_Switches, 0);
    // Empties the class-wide callback so later tests count no switches here.
    CDirectDrawWindow::OnSwitchScreen = CWindowCallbackHolder();
}

TEST_F(DisplayWindowTest, LostInputIsReacquiredAndOtherFailuresThrow) {
    Open(640, 480, PIXFMT_R5G6B5, 0);
    CTask task;
    DXDispatch(task);
    g_events.clear();
    FeedKey(0x02, true);
    // Two lost-input failures are absorbed within one dispatch and the key still arrives, so the
    // pump reacquires and reads again.
    FailNextInputReads(DIDEVTYPE_KEYBOARD, DIERR_INPUTLOST, 2);
    DXDispatch(task);
    EXPECT_EQ(g_events, (std::vector<std::string>{"down 2"}));
    // A different error on the mouse read propagates instead.
    FailNextInputReads(DIDEVTYPE_MOUSE, DIERR_INVALIDPARAM, 1);
    // try/catch rather than EXPECT_THROW, so the exception's text can be checked.
    try {
        DXDispatch(task);
        FAIL() << "a mouse read failure throws";
    } catch (const Pelmar::CDirectInputException& e) {
        // The text names the error code and where it happened, and ends in a line feed.
        EXPECT_STREQ(e.what(), "Direct Input (DIERR_INVALIDPARAM) : DXDispatch, mouse handling\n");
    }
}

TEST_F(DisplayWindowTest, MinimisedWindowIsNotPresentedAndPaintRepresentsWindowedOnly) {
    Open(640, 480, PIXFMT_R5G6B5, 0);
    CTask task;
    // The minimised state takes effect through the pump; Flip then returns nonzero.
    InjectMinimised(true);
    DXDispatch(task);
    EXPECT_NE(Window().Flip(), 0);
    InjectMinimised(false);
    DXDispatch(task);
    std::uint64_t before = LastPresentedFrame().serial;
    // An exposure in a window re-presents the frame once, raising the serial by 1.
    InjectExposed();
    DXDispatch(task);
    EXPECT_EQ(LastPresentedFrame().serial, before + 1) << "WM_PAINT re-presents windowed";
    // Reopening full screen; there an exposure presents nothing.
    Open(640, 480, PIXFMT_R5G6B5, WINDOW_FULLSCREEN);
    before = LastPresentedFrame().serial;
    InjectExposed();
    DXDispatch(task);
    EXPECT_EQ(LastPresentedFrame().serial, before) << "not in full screen";
}

TEST_F(DisplayWindowTest, LostSurfaceIsRestoredInsideFlipAndOtherErrorsThrow) {
    Open(640, 480, PIXFMT_R5G6B5, WINDOW_FULLSCREEN);
    // A lost surface reported by the flip is restored within Window().Flip, which still returns 0.
    FailDirectDrawCall(DDCall::Flip, DDERR_SURFACELOST, 0, 2);
    EXPECT_EQ(Window().Flip(), 0);
    // Any other error, such as DDERR_GENERIC, is thrown as CDirectDrawException.
    FailDirectDrawCall(DDCall::Flip, DDERR_GENERIC, 0, 1);
    EXPECT_THROW(Window().Flip(), Pelmar::CDirectDrawException);
}

TEST_F(DisplayWindowTest, FullScreenFallsBackFromTripleBuffering) {
    // One out-of-memory failure in surface creation still leaves a window that flips.
    FailDirectDrawCall(DDCall::CreateSurface, DDERR_OUTOFVIDEOMEMORY, 0, 1);
    Open(640, 480, PIXFMT_R5G6B5, WINDOW_FULLSCREEN);
    EXPECT_EQ(Window().Flip(), 0);
    // With two failures the window ends up with a primary alone and the separate-back-buffer flag
    // set; the green cleared below must still reach the presented frame.
    FailDirectDrawCall(DDCall::CreateSurface, DDERR_OUTOFVIDEOMEMORY, 0, 2);
    Open(640, 480, PIXFMT_R5G6B5, WINDOW_FULLSCREEN);
    EXPECT_TRUE(Window().m_Flags & WINDOW_SEPARATE_BACKBUFFER) << "a primary alone is presented by blitting";
    Clear(CDirectDrawWindow::BackSurface, 0xFF00FF00);
    EXPECT_EQ(Window().Flip(), 0);
    EXPECT_EQ(LastPresentedFrame().pixels[0], 0x00FF00u);
}

namespace {

// Runs in the death test's child process, so it sets the video driver itself and builds its own
// window instead of using the fixture's.
void OpenThenQuit() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    CDirectDrawWindow window;
    window.Open(640, 480, Named(PIXFMT_R5G6B5), 0, Named(PIXFMT_D16), "Kelmora quit test");
    DXOnKeyDown = CKeyCallback(+[](CKeyEvent*) { std::fprintf(stderr, "key before quit\n"); });
    FeedKey(0x10, true);
    // The key and the close request are fed before one dispatch: the key's callback runs, then the
    // quit ends the process, so "still running" is never printed.
    InjectCloseRequest();
    CTask task;
    DXDispatch(task);
    std::fprintf(stderr, "still running\n");
}

} // namespace

// Exit code 0 is required, and the messages are matched on stderr, where OpenThenQuit writes them.
TEST(DisplayWindowDeathTest, QuitMessageEndsTheProgramAfterThatPassesInput) {
    EXPECT_EXIT(OpenThenQuit(), testing::ExitedWithCode(0),
                testing::AllOf(testing::HasSubstr("key before quit"), testing::Not(testing::HasSubstr("still running"))));
}
