// DirectDraw drivers and display modes, surfaces, palettes, pixel-format conversion, Clear and
// Blit, and the release of every DirectX object.
#include "framework/directdraw.h"

#include "framework/blit.h"
#include "framework/direct3d.h"
#include "framework/draw2d.h"
#include "framework/exceptions.h"

#include <algorithm>
#include <bit>

using namespace platform;

// The IDirectDraw4 interface of the selected driver: Driver sets it, DXReleaseAll releases and
// nulls it, and surfaces, palettes and Direct3D are all made from it.
platform::IDirectDraw4* CDirectDraw::Object = nullptr;
DDDriverInfo* CDirectDraw::CurrentDriver = nullptr;
DDDriverList* CDirectDraw::Drivers = nullptr;
DDDisplayModeList* CDirectDraw::DisplayModes = nullptr;
// Non-zero once DriverBegin has enumerated; nothing here clears it, so later calls return the list
// already built.
std::uint8_t CDirectDraw::Enumerated = 0;
// Called by DXReleaseAll after the 3D device and viewport go and before the Direct3D and
// DirectDraw interfaces go; null skips the step.
DXWindowCloseFunction DXCloseWindow = nullptr;
// Counts live CDirectDrawInit objects: the first creates the four shared lists, the last releases
// every DirectX object and deletes them.
std::uint32_t CDirectDrawInit::Counter = 0;

