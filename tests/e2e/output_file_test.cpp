// The tests read the files a run wrote without ever waiting on what stands at their names: what
// is no file there (a named pipe no one writes to, a folder, a link) fails the test, naming it
// and its kind, where a plain stream would wait on the pipe for ever. Here a writer comes and
// goes on each pipe while it is read, so that a reader that waits there is let go and the test
// fails instead of hanging.
#include "tests/support/data_tree.h"
#include "tests/support/output_file.h"
#include "tests/support/pipe_readers.h"
#include "tests/support/scripted_game.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testing_support::Capture;
using testing_support::ReadCapture;
using testing_support::ScriptedGame;
using testing_support::ScriptedRun;

namespace {

// The failures the call adds to the running test, caught instead of failing it.
std::vector<std::string> FailuresOf(const std::function<void()>& p_Call) {
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        p_Call();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i) {
        std::string message = results.GetTestPartResult(i).message();
        // Without ADD_FAILURE's heading and the scoped traces gtest adds.
        if (message.rfind("Failed\n", 0) == 0) message.erase(0, 7);
        message = message.substr(0, message.find("\nGoogle Test trace:"));
        messages.push_back(std::move(message));
    }
    return messages;
}

TEST(OutputFiles, WhatIsNoFileAtAShotsNameFailsNamingItInsteadOfWaiting) {
    const testing_support::DataTree folder;
    const fs::path shots = fs::path(folder.Root()) / "shots";
    fs::create_directories(shots);
    Capture picture;
    picture.width = 2;
    picture.height = 1;
    picture.pixels = {0x102030, 0x405060};
    ASSERT_TRUE(testing_support::WriteCapture(shots / "good.tga", picture));

    const struct {
        const char* name;
        std::function<bool(const fs::path&)> make;
        const char* said;
    } cases[] = {
        {"pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
         " is a named pipe, not a file"},
        {"folder", [](const fs::path& p) { return fs::create_directory(p); }, " is a folder, not a file"},
        {"link", [&](const fs::path& p) { return ::symlink((shots / "good.tga").c_str(), p.c_str()) == 0; },
         " is a symbolic link, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path shot = shots / (std::string(c.name) + ".tga");
        ASSERT_TRUE(c.make(shot));
        std::optional<testing_support::PipeReaders> writer;
        if (fs::is_fifo(fs::symlink_status(shot))) writer.emplace(shot.string());
        std::optional<Capture> capture;
        const std::vector<std::string> failures = FailuresOf([&] { capture = ReadCapture(shot); });
        EXPECT_FALSE(capture);
        EXPECT_EQ(failures, std::vector<std::string>{shot.string() + c.said});
        // The audio dumps and every other file of a run go through the same reader.
        const std::vector<std::string> audioFailures =
            FailuresOf([&] { EXPECT_TRUE(testing_support::ReadDiskAudio(shot).empty()); });
        EXPECT_EQ(audioFailures, std::vector<std::string>{shot.string() + c.said});
    }

    // A shot reads whole; a missing one is no failure of the reader (the caller says what it
    // wanted).
    std::optional<Capture> good, missing;
    EXPECT_TRUE(FailuresOf([&] {
                    good = ReadCapture(shots / "good.tga");
                    missing = ReadCapture(shots / "missing.tga");
                }).empty());
    ASSERT_TRUE(good);
    EXPECT_EQ(good->pixels, picture.pixels);
    EXPECT_FALSE(missing);
    EXPECT_EQ(testing_support::ReadOutputFile(shots / "missing.tga"), std::nullopt);
}

// A named pipe and a folder left in the shots' folder while the game runs (a run begins by
// clearing it), at names it never shoots: the run's shots are read, those two fail the test by
// their names.
TEST(OutputFiles, ARunsShotsFolderHoldingWhatIsNoFileFailsNamingIt) {
    ScriptedGame game;
    const fs::path pipe = game.Root() / "shots" / "stray.tga";
    const fs::path folder = game.Root() / "shots" / "folder.tga";
    const testing_support::PipeReaders writer(pipe.string());
    testing_support::RunOptions options;
    options.terminateWhen = [&] {
        std::error_code ignored;
        if (fs::create_directories(folder, ignored)) ::mkfifo(pipe.c_str(), 0600);
        return false;
    };
    ScriptedRun run;
    std::vector<std::string> failures =
        FailuresOf([&] { run = game.Run("200 shot start\n210 quit\n", options); });
    ASSERT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(run.exitCode, 0) << run.output << run.log;
    EXPECT_EQ(run.shots.count("start"), 1u) << run.output;
    std::vector<std::string> expected = {pipe.string() + " is a named pipe, not a file",
                                         folder.string() + " is a folder, not a file"};
    std::sort(expected.begin(), expected.end());
    std::sort(failures.begin(), failures.end());
    EXPECT_EQ(failures, expected);
}

} // namespace
