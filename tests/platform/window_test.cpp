// The window, message queue, input devices and presentation, on SDL's dummy driver.
#include "platform/clock.h"
#include "platform/dinput.h"
#include "platform/dinput_testing.h"
#include "platform/present.h"
#include "platform/present_testing.h"
#include "platform/session.h"
#include "platform/session_testing.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "platform/window_internal.h"
#include "platform/window_testing.h"
#include "tests/support/output_file.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

std::vector<std::uint32_t> g_messages;

LRESULT RecordingProc(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    g_messages.push_back(message);
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Starts a session with the options given after the program's name, its recording (if any) open.
void StartRecordedSession(std::vector<std::string> p_Options) {
    p_Options.insert(p_Options.begin(), "game");
    std::vector<char*> argv;
    for (auto& a : p_Options)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(p_Options.size());
    std::string error;
    EXPECT_TRUE(StartSession(argc, argv.data(), error)) << error;
    EXPECT_TRUE(OpenSessionRecording(error)) << error;
}

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        IsMainThread();
        if (!IsWindowClassRegistered("test window")) {
            ASSERT_TRUE(RegisterWindowClass("test window", &RecordingProc, 8));
        }
        g_messages.clear();
        ResetInput();
        hwnd = CreateWindowEx(WS_EX_APPWINDOW, "test window", "test window", WS_OVERLAPPEDWINDOW,
                              CW_USEDEFAULT, CW_USEDEFAULT, 800, 600);
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        Msg m;
        while (PeekMessage(m, true)) {
        }
    }
    HWND hwnd = nullptr;
};

// The head of a recording made with --fixed-step 20 --seed 1, its start (the moment it was made)
// taken from the recording itself.
std::string RecordedHead(const std::string& p_Recorded) {
    const std::string head = "fixed-step 20\nseed 1\nstart ";
    if (p_Recorded.rfind(head, 0) != 0) return head;
    return p_Recorded.substr(0, p_Recorded.find('\n', head.size()) + 1);
}

} // namespace

TEST_F(WindowTest, AdjustedWindowRectGivesTheExactClientSize) {
    Rect r{0, 0, 640, 480};
    const std::uint32_t style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
    AdjustWindowRectEx(r, style, false, WS_EX_APPWINDOW);
    SetWindowStyle(hwnd, style);
    SetWindowPos(hwnd, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    const Rect client = GetClientRect(hwnd);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_GT(r.right - r.left, 640) << "a captioned, sizable window has a frame";
}

TEST_F(WindowTest, ShowingActivatesAndCloseBecomesDestroyAndQuit) {
    ShowWindow(hwnd, 1);
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages.front(), WM_ACTIVATEAPP);
    SetWindowWord(hwnd, 4, this);
    EXPECT_EQ(GetWindowWord(hwnd, 4), this);
    EXPECT_EQ(GetWindowWord(hwnd, 8), nullptr) << "outside the extra bytes";

    InjectCloseRequest();
    Msg m;
    bool quit = false;
    while (PeekMessage(m, true)) {
        if (m.message == WM_QUIT) {
            quit = true;
            break;
        }
        DispatchMessage(m);
    }
    EXPECT_TRUE(quit);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowTest, KeyboardRecordsArriveInOrderWithoutRepeatsAndReportOverflow) {
    InputDevice* kb = CreateInputDevice(EnumInputDevices()[0].guid);
    ASSERT_NE(kb, nullptr);
    ASSERT_EQ(kb->Type(), DIDEVTYPE_KEYBOARD);
    kb->SetDataFormat(DataFormat::Keyboard);
    kb->SetBufferSize(4);
    ASSERT_EQ(kb->Acquire(), DI_OK);
    FeedKey(0x1E, true);
    FeedKey(0x1E, true); // auto-repeat
    FeedKey(0x30, true);
    FeedKey(0x1E, false);
    DeviceObjectData records[256];
    std::uint32_t count = 256;
    ASSERT_EQ(kb->GetDeviceData(records, count), DI_OK);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(records[0].ofs, 0x1Eu);
    EXPECT_EQ(records[0].data, 0x80u);
    EXPECT_EQ(records[1].ofs, 0x30u);
    EXPECT_EQ(records[2].data, 0u);

    for (int i = 0; i < 3; ++i) {
        FeedKey(0x10 + i, true);
        FeedKey(0x10 + i, false);
    }
    count = 256;
    EXPECT_EQ(kb->GetDeviceData(records, count), DI_BUFFEROVERFLOW);
    EXPECT_EQ(count, 4u);

    FailNextInputReads(DIDEVTYPE_KEYBOARD, DIERR_INPUTLOST, 1);
    count = 256;
    EXPECT_EQ(kb->GetDeviceData(records, count), DIERR_INPUTLOST);
    EXPECT_FALSE(kb->Acquired());
    count = 256;
    EXPECT_EQ(kb->GetDeviceData(records, count), DIERR_NOTACQUIRED);
    kb->Acquire();
    count = 256;
    EXPECT_EQ(kb->GetDeviceData(records, count), DI_OK);
    ReleaseInputDevice(kb);
}

TEST_F(WindowTest, MouseStateSumsMotionAndReportsButtonsNow) {
    InputDevice* mouse = CreateInputDevice(EnumInputDevices()[1].guid);
    ASSERT_NE(mouse, nullptr);
    mouse->SetDataFormat(DataFormat::Mouse);
    mouse->Acquire();
    FeedMouseMotion(3, -2);
    FeedMouseMotion(4, 1);
    FeedMouseWheel(-1);
    FeedMouseButton(1, true);
    MouseState s;
    ASSERT_EQ(mouse->GetDeviceState(s), DI_OK);
    EXPECT_EQ(s.x, 7);
    EXPECT_EQ(s.y, -1);
    EXPECT_EQ(s.z, -120);
    EXPECT_EQ(s.buttons[0], 0);
    EXPECT_EQ(s.buttons[1], 0x80);
    ASSERT_EQ(mouse->GetDeviceState(s), DI_OK);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.buttons[1], 0x80) << "a held button stays down";
    ReleaseInputDevice(mouse);
}

