// The window record shared by the platform's window, input and presentation units.
#pragma once

#include "platform/window.h"

#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
union SDL_Event;

namespace platform {

struct WindowObject {
    SDL_Window* sdl = nullptr;
    std::string className, title;
    WNDPROC proc = nullptr;
    std::vector<void*> words;
    std::uint32_t style = 0, exStyle = 0;
    Rect windowRect;
    bool shown = false;
    bool fullScreen = false;
    int fullScreenWidth = 0, fullScreenHeight = 0;
    // The presentation's renderer, made at the first frame shown, and its streaming texture.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::uint32_t textureFormat = 0;
    int textureWidth = 0, textureHeight = 0;
    // Without a graphics card's renderer, frames go straight into the window's surface.
    bool framebuffer = false;
    // Where the last frame shown lies in the client area, and its size.
    Rect pictureRect;
    int pictureWidth = 0, pictureHeight = 0;
    int shownWidth = 0, shownHeight = 0; // the window's size then
    // Whether the window still shows the whole of the last frame presented in it, so that a
    // frame differing in some rows may send only those. The desktop's changes to the window
    // (shown, resized, exposed, full screen) clear it.
    bool outputCurrent = false;
    SDL_Surface* outputSurface = nullptr; // the window's surface the frame went to, if any
};

// Whether the window's desktop lets a program draw with a graphics card: an x11 server offering
// direct rendering (DRI3 or DRI2); without it any GL there runs on the processor. Asked of the
// server through the library SDL loaded, without loading GL. Unknown for other desktops.
enum class DirectRendering { Unknown, Offered, Absent };
DirectRendering DesktopDirectRendering(WindowObject* p_Window);
// The program's window (the first one created), or null.
WindowObject* InternalMainWindow();
// Waits until an event arrives or the time has passed (main thread); a plain sleep before the
// video system is up.
void WaitForSystemEvents(double seconds);
// Ends such a wait from another thread.
void WakeMainThread();
// The same wait in real time whatever clock the program runs on, without moving the fixed clock:
// an idle loop under the fixed clock that only a person or a signal can end.
void WaitForSystemEventsInRealTime(double seconds);
// Seconds since the event pump last saw the player's input (keys, mouse, a script's events);
// a large number before any.
double SecondsSinceInput();
// The mouse pointer in the main window's client area, as the event pump last saw it (or as
// SetCursorPos put it).
Point& InternalPointer();
// An absolute pointer's move (a tablet, a remote desktop, a test driver) goes through SDL's queue
// as an event of its own, like the other input: a recording writes it and a script's replay
// feeds it in the same order among the rest. Pushes one, at a pixel of the picture.
void PushAbsolutePointerEvent(Point p_Picture);
// The pixel of such an event; false for any other event.
bool ReadAbsolutePointerEvent(const SDL_Event& p_Event, Point& p_Picture);

} // namespace platform
