// Input scripts, the session's options and the fixed clock.
#include "platform/clock_testing.h"
#include "platform/gdi_text.h"
#include "platform/input_script.h"
#include "platform/local_time.h"
#include "platform/session.h"
#include "platform/session_testing.h"
#include "platform/sync.h"
#include "platform/timer.h"
#include "tests/support/output_file.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace platform;

namespace {

std::vector<ScriptEvent> Parse(const std::string& text) {
    auto parsed = ParseInputScript(text);
    if (const auto* error = std::get_if<ScriptError>(&parsed)) {
        ADD_FAILURE() << "line " << error->line << ": " << error->message;
        return {};
    }
    return std::get<std::vector<ScriptEvent>>(parsed);
}

// ASCII text as UTF-16, little- or big-endian, with its byte-order mark or without.
std::string Utf16(std::string_view p_Text, bool p_Little, bool p_Mark) {
    std::string wide = p_Mark ? (p_Little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (const char c : p_Text) {
        wide += p_Little ? c : '\0';
        wide += p_Little ? '\0' : c;
    }
    return wide;
}

// Runs StartSession on a command line; the arguments it leaves, or the error.
struct Started {
    bool ok;
    std::string error;
    std::vector<std::string> left;
    SessionRefusal refusal = SessionRefusal::CommandLine;
};
Started Start(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    Started s{};
    s.ok = StartSession(argc, argv.data(), s.error, &s.refusal);
    for (int i = 0; i < argc; ++i)
        s.left.emplace_back(argv[static_cast<std::size_t>(i)]);
    return s;
}

// A date and time as a script's head writes it.
std::string Stamp(const LocalTime& p_Time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p_Time.year, p_Time.month, p_Time.day,
                  p_Time.hour, p_Time.minute, p_Time.second);
    return text;
}

class SessionTest : public testing::Test {
protected:
    void SetUp() override { IsMainThread(); }
    void TearDown() override { EndSession(); }
};

} // namespace

TEST(InputScript, ReadsEveryCommandAndWritesItBackTheSame) {
    const std::string script = "# a comment, then a blank line\n"
                               "\n"
                               "0 key-down Escape\n"
                               "  1   key-up Left Shift  \r\n"
                               "2 move 400 -3\n"
                               "3 move-by -15 7\n"
                               "4 button-down x1\n"
                               "5 button-up middle\n"
                               "6 click right\n"
                               "7 wheel -2\n"
                               "1500ms close\n"
                               "8 shot menu.page-1\n"
                               "9 log a marker: with words\n"
                               "10 expect-mode 6\n"
                               "4294967295 quit\n"
                               "11 key-down scancode-300\n"
                               "12 signal TERM\n"
                               "12 signal HUP\n"
                               "+3 wait 200 mode 3\n"
                               "+250ms wait 5000ms log Fin de la cinématique\n"
                               "13 point 639 -1\n"
                               "14:37 key-down Space\n";
    const std::vector<ScriptEvent> events = Parse(script);
    ASSERT_EQ(events.size(), 20u);
    EXPECT_EQ(events[0].line, 3);
    EXPECT_EQ(events[0].scancode, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(events[1].action, ScriptAction::KeyUp);
    EXPECT_EQ(events[1].scancode, SDL_SCANCODE_LSHIFT);
    EXPECT_EQ(events[2].x, 400);
    EXPECT_EQ(events[2].y, -3);
    EXPECT_EQ(events[4].button, MouseButton::X1);
    EXPECT_EQ(events[7].x, -2);
    EXPECT_TRUE(events[8].atTime);
    EXPECT_EQ(events[8].when, 1500u);
    EXPECT_FALSE(events[9].atTime);
    EXPECT_EQ(events[9].text, "menu.page-1");
    EXPECT_EQ(events[10].text, "a marker: with words");
    EXPECT_EQ(events[11].mode, 6);
    EXPECT_EQ(events[12].when, 4294967295u);
    EXPECT_EQ(events[13].scancode, 300);
    EXPECT_EQ(events[14].action, ScriptAction::Signal);
    EXPECT_EQ(events[14].signal, SIGTERM);
    EXPECT_EQ(events[15].signal, SIGHUP);
    EXPECT_FALSE(events[15].relative);
    EXPECT_EQ(events[16].action, ScriptAction::WaitMode);
    EXPECT_TRUE(events[16].relative);
    EXPECT_FALSE(events[16].atTime);
    EXPECT_EQ(events[16].when, 3u);
    EXPECT_EQ(events[16].limit, 200u);
    EXPECT_FALSE(events[16].limitAtTime);
    EXPECT_EQ(events[16].mode, 3);
    EXPECT_EQ(events[17].action, ScriptAction::WaitLog);
    EXPECT_TRUE(events[17].relative);
    EXPECT_TRUE(events[17].atTime);
    EXPECT_EQ(events[17].when, 250u);
    EXPECT_EQ(events[17].limit, 5000u);
    EXPECT_TRUE(events[17].limitAtTime);
    EXPECT_EQ(events[17].text, "Fin de la cinématique");
    EXPECT_EQ(events[18].action, ScriptAction::Point);
    EXPECT_EQ(events[18].x, 639);
    EXPECT_EQ(events[18].y, -1);
    EXPECT_EQ(events[18].read, 0u);
    EXPECT_FALSE(events[19].atTime);
    EXPECT_FALSE(events[19].relative);
    EXPECT_EQ(events[19].when, 14u);
    EXPECT_EQ(events[19].read, 37u);

    // What a recording writes reads back as the same events.
    std::string written;
    for (const auto& e : events)
        written += FormatScriptEvent(e) + "\n";
    EXPECT_NE(written.find("\n14:37 key-down Space\n"), std::string::npos) << written;
    std::vector<ScriptEvent> again = Parse(written);
    ASSERT_EQ(again.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        again[i].line = events[i].line;
        EXPECT_EQ(again[i], events[i]) << FormatScriptEvent(events[i]);
    }
}

// A script saved by an editor that writes a UTF-8 byte-order mark plays as the same script
// without one; a mark inside the text is still a fault of its line.
TEST(InputScript, AByteOrderMarkBeforeTheTextIsSkipped) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::vector<ScriptEvent> marked = Parse(mark + "0 log hello\r\n+1 quit\n");
    ASSERT_EQ(marked, Parse("0 log hello\r\n+1 quit\n"));
    EXPECT_EQ(marked[0].line, 1);
    EXPECT_TRUE(Parse(mark).empty());
    auto inside = ParseInputScript("0 log a\n" + mark + "1 quit\n");
    const auto* error = std::get_if<ScriptError>(&inside);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->line, 2);
}