// An absolute pointer's position reaches the read that follows it, with its motion from where it
// was before (none the first time); a read without a move reports none.
TEST_F(WindowTest, AnAbsolutePointerIsReadAsAPositionAndAMotion) {
    InputDevice* mouse = CreateInputDevice(EnumInputDevices()[1].guid);
    mouse->SetDataFormat(DataFormat::Mouse);
    mouse->Acquire();
    const auto read = [&] {
        MouseState s;
        EXPECT_EQ(mouse->GetDeviceState(s), DI_OK);
        return std::vector<int>({s.pointerMoved, s.pointerX, s.pointerY, s.x, s.y});
    };
    FeedMousePosition(100, 50);
    EXPECT_EQ(read(), std::vector<int>({1, 100, 50, 0, 0}));
    EXPECT_EQ(read(), std::vector<int>({0, 100, 50, 0, 0}));
    FeedMousePosition(120, 45);
    FeedMouseMotion(3, 3); // a mouse moved too
    FeedMousePosition(130, 40);
    EXPECT_EQ(read(), std::vector<int>({1, 130, 40, 33, -7}));
    ReleaseInputDevice(mouse);
}

// A session whose desktop pointer moves on its own (a tablet, a remote desktop, a test driver),
// among a mouse's motion and a click: the recording holds each move as a point of the picture
// at the pass it was read, and the recording played as a script gives the same reads, pass by
// pass, without that pointer.
TEST_F(WindowTest, AnAbsolutePointerIsRecordedAndItsReplayGivesTheSameReads) {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("kelmora-pointer-" + std::to_string(::getpid()) + ".script"))
                                 .string();
    InputDevice* mouse = CreateInputDevice(EnumInputDevices()[1].guid);
    mouse->SetDataFormat(DataFormat::Mouse);
    mouse->SetCooperativeLevel(hwnd, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    mouse->Acquire();
    struct Pass {
        std::optional<Point> desktop; // where the desktop pointer goes before the pass's read
        int dx = 0, dy = 0;           // a mouse's motion
        int button = 0;               // 1 a press, -1 a release of the left button
        bool wake = false;            // a frame shown from another thread wakes the pump
    };
    const Pass passes[] = {
        {Point{100, 50}}, {Point{300, 200}}, {}, {{}, 5, -3}, {{}, 0, 0, 0, true}, {Point{50, 400}}, {},
        {{}, 0, 0, 1},    {{}, 0, 0, -1},    {}};
    const auto run = [&](const std::vector<std::string>& p_Options, bool p_Desktop) {
        StartRecordedSession(p_Options);
        ResetInput();
        Point desktop{100, 50};
        if (p_Desktop)
            SetDesktopPointerSource([&](Point& p_At) {
                p_At = desktop;
                return true;
            });
        std::vector<std::vector<int>> reads;
        for (const Pass& pass : passes) {
            if (p_Desktop && pass.desktop) desktop = *pass.desktop;
            if (p_Desktop && (pass.dx || pass.dy)) {
                SDL_Event e{};
                e.type = SDL_MOUSEMOTION;
                e.motion.xrel = pass.dx;
                e.motion.yrel = pass.dy;
                SDL_PushEvent(&e);
            }
            if (pass.wake) {
                SDL_Event e{};
                e.type = SDL_USEREVENT; // the presentation's wake-up: no input
                SDL_PushEvent(&e);
            }
            if (p_Desktop && pass.button) {
                SDL_Event e{};
                e.type = pass.button > 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                e.button.button = SDL_BUTTON_LEFT;
                SDL_PushEvent(&e);
            }
            MouseState s;
            EXPECT_EQ(mouse->GetDeviceState(s), DI_OK);
            reads.push_back({s.pointerMoved, s.pointerX, s.pointerY, s.x, s.y, s.buttons[0]});
            EndFramePass(0.0);
        }
        SetDesktopPointerSource(nullptr);
        EndSession();
        return reads;
    };
    const auto played = run({"--record", file, "--fixed-step", "20", "--seed", "1"}, true);
    const std::string recorded = testing_support::ReadOutputFile(file).value_or("");
    // The desktop pointer's moves are judged at the ask after them, when any motion that moved it
    // has arrived: read one pass later.
    EXPECT_EQ(recorded, RecordedHead(recorded) + "2 point 300 200\n3 move-by 5 -3\n6 point 50 400\n"
                                                 "7 button-down left\n8 button-up left\n");
    EXPECT_EQ(played[2], std::vector<int>({1, 300, 200, 0, 0, 0}));
    EXPECT_EQ(played[6], std::vector<int>({1, 50, 400, -250, 200, 0}));
    const auto replayed = run({"--script", file, "--fixed-step", "20"}, false);
    EXPECT_EQ(replayed, played);
    ReleaseInputDevice(mouse);
    std::filesystem::remove(file);
}

// A pass that reads the input several times, as a movie's own loop does while it holds the
// passes: the recording names the read of its pass that took each key, and the recording played
// as a script gives every key to that read, not to the pass's first.
TEST_F(WindowTest, AKeyIsRecordedAtTheReadThatTookItAndItsReplayGivesItThere) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("kelmora-reads-" + std::to_string(::getpid()) + ".script"))
            .string();
    InputDevice* kb = CreateInputDevice(EnumInputDevices()[0].guid);
    kb->SetDataFormat(DataFormat::Keyboard);
    kb->SetBufferSize(16);
    struct Key {
        int pass, read;
        SDL_Scancode code;
        bool down;
    };
    const Key keys[] = {{0, 3, SDL_SCANCODE_A, true},
                        {1, 0, SDL_SCANCODE_A, false},
                        {1, 2, SDL_SCANCODE_B, true},
                        {2, 4, SDL_SCANCODE_B, false}};
    constexpr int kPasses = 3, kReads = 5;
    // Per read of each pass: the key records it gave, each as its key << 8 | its state.
    const auto run = [&](const std::vector<std::string>& p_Options, bool p_Player) {
        StartRecordedSession(p_Options);
        ResetInput();
        kb->Acquire();
        std::vector<std::vector<std::uint32_t>> reads;
        for (int pass = 0; pass < kPasses; ++pass) {
            for (int read = 0; read < kReads; ++read) {
                for (const Key& key : keys) {
                    if (!p_Player || key.pass != pass || key.read != read) continue;
                    SDL_Event e{};
                    e.type = key.down ? SDL_KEYDOWN : SDL_KEYUP;
                    e.key.keysym.scancode = key.code;
                    SDL_PushEvent(&e);
                }
                DeviceObjectData records[16];
                std::uint32_t count = 16;
                EXPECT_EQ(kb->GetDeviceData(records, count), DI_OK);
                std::vector<std::uint32_t> taken;
                for (std::uint32_t i = 0; i < count; ++i)
                    taken.push_back(records[i].ofs << 8 | records[i].data);
                reads.push_back(taken);
            }
            EndFramePass(0.0);
        }
        std::string error;
        EXPECT_TRUE(CloseSessionRecording(error)) << error;
        EndSession();
        return reads;
    };
    const auto played = run({"--record", file, "--fixed-step", "20", "--seed", "1"}, true);
    const std::string recorded = testing_support::ReadOutputFile(file).value_or("");
    EXPECT_EQ(recorded,
              RecordedHead(recorded) + "0:3 key-down A\n1 key-up A\n1:2 key-down B\n2:4 key-up B\n");
    EXPECT_EQ(played[3], std::vector<std::uint32_t>{0x1E80u}) << "A down at the fourth read of pass 0";
    const auto replayed = run({"--script", file, "--fixed-step", "20"}, false);
    EXPECT_EQ(replayed, played);
    ReleaseInputDevice(kb);
    std::filesystem::remove(file);
}

