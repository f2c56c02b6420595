/*
 * Drives one DirectDraw window at a time: Open creates the window, the keyboard and mouse devices
 * and the surfaces (a flip chain, or a primary with its own back buffer, in full screen; a clipped
 * primary and an offscreen back buffer when windowed; either with an optional Direct3D device and
 * z-buffer), Flip presents the back buffer and Close releases the surfaces. Surfaces, devices and
 * callbacks are class statics shared with DXWindowProc, which handles activation, sizing, painting
 * and Alt+Enter, and with DXDispatch, which polls input once per pass, fires events and pumps
 * messages. PresentPrimary, hooked in by Open, shows the primary in the window.
 */
#include "framework/ddwindow.h"

#include "framework/app.h"
#include "framework/direct3d.h"
#include "framework/dxinput.h"
#include "framework/exceptions.h"
#include "framework/fpconvert.h"
#include "framework/keytables.h"
#include "platform/clock.h"
#include "platform/present.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

using namespace platform;

// Set by each constructor and cleared by the destructor only if it still names that window, so the
// latest window is the one DXDispatch reads and the exit hook closes.
CDirectDrawWindow* CDirectDrawWindow::Current = nullptr;
// Shared by every window: Close releases them and resets them to null, and Flip and WM_PAINT test
// them for null before presenting.
IDirectDrawSurface4* CDirectDrawWindow::Primary = nullptr;
IDirectDrawSurface4* CDirectDrawWindow::BackBuffer = nullptr;
IDirectDrawSurface4* CDirectDrawWindow::ZBuffer = nullptr;
CDirectDrawSurface CDirectDrawWindow::BackSurface;
CDirectDrawSurface CDirectDrawWindow::ZBufferSurface;
CDirectInputDevice CDirectDrawWindow::Keyboard;
CDirectInputDevice CDirectDrawWindow::Mouse;
CWindowCallbackHolder CDirectDrawWindow::OnRestore;
CWindowCallbackHolder CDirectDrawWindow::OnDisplayChange;
CWindowCallbackHolder CDirectDrawWindow::OnSwitchScreen;

namespace {

// Destroyed before the static surfaces above and long before the counted start-up objects of
// other units, whose last one releases DirectDraw: the window's surfaces go while they exist.
struct CloseSurfacesAtExit {
    ~CloseSurfacesAtExit() {
        if (CDirectDrawWindow::Current)
            CDirectDrawWindow::Current->Close();
        // DXCloseWindow, set by the constructor to CloseCurrentWindow, is left null once the
        // surfaces are gone.
        DXCloseWindow = nullptr;
    }
} g_CloseSurfacesAtExit;

} // namespace

