// The display service: the game window with its size fallbacks, the working and stretch
// surfaces, the lock flag, the presentation of a frame, the snapshot and the save thumbnails.
#include "game/kernel/display.h"
#include "game/kernel/kernel_testing.h"

#include "framework/app.h"
#include "framework/blit.h"
#include "framework/clock.h"
#include "framework/ddwindow.h"
#include "framework/debugstream.h"
#include "framework/directdraw.h"
#include "framework/dxversion.h"
#include "framework/exceptions.h"
#include "game/kernel/config.h"
#include "game/kernel/error.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "media/sprite/sprlib.h"
#include "platform/clock.h"
#include "platform/message_box.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <iomanip>
#include <memory>
#include <stdexcept>
#include <vector>

using platform::HRESULT;

namespace {

// Fatal error number passed to KelError_FatalText when the stretch blit keeps failing.
constexpr std::int32_t ErrorBlit = 10;
// Fatal error number used when the reported DirectX version is below 6.0.
constexpr std::int32_t ErrorDirectX6 = 5;
// At most this many further blits, each after a 1 ms sleep, are tried while DirectDraw answers
// that it is still drawing, so a busy surface is waited for at least about a second before the
// failure becomes fatal.
constexpr int StretchRetries = 1000;

// Width and height in pixels of one save thumbnail, and the creation flags its surface gets.
struct ThumbnailSize {
    std::uint32_t width, height, flags;
};
// Index 0 is 85x65 and is created with no flags; indices 1 and 2 (65x50 and 52x40) are created in
// system memory. KelDisplay_MainInit makes one X8R8G8B8 surface for each entry, and each keeps its
// size for the whole run.
constexpr ThumbnailSize ThumbnailSizes[KelDisplay_ThumbnailCount] = {
    {85, 65, 0}, {65, 50, CDirectDrawSurface::SystemMemory}, {52, 40, CDirectDrawSurface::SystemMemory}};

// Lives from the first KelDisplay_MainInit to the end of the process; the window and the
// snapshot are static objects of their own, constructed before the program's entry.
struct DisplayState {
    // The size asked for, in pixels. KelDisplay_OpenWindow may replace it by a fallback, so after
    // opening it is the size actually found in the mode list.
    std::int32_t width = 800;
    std::int32_t height = 600;
    // Set from the configuration or by KelDisplay_SetFullScreen; KelDisplay_CanShowMode reads it
    // to decide whether any positive size can be shown.
    bool fullScreen = false;
    // The format passed to the window when it opens and compared against each display mode.
    CPixelFormat requestedFormat;
    // The format the back surface actually obtained; KelDisplay_GetScreenDepth falls back to the
    // requested format while its bits per pixel are 0.
    CPixelFormat screenFormat;
    // Present only in stretch mode while a logical surface is drawn on; each presentation
    // stretches it over the whole back surface.
    std::unique_ptr<CDirectDrawSurface> stretch;
    // Stays set across re-openings even while the stretch surface is dropped, so that
    // KelDisplay_SetNewScreenSize knows to make one again.
    bool stretchMode = false;
    // Set by KelDisplay_LockSurface; while it is set, re-openings, stretch surface changes and
    // presentations refuse to run and only log.
    bool locked = false;
    // Locks, flips, clears and re-openings since the start; the movie player's thread flips too.
    std::atomic<std::uint64_t> surfaceEvents{0};
    // The surface event of the last presentation; none yet.
    std::atomic<std::uint64_t> shownAt{~std::uint64_t{0}};
    // The frames the back surface's buffers hold, each named by the surface event of the
    // presentation that showed it (0: not known): the buffer shown, the one drawn into next, then
    // the flip chain's further buffers in the order they come round. Right while the window's
    // Rewrites() is still rewrites. Guarded by the presentation mutex.
    std::array<std::uint64_t, 4> held{};
    // The window's Rewrites() count when held was last known to be right; a difference means the
    // buffers' contents are unknown.
    std::uint64_t rewrites = 0;
    // Set from the configuration at start-up and reset to true by KelDisplay_ResetState.
    bool smooth = true;
    // Duration of the last Flip, including the wait for the presentation mutex, in the units of
    // CWin32Clock::Now.
    float flipTime = 0.0f;
    // The back surface's format at the last KelDisplay_CopyScreen. KelDisplay_TakeThumbnails makes
    // its scaled copies in it, so a snapshot must be taken first.
    CPixelFormat snapshotFormat;
    std::unique_ptr<CDirectDrawSurface> thumbnails[KelDisplay_ThumbnailCount];
    // Encoded thumbnails of KelDisplay_ThumbnailBufferSize bytes each, allocated on first use and
    // kept until KelDisplay_FreeThumbnailData.
    std::unique_ptr<std::uint8_t[]> thumbnailData[KelDisplay_ThumbnailCount];
    // The byte count Spr_MakeFromImage returned for each thumbnail; 0 means none is held.
    std::int32_t thumbnailSize[KelDisplay_ThumbnailCount] = {};
    // Held by every operation that a presentation from the movie player's thread could meet
    // half done: the presentation itself, the stretch surface's changes, the re-openings.
    std::recursive_mutex presentation;
    // The modules above the display told of a new size or format, in the order they registered,
    // each with the number of its registration.
    struct Registration {
        KelDisplay_ModeChangeHandler handler;
        // Unique for each registration and increasing, so a handler removed and added again is
        // told apart from its earlier registration.
        std::uint64_t number;
    };
    std::vector<Registration> modeChangeHandlers;
    // The last registration number handed out; the first registration gets 1.
    std::uint64_t registrations = 0;
    // What the modules above draw over each frame presented, in the order they registered.
    // Guarded by the presentation mutex.
    std::vector<const KelDisplay_Overlay*> overlays;
};
DisplayState Display;

CDirectDrawWindow KelDisplay_Window;
CDirectDrawSurface KelDisplay_Snapshot;

// Builds a pixel format from one of the framework's named format ids.
CPixelFormat NamedFormat(PixelFormatId p_Id) {
    return CPixelFormat().SetById(p_Id);
}

// Opens at the current width, height and requested format with a 16-bit depth format and no mode
// search. KelDisplay_OpenWindow searches the mode list first; KelDisplay_SetNewScreenSize calls
// this directly.
void OpenDirectDrawWindow() {
    KelDisplay_Window.Open(Display.width, Display.height, Display.requestedFormat,
                           Display.fullScreen ? WINDOW_FULLSCREEN : 0, NamedFormat(PIXFMT_D16),
                           KelMain_InstanceName.c_str());
}

// A stretch surface in local video memory, else in system memory after a log line that names
// the caller.
std::unique_ptr<CDirectDrawSurface> CreateStretchSurface(std::uint32_t p_Width, std::uint32_t p_Height,
                                                         const CPixelFormat& p_Format, const char* p_Caller) {
    // Initialize reports failure by throwing std::runtime_error; the first attempt asks for local
    // video memory.
    auto surface = std::make_unique<CDirectDrawSurface>();
    try {
        surface->Initialize(p_Width, p_Height, p_Format, CDirectDrawSurface::LocalVideoMemory);
    } catch (const std::runtime_error& e) {
        KelError_Log("%s : %s", p_Caller, e.what());
        // This second attempt is outside the try, so a failure here propagates to the caller.
        surface->Initialize(p_Width, p_Height, p_Format, CDirectDrawSurface::SystemMemory);
    }
    return surface;
}

// The size and format of a surface, kept across the closing of the window so that a stretch
// surface can be made again to match.
struct NotedSurface {
    std::uint32_t width = 0, height = 0;
    CPixelFormat format;
};

NotedSurface Note(const CBitmap& p_Surface) {
    return {p_Surface.m_Width, p_Surface.m_Height, p_Surface.m_PixelFormat};
}

// The DirectDraw surface is released before the object is destroyed; with no stretch surface this
// only resets the pointer.
void DropStretchSurface() {
    if (Display.stretch) Display.stretch->Release();
    Display.stretch.reset();
}

// Marks the surface for both reading and writing before locking it, so its pixels can be touched
// directly until ClearLockBits.
void SetLockBits(CBitmap& p_Surface) {
    p_Surface.m_Flags |= CBitmap::ReadLock | CBitmap::WriteLock;
    p_Surface.Lock(0);
}

// Clears every lock bit, not only the two that SetLockBits sets, then unlocks.
void ClearLockBits(CBitmap& p_Surface) {
    p_Surface.m_Flags &= ~CBitmap::LockBits;
    p_Surface.Unlock();
}

// Interface addresses are 64 bits wide here: printed whole.
unsigned long long Address(const void* p_Pointer) {
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p_Pointer));
}