// A recording whose file goes while the game runs (removed alone, with its folder or for another
// file of its name, or moved) holds nothing of the game under its name: its close says so, naming
// the file, and the run knows it lost its recording. A file left where it was closes clean.
TEST_F(WindowTest, ARecordingWhoseFileIsGoneAtItsCloseIsToldWithItsName) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kelmora-gone-" + std::to_string(::getpid()));
    const fs::path file = folder / "session.script";
    const std::string removed = "it was removed while the game ran, and the 1 line recorded with it";
    const std::string moved = "it is no longer there (moved while the game ran)";
    const struct {
        const char* name;
        std::function<void()> change;
        std::string cause; // empty: the close succeeds
    } cases[] = {
        {"kept", [] {}, ""},
        {"file removed", [&] { fs::remove(file); }, removed},
        {"folder removed", [&] { fs::remove_all(folder); }, removed},
        {"file replaced",
         [&] {
             fs::remove(file);
             std::ofstream(file) << "0 quit\n";
         },
         removed},
        {"file moved", [&] { fs::rename(file, folder / "elsewhere.script"); }, moved},
        {"folder moved", [&] { fs::rename(folder, folder.string() + "-moved"); }, moved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(folder);
        const std::string path = file.string();
        StartRecordedSession({"--record", path});
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_A;
        SDL_PushEvent(&e);
        PumpSystemEvents();
        c.change();
        std::string error;
        const bool closed = CloseSessionRecording(error);
        EXPECT_EQ(closed, c.cause.empty());
        EXPECT_EQ(error, c.cause.empty() ? "" : "--record: cannot write " + path + ": " + c.cause);
        EXPECT_EQ(SessionRecordingLost(), !c.cause.empty());
        EndSession();
        ResetInput();
        fs::remove_all(folder);
        fs::remove_all(folder.string() + "-moved");
    }
}

// Switching between full screen and a window moves the window under the desktop's pointer and
// confines the pointer to the new size (from x 958 of a full screen to 799 of an 800-wide window):
// none of that reaches the mouse, however many switches; the player's own pointer moves after the
// window has settled still do.
// A recording that cannot be written once the program runs (a device that takes nothing, a disc
// that fills up) is told at the write that failed, once, with its file and cause, and stops
// there, keeping the whole lines it took; the run knows it lost its recording.
TEST_F(WindowTest, ARecordingThatCannotBeWrittenIsToldAtTheFailedWriteAndKeepsItsWholeLines) {
    std::vector<std::string> told;
    SessionHooks hooks;
    hooks.tell = [&](const std::string& p_Message) { told.push_back(p_Message); };
    SetSessionHooks(hooks);
    const auto start = [](std::string p_File) {
        std::string program = "game", option = "--record", step = "--fixed-step", ms = "20", seed = "--seed",
                    one = "1";
        char* argv[] = {program.data(), option.data(), p_File.data(), step.data(), ms.data(), seed.data(),
                        one.data(), nullptr};
        int argc = 7;
        std::string error;
        EXPECT_TRUE(StartSession(argc, argv, error)) << error;
        EXPECT_TRUE(OpenSessionRecording(error)) << error;
    };
    const auto key = [](SDL_Scancode p_Code, bool p_Down) {
        SDL_Event e{};
        e.type = p_Down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = p_Code;
        SDL_PushEvent(&e);
        PumpSystemEvents();
        EndFramePass(0.0);
    };

    start("/dev/full");
    key(SDL_SCANCODE_A, true);
    key(SDL_SCANCODE_A, false);
    EXPECT_EQ(told, std::vector<std::string>{"--record: cannot write /dev/full: No space left on device (the "
                                             "recording stops after 0 lines)"});
    EXPECT_TRUE(SessionRecordingLost());
    std::string error;
    EXPECT_TRUE(CloseSessionRecording(error)) << error;
    EndSession();
    EXPECT_FALSE(SessionRecordingLost());

    // A file that can grow by 30 bytes past its head only: the third line is cut at its seventh
    // byte, and taken off again.
    told.clear();
    const std::string file =
        (std::filesystem::temp_directory_path() / ("kelmora-full-" + std::to_string(::getpid()) + ".script"))
            .string();
    start(file);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::string head = testing_support::ReadOutputFile(file).value_or("");
    ASSERT_EQ(head, RecordedHead(head));
    const rlimit small{30 + head.size(), limit.rlim_max};
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    for (const SDL_Scancode code : {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C}) {
        key(code, true);
        key(code, false);
    }
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(told, std::vector<std::string>{"--record: cannot write " + file +
                                             ": File too large (the recording stops after 2 lines)"});
    EXPECT_TRUE(SessionRecordingLost());
    EXPECT_TRUE(CloseSessionRecording(error)) << error;
    EXPECT_EQ(testing_support::ReadOutputFile(file).value_or(""), head + "0 key-down A\n1 key-up A\n");
    EndSession();
    SetSessionHooks({});
    std::filesystem::remove(file);
}

