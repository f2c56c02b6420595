// The DirectDraw stand-in: one display driver, "display", that renders windowed; display modes
// 640x480, 800x600 and 1024x768 in r5g5b5, r5g6b5, r8g8b8 and x8r8g8b8; surfaces held in memory
// in any pixel format, rows exactly width x bytes per pixel apart; colour fill and whole or
// partial blits that stretch nearest-neighbour; palettes; clippers; flip chains whose front
// surface goes to a presentation hook. Objects are reference counted: every interface handed
// out carries one reference that its receiver gives back with Release.
//
// Locks, unlocks and blits may come from any thread. A caller asking to wait (DDLOCK_WAIT,
// DDBLT_WAIT) for a surface another thread holds locked waits for the unlock; without the
// flag, or when the calling thread holds the lock itself, the call answers DDERR_SURFACEBUSY.
//
// Tests steer the stand-in through platform/ddraw_testing.h.
#pragma once

#include "platform/ddraw_results.h"
#include "platform/gdi_text.h"
#include "platform/window.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
    bool operator==(const GUID&) const = default;
};

// DDPIXELFORMAT flags.
inline constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_FOURCC = 0x4,
                               DDPF_PALETTEINDEXED4 = 0x8, DDPF_PALETTEINDEXEDTO8 = 0x10,
                               DDPF_PALETTEINDEXED8 = 0x20, DDPF_RGB = 0x40, DDPF_ZBUFFER = 0x400,
                               DDPF_PALETTEINDEXED1 = 0x800, DDPF_PALETTEINDEXED2 = 0x1000,
                               DDPF_ZPIXELS = 0x2000, DDPF_STENCILBUFFER = 0x4000, DDPF_LUMINANCE = 0x20000,
                               DDPF_BUMPLUMINANCE = 0x40000, DDPF_BUMPDUDV = 0x80000;

