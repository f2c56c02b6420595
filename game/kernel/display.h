// The display service over the framework window: the game window in the configured size and
// format, the working surface (the window's back surface, or a stretch surface of another size
// stretched onto it at each presentation), the lock around direct pixel access, the
// presentation of a frame, and the snapshot and save thumbnails.
#pragma once

#include "framework/pixelformat.h"
#include "framework/pixelrect.h"
#include "platform/window.h"

#include <cstdint>
#include <mutex>

class CBitmap;
class CDirectDrawSurface;

// Opens the window (with the size fallbacks), clears it, takes the Smooth setting and creates
// the three thumbnail surfaces.
void KelDisplay_MainInit();
// Deletes the stretch surface, releases the back surface and the thumbnail surfaces; harmless
// when the display was never opened.
void KelDisplay_MainClose();
// Opens the window in the requested size, then 1024x768, 800x600 and 640x480 in the requested
// format; when none is a display mode of the driver, the message box "Resolution not found.
// Update video driver " and the quit path.
void KelDisplay_OpenWindow();
// Selects the driver of that name and tells whether the requested size and format is one of its
// display modes (every mode is logged). False when no driver has the name.
bool KelDisplay_FindDisplayMode(const char* p_DriverName);

// The back surface's size, and the working surface's.
std::int32_t KelDisplay_GetWindowWidth();
std::int32_t KelDisplay_GetWindowHeight();
std::int32_t KelDisplay_GetScreenWidth();
std::int32_t KelDisplay_GetScreenHeight();
bool KelDisplay_IsFullScreen();
// Bits per pixel of the format obtained (before the window opens, of the requested one); for 16
// bits the sum of its mask widths (15 or 16).
std::int32_t KelDisplay_GetScreenDepth();
// The back surface's format; the format the last opening obtained.
void KelDisplay_GetPixelFormat(CPixelFormat& p_Format);
void KelDisplay_GetScreenPixelFormat(CPixelFormat& p_Format);
// The format the player chose (the configuration's, then the options'), which a window and a
// full screen both open in.
void KelDisplay_GetRequestedPixelFormat(CPixelFormat& p_Format);
void KelDisplay_SetSmooth(bool p_Smooth);
bool KelDisplay_IsSmooth();
// Seconds the last presentation took.
float KelDisplay_GetFlipTime();
platform::HWND KelDisplay_GetWindowHandle();
// The stretch surface while one is open, else the back surface (two names, one result).
CBitmap* KelDisplay_GetWorkingSurface();
CBitmap* KelDisplay_GetDrawSurface();
// The window is active and its surfaces usable: the game runs only then.
bool KelDisplay_IsActive();

// Re-opens the window full screen or windowed, in the same size and format; a stretch surface
// is re-created at its size. Refused (logged) while the surface is locked.
void KelDisplay_SetFullScreen(bool p_FullScreen);
// Re-opens the window at another size and format, then tells the registered modules (below).
// Refused (logged) while the surface is locked.
void KelDisplay_SetNewScreenSize(std::int32_t p_Width, std::int32_t p_Height, const CPixelFormat& p_Format);
// A module above the display that depends on the window's size or format registers while it
// runs and leaves when it stops: KelDisplay_SetNewScreenSize calls each handler, in the order
// they registered, with the new size once the window re-opened (KelDisplay_GetPixelFormat gives
// the new format). A handler registers once (a second registration is ignored); removing one
// that is not registered does nothing. A handler removed during the round is not called; one
// added during it, or removed and added again, is called from the next round on.
using KelDisplay_ModeChangeHandler = void (*)(std::int32_t p_Width, std::int32_t p_Height);
void KelDisplay_AddModeChangeHandler(KelDisplay_ModeChangeHandler p_Handler);
void KelDisplay_RemoveModeChangeHandler(KelDisplay_ModeChangeHandler p_Handler);
// Whether the window can be re-opened at that size and format: any size in a window, one of the
// driver's display modes in full screen (a mode it lacks would make the re-opening fail).
bool KelDisplay_CanShowMode(std::int32_t p_Width, std::int32_t p_Height, const CPixelFormat& p_Format);