// Lines end as editors on any system save them: LF, CR LF, CR alone, or a mix; each is one line
// end, and the lines keep their numbers.
TEST(InputScript, LinesEndWithLfCrLfOrCrAlone) {
    const std::vector<ScriptEvent> lf = Parse("0 log a\n\n# note\n30 close\n");
    ASSERT_EQ(lf.size(), 2u);
    EXPECT_EQ(lf[1].line, 4);
    for (const char* text : {"0 log a\r\n\r\n# note\r\n30 close\r\n", "0 log a\r\r# note\r30 close\r",
                             "0 log a\r\n\n# note\r30 close", "0 log a\r\r\n# note\n30 close\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_EQ(Parse(text), lf);
    }
    auto cr = ParseInputScript("0 log a\r1 hop\r");
    ASSERT_NE(std::get_if<ScriptError>(&cr), nullptr);
    EXPECT_EQ(std::get<ScriptError>(cr).line, 2);
}

// What a refusal shows of a text it found: the start of a long one, cut at a character, and
// what cannot be seen spelt out. UTF-16 text is named as such, in either byte order, with its
// byte-order mark or without.
TEST(InputScript, ARefusalShowsTheStartOfWhatItFoundAndNamesWhatCannotBeSeen) {
    const auto refusal = [](const std::string& p_Text) {
        auto parsed = ParseInputScript(p_Text);
        const auto* error = std::get_if<ScriptError>(&parsed);
        return error ? *error : ScriptError{-1, "read without a fault"};
    };
    // A line of ten megabytes after a good one: its first 40 bytes, cut before the character
    // that would go past them, and the size.
    std::string line = "x", shown = "x";
    for (int i = 0; i < 5 * 1024 * 1024; ++i)
        line += "\xC3\xA9"; // é
    for (int i = 0; i < 19; ++i)
        shown += "\xC3\xA9";
    const ScriptError big = refusal("0 quit\n" + line + "\n");
    EXPECT_EQ(big.line, 2);
    EXPECT_EQ(big.message, "expected a pass number or a time in milliseconds (like 12 or 1500ms), found '" +
                               shown + "...' (10485761 bytes)");
    const std::string key(200, 'K');
    EXPECT_EQ(refusal("1 key-down " + key + "\n").message,
              "expected a key name after key-down, found '" + key.substr(0, 40) + "...' (200 bytes)");

    const struct {
        std::string text;
        ScriptError error;
    } cases[] = {
        // A second byte-order mark, which an editor shows as nothing.
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "40 quit\n",
         {1, "expected a pass number or a time in milliseconds (like 12 or 1500ms), found '<U+FEFF>40' "
             "(<U+FEFF> is a byte-order mark, which only the start of the script may hold)"}},
        {std::string("1 log a\n2 quit\0now\n", 20),
         {2, "expected a command (key-down, key-up, move, move-by, point, button-down, button-up, click, "
             "wheel, close, signal, shot, log, expect-mode, wait, quit), found 'quit\\x00now'"}},
        {"1 key-down A\xFF\x1B\n", {1, "expected a key name after key-down, found 'A\\xFF\\x1B'"}},
        {Utf16("0 quit\n", true, true), {0, "UTF-16 text, UTF-8 or ASCII expected"}},
        {Utf16("0 quit\n", false, true), {0, "UTF-16 text, UTF-8 or ASCII expected"}},
        {Utf16("0 quit\n", true, false), {0, "UTF-16 text, UTF-8 or ASCII expected"}},
        {Utf16("0 quit\n", false, false), {0, "UTF-16 text, UTF-8 or ASCII expected"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const ScriptError error = refusal(c.text);
        EXPECT_EQ(error.line, c.error.line);
        EXPECT_EQ(error.message, c.error.message);
    }
}

// A refusal's message is UTF-8: each byte of the word that belongs to no well-formed UTF-8
// sequence is spelt as \xNN, as a lone Western letter is, and a well-formed character is kept.
TEST(InputScript, ARefusalSpellsEveryByteThatIsNotUtf8) {
    const std::string expected =
        "expected a command (key-down, key-up, move, move-by, point, button-down, "
        "button-up, click, wheel, close, signal, shot, log, expect-mode, wait, quit), "
        "found '";
    const struct {
        std::string word, shown;
    } cases[] = {
        {"go\xE9", "go\\xE9"},                            // a Western letter
        {"go\xE0\x8C\x97", "go\\xE0\\x8C\\x97"},          // overlong U+0317
        {"go\xC1\xBF", "go\\xC1\\xBF"},                   // overlong U+007F
        {"go\xF0\x8F\xBF\xBF", "go\\xF0\\x8F\\xBF\\xBF"}, // overlong U+FFFF
        {"go\xED\xA0\x80", "go\\xED\\xA0\\x80"},          // the first surrogate
        {"go\xED\xBF\xBF", "go\\xED\\xBF\\xBF"},          // the last surrogate
        {"go\xF4\x90\x80\x80", "go\\xF4\\x90\\x80\\x80"}, // U+110000
        {"go\xF5\x80\x80\x80", "go\\xF5\\x80\\x80\\x80"},
        {"go\xE2\x82", "go\\xE2\\x82"},                               // cut by the end of the word
        {"go\xED\x9F\xBF\xEE\x80\x80", "go\xED\x9F\xBF\xEE\x80\x80"}, // U+D7FF and U+E000 kept
        {"go\xE0\xA0\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         "go\xE0\xA0\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"}, // U+0800, U+10000, U+10FFFF kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.word));
        auto parsed = ParseInputScript("0 " + c.word + "\n");
        const auto* error = std::get_if<ScriptError>(&parsed);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->line, 1);
        EXPECT_EQ(error->message, expected + c.shown + "'");
        EXPECT_TRUE(platform::IsUtf8(error->message));
    }
}

TEST(InputScript, NamesTheFirstBadLineAndWhatWasExpected) {
    const struct {
        const char* script;
        int line;
        const char* message;
    } cases[] = {
        {"0 quit\n-1 quit\n", 2,
         "expected a pass number or a time in milliseconds (like 12 or 1500ms), found '-1'"},
        {"4294967296 quit\n", 1, "expected a pass number or a time in milliseconds"},
        {"12xs quit\n", 1, "found '12xs'"},
        {"ms quit\n", 1, "found 'ms'"},
        {"7\n", 1,
         "expected a command (key-down, key-up, move, move-by, point, button-down, button-up, click, wheel, "
         "close, signal, shot, log, expect-mode, wait, quit), found the end of the line"},
        {"+ quit\n", 1, "expected a pass number or a time in milliseconds (like 12 or 1500ms), found '+'"},
        {"+-3 quit\n", 1, "found '+-3'"},
        // A read of the input counts within a pass only: not with milliseconds, nor from the line
        // before.
        {"3:1ms quit\n", 1, "found '3:1ms'"},
        {"+3:1 quit\n", 1, "found '+3:1'"},
        {"3: quit\n", 1, "found '3:'"},
        {":3 quit\n", 1, "found ':3'"},
        {"3:-1 quit\n", 1, "found '3:-1'"},
        {"3:4294967296 quit\n", 1, "found '3:4294967296'"},
        {"1 wait mode 3\n", 1,
         "expected a limit after wait (passes like 200, or a time like 5000ms), found 'mode'"},
        {"1 wait 0 mode 3\n", 1, "expected a limit after wait"},
        {"1 wait 10 frame 3\n", 1, "expected mode or log after the limit of wait, found 'frame'"},
        {"1 wait 10\n", 1, "expected mode or log after the limit of wait, found the end of the line"},
        {"1 wait 10 mode warp\n", 1, "expected a mode number after wait ... mode, found 'warp'"},
        {"1 wait 10 mode 3 4\n", 1, "expected nothing more after the mode, found '4'"},
        {"1 wait 10ms log\n", 1, "expected a text after wait ... log, found the end of the line"},
        {"1 signal KILL\n", 1, "expected a signal (TERM, INT, HUP or QUIT) after signal, found 'KILL'"},
        {"1 signal TERM now\n", 1, "expected nothing more after signal, found 'now'"},
        {"1 key-up\n", 1, "expected a key name after key-up, found the end of the line"},
        {"1 key-down scancode-0\n", 1, "expected a key name after key-down, found 'scancode-0'"},
        {"1 move-by 1 2 3\n", 1, "expected nothing more after move-by, found '3'"},
        {"1 move 1 y\n", 1, "expected two whole numbers after move, found '1' 'y'"},
        {"1 point 320\n", 1, "expected two whole numbers after point, found '320' the end of the line"},
        {"1 wheel 0\n", 1, "expected a non-zero whole number of notches after wheel, found '0'"},
        {"1 shot .hidden\n", 1, "expected a shot name"},
        {"1 shot a/b\n", 1, "expected a shot name"},
        {"1 shot\n", 1, "expected a shot name (letters, digits, '-', '_', '.') after shot, found the end"},
        {"1 log\n", 1, "expected a text after log"},
        {"1 close 2\n", 1, "expected nothing more after close, found '2'"},
        // The settings come before the first timed line, each once, with a value in range.
        {"0 quit\nseed 4\n", 2, "seed is a setting: it comes before the first timed line (line 1)"},
        {"# head\nfixed-step 20\nfixed-step 20\n", 3, "fixed-step is set twice (line 2 set it first)"},
        {"fixed-step 0\n", 1, "expected milliseconds from 1 to 1000 after fixed-step, found '0'"},
        {"fixed-step 1001\n", 1, "expected milliseconds from 1 to 1000 after fixed-step, found '1001'"},
        {"seed\n", 1, "expected a whole number from 0 to 4294967295 after seed, found the end of the line"},
        {"seed 4294967296\n", 1, "after seed, found '4294967296'"},
        {"seed 4 5\n", 1, "expected nothing more after seed, found '5'"},
        {"0 quit\nstart 2026-12-17 19:40:05\n", 2,
         "start is a setting: it comes before the first timed line (line 1)"},
        {"start 2026-12-17 19:40:05\nseed 1\nstart 2026-12-17 19:40:05\n", 3,
         "start is set twice (line 1 set it first)"},
        // A day of the calendar, then a time of day, each in its fixed form.
        {"start\n", 1,
         "expected a date from 1900-01-01 to 9999-12-31 (YYYY-MM-DD) after start, found the end of the line"},
        {"start 17/12/2026 19:40:05\n", 1, "after start, found '17/12/2026'"},
        {"start 2026-12-7 19:40:05\n", 1, "after start, found '2026-12-7'"},
        {"start 2026-12-17T19:40:05\n", 1, "after start, found '2026-12-17T19:40:05'"},
        {"start 1899-12-31 23:59:59\n", 1, "after start, found '1899-12-31'"},
        {"start 2026-00-10 10:00:00\n", 1, "after start, found '2026-00-10'"},
        {"start 2026-13-01 10:00:00\n", 1, "after start, found '2026-13-01'"},
        {"start 2026-12-00 10:00:00\n", 1, "after start, found '2026-12-00'"},
        {"start 2026-04-31 10:00:00\n", 1, "after start, found '2026-04-31'"},
        {"start 2026-02-29 10:00:00\n", 1, "after start, found '2026-02-29'"},
        {"start 2100-02-29 10:00:00\n", 1, "after start, found '2100-02-29'"},
        {"start 2026-12-17\n", 1,
         "expected a time of day from 00:00:00 to 23:59:59 (HH:MM:SS) after the date of start, found the end "
         "of the line"},
        {"start 2026-12-17 24:00:00\n", 1, "after the date of start, found '24:00:00'"},
        {"start 2026-12-17 19:60:00\n", 1, "after the date of start, found '19:60:00'"},
        {"start 2026-12-17 19:40:60\n", 1, "after the date of start, found '19:40:60'"},
        {"start 2026-12-17 7:40:05\n", 1, "after the date of start, found '7:40:05'"},
        {"start 2026-12-17 19:40\n", 1, "after the date of start, found '19:40'"},
        {"start 2026-12-17 19:40:05 +0100\n", 1, "expected nothing more after start, found '+0100'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto parsed = ParseInputScript(c.script);
        const auto* error = std::get_if<ScriptError>(&parsed);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->line, c.line);
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
    }
}

TEST_F(SessionTest, TakesItsOptionsOutOfTheCommandLine) {
    unsetenv("KELMORA_SCRIPT");
    unsetenv("KELMORA_SEED");
    const std::string script = (std::filesystem::temp_directory_path() /
                                ("kelmora-session-test-" + std::to_string(::getpid()) + ".script"))
                                   .string();
    std::ofstream(script) << "0 log hello\n";
    const Started s = Start({"game", "-x", "--seed", "42", "--script", script, "--fixed-step", "20", "last"});
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.left, (std::vector<std::string>{"game", "-x", "last"}));
    EXPECT_EQ(SessionSeed(), 42u);
    EXPECT_TRUE(FixedClockActive());
    EXPECT_EQ(FixedClockStep(), 20u);
    EndSession();
    EXPECT_FALSE(FixedClockActive());
    EXPECT_FALSE(SessionSeed().has_value());

    setenv("KELMORA_SEED", "7", 1);
    EXPECT_TRUE(Start({"game"}).ok);
    EXPECT_EQ(SessionSeed(), 7u);
    unsetenv("KELMORA_SEED");

    const struct {
        std::vector<std::string> args;
        const char* error;
    } bad[] = {
        {{"game", "--fixed-step", "0"}, "--fixed-step: expected milliseconds from 1 to 1000, found '0'"},
        {{"game", "--seed", "-4"}, "--seed: expected a whole number"},
        {{"game", "--script"}, "--script: expected a value after it"},
        {{"game", "--script", ""}, "--script: expected a file name, found an empty value"},
        {{"game", "--record", ""}, "--record: expected a file name, found an empty value"},
        {{"game", "--script", "/nonexistent/x.script"},
         "cannot read the script /nonexistent/x.script: No such file or directory"},
        {{"game", "--record", "/nonexistent/x.script"},
         "--record: cannot write /nonexistent/x.script: No such file or directory"},
    };
    for (const auto& b : bad) {
        const Started started = Start(b.args);
        EXPECT_FALSE(started.ok);
        EXPECT_NE(started.error.find(b.error), std::string::npos) << started.error;
    }
    std::ofstream(script) << "0 log hello\n1 hop\n";
    const Started broken = Start({"game", "--script", script});
    EXPECT_FALSE(broken.ok);
    EXPECT_NE(broken.error.find("script " + script + ", line 2: expected a command"), std::string::npos)
        << broken.error;
    std::filesystem::remove(script);
}

// The script's and the recording's files, refused with their cause before anything starts:
// a folder, a missing file, the script's own file as the recording under any path to it.
TEST_F(SessionTest, AScriptOrRecordingThatCannotServeIsRefusedWithItsCause) {
    unsetenv("KELMORA_SCRIPT");
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kelmora-session-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "folder");
    const std::string script = (dir / "play.script").string();
    const std::string text = "0 log hello\n1 quit\n";
    std::ofstream(script) << text;
    std::filesystem::create_hard_link(script, dir / "hard.script");
    std::filesystem::create_symlink(script, dir / "soft.script");
    const std::string folder = (dir / "folder").string();
    const std::string pipe = (dir / "pipe.script").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        SessionRefusal refusal;
        std::string error;
    } cases[] = {
        {{"--script", folder}, SessionRefusal::Script, "cannot read the script " + folder + ": is a folder"},
        {{"--script", folder + "/none.script"},
         SessionRefusal::Script,
         "cannot read the script " + folder + "/none.script: No such file or directory"},
        {{"--record", folder},
         SessionRefusal::Recording,
         "--record: cannot write " + folder + ": is a folder"},
        {{"--record", folder + "/none/new.script"},
         SessionRefusal::Recording,
         "--record: cannot write " + folder + "/none/new.script: No such file or directory"},
        {{"--record", pipe},
         SessionRefusal::Recording,
         "--record: cannot write " + pipe + ": is a named pipe, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        std::vector<std::string> args = {"game"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Started started = Start(args);
        EXPECT_FALSE(started.ok);
        EXPECT_EQ(started.refusal, c.refusal);
        EXPECT_EQ(started.error, c.error);
    }
    setenv("KELMORA_SCRIPT", folder.c_str(), 1);
    const Started fromEnvironment = Start({"game"});
    unsetenv("KELMORA_SCRIPT");
    EXPECT_FALSE(fromEnvironment.ok);
    EXPECT_EQ(fromEnvironment.error, "cannot read the script " + folder + ": is a folder");

    const auto read = [](const std::string& p_Path) {
        return testing_support::ReadOutputFile(p_Path).value_or("");
    };
    // The script's own file as the recording: by the same text, another path, a hard link, a
    // symbolic one; through KELMORA_SCRIPT too.
    for (const std::string& record : {script, (dir / "folder" / ".." / "play.script").string(),
                                      (dir / "hard.script").string(), (dir / "soft.script").string()}) {
        SCOPED_TRACE(record);
        const Started same = Start({"game", "--script", script, "--record", record});
        EXPECT_FALSE(same.ok);
        EXPECT_EQ(same.error, "--record: cannot write " + record +
                                  ": it is the script being played, which the recording would overwrite");
        setenv("KELMORA_SCRIPT", script.c_str(), 1);
        EXPECT_FALSE(Start({"game", "--record", record}).ok);
        unsetenv("KELMORA_SCRIPT");
        EXPECT_EQ(read(script), text);
    }

    // The recording is checked at the start but written only once the program opens it.
    const std::string recording = (dir / "kept.script").string();
    std::ofstream(recording) << "an older recording\n";
    ASSERT_TRUE(Start({"game", "--record", recording}).ok);
    EXPECT_EQ(read(recording), "an older recording\n");
    std::string error;
    EXPECT_TRUE(OpenSessionRecording(error)) << error;
    EXPECT_EQ(read(recording).rfind("fixed-step 20\nseed ", 0), 0u) << read(recording);
    EndSession();
    const std::string fresh = (dir / "fresh.script").string();
    ASSERT_TRUE(Start({"game", "--record", fresh}).ok);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_TRUE(OpenSessionRecording(error)) << error;
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EndSession();
    // A named pipe put in the recording's place after the start is refused when the program opens
    // it, at once: without a reader the open would wait for one for ever.
    const std::string late = (dir / "late.script").string();
    ASSERT_TRUE(Start({"game", "--record", late}).ok);
    ASSERT_EQ(::mkfifo(late.c_str(), 0600), 0);
    EXPECT_FALSE(OpenSessionRecording(error));
    EXPECT_EQ(error, "--record: cannot write " + late + ": is a named pipe, not a file");
    EndSession();
    std::filesystem::remove_all(dir);
}

