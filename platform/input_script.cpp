// Reading and writing input scripts.
#include "platform/input_script.h"
#include "platform/gdi_text.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <limits>

namespace platform {
namespace {

// Spelled out in the unknown-command message, so it lists the same words as kCommandNames; wait
// stands for both wait actions.
constexpr std::string_view kCommands =
    "key-down, key-up, move, move-by, point, button-down, button-up, click, "
    "wheel, close, signal, shot, log, expect-mode, wait, quit";

struct CommandName {
    std::string_view name;
    ScriptAction action;
};
// Parsing takes the entry whose word matches. Formatting searches by action and appends every
// match, so each written action must appear exactly once. WaitLog has no entry because it is
// written as wait.
constexpr std::array<CommandName, 16> kCommandNames = {{
    {"key-down", ScriptAction::KeyDown},
    {"key-up", ScriptAction::KeyUp},
    {"move", ScriptAction::MoveTo},
    {"move-by", ScriptAction::MoveBy},
    {"point", ScriptAction::Point},
    {"button-down", ScriptAction::ButtonDown},
    {"button-up", ScriptAction::ButtonUp},
    {"click", ScriptAction::Click},
    {"wheel", ScriptAction::Wheel},
    {"close", ScriptAction::Close},
    {"signal", ScriptAction::Signal},
    {"shot", ScriptAction::Shot},
    {"log", ScriptAction::Log},
    {"expect-mode", ScriptAction::ExpectMode},
    {"wait", ScriptAction::WaitMode}, // or WaitLog, by what follows its limit
    {"quit", ScriptAction::Quit},
}};

// A name's index is its MouseButton value. ParseArguments casts the index to the button and
// FormatScriptEvent indexes back by it, so this order is the mapping both ways.
constexpr std::array<std::string_view, 4> kButtonNames = {"left", "right", "middle", "x1"};

struct SignalName {
    std::string_view name;
    int number;
};
// Searched by name when parsing and by number when formatting; a number that is not listed is
// written with no name.
constexpr std::array<SignalName, 4> kSignalNames = {{
    {"TERM", SIGTERM},
    {"INT", SIGINT},
    {"HUP", SIGHUP},
    {"QUIT", SIGQUIT},
}};

// Keys SDL has no name for are written by number.
constexpr std::string_view kScancodePrefix = "scancode-";

// Only spaces and tabs are dropped at the front; a CR is also dropped at the end.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The next blank-separated word; the rest is left in s.
std::string_view NextWord(std::string_view& s) {
    // For "  move 3 4" the word is "move" and s becomes "3 4"; an empty or blank s gives an empty
    // word.
    s = Trim(s);
    std::size_t end = 0;
    while (end < s.size() && s[end] != ' ' && s[end] != '\t')
        ++end;
    const std::string_view word = s.substr(0, end);
    s = Trim(s.substr(end));
    return word;
}

// The whole word must be the number, so "12x", an empty word and a value outside T's range all
// fail. from_chars takes a leading '-' for signed types but never a '+'.
template <typename T> bool ParseNumber(std::string_view word, T& out) {
    if (word.empty()) return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
    return error == std::errc() && end == word.data() + word.size();
}

// What a message shows of a text found in the script: its start, cut at a character so that a
// line of megabytes gives a line of message, with what cannot be seen or is not UTF-8 spelt out.
constexpr std::size_t kShownBytes = 40;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Copies one character at a time until the next would pass kShownBytes, so a multi-byte character
// is never split. For a 100-byte word, at most the first 40 bytes are shown, followed by "...'
// (100 bytes)".
std::string Found(std::string_view word) {
    if (word.empty()) return "the end of the line";
    std::string quoted = "'";
    bool mark = false;
    std::size_t at = 0;
    while (at < word.size()) {
        // A byte that starts no well-formed sequence still advances by one, so the loop always
        // moves forward.
        const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(word.substr(at)), 1);
        if (at + length > kShownBytes) break;
        const auto byte = static_cast<unsigned char>(word[at]);
        // The mark is a well-formed three-byte sequence but cannot be seen in a message, so it is
        // named instead of copied.
        if (word.substr(at).starts_with(kByteOrderMark)) {
            quoted += "<U+FEFF>";
            mark = true;
        } else if (byte < 0x20 || byte == 0x7F || Utf8SequenceLength(word.substr(at)) == 0) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            quoted += escaped;
        } else {
            quoted.append(word.substr(at, length));
        }
        at += length;
    }
    if (at < word.size())
        quoted += "...' (" + std::to_string(word.size()) + " bytes)";
    else
        quoted += "'";
    if (mark) quoted += " (<U+FEFF> is a byte-order mark, which only the start of the script may hold)";
    return quoted;
}