namespace {

// Context string passed with every DirectDraw failure thrown during Open and its surface helpers.
constexpr const char* kOpen = "CDirectDrawWindow::Open";
// The system answers these loops at once; a bound keeps a device or display that never
// recovers from hanging the program.
constexpr int kReacquireTries = 16;
constexpr int kCooperativePolls = 200;
constexpr int kRestoreTries = 100;
constexpr WPARAM kVirtualKeyReturn = 0x0D;

void Check(HRESULT p_Result, const char* p_Context) {
    if (p_Result != DD_OK)
        Pelmar::ThrowDirectDrawException(p_Context, p_Result);
}

// Null-safe, and resets the pointer so a second call does nothing.
void ReleaseInterface(IDirectDrawSurface4*& p_Surface) {
    if (p_Surface) {
        p_Surface->Release();
        p_Surface = nullptr;
    }
}

// Shows what reached the primary surface: in full screen the whole surface, windowed the part
// under the window's client area. The windowed primary covers the desktop only: where the
// window lies off it, nothing reached the primary, and the window's picture is black there
// (that part is off the screen, not seen); the rest keeps its place in the window.
// The part of the primary surface last presented: a frame's changed rows say what changed in
// the same part only.
struct ShownPart {
    // token is the frame last presented; it starts at zero, before anything has been shown.
    std::uint64_t token = 0;
    Point origin;
    int width = 0, height = 0;
};
ShownPart LastShown;

void PresentPrimary(const DDFrame& p_Frame) {
    HWND window = p_Frame.window;
    if (!window || !IsWindow(window)) return;
    FrameView view;
    view.token = p_Frame.token;
    view.bitsPerPixel = static_cast<int>(p_Frame.format.dwRGBBitCount);
    view.redMask = p_Frame.format.dwRBitMask;
    view.greenMask = p_Frame.format.dwGBitMask;
    view.blueMask = p_Frame.format.dwBBitMask;
    view.pitchBytes = p_Frame.pitchBytes;
    view.pixels = p_Frame.pixels;
    view.width = p_Frame.width;
    view.height = p_Frame.height;
    // Rows changed since the same part was presented, moved into the part's own rows.
    const auto changedSince = [&](Point p_Origin, int p_Width, int p_Height) {
        // LastShown is replaced before the test, so each presented part becomes the basis for the
        // next comparison whether or not this one reused an earlier one.
        const ShownPart shown = LastShown;
        LastShown = {p_Frame.token, p_Origin, p_Width, p_Height};
        // Changed rows are used only when this frame names a nonzero basis that is exactly the
        // last frame shown, at the same origin and size; otherwise the changed range is not set.
        if (p_Frame.basis == 0 || shown.token != p_Frame.basis || shown.origin.x != p_Origin.x ||
            shown.origin.y != p_Origin.y || shown.width != p_Width || shown.height != p_Height)
            return;
        view.basis = p_Frame.basis;
        // The frame's rows are primary rows; subtracting the origin moves them into window rows,
        // clamped so top <= bottom <= height. With changedTop 120, changedBottom 180, origin.y 100
        // and height 50 this gives 20 and 50.
        view.changedTop = std::clamp(p_Frame.changedTop - p_Origin.y, 0, p_Height);
        view.changedBottom = std::clamp(p_Frame.changedBottom - p_Origin.y, view.changedTop, p_Height);
    };
    if (IsWindowFullScreen(window)) {
        // In full screen the window shows the whole primary from its corner, so the frame is
        // presented as it stands.
        changedSince({0, 0}, p_Frame.width, p_Frame.height);
        PresentFrame(window, view);
        return;
    }
    const Rect client = GetClientRect(window);
    const Point origin = ClientToScreen(window, {0, 0});
    // The client rectangle starts at 0,0, so its right and bottom are the width and height.
    const int width = client.right, height = client.bottom;
    // A minimised or zero-sized client area presents nothing and leaves LastShown as it was.
    if (width <= 0 || height <= 0) return;
    changedSince(origin, width, height);
    // Bytes per pixel rounded up: 15 or 16 bits give 2, 24 give 3, 32 give 4.
    const std::ptrdiff_t bytes = (view.bitsPerPixel + 7) / 8;
    const auto* primary = static_cast<const std::uint8_t*>(p_Frame.pixels);
    // The visible part is the window's rectangle cut to the primary; a window at x -30 with width
    // 200 keeps primary columns 0 to 170.
    const int left = std::max(origin.x, 0), top = std::max(origin.y, 0);
    const int right = std::min(origin.x + width, p_Frame.width),
              bottom = std::min(origin.y + height, p_Frame.height);
    view.width = width;
    view.height = height;
    // Wholly on the primary: the view points into the primary at the window's corner and keeps the
    // primary's pitch, with no copy.
    if (left == origin.x && top == origin.y && right == origin.x + width && bottom == origin.y + height) {
        view.pixels = primary + static_cast<std::ptrdiff_t>(top) * p_Frame.pitchBytes + left * bytes;
        PresentFrame(window, view);
        return;
    }
    // The vector starts zero-filled and only the visible rows are copied into their place in it;
    // left < right skips every row when the window lies wholly off the primary's sides.
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                      static_cast<std::size_t>(bytes));
    for (int y = top; y < bottom && left < right; ++y)
        std::memcpy(picture.data() +
                        ((y - origin.y) * static_cast<std::ptrdiff_t>(width) + (left - origin.x)) * bytes,
                    primary + static_cast<std::ptrdiff_t>(y) * p_Frame.pitchBytes + left * bytes,
                    static_cast<std::size_t>(right - left) * static_cast<std::size_t>(bytes));
    view.pixels = picture.data();
    view.pitchBytes = static_cast<int>(width * bytes);
    view.basis = 0; // part of the window lies off the primary: compared whole
    PresentFrame(window, view);
}

void CloseCurrentWindow() {
    if (CDirectDrawWindow::Current)
        CDirectDrawWindow::Current->Close();
}

IDirectDrawSurface4* CreateSurface(DDSURFACEDESC2& p_Desc, const char* p_Context) {
    IDirectDrawSurface4* surface = nullptr;
    Check(CDirectDraw::Object->CreateSurface(&p_Desc, &surface), p_Context);
    return surface;
}

IDirectDrawSurface4* CreateOffscreen(int p_Width, int p_Height, std::uint32_t p_Caps) {
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<std::uint32_t>(p_Width);
    desc.dwHeight = static_cast<std::uint32_t>(p_Height);
    desc.ddsCaps.dwCaps = p_Caps;
    return CreateSurface(desc, kOpen);
}