// A script's head sets its clock and seed; its lines keep their numbers, and the settings written
// back read as the same.
TEST(InputScript, SettingsAtTheHeadGiveTheClockAndTheSeed) {
    ScriptSettings settings;
    auto parsed = ParseInputScript("# recorded\nfixed-step 20\r\nseed 4294967295\n3 key-down Escape\n", &settings);
    ASSERT_NE(std::get_if<std::vector<ScriptEvent>>(&parsed), nullptr);
    const auto& events = std::get<std::vector<ScriptEvent>>(parsed);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].line, 4);
    EXPECT_EQ(settings.fixedStep, 20u);
    EXPECT_EQ(settings.seed, 4294967295u);
    EXPECT_EQ(FormatScriptSettings(settings), "fixed-step 20\nseed 4294967295\n");
    ScriptSettings again;
    (void)ParseInputScript(FormatScriptSettings(settings), &again);
    EXPECT_EQ(again.fixedStep, settings.fixedStep);
    EXPECT_EQ(again.seed, settings.seed);
    // A script without them sets nothing.
    ScriptSettings none{.fixedStep = 5, .seed = 5, .start = LocalTime{2026, 1, 1, 0, 0, 0}};
    (void)ParseInputScript("0 quit\n", &none);
    EXPECT_EQ(none, ScriptSettings{});

    // The calendar's start, in any order with the others; leap days where the calendar has them.
    for (const auto& [line, start] :
         {std::pair{"start 2026-12-17 19:40:05", LocalTime{2026, 12, 17, 19, 40, 5}},
          {"start 2024-02-29 00:00:00", LocalTime{2024, 2, 29, 0, 0, 0}},
          {"start 2000-02-29 23:59:59", LocalTime{2000, 2, 29, 23, 59, 59}},
          {"start 1900-01-01 00:00:00", LocalTime{1900, 1, 1, 0, 0, 0}},
          {"start 9999-12-31 23:59:59", LocalTime{9999, 12, 31, 23, 59, 59}}}) {
        SCOPED_TRACE(line);
        ScriptSettings dated;
        parsed = ParseInputScript("seed 3\n" + std::string(line) + "\nfixed-step 20\n0 quit\n", &dated);
        ASSERT_NE(std::get_if<std::vector<ScriptEvent>>(&parsed), nullptr);
        EXPECT_EQ(dated.start, start);
        EXPECT_EQ(dated.startLine, 2);
        EXPECT_EQ(FormatScriptSettings(dated), "fixed-step 20\nseed 3\n" + std::string(line) + "\n");
        ScriptSettings back;
        (void)ParseInputScript(FormatScriptSettings(dated), &back);
        EXPECT_EQ(back.start, start);
    }
}

