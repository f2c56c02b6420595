/*
 * Opens a window through CMSWindowBase under SDL's dummy video driver and checks what each Open
 * call does. The window procedure counts WM_ACTIVATEAPP messages. The first Open must create and
 * show the window, and later calls must only restyle and resize that same window. A failed class
 * registration must throw CException with its text.
 */
#include "framework/exceptions.h"
#include "framework/mswindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {

// Global because Proc is a plain function, so the test resets it before opening.
int g_activations = 0;

LRESULT Proc(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATEAPP)
        ++g_activations;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The pump callback does nothing; only its task's registration is checked.
void Pump(CTask&) {}

class TestWindow : public CMSWindowBase {
public:
    ~TestWindow() override = default;
};

CMSWindowOpenParams Params(int w, int h, int flags, const char* name) {
    return {w, h, nullptr, flags, &Proc, &Pump, name};
}

} // namespace

TEST(MSWindowBase, FirstOpenCreatesAndShowsLaterOpensOnlyRestyle) {
    // The dummy driver lets the window open without a display. setenv changes the whole process,
    // so later tests also run with it.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    g_activations = 0;
    TestWindow window;
    window.Open(Params(640, 480, 0, "Kelmora test"));
    ASSERT_NE(window.m_Window, nullptr);
    EXPECT_TRUE(window.m_Opened);
    EXPECT_EQ(GetWindowWord(window.m_Window, 0), &window);
    const Rect client = GetClientRect(window.m_Window);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(window.m_ClientRect.right - window.m_ClientRect.left, 640);
    EXPECT_TRUE(CMSWindowBase::PumpTask.IsInList());
    EXPECT_EQ(g_activations, 1);
    const Rect work = GetWorkArea();
    EXPECT_GE(GetWindowRect(window.m_Window).left, work.left);
    EXPECT_GE(GetWindowRect(window.m_Window).top, work.top);

    const HWND first = window.m_Window;
    // WINDOW_FULLSCREEN turns the same window into a popup without caption, placed at x 0.
    window.Open(Params(800, 600, WINDOW_FULLSCREEN, "Kelmora test"));
    EXPECT_EQ(window.m_Window, first) << "no second window";
    EXPECT_EQ(g_activations, 1) << "not shown again";
    EXPECT_TRUE(GetWindowStyle(first) & WS_POPUP);
    EXPECT_FALSE(GetWindowStyle(first) & WS_CAPTION);
    EXPECT_EQ(GetWindowRect(first).left, 0);

    window.Open(Params(800, 600, 0, "Kelmora test"));
    EXPECT_EQ(GetClientRect(first).right, 800);
    EXPECT_FALSE(GetWindowStyle(first) & WS_MAXIMIZEBOX);
    // Close reports true only while there is a window to close.
    EXPECT_TRUE(window.Close());
    EXPECT_FALSE(window.Close());
    // PumpTask is static in CMSWindowBase, so the test stops it before ending.
    CMSWindowBase::PumpTask.Stop();
}

TEST(MSWindowBase, FailuresThrowWithTheirTexts) {
    TestWindow window;
    try {
        window.Open(Params(640, 480, 0, ""));
        FAIL() << "an empty class name cannot be registered";
    } catch (const Pelmar::CException& e) {
        EXPECT_STREQ(e.what(), "CMSWindowBase::Open, window class registration impossible");
    }
}