namespace {

constexpr const char* kInitializeContext = "CDirectDrawSurface::Initialize";
constexpr const char* kLockContext = "CDirectDrawSurface::Lock";
constexpr const char* kUnlockContext = "CDirectDrawSurface::Unlock";

// Any result other than DD_OK becomes a CDirectDrawException carrying p_Context, so callers can
// chain steps without testing each result.
void Check(HRESULT p_Result, const char* p_Context) {
    if (p_Result != DD_OK) Pelmar::ThrowDirectDrawException(p_Context, p_Result);
}

// A reference held for the length of a scope.
struct DDReleaser {
    void operator()(DDObject* p_Object) const {
        if (p_Object) p_Object->Release();
    }
};
// Releases its interface when the scope ends, also when a Check in that scope throws.
template <class T> using DDRef = std::unique_ptr<T, DDReleaser>;

// Nulls the pointer after releasing it, so a second call, or a later null test, does nothing.
template <class T> void ReleaseAndNull(T*& p_Object) {
    if (p_Object) p_Object->Release();
    p_Object = nullptr;
}

// True only for the five DXT formats. Such a surface gets texture caps even without the Texture
// flag, gets no ALLOCONLOAD, and is not loaded after creation.
bool IsCompressed(const CPixelFormat& p_Format) {
    for (PixelFormatId id : {PIXFMT_DXT1, PIXFMT_DXT2, PIXFMT_DXT3, PIXFMT_DXT4, PIXFMT_DXT5})
        if (p_Format == CPixelFormat().SetById(id)) return true;
    return false;
}

// The pitch in pixels of a byte pitch; formats of fewer than 8 bits per pixel have none, and a
// division by their zero bytes per pixel would be meaningless.
std::int32_t PixelPitch(std::int32_t p_BytePitch, std::uint32_t p_BitsPerPixel, const char* p_Context) {
    // For 16 bits per pixel, bytes is 2 and a 1280-byte pitch gives 640 pixels; for 4 bits, bytes
    // is 0 and this throws instead.
    const std::int32_t bytes = static_cast<std::int32_t>(p_BitsPerPixel / 8);
    if (bytes == 0) Pelmar::ThrowDirectDrawException(p_Context, DDERR_INVALIDPIXELFORMAT);
    return p_BytePitch / bytes;
}

// The caps and memory of a new surface, from the surface flags.
DDSCAPS2 SurfaceCaps(std::uint32_t p_Flags, const CPixelFormat& p_Format, bool p_Compressed,
                     std::uint32_t& p_DescFlags) {
    DDSCAPS2 caps;
    const bool texture = (p_Flags & CDirectDrawSurface::Texture) != 0;
    // Texture and compressed surfaces become complex mipmapped textures, and the mip count and
    // texture stage of the description become valid, which is why the description's flags come in
    // by reference.
    if (!texture && !p_Compressed) {
        caps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    } else {
        p_DescFlags |= DDSD_MIPMAPCOUNT | DDSD_TEXTURESTAGE;
        caps.dwCaps = DDSCAPS_COMPLEX | DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
        if (!p_Compressed) caps.dwCaps |= DDSCAPS_ALLOCONLOAD;
    }
    // ZBufferOrOpaque means a depth buffer here, and also the opaque hint for textures further
    // down.
    if ((p_Flags & CDirectDrawSurface::ZBufferOrOpaque) || (p_Format.m_Flags & PixelFlag::Depth))
        caps.dwCaps |= DDSCAPS_ZBUFFER;

    // The first memory flag that matches wins: managed, then local video, then non-local video,
    // then system. A non-texture without a memory flag always lands in system memory.
    if (p_Flags & CDirectDrawSurface::ManagedTexture) {
        caps.dwCaps |= DDSCAPS_TEXTURE;
        caps.dwCaps2 |= DDSCAPS2_TEXTUREMANAGE;
    } else if (p_Flags & CDirectDrawSurface::LocalVideoMemory) {
        caps.dwCaps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    } else if (p_Flags & CDirectDrawSurface::NonLocalVideoMemory) {
        caps.dwCaps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM;
    } else if ((p_Flags & CDirectDrawSurface::SystemMemory) || !texture) {
        caps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    } else if (const D3DDeviceInfo* device = CDirect3D::GetCurrentDevice()) {
        // A texture without a memory flag goes where the chosen 3D device reads textures from.
        const std::uint32_t deviceCaps = device->DeviceCaps();
        // Non-local video memory is preferred when the device can read textures from both kinds.
        if (deviceCaps & D3DDEVCAPS_TEXTURENONLOCALVIDMEM)
            caps.dwCaps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM;
        else if (deviceCaps & D3DDEVCAPS_TEXTUREVIDEOMEMORY)
            caps.dwCaps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
        else
            caps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    } else {
        // No 3D device is ever chosen: such a texture lives in system memory.
        caps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    }

    // The hints apply to textures only; the same flags on a plain surface are left out of the
    // caps.
    if (texture) {
        if (p_Flags & CDirectDrawSurface::HintStatic) caps.dwCaps2 |= DDSCAPS2_HINTSTATIC;
        if (p_Flags & CDirectDrawSurface::HintDynamic) caps.dwCaps2 |= DDSCAPS2_HINTDYNAMIC;
        if (p_Flags & CDirectDrawSurface::ZBufferOrOpaque) caps.dwCaps2 |= DDSCAPS2_OPAQUE;
    }
    return caps;
}

// Enumeration callbacks.
int AddDriver(GUID* p_Guid, const char* p_Description, const char* p_Name, void*, HMONITOR) {
    // The driver's object is made only to read its caps. Both references are released by DDRef on
    // return, and a driver whose object cannot be made or queried is skipped.
    IDirectDraw4* first = nullptr;
    if (DirectDrawCreate(p_Guid, &first) != DD_OK) return DDENUMRET_OK; // left out silently
    DDRef<IDirectDraw4> object(first);
    IDirectDraw4* fourth = nullptr;
    if (object->QueryInterface(DDInterface::DirectDraw4, &fourth) != DD_OK) return DDENUMRET_OK;
    DDRef<IDirectDraw4> object4(fourth);

    DDDriverInfo& info = CDirectDraw::Drivers->emplace_back();
    // A null identifier leaves m_Guid empty, so Driver later passes null to DirectDrawCreate,
    // which selects the primary display driver.
    if (p_Guid) info.m_Guid = std::make_unique<GUID>(*p_Guid);
    info.m_Description = p_Description ? p_Description : "";
    info.m_Name = p_Name ? p_Name : "";
    // DirectDraw requires the size fields set before GetCaps fills the structures; its result is
    // not checked.
    info.m_HardwareCaps.dwSize = sizeof(DDCAPS);
    info.m_EmulationCaps.dwSize = sizeof(DDCAPS);
    object4->GetCaps(&info.m_HardwareCaps, &info.m_EmulationCaps);
    return DDENUMRET_OK;
}

// One entry per mode reported. The refresh rate is not kept, so with DDEDM_REFRESHRATES the same
// size and format can appear more than once.
HRESULT AddDisplayMode(DDSURFACEDESC2* p_Desc, void*) {
    CDirectDraw::DisplayModes->push_back(
        DDDisplayMode{p_Desc->dwWidth, p_Desc->dwHeight, FromDDPixelFormat(p_Desc->ddpfPixelFormat)});
    return DDENUMRET_OK;
}

} // namespace