// A recording runs on the fixed clock with a known seed, both written at its head: paced to real
// time at the recording's step when no step is given (a person plays it), as given otherwise.
// Its replay runs on them without being told, and a step or seed given beside it that differs is
// refused, naming both.
TEST_F(SessionTest, ARecordingCarriesItsClockAndSeedAndItsReplayRunsOnThem) {
    unsetenv("KELMORA_SCRIPT");
    unsetenv("KELMORA_SEED");
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kelmora-session-head-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string recording = (dir / "session.script").string();
    const auto read = [](const std::string& p_Path) {
        return testing_support::ReadOutputFile(p_Path).value_or("");
    };
    std::string error;

    ASSERT_TRUE(Start({"game", "--record", recording}).ok);
    EXPECT_TRUE(FixedClockActive());
    EXPECT_TRUE(FixedClockPaced());
    EXPECT_EQ(FixedClockStep(), kRecordingStepMs);
    ASSERT_TRUE(SessionSeed().has_value());
    const std::uint32_t seed = *SessionSeed();
    const LocalTime began = CurrentLocalTime();
    ASSERT_TRUE(OpenSessionRecording(error)) << error;
    EndSession();
    const std::string head = "fixed-step 20\nseed " + std::to_string(seed) + "\nstart " + Stamp(began) + "\n";
    EXPECT_EQ(read(recording), head);

    ASSERT_TRUE(Start({"game", "--record", recording, "--fixed-step", "40", "--seed", "3"}).ok);
    EXPECT_FALSE(FixedClockPaced());
    ASSERT_TRUE(OpenSessionRecording(error)) << error;
    EndSession();
    EXPECT_EQ(read(recording).rfind("fixed-step 40\nseed 3\nstart ", 0), 0u) << read(recording);

    std::ofstream(recording) << head << "3 key-down Escape\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"game", "--script", recording},
          {"game", "--script", recording, "--fixed-step", "20", "--seed", std::to_string(seed)}}) {
        ASSERT_TRUE(Start(args).ok);
        EXPECT_TRUE(FixedClockActive());
        EXPECT_FALSE(FixedClockPaced());
        EXPECT_EQ(FixedClockStep(), 20u);
        EXPECT_EQ(SessionSeed(), seed);
        EXPECT_EQ(CurrentLocalTime(), began);
        EndSession();
    }
    const std::string other = std::to_string(seed + 1);
    const struct {
        std::vector<std::string> args;
        std::string error;
    } refused[] = {
        {{"--fixed-step", "40"},
         "--fixed-step 40 differs from the script " + recording +
             ", line 1: fixed-step 20 (a replay runs as its script says: leave --fixed-step out)"},
        {{"--seed", other},
         "--seed " + other + " differs from the script " + recording + ", line 2: seed " +
             std::to_string(seed) + " (a replay runs as its script says: leave --seed out)"},
    };
    for (const auto& r : refused) {
        std::vector<std::string> args = {"game", "--script", recording};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const Started started = Start(args);
        EXPECT_FALSE(started.ok);
        EXPECT_EQ(started.refusal, SessionRefusal::Script);
        EXPECT_EQ(started.error, r.error);
        EndSession();
    }
    setenv("KELMORA_SEED", other.c_str(), 1);
    const Started fromEnvironment = Start({"game", "--script", recording});
    unsetenv("KELMORA_SEED");
    EXPECT_FALSE(fromEnvironment.ok);
    EXPECT_NE(fromEnvironment.error.find("KELMORA_SEED " + other + " differs"), std::string::npos)
        << fromEnvironment.error;
    std::filesystem::remove_all(dir);
}

