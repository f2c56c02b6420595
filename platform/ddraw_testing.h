// What tests change and read of the DirectDraw stand-in: failures of its calls, the drivers and
// display modes it offers, a reset, and counts of what is alive or waiting.
#pragma once

#include "platform/d3d.h"
#include "platform/ddraw.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Every call of the stand-in that a test can make fail.
enum class DDCall {
    DirectDrawCreate,
    DirectDrawEnumerate,
    QueryInterface,
    GetCaps,
    EnumDisplayModes,
    SetCooperativeLevel,
    SetDisplayMode,
    CreateSurface,
    CreatePalette,
    CreateClipper,
    TestCooperativeLevel,
    RestoreAllSurfaces,
    GetSurfaceDesc,
    GetPixelFormat,
    Lock,
    Unlock,
    Blt,
    Flip,
    GetAttachedSurface,
    AddAttachedSurface,
    SetPalette,
    SetClipper,
    GetDC,
    ReleaseDC,
    Restore,
    SetEntries,
    SetHWnd,
    TextureLoad,
    EnumDevices,
    CreateDevice,
    CreateViewport,
    EnumTextureFormats,
    Count
};

// The call answers p_Result instead of working: after p_Skip calls that work, for p_Times calls.
void FailDirectDrawCall(DDCall p_Call, HRESULT p_Result, std::uint32_t p_Skip = 0, std::uint32_t p_Times = 1);

// The drivers reported (a reset brings the default back).
void SetDirectDrawDrivers(std::vector<DDDriverEntry> p_Drivers);
std::vector<DDDriverEntry> DefaultDirectDrawDrivers();

// The Direct3D devices reported, in order (a reset brings the default back: one software
// rasteriser).
void SetDirect3DDevices(std::vector<D3DDeviceEntry> p_Devices);

// Narrows the display modes offered, as the setting does (an empty list offers every mode).
void SetOfferedDisplayModes(std::vector<DDOfferedMode> p_Modes);

// Forgets every pending failure, the present hook, the desktop and the Direct3D device list.
void ResetDirectDrawStandIn();
// DirectDraw and Direct3D objects alive (to find lost references).
std::size_t LiveDirectDrawObjects();
// Threads held in a waiting lock or blit by a surface another thread has locked.
std::size_t DirectDrawLockWaiters();

} // namespace platform
