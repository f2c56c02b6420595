/*
 * Tests command-line splitting and the process life cycle of the application framework.
 * AppSplitCommandLine fills a caller's buffer and pointer table, platform::CommandLine rebuilds a
 * line from arguments set with SetProcessArguments, and AppArgument reads the
 * AppArgCount/AppArgValues globals. The death tests register init, terminate and exception
 * callbacks, drive AppMain or AppExit in a child process, and judge its exit code and stderr. A
 * separate entry probe program checks the real entry point.
 */
#include "framework/app.h"
#include "platform/process.h"
#include "tests/support/run_program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace {

// Splits into a buffer one byte longer than the line and a table of tableSize pointers into it.
// The returned count says how many entries to copy out, and ignored, when given, receives the
// number of arguments that did not fit.
std::vector<std::string> Split(const std::string& line, std::int32_t tableSize = AppMaxArguments,
                               std::int32_t* ignored = nullptr) {
    // The 0x7f fill keeps a missing terminator from being hidden by a zero already in the buffer.
    std::vector<char> buffer(line.size() + 1, '\x7f');
    std::vector<char*> table(static_cast<std::size_t>(tableSize));
    const std::int32_t n = AppSplitCommandLine(line.c_str(), buffer.data(), table.data(), tableSize, ignored);
    std::vector<std::string> args;
    for (std::int32_t i = 0; i < n; ++i)
        args.emplace_back(table[static_cast<std::size_t>(i)]);
    return args;
}

using Args = std::vector<std::string>;

} // namespace

TEST(CommandLineSplit, FollowsTheQuotingRules) {
    struct Case {
        const char* line;
        Args expected;
    } cases[] = {
        {"", {}},
        {" \t  \t", {}},
        {"prog", {"prog"}},
        {"prog  \"a b\"   c", {"prog", "a b", "c"}},
        {"a\"b c\"d", {"ab", "cd"}},           // a quote inside a word is dropped
        {"\"x y\"z", {"x y", "z"}},           // a closing quote ends the argument
        {"\"a\"\"b\"", {"a", "b"}},           // two quoted groups back to back
        {"prog \"unterminated rest", {"prog", "unterminated rest"}},
        {"\t lead\ttrail \t", {"lead", "trail"}},
        {"\"\"", {""}},                        // an empty quoted group is an empty argument
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.line), c.expected) << "line: [" << c.line << "]";
}

// CommandLine joins the installed argv into one line. Splitting it must give each argument back
// whole, with spaces and tabs kept but every double quote removed, so a lone quote or an empty
// string comes back as an empty argument.
TEST(CommandLineSplit, GivesBackEveryArgumentWholeWithoutItsQuotes) {
    struct Case {
        Args arguments;
        Args expected;
    } cases[] = {
        {{"prog", "say \"hi\" now", "next"}, {"prog", "say hi now", "next"}},
        {{"prog", "\"lead", "rest", "of line"}, {"prog", "lead", "rest", "of line"}},
        {{"prog", "trail\"", "a\"b"}, {"prog", "trail", "ab"}},
        {{"prog", "\"\"", "\"", ""}, {"prog", "", "", ""}},
        {{"prog", "\" spaced \"", "\ttab"}, {"prog", " spaced ", "\ttab"}},
    };
    for (const auto& c : cases) {
        // The copies give each argument writable storage for the char* argv.
        std::vector<std::string> copies = c.arguments;
        std::vector<char*> argv;
        for (std::string& a : copies)
            argv.push_back(a.data());
        platform::SetProcessArguments(static_cast<int>(argv.size()), argv.data());
        const std::string line = platform::CommandLine();
        EXPECT_EQ(Split(line), c.expected) << "line: [" << line << "]";
    }
}

// The first arguments fill the table and the rest are only counted. Since a251 is the last one
// kept, the table has 252 entries, so ignored is 300 − 252 = 48.
TEST(CommandLineSplit, IgnoresArgumentsBeyondTheTableWithoutOverflow) {
    std::string line;
    for (int i = 0; i < 300; ++i)
        line += "a" + std::to_string(i) + " ";
    std::int32_t ignored = 0;
    const Args args = Split(line, AppMaxArguments, &ignored);
    ASSERT_EQ(args.size(), static_cast<std::size_t>(AppMaxArguments));
    EXPECT_EQ(args.back(), "a251");
    EXPECT_EQ(ignored, 300 - AppMaxArguments);

    // An unclosed quote runs to the end of the line, giving one 10000-character argument without
    // the quote.
    const std::string longLine = "\"" + std::string(10000, 'x');
    const Args one = Split(longLine);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size(), 10000u);
}

// Negative indexes, indexes past the count and a null table all give an empty string. The globals
// are reset so that later tests never see this stack table.
TEST(AppArgument, OutOfRangeIndexesGiveEmptyStrings) {
    char a0[] = "prog", a1[] = "x";
    char* table[] = {a0, a1};
    AppArgCount = 2;
    AppArgValues = table;
    EXPECT_EQ(AppArgument(0), "prog");
    EXPECT_EQ(AppArgument(1), "x");
    EXPECT_EQ(AppArgument(-1), "");
    EXPECT_EQ(AppArgument(2), "");
    AppArgCount = 0;
    AppArgValues = nullptr;
    EXPECT_EQ(AppArgument(0), "");
}