// The fixed clock's calendar, which the log and the saves read: 2001-01-01 for a script that sets
// no start (and once a session that set one has ended); the start a script sets, moved on by the
// clock's seconds as a calendar on a wall (across a year's end, through the night a time zone
// changes its hour), the same whatever the zone of the run; for a recording, the local date and
// time it began (here 14 hours from UTC), which its head carries and its replay starts at, or the
// start of the script it plays.
TEST_F(SessionTest, TheFixedClocksCalendarStartsWhereTheHeadSaysInAnyTimeZone) {
    unsetenv("KELMORA_SCRIPT");
    unsetenv("KELMORA_SEED");
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kelmora-session-start-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string script = (dir / "play.script").string(), recording = (dir / "session.script").string();
    const char* zoneBefore = std::getenv("TZ");
    const std::optional<std::string> zone =
        zoneBefore ? std::optional<std::string>(zoneBefore) : std::nullopt;
    const auto useZone = [](const char* p_Zone) {
        if (p_Zone)
            setenv("TZ", p_Zone, 1);
        else
            unsetenv("TZ");
        tzset();
    };
    const LocalTime y2001{2001, 1, 1, 0, 0, 0};

    std::ofstream(script) << "fixed-step 20\n0 quit\n";
    ASSERT_TRUE(Start({"game", "--script", script}).ok);
    EXPECT_EQ(CurrentLocalTime(), y2001);
    EndSession();

    for (const char* runZone : {"UTC0", "XYZ-14", "EST5EDT,M3.2.0,M11.1.0"}) {
        SCOPED_TRACE(runZone);
        useZone(runZone);
        std::ofstream(script) << "fixed-step 20\nstart 2026-12-31 23:59:58\n0 quit\n";
        ASSERT_TRUE(Start({"game", "--script", script}).ok);
        EXPECT_EQ(CurrentLocalTime(), (LocalTime{2026, 12, 31, 23, 59, 58}));
        SleepMilliseconds(1990);
        EXPECT_EQ(CurrentLocalTime(), (LocalTime{2026, 12, 31, 23, 59, 59}));
        EndFramePass(0.0);
        EXPECT_EQ(CurrentLocalTime(), (LocalTime{2027, 1, 1, 0, 0, 0}));
        EndSession();
        // The night of 2026-03-08, when that zone's clocks go from 02:00 to 03:00.
        std::ofstream(script) << "fixed-step 20\nstart 2026-03-08 01:59:59\n0 quit\n";
        ASSERT_TRUE(Start({"game", "--script", script}).ok);
        SleepMilliseconds(1000);
        EXPECT_EQ(CurrentLocalTime(), (LocalTime{2026, 3, 8, 2, 0, 0}));
        EndSession();
    }
    UseFixedClock(20);
    EXPECT_EQ(CurrentLocalTime(), y2001);
    SetClockSource(nullptr);

    useZone("XYZ-14");
    const std::string before = Stamp(SystemLocalTime());
    ASSERT_TRUE(Start({"game", "--record", recording, "--seed", "1"}).ok);
    const std::string after = Stamp(SystemLocalTime());
    const LocalTime began = CurrentLocalTime();
    EXPECT_LE(before, Stamp(began));
    EXPECT_GE(after, Stamp(began));
    std::string error;
    ASSERT_TRUE(OpenSessionRecording(error)) << error;
    EndSession();
    const std::string head = testing_support::ReadOutputFile(recording).value_or("");
    EXPECT_EQ(head, "fixed-step 20\nseed 1\nstart " + Stamp(began) + "\n");
    useZone("UTC0");
    ASSERT_TRUE(Start({"game", "--script", recording}).ok);
    EXPECT_EQ(CurrentLocalTime(), began);
    EndSession();
    // A recording of a script that sets its start runs on that start, and carries it.
    ASSERT_TRUE(Start({"game", "--script", script, "--record", recording, "--seed", "1"}).ok);
    EXPECT_EQ(CurrentLocalTime(), (LocalTime{2026, 3, 8, 1, 59, 59}));
    ASSERT_TRUE(OpenSessionRecording(error)) << error;
    EndSession();
    EXPECT_EQ(testing_support::ReadOutputFile(recording).value_or(""),
              "fixed-step 20\nseed 1\nstart 2026-03-08 01:59:59\n");

    useZone(zone ? zone->c_str() : nullptr);
    std::filesystem::remove_all(dir);
}