// The stretch surface onto the whole back surface by DirectDraw, retried while DirectDraw is
// still drawing; a blit that keeps failing is fatal error 10.
void StretchSurface() {
    // Both interfaces are obtained anew for each presentation and released on every way out; a
    // missing surface leaves its pointer null.
    platform::IDirectDrawSurface4* source = nullptr;
    platform::IDirectDrawSurface4* destination = nullptr;
    if (Display.stretch->m_Surface)
        Display.stretch->m_Surface->QueryInterface(platform::DDInterface::DirectDrawSurface, &source);
    if (CDirectDrawWindow::BackSurface.m_Surface)
        CDirectDrawWindow::BackSurface.m_Surface->QueryInterface(platform::DDInterface::DirectDrawSurface,
                                                                 &destination);
    // Null rectangles stretch the whole source over the whole destination. DONOTWAIT makes a busy
    // surface answer DDERR_WASSTILLDRAWING at once instead of blocking.
    const auto blit = [&] {
        if (!source || !destination) return platform::DDERR_NOTINITIALIZED;
        return destination->Blt(nullptr, source, nullptr, platform::DDBLT_DONOTWAIT, nullptr);
    };
    HRESULT result = blit();
    if (result != platform::DD_OK) {
        KelError_Log("KelDisplay_StretchSurface() : Pb lors du blit direct draw. erreur No %d",
                     static_cast<int>(result));
        KelError_Log("src %llx dst %llx", Address(source), Address(destination));
        // Only a busy answer is retried. Any other error, including the not-initialised answer for
        // a missing surface, goes straight to the fatal path below.
        if (result == platform::DDERR_WASSTILLDRAWING) {
            for (int retry = 0; retry < StretchRetries; ++retry) {
                platform::SleepMilliseconds(1);
                result = blit();
                if (result == platform::DD_OK) break;
                KelError_Log("KelDisplay_StretchSurface() : Pb lors du blit direct draw. BUSY erreur No %d",
                             static_cast<int>(result));
                KelError_Log("src %llx dst %llx", Address(source), Address(destination));
                // A retry that fails with another error stops the loop, and that result is the one
                // reported as fatal.
                if (result != platform::DDERR_WASSTILLDRAWING) break;
            }
        }
        if (result != platform::DD_OK) {
            KelError_Log(
                "KelDisplay_StretchSurface() : Pb lors du blit direct draw. apres un Busy erreur No %d",
                static_cast<int>(result));
            KelError_Log("src %llx dst %llx", Address(source), Address(destination));
            // The interfaces are released before the fatal report, as they are on the success path
            // below.
            if (source) source->Release();
            if (destination) destination->Release();
            KelError_FatalText(ErrorBlit, "KelDisplay_StretchSurface() : blit refusé, erreur No %d",
                               static_cast<int>(result));
            return;
        }
    }
    if (source) source->Release();
    if (destination) destination->Release();
}