// Reads a device, acquiring it again while it reports that it was lost; false when it could
// not be acquired (it then delivers no input this pass).
template <typename Read>
bool ReadWithReacquire(CDirectInputDevice& p_Device, const char* p_Context, Read p_Read) {
    // Reacquires after each lost or unacquired report and reads again; the result of Acquire
    // itself is not used, the next read tells. After kReacquireTries retries it gives up for this
    // pass, and any other failing code throws.
    HRESULT hr = p_Read();
    for (int tries = 0; hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED; ++tries) {
        if (tries == kReacquireTries)
            return false;
        p_Device.m_Device->Acquire();
        hr = p_Read();
    }
    if (hr < 0)
        Pelmar::ThrowDirectInputException(p_Context, hr);
    return true;
}

std::int32_t MoveClamped(std::int32_t p_Position, float p_Speed, std::int32_t p_Motion, std::int32_t p_Low,
                         std::int32_t p_High) {
    // Speed times motion is truncated to an int32 step, and the sum is formed in 64 bits so it
    // cannot wrap before the clamp: position 630 with a step of 20 and p_High 639 gives 639.
    const std::int64_t moved = static_cast<std::int64_t>(p_Position) +
                               TruncateToInt32(static_cast<double>(p_Speed * static_cast<float>(p_Motion)));
    if (moved < p_Low)
        return p_Low;
    if (moved > p_High)
        return p_High;
    return static_cast<std::int32_t>(moved);
}

} // namespace

CDirectDrawWindow::CDirectDrawWindow() {
    // A later window replaces an earlier one as Current.
    Current = this;
    DXCloseWindow = &CloseCurrentWindow;
}

CDirectDrawWindow::~CDirectDrawWindow() {
    // Slot 4 is cleared so DXWindowProc finds no window for messages that still arrive.
    if (m_Window)
        SetWindowWord(m_Window, 4, nullptr);
    {
        CDirectDrawInit keepListsAlive;
        DXReleaseAll();
    }
    // Current is left alone if a later window has already replaced this one.
    if (Current == this)
        Current = nullptr;
    Keyboard.Release();
    Mouse.Release();
}

