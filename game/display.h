// The display service over the framework window, as far as the kernel modules use it.
#pragma once

#include "platform/window.h"

#include <cstdint>

// The window is active and its surfaces usable.
bool KelDisplay_IsActive();
bool KelDisplay_IsFullScreen();
void KelDisplay_SetFullScreen(bool p_FullScreen);
// Keeps a copy of the screen for the menus' background.
void KelDisplay_CopyScreen();
// Size of the working surface.
std::int32_t KelDisplay_GetScreenWidth();
std::int32_t KelDisplay_GetScreenHeight();
// The display window's handle; null while no window is open.
platform::HWND KelDisplay_GetWindowHandle();