// --- Drivers ---------------------------------------------------------------------------------

DDDriverList::iterator CDirectDraw::DriverBegin() {
    if (!Enumerated) {
        Drivers->clear();
        Enumerated = 1;
        // Secondary and non-display devices are included; the enumeration's own result is ignored.
        DirectDrawEnumerateEx(AddDriver, nullptr,
                              DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES |
                                  DDENUM_NONDISPLAYDEVICES);
    }
    return Drivers->begin();
}

DDDriverList::iterator CDirectDraw::DriverEnd() {
    return Drivers->end();
}

// Everything made from a previous driver is released first. CurrentDriver points at p_Driver from
// here, even if a later step throws.
void CDirectDraw::Driver(DDDriverInfo& p_Driver) {
    DXReleaseAll();
    CurrentDriver = &p_Driver;
    IDirectDraw4* first = nullptr;
    Check(DirectDrawCreate(p_Driver.m_Guid.get(), &first), "CDirectDraw::Driver");
    DDRef<IDirectDraw4> object(first);
    Check(object->QueryInterface(DDInterface::DirectDraw4, &Object), "CDirectDraw::Driver");
    // Drops the first interface once Object holds its own reference to the fourth.
    object.reset();

    // The mode list is refilled for this driver, and Direct3D is queried again from the new Object
    // so its device list matches.
    DisplayModes->clear();
    Check(Object->EnumDisplayModes(DDEDM_REFRESHRATES | DDEDM_STANDARDVGAMODES, nullptr, nullptr,
                                   AddDisplayMode),
          "CDirectDraw::Driver");
    CDirect3D::Initialize();
}

// The order runs from dependents to their source: viewport, device, window surfaces, the Direct3D
// interface and finally the DirectDraw object they came from.
void DXReleaseAll() {
    CDirect3D::ReleaseViewport();
    CDirect3D::ReleaseDevice();
    if (DXCloseWindow) DXCloseWindow();
    CDirect3D::Release();
    ReleaseAndNull(CDirectDraw::Object);
}

CDirectDrawInit::CDirectDrawInit() {
    if (Counter++ == 0) {
        CDirectDraw::Drivers = new DDDriverList;
        CDirectDraw::DisplayModes = new DDDisplayModeList;
        CDirect3D::Devices = new D3DDeviceList;
        CDirect3D::TextureFormats = new D3DTextureFormatList;
    }
}

// Only the last instance tears down; the pointers are nulled so later null tests see the lists as
// gone.
CDirectDrawInit::~CDirectDrawInit() {
    if (--Counter != 0) return;
    DXReleaseAll();
    CDirectDraw::CurrentDriver = nullptr;
    delete CDirectDraw::Drivers;
    delete CDirectDraw::DisplayModes;
    delete CDirect3D::Devices;
    delete CDirect3D::TextureFormats;
    CDirectDraw::Drivers = nullptr;
    CDirectDraw::DisplayModes = nullptr;
    CDirect3D::Devices = nullptr;
    CDirect3D::TextureFormats = nullptr;
}

// --- Palettes --------------------------------------------------------------------------------

CDirectDrawPalette::~CDirectDrawPalette() {
    Release();
}