void CDirectDrawWindow::Open(int p_Width, int p_Height, const CPixelFormat& p_Format, std::uint32_t p_Flags,
                             const CPixelFormat& p_ZBufferFormat, const char* p_ClassName) {
    // m_Opening stays set until the surfaces exist; meanwhile DXWindowProc ignores Alt+Enter and
    // activation work for this window, and DXDispatch reads no input.
    m_Opening = 1;
    ++m_Rewrites;
    m_ChainBuffers = 0;
    // With no DirectDraw object yet, the first enumerated driver is chosen; if there is still
    // none, Open throws.
    if (!CDirectDraw::Object && CDirectDraw::DriverBegin() != CDirectDraw::DriverEnd())
        CDirectDraw::Driver(*CDirectDraw::DriverBegin());
    if (!CDirectDraw::Object)
        Pelmar::ThrowDirectDrawException(kOpen, DDERR_NOTINITIALIZED);
    // No driver information, or a driver that cannot render windowed, forces full screen whatever
    // was asked.
    if (DDDriverInfo* driver = CDirectDraw::GetCurrentDriver();
        !driver || !(driver->m_HardwareCaps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED))
        p_Flags |= WINDOW_FULLSCREEN;
    // 3D is dropped when no Direct3D device is current, since Create3D dereferences it.
    if (!CDirect3D::CurrentDevice)
        p_Flags &= ~WINDOW_3D;
    SetDirectDrawPresentHook(&PresentPrimary);

    // The steps after this one test m_Flags, not p_Flags.
    CMSWindowBase::Open({p_Width, p_Height, &p_Format, static_cast<int>(p_Flags), &DXWindowProc, &DXDispatch,
                         p_ClassName});
    // Slot 4 is what DXWindowProc reads to reach this window; it can only be set once m_Window
    // exists.
    SetWindowWord(m_Window, 4, this);
    OpenKeyboard();
    OpenMouse();
    // The clip is inclusive: a 640 by 480 window lets the mouse range over 0 to 639 and 0 to 479.
    DXMouseClip = CPixelRect(0, 0, p_Width - 1, p_Height - 1);

    const bool with3D = (m_Flags & WINDOW_3D) != 0;
    // Video memory only for a hardware 3D device; anything else draws in system memory.
    const std::uint32_t memory =
        with3D && CDirect3D::CurrentDevice->IsHardware() ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
    if (m_Flags & WINDOW_FULLSCREEN) {
        Check(CDirectDraw::Object->SetCooperativeLevel(m_Window, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE),
              kOpen);
        Check(CDirectDraw::Object->SetDisplayMode(static_cast<std::uint32_t>(p_Width), static_cast<std::uint32_t>(p_Height),
                                                  p_Format.m_BitsPerPixel, 0, 0),
              kOpen);
        SetWindowFullScreen(m_Window, true, p_Width, p_Height);
        if (with3D) {
            DDSURFACEDESC2 desc;
            desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
            desc.dwBackBufferCount = 1;
            // One back buffer attached to a 3D-capable primary, so the chain holds two buffers.
            desc.ddsCaps.dwCaps = memory | DDSCAPS_3DDEVICE | DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
            Primary = CreateSurface(desc, kOpen);
            m_ChainBuffers = 2;
            DDSCAPS2 caps;
            caps.dwCaps = DDSCAPS_BACKBUFFER;
            Check(Primary->GetAttachedSurface(caps, &BackBuffer), kOpen);
            BackSurface.Initialize(BackBuffer);
            Create3D(p_Width, p_Height, p_ZBufferFormat, memory);
        } else {
            CreateFullScreenSurfaces(p_Width, p_Height);
        }
    } else {
        Check(CDirectDraw::Object->SetCooperativeLevel(m_Window, DDSCL_NORMAL), kOpen);
        SetWindowFullScreen(m_Window, false, p_Width, p_Height);
        UpdateClientRect();
        // The windowed primary covers the desktop; ours is as large as the window needs, and in
        // the format a full screen of the asked depth has, so that a switch between the two never
        // changes the format the program draws in (the presentation converts it for the screen).
        DDPIXELFORMAT desktop;
        // When no display mode of the asked depth gives a format, X8R8G8B8 is used.
        if (!DisplayModeFormat(p_Format.m_BitsPerPixel, desktop))
            desktop = ToDDPixelFormat(CPixelFormat().SetById(PIXFMT_X8R8G8B8));
        // The desktop is made at least as large as both the screen and the client area.
        SetDesktopMode(
            static_cast<std::uint32_t>(std::max(GetSystemMetrics(SM_CXSCREEN), m_ClientRect.right)),
            static_cast<std::uint32_t>(std::max(GetSystemMetrics(SM_CYSCREEN), m_ClientRect.bottom)),
            desktop);
        if (with3D) {
            DDSURFACEDESC2 desc;
            desc.dwFlags = DDSD_CAPS;
            desc.ddsCaps.dwCaps = memory | DDSCAPS_3DDEVICE | DDSCAPS_PRIMARYSURFACE;
            Primary = CreateSurface(desc, kOpen);
            BackBuffer = CreateOffscreen(p_Width, p_Height, memory | DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN);
            BackSurface.Initialize(BackBuffer);
            Create3D(p_Width, p_Height, p_ZBufferFormat, memory);
        } else {
            CreateWindowedSurfaces(p_Width, p_Height);
        }
        IDirectDrawClipper* clipper = nullptr;
        Check(CDirectDraw::Object->CreateClipper(0, &clipper), kOpen);
        // The clipper ties blits to the primary to this window; it is set on the primary only if
        // attaching the window worked, and our reference is released before the result is checked,
        // so a failure does not leak it.
        const HRESULT attached = clipper->SetHWnd(0, m_Window);
        const HRESULT set = attached == DD_OK ? Primary->SetClipper(clipper) : attached;
        clipper->Release();
        Check(set, kOpen);
    }
    m_Opening = 0;
    Clear(0, false);
}

void CDirectDrawWindow::CreateFullScreenSurfaces(int p_Width, int p_Height) {
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    // Two back buffers first, then one; on success m_ChainBuffers is 3 or 2, and 0 when neither
    // chain could be made.
    desc.dwBackBufferCount = 2;
    HRESULT hr = CDirectDraw::Object->CreateSurface(&desc, &Primary);
    if (hr != DD_OK) {
        desc.dwBackBufferCount = 1;
        hr = CDirectDraw::Object->CreateSurface(&desc, &Primary);
    }
    m_ChainBuffers = hr == DD_OK ? 1 + static_cast<int>(desc.dwBackBufferCount) : 0;
    if (hr != DD_OK) {
        // No flip chain at all: a primary alone, presented by blitting a back buffer of its own.
        DDSURFACEDESC2 alone;
        alone.dwFlags = DDSD_CAPS;
        alone.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        Primary = CreateSurface(alone, kOpen);
        m_Flags |= WINDOW_SEPARATE_BACKBUFFER;
    }
    if (m_Flags & WINDOW_SEPARATE_BACKBUFFER) {
        DDSURFACEDESC2 back;
        back.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        back.dwWidth = static_cast<std::uint32_t>(p_Width);
        back.dwHeight = static_cast<std::uint32_t>(p_Height);
        back.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        // The separate back buffer takes the primary's pixel format, so both share one layout;
        // this path also runs when WINDOW_SEPARATE_BACKBUFFER was already set and a flip chain
        // exists.
        Check(Primary->GetPixelFormat(&back.ddpfPixelFormat), kOpen);
        BackBuffer = CreateSurface(back, kOpen);
    } else {
        DDSCAPS2 caps;
        caps.dwCaps = DDSCAPS_BACKBUFFER;
        Check(Primary->GetAttachedSurface(caps, &BackBuffer), kOpen);
    }
    BackSurface.Initialize(BackBuffer);
}

