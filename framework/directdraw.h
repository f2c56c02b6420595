// The framework's DirectDraw layer: the process-wide DirectDraw object with the lists of
// drivers and display modes, surfaces and palettes wrapped as bitmaps, the conversions between
// CPixelFormat and DDPIXELFORMAT, and Clear and Blit, which let DirectDraw do the work unless the
// software code holds a surface locked.
#pragma once

#include "framework/bitmap.h"
#include "framework/pixelformat.h"
#include "platform/ddraw.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

// One display driver (owned by CDirectDraw::Drivers).
struct DDDriverInfo {
    std::unique_ptr<platform::GUID> m_Guid; // null for the primary display driver
    std::string m_Description;
    std::string m_Name;
    platform::DDCAPS m_HardwareCaps;
    platform::DDCAPS m_EmulationCaps;
};

struct DDDisplayMode {
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    CPixelFormat m_PixelFormat;
};

using DDDriverList = std::list<DDDriverInfo>;
using DDDisplayModeList = std::list<DDDisplayMode>;

class CDirectDraw {
public:
    // The first and end positions of the driver list; the first call fills it.
    static DDDriverList::iterator DriverBegin();
    static DDDriverList::iterator DriverEnd();
    // Releases every DirectX object, then creates the driver's DirectDraw object, rebuilds the
    // display-mode list and starts Direct3D. Throws CDirectDrawException ("CDirectDraw::Driver").
    static void Driver(DDDriverInfo& p_Driver);
    static DDDriverInfo* GetCurrentDriver() { return CurrentDriver; }

    // Main thread only. Null before Driver and after DXReleaseAll.
    static platform::IDirectDraw4* Object;
    static DDDriverInfo* CurrentDriver;
    // Created by the first CDirectDrawInit and freed by the last.
    static DDDriverList* Drivers;
    static DDDisplayModeList* DisplayModes;
    static std::uint8_t Enumerated; // set once the driver list has been filled
};

// A palette as a bitmap of count x 1 entries in "x8b8g8r8" (red, green, blue, flags bytes).
class CDirectDrawPalette : public CBitmap {
public:
    CDirectDrawPalette() = default;
    ~CDirectDrawPalette() override;

    // Allocates the entries (2, 4, 16 or 256 make a DirectDraw palette, 0 none); any other count
    // throws CDirectDrawException ("CDirectDrawPalette::Initialize") with the count as its code.
    void Initialize(std::uint32_t p_Count);
    void Release();
    void Lock(std::uint32_t) override {}
    // Hands the entries to DirectDraw.
    void Unlock() override { Update(); }
    // The same, answering DirectDraw's result.
    platform::HRESULT Update();

    platform::IDirectDrawPalette* m_DDPalette = nullptr;
};

// A DirectDraw surface as a bitmap that the software code can lock and draw into.
class CDirectDrawSurface : public CBitmap {
public:
    // Flag bits of the surface (the low bits of the CBitmap flags).
    static constexpr std::uint32_t Texture = 0x1;
    static constexpr std::uint32_t SystemMemory = 0x2;
    static constexpr std::uint32_t LocalVideoMemory = 0x4;
    static constexpr std::uint32_t NonLocalVideoMemory = 0x8;
    static constexpr std::uint32_t ManagedTexture = 0x10;
    static constexpr std::uint32_t HintStatic = 0x20;
    static constexpr std::uint32_t HintDynamic = 0x40;
    static constexpr std::uint32_t ZBufferOrOpaque = 0x80; // z-buffer caps; for a texture the opaque hint
    static constexpr std::uint32_t StageMask = 0x700;
    static constexpr std::uint32_t MipMapped = 0x100000;
    static constexpr std::uint32_t LockThroughCopy = 0x1000000;

    CDirectDrawSurface() = default;
    CDirectDrawSurface(std::uint32_t p_Width, std::uint32_t p_Height, const CPixelFormat& p_Format,
                       std::uint32_t p_Flags);
    ~CDirectDrawSurface() override;

    // Creates and owns a new surface; does nothing without a DirectDraw object. Throws
    // CDirectDrawException ("CDirectDrawSurface::Initialize").
    void Initialize(std::uint32_t p_Width, std::uint32_t p_Height, const CPixelFormat& p_Format,
                    std::uint32_t p_Flags);
    // Wraps an existing surface without taking a reference.
    void Initialize(platform::IDirectDrawSurface4* p_Surface);
    void Release();

    void Lock(std::uint32_t p_Level) override;
    void Unlock() override;

    // A device context over the surface's pixels, for text drawing; give it back with ReleaseDC.
    platform::HDC GetDC();
    void ReleaseDC(platform::HDC p_Dc);

    platform::IDirectDrawSurface4* m_Surface = nullptr;
    platform::IDirectDrawSurface4* m_Copy = nullptr;
    platform::IDirectDrawSurface4* m_LevelSurface = nullptr;
    std::uint32_t m_SavedWidth = 0;
    std::uint32_t m_SavedHeight = 0;
    std::uint32_t m_LockedLevel = 0;
    CDirectDrawPalette m_Palette;
    platform::IDirect3DTexture2* m_Texture = nullptr;

private:
    platform::IDirectDrawSurface4* LevelSurface(std::uint32_t p_Level, const char* p_Context);
    void ReleaseOwned();
};

// Fills the whole surface with the colour 0xAARRGGBB: the software way while the software code
// holds the surface locked, else a DirectDraw colour fill. Returns 0.
int Clear(CDirectDrawSurface& p_Surface, std::uint32_t p_Colour);
// Copies the whole source onto the whole destination: the software way while either is held
// locked (the flags are then ignored), else a DirectDraw blit that stretches. Returns 0.
int Blit(CDirectDrawSurface& p_Destination, CDirectDrawSurface& p_Source, std::uint32_t p_Flags);

platform::DDPIXELFORMAT ToDDPixelFormat(const CPixelFormat& p_Format);
CPixelFormat FromDDPixelFormat(const platform::DDPIXELFORMAT& p_Format);

// Releases every DirectX object the framework holds: the Direct3D viewport and device, the
// window's surfaces, Direct3D and the DirectDraw object.
void DXReleaseAll();

// Set by the display window while one exists: closes its surfaces.
using DXWindowCloseFunction = void (*)();
extern DXWindowCloseFunction DXCloseWindow;

// Creates the DirectDraw and Direct3D lists before the first static object of any compile unit
// can use them and frees them after the last: one instance lives in every unit that includes
// the framework header.
class CDirectDrawInit {
public:
    CDirectDrawInit();
    ~CDirectDrawInit();
    CDirectDrawInit(const CDirectDrawInit&) = delete;
    CDirectDrawInit& operator=(const CDirectDrawInit&) = delete;

private:
    static std::uint32_t Counter;
};

static CDirectDrawInit s_DirectDrawInit;