// Logs each colour mask's bit count and the bits per pixel of both formats, e.g. r5g6b5a0 - 16
// bits against r8g8b8a0 - 32 bits.
void LogFormatMismatch(const CPixelFormat& p_Requested, const CPixelFormat& p_Obtained) {
    KelError_Log("KelDisplay_OpenWindow() : le pixel format obtenu n'est pas celui demandé.");
    KelError_Log("KelDisplay_OpenWindow() : PixelFormat demandé = r%ug%ub%ua%u - %u bits",
                 CountMaskBits(p_Requested.m_RedMask), CountMaskBits(p_Requested.m_GreenMask),
                 CountMaskBits(p_Requested.m_BlueMask), CountMaskBits(p_Requested.m_AlphaMask),
                 p_Requested.m_BitsPerPixel);
    KelError_Log("KelDisplay_OpenWindow() : PixelFormat obtenu  = r%ug%ub%ua%u - %u bits",
                 CountMaskBits(p_Obtained.m_RedMask), CountMaskBits(p_Obtained.m_GreenMask),
                 CountMaskBits(p_Obtained.m_BlueMask), CountMaskBits(p_Obtained.m_AlphaMask),
                 p_Obtained.m_BitsPerPixel);
}

} // namespace

// --- Start-up and shut-down ------------------------------------------------------------------

void KelDisplay_MainInit() {
    // Counts as a surface event because the surfaces are made anew. Reads the configured size,
    // format, screen mode and smoothing, opens the window with its fallbacks and clears it. It
    // then creates the thumbnail surfaces in X8R8G8B8, whatever the screen format.
    ++Display.surfaceEvents;
    Display.width = KelConfig_ScreenWidth;
    Display.height = KelConfig_ScreenHeight;
    Display.requestedFormat = KelConfig_PixelFormat;
    Display.fullScreen = KelConfig_FullScreen != 0;
    KelDisplay_OpenWindow();
    KelDisplay_Clear();
    KelDisplay_SetSmooth(KelConfig_Smooth != 0);
    for (int i = 0; i < KelDisplay_ThumbnailCount; ++i) {
        Display.thumbnails[i] = std::make_unique<CDirectDrawSurface>();
        Display.thumbnails[i]->Initialize(ThumbnailSizes[i].width, ThumbnailSizes[i].height,
                                          NamedFormat(PIXFMT_X8R8G8B8), ThumbnailSizes[i].flags);
    }
}

// Releases the stretch surface, back surface, thumbnails and snapshot under the presentation
// mutex, so a presentation from the movie thread cannot meet them half released. The window itself
// stays open and the encoded thumbnail data is kept.
void KelDisplay_MainClose() {
    std::lock_guard guard(Display.presentation);
    DropStretchSurface();
    CDirectDrawWindow::BackSurface.Release();
    for (auto& thumbnail : Display.thumbnails) {
        if (thumbnail) thumbnail->Release();
        thumbnail.reset();
    }
    KelDisplay_Snapshot.Release();
    // With the surfaces gone no lock can be held and no stretch mode survives, so a later
    // KelDisplay_MainInit starts plain.
    Display.locked = false;
    Display.stretchMode = false;
}

// Fatal when the DirectX version is below 0x600. Selects the driver whose name equals p_DriverName
// (false when none has it), then walks its whole mode list, logging each mode. It answers whether
// any mode has exactly the current width, height and requested format.
bool KelDisplay_FindDisplayMode(const char* p_DriverName) {
    DebugOut << "DirectX Version " << std::hex << DXVersion << std::dec << '\n';
    if (DXVersion < 0x600) {
        KelError_FatalText(ErrorDirectX6, "DirectX %x, 6.0 au moins requis",
                           static_cast<unsigned>(DXVersion));
    }
    DDDriverInfo* driver = nullptr;
    for (auto it = CDirectDraw::DriverBegin(); it != CDirectDraw::DriverEnd(); ++it) {
        if (it->m_Name == p_DriverName) {
            driver = &*it;
            break;
        }
    }
    if (!driver) return false;
    DebugOut << "Driver Direct Draw : " << driver->m_Description << " - " << driver->m_Name << '\n';
    CDirectDraw::Driver(*driver);
    bool found = false;
    // There is no break on a match, so every mode is logged.
    for (const DDDisplayMode& mode : *CDirectDraw::DisplayModes) {
        if (static_cast<std::int32_t>(mode.m_Width) == Display.width &&
            static_cast<std::int32_t>(mode.m_Height) == Display.height &&
            mode.m_PixelFormat == Display.requestedFormat)
            found = true;
        KelDebug_Log("x y z= %d - %d %s", static_cast<int>(mode.m_Width), static_cast<int>(mode.m_Height),
                     mode.m_PixelFormat.GetDescription().c_str());
    }
    return found;
}