// The paced clock moves no faster than real time: five passes of 20 ms take 100 ms at least.
TEST_F(SessionTest, APacedFixedClockMovesNoFasterThanRealTime) {
    const auto before = std::chrono::steady_clock::now();
    UseFixedClock(20, true);
    for (int i = 0; i < 5; ++i)
        EndFramePass(0.0);
    EXPECT_EQ(FixedClockElapsedMs(), 100u);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
}

TEST_F(SessionTest, TheFixedClockMovesByItsStepPerPassAndByTheMainThreadsWaits) {
    UseFixedClock(20);
    const std::uint32_t start = TimeMilliseconds();
    const LocalTime date = CurrentLocalTime();
    EXPECT_EQ(date.year, 2001);
    EXPECT_EQ(date.hour, 0);
    EndFramePass(0.0);
    EndFramePass(0.0);
    EXPECT_EQ(TimeMilliseconds() - start, 40u);
    EXPECT_EQ(FramePassCount(), 2u);
    SleepMilliseconds(15);
    EXPECT_EQ(TimeMilliseconds() - start, 55u);
    Event never(true, false);
    EXPECT_EQ(never.Wait(100), WaitResult::TimedOut);
    EXPECT_EQ(TimeMilliseconds() - start, 155u);
    EXPECT_EQ(CurrentLocalTime().second, 0);
    SleepMilliseconds(1000);
    EXPECT_EQ(CurrentLocalTime().second, 1);
}