void CDirectDrawWindow::CreateWindowedSurfaces(int p_Width, int p_Height) {
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    Primary = CreateSurface(desc, kOpen);
    BackBuffer = CreateOffscreen(p_Width, p_Height, DDSCAPS_OFFSCREENPLAIN);
    BackSurface.Initialize(BackBuffer);
}

void CDirectDrawWindow::Create3D(int p_Width, int p_Height, const CPixelFormat& p_ZBufferFormat,
                                 std::uint32_t p_Memory) {
    // A z-buffer is made only for a depth or stencil format, and only when the device's raster
    // caps lack the kZBufferLessHsr bit; it is attached to BackBuffer before the device is created
    // on that surface.
    if (p_ZBufferFormat.m_Flags & (PixelFlag::Depth | PixelFlag::Stencil)) {
        const D3DDeviceInfo& device = *CDirect3D::CurrentDevice;
        const auto& desc = device.IsHardware() ? device.m_HardwareDesc : device.m_EmulationDesc;
        constexpr std::uint32_t kZBufferLessHsr = 0x8000;
        if (!(desc.dpcTriCaps.dwRasterCaps & kZBufferLessHsr)) {
            DDSURFACEDESC2 z;
            z.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
            z.dwWidth = static_cast<std::uint32_t>(p_Width);
            z.dwHeight = static_cast<std::uint32_t>(p_Height);
            z.ddpfPixelFormat = ToDDPixelFormat(p_ZBufferFormat);
            z.ddsCaps.dwCaps = p_Memory | DDSCAPS_ZBUFFER;
            ZBuffer = CreateSurface(z, "CDirectDrawWindow::CreateZBuffer");
            Check(BackBuffer->AddAttachedSurface(ZBuffer), "CDirectDrawWindow::CreateZBuffer");
            ZBufferSurface.Initialize(ZBuffer);
        }
    }
    Check(CDirect3D::Object->CreateDevice(*CDirect3D::CurrentDevice->m_Guid, BackBuffer, &CDirect3D::Device),
          "CDirectDrawWindow::CreateD3DDevice");
    // The texture format list is rebuilt from the new device's enumeration.
    CDirect3D::TextureFormats->clear();
    Check(CDirect3D::Device->EnumTextureFormats(&CDirect3D::AddTextureFormat, nullptr),
          "CDirectDrawWindow::CreateD3DDevice");
    Check(CDirect3D::Object->CreateViewport(&CDirect3D::Viewport), "CDirectDrawWindow::CreateViewport");
}

bool CDirectDrawWindow::FlipsChain() const {
    return (m_Flags & WINDOW_FULLSCREEN) && !(m_Flags & WINDOW_SEPARATE_BACKBUFFER);
}

int CDirectDrawWindow::ChainBuffers() const {
    return FlipsChain() ? m_ChainBuffers : 0;
}

std::uint64_t CDirectDrawWindow::Rewrites() const {
    return m_Rewrites;
}

void CDirectDrawWindow::Close() {
    // The surface wrappers go first, then the interfaces, with the primary released last.
    ++m_Rewrites;
    BackSurface.Release();
    ZBufferSurface.Release();
    // The back buffer was created here when windowed or separate; otherwise it came from
    // GetAttachedSurface.
    const bool ownBackBuffer = !(m_Flags & WINDOW_FULLSCREEN) || (m_Flags & WINDOW_SEPARATE_BACKBUFFER);
    if (ownBackBuffer)
        ReleaseInterface(BackBuffer);
    else if (BackBuffer) {
        // An attached back buffer goes with the primary; drop the reference we were handed.
        BackBuffer->Release();
        BackBuffer = nullptr;
    }
    ReleaseInterface(ZBuffer);
    ReleaseInterface(Primary);
}

