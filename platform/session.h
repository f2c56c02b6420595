// A repeatable run of the program: the options that make it so (--script FILE or
// KELMORA_SCRIPT, --record FILE, --fixed-step MS, --seed N or KELMORA_SEED), the count of the
// main loop's passes, the script played through the window's event feed and the recording of
// the player's input in the same format (platform/input_script.h).
#pragma once

#include "platform/input_script.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What a refused start was about: an option of the command line (the program's usage helps
// there), a setting of the environment, the script (unreadable, or a line of it wrong: the
// message names the file and the line) or the recording that cannot be written.
enum class SessionRefusal { CommandLine, Environment, Script, Recording };

// The fixed clock's step of a recording for which no step is given: the clock is then paced to
// real time, for a person to play on.
constexpr std::uint32_t kRecordingStepMs = 20;

// Takes the session's options out of the arguments (argv is compacted and argc lowered), reads
// and checks the script (with the settings it begins with: a step or a seed given beside it
// must be the same), checks that the recording can be written (without touching it: not the
// script's own file, under any path) and installs the fixed clock: a recording runs on one,
// paced to real time at kRecordingStepMs unless a step is given, with a seed, chosen here
// unless one is given, and with the clock's calendar starting at the local date and time of now
// unless the script sets its start. False with a message,
// and what it was about in refusal when given, when an option, the script or the recording is
// wrong ("cannot read the script x: is a folder" names the cause); nothing has been started
// then.
bool StartSession(int& argc, char** argv, std::string& error, SessionRefusal* refusal = nullptr);

// Opens (empties) the recording the command line named, if any, and writes its head (the
// clock's step, the seed and the calendar's start): the program calls it once it runs, so that a
// start that ends at once (--help, a second copy) leaves the file as it was.
// False, with why, when it cannot be written after all.
bool OpenSessionRecording(std::string& error);

// Closes the recording, if one is open. False, with why, when its close fails (what it held
// last may be lost then); the program tells it.
bool CloseSessionRecording(std::string& error);

// Whether a write of the recording, or its close, failed: the recording ends there, the game may
// go on, and the run ends with a non-zero exit code. A failed write is told (SessionHooks::tell)
// as it happens.
bool SessionRecordingLost();

// The seed given for the program's random generator, if any.
std::optional<std::uint32_t> SessionSeed();

// What the program answers for the script's markers and checks.
struct SessionHooks {
    std::function<void(const std::string&)> log;  // writes a line in the program's log
    std::function<int()> mode;                    // the main-loop mode
    std::function<std::string(int)> modeName;     // a mode's name, for messages
    std::function<void(const std::string&)> fail; // ends the run with a non-zero exit code
    std::function<void(const std::string&)> tell; // tells a fault that does not end the run
};
void SetSessionHooks(SessionHooks hooks);

// The end of one pass of the main loop: the fixed clock moves on by its step, and the pass
// count goes up. secondsUntilDue is how long the loop has nothing to run.
void EndFramePass(double secondsUntilDue);
// The end of one poll of a loop that waits for the player on its own (the disc prompt): a pass
// like the main loop's, so that a script's lines for later passes come due there too. The fixed
// clock moves on by its step, and the loop waits in real time only once the script has nothing
// left to play (then only a person or a signal can answer it); on the system clock it waits for
// input up to p_Seconds.
void EndIdlePass(double p_Seconds);

// A line the program wrote in its log: the script's waits for a log line look for it there.
void NoteLoggedLine(std::string_view p_Line);

// Passes of the main loop, and of the loops that wait on their own, since the start.
std::uint64_t FramePassCount();

// Plays one event at once, as a due script line is played: input goes through the window's own
// event feed (a click's release follows on the next pass), a shot is written, a marker logged.
// False when no window is open. For programs that drive the game in their own process.
bool PlayInputEvent(const ScriptEvent& event);

} // namespace platform