// The pixel-format record. Its fields are shared between meanings as in the original record:
// which name applies depends on the flags, and a value written under one name reads back
// under the others (a depth format's bit depth is its bit count, for instance).
struct DDPIXELFORMAT {
    std::uint32_t dwSize = sizeof(DDPIXELFORMAT);
    std::uint32_t dwFlags = 0;
    std::uint32_t dwFourCC = 0;
    union {
        std::uint32_t dwRGBBitCount = 0;
        std::uint32_t dwZBufferBitDepth;
        std::uint32_t dwAlphaBitDepth;
        std::uint32_t dwLuminanceBitCount;
    };
    union {
        std::uint32_t dwRBitMask = 0;
        std::uint32_t dwStencilBitDepth;
        std::uint32_t dwLuminanceBitMask;
    };
    union {
        std::uint32_t dwGBitMask = 0;
        std::uint32_t dwZBitMask;
    };
    union {
        std::uint32_t dwBBitMask = 0;
        std::uint32_t dwStencilBitMask;
    };
    union {
        std::uint32_t dwRGBAlphaBitMask = 0;
        std::uint32_t dwLuminanceAlphaBitMask;
        std::uint32_t dwRGBZBitMask;
    };
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

// DDSCAPS2 dwCaps bits.
inline constexpr std::uint32_t DDSCAPS_BACKBUFFER = 0x4, DDSCAPS_COMPLEX = 0x8, DDSCAPS_FLIP = 0x10,
                               DDSCAPS_FRONTBUFFER = 0x20, DDSCAPS_OFFSCREENPLAIN = 0x40,
                               DDSCAPS_PRIMARYSURFACE = 0x200, DDSCAPS_SYSTEMMEMORY = 0x800,
                               DDSCAPS_TEXTURE = 0x1000, DDSCAPS_3DDEVICE = 0x2000,
                               DDSCAPS_VIDEOMEMORY = 0x4000, DDSCAPS_ZBUFFER = 0x20000,
                               DDSCAPS_MIPMAP = 0x400000, DDSCAPS_ALLOCONLOAD = 0x4000000,
                               DDSCAPS_LOCALVIDMEM = 0x10000000, DDSCAPS_NONLOCALVIDMEM = 0x20000000;
// DDSCAPS2 dwCaps2 bits.
inline constexpr std::uint32_t DDSCAPS2_HINTDYNAMIC = 0x4, DDSCAPS2_HINTSTATIC = 0x8,
                               DDSCAPS2_TEXTUREMANAGE = 0x10, DDSCAPS2_OPAQUE = 0x80;

struct DDSCAPS2 {
    std::uint32_t dwCaps = 0;
    std::uint32_t dwCaps2 = 0;
    std::uint32_t dwCaps3 = 0;
    std::uint32_t dwCaps4 = 0;
};

// DDSURFACEDESC2 valid-field bits.
inline constexpr std::uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                               DDSD_BACKBUFFERCOUNT = 0x20, DDSD_LPSURFACE = 0x800, DDSD_PIXELFORMAT = 0x1000,
                               DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000,
                               DDSD_TEXTURESTAGE = 0x100000;

// The surface description: the fields the framework reads and writes.
struct DDSURFACEDESC2 {
    std::uint32_t dwSize = sizeof(DDSURFACEDESC2);
    std::uint32_t dwFlags = 0;
    std::uint32_t dwHeight = 0;
    std::uint32_t dwWidth = 0;
    union {
        std::int32_t lPitch = 0;    // bytes from one row to the next
        std::uint32_t dwLinearSize; // bytes of a compressed surface
    };
    std::uint32_t dwBackBufferCount = 0;
    union {
        std::uint32_t dwMipMapCount = 0;
        std::uint32_t dwRefreshRate;
    };
    void* lpSurface = nullptr;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    std::uint32_t dwTextureStage = 0;
};

// DDCAPS: the capability words of a driver.
inline constexpr std::uint32_t DDCAPS_BLT = 0x40, DDCAPS_BLTCOLORFILL = 0x4000000, DDCAPS_BLTSTRETCH = 0x200,
                               DDCAPS_PALETTE = 0x8000;
inline constexpr std::uint32_t DDCAPS2_CANRENDERWINDOWED = 0x80000;

struct DDCAPS {
    std::uint32_t dwSize = sizeof(DDCAPS);
    std::uint32_t dwCaps = 0;
    std::uint32_t dwCaps2 = 0;
    std::uint32_t dwVidMemTotal = 0;
    std::uint32_t dwVidMemFree = 0;
};

// Call flags.
inline constexpr std::uint32_t DDLOCK_WAIT = 0x1, DDLOCK_READONLY = 0x10, DDLOCK_WRITEONLY = 0x20;
inline constexpr std::uint32_t DDBLT_COLORFILL = 0x400, DDBLT_WAIT = 0x1000000, DDBLT_DONOTWAIT = 0x8000000;
inline constexpr std::uint32_t DDFLIP_WAIT = 0x1;
inline constexpr std::uint32_t DDSCL_FULLSCREEN = 0x1, DDSCL_ALLOWREBOOT = 0x2, DDSCL_NORMAL = 0x8,
                               DDSCL_EXCLUSIVE = 0x10;
inline constexpr std::uint32_t DDEDM_REFRESHRATES = 0x1, DDEDM_STANDARDVGAMODES = 0x2;
inline constexpr std::uint32_t DDENUM_ATTACHEDSECONDARYDEVICES = 0x1, DDENUM_DETACHEDSECONDARYDEVICES = 0x2,
                               DDENUM_NONDISPLAYDEVICES = 0x4;
inline constexpr std::uint32_t DDPCAPS_4BIT = 0x1, DDPCAPS_8BIT = 0x4, DDPCAPS_ALLOW256 = 0x40,
                               DDPCAPS_1BIT = 0x100, DDPCAPS_2BIT = 0x200;
// Enumeration callbacks answer one of these.
inline constexpr int DDENUMRET_CANCEL = 0, DDENUMRET_OK = 1;

struct DDBLTFX {
    std::uint32_t dwSize = sizeof(DDBLTFX);
    std::uint32_t dwFillColor = 0; // pixel value written by DDBLT_COLORFILL
};

// One palette entry: red, green, blue and flags bytes, in this memory order.
struct PALETTEENTRY {
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
};

// The interfaces an object can be asked for. One stand-in object answers for every version of
// its kind.
enum class DDInterface {
    DirectDraw,
    DirectDraw2,
    DirectDraw4,
    DirectDraw7,
    DirectDrawSurface,
    DirectDrawSurface3,
    DirectDrawSurface4
};

// Reference counting shared by every DirectDraw and Direct3D object.
class DDObject {
public:
    DDObject(const DDObject&) = delete;
    DDObject& operator=(const DDObject&) = delete;

