// CDirectDrawWindow: the program's display, the one window with its DirectDraw cooperative
// level, display mode, primary surface, back buffer and clipper, and the DirectInput keyboard
// and mouse; the window procedure and the input and message pump that runs on every pass of
// the main loop.
#pragma once

#include "framework/callback.h"
#include "framework/directdraw.h"
#include "framework/directinput.h"
#include "framework/mswindow.h"
#include "framework/pixelrect.h"

#include <atomic>
#include <cstdint>

// Open flags beyond WINDOW_FULLSCREEN.
constexpr std::uint32_t WINDOW_3D = 0x02;
constexpr std::uint32_t WINDOW_MOUSE_NONEXCLUSIVE = 0x04;
constexpr std::uint32_t WINDOW_SEPARATE_BACKBUFFER = 0x20;

class CDirectDrawWindow;
using CWindowCallbackHolder = CCallbackHolder<CDirectDrawWindow*>;

class CDirectDrawWindow : public CMSWindowBase {
public:
    CDirectDrawWindow();
    ~CDirectDrawWindow() override;

    // Opens or re-opens the window, the surfaces and the input devices. Throws
    // Pelmar::CDirectDrawException ("CDirectDrawWindow::Open" or the step's own context).
    void Open(int p_Width, int p_Height, const CPixelFormat& p_Format, std::uint32_t p_Flags,
              const CPixelFormat& p_ZBufferFormat, const char* p_ClassName);
    // Releases the surfaces; the input devices stay.
    void Close();
    // Presents the back buffer: 0 when presented, non-zero when minimised. With an area (inclusive
    // back-buffer pixels), the caller promises that the back buffer differs from the picture last
    // shown only within it: only that part is sent where the window shows the back buffer unscaled
    // through a blit, and only its rows are compared where a flip chain shows it; the rest of the
    // picture is then taken to be as last shown.
    int Flip(const CPixelRect* p_Area = nullptr);
    // Whether Flip exchanges the back buffer with the front (full screen with a flip chain):
    // after a flip the back buffer then holds an older picture of the chain, not the one shown.
    bool FlipsChain() const;
    // The buffers of the flip chain, front included (0 without a chain): after a flip, the back
    // buffer holds the picture shown that many flips minus one before.
    int ChainBuffers() const;
    // Counts what may have written the buffers besides the caller's own drawing and flips: the
    // openings and closings, the clears (on activation too) and the restorations of lost surfaces.
    std::uint64_t Rewrites() const;
    // Fills the back buffer with the colour 0xAARRGGBB.
    void Clear(std::uint32_t p_Colour, bool p_ZOnly);
    void RestoreAllSurfaces();
    // Active and the cooperative level is usable.
    bool IsReady();

    std::uint8_t m_Opening = 0;

    static CDirectDrawWindow* Current;
    static platform::IDirectDrawSurface4* Primary;
    static platform::IDirectDrawSurface4* BackBuffer;
    static platform::IDirectDrawSurface4* ZBuffer;
    static CDirectDrawSurface BackSurface;
    static CDirectDrawSurface ZBufferSurface;
    static CDirectInputDevice Keyboard;
    static CDirectInputDevice Mouse;
    static CWindowCallbackHolder OnRestore;
    static CWindowCallbackHolder OnDisplayChange;
    // Alt+Enter, called from the window procedure: every loop that waits dispatches the window's
    // messages, the movie loops and the moments that hold the game's input among them, so the
    // key is taken when it comes. Not called while the window opens.
    static CWindowCallbackHolder OnSwitchScreen;

private:
    int m_ChainBuffers = 0;
    std::atomic<std::uint64_t> m_Rewrites{0}; // the movie player's thread flips too

    void OpenKeyboard();
    void OpenMouse();
    void CreateFullScreenSurfaces(int p_Width, int p_Height);
    void CreateWindowedSurfaces(int p_Width, int p_Height);
    void Create3D(int p_Width, int p_Height, const CPixelFormat& p_ZBufferFormat, std::uint32_t p_Memory);
};

platform::LRESULT DXWindowProc(platform::HWND p_Window, std::uint32_t p_Message, platform::WPARAM p_WParam,
                               platform::LPARAM p_LParam);
// The pump: buffered keys, then the mouse state, then the message queue.
void DXDispatch(CTask& p_Task);