void KelDisplay_OpenWindow() {
    // Sizes tried in this order when the current one is not in the mode list. E.g. a configured
    // 1280x1024 that the driver lacks, with 1024x768 present, opens at 1024x768, and Display.width
    // and height keep that size. A fallback never changes the format.
    static constexpr std::int32_t Fallbacks[][2] = {{1024, 768}, {800, 600}, {640, 480}};
    bool found = KelDisplay_FindDisplayMode("display");
    for (const auto& size : Fallbacks) {
        if (found) break;
        Display.width = size[0];
        Display.height = size[1];
        found = KelDisplay_FindDisplayMode("display");
    }
    // Reached only when the configured size and all three fallbacks are missing.
    if (!found) {
        KelDebug_Log("Resolution not found");
        platform::ShowMessageBox("Resolution not found. Update video driver ", "Error",
                                 platform::MessageBoxIcon::None);
        // The game cannot run: it ends as a failed game does, not as a success.
        AppExit(KelError_ExitCode);
    }
    // Opening may yield a format other than the one asked for; the mismatch is only logged, and
    // the obtained format is adopted below.
    OpenDirectDrawWindow();
    const CPixelFormat& obtained = CDirectDrawWindow::BackSurface.m_PixelFormat;
    if (obtained == Display.requestedFormat) {
        KelDebug_Log("KelDisplay_OpenWindow() : PixelFormat() rgba=%u%u%u%u",
                     CountMaskBits(obtained.m_RedMask), CountMaskBits(obtained.m_GreenMask),
                     CountMaskBits(obtained.m_BlueMask), CountMaskBits(obtained.m_AlphaMask));
    } else {
        LogFormatMismatch(Display.requestedFormat, obtained);
    }
    Display.screenFormat = obtained;
}

// --- Accessors -------------------------------------------------------------------------------

std::int32_t KelDisplay_GetRequestedWidth() {
    return Display.width;
}
std::int32_t KelDisplay_GetRequestedHeight() {
    return Display.height;
}

// The real window size. In stretch mode it can differ from KelDisplay_GetScreenWidth, which gives
// the logical size being drawn on.
std::int32_t KelDisplay_GetWindowWidth() {
    return static_cast<std::int32_t>(CDirectDrawWindow::BackSurface.m_Width);
}

std::int32_t KelDisplay_GetWindowHeight() {
    return static_cast<std::int32_t>(CDirectDrawWindow::BackSurface.m_Height);
}

// The size of the surface drawn on: the stretch surface in stretch mode, else the back surface.
std::int32_t KelDisplay_GetScreenWidth() {
    return static_cast<std::int32_t>(KelDisplay_GetWorkingSurface()->m_Width);
}

std::int32_t KelDisplay_GetScreenHeight() {
    return static_cast<std::int32_t>(KelDisplay_GetWorkingSurface()->m_Height);
}

bool KelDisplay_IsFullScreen() {
    return Display.fullScreen;
}

std::int32_t KelDisplay_GetScreenDepth() {
    // The depth of the surfaces drawn on, which movies are decoded for; before the window opens,
    // the depth asked for.
    const CPixelFormat& f =
        Display.screenFormat.m_BitsPerPixel != 0 ? Display.screenFormat : Display.requestedFormat;
    // Only 16-bit formats are counted by their masks: r5g6b5 gives 5+6+5 = 16, while x1r5g5b5 with
    // no alpha mask gives 15, so the two are told apart. Other depths are returned as their bits
    // per pixel.
    if (f.m_BitsPerPixel != 16) return static_cast<std::int32_t>(f.m_BitsPerPixel);
    return static_cast<std::int32_t>(CountMaskBits(f.m_RedMask) + CountMaskBits(f.m_GreenMask) +
                                     CountMaskBits(f.m_BlueMask) + CountMaskBits(f.m_AlphaMask));
}

// Reads the back surface's current format, unlike the next accessor, which returns the format
// noted at the last opening.
void KelDisplay_GetPixelFormat(CPixelFormat& p_Format) {
    p_Format = CDirectDrawWindow::BackSurface.m_PixelFormat;
}
void KelDisplay_GetScreenPixelFormat(CPixelFormat& p_Format) {
    p_Format = Display.screenFormat;
}
void KelDisplay_GetRequestedPixelFormat(CPixelFormat& p_Format) {
    p_Format = Display.requestedFormat;
}
void KelDisplay_SetSmooth(bool p_Smooth) {
    Display.smooth = p_Smooth;
}
bool KelDisplay_IsSmooth() {
    return Display.smooth;
}
float KelDisplay_GetFlipTime() {
    return Display.flipTime;
}
platform::HWND KelDisplay_GetWindowHandle() {
    return KelDisplay_Window.m_Window;
}
CDirectDrawSurface* KelDisplay_GetBackSurface() {
    return &CDirectDrawWindow::BackSurface;
}