TEST_F(WindowTest, AWindowSwitchMovesNoPointerOfThePlayer) {
    InputDevice* mouse = CreateInputDevice(EnumInputDevices()[1].guid);
    mouse->SetDataFormat(DataFormat::Mouse);
    mouse->SetCooperativeLevel(hwnd, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    mouse->Acquire();
    ShowWindow(hwnd, 1);
    Point desktop{958, 540};
    SetDesktopPointerSource([&](Point& p_At) {
        p_At = desktop;
        return true;
    });
    const auto read = [&] {
        MouseState s;
        EXPECT_EQ(mouse->GetDeviceState(s), DI_OK);
        return std::vector<int>({s.pointerMoved, s.pointerX, s.pointerY, s.x, s.y});
    };
    const std::vector<int> still = {0, 0, 0, 0, 0};
    // Longer than the window takes to settle after a change of its place or size.
    const auto settled = [&] {
        SDL_Delay(300);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(read(), still);
    };
    SetWindowFullScreen(hwnd, true, 800, 600);
    settled();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SetWindowFullScreen(hwnd, false, 800, 600);
        desktop = {799, 540 - 26}; // confined, and in the window's own coordinates
        EXPECT_EQ(read(), still);
        EXPECT_EQ(read(), still);
        settled();
        SetWindowFullScreen(hwnd, true, 800, 600);
        desktop = {799, 540};
        EXPECT_EQ(read(), still);
        EXPECT_EQ(read(), still);
        settled();
    }
    desktop = {400, 300};
    EXPECT_EQ(read(), still);
    EXPECT_EQ(read(), std::vector<int>({1, 400, 300, 0, 0}))
        << "the player's tablet, the first place it gives";
    desktop = {420, 310};
    read();
    EXPECT_EQ(read(), std::vector<int>({1, 420, 310, 20, 10}));
    // With a tablet: the switch changes the picture under the pen; its next place is no motion
    // from the last one before the switch.
    SetWindowFullScreen(hwnd, false, 800, 600);
    desktop = {300, 250};
    for (int i = 0; i < 4; ++i) {
        if (i == 1) SDL_Delay(300);
        const std::vector<int> r = read();
        EXPECT_EQ(std::vector<int>({r[0], r[3], r[4]}), std::vector<int>({0, 0, 0})) << "no move, no motion";
    }
    desktop = {310, 250};
    read();
    EXPECT_EQ(read(), std::vector<int>({1, 310, 250, 0, 0}));
    SetDesktopPointerSource(nullptr);
    ReleaseInputDevice(mouse);
}

// What the reads after each burst of button events show: presses that came and went between two
// reads are each seen as a press, then a release, for every button.
TEST_F(WindowTest, EveryPressBetweenTwoReadsIsSeen) {
    std::vector<bool> tenClicks;
    for (int i = 0; i < 10; ++i)
        tenClicks.insert(tenClicks.end(), {true, false});
    struct Case {
        const char* name;
        std::vector<std::vector<bool>> bursts; // the events fed before each read, true a press
        std::string reads;                     // 'D' down, 'u' up, one per read
    };
    const Case cases[] = {
        {"a click within one frame", {{true, false}, {}, {}}, "Duu"},
        {"a press held over reads", {{true}, {}, {false}, {}}, "DDuu"},
        {"a double click within one frame", {{true, false, true, false}, {}, {}, {}}, "DuDu"},
        {"a release and a new press within one frame", {{true}, {false, true}, {}, {false}, {}}, "DuDuu"},
        {"a double click over two frames", {{true, false}, {true, false}, {}, {}}, "DuDu"},
        {"a burst keeps four clicks, not a backlog", {tenClicks, {}, {}, {}, {}, {}, {}, {}, {}, {}}, "DuDuDuDuuu"},
    };
    for (int button = 0; button < 4; ++button)
        for (const Case& c : cases) {
            ResetInput();
            InputDevice* mouse = CreateInputDevice(EnumInputDevices()[1].guid);
            mouse->SetDataFormat(DataFormat::Mouse);
            mouse->Acquire();
            std::string reads;
            for (const auto& burst : c.bursts) {
                for (bool press : burst)
                    FeedMouseButton(button, press);
                MouseState s;
                ASSERT_EQ(mouse->GetDeviceState(s), DI_OK);
                reads += s.buttons[button] ? 'D' : 'u';
                for (int other = 0; other < 4; ++other) {
                    if (other == button) continue;
                    EXPECT_EQ(s.buttons[other], 0) << c.name;
                }
            }
            EXPECT_EQ(reads, c.reads) << c.name << ", button " << button;
            ReleaseInputDevice(mouse);
        }
}

TEST_F(WindowTest, SdlKeyEventsReachTheKeyboardThroughThePump) {
    InputDevice* kb = CreateInputDevice(EnumInputDevices()[0].guid);
    kb->SetDataFormat(DataFormat::Keyboard);
    kb->SetBufferSize(256);
    kb->Acquire();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_KP_ENTER;
    SDL_PushEvent(&e);
    e.key.repeat = 1;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.repeat = 0;
    SDL_PushEvent(&e);
    DeviceObjectData records[256];
    std::uint32_t count = 256;
    ASSERT_EQ(kb->GetDeviceData(records, count), DI_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(records[0].ofs, 0x9Cu);
    EXPECT_EQ(records[0].data, 0x80u);
    EXPECT_EQ(records[1].data, 0u);
    ReleaseInputDevice(kb);
}

TEST(ScanCodes, EveryKeyOfTheKeyboardMaps) {
    struct {
        SDL_Scancode sdl;
        std::uint32_t scan;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},    {SDL_SCANCODE_0, 0x0B},      {SDL_SCANCODE_Q, 0x10},
        {SDL_SCANCODE_A, 0x1E},         {SDL_SCANCODE_Z, 0x2C},      {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_KP_0, 0x52},      {SDL_SCANCODE_RCTRL, 0x9D},  {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_APPLICATION, 0xDD}};
    for (const auto& c : cases)
        EXPECT_EQ(ScanCodeFromSdl(c.sdl), c.scan) << SDL_GetScancodeName(c.sdl);
    EXPECT_EQ(ScanCodeFromSdl(-1), 0u);
    EXPECT_EQ(ScanCodeFromSdl(100000), 0u);
}

TEST_F(WindowTest, FramesFromAnotherThreadAreShownByTheMainThreadsPump) {
    ShowWindow(hwnd, 1);
    std::vector<std::uint16_t> pixels(4 * 2, 0xF800); // r5g6b5 red
    pixels[1] = 0x001F;                               // blue
    FrameView view{pixels.data(), 4, 2, 8, 16, 0xF800, 0x07E0, 0x001F};
    const std::uint64_t before = LastPresentedFrame().serial;
    Thread other([&] { EXPECT_TRUE(PresentFrame(hwnd, view)); });
    other.Join();
    EXPECT_EQ(LastPresentedFrame().serial, before) << "nothing shown before the main thread pumps";
    Msg m;
    PeekMessage(m, false);
    const CapturedFrame f = LastPresentedFrame();
    EXPECT_EQ(f.serial, before + 1);
    ASSERT_EQ(f.width, 4);
    EXPECT_EQ(f.pixels[0], 0xFF0000u);
    EXPECT_EQ(f.pixels[1], 0x0000FFu);

    FrameView bad{pixels.data(), 4, 2, 4, 16, 0xF800, 0x07E0, 0x001F};
    EXPECT_FALSE(PresentFrame(hwnd, bad)) << "a pitch shorter than a row";
}

