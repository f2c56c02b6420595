// Scripted and recorded runs: the options, the script player, the recording and the frame
// passes under the fixed clock.
#include "platform/session.h"
#include "platform/session_testing.h"

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/input_script.h"
#include "platform/local_time.h"
#include "platform/present.h"
#include "platform/session_internal.h"
#include "platform/window_internal.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct SessionState {
    std::vector<ScriptEvent> script;
    ScriptSettings settings; // what the script begins with
    std::size_t next = 0;
    // Per script line: a wait for a log line has seen its text logged.
    std::vector<bool> logSeen;
    // The wait holding the script (at `next`) since that pass and time of the clock.
    bool waiting = false;
    std::uint64_t waitPasses = 0, waitMs = 0;
    // When the last script line played or its wait ended: the origin of a relative time.
    std::uint64_t lastPasses = 0, lastMs = 0;
    // Releases of scripted clicks, due on the pass after their press.
    std::vector<ScriptEvent> releases;
    // The recording: the file the command line named (and that name from the working directory
    // of the start), opened once the program runs; its whole lines so far, in bytes and in lines;
    // whether a write or its close failed.
    std::string recordPath;
    std::filesystem::path recordFullPath;
    int record = -1;
    off_t recordBytes = 0;
    int recordLines = 0;
    bool recordLost = false;
    ScriptSettings recordSettings; // the clock's step and the seed the recording begins with
    std::optional<std::uint32_t> seed;
    std::uint64_t passes = 0;
    // The reads of the input begun in this pass: a movie's own loop reads many times in one pass,
    // and a replay must give an event to the read that took it.
    std::uint32_t reads = 0;
    std::uint32_t startMs = 0;
    double lastPass = 0.0; // when the last pass that showed no frame ended (real clock)
    SessionHooks hooks;
};

// Never destroyed: the pump may run while static objects are destroyed at exit.
SessionState& S() {
    static SessionState* state = new SessionState;
    return *state;
}

// Guards logSeen: a sound stream's thread may write in the log too.
std::mutex& LogSeenLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

