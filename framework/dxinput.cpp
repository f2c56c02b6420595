/*
 * Defines the input globals the header declares, with their start values: no key, no motion, no
 * pointer move, unit mouse speed, no wheel and no buttons.
 */
#include "framework/dxinput.h"

CKeyCallbackHolder DXOnKeyDown;
CKeyCallbackHolder DXOnKeyUp;
std::uint32_t DXLastKey = 0;
CMouseCallbackHolder DXOnMouseMove;
CMouseCallbackHolder DXOnMouseButtonDown;
CMouseCallbackHolder DXOnMouseButtonUp;
CMouseDelta DXMouseDelta = {0, 0, 0};
CMousePointer DXMousePointer = {false, 0, 0};
CMouseSpeed DXMouseSpeed = {1.0f, 1.0f};
CPixelPoint DXMousePos;
CPixelRect DXMouseClip;
std::int32_t DXMouseWheel = 0;
CMouseButtons DXMouseButtons = {0, 0};
std::uint32_t DXMouseButtonChanged = 0;
