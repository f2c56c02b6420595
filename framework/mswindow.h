// CMSWindowBase: the program's one top-level window, its style and size, and the scheduler
// task that pumps input and messages on every pass of the main loop.
#pragma once

#include "framework/task.h"
#include "platform/window.h"

#include <cstdint>

class CPixelFormat;

// The framework's base of polymorphic objects.
class CFrameworkObject {
public:
    virtual ~CFrameworkObject() = default;
};

// Bit 0 of the Open flags: full screen.
constexpr std::uint32_t WINDOW_FULLSCREEN = 0x01;

struct CMSWindowOpenParams {
    int m_Width;
    int m_Height;
    const CPixelFormat* m_Format; // not used by this class
    int m_Flags;
    platform::WNDPROC m_WindowProc;
    void (*m_Pump)(CTask&);
    const char* m_ClassName; // kept as passed; also the title
};

class CMSWindowBase : public CFrameworkObject {
public:
    CMSWindowBase();
    ~CMSWindowBase() override = 0;

    // Creates the window on the first call; later calls only re-style and re-size it. Throws
    // Pelmar::CException when the class cannot be registered or the window created.
    void Open(const CMSWindowOpenParams& p_Params);
    // Destroys the window; false when there was none.
    bool Close();

    const char* m_ClassName = nullptr;
    std::uint8_t m_Opened = 0;
    std::uint8_t m_Minimised = 0;
    std::uint8_t m_Active = 0;
    std::uint32_t m_Flags = 0;
    platform::HWND m_Window = nullptr;
    platform::Rect m_ClientRect; // in screen coordinates

    // Refreshes m_ClientRect from the window.
    void UpdateClientRect();

    static CTask PumpTask;
};
