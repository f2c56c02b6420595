// The input state the display window's pump keeps and the callbacks it calls: the key being
// dispatched, the mouse motion, position, clamp and buttons.
#pragma once

#include "framework/callback.h"
#include "framework/pixelrect.h"

#include <cstdint>

// The event objects the key and mouse callbacks receive: empty, the data is in the globals.
struct CKeyEvent {};
struct CMouseEvent {};

using CKeyCallback = CFunctionCallback<CKeyEvent*>;
using CKeyCallbackHolder = CCallbackHolder<CKeyEvent*>;
using CMouseCallback = CFunctionCallback<CMouseEvent*>;
using CMouseCallbackHolder = CCallbackHolder<CMouseEvent*>;

struct CMouseDelta {
    std::int32_t x, y, wheel;
};

struct CMouseSpeed {
    float x, y;
};

struct CMouseButtons {
    std::uint32_t current;
    std::uint32_t previous;
};

extern CKeyCallbackHolder DXOnKeyDown;
extern CKeyCallbackHolder DXOnKeyUp;
extern std::uint32_t DXLastKey;
extern CMouseCallbackHolder DXOnMouseMove;
extern CMouseCallbackHolder DXOnMouseButtonDown;
extern CMouseCallbackHolder DXOnMouseButtonUp;
extern CMouseDelta DXMouseDelta;
// Where an absolute pointer put the mouse in the pass's read, when it moved it (a tablet, a
// remote desktop, a test driver): the delta then holds its motion too.
struct CMousePointer {
    bool moved;
    std::int32_t x, y;
};
extern CMousePointer DXMousePointer;
extern CMouseSpeed DXMouseSpeed;
extern CPixelPoint DXMousePos;
extern CPixelRect DXMouseClip;
extern std::int32_t DXMouseWheel;
extern CMouseButtons DXMouseButtons;
extern std::uint32_t DXMouseButtonChanged;
