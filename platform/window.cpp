// Windows and the message queue over SDL.
#include "platform/window.h"

#include "platform/clock.h"
#include "platform/dinput.h"
#include "platform/message_box.h"
#include "platform/present.h"
#include "platform/session_internal.h"
#include "platform/signals.h"
#include "platform/sync.h"
#include "platform/window_internal.h"
#include "platform/window_testing.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

// The frame a style adds around the client area: the nominal sizes of a classic desktop.
constexpr int kBorder = 4;
constexpr int kCaption = 22;

// The scan codes of the two Alt keys.
constexpr std::uint32_t kLeftAltScanCode = 0x38, kRightAltScanCode = 0xB8;

struct WindowClass {
    WNDPROC proc;
    int extraBytes;
};

struct State {
    std::map<std::string, WindowClass> classes;
    std::vector<std::unique_ptr<WindowObject>> windows;
    std::mutex queueMutex;
    std::deque<Msg> queue;
    bool videoReady = false;
    Point pointer;
    double lastInput = -1e9; // NowSeconds of the last input seen by the pump
    Event wake{false, false}; // ends a wait for events without a desktop
    // The desktop's pointer, asked for while the mouse is relative (SDL then reports only a
    // mouse's motion): a move of it that no motion came with is an absolute pointer's.
    struct {
        bool known = false;
        Point last;
        std::uint32_t askedMs = 0;
        bool motionSinceAsked = false, motionBefore = false;
        bool pending = false;
        Point pendingAt;
        // The window itself moves the pointer in the window: a switch between full screen and a
        // window moves the window's origin under it and confines it to the new size, and so does
        // the desktop moving or resizing the window. Until a while after the first ask that
        // follows such a change the pointer's place is only noted, never reported as a move.
        bool settle = false;
        bool settleStarted = false;
        std::uint32_t settleFromMs = 0;
    } desktopPointer;
    // Tests answer the ask in the server's place (any video driver, the mouse taken as relative).
    std::function<bool(Point&)> desktopPointerSource;
};

// Never destroyed: objects with static lifetime elsewhere may still release into it at exit.
State& S() {
    static State* state = new State;
    return *state;
}

bool EnsureVideo() {
    if (S().videoReady)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // No display could be reached: run on SDL's dummy driver, as headless runs do.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
    }
    SDL_DisableScreenSaver();
    S().videoReady = true;
    return true;
}

WindowObject* Find(HWND hwnd) {
    for (auto& w : S().windows)
        if (w.get() == hwnd)
            return w.get();
    return nullptr;
}

WindowObject* FindSdl(std::uint32_t windowId) {
    for (auto& w : S().windows)
        if (w->sdl && SDL_GetWindowID(w->sdl) == windowId)
            return w.get();
    return nullptr;
}

HWND MainWindow() { return S().windows.empty() ? nullptr : S().windows.front().get(); }

Rect FrameOf(std::uint32_t style) {
    Rect f;
    if (style & WS_THICKFRAME)
        f = {kBorder, kBorder, kBorder, kBorder};
    else if (style & WS_CAPTION)
        f = {1, 1, 1, 1};
    if (style & WS_CAPTION)
        f.top += kCaption;
    return f;
}

