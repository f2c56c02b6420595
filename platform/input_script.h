// Input scripts: a timeline of input and checks, one event a line, that a run of the program
// plays through its own event feed, and the same text written by a recording of a player's
// input. The text is UTF-8 (or ASCII), its lines ending with LF, CR LF or CR alone. Syntax, one
// line each (blank lines and lines starting with # are skipped):
//
//   <when> <command> [arguments]
//   when:  N       the N-th pass of the main loop (0 is the first)
//          N:K     the K-th read of the input within pass N (0 is the pass's first read): each
//                  look of the window's pump at the events, whichever loop makes it, is a read;
//                  a recording writes it for input taken past a pass's first read (in a movie,
//                  which holds the passes, or after the main thread waited)
//          Nms     N milliseconds of the program's clock after its start
//          +N, +Nms  N passes or milliseconds after the line before played (or its wait ended)
//   key-down NAME | key-up NAME          a key by its name ("Escape", "Return", "A", "Left")
//   move X Y | move-by DX DY             the mouse to a window position, or by a delta
//   point X Y                            an absolute pointer (a tablet, a remote desktop) at
//                                        pixel X Y of the picture
//   button-down B | button-up B | click B   B is left, right, middle or x1
//   wheel N                              N notches, positive away from the user
//   close                                the window's close box
//   signal NAME                          the program sends itself SIGTERM, SIGINT, SIGHUP or
//                                        SIGQUIT (TERM, INT, HUP, QUIT)
//   shot NAME                            the presented frame into shots/NAME.tga
//   log TEXT                             TEXT as a line of the program's log
//   expect-mode N                        the run fails unless the main-loop mode is N
//   wait LIMIT mode N                    the script holds until the main-loop mode is N,
//   wait LIMIT log TEXT                  or until a line of the program's log (from its start)
//                                        holds TEXT; the run fails when that has not come
//                                        LIMIT (N passes, or Nms of the clock) after the line's
//                                        time
//   quit                                 the program's quit request
//
// Before its first timed line a script may set how it is to be played, one setting a line, each
// once; a recording begins with all three, so that its replay runs on the clock, the random
// generator and the calendar it was played with:
//   fixed-step MS                        the fixed clock's step (as --fixed-step MS)
//   seed N                               the random generator's seed (as --seed N)
//   start YYYY-MM-DD HH:MM:SS            where the fixed clock's calendar starts (a recording:
//                                        the local date and time it began), which the log and
//                                        the saves read; without it 2001-01-01 00:00:00
//
// Events run in the order of the file; each waits until its time has come, and until the waits
// before it are over (a line whose time went by during a wait plays as the wait ends).
#pragma once

#include "platform/local_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

enum class ScriptAction {
    KeyDown,
    KeyUp,
    MoveTo,
    MoveBy,
    Point,
    ButtonDown,
    ButtonUp,
    Click,
    Wheel,
    Close,
    Signal,
    Shot,
    Log,
    ExpectMode,
    WaitMode,
    WaitLog,
    Quit
};

enum class MouseButton { Left, Right, Middle, X1 };

struct ScriptEvent {
    int line = 0;        // line number in the script, from 1
    bool atTime = false; // `when` is milliseconds of the clock, else a pass number
    bool relative = false; // `when` counts from the line before, else from the start
    std::uint64_t when = 0;
    std::uint32_t read = 0; // a pass: the read of the input within it (N:K); 0 is its first
    ScriptAction action = ScriptAction::Quit;
    int scancode = 0; // keys: the SDL scan code
    int x = 0, y = 0; // moves: position or delta; point: the pixel; wheel: notches in x
    MouseButton button = MouseButton::Left;
    std::string text; // shot name, log text, the text a wait looks for
    int mode = 0;     // expect-mode, wait ... mode
    int signal = 0;   // signal: the signal's number
    // wait: how long it may hold the script, in passes or in milliseconds of the clock.
    bool limitAtTime = false;
    std::uint64_t limit = 0;

    bool operator==(const ScriptEvent&) const = default;
};

struct ScriptError {
    int line = 0;        // 0: the text as a whole (UTF-16)
    std::string message; // what was expected, and what was found (its start, when long)
};

// The settings a script begins with.
struct ScriptSettings {
    std::optional<std::uint32_t> fixedStep; // 1 to 1000 ms
    std::optional<std::uint32_t> seed;
    std::optional<LocalTime> start;                     // 1900-01-01 00:00:00 to 9999-12-31 23:59:59
    int fixedStepLine = 0, seedLine = 0, startLine = 0; // where the script gives them, from 1

    bool operator==(const ScriptSettings&) const = default;
};

// Parses a whole script (a UTF-8 byte-order mark before it is skipped); on the first malformed
// line gives its number and what was expected. UTF-16 text is refused as a whole. The settings
// it begins with go to settings when given.
std::variant<std::vector<ScriptEvent>, ScriptError> ParseInputScript(std::string_view text,
                                                                     ScriptSettings* settings = nullptr);

// The settings as the lines a script begins with (each with its line end); ParseInputScript reads
// them back.
std::string FormatScriptSettings(const ScriptSettings& settings);

// One event as a script line (without the line end); ParseInputScript reads it back.
std::string FormatScriptEvent(const ScriptEvent& event);

// A shot name that stays a plain file name inside the shots folder: letters, digits, '-', '_'
// and '.', not starting with '.', at most 64 characters.
bool IsValidShotName(std::string_view name);

} // namespace platform
