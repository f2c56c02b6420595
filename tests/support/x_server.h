// A private X server (Xvfb) without a window manager, for tests that need a real desktop, and the
// X client tools that look at its windows and type into it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

// A top-level window of the server, as xwininfo tells it.
struct XWindow {
    std::string id; // "0x200002"
    int width = 0, height = 0;
    bool viewable = false; // mapped, and its parents too
};

class XServer {
public:
    // Starts a server of one screen of that size on a free display number, and checks that the
    // tools the tests use are there. Unavailable() then says why it cannot serve.
    XServer(int p_Width, int p_Height);
    ~XServer(); // ends the server it started
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Empty when the server runs, else why there is none (a reason to skip a test).
    const std::string& Unavailable() const { return m_Unavailable; }
    // ":N", for DISPLAY.
    const std::string& Display() const { return m_Display; }

    // The children of the root window, mapped or not.
    std::vector<XWindow> TopLevelWindows() const;
    // Types keys (xdotool's names: "alt+Return", "Escape") into the window that has the focus.
    bool Type(const std::string& p_Keys) const;

private:
    // Runs one of the X tools against this server; its standard output, nothing when it failed.
    bool RunTool(const std::string& p_Tool, const std::vector<std::string>& p_Args,
                 std::string& p_Output) const;

    pid_t m_Pid = -1;
    std::string m_Display;
    std::string m_Unavailable;
};

} // namespace testing_support