// Puts the SDL window where the client area of the window rectangle lies.
void SyncSdlGeometry(WindowObject* w) {
    if (!w->sdl || w->fullScreen)
        return;
    const Rect f = FrameOf(w->style);
    const int cw = std::max(1, w->windowRect.right - w->windowRect.left - f.left - f.right);
    const int ch = std::max(1, w->windowRect.bottom - w->windowRect.top - f.top - f.bottom);
    SDL_SetWindowBordered(w->sdl, (w->style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(w->sdl, cw, ch);
    w->outputCurrent = false;
    SDL_SetWindowPosition(w->sdl, w->windowRect.left + f.left, w->windowRect.top + f.top);
}

// A full-screen window covers its whole display: a desktop without a window manager takes no
// request to make a window full screen and leaves it where and as large as it was made, so it
// is put there first, without its frame (SDL moves and sizes no window that is full screen
// already). A window manager that does take the request puts it in the same place.
void CoverDisplay(WindowObject* w) {
    SDL_Rect bounds{};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(w->sdl));
    if ((SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN) || SDL_GetDisplayBounds(display, &bounds) != 0)
        return;
    SDL_SetWindowBordered(w->sdl, SDL_FALSE);
    SDL_SetWindowPosition(w->sdl, bounds.x, bounds.y);
    SDL_SetWindowSize(w->sdl, bounds.w, bounds.h);
}

void Post(const Msg& m) {
    std::lock_guard lock(S().queueMutex);
    S().queue.push_back(m);
}

// A request to close the program: the main window's close, which its procedure turns into the
// quit message; with no window left, the quit message itself.
void PostCloseRequest() {
    if (HWND main = MainWindow())
        Post({main, WM_CLOSE, 0, 0});
    else
        PostQuitMessage(0);
}

int ButtonIndex(std::uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

// An absolute pointer's event is a user event with this code, the picture pixel in data1 and
// data2; the presentation's wake-up (a user event too) has the code 0.
constexpr std::int32_t kAbsolutePointerCode = 0x504E5452;

SDL_Event AbsolutePointerEvent(Point p_Picture) {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    e.user.code = kAbsolutePointerCode;
    if (HWND main = MainWindow(); main && main->sdl) e.user.windowID = SDL_GetWindowID(main->sdl);
    e.user.data1 = reinterpret_cast<void*>(static_cast<std::intptr_t>(p_Picture.x));
    e.user.data2 = reinterpret_cast<void*>(static_cast<std::intptr_t>(p_Picture.y));
    return e;
}

// Where the desktop's pointer is in the window, asked of the x11 server (SDL only tells a
// relative mouse's motion); false where that cannot be asked. The server's library is the one
// SDL loaded: nothing is linked for it.
bool AskDesktopPointer(WindowObject* p_Window, Point& p_At) {
#if defined(SDL_VIDEO_DRIVER_X11)
    using Query = int (*)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned*);
    static const Query query = [] {
        void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return library ? reinterpret_cast<Query>(dlsym(library, "XQueryPointer")) : nullptr;
    }();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!query || !p_Window || !p_Window->sdl || !SDL_GetWindowWMInfo(p_Window->sdl, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned buttons = 0;
    if (!query(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &x, &y, &buttons))
        return false;
    p_At = {x, y};
    return true;
#else
    (void)p_Window;
    (void)p_At;
    return false;
#endif
}

} // namespace

DirectRendering DesktopDirectRendering(WindowObject* p_Window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
    static const QueryExtension queryExtension = [] {
        void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return library ? reinterpret_cast<QueryExtension>(dlsym(library, "XQueryExtension")) : nullptr;
    }();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!queryExtension || !p_Window || !p_Window->sdl || !SDL_GetWindowWMInfo(p_Window->sdl, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return DirectRendering::Unknown;
    for (const char* extension : {"DRI3", "DRI2"}) {
        int opcode = 0, event = 0, error = 0;
        if (queryExtension(info.info.x11.display, extension, &opcode, &event, &error))
            return DirectRendering::Offered;
    }
    return DirectRendering::Absent;
#else
    (void)p_Window;
    return DirectRendering::Unknown;
#endif
}

namespace {

void TakeInputEvent(const SDL_Event& e);

// How long the pointer's moves after a change of the window's place or size are the window's.
constexpr std::uint32_t kPointerSettleMs = 250;

// The window's place or size changes, or is about to: the pointer's moves that follow are not the
// player's.
void SettleDesktopPointer() {
    auto& d = S().desktopPointer;
    d.settle = true;
    d.settleStarted = false;
    d.pending = false;
}

// Every 10 ms at most: a move of the desktop's pointer is judged at the next ask, when the
// mouse's motion that may have moved it has surely arrived. Without such motion on either side it
// was an absolute pointer (a tablet, a remote desktop, a test driver): the game's mouse goes where
// it points on the picture. While the window settles after a change of its place or size, the
// pointer's place is only noted.
void FollowDesktopPointer(std::uint32_t p_Now) {
    auto& d = S().desktopPointer;
    static const bool x11 = [] {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && std::strcmp(driver, "x11") == 0;
    }();
    const auto& source = S().desktopPointerSource;
    if (!x11 && !source) return;
    if (!source && !SDL_GetRelativeMouseMode()) {
        d.known = d.pending = false;
        return;
    }
    if (!source && d.known && p_Now - d.askedMs < 10) return;
    Point at;
    HWND main = MainWindow();
    if (source ? !source(at) : !AskDesktopPointer(main, at)) return;
    d.askedMs = p_Now;
    if (d.settle && !d.settleStarted) {
        d.settleStarted = true;
        d.settleFromMs = p_Now;
    }
    if (d.settle && p_Now - d.settleFromMs < kPointerSettleMs) {
        d.last = at;
        d.known = true;
        d.pending = d.motionSinceAsked = d.motionBefore = false;
        return;
    }
    d.settle = false;
    if (d.pending && !d.motionSinceAsked && !d.motionBefore) {
        // Taken as if the pump had just read it from the queue: recorded, then fed.
        const SDL_Event e = AbsolutePointerEvent(WindowToPicture(main, d.pendingAt));
        RecordInputEvent(e);
        TakeInputEvent(e);
    }
    d.pending = d.known && (at.x != d.last.x || at.y != d.last.y);
    d.pendingAt = at;
    d.last = at;
    d.known = true;
    d.motionBefore = d.motionSinceAsked;
    d.motionSinceAsked = false;
}

void HandleWindowEvent(const SDL_WindowEvent& e) {
    WindowObject* w = FindSdl(e.windowID);
    if (!w)
        return;
    switch (e.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        SettleDesktopPointer();
        break;
    default:
        break;
    }
    switch (e.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_EXPOSED:
        w->outputCurrent = false; // the next frame goes whole
        break;
    default:
        break;
    }
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: Post({w, WM_CLOSE, 0, 0}); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: Post({w, WM_ACTIVATEAPP, 1, 0}); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Post({w, WM_ACTIVATEAPP, 0, 0}); break;
    case SDL_WINDOWEVENT_MINIMIZED: Post({w, WM_SIZE, SIZE_MINIMIZED, 0}); break;
    case SDL_WINDOWEVENT_RESTORED: Post({w, WM_SIZE, SIZE_RESTORED, 0}); break;
    case SDL_WINDOWEVENT_EXPOSED:
        // The desktop lost what the window showed: the last frame again, as it was not sent
        // again unchanged.
        RepaintLastFrame();
        Post({w, WM_PAINT, 0, 0});
        break;
    case SDL_WINDOWEVENT_MOVED: {
        const Rect f = FrameOf(w->style);
        const int width = w->windowRect.right - w->windowRect.left;
        const int height = w->windowRect.bottom - w->windowRect.top;
        if (!w->fullScreen) {
            w->windowRect.left = e.data1 - f.left;
            w->windowRect.top = e.data2 - f.top;
            w->windowRect.right = w->windowRect.left + width;
            w->windowRect.bottom = w->windowRect.top + height;
        }
        Post({w, WM_MOVE, 0, 0});
        break;
    }
    default: break;
    }
}

// What an event read from SDL's queue gives: window events become messages, keys and the mouse
// feed the input devices.
void TakeInputEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        S().lastInput = NowSeconds();
        break;
    default:
        break;
    }
    Point picture;
    if (ReadAbsolutePointerEvent(e, picture)) {
        S().lastInput = NowSeconds();
        FeedMousePosition(picture.x, picture.y);
        return;
    }
    switch (e.type) {
    case SDL_QUIT:
        PostCloseRequest();
        break;
    case SDL_WINDOWEVENT:
        HandleWindowEvent(e.window);
        break;
    case SDL_KEYDOWN: {
        const std::uint32_t scanCode = ScanCodeFromSdl(e.key.keysym.scancode);
        if (!e.key.repeat) FeedKey(scanCode, true);
        // The window's own key message, repeats included, as the system sends it. Alt is read
        // from the keys fed so far, in the events' order: a script's events carry no modifiers,
        // and by the time the message is dispatched the Alt key may be up again.
        if (HWND main = MainWindow(); main && VirtualKeyFromSdl(e.key.keysym.scancode)) {
            const bool alt = IsKeyHeld(kLeftAltScanCode) || IsKeyHeld(kRightAltScanCode);
            Post({main, WM_KEYDOWN, VirtualKeyFromSdl(e.key.keysym.scancode),
                  static_cast<LPARAM>(1 | (scanCode & 0xFF) << 16) | (alt ? KEYDATA_ALTDOWN : 0) |
                      (e.key.repeat ? KEYDATA_REPEAT : 0)});
        }
        break;
    }
    case SDL_KEYUP:
        FeedKey(ScanCodeFromSdl(e.key.keysym.scancode), false);
        break;
    case SDL_MOUSEMOTION:
        S().pointer = {e.motion.x, e.motion.y};
        FeedMouseMotion(e.motion.xrel, e.motion.yrel);
        S().desktopPointer.motionSinceAsked = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (int b = ButtonIndex(e.button.button); b >= 0) FeedMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
        if (HWND main = MainWindow();
            main && e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT)
            Post({main, WM_LBUTTONDOWN, MK_LBUTTON,
                  static_cast<LPARAM>((static_cast<std::uint32_t>(e.button.y) & 0xFFFF) << 16 |
                                      (static_cast<std::uint32_t>(e.button.x) & 0xFFFF))});
        break;
    case SDL_MOUSEWHEEL:
        FeedMouseWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
        break;
    default:
        break;
    }
}

} // namespace