TEST_F(WindowTest, KeysAndTheLeftButtonAlsoArriveAsWindowMessages) {
    const struct {
        SDL_Scancode key;
        WPARAM virtualKey;
        std::uint32_t scanCode;
    } keys[] = {
        {SDL_SCANCODE_ESCAPE, 0x1B, 0x01}, {SDL_SCANCODE_SPACE, 0x20, 0x39},  {SDL_SCANCODE_A, 'A', 0x1E},
        {SDL_SCANCODE_0, '0', 0x0B},       {SDL_SCANCODE_F1, 0x70, 0x3B},     {SDL_SCANCODE_KP_1, 0x61, 0x4F},
        {SDL_SCANCODE_LEFT, 0x25, 0xCB},   {SDL_SCANCODE_RETURN, 0x0D, 0x1C},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(SDL_GetScancodeName(k.key));
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = k.key;
        SDL_PushEvent(&e);
        e.key.repeat = 1;
        SDL_PushEvent(&e);
        Msg m;
        ASSERT_TRUE(PeekMessage(m, true));
        EXPECT_EQ(m.message, WM_KEYDOWN);
        EXPECT_EQ(m.wParam, k.virtualKey);
        EXPECT_EQ(m.lParam, static_cast<LPARAM>(1 | k.scanCode << 16));
        ASSERT_TRUE(PeekMessage(m, true));
        EXPECT_EQ(m.lParam, static_cast<LPARAM>(1 | k.scanCode << 16 | 1u << 30)) << "a repeat";
    }
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 321;
    e.button.y = 123;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    Msg m;
    ASSERT_TRUE(PeekMessage(m, true));
    EXPECT_EQ(m.message, WM_LBUTTONDOWN);
    EXPECT_EQ(m.wParam, MK_LBUTTON);
    EXPECT_EQ(m.lParam, static_cast<LPARAM>(123 << 16 | 321));
    EXPECT_FALSE(PeekMessage(m, true)) << "neither the right button nor a release is a message";
}

// A key's message says whether an Alt key was held when the key went down, as the keys came:
// a script's events carry no modifiers, and every key may be up again by the time the message
// is read.
TEST_F(WindowTest, AKeysMessageSaysWhetherAnAltKeyWasHeldWhenItWentDown) {
    const struct {
        const char* name;
        std::vector<SDL_Scancode> held; // pressed before Return, in order
        std::vector<SDL_Scancode> released; // released again before Return
        bool altDown;
    } cases[] = {
        {"Return alone", {}, {}, false},
        {"left Alt held", {SDL_SCANCODE_LALT}, {}, true},
        {"right Alt held", {SDL_SCANCODE_RALT}, {}, true},
        {"Control held", {SDL_SCANCODE_LCTRL}, {}, false},
        {"left Alt pressed and released before", {SDL_SCANCODE_LALT}, {SDL_SCANCODE_LALT}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetInput();
        const auto push = [](SDL_Scancode p_Key, bool p_Down) {
            SDL_Event e{};
            e.type = p_Down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.keysym.scancode = p_Key;
            SDL_PushEvent(&e);
        };
        for (const SDL_Scancode key : c.held)
            push(key, true);
        for (const SDL_Scancode key : c.released)
            push(key, false);
        push(SDL_SCANCODE_RETURN, true);
        push(SDL_SCANCODE_RETURN, false);
        // Every key up before the messages are read.
        for (const SDL_Scancode key : c.held)
            push(key, false);
        Msg m, keyMessage;
        int returns = 0;
        while (PeekMessage(m, true))
            if (m.message == WM_KEYDOWN && m.wParam == 0x0D) {
                ++returns;
                keyMessage = m;
            }
        ASSERT_EQ(returns, 1);
        EXPECT_EQ((keyMessage.lParam & KEYDATA_ALTDOWN) != 0, c.altDown);
        EXPECT_EQ(keyMessage.lParam & ~KEYDATA_ALTDOWN, static_cast<LPARAM>(1 | 0x1C << 16));
    }
}

// Every 16-bit value, 5-6-5 and 5-5-5, widened with each channel's top bits repeated, as the
// capture and the window's surface show it.
TEST_F(WindowTest, EverySixteenBitValueWidensExactly) {
    const Rect client = GetClientRect(hwnd);
    ASSERT_GE(client.right * client.bottom, 65536);
    const int width = client.right, height = 65536 / width + 1;
    for (const bool sixBitGreen : {true, false}) {
        SCOPED_TRACE(sixBitGreen ? "5-6-5" : "5-5-5");
        std::vector<std::uint16_t> frame(static_cast<std::size_t>(width * height));
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<std::uint16_t>(i);
        const FrameView view =
            sixBitGreen ? FrameView{frame.data(), width, height, width * 2, 16, 0xF800, 0x07E0, 0x001F}
                        : FrameView{frame.data(), width, height, width * 2, 15, 0x7C00, 0x03E0, 0x001F};
        ASSERT_TRUE(PresentFrame(hwnd, view));
        const CapturedFrame captured = LastPresentedFrame();
        ASSERT_EQ(captured.pixels.size(), frame.size());
        const auto widen = [](std::uint32_t v, int bits) {
            const std::uint32_t top = v << (8 - bits);
            return (top | top >> bits) & 0xFF;
        };
        for (std::uint32_t p = 0; p < 65536; ++p) {
            const std::uint32_t r = sixBitGreen ? p >> 11 : (p >> 10) & 0x1F;
            const std::uint32_t g = sixBitGreen ? (p >> 5) & 0x3F : (p >> 5) & 0x1F;
            const std::uint32_t want =
                widen(r, 5) << 16 | widen(g, sixBitGreen ? 6 : 5) << 8 | widen(p & 0x1F, 5);
            ASSERT_EQ(captured.pixels[p], want) << std::hex << p;
        }
    }
}

TEST_F(WindowTest, EveryFrameFormatIsCapturedAndRenderedInItsOwnColours) {
    const std::uint32_t palette[256] = {0x000000, 0x102030, 0xFFFFFF, 0xC08040};
    const struct {
        const char* name;
        int bits;
        std::uint32_t r, g, b;
        std::vector<std::uint8_t> pixel; // the bytes of one pixel
        std::uint32_t rgb;               // its colour
    } cases[] = {
        {"5-6-5 red", 16, 0xF800, 0x07E0, 0x001F, {0x00, 0xF8}, 0xFF0000},
        {"5-6-5 grey", 16, 0xF800, 0x07E0, 0x001F, {0x10, 0x84}, 0x848284},
        {"5-5-5 white", 15, 0x7C00, 0x03E0, 0x001F, {0xFF, 0x7F}, 0xFFFFFF},
        {"5-5-5 grey", 15, 0x7C00, 0x03E0, 0x001F, {0x10, 0x42}, 0x848484},
        {"24 bits", 24, 0xFF0000, 0x00FF00, 0x0000FF, {0x33, 0x22, 0x11}, 0x112233},
        {"32 bits", 32, 0xFF0000, 0x00FF00, 0x0000FF, {0x56, 0x34, 0x12, 0xAA}, 0x123456},
        {"32 bits, blue first", 32, 0x0000FF, 0x00FF00, 0xFF0000, {0x56, 0x34, 0x12, 0x00}, 0x563412},
        {"8 bits", 8, 0, 0, 0, {3}, 0xC08040},
    };
    ShowWindow(hwnd, 1);
    RenderWithoutDisplay(true);
    const Rect client = GetClientRect(hwnd);
    const int width = client.right, height = client.bottom;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's pixel on the left half, the palette's second colour or black on the right.
        const int bytes = (c.bits + 7) / 8;
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(width * height * bytes), bytes == 1 ? 1 : 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width / 2; ++x)
                std::memcpy(&frame[static_cast<std::size_t>((y * width + x) * bytes)], c.pixel.data(),
                            static_cast<std::size_t>(bytes));
        const FrameView view{frame.data(), width, height, width * bytes, c.bits, c.r, c.g, c.b, palette};
        ASSERT_TRUE(PresentFrame(hwnd, view));
        const CapturedFrame captured = LastPresentedFrame();
        ASSERT_EQ(captured.width, width);
        EXPECT_EQ(captured.pixels[0], c.rgb);
        EXPECT_EQ(captured.pixels.back(), bytes == 1 ? 0x102030u : 0u);

        // What the window shows is what the capture says: through a graphics card's renderer
        // (SDL widens 5 and 6 bits by scaling, the capture by repeating the top bits: they may
        // differ by one step), or, without one, in the window's own surface.
        std::vector<std::uint32_t> shown(static_cast<std::size_t>(width * height));
        if (hwnd->renderer) {
            ASSERT_EQ(SDL_RenderReadPixels(hwnd->renderer, nullptr, SDL_PIXELFORMAT_RGB888, shown.data(),
                                           width * 4),
                      0)
                << SDL_GetError();
        } else {
            ASSERT_TRUE(hwnd->framebuffer);
            SDL_Surface* surface = SDL_GetWindowSurface(hwnd->sdl);
            ASSERT_NE(surface, nullptr);
            ASSERT_EQ(SDL_ConvertPixels(width, height, surface->format->format, surface->pixels,
                                        surface->pitch, SDL_PIXELFORMAT_RGB888, shown.data(), width * 4),
                      0);
        }
        std::size_t differing = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                differing += std::abs(static_cast<int>((shown[i] >> shift) & 0xFF) -
                                      static_cast<int>((captured.pixels[i] >> shift) & 0xFF)) > 1;
        EXPECT_EQ(differing, 0u);
    }
    RenderWithoutDisplay(false);
    std::vector<std::uint8_t> indexed(16);
    EXPECT_FALSE(PresentFrame(hwnd, FrameView{indexed.data(), 4, 4, 4, 8, 0, 0, 0, nullptr})) << "no palette";
}