namespace {

// The probe callbacks write to stderr, where the death tests' matchers look.
void ProbeInit(CApplication*) { throw std::runtime_error("boom"); }
void ProbeTerminate(CApplication*) { std::fprintf(stderr, "terminate\n"); }
void ProbeException(std::exception& e) { std::fprintf(stderr, "exception: %s\n", e.what()); }

} // namespace

// The callbacks are registered inside the death-test statement, so they change only the child
// process.
TEST(AppMainDeathTest, EscapingExceptionReachesTheExceptionCallbackAndEndsNonZero) {
    // The framework runs no shut-down of its own on this path: that is the callback's choice.
    EXPECT_EXIT(
        {
            AppSetOnInit(CAppCallbackHolder(CFunctionCallback<CApplication*>(&ProbeInit)));
            AppSetOnTerminate(CAppCallbackHolder(CFunctionCallback<CApplication*>(&ProbeTerminate)));
            AppSetOnException(CAppExceptionCallbackHolder(CFunctionCallback<std::exception&>(&ProbeException)));
            CApplication app;
            app.AppMain(0, nullptr);
        },
        testing::ExitedWithCode(AppExceptionExitCode),
        testing::AllOf(HasSubstr("exception: boom"), Not(HasSubstr("terminate"))));
}

TEST(AppMainDeathTest, AppExitRunsTheShutDownCallbackAndEndsWithItsCode) {
    EXPECT_EXIT(
        {
            AppSetOnTerminate(CAppCallbackHolder(CFunctionCallback<CApplication*>(&ProbeTerminate)));
            AppExit(5);
        },
        testing::ExitedWithCode(5), HasSubstr("terminate"));
}

namespace {

// A shut-down that quits again, as a game module may.
void QuitAgain(CApplication*) {
    // The counter lives in the child. Seeing terminate 1 without terminate 2 shows that the nested
    // AppExit(0) neither reran the shut-down nor replaced the code 3.
    static int runs = 0;
    std::fprintf(stderr, "terminate %d\n", ++runs);
    AppExit(0);
}
void ThrowingTerminate(CApplication*) {
    // The shut-down callback is expected to see AppIsTerminating as true.
    std::fprintf(stderr, "terminate, %s\n", AppIsTerminating() ? "terminating" : "not terminating");
    throw std::runtime_error("shut-down failed");
}

} // namespace

TEST(AppMainDeathTest, TheShutDownRunsOnceAndAFailureInItEndsNonZero) {
    // A quit from within the shut-down ends the process without running it again, and keeps
    // the failure of the first.
    EXPECT_EXIT(
        {
            AppSetOnTerminate(CAppCallbackHolder(CFunctionCallback<CApplication*>(&QuitAgain)));
            AppExit(3);
        },
        testing::ExitedWithCode(3), testing::AllOf(HasSubstr("terminate 1"), Not(HasSubstr("terminate 2"))));
    // An exception escaping the shut-down reaches the exception callback: a quit asked with 0
    // ends non-zero, another code is kept.
    for (const int code : {0, 7}) {
        EXPECT_EXIT(
            {
                AppSetOnTerminate(CAppCallbackHolder(CFunctionCallback<CApplication*>(&ThrowingTerminate)));
                AppSetOnException(
                    CAppExceptionCallbackHolder(CFunctionCallback<std::exception&>(&ProbeException)));
                AppExit(code);
            },
            testing::ExitedWithCode(code == 0 ? AppExceptionExitCode : code),
            testing::AllOf(HasSubstr("terminate, terminating"), HasSubstr("exception: shut-down failed")));
    }
}

// The probe prints each argument as arg[i]=<...>. An empty argument survives as arg[3]=<>, and
// terminate is printed after the task's step.
TEST(AppEntry, TheRealEntrySplitsTheProcessArgumentsAndRunsTheCallbacks) {
    using testing_support::RunProgram;
    const auto plain = RunProgram(ENTRY_PROBE_PATH, {"task", "two words", ""});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_THAT(plain.output, HasSubstr("arg[1]=<task>"));
    EXPECT_THAT(plain.output, HasSubstr("arg[2]=<two words>"));
    EXPECT_THAT(plain.output, HasSubstr("arg[3]=<>"));
    EXPECT_THAT(plain.output, HasSubstr("task step\nterminate\n"));

    const auto thrown = RunProgram(ENTRY_PROBE_PATH, {"throw"});
    EXPECT_EQ(thrown.exitCode, AppExceptionExitCode);
    EXPECT_THAT(thrown.output, HasSubstr("exception: boom"));
    EXPECT_THAT(thrown.output, Not(HasSubstr("terminate")));

    const auto exited = RunProgram(ENTRY_PROBE_PATH, {"exit5"});
    EXPECT_EQ(exited.exitCode, 5);
    EXPECT_THAT(exited.output, HasSubstr("terminate"));

    // 300 arguments plus the program name overflow the 252-entry table. arg[251] is the last one
    // printed, and the run still ends with 0.
    std::vector<std::string> many(300, "z");
    const auto crowded = RunProgram(ENTRY_PROBE_PATH, many);
    EXPECT_EQ(crowded.exitCode, 0);
    EXPECT_THAT(crowded.output, HasSubstr("arg[251]=<z>"));
    EXPECT_THAT(crowded.output, Not(HasSubstr("arg[252]")));
}
