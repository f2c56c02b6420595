// What tests change and read of the window layer: refused display changes and their count, and
// the SDL-level events the pump turns into messages, without a real display.
#pragma once

#include "platform/window.h"

#include <cstdint>
#include <functional>

namespace platform {

// The next p_Times changes answer p_Result and change nothing; the number of changes asked for
// since the last reset; a reset also forgets a changed screen size.
void FailDisplaySettingsChanges(std::int32_t p_Result, int p_Times = 1);
int DisplaySettingsChanges();
void ResetDisplaySettings();

void InjectCloseRequest();
void InjectMinimised(bool minimised);
void InjectExposed();

// The desktop's pointer (its place in the window; false while unknown), asked at every pump in
// the x11 server's place on any video driver, with the mouse taken as relative; an empty function
// puts the server back. Either way the pointer is followed afresh.
void SetDesktopPointerSource(std::function<bool(Point&)> p_Source);

} // namespace platform