// Full screen and any other window of another shape: the picture keeps its shape, centred, with
// black bars where the shapes differ; nothing of it is cut, and a point of the window is a pixel
// of the picture.
TEST_F(WindowTest, APictureKeepsItsShapeCentredBetweenBlackBars) {
    const struct {
        const char* name;
        int windowWidth, windowHeight, pictureWidth, pictureHeight;
        Rect placed;
    } cases[] = {
        {"same size", 800, 600, 800, 600, {0, 0, 800, 600}},
        {"4:3 on 5:4", 1280, 1024, 800, 600, {0, 32, 1280, 992}},
        {"4:3 on 16:9", 1920, 1080, 800, 600, {240, 0, 1680, 1080}},
        {"4:3 on 16:10", 1280, 800, 640, 480, {106, 0, 1173, 800}},
        {"smaller, same shape", 640, 480, 1024, 768, {0, 0, 640, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect fit = FitPicture(c.windowWidth, c.windowHeight, c.pictureWidth, c.pictureHeight);
        EXPECT_EQ(std::vector<int>({fit.left, fit.top, fit.right, fit.bottom}),
                  std::vector<int>({c.placed.left, c.placed.top, c.placed.right, c.placed.bottom}));
    }
    ShowWindow(hwnd, 1);
    RenderWithoutDisplay(true);
    for (const auto& c : cases) {
        if (c.windowWidth > 1280) continue; // beyond the dummy display
        SCOPED_TRACE(c.name);
        SDL_SetWindowSize(hwnd->sdl, c.windowWidth, c.windowHeight);
        // A white picture with a red first column and a blue last row.
        std::vector<std::uint32_t> frame(static_cast<std::size_t>(c.pictureWidth * c.pictureHeight), 0xFFFFFF);
        for (int y = 0; y < c.pictureHeight; ++y)
            frame[static_cast<std::size_t>(y * c.pictureWidth)] = 0xFF0000;
        for (int x = 0; x < c.pictureWidth; ++x)
            frame[static_cast<std::size_t>((c.pictureHeight - 1) * c.pictureWidth + x)] = 0x0000FF;
        ASSERT_TRUE(PresentFrame(hwnd, FrameView{frame.data(), c.pictureWidth, c.pictureHeight, c.pictureWidth * 4,
                                                 32, 0xFF0000, 0xFF00, 0xFF, nullptr}));
        SDL_Surface* surface = SDL_GetWindowSurface(hwnd->sdl);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->w, c.windowWidth);
        std::vector<std::uint32_t> shown(static_cast<std::size_t>(surface->w * surface->h));
        ASSERT_EQ(SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                                    surface->pitch, SDL_PIXELFORMAT_RGB888, shown.data(), surface->w * 4),
                  0);
        const auto at = [&](int x, int y) { return shown[static_cast<std::size_t>(y * surface->w + x)] & 0xFFFFFF; };
        const Rect& r = c.placed;
        int wrong = 0;
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x) {
                const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                wrong += in ? at(x, y) == 0 : at(x, y) != 0;
            }
        EXPECT_EQ(wrong, 0) << "black exactly outside the picture";
        // Nothing cut: the first column and the last row are shown.
        EXPECT_EQ(at(r.left, (r.top + r.bottom) / 2), 0xFF0000u);
        EXPECT_EQ(at((r.left + r.right) / 2, r.bottom - 1), 0x0000FFu);
        // The mouse over the picture's corners and centre, and over a bar.
        const auto mapped = [&](int x, int y) {
            const Point p = WindowToPicture(hwnd, {x, y});
            return std::vector<int>({p.x, p.y});
        };
        EXPECT_EQ(mapped(r.left, r.top), std::vector<int>({0, 0}));
        EXPECT_EQ(mapped(r.right - 1, r.bottom - 1), std::vector<int>({c.pictureWidth - 1, c.pictureHeight - 1}));
        const std::vector<int> centre = mapped((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_NEAR(centre[0], c.pictureWidth / 2, 1);
        EXPECT_NEAR(centre[1], c.pictureHeight / 2, 1);
        EXPECT_EQ(mapped(0, 0), std::vector<int>({0, 0})) << "a bar maps to the picture's edge";
    }
    RenderWithoutDisplay(false);
}

namespace {

// What the window's surface shows, as 0x00RRGGBB pixels.
std::vector<std::uint32_t> Shown(HWND hwnd) {
    SDL_Surface* surface = SDL_GetWindowSurface(hwnd->sdl);
    if (!surface) return {};
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(surface->w * surface->h));
    if (SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_RGB888, shown.data(), surface->w * 4) != 0)
        return {};
    for (std::uint32_t& pixel : shown)
        pixel &= 0xFFFFFF;
    return shown;
}