// Returns 0 for any name that gives no key: a scancode- number outside 1 to SDL_NUM_SCANCODES - 1,
// an empty name, or a name SDL does not know, for which SDL answers SDL_SCANCODE_UNKNOWN (0).
int ScancodeOf(std::string_view name) {
    if (name.substr(0, kScancodePrefix.size()) == kScancodePrefix) {
        int code = 0;
        if (ParseNumber(name.substr(kScancodePrefix.size()), code) && code > 0 && code < SDL_NUM_SCANCODES)
            return code;
        return 0;
    }
    return SDL_GetScancodeFromName(std::string(name).c_str());
}

// A pass count or milliseconds ("12", "1500ms"); false when the word is neither.
bool ParseWhen(std::string_view word, bool& atTime, std::uint64_t& when) {
    // "1500ms" gives 1500 at a time. "ms" alone is only two bytes, so it is read as a pass count
    // and fails. Values above 4294967295 are refused even though when holds 64 bits.
    atTime = word.size() > 2 && word.substr(word.size() - 2) == "ms";
    if (atTime) word.remove_suffix(2);
    return ParseNumber(word, when) && when <= std::numeric_limits<std::uint32_t>::max();
}

// A line's time: a pass count or milliseconds, or a pass and a read of the input within it
// ("12:3"), which counts from the start only, never from the line before.
bool ParseLineWhen(std::string_view word, ScriptEvent& e) {
    // For "12:3" the pass is 12 and the read 3. A read is refused on a relative line ("+12:3") and
    // on a time ("12ms:3").
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos) return ParseWhen(word, e.atTime, e.when);
    return !e.relative && ParseNumber(word.substr(colon + 1), e.read) &&
           ParseWhen(word.substr(0, colon), e.atTime, e.when) && !e.atTime;
}

// Parses the arguments of one command into the event; an error message otherwise.
std::string ParseArguments(std::string_view command, std::string_view rest, ScriptEvent& e) {
    // Commands that take a fixed number of words call this last, so trailing text makes the line
    // an error instead of being ignored.
    const auto noMore = [&](std::string_view after) -> std::string {
        if (rest.empty()) return {};
        return "expected nothing more after " + std::string(after) + ", found " + Found(rest);
    };
    switch (e.action) {
    case ScriptAction::KeyDown:
    case ScriptAction::KeyUp:
        // The whole rest of the line is the key name, so a key name may contain blanks.
        e.scancode = ScancodeOf(rest);
        if (e.scancode == 0)
            return "expected a key name after " + std::string(command) + ", found " + Found(rest);
        return {};
    case ScriptAction::MoveTo:
    case ScriptAction::MoveBy:
    case ScriptAction::Point: {
        const std::string_view a = NextWord(rest), b = NextWord(rest);
        if (!ParseNumber(a, e.x) || !ParseNumber(b, e.y))
            return "expected two whole numbers after " + std::string(command) + ", found " + Found(a) +
                   (a.empty() ? std::string() : std::string(" ").append(Found(b)));
        return noMore(command);
    }
    case ScriptAction::ButtonDown:
    case ScriptAction::ButtonUp:
    case ScriptAction::Click: {
        const std::string_view name = NextWord(rest);
        for (std::size_t i = 0; i < kButtonNames.size(); ++i)
            if (name == kButtonNames[i]) {
                e.button = static_cast<MouseButton>(i);
                return noMore(command);
            }
        return "expected a button (left, right, middle or x1) after " + std::string(command) + ", found " +
               Found(name);
    }
    case ScriptAction::Signal: {
        const std::string_view name = NextWord(rest);
        for (const auto& s : kSignalNames)
            if (name == s.name) {
                e.signal = s.number;
                return noMore(command);
            }
        return "expected a signal (TERM, INT, HUP or QUIT) after signal, found " + Found(name);
    }
    case ScriptAction::Wheel: {
        const std::string_view n = NextWord(rest);
        // The notch count is kept in e.x, and zero is refused.
        if (!ParseNumber(n, e.x) || e.x == 0)
            return "expected a non-zero whole number of notches after wheel, found " + Found(n);
        return noMore(command);
    }
    case ScriptAction::Shot:
        // The text is stored before validation; on failure the event is discarded with the error.
        e.text = std::string(rest);
        if (!IsValidShotName(rest))
            return "expected a shot name (letters, digits, '-', '_', '.') after shot, found " + Found(rest);
        return {};
    case ScriptAction::Log:
        e.text = std::string(rest);
        if (rest.empty()) return "expected a text after log, found the end of the line";
        return {};
    case ScriptAction::ExpectMode: {
        const std::string_view n = NextWord(rest);
        if (!ParseNumber(n, e.mode)) return "expected a mode number after expect-mode, found " + Found(n);
        return noMore(command);
    }
    case ScriptAction::WaitMode:
    case ScriptAction::WaitLog: {
        // The limit comes first and zero is refused. The word after it decides between a mode wait
        // and a log wait, rewriting the WaitMode action that the command table gave.
        const std::string_view limit = NextWord(rest);
        if (!ParseWhen(limit, e.limitAtTime, e.limit) || e.limit == 0)
            return "expected a limit after wait (passes like 200, or a time like 5000ms), found " +
                   Found(limit);
        const std::string_view what = NextWord(rest);
        if (what == "mode") {
            e.action = ScriptAction::WaitMode;
            const std::string_view n = NextWord(rest);
            if (!ParseNumber(n, e.mode))
                return "expected a mode number after wait ... mode, found " + Found(n);
            return noMore("the mode");
        }
        if (what == "log") {
            e.action = ScriptAction::WaitLog;
            // Everything after log, inner blanks included, is the text to wait for.
            e.text = std::string(rest);
            if (rest.empty()) return "expected a text after wait ... log, found the end of the line";
            return {};
        }
        return "expected mode or log after the limit of wait, found " + Found(what);
    }
    case ScriptAction::Close:
    case ScriptAction::Quit:
        return noMore(command);
    }
    return {};
}