// Callers must not keep this pointer across KelDisplay_OpenStretchSurface,
// KelDisplay_CloseStretchSurface or a re-opening, since these change which surface it returns.
CBitmap* KelDisplay_GetWorkingSurface() {
    if (Display.stretch) return Display.stretch.get();
    return &CDirectDrawWindow::BackSurface;
}

CBitmap* KelDisplay_GetDrawSurface() {
    return KelDisplay_GetWorkingSurface();
}

bool KelDisplay_IsActive() {
    return KelDisplay_Window.IsReady();
}

// The mutex is recursive, so a function holding it can call others that take it, as Flip does with
// KelDisplay_FlipDrawsOverlays.
std::recursive_mutex& KelDisplay_PresentationMutex() {
    return Display.presentation;
}

// --- Full screen and screen size -------------------------------------------------------------

void KelDisplay_SetFullScreen(bool p_FullScreen) {
    // The surface event is counted before the mutex is taken, even when the change is refused. The
    // window is closed and reopened through KelDisplay_OpenWindow with its fallback search. A
    // stretch surface is then made again at its former size and format, and its content is not
    // cleared here.
    ++Display.surfaceEvents;
    std::lock_guard guard(Display.presentation);
    if (Display.locked) {
        KelError_Log("KelDisplay_SetFullScreen(bool p_FlagFullScreen): surface lockée.");
        return;
    }
    Display.fullScreen = p_FullScreen;
    KelDisplay_Window.Close();
    // Noted before the drop, since the size and format are read from the surface itself.
    const bool hadStretch = Display.stretch != nullptr;
    NotedSurface noted;
    if (hadStretch) {
        noted = Note(*Display.stretch);
        DropStretchSurface();
    }
    // A window and a full screen open in the same format: nothing drawn needs making again.
    KelDisplay_OpenWindow();
    if (hadStretch)
        Display.stretch =
            CreateStretchSurface(noted.width, noted.height, noted.format, "KelDisplay_SetFullScreen()");
}

// Reopens at the given size and format without a mode search and keeps stretch mode alive. It then
// tells each registered handler the new width and height.
void KelDisplay_SetNewScreenSize(std::int32_t p_Width, std::int32_t p_Height, const CPixelFormat& p_Format) {
    ++Display.surfaceEvents;
    std::lock_guard guard(Display.presentation);
    if (Display.locked) {
        KelError_Log("KelDisplay_SetNewScreenSize(long p_Width, long p_Height): surface lockée.");
        return;
    }
    Display.width = p_Width;
    Display.height = p_Height;
    Display.requestedFormat = p_Format;
    NotedSurface noted;
    if (Display.stretch) {
        noted = Note(*Display.stretch);
        DropStretchSurface();
    } else if (Display.stretchMode) {
        noted = Note(CDirectDrawWindow::BackSurface);
    }
    KelDisplay_Window.Close();
    OpenDirectDrawWindow();
    // The logical size survives when any of width, height and depth differs from the new mode;
    // requiring all three to differ would leave the stretch mode without its surface.
    const CBitmap& back = CDirectDrawWindow::BackSurface;
    // Example: stretch mode at a logical 640x480 with a new 800x600 window. The width differs, so
    // a 640x480 stretch surface is made and cleared, and frames are stretched to 800x600. If the
    // new mode were 640x480 at the same depth, no stretch surface would be made and drawing would
    // go to the window directly.
    if (Display.stretchMode && (noted.width != back.m_Width || noted.height != back.m_Height ||
                                noted.format.m_BitsPerPixel != back.m_PixelFormat.m_BitsPerPixel)) {
        Display.stretch =
            CreateStretchSurface(noted.width, noted.height, noted.format, "KelDisplay_SetNewScreenSize()");
        // A new stretch surface holds undefined pixels until it is cleared to 0.
        Clear(*Display.stretch, 0);
    }
    // What is laid out again reads the new format.
    Display.screenFormat = back.m_PixelFormat;
    // A handler may add or remove handlers: the round goes over those registered when it began,
    // each called only while that registration stands; one added meanwhile, or removed and added
    // again, starts at the new size.
    const auto round = Display.modeChangeHandlers;
    // The lookup below keeps a handler removed by an earlier handler in this round from being
    // called.
    for (const DisplayState::Registration& registered : round) {
        const auto& now = Display.modeChangeHandlers;
        if (std::any_of(now.begin(), now.end(), [&](const DisplayState::Registration& p_Now) {
                return p_Now.number == registered.number;
            }))
            registered.handler(p_Width, p_Height);
    }
}

// A null handler, or one already registered, is ignored; each new one gets the next registration
// number.
void KelDisplay_AddModeChangeHandler(KelDisplay_ModeChangeHandler p_Handler) {
    std::lock_guard guard(Display.presentation);
    auto& handlers = Display.modeChangeHandlers;
    if (p_Handler &&
        std::none_of(handlers.begin(), handlers.end(),
                     [&](const DisplayState::Registration& p_Now) { return p_Now.handler == p_Handler; }))
        handlers.push_back({p_Handler, ++Display.registrations});
}

// Removes every registration of the handler; an unknown handler leaves the list unchanged.
void KelDisplay_RemoveModeChangeHandler(KelDisplay_ModeChangeHandler p_Handler) {
    std::lock_guard guard(Display.presentation);
    std::erase_if(Display.modeChangeHandlers,
                  [&](const DisplayState::Registration& p_Now) { return p_Now.handler == p_Handler; });
}