// The palette is a p_Count by 1 bitmap of 4-byte X8B8G8R8 entries, all zero. A count of 0 keeps
// the empty buffer and makes no DirectDraw palette. Counts 2, 4, 16 and 256 pick their caps, e.g.
// 16 gives DDPCAPS_4BIT; any other count throws with the count as the result code, after the
// buffer is allocated.
void CDirectDrawPalette::Initialize(std::uint32_t p_Count) {
    Release();
    Set(p_Count, 1, CPixelFormat().SetById(PIXFMT_X8B8G8R8), 0, 0, 1);
    m_Pixels = AllocateBuffer(static_cast<std::size_t>(p_Count) * 4);
    std::fill_n(m_Pixels, static_cast<std::size_t>(p_Count) * 4, std::uint8_t{0});

    std::uint32_t caps = 0;
    switch (p_Count) {
    case 0:
        return;
    case 2:
        caps = DDPCAPS_1BIT;
        break;
    case 4:
        caps = DDPCAPS_2BIT;
        break;
    case 16:
        caps = DDPCAPS_4BIT;
        break;
    case 256:
        caps = DDPCAPS_8BIT | DDPCAPS_ALLOW256;
        break;
    default:
        Pelmar::ThrowDirectDrawException("CDirectDrawPalette::Initialize", static_cast<HRESULT>(p_Count));
    }
    // Without a DirectDraw object there is nothing to make the palette with.
    if (CDirectDraw::Object == nullptr) return;
    // Each 4-byte entry is passed as one PALETTEENTRY.
    Check(CDirectDraw::Object->CreatePalette(caps, reinterpret_cast<const PALETTEENTRY*>(m_Pixels),
                                             &m_DDPalette),
          "CDirectDrawPalette::Initialize");
}

void CDirectDrawPalette::Release() {
    FreeBuffer(m_Pixels);
    ReleaseAndNull(m_DDPalette);
    Reset();
}

// Sends all m_Width entries, i.e. the whole count, from the buffer; without a DirectDraw palette
// it succeeds without doing anything.
HRESULT CDirectDrawPalette::Update() {
    if (m_DDPalette == nullptr) return DD_OK;
    return m_DDPalette->SetEntries(0, 0, m_Width, reinterpret_cast<const PALETTEENTRY*>(m_Pixels));
}

// --- Surfaces --------------------------------------------------------------------------------

CDirectDrawSurface::CDirectDrawSurface(std::uint32_t p_Width, std::uint32_t p_Height,
                                       const CPixelFormat& p_Format, std::uint32_t p_Flags) {
    try {
        Initialize(p_Width, p_Height, p_Format, p_Flags);
    } catch (...) {
        // No destructor runs for an object whose constructor throws.
        Release();
        throw;
    }
}

// Only DirectDraw exceptions are caught; Release has already freed the surface before such an
// exception leaves it.
CDirectDrawSurface::~CDirectDrawSurface() {
    try {
        Release();
    } catch (const Pelmar::CDirectDrawException&) {
        // A failing unlock while being destroyed: the surface is released all the same.
    }
}