// Text saved as UTF-16, with its byte-order mark in either order or without one: a script
// starts with ASCII, which UTF-16 gives as a zero byte beside each character, on the same side.
bool IsUtf16(std::string_view text) {
    // A line "1 key-down" saved little-endian gives '1',0,' ',0,..., so every second byte is zero
    // and the result is true; plain ASCII has no zero bytes and gives false. At most 32 pairs are
    // checked. A text under two bytes is never UTF-16, and bytes that are all zero match neither
    // order.
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return true;
    const std::size_t pairs = std::min<std::size_t>(text.size(), 64) / 2;
    if (pairs == 0) return false;
    std::size_t zeroFirst = 0, zeroSecond = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        zeroFirst += text[2 * i] == '\0' ? 1 : 0;
        zeroSecond += text[2 * i + 1] == '\0' ? 1 : 0;
    }
    return (zeroFirst == pairs) != (zeroSecond == pairs);
}

} // namespace

// Names of 1 to 64 bytes, made of letters, digits, '-', '_' and '.', and not starting with '.', so
// ".." and ".hidden" are refused.
bool IsValidShotName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

namespace {

// p_Count digits at p_At of the word into p_Value.
bool ParseDigits(std::string_view p_Word, std::size_t p_At, std::size_t p_Count, int& p_Value) {
    // Fails when the word ends before p_Count digits. With at most four digits the value cannot
    // overflow an int.
    p_Value = 0;
    for (std::size_t i = p_At; i < p_At + p_Count; ++i) {
        if (i >= p_Word.size() || p_Word[i] < '0' || p_Word[i] > '9') return false;
        p_Value = p_Value * 10 + (p_Word[i] - '0');
    }
    return true;
}

// A day of the calendar as YYYY-MM-DD, from 1900-01-01 to 9999-12-31.
bool ParseDate(std::string_view p_Word, LocalTime& p_Time) {
    if (p_Word.size() != 10 || p_Word[4] != '-' || p_Word[7] != '-' ||
        !ParseDigits(p_Word, 0, 4, p_Time.year) || !ParseDigits(p_Word, 5, 2, p_Time.month) ||
        !ParseDigits(p_Word, 8, 2, p_Time.day))
        return false;
    // The four-digit field already caps the year at 9999, so only the lower bound is checked here.
    if (p_Time.year < 1900 || p_Time.month < 1 || p_Time.month > 12 || p_Time.day < 1) return false;
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 and 2024 are leap years and 1900 is not, so 2024-02-29 passes and
    // 1900-02-29 fails.
    const bool leap = p_Time.year % 4 == 0 && (p_Time.year % 100 != 0 || p_Time.year % 400 == 0);
    return p_Time.day <=
           kDays[static_cast<std::size_t>(p_Time.month - 1)] + (leap && p_Time.month == 2 ? 1 : 0);
}

// A time of day as HH:MM:SS, from 00:00:00 to 23:59:59.
bool ParseTimeOfDay(std::string_view p_Word, LocalTime& p_Time) {
    return p_Word.size() == 8 && p_Word[2] == ':' && p_Word[5] == ':' &&
           ParseDigits(p_Word, 0, 2, p_Time.hour) && ParseDigits(p_Word, 3, 2, p_Time.minute) &&
           ParseDigits(p_Word, 6, 2, p_Time.second) && p_Time.hour < 24 && p_Time.minute < 60 &&
           p_Time.second < 60;
}

// "start 2026-12-17 19:40:05" into p_Start; an error message otherwise.
std::string ParseStart(std::string_view p_Rest, std::optional<LocalTime>& p_Start) {
    // start is copied out only when the date, the time and the end of the line all parse, so
    // p_Start is unchanged on error.
    LocalTime start{};
    const std::string_view date = NextWord(p_Rest);
    if (!ParseDate(date, start))
        return "expected a date from 1900-01-01 to 9999-12-31 (YYYY-MM-DD) after start, found " + Found(date);
    const std::string_view time = NextWord(p_Rest);
    if (!ParseTimeOfDay(time, start))
        return "expected a time of day from 00:00:00 to 23:59:59 (HH:MM:SS) after the date of start, found " +
               Found(time);
    if (!p_Rest.empty()) return "expected nothing more after start, found " + Found(p_Rest);
    p_Start = start;
    return {};
}

// A setting line ("fixed-step 20", "seed 7", "start 2026-12-17 19:40:05") into settings; an error
// message otherwise.
std::string ParseSetting(std::string_view name, std::string_view rest, int p_Line, ScriptSettings& settings) {
    // The chosen setting's line field records where it was set. Lines count from 1, so 0 means not
    // yet set, and a repeat is refused with the first line named. Any name other than fixed-step
    // and start is taken as seed.
    const bool step = name == "fixed-step", start = name == "start";
    int& line = step ? settings.fixedStepLine : start ? settings.startLine : settings.seedLine;
    if (line != 0)
        return std::string(name) + " is set twice (line " + std::to_string(line) + " set it first)";
    if (start) {
        if (std::string message = ParseStart(rest, settings.start); !message.empty()) return message;
        line = p_Line;
        return {};
    }
    std::optional<std::uint32_t>& value = step ? settings.fixedStep : settings.seed;
    const std::string_view word = NextWord(rest);
    std::uint32_t number = 0;
    // fixed-step must be 1 to 1000 milliseconds; seed takes any 32-bit value, 0 included.
    if (!ParseNumber(word, number) || (step && (number == 0 || number > 1000)))
        return step ? "expected milliseconds from 1 to 1000 after fixed-step, found " + Found(word)
                    : "expected a whole number from 0 to 4294967295 after seed, found " + Found(word);
    if (!rest.empty()) return "expected nothing more after " + std::string(name) + ", found " + Found(rest);
    value = number;
    line = p_Line;
    return {};
}

} // namespace