WindowObject* InternalMainWindow() { return MainWindow(); }

Point& InternalPointer() {
    return S().pointer;
}

void PushAbsolutePointerEvent(Point p_Picture) {
    SDL_Event e = AbsolutePointerEvent(p_Picture);
    SDL_PushEvent(&e);
}

bool ReadAbsolutePointerEvent(const SDL_Event& p_Event, Point& p_Picture) {
    if (p_Event.type != SDL_USEREVENT || p_Event.user.code != kAbsolutePointerCode) return false;
    p_Picture = {static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(p_Event.user.data1)),
                 static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(p_Event.user.data2))};
    return true;
}

void WaitForSystemEvents(double seconds) {
    if (seconds <= 0.0) return;
    const auto ms = static_cast<std::uint32_t>(seconds * 1000.0 + 0.5);
    const char* driver = S().videoReady ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0) {
        // The desktop's own wait: it wakes at the first event and leaves it in the queue.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
        return;
    }
    // Without a desktop, SDL's wait would poll every millisecond. Events come only from this
    // program then: what is queued already ends the wait, other threads wake it (WakeMainThread).
    if (S().videoReady && SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    S().wake.Wait(ms);
}

void WakeMainThread() {
    S().wake.Set();
}

void WaitForSystemEventsInRealTime(double seconds) {
    if (seconds <= 0.0) return;
    const auto ms = static_cast<int>(seconds * 1000.0 + 0.5);
    const char* driver = S().videoReady ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0) {
        SDL_WaitEventTimeout(nullptr, ms);
        return;
    }
    // Without a desktop only this program makes events; nothing it plays is due before the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double SecondsSinceInput() {
    return NowSeconds() - S().lastInput;
}

