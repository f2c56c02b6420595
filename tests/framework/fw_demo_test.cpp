// The framework's demonstration program, run headless: it draws, presents, saves its last
// frame and quits.
#include "framework/tga.h"
#include "tests/support/output_file.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

TEST(FrameworkDemo, RunsHeadlessForSomeFramesAndSavesTheLastOne) {
    const auto shot = std::filesystem::temp_directory_path() / ("fw_demo_" + std::to_string(getpid()) + ".tga");
    const auto result = testing_support::RunProgram(FW_DEMO_PATH, {"--frames", "10", "--screenshot", shot.string()},
                                                    {"SDL_VIDEODRIVER=dummy"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream in(testing_support::ReadOutputFile(shot).value_or(""));
    CTgaHeader header;
    ASSERT_TRUE(TgaReadHeader(in, header));
    EXPECT_EQ(header.m_Width, 640);
    EXPECT_EQ(header.m_Height, 480);
    std::filesystem::remove(shot);

    const auto bad = testing_support::RunProgram(FW_DEMO_PATH, {"--unknown"}, {"SDL_VIDEODRIVER=dummy"});
    EXPECT_EQ(bad.exitCode, 2);
}

// The test setting that makes the game signal itself as its shut-down begins is the game's: the
// framework's own programs end as they would without it.
TEST(FrameworkDemo, TheGamesShutDownSignalSettingLeavesItsEndAlone) {
    for (const char* signal : {"1", "3", "15"}) {
        SCOPED_TRACE(signal);
        const auto result = testing_support::RunProgram(
            FW_DEMO_PATH, {"--frames", "2"},
            {"SDL_VIDEODRIVER=dummy", std::string("KELMORA_SHUTDOWN_SIGNAL=") + signal});
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
}
