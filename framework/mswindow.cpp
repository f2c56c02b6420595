/*
 * Owns one top-level window through the platform layer. Open registers the class and creates the
 * window only while m_Opened is clear, then sets the full-screen or windowed style and size on
 * every call and stores this object in window word 0 at its end. Close destroys the window and
 * clears m_Opened, so the next Open creates a new one. The static PumpTask, shared by every
 * instance, gets its step callback and starts on each Open that creates a window.
 */
#include "framework/mswindow.h"

#include "framework/app.h"
#include "framework/exceptions.h"

using namespace platform;

CTask CMSWindowBase::PumpTask;

CMSWindowBase::CMSWindowBase() = default;

CMSWindowBase::~CMSWindowBase() { Close(); }

void CMSWindowBase::UpdateClientRect() {
    const Rect client = GetClientRect(m_Window);
    const Point topLeft = ClientToScreen(m_Window, {client.left, client.top});
    const Point bottomRight = ClientToScreen(m_Window, {client.right, client.bottom});
    m_ClientRect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CMSWindowBase::Open(const CMSWindowOpenParams& p_Params) {
    const bool first = !m_Opened;
    m_ClassName = p_Params.m_ClassName;
    m_Flags = static_cast<std::uint32_t>(p_Params.m_Flags);
    if (first) {
        // The class is registered with 8 extra bytes per window, the two words at offsets 0 and 4
        // that Open writes.
        if (!IsWindowClassRegistered(m_ClassName) && !RegisterWindowClass(m_ClassName, p_Params.m_WindowProc, 8))
            throw Pelmar::CException("CMSWindowBase::Open, window class registration impossible");
        m_Window = CreateWindowEx(WS_EX_APPWINDOW, m_ClassName, m_ClassName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        if (!m_Window)
            throw Pelmar::CException("CMSWindowBase::Open, cannot create window");
        PumpTask.m_OnStep = CTaskCallback(p_Params.m_Pump);
        PumpTask.Start();
    }
    // Word 0 stays null while the style and size change below and gets this object only at the
    // end, so anything that reads it during these SetWindowPos calls finds no object.
    SetWindowWord(m_Window, 0, nullptr);
    SetWindowWord(m_Window, 4, nullptr);

    if (m_Flags & WINDOW_FULLSCREEN) {
        std::uint32_t style = GetWindowStyle(m_Window);
        style &= ~(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
        SetWindowStyle(m_Window, style | WS_POPUP);
        SetWindowPos(m_Window, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        std::uint32_t style = GetWindowStyle(m_Window);
        style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
        style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
        SetWindowStyle(m_Window, style);
        // The client size is grown by AdjustWindowRectEx to the outer size the new style needs,
        // and only that size is set; the position is kept.
        Rect r{0, 0, p_Params.m_Width, p_Params.m_Height};
        AdjustWindowRectEx(r, style, false, GetWindowExStyle(m_Window));
        SetWindowPos(m_Window, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowExStyle(m_Window, GetWindowExStyle(m_Window) & ~WS_EX_TOPMOST);
        // Keep the top-left corner inside the desktop's work area.
        const Rect work = GetWorkArea();
        // Only the left and top edges are clamped; a window larger than the work area still runs
        // past its right or bottom.
        Rect w = GetWindowRect(m_Window);
        if (w.left < work.left)
            w.left = work.left;
        if (w.top < work.top)
            w.top = work.top;
        SetWindowPos(m_Window, w.left, w.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowWord(m_Window, 0, this);
    if (first) {
        SetFocus(m_Window);
        ShowWindow(m_Window, AppShowCommand);
        UpdateWindow(m_Window);
    }
    m_Opened = 1;
    UpdateClientRect();
}

bool CMSWindowBase::Close() {
    if (!m_Window)
        return false;
    // Word 0 is cleared before DestroyWindow, so messages sent while the window is destroyed find
    // no object.
    SetWindowWord(m_Window, 0, nullptr);
    const bool result = DestroyWindow(m_Window);
    m_Window = nullptr;
    // The next Open makes a new window: the handle of this one is gone.
    m_Opened = 0;
    return result;
}