std::uint32_t VirtualKeyFromSdl(int sdlScancode) {
    const auto code = static_cast<SDL_Scancode>(sdlScancode);
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return 'A' + static_cast<std::uint32_t>(code - SDL_SCANCODE_A);
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return '1' + static_cast<std::uint32_t>(code - SDL_SCANCODE_1);
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return 0x70 + static_cast<std::uint32_t>(code - SDL_SCANCODE_F1);
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
        return 0x61 + static_cast<std::uint32_t>(code - SDL_SCANCODE_KP_1);
    static const struct {
        SDL_Scancode sdl;
        std::uint32_t vk;
    } others[] = {
        {SDL_SCANCODE_0, '0'},          {SDL_SCANCODE_KP_0, 0x60},         {SDL_SCANCODE_BACKSPACE, 0x08},
        {SDL_SCANCODE_TAB, 0x09},       {SDL_SCANCODE_RETURN, 0x0D},       {SDL_SCANCODE_KP_ENTER, 0x0D},
        {SDL_SCANCODE_LSHIFT, 0x10},    {SDL_SCANCODE_RSHIFT, 0x10},       {SDL_SCANCODE_LCTRL, 0x11},
        {SDL_SCANCODE_RCTRL, 0x11},     {SDL_SCANCODE_LALT, 0x12},         {SDL_SCANCODE_RALT, 0x12},
        {SDL_SCANCODE_PAUSE, 0x13},     {SDL_SCANCODE_CAPSLOCK, 0x14},     {SDL_SCANCODE_ESCAPE, 0x1B},
        {SDL_SCANCODE_SPACE, 0x20},     {SDL_SCANCODE_PAGEUP, 0x21},       {SDL_SCANCODE_PAGEDOWN, 0x22},
        {SDL_SCANCODE_END, 0x23},       {SDL_SCANCODE_HOME, 0x24},         {SDL_SCANCODE_LEFT, 0x25},
        {SDL_SCANCODE_UP, 0x26},        {SDL_SCANCODE_RIGHT, 0x27},        {SDL_SCANCODE_DOWN, 0x28},
        {SDL_SCANCODE_INSERT, 0x2D},    {SDL_SCANCODE_DELETE, 0x2E},       {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
        {SDL_SCANCODE_KP_PLUS, 0x6B},   {SDL_SCANCODE_KP_MINUS, 0x6D},     {SDL_SCANCODE_KP_PERIOD, 0x6E},
        {SDL_SCANCODE_KP_DIVIDE, 0x6F}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x90}, {SDL_SCANCODE_SCROLLLOCK, 0x91},
    };
    for (const auto& o : others)
        if (o.sdl == code) return o.vk;
    return 0;
}