// In a window any positive size can be shown. Full screen needs an exact width, height and format
// in the selected driver's mode list, and gives false when no list has been made.
bool KelDisplay_CanShowMode(std::int32_t p_Width, std::int32_t p_Height, const CPixelFormat& p_Format) {
    if (!Display.fullScreen) return p_Width > 0 && p_Height > 0;
    if (!CDirectDraw::DisplayModes) return false;
    for (const DDDisplayMode& mode : *CDirectDraw::DisplayModes)
        if (static_cast<std::int32_t>(mode.m_Width) == p_Width &&
            static_cast<std::int32_t>(mode.m_Height) == p_Height && mode.m_PixelFormat == p_Format)
            return true;
    return false;
}

// --- Locks -----------------------------------------------------------------------------------

void KelDisplay_LockSurface() {
    // A second lock without an unlock is refused with a log line and does not lock twice.
    if (Display.locked) {
        KelError_Log("KelDisplay_LockSurface(): surface déjà lockée.");
        return;
    }
    ++Display.surfaceEvents;
    // Locks the surface that is current now. The stretch surface cannot be opened or closed while
    // locked, so KelDisplay_UnlockSurface unlocks this same surface.
    SetLockBits(*KelDisplay_GetWorkingSurface());
    Display.locked = true;
}

void KelDisplay_UnlockSurface() {
    if (!Display.locked) {
        KelError_Log("KelDisplay_UnlockSurface(): surface déjà unlockée.");
        return;
    }
    ClearLockBits(*KelDisplay_GetWorkingSurface());
    Display.locked = false;
}

// Locks any surface without touching Display.locked, so it neither blocks nor is blocked by the
// presentation checks.
void KelDisplay_LockSurfaceObject(CBitmap& p_Surface) {
    SetLockBits(p_Surface);
}
void KelDisplay_UnlockSurfaceObject(CBitmap& p_Surface) {
    ClearLockBits(p_Surface);
}

bool KelDisplay_IsLocked() {
    return Display.locked;
}

// --- Presentation ----------------------------------------------------------------------------

namespace {

// A blit leaves the back surface as it showed it; a flip chain's flip brings each buffer one
// place forward and hands back the one that came round from the front.
void NoteShown(std::uint64_t p_Event) {
    // Called only from Flip, under the presentation mutex.
    std::array<std::uint64_t, 4>& held = Display.held;
    // A change in Rewrites() means the window's buffers were rewritten, so every held frame
    // becomes unknown (0) before the new one is noted.
    if (KelDisplay_Window.Rewrites() != Display.rewrites) {
        held.fill(0);
        Display.rewrites = KelDisplay_Window.Rewrites();
    }
    const std::size_t buffers = static_cast<std::size_t>(KelDisplay_Window.ChainBuffers());
    // With no flip chain, the frame presented is both shown and still in the surface drawn into
    // next.
    if (buffers == 0) {
        held[0] = held[1] = p_Event;
    } else if (buffers <= held.size()) {
        const std::uint64_t front = held[0];
        for (std::size_t i = 1; i + 1 < buffers; ++i)
            held[i] = held[i + 1];
        held[buffers - 1] = front;
        held[0] = p_Event;
    } else {
        // The chain is longer than the four tracked slots, so only the shown frame is known.
        held.fill(0);
        held[0] = p_Event;
    }
}

// Presents a frame, where a null area means the whole surface. It stretches the stretch surface if
// there is one, draws the debug info and overlays onto the back surface, flips, and notes what
// each buffer now holds.
void Flip(const CPixelRect* p_Area) {
    // Taken before the mutex, so flipTime includes any wait for a presentation from the movie
    // player's thread.
    const double start = CWin32Clock::Now();
    std::lock_guard guard(Display.presentation);
    // Counted even when the surface is locked and nothing is presented; shownAt then stays behind
    // and KelDisplay_GetWorkingSurfaceFrame returns 0.
    const std::uint64_t event = ++Display.surfaceEvents;
    if (Display.locked) {
        KelError_Log("KelDisplay_WindowFlip(): surface lockée.");
        return;
    }
    // What is drawn at presentation may lie anywhere: the area then says too little.
    if (Display.stretch || KelDisplay_FlipDrawsOverlays()) p_Area = nullptr;
    if (Display.stretch) StretchSurface();
    CDirectDrawSurface& back = CDirectDrawWindow::BackSurface;
    KelDebug_DisplayInfo(back);
    // Overlays draw on the back surface after the stretch, in registration order, so they are
    // drawn at window resolution.
    for (const KelDisplay_Overlay* overlay : Display.overlays)
        overlay->draw(back);
    // A minimised window shows nothing.
    if (KelDisplay_Window.Flip(p_Area) == 0) {
        // Flip returns 0 when it presented; any other result leaves held and shownAt unchanged.
        NoteShown(event);
        Display.shownAt = event;
    }
    Display.flipTime = static_cast<float>(CWin32Clock::Now() - start);
}

} // namespace

// The argument is not read.
void KelDisplay_WindowFlip(std::int32_t) {
    Flip(nullptr);
}

void KelDisplay_WindowFlipArea(const CPixelRect& p_Area) {
    Flip(&p_Area);
}

