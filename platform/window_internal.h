// The window record shared by the platform's window, input and presentation units.
#pragma once

#include "platform/window.h"

#include <string>
#include <vector>

struct SDL_Window;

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
};

// The program's window (the first one created), or null.
WindowObject* InternalMainWindow();
// The mouse pointer in the main window's client area, as the event pump last saw it (or as
// SetCursorPos put it).
Point& InternalPointer();

} // namespace platform