bool RegisterWindowClass(const std::string& name, WNDPROC proc, int windowExtraBytes) {
    if (name.empty() || S().classes.count(name))
        return false;
    S().classes[name] = {proc, windowExtraBytes};
    return true;
}

bool IsWindowClassRegistered(const std::string& name) { return S().classes.count(name) != 0; }

HWND CreateWindowEx(std::uint32_t exStyle, const std::string& className, const std::string& title,
                    std::uint32_t style, int x, int y, int width, int height) {
    const auto cls = S().classes.find(className);
    if (cls == S().classes.end() || !EnsureVideo())
        return nullptr;
    auto w = std::make_unique<WindowObject>();
    w->className = className;
    w->title = title;
    w->proc = cls->second.proc;
    w->words.assign(static_cast<std::size_t>(std::max(0, cls->second.extraBytes) + 3) / 4, nullptr);
    w->style = style;
    w->exStyle = exStyle;
    if (x == CW_USEDEFAULT)
        x = 0;
    if (y == CW_USEDEFAULT)
        y = 0;
    w->windowRect = {x, y, x + width, y + height};
    const Rect f = FrameOf(style);
    w->sdl = SDL_CreateWindow(title.c_str(), x + f.left, y + f.top, std::max(1, width - f.left - f.right),
                              std::max(1, height - f.top - f.bottom), SDL_WINDOW_HIDDEN);
    if (!w->sdl)
        return nullptr;
    S().windows.push_back(std::move(w));
    return S().windows.back().get();
}

bool DestroyWindow(HWND hwnd) {
    WindowObject* w = Find(hwnd);
    if (!w)
        return false;
    if (w->proc)
        w->proc(hwnd, WM_DESTROY, 0, 0);
    ReleaseWindowRenderer(hwnd);
    if (w->sdl)
        SDL_DestroyWindow(w->sdl);
    w->sdl = nullptr;
    auto& ws = S().windows;
    ws.erase(std::remove_if(ws.begin(), ws.end(), [&](const auto& p) { return p.get() == hwnd; }), ws.end());
    return true;
}

bool IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

std::uint32_t GetWindowStyle(HWND hwnd) { return Find(hwnd) ? hwnd->style : 0; }

void SetWindowStyle(HWND hwnd, std::uint32_t style) {
    if (WindowObject* w = Find(hwnd))
        w->style = style;
}

std::uint32_t GetWindowExStyle(HWND hwnd) { return Find(hwnd) ? hwnd->exStyle : 0; }

void SetWindowExStyle(HWND hwnd, std::uint32_t exStyle) {
    if (WindowObject* w = Find(hwnd))
        w->exStyle = exStyle;
}

void SetWindowWord(HWND hwnd, int offset, void* value) {
    WindowObject* w = Find(hwnd);
    if (!w || offset < 0 || offset % 4 != 0 || static_cast<std::size_t>(offset / 4) >= w->words.size())
        return;
    w->words[static_cast<std::size_t>(offset / 4)] = value;
}

void* GetWindowWord(HWND hwnd, int offset) {
    WindowObject* w = Find(hwnd);
    if (!w || offset < 0 || offset % 4 != 0 || static_cast<std::size_t>(offset / 4) >= w->words.size())
        return nullptr;
    return w->words[static_cast<std::size_t>(offset / 4)];
}