std::size_t Unlike(const std::vector<std::uint32_t>& p_A, const std::vector<std::uint32_t>& p_B) {
    if (p_A.size() != p_B.size()) return std::max(p_A.size(), p_B.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < p_A.size(); ++i)
        count += p_A[i] != p_B[i];
    return count;
}

PresentedRows Since(const PresentedRows& p_Before) {
    const PresentedRows now = RowsPresented();
    return {now.converted - p_Before.converted, now.written - p_Before.written,
            now.updated - p_Before.updated};
}

} // namespace

// A still pass changes a band of rows (the cursor's): only those rows are converted, and only the
// window's rows that show them (scaled in full screen) are written and sent to the desktop. What
// the window then shows is, pixel for pixel, what a whole presentation of the same frame shows,
// in every frame format, in a window of the frame's size and scaled up in full screen.
TEST_F(WindowTest, AStillPassSendsOnlyItsChangedRowsAndShowsWhatAWholeFrameShows) {
    const struct {
        const char* name;
        int bits;
        std::uint32_t r, g, b;
    } formats[] = {
        {"5-6-5", 16, 0xF800, 0x07E0, 0x001F},
        {"5-5-5", 15, 0x7C00, 0x03E0, 0x001F},
        {"24 bits", 24, 0xFF0000, 0x00FF00, 0x0000FF},
        {"32 bits", 32, 0xFF0000, 0x00FF00, 0x0000FF},
        {"32 bits, blue first", 32, 0x0000FF, 0x00FF00, 0xFF0000},
        {"8 bits", 8, 0, 0, 0},
    };
    const struct {
        const char* name;
        bool fullScreen;
        int width, height; // the frame's
    } outputs[] = {{"window", false, 0, 0}, {"full screen, scaled", true, 640, 480}};
    std::uint32_t palette[256];
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = (i * 0x9E3779B1u) >> 8;
    ShowWindow(hwnd, 1);
    RenderWithoutDisplay(true);
    std::uint64_t token = 100;
    for (const auto& output : outputs) {
        SetWindowFullScreen(hwnd, output.fullScreen, output.width, output.height);
        PumpSystemEvents();
        const Rect client = GetClientRect(hwnd);
        for (const auto& format : formats) {
            SCOPED_TRACE(std::string(output.name) + ", " + format.name);
            const int bytes = (format.bits + 7) / 8;
            const int width = output.fullScreen ? output.width : client.right,
                      height = output.fullScreen ? output.height : client.bottom;
            // Every row unlike its neighbours, so that a row shown from the wrong one is seen.
            std::vector<std::uint8_t> frame(static_cast<std::size_t>(width * height * bytes));
            const auto paint = [&](int p_Top, int p_Bottom, std::uint32_t p_Seed) {
                for (int y = p_Top; y < p_Bottom; ++y)
                    for (int x = 0; x < width * bytes; ++x)
                        frame[static_cast<std::size_t>(y * width * bytes + x)] = static_cast<std::uint8_t>(
                            (static_cast<std::uint32_t>(x * 7 + y * 131) ^ p_Seed) * 2654435761u >> 24);
            };
            paint(0, height, 1);
            FrameView view{frame.data(), width,    height,   width * bytes, format.bits,
                           format.r,     format.g, format.b, palette};
            view.token = ++token;
            PresentedRows before = RowsPresented();
            ASSERT_TRUE(PresentFrame(hwnd, view));
            SDL_Surface* surface = SDL_GetWindowSurface(hwnd->sdl);
            ASSERT_NE(surface, nullptr);
            ASSERT_EQ(surface->w > width, output.fullScreen) << "scaled up in full screen only";
            PresentedRows sent = Since(before);
            EXPECT_EQ(sent.converted, static_cast<std::uint64_t>(height)) << "a new frame goes whole";
            EXPECT_EQ(sent.updated, static_cast<std::uint64_t>(surface->h));
            const std::vector<std::uint32_t> first = Shown(hwnd);

            // A band of 19 rows from an odd row changes: the frame names the rows it may have
            // changed, a few more than it did.
            constexpr int Top = 201, Bottom = 220;
            paint(Top, Bottom, 2);
            view.basis = view.token;
            view.token = ++token;
            view.changedTop = Top - 6;
            view.changedBottom = Bottom + 6;
            before = RowsPresented();
            ASSERT_TRUE(PresentFrame(hwnd, view));
            sent = Since(before);
            const double scale = static_cast<double>(surface->h) / height;
            EXPECT_EQ(sent.converted, static_cast<std::uint64_t>(Bottom - Top));
            EXPECT_GE(sent.written, static_cast<std::uint64_t>((Bottom - Top) * scale - 1));
            EXPECT_LE(sent.written, static_cast<std::uint64_t>((Bottom - Top) * scale + 1));
            EXPECT_EQ(sent.updated, sent.written);
            const std::vector<std::uint32_t> band = Shown(hwnd);
            EXPECT_GT(Unlike(band, first), static_cast<std::size_t>(surface->w)) << "the band was shown";

            // The same frame presented whole.
            before = RowsPresented();
            RepaintLastFrame();
            EXPECT_EQ(Since(before).updated, static_cast<std::uint64_t>(surface->h));
            EXPECT_EQ(Unlike(Shown(hwnd), band), 0u) << "pixels unlike a whole presentation's";
        }
    }
    RenderWithoutDisplay(false);
}