void CDirectDrawSurface::Initialize(std::uint32_t p_Width, std::uint32_t p_Height,
                                    const CPixelFormat& p_Format, std::uint32_t p_Flags) {
    Release();
    // Without a DirectDraw object the surface stays empty, after the release above, and no error
    // is raised.
    if (CDirectDraw::Object == nullptr) return;

    const bool texture = (p_Flags & Texture) != 0;
    std::uint32_t levels = 1;
    // For a mipmapped texture of 256 by 64, the smaller side 64 has a bit width of 7, giving
    // levels 64, 32, 16, 8, 4, 2 and 1.
    if ((p_Flags & MipMapped) && texture)
        levels = static_cast<std::uint32_t>(std::bit_width(std::min(p_Width, p_Height)));

    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = p_Width;
    desc.dwHeight = p_Height;
    desc.ddpfPixelFormat = ToDDPixelFormat(p_Format);
    desc.dwMipMapCount = levels;
    // Bits 8 to 10 of the flags select the texture stage: flags 0x200 give stage 2.
    desc.dwTextureStage = (p_Flags >> 8) & 7;
    const bool compressed = IsCompressed(p_Format);
    desc.ddsCaps = SurfaceCaps(p_Flags, p_Format, compressed, desc.dwFlags);

    Check(CDirectDraw::Object->CreateSurface(&desc, &m_Surface), kInitializeContext);
    // Owned from here on, so that a failure below still frees it on Release.
    m_Flags = OwnsBuffer;

    if (texture) {
        Check(m_Surface->QueryTexture(&m_Texture), kInitializeContext);
        // A non-compressed texture carries ALLOCONLOAD, so loading it from itself gets its memory
        // now.
        if (!compressed) Check(m_Texture->Load(m_Texture), kInitializeContext);
    }

    DDSURFACEDESC2 readBack;
    Check(m_Surface->GetSurfaceDesc(&readBack), kInitializeContext);
    const CPixelFormat format = FromDDPixelFormat(readBack.ddpfPixelFormat);
    // A reported linear size, e.g. for compressed surfaces, is kept as the pitch; otherwise the
    // byte pitch is turned into pixels with the requested format's bit count.
    const std::int32_t pitch = (readBack.dwFlags & DDSD_LINEARSIZE)
                                   ? static_cast<std::int32_t>(readBack.dwLinearSize)
                                   : PixelPitch(readBack.lPitch, p_Format.m_BitsPerPixel, kInitializeContext);
    // The top four bits of the caller's flags are dropped and OwnsBuffer is kept.
    Set(readBack.dwWidth, readBack.dwHeight, format, pitch, (p_Flags & 0x0FFFFFFF) | OwnsBuffer, levels);

    if (format.m_Flags & PixelFlag::Paletted) {
        // 8 bits give 256 entries and 4 bits give 16; the shift is capped at 8 so a wider format
        // still asks for 256.
        m_Palette.Initialize(1u << std::min(format.m_BitsPerPixel, 8u));
        Check(m_Surface->SetPalette(m_Palette.m_DDPalette), kInitializeContext);
    }

    // One test lock decides how Lock works: E_NOTIMPL switches to locking through a system-memory
    // copy, success is undone at once, and any other failure changes nothing.
    if (texture) {
        DDSURFACEDESC2 probe;
        probe.dwFlags = DDSD_PITCH | DDSD_LPSURFACE;
        const HRESULT result = m_Surface->Lock(nullptr, &probe, DDLOCK_WAIT, nullptr);
        if (result == E_NOTIMPL)
            m_Flags |= LockThroughCopy;
        else if (result == DD_OK)
            m_Surface->Unlock(nullptr);
    }
}

// Wraps a surface made elsewhere without owning it: the flags stay 0, so ReleaseOwned never
// releases p_Surface. The pointer must not be null.
void CDirectDrawSurface::Initialize(IDirectDrawSurface4* p_Surface) {
    Release();
    m_Surface = p_Surface;
    DDSURFACEDESC2 desc;
    Check(m_Surface->GetSurfaceDesc(&desc), kInitializeContext);
    const CPixelFormat format = FromDDPixelFormat(desc.ddpfPixelFormat);
    Set(desc.dwWidth, desc.dwHeight, format,
        PixelPitch(desc.lPitch, format.m_BitsPerPixel, kInitializeContext), 0, 1);
}

void CDirectDrawSurface::ReleaseOwned() {
    // A copy is held only between Lock and Unlock; one left by a failed unlock goes here.
    ReleaseAndNull(m_Copy);
    if (m_Surface && (m_Flags & OwnsBuffer)) {
        ReleaseAndNull(m_Texture);
        m_Palette.Release();
        ReleaseAndNull(m_Surface);
    }
    // The pointers are cleared also for a surface that was not owned, so it is never reached again
    // after release.
    m_Surface = nullptr;
    m_Texture = nullptr;
    m_LevelSurface = nullptr;
    Reset();
}

// A locked surface is unlocked first. If the unlock throws, the surface is released anyway and the
// exception goes on to the caller.
void CDirectDrawSurface::Release() {
    if (m_Surface && IsLocked()) {
        try {
            Unlock();
        } catch (...) {
            ReleaseOwned();
            throw;
        }
    }
    ReleaseOwned();
}