// The debug info check comes first and takes no lock. Otherwise the result is true when any
// registered overlay reports itself shown.
bool KelDisplay_FlipDrawsOverlays() {
    if (KelDebug_InfoOn != 0) return true;
    std::lock_guard guard(Display.presentation);
    return std::any_of(Display.overlays.begin(), Display.overlays.end(),
                       [](const KelDisplay_Overlay* p_Overlay) { return p_Overlay->shown(); });
}

// Null or already added overlays are ignored. The overlay is kept by pointer and dereferenced at
// each Flip, so it must outlive its registration.
void KelDisplay_AddOverlay(const KelDisplay_Overlay* p_Overlay) {
    std::lock_guard guard(Display.presentation);
    auto& overlays = Display.overlays;
    if (p_Overlay && std::find(overlays.begin(), overlays.end(), p_Overlay) == overlays.end())
        overlays.push_back(p_Overlay);
}

void KelDisplay_RemoveOverlay(const KelDisplay_Overlay* p_Overlay) {
    std::lock_guard guard(Display.presentation);
    std::erase(Display.overlays, p_Overlay);
}

// Callers compare two readings: any difference means a lock, flip, clear or re-opening happened
// between them.
std::uint64_t KelDisplay_GetSurfaceEvents() {
    return Display.surfaceEvents;
}

// The surface event of the frame on screen, or 0 when it is not known.
std::uint64_t KelDisplay_GetShownFrame() {
    std::lock_guard guard(Display.presentation);
    return Display.held[0];
}

// The frame that the surface drawn into next still holds, so a caller can skip redrawing it.
// Returns 0 (unknown) in stretch mode, after any surface event since the last presentation, or
// when the window's buffers were rewritten.
std::uint64_t KelDisplay_GetWorkingSurfaceFrame() {
    std::lock_guard guard(Display.presentation);
    if (Display.stretch || Display.shownAt != Display.surfaceEvents ||
        KelDisplay_Window.Rewrites() != Display.rewrites)
        return 0;
    return Display.held[1];
}

void KelDisplay_Clear() {
    ++Display.surfaceEvents;
    KelDisplay_Window.Clear(0, false);
}

void KelDisplay_ClearWorkingSurface() {
    ++Display.surfaceEvents;
    CBitmap* surface = KelDisplay_GetWorkingSurface();
    // Clears whichever surface is drawn on now, to 0.
    if (surface == &CDirectDrawWindow::BackSurface)
        Clear(CDirectDrawWindow::BackSurface, 0);
    else
        Clear(*Display.stretch, 0);
}

// --- Stretch surface -------------------------------------------------------------------------

void KelDisplay_OpenStretchSurface(std::int32_t p_Width, std::int32_t p_Height,
                                   const CPixelFormat& p_Format) {
    // Refused with a log line while locked or when a stretch surface already exists. Otherwise
    // turns stretch mode on and makes a cleared surface of the given logical size and format.
    std::lock_guard guard(Display.presentation);
    if (Display.locked) {
        KelError_Log(
            "KelDisplay_OpenStretchSurface(long p_Width,long p_Height,CPixelFormat p_Format): surface "
            "lockée.");
        return;
    }
    if (Display.stretch) {
        KelError_Log(
            "KelDisplay_OpenStretchSurface(long p_Width,long p_Height,CPixelFormat p_Format): une surface "
            "est déjà allouée.");
        return;
    }
    Display.stretchMode = true;
    Display.stretch =
        CreateStretchSurface(static_cast<std::uint32_t>(p_Width), static_cast<std::uint32_t>(p_Height),
                             p_Format, "KelDisplay_OpenStretchSurface()");
    Clear(*Display.stretch, 0);
}

// Refused while locked. With no surface, stretch mode is simply turned off, with a log line only
// when it was already off.
void KelDisplay_CloseStretchSurface() {
    std::lock_guard guard(Display.presentation);
    if (Display.locked) {
        KelError_Log("KelDisplay_CloseStretchSurface(): surface lockée.");
        return;
    }
    if (!Display.stretch) {
        if (!Display.stretchMode) KelError_Log("KelDisplay_CloseStretchSurface(): pas de stretch surface.");
        Display.stretchMode = false;
        return;
    }
    Display.stretchMode = false;
    DropStretchSurface();
}

// --- Snapshot and thumbnails -----------------------------------------------------------------

void KelDisplay_CopyScreen() {
    // Makes the snapshot afresh on each call, at the working surface's size and in the back
    // surface's format, then copies the back surface into it. KelDisplay_TakeThumbnails reads this
    // snapshot and its format.
    CDirectDrawSurface& back = CDirectDrawWindow::BackSurface;
    Display.snapshotFormat = back.m_PixelFormat;
    const CBitmap& working = *KelDisplay_GetWorkingSurface();
    KelDisplay_Snapshot.Release();
    KelDisplay_Snapshot.Initialize(working.m_Width, working.m_Height, Display.snapshotFormat, 0);
    Blit(KelDisplay_Snapshot, back, platform::DDBLT_WAIT);
}