bool AdjustWindowRectEx(Rect& rect, std::uint32_t style, bool, std::uint32_t) {
    const Rect f = FrameOf(style);
    rect.left -= f.left;
    rect.top -= f.top;
    rect.right += f.right;
    rect.bottom += f.bottom;
    return true;
}

bool SetWindowPos(HWND hwnd, int x, int y, int width, int height, std::uint32_t flags) {
    WindowObject* w = Find(hwnd);
    if (!w)
        return false;
    Rect r = w->windowRect;
    if (!(flags & SWP_NOMOVE)) {
        const int wdt = r.right - r.left, hgt = r.bottom - r.top;
        r = {x, y, x + wdt, y + hgt};
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + width;
        r.bottom = r.top + height;
    }
    w->windowRect = r;
    SyncSdlGeometry(w);
    return true;
}

Rect GetWindowRect(HWND hwnd) { return Find(hwnd) ? hwnd->windowRect : Rect{}; }

Rect GetClientRect(HWND hwnd) {
    WindowObject* w = Find(hwnd);
    if (!w)
        return {};
    if (w->fullScreen)
        return {0, 0, w->fullScreenWidth, w->fullScreenHeight};
    const Rect f = FrameOf(w->style);
    return {0, 0, std::max(0, w->windowRect.right - w->windowRect.left - f.left - f.right),
            std::max(0, w->windowRect.bottom - w->windowRect.top - f.top - f.bottom)};
}

Point ClientToScreen(HWND hwnd, Point p) {
    WindowObject* w = Find(hwnd);
    if (!w || w->fullScreen)
        return p;
    const Rect f = FrameOf(w->style);
    return {w->windowRect.left + f.left + p.x, w->windowRect.top + f.top + p.y};
}

void ShowWindow(HWND hwnd, int) {
    WindowObject* w = Find(hwnd);
    if (!w || !w->sdl)
        return;
    SDL_ShowWindow(w->sdl);
    SDL_RaiseWindow(w->sdl);
    if (!w->shown) {
        w->shown = true;
        // A window shown by the program is the active one, headless or not; focus events
        // from the desktop change that later.
        SendMessage(hwnd, WM_ACTIVATEAPP, 1, 0);
        // The desktop exposes a newly shown window: it is painted once the queue is read.
        Post({w, WM_PAINT, 0, 0});
    }
}

void UpdateWindow(HWND hwnd) {
    if (Find(hwnd))
        SendMessage(hwnd, WM_PAINT, 0, 0);
}

void SetFocus(HWND hwnd) {
    if (WindowObject* w = Find(hwnd); w && w->sdl && w->shown)
        SDL_SetWindowInputFocus(w->sdl);
}

void SetWindowFullScreen(HWND hwnd, bool fullScreen, int width, int height) {
    WindowObject* w = Find(hwnd);
    if (!w || !w->sdl)
        return;
    // Neither the pointer's moves in the window that the switch makes nor the change of picture
    // under an absolute pointer are the player's. The second holds in a replay too, where the same
    // keys make the same switch.
    SettleDesktopPointer();
    ForgetMousePosition();
    w->fullScreen = fullScreen;
    w->fullScreenWidth = width;
    w->fullScreenHeight = height;
    w->outputCurrent = false;
    if (fullScreen)
        CoverDisplay(w);
    SDL_SetWindowFullscreen(w->sdl, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullScreen)
        SyncSdlGeometry(w);
}

bool IsWindowFullScreen(HWND hwnd) { return Find(hwnd) && hwnd->fullScreen; }

namespace {
struct DisplaySettings {
    std::mutex mutex;
    std::uint32_t width = 0, height = 0; // 0: the desktop's size
    std::int32_t failure = DISP_CHANGE_SUCCESSFUL;
    int failures = 0;
    int changes = 0;
};
DisplaySettings& Settings() {
    static DisplaySettings* const settings = new DisplaySettings;
    return *settings;
}
} // namespace