TEST_F(SessionTest, APollOfALoopThatWaitsOnItsOwnIsAPassOfTheFixedClock) {
    // The disc prompt's polls: a script's lines for later passes come due there.
    UseFixedClock(20);
    const std::uint32_t start = TimeMilliseconds();
    EndFramePass(0.0);
    EndIdlePass(0.005);
    EndIdlePass(0.005);
    EXPECT_EQ(FramePassCount(), 3u);
    EXPECT_EQ(TimeMilliseconds() - start, 60u) << "a step a poll, whatever the poll's own wait";
}

// Polls p_Ready in short real slices for at most ten seconds of real time (a loaded machine may
// keep a thread waiting that long): whether it came true.
template <class Ready> bool Eventually(Ready p_Ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!p_Ready()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST_F(SessionTest, OtherThreadsWaitForTheFixedClockToMove) {
    UseFixedClock(10);
    std::atomic<bool> slept{false}, timedOut{false};
    std::atomic<std::uint64_t> wokeAt{0};
    Event never(true, false);
    Thread sleeper([&] {
        SleepMilliseconds(100);
        wokeAt = FixedClockElapsedMs();
        slept = true;
        timedOut = never.Wait(50) == WaitResult::TimedOut;
    });
    // However long the thread takes to start in real time, it then waits for the clock to reach
    // 100 ms, and goes on waiting while the clock moves short of it.
    const auto waits = [](std::vector<std::uint64_t> p_Deadlines) {
        return Eventually([&] { return FixedClockWaits() == p_Deadlines; });
    };
    ASSERT_TRUE(waits({100})) << "the sleep waits for 100 ms of the fixed clock";
    for (int pass = 0; pass < 9; ++pass)
        EndFramePass(0.0);
    EXPECT_EQ(FixedClockWaits(), std::vector<std::uint64_t>{100});
    EXPECT_FALSE(slept.load());
    EndFramePass(0.0);
    ASSERT_TRUE(waits({150})) << "then the time-out waits for 50 ms more";
    EXPECT_EQ(wokeAt.load(), 100u);
    for (int pass = 0; pass < 4; ++pass)
        EndFramePass(0.0);
    EXPECT_EQ(FixedClockWaits(), std::vector<std::uint64_t>{150});
    EXPECT_FALSE(timedOut.load());
    EndFramePass(0.0);
    EXPECT_TRUE(Eventually([&] { return timedOut.load(); }));
    ASSERT_TRUE(sleeper.Join());
    EXPECT_TRUE(FixedClockWaits().empty());
}

TEST_F(SessionTest, ThePeriodicTimerKeepsStepWithTheFixedClock) {
    UseFixedClock(20);
    std::atomic<int> calls{0};
    PeriodicTimer timer;
    ASSERT_TRUE(timer.Start(10, [&] { ++calls; }));
    // After each frame the timer's thread has made its calls once it waits on the clock again,
    // for the next period: real time, however long, moves nothing.
    for (std::uint64_t frame = 1; frame <= 5; ++frame) {
        EndFramePass(0.0);
        EXPECT_TRUE(Eventually([&] {
            return calls.load() >= 2 * static_cast<int>(frame) &&
                   FixedClockWaits() == std::vector<std::uint64_t>{20 * frame + 10};
        })) << "frame "
            << frame;
        EXPECT_EQ(calls.load(), 2 * static_cast<int>(frame)) << "two periods of 10 ms in each frame of 20";
    }
    EXPECT_TRUE(timer.Kill());
    EXPECT_EQ(calls.load(), 10);
}