// Walks p_Level steps down the mip chain; level 0 and any non-texture give the top surface.
IDirectDrawSurface4* CDirectDrawSurface::LevelSurface(std::uint32_t p_Level, const char* p_Context) {
    IDirectDrawSurface4* surface = m_Surface;
    if (!(m_Flags & Texture)) return surface;
    DDSCAPS2 caps;
    caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    for (std::uint32_t i = 0; i < p_Level; ++i) {
        IDirectDrawSurface4* next = nullptr;
        Check(surface->GetAttachedSurface(caps, &next), p_Context);
        // The chain keeps the level alive; the reference the query added is not needed.
        next->Release();
        surface = next;
    }
    return surface;
}

void CDirectDrawSurface::Lock(std::uint32_t p_Level) {
    if (m_Surface == nullptr) Pelmar::ThrowDirectDrawException(kLockContext, DDERR_NOTINITIALIZED);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_PITCH | DDSD_LPSURFACE;
    if (!(m_Flags & LockThroughCopy)) {
        m_LevelSurface = LevelSurface(p_Level, kLockContext);
        Check(m_LevelSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), kLockContext);
    } else {
        DDSURFACEDESC2 copyDesc;
        copyDesc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        // The copy has the level's size: a 256-wide texture at level 3 gets 32. Levels of 32 or
        // more give 0 rather than shifting past the word's width.
        copyDesc.dwWidth = p_Level < 32 ? m_Width >> p_Level : 0;
        copyDesc.dwHeight = p_Level < 32 ? m_Height >> p_Level : 0;
        copyDesc.ddpfPixelFormat = ToDDPixelFormat(m_PixelFormat);
        copyDesc.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE;
        // Drops a copy left by an earlier lock before making the new one.
        ReleaseAndNull(m_Copy);
        Check(CDirectDraw::Object ? CDirectDraw::Object->CreateSurface(&copyDesc, &m_Copy)
                                  : DDERR_NOTINITIALIZED,
              kLockContext);
        Check(m_Copy->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), kLockContext);
    }

    // Lock describes the locked level, so the top level's size is saved here for Unlock to put
    // back.
    m_SavedWidth = m_Width;
    m_SavedHeight = m_Height;
    // With a linear size the width and height stay as they were. Otherwise the pitch becomes
    // pixels, with bytes per pixel floored at 1, so a 4-bit format divides by 1.
    if (desc.dwFlags & DDSD_LINEARSIZE) {
        m_Pitch = static_cast<std::int32_t>(desc.dwLinearSize);
    } else {
        m_Width = desc.dwWidth;
        m_Height = desc.dwHeight;
        m_Pitch = desc.lPitch / static_cast<std::int32_t>(std::max(m_PixelFormat.m_BitsPerPixel / 8, 1u));
    }
    m_Pixels = static_cast<std::uint8_t*>(desc.lpSurface);
    m_LockedLevel = p_Level;
}

// Throws DDERR_NOTLOCKED when no lock is held, so an unmatched Unlock is caught.
void CDirectDrawSurface::Unlock() {
    if (!(m_Flags & LockThroughCopy)) {
        if (m_LevelSurface == nullptr) Pelmar::ThrowDirectDrawException(kUnlockContext, DDERR_NOTLOCKED);
        Check(m_LevelSurface->Unlock(nullptr), kUnlockContext);
        m_LevelSurface = nullptr;
    } else {
        if (m_Copy == nullptr) Pelmar::ThrowDirectDrawException(kUnlockContext, DDERR_NOTLOCKED);
        // Ownership of the copy moves to DDRef and m_Copy is cleared, so a second Unlock throws
        // and the copy is released on every path.
        DDRef<IDirectDrawSurface4> copy(m_Copy);
        m_Copy = nullptr;
        // The copy goes whatever happens below, and the lock with it: level 0 is described again
        // even when a step fails.
        m_Width = m_SavedWidth;
        m_Height = m_SavedHeight;
        Check(copy->Unlock(nullptr), kUnlockContext);
        IDirect3DTexture2* source = nullptr;
        Check(copy->QueryTexture(&source), kUnlockContext);
        DDRef<IDirect3DTexture2> sourceRef(source);
        IDirect3DTexture2* target = nullptr;
        // The copy is loaded into the same level that Lock described.
        Check(LevelSurface(m_LockedLevel, kUnlockContext)->QueryTexture(&target), kUnlockContext);
        DDRef<IDirect3DTexture2> targetRef(target);
        target->Load(source); // a failed load leaves the old picture
    }
    m_Width = m_SavedWidth;
    m_Height = m_SavedHeight;
}