    std::uint32_t AddRef();
    // Drops one reference; the object is destroyed with its last. Returns the references left.
    std::uint32_t Release();

protected:
    DDObject();
    virtual ~DDObject();

private:
    std::atomic<std::uint32_t> m_References{1};
};

class IDirect3D3;
class IDirect3DTexture2;
class IDirectDrawSurface4;

class IDirectDrawPalette : public DDObject {
public:
    HRESULT SetEntries(std::uint32_t p_Flags, std::uint32_t p_Start, std::uint32_t p_Count,
                       const PALETTEENTRY* p_Entries);
    HRESULT GetEntries(std::uint32_t p_Flags, std::uint32_t p_Start, std::uint32_t p_Count,
                       PALETTEENTRY* p_Entries) const;
    std::uint32_t Caps() const { return m_Caps; }
    std::uint32_t EntryCount() const { return static_cast<std::uint32_t>(m_Entries.size()); }

private:
    friend class IDirectDraw4;
    IDirectDrawPalette(std::uint32_t p_Caps, std::size_t p_Count) : m_Caps(p_Caps), m_Entries(p_Count) {}
    std::uint32_t m_Caps;
    std::vector<PALETTEENTRY> m_Entries;
};

class IDirectDrawClipper : public DDObject {
public:
    HRESULT SetHWnd(std::uint32_t p_Flags, HWND p_Window);
    HWND Window() const { return m_Window; }

private:
    friend class IDirectDraw4;
    IDirectDrawClipper() = default;
    HWND m_Window = nullptr;
};

struct SurfaceState;

class IDirectDrawSurface4 : public DDObject {
public:
    HRESULT QueryInterface(DDInterface p_Interface, IDirectDrawSurface4** p_Out);
    // The texture interface of a texture surface; E_NOINTERFACE for any other.
    HRESULT QueryTexture(IDirect3DTexture2** p_Out);

    HRESULT GetSurfaceDesc(DDSURFACEDESC2* p_Desc);
    HRESULT GetPixelFormat(DDPIXELFORMAT* p_Format);
    // Locks the whole surface (the rectangle must be null); fills pitch, pixels and the rest
    // of the description.
    HRESULT Lock(const Rect* p_Rect, DDSURFACEDESC2* p_Desc, std::uint32_t p_Flags, void* p_Event);
    HRESULT Unlock(const Rect* p_Rect);
    // Colour fill (DDBLT_COLORFILL, p_Source null) or copy of the source rectangle onto the
    // destination rectangle (null: the whole surface), stretched nearest-neighbour. Formats
    // must match, or both be RGB formats of 8 bits per pixel or more, which are converted. A
    // destination with a clipper takes a rectangle reaching outside it, and is cut to it.
    HRESULT Blt(const Rect* p_DestRect, IDirectDrawSurface4* p_Source, const Rect* p_SourceRect,
                std::uint32_t p_Flags, const DDBLTFX* p_Effects);
    // On the front surface of a flip chain: the next back buffer's picture comes to the front.
    // Our own addition: with p_Changed, the caller promises that the back buffer differs from the
    // picture the front shows only within the rectangle's rows, and the presentation compares
    // only those.
    HRESULT Flip(IDirectDrawSurface4* p_Target, std::uint32_t p_Flags, const Rect* p_Changed = nullptr);
    // The first attached surface with all the asked caps (a back buffer, the next mip level);
    // adds a reference.
    HRESULT GetAttachedSurface(const DDSCAPS2& p_Caps, IDirectDrawSurface4** p_Out);
    HRESULT AddAttachedSurface(IDirectDrawSurface4* p_Surface);
    HRESULT SetPalette(IDirectDrawPalette* p_Palette);
    HRESULT GetPalette(IDirectDrawPalette** p_Out);
    HRESULT SetClipper(IDirectDrawClipper* p_Clipper);
    // A device context over the surface's pixels (RGB surfaces of 15, 16, 24 or 32 bits only);
    // the surface counts as locked until ReleaseDC deletes it.
    HRESULT GetDC(HDC* p_Out);
    HRESULT ReleaseDC(HDC p_Dc);
    HRESULT Restore();

    SurfaceState& State() { return *m_State; }

private:
    friend class IDirectDraw4;
    friend struct SurfaceState;
    IDirectDrawSurface4();
    ~IDirectDrawSurface4() override;
    SurfaceState* m_State;
};

class IDirectDraw4 : public DDObject {
public:
    using DisplayModeCallback = HRESULT (*)(DDSURFACEDESC2* p_Desc, void* p_Context);

    HRESULT QueryInterface(DDInterface p_Interface, IDirectDraw4** p_Out);
    HRESULT QueryDirect3D(IDirect3D3** p_Out);