int CDirectDrawWindow::Flip(const CPixelRect* p_Area) {
    // Returns nonzero without presenting when minimised or when no surfaces exist; 0 after a
    // successful present.
    if (m_Minimised)
        return m_Minimised;
    if (!Primary || !BackBuffer)
        return 1;
    // The area within the back buffer, as a blit's rectangles; none when it is empty or the
    // picture is scaled into the window.
    std::optional<Rect> source;
    const int width = static_cast<int>(BackSurface.m_Width), height = static_cast<int>(BackSurface.m_Height);
    // Partial presents need the back buffer shown one to one; when the windowed client area
    // differs in size, the whole back buffer is stretched into it.
    const bool unscaled = (m_Flags & WINDOW_FULLSCREEN) || (m_ClientRect.right - m_ClientRect.left == width &&
                                                             m_ClientRect.bottom - m_ClientRect.top == height);
    if (p_Area && unscaled) {
        // p_Area is inclusive and becomes an exclusive rectangle cut to the back buffer: {10, 20,
        // 49, 59} becomes {10, 20, 50, 60}. An empty result presents everything.
        const Rect r{std::max(p_Area->left, 0), std::max(p_Area->top, 0), std::min(p_Area->right + 1, width),
                     std::min(p_Area->bottom + 1, height)};
        if (r.left < r.right && r.top < r.bottom)
            source = r;
    }
    for (int tries = 0;; ++tries) {
        HRESULT hr;
        if (m_Flags & WINDOW_FULLSCREEN) {
            if (m_Flags & WINDOW_SEPARATE_BACKBUFFER)
                hr = source ? Primary->Blt(&*source, BackBuffer, &*source, DDBLT_WAIT, nullptr)
                            : Primary->Blt(nullptr, BackBuffer, nullptr, DDBLT_WAIT, nullptr);
            else
                hr = Primary->Flip(nullptr, DDFLIP_WAIT, source ? &*source : nullptr);
        } else if (source) {
            // Windowed, the area keeps its place: it is offset by the client rectangle's left and
            // top.
            const Rect dest{m_ClientRect.left + source->left, m_ClientRect.top + source->top,
                            m_ClientRect.left + source->right, m_ClientRect.top + source->bottom};
            hr = Primary->Blt(&dest, BackBuffer, &*source, DDBLT_WAIT, nullptr);
        } else {
            hr = Primary->Blt(&m_ClientRect, BackBuffer, nullptr, DDBLT_WAIT, nullptr);
        }
        if (hr == DD_OK)
            return 0;
        // Only a lost surface is retried, after restoring all surfaces, at most kRestoreTries
        // times; any other error throws at once.
        if (hr != DDERR_SURFACELOST || tries == kRestoreTries)
            Pelmar::ThrowDirectDrawException("CDirectDrawWindow::Flip", hr);
        RestoreAllSurfaces();
    }
}

void CDirectDrawWindow::Clear(std::uint32_t p_Colour, bool) {
    // m_Rewrites counts even when there is no back buffer to clear; the second argument is not
    // used.
    ++m_Rewrites;
    if (BackSurface.m_Surface)
        ::Clear(BackSurface, p_Colour);
}

void CDirectDrawWindow::RestoreAllSurfaces() {
    ++m_Rewrites;
    if (CDirectDraw::Object)
        CDirectDraw::Object->RestoreAllSurfaces();
}

bool CDirectDrawWindow::IsReady() {
    return m_Active && CDirectDraw::Object && CDirectDraw::Object->TestCooperativeLevel() == DD_OK;
}