// Throws when the surface is missing or the call fails; each DC obtained is handed back through
// ReleaseDC.
HDC CDirectDrawSurface::GetDC() {
    HDC dc = nullptr;
    Check(m_Surface ? m_Surface->GetDC(&dc) : DDERR_NOTINITIALIZED, "CDirectDrawSurface::GetDC");
    return dc;
}

void CDirectDrawSurface::ReleaseDC(HDC p_Dc) {
    Check(m_Surface ? m_Surface->ReleaseDC(p_Dc) : DDERR_NOTINITIALIZED, "CDirectDrawSurface::ReleaseDC");
}

// --- Clear and Blit --------------------------------------------------------------------------

int Clear(CDirectDrawSurface& p_Surface, std::uint32_t p_Colour) {
    // A locked surface is cleared through its CBitmap pixels instead. Otherwise the 0xAARRGGBB
    // colour is first turned into the surface's pixel format; failures throw, so the result is
    // always 0.
    if (p_Surface.IsLocked()) {
        Clear(static_cast<CBitmap&>(p_Surface), p_Colour);
        return 0;
    }
    DDBLTFX effects;
    effects.dwFillColor = MakePixel(p_Surface.m_PixelFormat, p_Colour);
    Check(p_Surface.m_Surface
              ? p_Surface.m_Surface->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &effects)
              : DDERR_NOTINITIALIZED,
          "Clear");
    return 0;
}

int Blit(CDirectDrawSurface& p_Destination, CDirectDrawSurface& p_Source, std::uint32_t p_Flags) {
    // If either side is locked, the CBitmap blit is used and p_Flags is ignored. Otherwise whole
    // source goes to whole destination, scaled by DirectDraw if the sizes differ.
    if (p_Destination.IsLocked() || p_Source.IsLocked()) {
        Blit(static_cast<CBitmap&>(p_Destination), static_cast<CBitmap&>(p_Source));
        return 0;
    }
    Check(p_Destination.m_Surface && p_Source.m_Surface
              ? p_Destination.m_Surface->Blt(nullptr, p_Source.m_Surface, nullptr, p_Flags, nullptr)
              : DDERR_NOTINITIALIZED,
          "Blit");
    return 0;
}

// --- Pixel formats ---------------------------------------------------------------------------