template <typename T> bool ParseWhole(const std::string& text, T& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool LoadScript(const std::string& path, FileIdentity& identity, std::string& error) {
    std::string text;
    if (const std::string problem = ReadHostFile(path, text, FileKind::InputScript, &identity);
        !problem.empty()) {
        error = "cannot read the script " + path + ": " + problem;
        return false;
    }
    ScriptSettings settings;
    auto parsed = ParseInputScript(text, &settings);
    if (const auto* bad = std::get_if<ScriptError>(&parsed)) {
        error = "script " + path + (bad->line > 0 ? ", line " + std::to_string(bad->line) : std::string()) +
                ": " + bad->message;
        return false;
    }
    const std::lock_guard<std::mutex> hold(LogSeenLock());
    S().script = std::move(std::get<std::vector<ScriptEvent>>(parsed));
    S().settings = settings;
    S().next = 0;
    S().logSeen.assign(S().script.size(), false);
    return true;
}

// What a recording refuses to be written into: a named pipe, whose open and every write wait for
// a reader, and would hold the game (and its shut-down) for as long as none comes.
std::string NamedPipeProblem() {
    return std::string("is ") + EntryKindName(EntryKind::NamedPipe) + ", not a file";
}

// Why a recording could not be written at the path, found without creating or emptying the
// file; "" when it can be.
std::string RecordingProblem(const std::string& path, const std::optional<FileIdentity>& script) {
    int error = 0;
    if (const std::optional<FileIdentity> existing = HostFileIdentity(path, error)) {
        if (existing == script) return "it is the script being played, which the recording would overwrite";
        std::error_code ignored;
        if (std::filesystem::is_directory(path, ignored)) return "is a folder";
        if (std::filesystem::is_fifo(path, ignored)) return NamedPipeProblem();
        return access(path.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
    }
    if (error != ENOENT) return std::strerror(error);
    // A new file: its folder must let one be made.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    return access(folder.c_str(), W_OK | X_OK) == 0 ? "" : std::strerror(errno);
}

std::uint64_t ElapsedMs() {
    if (FixedClockActive()) return FixedClockElapsedMs();
    return static_cast<std::uint32_t>(TimeMilliseconds() - S().startMs);
}

// The read of the input under way in this pass, from 0.
std::uint32_t CurrentRead() {
    return S().reads > 0 ? S().reads - 1 : 0;
}

bool IsDue(const ScriptEvent& e) {
    const std::uint64_t from = !e.relative ? 0 : e.atTime ? S().lastMs : S().lastPasses;
    if (e.atTime) return ElapsedMs() >= from + e.when;
    const std::uint64_t pass = from + e.when;
    return S().passes > pass || (S().passes == pass && CurrentRead() >= e.read);
}

// A script line has played or its wait has ended: relative times count from now.
void MarkLinePlayed() {
    S().lastPasses = S().passes;
    S().lastMs = ElapsedMs();
}

[[noreturn]] void Fail(const std::string& message) {
    if (S().hooks.fail) S().hooks.fail(message);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

std::string ModeText(int mode) {
    std::string text = std::to_string(mode);
    if (S().hooks.modeName) text += " (" + S().hooks.modeName(mode) + ")";
    return text;
}

std::uint8_t SdlButton(MouseButton b) {
    switch (b) {
    case MouseButton::Left:
        return SDL_BUTTON_LEFT;
    case MouseButton::Right:
        return SDL_BUTTON_RIGHT;
    case MouseButton::Middle:
        return SDL_BUTTON_MIDDLE;
    case MouseButton::X1:
        return SDL_BUTTON_X1;
    }
    return SDL_BUTTON_LEFT;
}

void PushButton(std::uint32_t windowId, MouseButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = windowId;
    e.button.button = SdlButton(b);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = InternalPointer().x;
    e.button.y = InternalPointer().y;
    SDL_PushEvent(&e);
}

// The presented frame, at the window's size, as a 24-bit TGA.
void WriteShot(const ScriptEvent& shot, WindowObject* window) {
    const CapturedFrame frame = LastPresentedFrame();
    if (frame.serial == 0)
        Fail("shot " + shot.text + " at line " + std::to_string(shot.line) +
             ": no frame has been presented yet");
    const Rect client = GetClientRect(window);
    const int width = client.right > 0 ? client.right : frame.width;
    const int height = client.bottom > 0 ? client.bottom : frame.height;
    std::vector<std::uint8_t> bytes(18 +
                                    static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    bytes[2] = 2; // uncompressed true colour, rows bottom first
    bytes[12] = static_cast<std::uint8_t>(width);
    bytes[13] = static_cast<std::uint8_t>(width >> 8);
    bytes[14] = static_cast<std::uint8_t>(height);
    bytes[15] = static_cast<std::uint8_t>(height >> 8);
    bytes[16] = 24;
    // The frame's column of each shot column, worked out once: the same for every row, and a
    // shot every pass of a long script makes this the program's busiest loop.
    std::vector<std::size_t> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] =
            static_cast<std::size_t>(static_cast<std::int64_t>(x) * frame.width / width);
    std::uint8_t* out = bytes.data() + 18;
    for (int y = height - 1; y >= 0; --y) {
        const int sy = static_cast<int>(static_cast<std::int64_t>(y) * frame.height / height);
        const std::uint32_t* row =
            frame.pixels.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(frame.width);
        for (const std::size_t sx : columns) {
            const std::uint32_t p = row[sx];
            *out++ = static_cast<std::uint8_t>(p);
            *out++ = static_cast<std::uint8_t>(p >> 8);
            *out++ = static_cast<std::uint8_t>(p >> 16);
        }
    }
    std::error_code ignored;
    std::filesystem::create_directories("shots", ignored);
    std::string name = shot.text;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tga") != 0) name += ".tga";
    // A named pipe, device, socket or link left at the shot's name is taken away, never written
    // through: no reader that never comes can hold the game, and no link leads the shot elsewhere.
    const std::string path = "shots/" + name;
    struct stat left {};
    if (lstat(path.c_str(), &left) == 0 && !S_ISREG(left.st_mode) && !S_ISDIR(left.st_mode))
        unlink(path.c_str());
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    std::size_t written = 0;
    while (file >= 0 && written < bytes.size()) {
        const ssize_t n = write(file, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const int error = file < 0 || written < bytes.size() ? errno : 0;
    if ((file >= 0 && close(file) != 0) || error != 0 || written < bytes.size())
        Fail("shot " + shot.text + " at line " + std::to_string(shot.line) + ": cannot write " + path + " (" +
             std::strerror(error != 0 ? error : EIO) + ")");
}

void Play(const ScriptEvent& e, WindowObject* window) {
    const std::uint32_t windowId = SDL_GetWindowID(window->sdl);
    SDL_Event ev{};
    switch (e.action) {
    case ScriptAction::KeyDown:
    case ScriptAction::KeyUp:
        ev.type = e.action == ScriptAction::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.windowID = windowId;
        ev.key.state = e.action == ScriptAction::KeyDown ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.scancode = static_cast<SDL_Scancode>(e.scancode);
        ev.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(e.scancode));
        SDL_PushEvent(&ev);
        break;
    case ScriptAction::MoveTo:
    case ScriptAction::MoveBy: {
        const Point from = InternalPointer();
        const Point to =
            e.action == ScriptAction::MoveTo ? Point{e.x, e.y} : Point{from.x + e.x, from.y + e.y};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.windowID = windowId;
        ev.motion.x = to.x;
        ev.motion.y = to.y;
        ev.motion.xrel = to.x - from.x;
        ev.motion.yrel = to.y - from.y;
        SDL_PushEvent(&ev);
        break;
    }
    case ScriptAction::Point:
        PushAbsolutePointerEvent({e.x, e.y});
        break;
    case ScriptAction::ButtonDown:
        PushButton(windowId, e.button, true);
        break;
    case ScriptAction::ButtonUp:
        PushButton(windowId, e.button, false);
        break;
    case ScriptAction::Click: {
        // The mouse is read as its state once a pass: the release waits for the next pass, or
        // the press would never be seen.
        PushButton(windowId, e.button, true);
        ScriptEvent release = e;
        release.action = ScriptAction::ButtonUp;
        release.atTime = false;
        release.relative = false;
        release.when = S().passes + 1;
        release.read = 0;
        S().releases.push_back(release);
        break;
    }
    case ScriptAction::Wheel:
        ev.type = SDL_MOUSEWHEEL;
        ev.wheel.windowID = windowId;
        ev.wheel.y = e.x;
        ev.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&ev);
        break;
    case ScriptAction::Close:
        ev.type = SDL_WINDOWEVENT;
        ev.window.windowID = windowId;
        ev.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&ev);
        break;
    case ScriptAction::Signal:
        // Delivered as one from outside would be: the handler runs, the close follows.
        std::raise(e.signal);
        break;
    case ScriptAction::Shot:
        WriteShot(e, window);
        break;
    case ScriptAction::Log:
        if (S().hooks.log) S().hooks.log(e.text);
        break;
    case ScriptAction::ExpectMode: {
        const int mode = S().hooks.mode ? S().hooks.mode() : 0;
        if (mode != e.mode)
            Fail("expect-mode at line " + std::to_string(e.line) + ": the main-loop mode is " +
                 ModeText(mode) + ", expected " + ModeText(e.mode));
        break;
    }
    case ScriptAction::WaitMode:
    case ScriptAction::WaitLog:
        break; // held by the script's player (WaitIsOver); played alone, nothing to do
    case ScriptAction::Quit:
        PostQuitMessage(0);
        break;
    }
}

// Whether the wait at the script's `next` line is over; a wait past its limit fails the run.
bool WaitIsOver(const ScriptEvent& e) {
    SessionState& s = S();
    if (!s.waiting) {
        s.waiting = true;
        s.waitPasses = s.passes;
        s.waitMs = ElapsedMs();
    }
    bool over = false;
    if (e.action == ScriptAction::WaitMode) {
        over = (s.hooks.mode ? s.hooks.mode() : 0) == e.mode;
    } else {
        const std::lock_guard<std::mutex> hold(LogSeenLock());
        over = s.logSeen[s.next];
    }
    if (over) {
        s.waiting = false;
        return true;
    }
    const std::uint64_t waited = e.limitAtTime ? ElapsedMs() - s.waitMs : s.passes - s.waitPasses;
    if (waited < e.limit) return false;
    const std::string limit = std::to_string(e.limit) + (e.limitAtTime ? " ms" : " passes");
    if (e.action == ScriptAction::WaitMode)
        Fail("wait at line " + std::to_string(e.line) + ": the main-loop mode is still " +
             ModeText(s.hooks.mode ? s.hooks.mode() : 0) + " after " + limit + ", expected " +
             ModeText(e.mode));
    Fail("wait at line " + std::to_string(e.line) + ": no line of the log holds '" + e.text + "' after " +
         limit);
}

// A fault of the run that does not end it, told on standard error and in the log.
void Tell(const std::string& message) {
    if (S().hooks.tell)
        S().hooks.tell(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

// A write of the recording failed: told at once, with the file and the cause, and the recording
// stops there. A line cut by the failure is taken off, so that what was recorded still plays.
void LoseRecording(int cause) {
    SessionState& s = S();
    if (ftruncate(s.record, s.recordBytes) != 0) {
        // Not a file that can be cut (a device): it keeps what it took.
    }
    close(std::exchange(s.record, -1));
    s.recordLost = true;
    Tell("--record: cannot write " + s.recordPath + ": " + std::strerror(cause) +
         " (the recording stops after " + std::to_string(s.recordLines) +
         (s.recordLines == 1 ? " line)" : " lines)"));
}

// Writes text into the recording as a whole, or loses the recording at the write that failed.
bool WriteRecording(const std::string& p_Text) {
    for (std::size_t written = 0; written < p_Text.size();) {
        const ssize_t n = write(S().record, p_Text.data() + written, p_Text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            LoseRecording(n < 0 ? errno : ENOSPC);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    S().recordBytes += static_cast<off_t>(p_Text.size());
    return true;
}

// Each line goes to the file as it is recorded, with no buffer of ours: a run cut short keeps
// what was played, and a write that fails is seen at that line. The line names the pass and the
// read that took the event, so that its replay gives it to the same loop at the same moment (a
// key read in a movie, which holds the passes, plays in that movie again).
void Record(ScriptEvent e) {
    if (S().record < 0) return;
    e.when = S().passes;
    e.read = CurrentRead();
    if (WriteRecording(FormatScriptEvent(e) + "\n")) ++S().recordLines;
}

} // namespace

bool StartSession(int& argc, char** argv, std::string& error, SessionRefusal* refusal) {
    EndSession();
    const auto refuse = [&](SessionRefusal what) {
        if (refusal) *refusal = what;
        return false;
    };
    std::string script, record;
    std::optional<std::uint32_t> step;
    std::string seedGiven; // the option or setting that gave the seed, "" for none
    if (const char* env = std::getenv("KELMORA_SCRIPT"); env && *env) script = env;
    if (const char* env = std::getenv("KELMORA_SEED"); env && *env) {
        std::uint32_t seed = 0;
        if (!ParseWhole(env, seed)) {
            error = "KELMORA_SEED: expected a whole number from 0 to 4294967295, found '" + std::string(env) +
                    "'";
            return refuse(SessionRefusal::Environment);
        }
        S().seed = seed;
        seedGiven = "KELMORA_SEED";
    }
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool known = arg == "--script" || arg == "--record" || arg == "--fixed-step" || arg == "--seed";
        if (!known) {
            argv[kept++] = argv[i];
            continue;
        }
        if (i + 1 >= argc) {
            error = arg + ": expected a value after it";
            return refuse(SessionRefusal::CommandLine);
        }
        const std::string value = argv[++i];
        // An empty file name would play no script, or record nothing, without a word.
        if (value.empty() && (arg == "--script" || arg == "--record")) {
            error = arg + ": expected a file name, found an empty value";
            return refuse(SessionRefusal::CommandLine);
        }
        if (arg == "--script") {
            script = value;
        } else if (arg == "--record") {
            record = value;
        } else if (arg == "--fixed-step") {
            std::uint32_t ms = 0;
            if (!ParseWhole(value, ms) || ms == 0 || ms > 1000) {
                error = "--fixed-step: expected milliseconds from 1 to 1000, found '" + value + "'";
                return refuse(SessionRefusal::CommandLine);
            }
            step = ms;
        } else {
            std::uint32_t seed = 0;
            if (!ParseWhole(value, seed)) {
                error = "--seed: expected a whole number from 0 to 4294967295, found '" + value + "'";
                return refuse(SessionRefusal::CommandLine);
            }
            S().seed = seed;
            seedGiven = "--seed";
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    std::optional<FileIdentity> scriptFile;
    if (!script.empty()) {
        scriptFile.emplace();
        if (!LoadScript(script, *scriptFile, error)) return refuse(SessionRefusal::Script);
        // A recording replays only on the clock and with the seed it was played with: another
        // given beside it would play another game, so it is refused rather than one of them
        // taken in silence.
        const ScriptSettings& settings = S().settings;
        const auto differs = [&](const char* p_Name, std::uint32_t p_Given, std::uint32_t p_Set, int p_Line) {
            error = std::string(p_Name) + " " + std::to_string(p_Given) + " differs from the script " + script +
                    ", line " + std::to_string(p_Line) + ": " + (p_Name[0] == '-' ? p_Name + 2 : "seed") + " " +
                    std::to_string(p_Set) + " (a replay runs as its script says: leave " + p_Name + " out)";
            return refuse(SessionRefusal::Script);
        };
        if (settings.fixedStep) {
            if (step && *step != *settings.fixedStep)
                return differs("--fixed-step", *step, *settings.fixedStep, settings.fixedStepLine);
            step = settings.fixedStep;
        }
        if (settings.seed) {
            if (S().seed && *S().seed != *settings.seed)
                return differs(seedGiven.c_str(), *S().seed, *settings.seed, settings.seedLine);
            S().seed = settings.seed;
        }
    }
    if (!record.empty()) {
        if (const std::string problem = RecordingProblem(record, scriptFile); !problem.empty()) {
            error = "--record: cannot write " + record + ": " + problem;
            return refuse(SessionRefusal::Recording);
        }
        S().recordPath = record;
        std::error_code ignored;
        S().recordFullPath = std::filesystem::absolute(record, ignored);
    }
    if (!record.empty()) {
        // A recording is played on the fixed clock, paced to real time unless a step is given,
        // and with a known seed, both written at its head: its replay then meets every input at
        // the same pass and moment of the same game, on any machine.
        if (!step) {
            UseFixedClock(kRecordingStepMs, true);
            step = kRecordingStepMs;
        }
        if (!S().seed)
            S().seed = static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
        S().recordSettings.fixedStep = step;
        S().recordSettings.seed = S().seed;
        // Its calendar starts at the moment it began, as the player's clock read it (or where the
        // script it plays starts it), so that its saves and log carry the date a player reads.
        S().recordSettings.start = S().settings.start;
        if (!S().recordSettings.start) {
            LocalTime now = SystemLocalTime();
            now.second = std::min(now.second, 59); // a leap second, which a head cannot hold
            S().recordSettings.start = now;
        }
    }
    SetFixedCalendarStart(record.empty() ? S().settings.start : S().recordSettings.start);
    if (step && !FixedClockActive()) UseFixedClock(*step);
    S().startMs = TimeMilliseconds();
    return true;
}

bool OpenSessionRecording(std::string& error) {
    SessionState& s = S();
    if (s.recordPath.empty() || s.record >= 0 || s.recordLost) return true;
    // A named pipe put there since the start is refused too, and its open never waits (without a
    // reader it fails at once); the file's writes block as usual once it is kept.
    const int file = open(s.recordPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    const int cause = errno;
    struct stat status {};
    if ((file >= 0 ? fstat(file, &status) : stat(s.recordPath.c_str(), &status)) == 0 &&
        S_ISFIFO(status.st_mode)) {
        if (file >= 0) close(file);
        error = "--record: cannot write " + s.recordPath + ": " + NamedPipeProblem();
        return false;
    }
    if (file < 0) {
        error = "--record: cannot write " + s.recordPath + ": " + std::strerror(cause);
        return false;
    }
    if (const int flags = fcntl(file, F_GETFL); flags >= 0) fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
    s.record = file;
    // A header that cannot be written is told as any line is, and the game plays on.
    WriteRecording(FormatScriptSettings(s.recordSettings));
    return true;
}

namespace {

// Why the open recording is no longer the file its name gives, "" while it is: a file removed
// (alone, with its folder, or replaced by another) took every write since into nothing, and one
// moved leaves nothing of this game under that name.
std::string RecordingGone() {
    const SessionState& s = S();
    struct stat opened {};
    if (fstat(s.record, &opened) != 0) return std::strerror(errno);
    if (opened.st_nlink == 0)
        return "it was removed while the game ran, and the " + std::to_string(s.recordLines) +
               (s.recordLines == 1 ? " line" : " lines") + " recorded with it";
    struct stat named {};
    if (stat(s.recordFullPath.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino)
        return "it is no longer there (moved while the game ran)";
    return {};
}

} // namespace

bool CloseSessionRecording(std::string& error) {
    SessionState& s = S();
    if (s.record < 0) return true;
    std::string problem = RecordingGone();
    if (close(std::exchange(s.record, -1)) != 0 && problem.empty()) problem = std::strerror(errno);
    if (problem.empty()) return true;
    s.recordLost = true;
    error = "--record: cannot write " + s.recordPath + ": " + problem;
    return false;
}

bool SessionRecordingLost() {
    return S().recordLost;
}

void EndSession() {
    if (S().record >= 0) close(S().record);
    if (FixedClockActive()) SetClockSource(nullptr);
    SetFixedCalendarStart(std::nullopt);
    SessionHooks hooks = std::move(S().hooks);
    const std::lock_guard<std::mutex> hold(LogSeenLock());
    S() = SessionState{};
    S().hooks = std::move(hooks);
}

std::optional<std::uint32_t> SessionSeed() {
    return S().seed;
}

void SetSessionHooks(SessionHooks hooks) {
    S().hooks = std::move(hooks);
}

void EndFramePass(double secondsUntilDue) {
    ++S().passes;
    S().reads = 0;
    if (FixedClockActive()) {
        AdvanceFixedClock(FixedClockStep());
        return;
    }
    // A pass that showed a frame was paced by its presentation. One that did not waits for
    // input until its frame's time is over, or longer when nothing is due before; a bound keeps
    // the loop looking at what other threads may have changed.
    if (TakeFramePresented() || ClockSourceReplaced()) return;
    constexpr double kFramePeriod = 1.0 / 60.0, kLongestWait = 0.1;
    const double now = NowSeconds();
    const double frameOver = S().lastPass + kFramePeriod - now;
    WaitForSystemEvents(std::min(kLongestWait, std::max(frameOver, secondsUntilDue)));
    S().lastPass = NowSeconds();
}

void EndIdlePass(double p_Seconds) {
    ++S().passes;
    S().reads = 0;
    if (FixedClockActive()) {
        AdvanceFixedClock(FixedClockStep());
        // A wait in real time, which moves nothing the run depends on: the clock has moved by its
        // step already.
        // (A paced clock has waited as long already.)
        if (S().next >= S().script.size() && S().releases.empty() && !FixedClockPaced())
            WaitForSystemEventsInRealTime(FixedClockStep() / 1000.0);
        return;
    }
    if (ClockSourceReplaced()) return;
    WaitForSystemEvents(p_Seconds);
}

std::uint64_t FramePassCount() {
    return S().passes;
}

void PlayDueScriptEvents() {
    ++S().reads;
    // What the script looks at and gives (frames, input, checks) meets the other threads settled.
    SettleThreads();
    WindowObject* window = InternalMainWindow();
    if (!window || !window->sdl) return;
    auto& releases = S().releases;
    for (auto it = releases.begin(); it != releases.end();) {
        if (IsDue(*it)) {
            const ScriptEvent release = *it;
            it = releases.erase(it);
            Play(release, window);
        } else {
            ++it;
        }
    }
    while (S().next < S().script.size() && IsDue(S().script[S().next])) {
        const ScriptEvent& e = S().script[S().next];
        if (e.action == ScriptAction::WaitMode || e.action == ScriptAction::WaitLog) {
            if (!WaitIsOver(e)) return;
            ++S().next;
            MarkLinePlayed();
            continue;
        }
        Play(S().script[S().next++], window);
        MarkLinePlayed();
    }
}

void NoteLoggedLine(std::string_view p_Line) {
    SessionState& s = S();
    const std::lock_guard<std::mutex> hold(LogSeenLock());
    for (std::size_t i = 0; i < s.script.size(); ++i)
        if (s.script[i].action == ScriptAction::WaitLog && !s.logSeen[i] &&
            p_Line.find(s.script[i].text) != std::string_view::npos)
            s.logSeen[i] = true;
}

bool PlayInputEvent(const ScriptEvent& event) {
    WindowObject* window = InternalMainWindow();
    if (!window || !window->sdl) return false;
    Play(event, window);
    return true;
}

void RecordTerminationSignal(int p_Signal) {
    ScriptEvent e;
    e.action = ScriptAction::Signal;
    e.signal = p_Signal;
    Record(e);
}

void RecordInputEvent(const SDL_Event& ev) {
    if (S().record < 0) return;
    ScriptEvent e;
    if (Point picture; ReadAbsolutePointerEvent(ev, picture)) {
        e.action = ScriptAction::Point;
        e.x = picture.x;
        e.y = picture.y;
        Record(e);
        return;
    }
    switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (ev.key.repeat) return;
        e.action = ev.type == SDL_KEYDOWN ? ScriptAction::KeyDown : ScriptAction::KeyUp;
        e.scancode = ev.key.keysym.scancode;
        break;
    case SDL_MOUSEMOTION:
        e.action = ScriptAction::MoveBy;
        e.x = ev.motion.xrel;
        e.y = ev.motion.yrel;
        if (e.x == 0 && e.y == 0) return;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        switch (ev.button.button) {
        case SDL_BUTTON_LEFT:
            e.button = MouseButton::Left;
            break;
        case SDL_BUTTON_RIGHT:
            e.button = MouseButton::Right;
            break;
        case SDL_BUTTON_MIDDLE:
            e.button = MouseButton::Middle;
            break;
        case SDL_BUTTON_X1:
            e.button = MouseButton::X1;
            break;
        default:
            return;
        }
        e.action = ev.type == SDL_MOUSEBUTTONDOWN ? ScriptAction::ButtonDown : ScriptAction::ButtonUp;
        break;
    case SDL_MOUSEWHEEL:
        e.action = ScriptAction::Wheel;
        e.x = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
        if (e.x == 0) return;
        break;
    case SDL_QUIT:
        e.action = ScriptAction::Close;
        break;
    case SDL_WINDOWEVENT:
        if (ev.window.event != SDL_WINDOWEVENT_CLOSE) return;
        e.action = ScriptAction::Close;
        break;
    default:
        return;
    }
    Record(e);
}

} // namespace platform
