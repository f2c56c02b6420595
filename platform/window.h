// Windows, window classes and the message queue, shaped after what the framework's window
// calls: a window procedure per class, extra pointer words per window, styles that decide
// whether the window has a frame, messages queued and dispatched on the main thread. The
// window is an SDL window whose size is always the client area.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct WindowObject;
using HWND = WindowObject*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using WNDPROC = LRESULT (*)(HWND, std::uint32_t, WPARAM, LPARAM);

// Messages.
constexpr std::uint32_t WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006,
                        WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014,
                        WM_ACTIVATEAPP = 0x001C, WM_SETCURSOR = 0x0020, WM_GETMINMAXINFO = 0x0024,
                        WM_DISPLAYCHANGE = 0x007E, WM_SYSCOMMAND = 0x0112, WM_ENTERMENULOOP = 0x0211,
                        WM_EXITMENULOOP = 0x0212, WM_KEYDOWN = 0x0100, WM_LBUTTONDOWN = 0x0201;
constexpr WPARAM MK_LBUTTON = 0x0001;
// WM_KEYDOWN's lParam: the repeat count in bits 0-15 and the scan code in bits 16-23, as the
// system gives them; KEYDATA_ALTDOWN while either Alt key is held, KEYDATA_REPEAT for a key
// already down (held long enough to repeat).
constexpr LPARAM KEYDATA_ALTDOWN = LPARAM{1} << 29, KEYDATA_REPEAT = LPARAM{1} << 30;
constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
constexpr WPARAM SC_SCREENSAVE = 0xF140, SC_MONITORPOWER = 0xF170;

// Styles.
constexpr std::uint32_t WS_POPUP = 0x80000000u, WS_CAPTION = 0x00C00000u, WS_SYSMENU = 0x00080000u,
                        WS_THICKFRAME = 0x00040000u, WS_MINIMIZEBOX = 0x00020000u,
                        WS_MAXIMIZEBOX = 0x00010000u,
                        WS_OVERLAPPEDWINDOW =
                            WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr std::uint32_t WS_EX_APPWINDOW = 0x00040000u, WS_EX_TOPMOST = 0x00000008u;

// SetWindowPos flags.
constexpr std::uint32_t SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOACTIVATE = 0x10;

constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Point {
    std::int32_t x = 0, y = 0;
};

struct Msg {
    HWND hwnd = nullptr;
    std::uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The maximised, minimum and maximum tracking sizes a window answers WM_GETMINMAXINFO with.
struct MinMaxInfo {
    Point reserved, maxSize, maxPosition, minTrackSize, maxTrackSize;
};

// Window classes: false when the name is taken (or empty).
bool RegisterWindowClass(const std::string& name, WNDPROC proc, int windowExtraBytes);
bool IsWindowClassRegistered(const std::string& name);

// Creates a hidden window of the class; null when the class is unknown or SDL fails.
HWND CreateWindowEx(std::uint32_t exStyle, const std::string& className, const std::string& title,
                    std::uint32_t style, int x, int y, int width, int height);
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);

std::uint32_t GetWindowStyle(HWND hwnd);
void SetWindowStyle(HWND hwnd, std::uint32_t style);
std::uint32_t GetWindowExStyle(HWND hwnd);
void SetWindowExStyle(HWND hwnd, std::uint32_t exStyle);
// Extra pointer words at byte offsets 0, 4, ... of the window's extra bytes.
void SetWindowWord(HWND hwnd, int offset, void* value);
void* GetWindowWord(HWND hwnd, int offset);

// The frame of a style: grows a client rectangle into its window rectangle.
bool AdjustWindowRectEx(Rect& rect, std::uint32_t style, bool menu, std::uint32_t exStyle);
bool SetWindowPos(HWND hwnd, int x, int y, int width, int height, std::uint32_t flags);
Rect GetWindowRect(HWND hwnd);
Rect GetClientRect(HWND hwnd); // origin 0, 0
Point ClientToScreen(HWND hwnd, Point p);

// Shows the window (and activates it: WM_ACTIVATEAPP is sent on the first show).
void ShowWindow(HWND hwnd, int command);
void UpdateWindow(HWND hwnd);
void SetFocus(HWND hwnd);

// Real full screen for the window (display mode w x h, scaled to the desktop), or back to a
// window of its client size.
void SetWindowFullScreen(HWND hwnd, bool fullScreen, int width, int height);
bool IsWindowFullScreen(HWND hwnd);

// The screen size: the desktop's, or the size a display settings change set.
int GetSystemMetrics(int index);
Rect GetWorkArea();

// Display settings changes. Only the screen size is kept (what GetSystemMetrics reports from
// then on); the window is not touched.
constexpr std::uint32_t DM_BITSPERPEL = 0x40000, DM_PELSWIDTH = 0x80000, DM_PELSHEIGHT = 0x100000;
constexpr std::int32_t DISP_CHANGE_SUCCESSFUL = 0, DISP_CHANGE_FAILED = -1, DISP_CHANGE_BADMODE = -2;
struct DEVMODEA {
    std::uint16_t dmSize = 0;
    std::uint32_t dmFields = 0;
    std::uint32_t dmBitsPerPel = 0;
    std::uint32_t dmPelsWidth = 0;
    std::uint32_t dmPelsHeight = 0;
    std::uint32_t dmDisplayFrequency = 0;
};
// Null: back to the desktop's size. DISP_CHANGE_BADMODE for a size field of 0 or a mode without
// both size fields.
std::int32_t ChangeDisplaySettingsA(const DEVMODEA* mode, std::uint32_t flags);

// The queue. PeekMessage first gathers SDL's events into messages and device input.
bool PeekMessage(Msg& msg, bool remove);
void TranslateMessage(const Msg& msg);
LRESULT DispatchMessage(const Msg& msg);
LRESULT SendMessage(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);
void PostMessage(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int code);
LRESULT DefWindowProc(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// The system cursor over the window.
void ShowSystemCursor(bool show);
void SetCursorPos(int x, int y);

// Gathers SDL's events (main thread only): window events become messages, keys and the mouse
// feed the input devices. Called by PeekMessage and by the input devices' reads.
void PumpSystemEvents();

// The virtual-key code WM_KEYDOWN carries for an SDL scan code (0 when the key has none).
std::uint32_t VirtualKeyFromSdl(int sdlScancode);

} // namespace platform