DDPIXELFORMAT ToDDPixelFormat(const CPixelFormat& p_Format) {
    // Depth, stencil and luminance masks travel in CPixelFormat's alpha, red and blue masks, the
    // same slots FromDDPixelFormat fills.
    DDPIXELFORMAT dd;
    const std::uint32_t flags = p_Format.m_Flags;
    if (flags & PixelFlag::FourCC) {
        dd.dwFlags |= DDPF_FOURCC;
        dd.dwFourCC = p_Format.m_FourCC;
    }
    if (flags & PixelFlag::Rgb) {
        dd.dwFlags |= DDPF_RGB;
        dd.dwRGBBitCount = p_Format.m_BitsPerPixel;
        dd.dwRBitMask = p_Format.m_RedMask;
        dd.dwGBitMask = p_Format.m_GreenMask;
        dd.dwBBitMask = p_Format.m_BlueMask;
    }
    if (flags & PixelFlag::Luminance) {
        dd.dwFlags |= DDPF_LUMINANCE;
        dd.dwLuminanceBitCount = p_Format.m_BitsPerPixel;
        dd.dwLuminanceBitMask = p_Format.m_BlueMask;
    }
    if (flags & PixelFlag::Alpha) {
        dd.dwFlags |= DDPF_ALPHAPIXELS;
        dd.dwRGBAlphaBitMask = p_Format.m_AlphaMask;
    }
    if (flags & PixelFlag::Depth) {
        dd.dwFlags |= DDPF_ZBUFFER;
        dd.dwZBitMask = p_Format.m_AlphaMask;
        // The depth is the number of mask bits: 0xFFFF gives 16.
        dd.dwZBufferBitDepth = CountMaskBits(p_Format.m_AlphaMask);
    }
    if (flags & PixelFlag::Stencil) {
        dd.dwFlags |= DDPF_STENCILBUFFER;
        dd.dwStencilBitMask = p_Format.m_RedMask;
        dd.dwStencilBitDepth = CountMaskBits(p_Format.m_RedMask);
    }
    // Only 1, 2, 4 and 8 bits get an index flag; any other count is passed as plain RGB of that
    // many bits.
    if (flags & PixelFlag::Paletted) {
        dd.dwFlags |= DDPF_RGB;
        dd.dwRGBBitCount = p_Format.m_BitsPerPixel;
        switch (p_Format.m_BitsPerPixel) {
        case 1:
            dd.dwFlags |= DDPF_PALETTEINDEXED1;
            break;
        case 2:
            dd.dwFlags |= DDPF_PALETTEINDEXED2;
            break;
        case 4:
            dd.dwFlags |= DDPF_PALETTEINDEXED4;
            break;
        case 8:
            dd.dwFlags |= DDPF_PALETTEINDEXED8;
            break;
        default:
            break;
        }
    }
    return dd;
}

CPixelFormat FromDDPixelFormat(const DDPIXELFORMAT& p_Format) {
    const std::uint32_t dd = p_Format.dwFlags;
    std::uint32_t flags = 0, fourCC = 0, red = 0, green = 0, blue = 0, alpha = 0;
    if (dd & DDPF_FOURCC) {
        flags |= PixelFlag::FourCC;
        fourCC = p_Format.dwFourCC;
    }
    // A paletted format keeps no masks: every other flag is skipped.
    if (dd & (DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 | DDPF_PALETTEINDEXEDTO8 |
              DDPF_PALETTEINDEXED8)) {
        flags |= PixelFlag::Paletted;
    } else {
        if (dd & DDPF_RGB) {
            flags |= PixelFlag::Rgb;
            red = p_Format.dwRBitMask;
            green = p_Format.dwGBitMask;
            blue = p_Format.dwBBitMask;
        }
        if (dd & DDPF_LUMINANCE) {
            flags |= PixelFlag::Luminance;
            blue = p_Format.dwLuminanceBitMask;
        }
        if (dd & DDPF_BUMPDUDV) flags |= PixelFlag::Bump;
        // Bump luminance sets both flags, so its luminance mask is not read.
        if (dd & DDPF_BUMPLUMINANCE) flags |= PixelFlag::Bump | PixelFlag::Luminance;
        if (dd & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) {
            flags |= PixelFlag::Alpha;
            alpha = p_Format.dwRGBAlphaBitMask;
        }
        if (dd & DDPF_STENCILBUFFER) {
            flags |= PixelFlag::Stencil;
            red = p_Format.dwStencilBitMask;
        }
        if (dd & DDPF_ZBUFFER) {
            flags |= PixelFlag::Depth;
            alpha = p_Format.dwZBitMask;
        }
        // Checked after the alpha flags, so a depth mask here replaces an alpha mask read above:
        // 24 bits give 0xFFFFFF, 32 or more give all ones.
        if (dd & DDPF_ZPIXELS) {
            // 2 to the power of the bit count, minus 1, without a shift past the word's width.
            flags |= PixelFlag::Depth;
            const std::uint32_t bits = p_Format.dwRGBBitCount;
            alpha = bits >= 32 ? 0xFFFFFFFFu : static_cast<std::uint32_t>((std::uint64_t{1} << bits) - 1);
        }
    }
    // The bit count always comes from dwRGBBitCount, whatever kind of format was read.
    return CPixelFormat(p_Format.dwRGBBitCount, flags, fourCC, red, green, blue, alpha);
}