// Whatever the window may have lost sends the whole frame, though the frame names the rows it
// changed: a full-screen switch, a change of the window's size, the desktop's loss of the picture
// (an expose), a frame of another size or format; a frame naming no rows is compared whole and
// shows the rows that differ.
TEST_F(WindowTest, AFrameAfterTheWindowChangedIsSentWhole) {
    ShowWindow(hwnd, 1);
    RenderWithoutDisplay(true);
    const Rect client = GetClientRect(hwnd);
    const int width = client.right;
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(width * client.bottom), 0x204060);
    FrameView view{frame.data(), width, client.bottom, width * 4, 32, 0xFF0000, 0xFF00, 0xFF, nullptr};
    std::uint64_t token = 5000;
    // Presents the frame with row 300 changed and named; the window's rows sent.
    const auto stillPass = [&] {
        frame[static_cast<std::size_t>(300 * width + 10)] ^= 0xFF;
        view.basis = view.token;
        view.token = ++token;
        view.changedTop = 300;
        view.changedBottom = 301;
        const PresentedRows before = RowsPresented();
        EXPECT_TRUE(PresentFrame(hwnd, view));
        return Since(before).updated;
    };
    const auto height = [&] { return static_cast<std::uint64_t>(SDL_GetWindowSurface(hwnd->sdl)->h); };
    view.token = ++token;
    ASSERT_TRUE(PresentFrame(hwnd, view));
    EXPECT_EQ(stillPass(), 1u);
    SetWindowFullScreen(hwnd, true, 800, 600);
    PumpSystemEvents();
    EXPECT_EQ(stillPass(), height()) << "after the switch to full screen";
    EXPECT_LE(stillPass(), 2u) << "scaled: the screen's rows that show the row";
    SetWindowFullScreen(hwnd, false, 800, 600);
    EXPECT_EQ(stillPass(), height()) << "after the switch back";
    EXPECT_EQ(stillPass(), 1u);
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    event.window.windowID = SDL_GetWindowID(hwnd->sdl);
    SDL_PushEvent(&event);
    PumpSystemEvents();
    EXPECT_EQ(stillPass(), height()) << "after a change of size";
    event.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&event);
    PresentedRows before = RowsPresented();
    PumpSystemEvents();
    EXPECT_EQ(Since(before).updated, height()) << "an expose sends the frame whole at once";
    EXPECT_EQ(stillPass(), 1u);
    // A frame naming no rows: only the rows that differ.
    frame[static_cast<std::size_t>(100 * width)] ^= 1;
    frame[static_cast<std::size_t>(102 * width)] ^= 1;
    view.basis = 0;
    view.token = ++token;
    before = RowsPresented();
    ASSERT_TRUE(PresentFrame(hwnd, view));
    EXPECT_EQ(Since(before).updated, 3u);
    // Another format: whole.
    std::vector<std::uint16_t> deep(frame.size(), 0x1234);
    before = RowsPresented();
    ASSERT_TRUE(PresentFrame(
        hwnd, FrameView{deep.data(), width, client.bottom, width * 2, 16, 0xF800, 0x07E0, 0x1F, nullptr}));
    EXPECT_EQ(Since(before).converted, static_cast<std::uint64_t>(client.bottom));
    RenderWithoutDisplay(false);
}

// A picture that does not change is not sent to the window again (a lost window is painted
// again from the last frame), and without input the frames come at the game's slower paces: a
// still picture 15 times a second, one that keeps changing 25 times; input brings back the
// display's pace.
TEST_F(WindowTest, AStillPictureIsNeitherSentAgainNorPacedFasterThanTheGame) {
    ShowWindow(hwnd, 1);
    RenderWithoutDisplay(true);
    const Rect client = GetClientRect(hwnd);
    const int width = client.right, height = client.bottom;
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(width * height), 0x336699);
    const auto present = [&] {
        return PresentFrame(hwnd, FrameView{frame.data(), width, height, width * 4, 32, 0xFF0000, 0xFF00, 0xFF,
                                            nullptr});
    };
    ASSERT_TRUE(present());
    SDL_Surface* surface = SDL_GetWindowSurface(hwnd->sdl);
    ASSERT_NE(surface, nullptr);
    const auto shownAtOrigin = [&] {
        std::uint32_t pixel = 0;
        SDL_ConvertPixels(1, 1, surface->format->format, surface->pixels, surface->pitch, SDL_PIXELFORMAT_RGB888,
                          &pixel, 4);
        return pixel & 0xFFFFFF;
    };
    ASSERT_EQ(shownAtOrigin(), 0x336699u);
    SDL_FillRect(surface, nullptr, 0);
    ASSERT_TRUE(present());
    EXPECT_EQ(shownAtOrigin(), 0u) << "the same picture is not sent again";
    EXPECT_EQ(LastPresentedFrame().pixels[0], 0x336699u);
    RepaintLastFrame();
    EXPECT_EQ(shownAtOrigin(), 0x336699u) << "painted again when the desktop lost it";

    // p_ChangeEvery: 0 a still picture, 1 a picture changing at every frame, 2 at every other.
    const auto secondsFor = [&](int p_Frames, int p_ChangeEvery) {
        const double start = NowSeconds();
        for (int i = 0; i < p_Frames; ++i) {
            // A pass of the game's loop: the queue read (a queued event would end the wait at
            // once), then its frame.
            Msg m;
            while (PeekMessage(m, true)) {
            }
            if (p_ChangeEvery > 0 && i % p_ChangeEvery == 0) frame[0] ^= 1;
            present();
        }
        return NowSeconds() - start;
    };
    // Lower bounds only, with room for a wait that an event of the desktop ends early: a loaded
    // machine may take longer, never shorter. At the display's pace these take a tenth of a second.
    EXPECT_GE(secondsFor(7, 0), 4 / 15.0) << "still: 15 a second";
    EXPECT_GE(secondsFor(7, 1), 4 / 25.0) << "changing: 25 a second";
    // An animated cursor over a still view: a changed frame between still ones is an
    // animation's step, at the animations' pace.
    EXPECT_GE(secondsFor(9, 2), 7 / 15.0) << "changing every other frame: 15 a second";
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    SDL_PushEvent(&key);
    PumpSystemEvents();
    EXPECT_LT(secondsFor(4, 0), 4 / 15.0) << "input brings the display's pace back";
    RenderWithoutDisplay(false);
}
