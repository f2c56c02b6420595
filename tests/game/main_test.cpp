// The main-loop mode, the single-instance test and the exception report.
#include "game/main.h"
#include "platform/instance_lock.h"
#include "tests/game/kernel_fixture.h"

#include <cstdlib>
#include <stdexcept>

namespace {

using MainTest = KernelTest;

TEST_F(MainTest, SetLoopReturnsThePreviousModeSoThatACloseRestoresIt) {
    KelMain_SetLoop(KelMain_loop_WARP);
    const std::int32_t saved = KelMain_SetLoop(KelMain_loop_CARTE);
    EXPECT_EQ(saved, KelMain_loop_WARP);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_CARTE);
    // SetLoop returns the mode it replaces, so passing that value back restores the earlier mode.
    EXPECT_EQ(KelMain_SetLoop(saved), KelMain_loop_CARTE);
    EXPECT_EQ(KelMain_GetLoop(), KelMain_loop_WARP);
}

TEST_F(MainTest, AnInstanceNameHeldByAnotherOwnerIsAlreadyRunning) {
    // Locks are placed in the test's file tree, with any existing setting overwritten. The
    // variable is removed at the end of the test.
    setenv("KELMORA_LOCK_DIR", tree->Root().c_str(), 1);
    platform::InstanceLock other;
    ASSERT_TRUE(other.Acquire("Kelmora 3"));
    EXPECT_TRUE(KelMain_IsAlreadyRunning("Kelmora 3"));
    EXPECT_FALSE(KelMain_IsAlreadyRunning("Beyond Kelmora 2"));
    other.Release();
    // After the other owner releases, the check no longer sees the name as held. But the check
    // takes the name for the game, so a later Acquire fails.
    EXPECT_FALSE(KelMain_IsAlreadyRunning("Kelmora 3"));
    // The game keeps its claim: nobody else gets the name now.
    platform::InstanceLock late;
    EXPECT_FALSE(late.Acquire("Kelmora 3"));
    unsetenv("KELMORA_LOCK_DIR");
}

TEST_F(MainTest, AnEscapedExceptionIsLoggedBetweenStars) {
    OpenLog();
    std::runtime_error error("Direct Draw (DDERR_SURFACELOST) : CDirectDrawWindow::Flip");
    KelMain_OnException(error);
    // The expected block is two lines of 118 stars, the exception line, two more star lines and an
    // empty line, each ended by CR LF. It must be the very end of the log.
    const std::string stars(118, '*');
    const std::string expected =
        "\r\n" + stars + "\r\n" + stars +
        "\r\n*** EXCEPTION : Direct Draw (DDERR_SURFACELOST) : CDirectDrawWindow::Flip\r\n" + stars + "\r\n" +
        stars + "\r\n\r\n";
    const std::string log = LogText();
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(log.substr(log.size() - expected.size()), expected);
}

} // namespace