// Expects a locked 32-bit surface whose m_Pitch counts pixels. Every pixel whose three low bytes
// are each below 8 is replaced by the raised pixel: 0x00030000 is replaced, while 0x00000900
// stays.
void KelDisplay_RaiseDarkPixels(CBitmap& p_Surface) {
    const std::uint32_t raised = MakePixel(NamedFormat(PIXFMT_X8R8G8B8), 0xFF080808u);
    std::uint8_t* row = p_Surface.m_Pixels;
    // The pitch is in 32-bit pixels, so multiplying by 4 gives the byte step between rows.
    const std::int32_t pitchBytes = p_Surface.m_Pitch * 4;
    for (std::uint32_t y = 0; y < p_Surface.m_Height; ++y, row += pitchBytes) {
        auto* pixel = reinterpret_cast<std::uint32_t*>(row);
        for (std::uint32_t x = 0; x < p_Surface.m_Width; ++x) {
            const std::uint32_t p = pixel[x];
            if ((p & 0xFF) < 8 && ((p >> 8) & 0xFF) < 8 && ((p >> 16) & 0xFF) < 8) pixel[x] = raised;
        }
    }
}

// For each thumbnail, the snapshot is DirectDraw-blitted into a system-memory surface of the
// thumbnail's size in the snapshot's format. That surface is then copied while locked into the
// X8R8G8B8 thumbnail, and its dark pixels are raised. Spr_MakeFromImage finally encodes the result
// into the thumbnail's data buffer, so KelDisplay_CopyScreen must come first.
void KelDisplay_TakeThumbnails() {
    for (int i = 0; i < KelDisplay_ThumbnailCount; ++i) {
        CDirectDrawSurface& thumbnail = *Display.thumbnails[i];
        CDirectDrawSurface scaled;
        scaled.Initialize(thumbnail.m_Width, thumbnail.m_Height, Display.snapshotFormat,
                          CDirectDrawSurface::SystemMemory);
        Blit(scaled, KelDisplay_Snapshot, platform::DDBLT_WAIT);

        // Both surfaces must be locked for the pixel copy and for the direct reads of m_Pixels
        // below.
        scaled.m_Flags |= CBitmap::LockBits;
        scaled.Lock(0);
        thumbnail.m_Flags |= CBitmap::LockBits;
        thumbnail.Lock(0);
        Blit(static_cast<CBitmap&>(thumbnail), static_cast<CBitmap&>(scaled));
        KelDisplay_RaiseDarkPixels(thumbnail);
        // The buffer is allocated once and reused by later calls; only
        // KelDisplay_FreeThumbnailData frees it.
        if (!Display.thumbnailData[i])
            Display.thumbnailData[i] = std::make_unique<std::uint8_t[]>(KelDisplay_ThumbnailBufferSize);
        // The returned count is what KelDisplay_GetThumbnailSize reports for this index.
        Display.thumbnailSize[i] = Spr_MakeFromImage(
            reinterpret_cast<const std::uint32_t*>(thumbnail.m_Pixels), Display.thumbnailData[i].get(),
            static_cast<int>(thumbnail.m_Width), static_cast<int>(thumbnail.m_Height), thumbnail.m_Pitch);
        // Unlocked in the reverse order of locking; the scaled surface lives only for this
        // iteration.
        ClearLockBits(thumbnail);
        ClearLockBits(scaled);
        scaled.Release();
    }
}

// An index outside 0..KelDisplay_ThumbnailCount-1 gives null. A valid index also gives null before
// KelDisplay_MainInit or after KelDisplay_MainClose.
CDirectDrawSurface* KelDisplay_GetThumbnail(std::int32_t p_Index) {
    if (p_Index < 0 || p_Index >= KelDisplay_ThumbnailCount) return nullptr;
    return Display.thumbnails[p_Index].get();
}

// Null outside the range, and also before the first KelDisplay_TakeThumbnails or after the data is
// freed.
const std::uint8_t* KelDisplay_GetThumbnailData(std::int32_t p_Index) {
    if (p_Index < 0 || p_Index >= KelDisplay_ThumbnailCount) return nullptr;
    return Display.thumbnailData[p_Index].get();
}

// 0 outside the range or when no thumbnail is held.
std::int32_t KelDisplay_GetThumbnailSize(std::int32_t p_Index) {
    if (p_Index < 0 || p_Index >= KelDisplay_ThumbnailCount) return 0;
    return Display.thumbnailSize[p_Index];
}

// Marks every thumbnail empty while keeping the buffers for the next capture.
void KelDisplay_ClearThumbnailData() {
    for (auto& size : Display.thumbnailSize)
        size = 0;
}

void KelDisplay_FreeThumbnailData() {
    for (int i = 0; i < KelDisplay_ThumbnailCount; ++i) {
        Display.thumbnailData[i].reset();
        Display.thumbnailSize[i] = 0;
    }
}

// Brings the display back to its start values. Surfaces are released, the window is closed both as
// a DirectDraw window and as a base window, and the thumbnail data is freed, then the defaults are
// restored under the mutex. The registered handlers, overlays, registration count and surface
// event count are kept.
void KelDisplay_ResetState() {
    KelDisplay_MainClose();
    KelDisplay_Window.Close();
    KelDisplay_Window.CMSWindowBase::Close();
    KelDisplay_FreeThumbnailData();
    std::lock_guard guard(Display.presentation);
    Display.width = 800;
    Display.height = 600;
    Display.fullScreen = false;
    Display.requestedFormat = Display.screenFormat = Display.snapshotFormat = CPixelFormat();
    Display.smooth = true;
    Display.flipTime = 0.0f;
    std::fill(std::begin(Display.thumbnailSize), std::end(Display.thumbnailSize), 0);
}