void CDirectDrawWindow::OpenKeyboard() {
    if (Keyboard.m_Device)
        return;
    for (auto it = CDirectInput::DriverBegin(); it != CDirectInput::DriverEnd(); ++it) {
        // The low byte of the device type says what kind it is; the first keyboard found is used,
        // with room for 256 buffered events, matching the 256 records DXDispatch reads per pass.
        if ((it->type & 0xFF) != DIDEVTYPE_KEYBOARD)
            continue;
        Keyboard.Driver(*it);
        Keyboard.m_Device->SetDataFormat(DataFormat::Keyboard);
        Keyboard.m_Device->SetCooperativeLevel(m_Window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
        Keyboard.m_Device->SetBufferSize(256);
        Keyboard.m_Device->Acquire();
        DXSetKeyCodeMode(1);
        return;
    }
}

void CDirectDrawWindow::OpenMouse() {
    if (Mouse.m_Device)
        return;
    for (auto it = CDirectInput::DriverBegin(); it != CDirectInput::DriverEnd(); ++it) {
        if ((it->type & 0xFF) != DIDEVTYPE_MOUSE)
            continue;
        Mouse.Driver(*it);
        Mouse.m_Device->SetDataFormat(DataFormat::Mouse);
        // The mouse is exclusive unless WINDOW_MOUSE_NONEXCLUSIVE is set; it needs m_Window, so it
        // opens after the base window.
        Mouse.m_Device->SetCooperativeLevel(
            m_Window, DISCL_FOREGROUND | ((m_Flags & WINDOW_MOUSE_NONEXCLUSIVE) ? DISCL_NONEXCLUSIVE : DISCL_EXCLUSIVE));
        Mouse.m_Device->Acquire();
        return;
    }
}

LRESULT DXWindowProc(HWND p_Window, std::uint32_t p_Message, WPARAM p_WParam, LPARAM p_LParam) {
    // Slot 0 is read as the base window, slot 4 as the CDirectDrawWindow stored by Open; each is
    // checked for null before use.
    auto* base = static_cast<CMSWindowBase*>(GetWindowWord(p_Window, 0));
    auto* window = static_cast<CDirectDrawWindow*>(GetWindowWord(p_Window, 4));
    switch (p_Message) {
    case WM_DESTROY:
        // The quit message this posts makes DXDispatch call AppExit.
        PostQuitMessage(0);
        return 0;
    case WM_MOVE:
    case WM_SIZE:
        if (base) {
            // Only minimise, restore and maximise change m_Minimised; every move or size refreshes
            // the client rectangle that Flip draws into.
            if (p_Message == WM_SIZE) {
                if (p_WParam == SIZE_MINIMIZED)
                    base->m_Minimised = 1;
                else if (p_WParam == SIZE_RESTORED || p_WParam == SIZE_MAXIMIZED)
                    base->m_Minimised = 0;
            }
            base->UpdateClientRect();
        }
        return 0;
    case WM_PAINT:
        // A windowed repaint presents the back buffer again; DefWindowProc still handles the
        // message afterwards.
        if (window && !(window->m_Flags & WINDOW_FULLSCREEN) && CDirectDrawWindow::Primary)
            window->Flip();
        DefWindowProc(p_Window, p_Message, p_WParam, p_LParam);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, so nothing paints over the picture.
        return 1;
    case WM_KEYDOWN:
        // Alt+Enter swaps screens through OnSwitchScreen, but not while opening and not for
        // auto-repeat.
        if (window && !window->m_Opening && p_WParam == kVirtualKeyReturn && (p_LParam & KEYDATA_ALTDOWN) &&
            !(p_LParam & KEYDATA_REPEAT))
            CDirectDrawWindow::OnSwitchScreen.Invoke(window);
        return 0;
    case WM_ACTIVATEAPP: {
        if (!base)
            return 0;
        // Only a real change of activation is handled; m_Active is updated even while opening, but
        // devices and surfaces are left alone then.
        const std::uint8_t active = p_WParam != 0;
        if (active == base->m_Active)
            return 0;
        base->m_Active = active;
        if (!window || window->m_Opening)
            return 0;
        if (active) {
            if (CDirectDrawWindow::Keyboard.m_Device)
                CDirectDrawWindow::Keyboard.m_Device->Acquire();
            if (CDirectDrawWindow::Mouse.m_Device)
                CDirectDrawWindow::Mouse.m_Device->Acquire();
            if (!CDirectDraw::Object)
                return 0;
            // The wait goes on while the cooperative level returns the busy code for this window's
            // mode, polling every 5 ms at most 200 times, about a second. Surfaces are restored
            // and OnRestore runs only if the level then comes back DD_OK; full screen is also
            // cleared.
            const HRESULT busy = (window->m_Flags & WINDOW_FULLSCREEN) ? DDERR_NOEXCLUSIVEMODE
                                                                       : DDERR_EXCLUSIVEMODEALREADYSET;
            HRESULT hr = CDirectDraw::Object->TestCooperativeLevel();
            for (int polls = 0; hr == busy && polls < kCooperativePolls; ++polls) {
                SleepMilliseconds(5);
                hr = CDirectDraw::Object->TestCooperativeLevel();
            }
            if (hr == DD_OK) {
                window->RestoreAllSurfaces();
                CDirectDrawWindow::OnRestore.Invoke(window);
                if (window->m_Flags & WINDOW_FULLSCREEN)
                    window->Clear(0, false);
            }
        } else {
            if (CDirectDrawWindow::Keyboard.m_Device)
                CDirectDrawWindow::Keyboard.m_Device->Unacquire();
            if (CDirectDrawWindow::Mouse.m_Device)
                CDirectDrawWindow::Mouse.m_Device->Unacquire();
            // OnRestore runs on deactivation too; m_Active, already updated, tells the callback
            // which case it is.
            CDirectDrawWindow::OnRestore.Invoke(window);
        }
        return 0;
    }
    case WM_ACTIVATE:
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
        return 0;
    case WM_SETCURSOR:
        if (base && base->m_Active)
            ShowSystemCursor(false);
        return 0;
    case WM_GETMINMAXINFO:
        if (base && !base->m_Minimised && p_LParam) {
            // Pins the window to its current size: the maximum and both tracking sizes are set to
            // it, unless minimised.
            auto* info = reinterpret_cast<MinMaxInfo*>(p_LParam);
            const Rect r = GetWindowRect(p_Window);
            const Point size{r.right - r.left, r.bottom - r.top};
            info->maxSize = size;
            info->minTrackSize = size;
            info->maxTrackSize = size;
            return 0;
        }
        return DefWindowProc(p_Window, p_Message, p_WParam, p_LParam);
    case WM_DISPLAYCHANGE:
        // Only a windowed display that reports the wrong mode triggers OnDisplayChange and a fresh
        // present.
        if (window && !(window->m_Flags & WINDOW_FULLSCREEN) && CDirectDraw::Object &&
            CDirectDraw::Object->TestCooperativeLevel() == DDERR_WRONGMODE) {
            CDirectDrawWindow::OnDisplayChange.Invoke(window);
            window->Flip();
        }
        return 0;
    case WM_SYSCOMMAND: {
        // The low four bits of a system command are masked off before comparing; screen saver and
        // monitor power-down are refused.
        const WPARAM command = p_WParam & ~static_cast<WPARAM>(0xF);
        if (command == SC_SCREENSAVE || command == SC_MONITORPOWER)
            return 0;
        return DefWindowProc(p_Window, p_Message, p_WParam, p_LParam);
    }
    default:
        return DefWindowProc(p_Window, p_Message, p_WParam, p_LParam);
    }
}

void DXDispatch(CTask&) {
    // The event objects are reused and nothing in them is set here; handlers read the DX globals
    // set just before each Invoke.
    static CKeyEvent keyEvent;
    static CMouseEvent mouseEvent;
    CDirectDrawWindow* window = CDirectDrawWindow::Current;
    if (window && window->m_Active && !window->m_Opening) {
        CDirectInputDevice& keyboard = CDirectDrawWindow::Keyboard;
        if (keyboard.m_Device) {
            DeviceObjectData records[256];
            std::uint32_t count = 0;
            const bool read = ReadWithReacquire(keyboard, "DXDispatch, keyboard handling", [&] {
                // count is reset inside the read because GetDeviceData replaces it with the number
                // of records delivered; a retry after reacquiring must offer the whole buffer
                // again.
                count = 256;
                return keyboard.m_Device->GetDeviceData(records, count);
            });
            for (std::uint32_t i = 0; read && i < count; ++i) {
                // The low byte of the offset indexes DXKeyState; bit 0x80 of the data chooses
                // between key-down and key-up.
                const std::uint32_t code = records[i].ofs & 0xFF;
                DXKeyState[code] = records[i].data != 0;
                DXLastKey = code;
                if (records[i].data & 0x80)
                    DXOnKeyDown.Invoke(&keyEvent);
                else
                    DXOnKeyUp.Invoke(&keyEvent);
            }
        }
        CDirectInputDevice& mouse = CDirectDrawWindow::Mouse;
        MouseState state;
        if (mouse.m_Device && ReadWithReacquire(mouse, "DXDispatch, mouse handling",
                                                [&] { return mouse.m_Device->GetDeviceState(state); })) {
            DXMouseDelta = {state.x, state.y, state.z};
            DXMousePointer = {state.pointerMoved, state.pointerX, state.pointerY};
            if (state.x || state.y || state.z || state.pointerMoved)
                DXOnMouseMove.Invoke(&mouseEvent);
            // The pointer position moves by the speed-scaled delta, held inside DXMouseClip, which
            // Open sets to the window.
            DXMousePos.x = MoveClamped(DXMousePos.x, DXMouseSpeed.x, state.x, DXMouseClip.left, DXMouseClip.right);
            DXMousePos.y = MoveClamped(DXMousePos.y, DXMouseSpeed.y, state.y, DXMouseClip.top, DXMouseClip.bottom);
            DXMouseWheel += state.z;
            std::uint32_t buttons = 0;
            for (int i = 0; i < 4; ++i)
                if (state.buttons[i] & 0x80)
                    buttons |= 1u << i;
            DXMouseButtons.current = buttons;
            // One event per button whose bit differs from the last pass, with DXMouseButtonChanged
            // naming it: previous 0b01 and now 0b10 give an up event with 1, then a down event
            // with 2.
            for (int i = 0; i < 4; ++i) {
                const std::uint32_t bit = 1u << i;
                const bool now = (buttons & bit) != 0, before = (DXMouseButtons.previous & bit) != 0;
                if (now == before)
                    continue;
                DXMouseButtonChanged = bit;
                if (now)
                    DXOnMouseButtonDown.Invoke(&mouseEvent);
                else
                    DXOnMouseButtonUp.Invoke(&mouseEvent);
            }
            DXMouseButtons.previous = buttons;
        }
    }
    // Window messages are pumped on every pass, with or without an active window; WM_QUIT ends the
    // program through AppExit(0).
    Msg msg;
    while (PeekMessage(msg, true)) {
        if (msg.message == WM_QUIT)
            AppExit(0);
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
}