std::int32_t ChangeDisplaySettingsA(const DEVMODEA* mode, std::uint32_t) {
    DisplaySettings& settings = Settings();
    std::lock_guard lock(settings.mutex);
    ++settings.changes;
    if (settings.failures > 0) {
        --settings.failures;
        return settings.failure;
    }
    if (mode == nullptr) {
        settings.width = settings.height = 0;
        return DISP_CHANGE_SUCCESSFUL;
    }
    if ((mode->dmFields & (DM_PELSWIDTH | DM_PELSHEIGHT)) != (DM_PELSWIDTH | DM_PELSHEIGHT) ||
        mode->dmPelsWidth == 0 || mode->dmPelsHeight == 0)
        return DISP_CHANGE_BADMODE;
    settings.width = mode->dmPelsWidth;
    settings.height = mode->dmPelsHeight;
    return DISP_CHANGE_SUCCESSFUL;
}

void FailDisplaySettingsChanges(std::int32_t p_Result, int p_Times) {
    DisplaySettings& settings = Settings();
    std::lock_guard lock(settings.mutex);
    settings.failure = p_Result;
    settings.failures = p_Times;
}

int DisplaySettingsChanges() {
    DisplaySettings& settings = Settings();
    std::lock_guard lock(settings.mutex);
    return settings.changes;
}

void ResetDisplaySettings() {
    DisplaySettings& settings = Settings();
    std::lock_guard lock(settings.mutex);
    settings.width = settings.height = 0;
    settings.failures = 0;
    settings.changes = 0;
}

int GetSystemMetrics(int index) {
    {
        DisplaySettings& settings = Settings();
        std::lock_guard lock(settings.mutex);
        if (settings.width != 0 && (index == SM_CXSCREEN || index == SM_CYSCREEN))
            return static_cast<int>(index == SM_CXSCREEN ? settings.width : settings.height);
    }
    if (!EnsureVideo())
        return 0;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 0;
    return index == SM_CXSCREEN ? mode.w : index == SM_CYSCREEN ? mode.h : 0;
}

Rect GetWorkArea() {
    if (!EnsureVideo())
        return {};
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0)
        return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

void PumpSystemEvents() {
    if (!S().videoReady)
        return;
    PlayDueScriptEvents();
    const std::uint32_t now = SDL_GetTicks();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        RecordInputEvent(e);
        TakeInputEvent(e);
    }
    FollowDesktopPointer(now);
}

bool PeekMessage(Msg& msg, bool remove) {
    // A termination signal closes the program as the close box does, whichever loop reads.
    if (TakeTerminationRequest()) {
        RecordTerminationSignal(TerminationSignal());
        PostCloseRequest();
    }
    PumpSystemEvents();
    PresentPendingFrame();
    std::lock_guard lock(S().queueMutex);
    if (S().queue.empty())
        return false;
    msg = S().queue.front();
    if (remove)
        S().queue.pop_front();
    return true;
}

void TranslateMessage(const Msg&) {}

LRESULT DispatchMessage(const Msg& msg) {
    WindowObject* w = Find(msg.hwnd);
    if (!w || !w->proc)
        return 0;
    return w->proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

LRESULT SendMessage(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    WindowObject* w = Find(hwnd);
    if (!w || !w->proc)
        return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

void PostMessage(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    Post({hwnd, message, wParam, lParam});
}

void PostQuitMessage(int code) { Post({nullptr, WM_QUIT, static_cast<WPARAM>(code), 0}); }

LRESULT DefWindowProc(HWND hwnd, std::uint32_t message, WPARAM, LPARAM) {
    if (message == WM_CLOSE)
        DestroyWindow(hwnd);
    return 0;
}

void ShowSystemCursor(bool show) {
    if (S().videoReady)
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SetCursorPos(int x, int y) {
    if (WindowObject* w = MainWindow(); w && w->sdl) {
        const Point client = {x - w->windowRect.left - FrameOf(w->style).left,
                              y - w->windowRect.top - FrameOf(w->style).top};
        S().pointer = client;
        SDL_WarpMouseInWindow(w->sdl, client.x, client.y);
    }
}

void InjectCloseRequest() {
    if (HWND main = MainWindow())
        Post({main, WM_CLOSE, 0, 0});
}

void InjectMinimised(bool minimised) {
    if (HWND main = MainWindow())
        Post({main, WM_SIZE, minimised ? SIZE_MINIMIZED : SIZE_RESTORED, 0});
}

void SetDesktopPointerSource(std::function<bool(Point&)> p_Source) {
    S().desktopPointerSource = std::move(p_Source);
    S().desktopPointer = {};
}

void InjectExposed() {
    if (HWND main = MainWindow())
        Post({main, WM_PAINT, 0, 0});
}

} // namespace platform