// Lock and unlock the working surface for direct pixel access; a second lock or unlock is
// logged and ignored.
void KelDisplay_LockSurface();
void KelDisplay_UnlockSurface();
// The same for any surface, without the flag and without messages.
void KelDisplay_LockSurfaceObject(CBitmap& p_Surface);
void KelDisplay_UnlockSurfaceObject(CBitmap& p_Surface);

// Held by KelDisplay_WindowFlip while it presents: a thread that changes what a presentation
// draws (the subtitle) while another thread may present holds it meanwhile.
std::recursive_mutex& KelDisplay_PresentationMutex();

// What a module above the display draws over every frame presented (the dialogue's line and the
// subtitles) registers while it runs and leaves when it stops: draw draws into the back surface,
// after the debug information and the overlays registered before it; shown tells whether it would
// draw anything now. Both are called under the presentation mutex, on whichever thread presents;
// neither adds nor removes an overlay. A second registration is ignored; removing an overlay that
// is not registered does nothing.
struct KelDisplay_Overlay {
    void (*draw)(CBitmap& p_Surface);
    bool (*shown)();
};
void KelDisplay_AddOverlay(const KelDisplay_Overlay* p_Overlay);
void KelDisplay_RemoveOverlay(const KelDisplay_Overlay* p_Overlay);

// Presents a frame: the stretch surface onto the back surface, the debug information and the
// registered overlays, then the flip. Refused (logged) while the surface is locked.
// The game passes 0, the cinematics frame callback 1 (from the movie player's thread), the
// dialogue 2; the value changes nothing.
void KelDisplay_WindowFlip(std::int32_t p_Mode);
// The same where the caller knows that the working surface changed since the last presentation
// only within the area (inclusive pixels): only that part is sent, unless the presentation
// draws anything over the frame or stretches it, when the whole frame is.
void KelDisplay_WindowFlipArea(const CPixelRect& p_Area);
// Whether presenting draws over the frame (the debug information, an overlay that is shown).
bool KelDisplay_FlipDrawsOverlays();
// Counts the locks of the working surface, the presentations, clears and re-openings: a
// caller that drew the surface last sees whether anything else may have drawn it since.
std::uint64_t KelDisplay_GetSurfaceEvents();
// The frame presented last, named by a number that grows with each presentation; 0 before the
// first.
std::uint64_t KelDisplay_GetShownFrame();
// The frame the working surface holds, named as KelDisplay_GetShownFrame named it when it was
// shown; 0 when not known: drawn into, cleared or re-opened since the last presentation (which
// includes a presentation refused while the window is minimised), a stretch surface, or a buffer
// of a new flip chain. In a window it is the frame shown; a full-screen flip hands back an older
// buffer of the chain, which holds the frame shown one or two flips before.
std::uint64_t KelDisplay_GetWorkingSurfaceFrame();
// The window's Clear in black; the working surface filled with 0.
void KelDisplay_Clear();
void KelDisplay_ClearWorkingSurface();

// The stretch surface: the working surface of the cinematics and dialogue modes.
void KelDisplay_OpenStretchSurface(std::int32_t p_Width, std::int32_t p_Height, const CPixelFormat& p_Format);
void KelDisplay_CloseStretchSurface();

// The snapshot of the screen (at the working surface's size), and the three thumbnails made
// from it (85x65, 65x50, 52x40), each encoded as a sprite.
void KelDisplay_CopyScreen();
void KelDisplay_TakeThumbnails();
// Replaces every pixel darker than 8 on all three channels by (8, 8, 8) in a 32-bit surface
// locked by the caller.
void KelDisplay_RaiseDarkPixels(CBitmap& p_Surface);
constexpr std::int32_t KelDisplay_ThumbnailCount = 3;
constexpr std::int32_t KelDisplay_ThumbnailBufferSize = 32536;
// Thumbnail i's surface (null before the display started), encoded sprite and its size (null
// and 0 before the first TakeThumbnails).
CDirectDrawSurface* KelDisplay_GetThumbnail(std::int32_t p_Index);
const std::uint8_t* KelDisplay_GetThumbnailData(std::int32_t p_Index);
std::int32_t KelDisplay_GetThumbnailSize(std::int32_t p_Index);
// Start-up forgets the encoded thumbnails; shut-down frees their buffers.
void KelDisplay_ClearThumbnailData();
void KelDisplay_FreeThumbnailData();