std::variant<std::vector<ScriptEvent>, ScriptError> ParseInputScript(std::string_view text,
                                                                     ScriptSettings* p_Settings) {
    // Settings are gathered locally and copied to p_Settings only when the whole script parses, so
    // an error leaves the caller's settings unchanged. lineNumber counts every line, blank and
    // comment lines included, so errors name the line an editor shows.
    std::vector<ScriptEvent> events;
    ScriptSettings settings;
    int lineNumber = 0;
    if (IsUtf16(text)) return ScriptError{0, "UTF-16 text, UTF-8 or ASCII expected"};
    // A UTF-8 byte-order mark, as some editors save one, is no part of the first line.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    while (!text.empty()) {
        // Lines end with LF, CR LF or CR alone, as editors on any system save them.
        const std::size_t end = text.find_first_of("\r\n");
        std::string_view line = Trim(text.substr(0, end));
        // For "a\r\nb" the first line ends at 1, and next skips both the CR and the LF to reach 3.
        // A CR with no LF after it ends a line by itself.
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end != std::string_view::npos && text[end] == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        text.remove_prefix(next);
        ++lineNumber;
        // Blank lines and lines starting with # are skipped but still counted in lineNumber.
        if (line.empty() || line.front() == '#') continue;
        ScriptEvent e;
        e.line = lineNumber;
        const std::string_view when = NextWord(line);
        if (when == "fixed-step" || when == "seed" || when == "start") {
            // How the whole script is played: never once part of it has played another way.
            if (!events.empty())
                return ScriptError{lineNumber, std::string(when) + " is a setting: it comes before the first "
                                                                   "timed line (line " +
                                                   std::to_string(events.front().line) + ")"};
            if (std::string message = ParseSetting(when, line, lineNumber, settings); !message.empty())
                return ScriptError{lineNumber, std::move(message)};
            continue;
        }
        // A lone "+" is not relative, and it then fails as a time.
        e.relative = when.size() > 1 && when.front() == '+';
        if (!ParseLineWhen(e.relative ? when.substr(1) : when, e))
            return ScriptError{lineNumber,
                               "expected a pass number or a time in milliseconds (like 12 or 1500ms), "
                               "found " +
                                   Found(when)};
        const std::string_view command = NextWord(line);
        bool known = false;
        // No break is needed because each name is listed once.
        for (const auto& c : kCommandNames)
            if (c.name == command) {
                e.action = c.action;
                known = true;
            }
        if (!known)
            return ScriptError{lineNumber, "expected a command (" + std::string(kCommands) + "), found " +
                                               Found(command)};
        // The arguments are parsed from what is left of the line after the time and the command.
        if (std::string message = ParseArguments(command, line, e); !message.empty())
            return ScriptError{lineNumber, std::move(message)};
        events.push_back(std::move(e));
    }
    if (p_Settings) *p_Settings = settings;
    return events;
}