    HRESULT GetCaps(DDCAPS* p_Hardware, DDCAPS* p_Emulation);
    // The display modes; the callback answers DDENUMRET_OK to go on.
    HRESULT EnumDisplayModes(std::uint32_t p_Flags, const DDSURFACEDESC2* p_Filter, void* p_Context,
                             DisplayModeCallback p_Callback);
    HRESULT SetCooperativeLevel(HWND p_Window, std::uint32_t p_Flags);
    // A listed mode only (DDERR_INVALIDMODE otherwise), with the exclusive level held
    // (DDERR_NOEXCLUSIVEMODE otherwise). 16 bits per pixel give r5g6b5.
    HRESULT SetDisplayMode(std::uint32_t p_Width, std::uint32_t p_Height, std::uint32_t p_BitsPerPixel,
                           std::uint32_t p_RefreshRate, std::uint32_t p_Flags);
    HRESULT CreateSurface(DDSURFACEDESC2* p_Desc, IDirectDrawSurface4** p_Out);
    // The entry count follows the caps: 1, 2, 4 or 8 bits give 2, 4, 16 or 256 entries.
    HRESULT CreatePalette(std::uint32_t p_Caps, const PALETTEENTRY* p_Entries, IDirectDrawPalette** p_Out);
    HRESULT CreateClipper(std::uint32_t p_Flags, IDirectDrawClipper** p_Out);
    HRESULT TestCooperativeLevel();
    HRESULT RestoreAllSurfaces();


private:
    friend HRESULT DirectDrawCreate(const GUID* p_Driver, IDirectDraw4** p_Out);
    IDirectDraw4() = default;
    ~IDirectDraw4() override;
    HWND m_Window = nullptr;
};

// Monitors: only the primary one, covering the desktop.
struct MonitorObject;
using HMONITOR = MonitorObject*;
inline constexpr std::uint32_t MONITORINFOF_PRIMARY = 0x1;
inline constexpr std::uint32_t kMonitorInfoSize = 40;
struct MONITORINFO {
    std::uint32_t cbSize = 0; // kMonitorInfoSize
    Rect rcMonitor;
    Rect rcWork;
    std::uint32_t dwFlags = 0;
};
HMONITOR PrimaryMonitor();
// False for a handle that is no monitor, a null record or a size field other than 40.
bool GetMonitorInfo(HMONITOR p_Monitor, MONITORINFO* p_Info);

using DDEnumCallback = int (*)(GUID* p_Guid, const char* p_Description, const char* p_Name, void* p_Context,
                               HMONITOR p_Monitor);

// One driver the enumeration reports; a driver with a GUID cannot be created here.
struct DDDriverEntry {
    std::optional<GUID> guid;
    std::string description;
    std::string name;
    HMONITOR monitor = nullptr;
};
// Reports the drivers in order until the callback answers DDENUMRET_CANCEL: by default only the
// primary display driver "display", whose GUID is null, on the primary monitor.
HRESULT DirectDrawEnumerateEx(DDEnumCallback p_Callback, void* p_Context, std::uint32_t p_Flags);
// The DirectDraw object of a driver (null: the primary display driver).
HRESULT DirectDrawCreate(const GUID* p_Driver, IDirectDraw4** p_Out);

// The picture a primary surface shows after a flip or a blit onto it.
struct DDFrame {
    HWND window = nullptr; // the cooperative-level window of the object that made the primary
    const void* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitchBytes = 0;
    DDPIXELFORMAT format;
    std::uint64_t token = 0; // numbers the frames presented, from 1
    // When basis is not 0, the surface differs from the frame presented as basis at most in rows
    // changedTop to changedBottom - 1 (none when they are equal); 0 when that is not known.
    std::uint64_t basis = 0;
    std::int32_t changedTop = 0, changedBottom = 0;
};
// Called with the stand-in's lock held: copy the pixels, call no DirectDraw function.
using DDPresentHook = std::function<void(const DDFrame& p_Frame)>;
void SetDirectDrawPresentHook(DDPresentHook p_Hook);

// The desktop a windowed primary surface covers (default 1024 x 768, x8r8g8b8).
void SetDesktopMode(std::uint32_t p_Width, std::uint32_t p_Height, const DDPIXELFORMAT& p_Format);
// The format the display takes for a mode of that many bits per pixel (of the two 16-bit
// layouts, r5g6b5); false when it has no mode of that depth.
bool DisplayModeFormat(std::uint32_t p_BitsPerPixel, DDPIXELFORMAT& p_Format);

// The display modes offered: every size in every format unless narrowed to the listed ones, by
// the setting KELMORA_DISPLAY_MODES ("800x600x16,1024x768x32": width, height and bits per
// pixel, 16 covering both 16-bit layouts) or by a test. An empty list offers every mode.
struct DDOfferedMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
};

} // namespace platform
