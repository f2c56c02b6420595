// Alt+Enter on a real X server without a window manager (a kiosk, a bare X session): every switch
// between full screen and a window leaves the game's one window on the screen, and the keys
// typed afterwards still reach the game.
#include "tests/support/scripted_game.h"
#include "tests/support/x_server.h"
#include "tools/demo/demo_tree.h"
#include "tools/writers/text_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::LogInOrder;
using testing_support::RunOptions;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;
using testing_support::XServer;
using testing_support::XWindow;

namespace {

constexpr int kScreenWidth = 1024, kScreenHeight = 768;
// Polls of the server (one each time the running program is looked at: at its output, or
// after 100 ms without any) that a step may take. Generous: under a loaded machine's sanitizer
// build the game takes seconds to switch, or to open the menu and shut down.
constexpr int kPollsPerStep = 600;

std::string Describe(const std::vector<XWindow>& p_Windows) {
    std::string text = std::to_string(p_Windows.size()) + " window(s)";
    for (const XWindow& w : p_Windows)
        text += " [" + w.id + " " + std::to_string(w.width) + "x" + std::to_string(w.height) +
                (w.viewable ? " mapped]" : " unmapped]");
    return text;
}

// The one mapped top-level window of that size, with nothing else mapped beside it.
bool ShowsOnly(const std::vector<XWindow>& p_Windows, int p_Width, int p_Height) {
    int mapped = 0;
    bool sized = false;
    for (const XWindow& w : p_Windows)
        if (w.viewable) {
            ++mapped;
            sized = w.width == p_Width && w.height == p_Height;
        }
    return mapped == 1 && sized;
}

} // namespace

TEST(FullScreenSwitch, FourAltEntersKeepTheWindowMappedAndEscapeStillReachesTheGame) {
    XServer server(kScreenWidth, kScreenHeight);
    if (!server.Unavailable().empty()) GTEST_SKIP() << "no X server for the test: " << server.Unavailable();

    ScriptedGame game;
    game.Write("Datas/Kelmora3.cfg", tools::ConfigFileWriter()
                                         .Set("Resolution", "800 600")
                                         .Set("PixelFormat", "32bits")
                                         .Set("FullScreen", "true")
                                         .Set("Langue", "fra")
                                         .Set("SousTitre", "fra")
                                         .Set("LogFile", "true")
                                         .Text());
    // Into the game by the script's own input; then the keys come from the server, typed into
    // the window that has its focus, and the script only waits for the game menu that Escape
    // opens.
    const std::string script = tools::DemoStartGameLines(800, 2) + "12 expect-mode 3\n"
                                                                   "13 log test: playing\n"
                                                                   "14 wait 10000000 mode 6\n"
                                                                   "+1 log test: game menu\n"
                                                                   "+1 quit\n";

    // Full screen at the start, then a window, full screen, a window, full screen again.
    struct Shape {
        int width, height;
    };
    const Shape shapes[] = {{kScreenWidth, kScreenHeight},
                            {800, 600},
                            {kScreenWidth, kScreenHeight},
                            {800, 600},
                            {kScreenWidth, kScreenHeight}};
    int step = 0, polls = 0;
    std::vector<std::string> seen; // what the server showed at the end of each step
    std::string failure;
    RunOptions options;
    options.timeoutSeconds = 120;
    options.environment = {"SDL_VIDEODRIVER=x11", "DISPLAY=" + server.Display()};
    options.terminateWhen = [&] {
        if (step == 5) {
            // Escape typed: the script ends the run once the game menu is open.
            if (++polls <= kPollsPerStep) return false;
            failure = "the game did not end after Escape";
            return true;
        }
        const std::vector<XWindow> windows = server.TopLevelWindows();
        const bool ready = step > 0 || game.RunningLog().find("test: playing") != std::string::npos;
        if (ready && ShowsOnly(windows, shapes[step].width, shapes[step].height)) {
            seen.push_back(Describe(windows));
            server.Type(step < 4 ? "alt+Return" : "Escape");
            ++step;
            polls = 0;
            return false;
        }
        if (++polls <= kPollsPerStep) return false;
        failure = "step " + std::to_string(step) + ": " + Describe(windows);
        return true;
    };
    const ScriptedRun run = game.Run(script, options);

    std::string steps;
    for (const std::string& s : seen)
        steps += "\n  " + s;
    EXPECT_EQ(failure, "") << "after " << step << " Alt+Enter:" << steps;
    EXPECT_EQ(step, 5) << steps;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(LogInOrder(run, {"test: playing", "test: game menu"})) << "Escape opened no game menu";
}