// Writes each setting that is set as a line ParseSetting reads back, in the order fixed-step,
// seed, start. Default settings give an empty string.
std::string FormatScriptSettings(const ScriptSettings& settings) {
    std::string out;
    if (settings.fixedStep) out += "fixed-step " + std::to_string(*settings.fixedStep) + "\n";
    if (settings.seed) out += "seed " + std::to_string(*settings.seed) + "\n";
    if (const std::optional<LocalTime>& start = settings.start) {
        // "start 2026-12-17 19:40:05\n" takes 26 bytes; every year ParseDate accepts fits in four
        // digits.
        char line[48];
        std::snprintf(line, sizeof line, "start %04d-%02d-%02d %02d:%02d:%02d\n", start->year, start->month,
                      start->day, start->hour, start->minute, start->second);
        out += line;
    }
    return out;
}

// Writes the event as a line that ParseInputScript reads back into the same event; a left click at
// pass 12, read 3, becomes "12:3 click left".
std::string FormatScriptEvent(const ScriptEvent& e) {
    // Built by appending: g++ 12 at -O3 misreads "literal" + std::string&& as an overlapping copy.
    std::string out = e.relative ? "+" : "";
    out += std::to_string(e.when);
    // A read of 0 is written with no colon, the same as an event parsed without one.
    if (e.read > 0) {
        out += ':';
        out += std::to_string(e.read);
    }
    out += e.atTime ? "ms " : " ";
    // Both waits are the one command "wait".
    const ScriptAction named = e.action == ScriptAction::WaitLog ? ScriptAction::WaitMode : e.action;
    for (const auto& c : kCommandNames)
        if (c.action == named) out += c.name;
    switch (e.action) {
    case ScriptAction::WaitMode:
    case ScriptAction::WaitLog:
        out += ' ';
        out += std::to_string(e.limit);
        out += e.limitAtTime ? "ms" : "";
        if (e.action == ScriptAction::WaitMode) {
            out += " mode ";
            out += std::to_string(e.mode);
        } else {
            out += " log " + e.text;
        }
        break;
    case ScriptAction::KeyDown:
    case ScriptAction::KeyUp: {
        const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(e.scancode));
        // A name that does not lead back to the same key is replaced by the number.
        if (name && *name && SDL_GetScancodeFromName(name) == e.scancode)
            out.append(" ").append(name);
        else
            out.append(" ").append(kScancodePrefix).append(std::to_string(e.scancode));
        break;
    }
    case ScriptAction::MoveTo:
    case ScriptAction::MoveBy:
    case ScriptAction::Point:
        out.append(" ").append(std::to_string(e.x)).append(" ").append(std::to_string(e.y));
        break;
    case ScriptAction::ButtonDown:
    case ScriptAction::ButtonUp:
    case ScriptAction::Click:
        out.append(" ").append(kButtonNames[static_cast<std::size_t>(e.button)]);
        break;
    case ScriptAction::Wheel:
        out.append(" ").append(std::to_string(e.x));
        break;
    case ScriptAction::Signal:
        // A signal number missing from kSignalNames leaves only the command word.
        for (const auto& s : kSignalNames)
            if (s.number == e.signal) out.append(" ").append(s.name);
        break;
    case ScriptAction::Shot:
    case ScriptAction::Log:
        out += " " + e.text;
        break;
    case ScriptAction::ExpectMode:
        out.append(" ").append(std::to_string(e.mode));
        break;
    case ScriptAction::Close:
    case ScriptAction::Quit:
        break;
    }
    return out;
}

} // namespace platform
